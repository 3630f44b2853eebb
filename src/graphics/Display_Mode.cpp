#include "graphics/Display_Mode.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/Console.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DisplayAdapters.h"
#include "graphics/VertexBatch.h"
#include "host/DisplayAdapters.h"

int GetDisplayColourDepth() { return Host_DisplayColourDepth(); }
int GetDisplayFrequency() { return Host_DisplayFrequency(); }

namespace {

// The last mode whose height surplus over the wanted height (never negative)
// was below the best one so far at its turn; the width surplus only decides
// whether the best surpluses move.
const DisplayModeRecord* FirstHighEnough(const DisplayModeRecord* modes, int count, int width, int height) {
    constexpr long kNone = 999999999;
    long bestHeight = kNone, bestWidth = kNone;
    const DisplayModeRecord* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
        const long dh = long(modes[i].height) - height;
        if (dh < 0 || dh >= bestHeight) continue;
        const long dw = long(modes[i].width) - width;
        if (dw >= 0 && dw < bestWidth) {
            bestHeight = dh;
            bestWidth = dw;
        }
        chosen = &modes[i];
    }
    return chosen;
}

// The mode whose area is nearest the wanted one; a tie goes to a 32-bit
// mode over a shallower one, or to a refresh rate nearer 60 Hz.
const DisplayModeRecord* NearestArea(const DisplayModeRecord* modes, int count, int width, int height) {
    const double area = double(width) * double(height);
    const DisplayModeRecord* best = nullptr;
    double bestError = 99999999.0;
    for (int i = 0; i < count; ++i) {
        const DisplayModeRecord& mode = modes[i];
        const double error = std::fabs(1.0 - double(mode.width) * double(mode.height) / area);
        bool better = error < bestError;
        if (error == bestError && best && mode.bitsPerPixel == 32)
            better = best->bitsPerPixel != 32 || std::abs(int(mode.refreshRate) - 60) < std::abs(int(best->refreshRate) - 60);
        if (better) {
            best = &mode;
            bestError = error;
        }
    }
    return best;
}

}  // namespace

const DisplayModeRecord* ChooseDisplayMode(const DisplayModeRecord* modes, int count, int width, int height) {
    if (const DisplayModeRecord* high = FirstHighEnough(modes, count, width, height)) return high;
    return NearestArea(modes, count, width, height);
}

const DisplayModeRecord* ChooseDisplayMode(int width, int height) {
    if (g_AdapterCount <= 0) return nullptr;
    return ChooseDisplayMode(g_Adapters[0].modes, g_Adapters[0].modeCount, width, height);
}

void Display_SetAntiAlias(int samples) {
    if (samples == 2 || samples == 4 || samples == 8 || samples == 16) {
        g_DeviceState.multisample = samples;
        g_DeviceState.baseSwapEffect = 1;
    } else {
        g_DeviceState.multisample = 0;
        g_DeviceState.baseSwapEffect = 3;
    }
}
