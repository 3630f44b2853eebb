// The choice of a display mode for a size, and the anti-aliasing levels.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/Display_Mode.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_DisplayAdapters.h"

namespace {

DisplayModeRecord Mode(uint16_t width, uint16_t height, uint8_t bits = 32, uint8_t refresh = 60) {
    return {width, height, bits, refresh, 0, 0};
}

struct ModeCase {
    const char* name;
    std::vector<DisplayModeRecord> modes;
    int width, height;
    int expected;  // index into modes, -1 none
};

// For 700 x 500 the heights 768 and 600 are enough, and 600 wins with a surplus of 100 against
// 268. For 2000 x 1500 no mode is high enough, so the area nearest to 3000000 wins, which is 1024
// x 768. Between equal areas 59 Hz beats 85 Hz, being 1 away from 60 instead of 25.
const ModeCase kModeCases[] = {
    {"exact size", {Mode(640, 480), Mode(800, 600), Mode(1024, 768)}, 800, 600, 1},
    {"nothing high enough: nearest area", {Mode(640, 480), Mode(800, 600), Mode(1024, 768)}, 2000, 1500, 2},
    {"least taller mode", {Mode(1024, 768), Mode(800, 600), Mode(640, 480)}, 700, 500, 1},
    // The height decides alone: a narrower mode of lower surplus still wins.
    {"narrower but closer in height", {Mode(1024, 768), Mode(600, 700)}, 800, 600, 1},
    {"equal area: 32 bits beat 16", {Mode(800, 600, 16), Mode(800, 600, 32)}, 2000, 1500, 1},
    {"equal area: nearer 60 Hz", {Mode(800, 600, 32, 85), Mode(800, 600, 32, 59)}, 2000, 1500, 1},
    {"equal area: 16 bits never replace", {Mode(800, 600, 32, 85), Mode(800, 600, 16, 60)}, 2000, 1500, 0},
    {"empty list", {}, 800, 600, -1},
};

// The choice is a pointer into the caller's list, so comparing addresses tells apart modes of
// equal size. An empty list must give null.
TEST(DisplayMode, ChoosesTheLeastTallerModeElseTheNearestArea) {
    for (const ModeCase& c : kModeCases) {
        const DisplayModeRecord* chosen = ChooseDisplayMode(c.modes.data(), int(c.modes.size()), c.width, c.height);
        const DisplayModeRecord* expected = c.expected < 0 ? nullptr : &c.modes[size_t(c.expected)];
        EXPECT_EQ(chosen, expected) << c.name;
    }
}

// Levels 6 and 32 are treated like 0. They follow accepted levels in the table, so a sample count
// left over from the call before would show.
TEST(DisplayMode, AntiAliasingTakesTwoFourEightOrSixteenSamples) {
    const struct {
        int level, samples, swapEffect;
    } kLevels[] = {{2, 2, 1}, {4, 4, 1}, {8, 8, 1}, {16, 16, 1}, {6, 0, 3}, {0, 0, 3}, {32, 0, 3}};
    for (const auto& l : kLevels) {
        Display_SetAntiAlias(l.level);
        EXPECT_EQ(int(g_DeviceState.multisample), l.samples) << l.level;
        EXPECT_EQ(int(g_DeviceState.baseSwapEffect), l.swapEffect) << l.level;
    }
}

}  // namespace
