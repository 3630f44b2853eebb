#include "graphics/Display_Mode.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "base/Console.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DisplayAdapters.h"
#include "graphics/VertexBatch.h"
#include "host/DisplayAdapters.h"

int GetDisplayColourDepth() { return Host_DisplayColourDepth(); }
int GetDisplayFrequency() { return Host_DisplayFrequency(); }

const DisplayModeRecord* Display_FindMode(int width, int height) {
    if (g_AdapterCount <= 0) return nullptr;
    const AdapterRecord& adapter = g_Adapters[0];
    const DisplayModeRecord* best = nullptr;
    long bestDistance = 0;
    for (int i = 0; i < adapter.modeCount; ++i) {
        const DisplayModeRecord& mode = adapter.modes[i];
        long distance = labs(long(mode.width) - width) + labs(long(mode.height) - height);
        if (!best || distance < bestDistance) {
            best = &mode;
            bestDistance = distance;
        }
    }
    return best;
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

void SetVSync(bool on) { g_DeviceState.vsync = on; }

int GetScreenWidth() {
    int w, h;
    Host_PrimaryScreenSize(&w, &h);
    return w;
}

int GetScreenHeight() {
    int w, h;
    Host_PrimaryScreenSize(&w, &h);
    return h;
}
