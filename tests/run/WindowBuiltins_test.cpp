/*
 * Calls window and display built-ins by name through a table filled from WindowBuiltinRows, then
 * compares their results with host queries and with the globals g_Window and ResizeCountdown. A
 * real 320 by 240 main window is made before each test and closed after it, so size requests are
 * measured against a known size. ResizeCountdown shows whether a setter left a change pending: 0
 * means none.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "host/Display.h"
#include "host/DisplayAdapters.h"
#include "host/Window.h"
#include "graphics/Display_Mode.h"
#include "window/BuiltinTables.h"
#include "window/Function_Window.h"
#include "run/Run_Frame.h"
#include "window/GameWindow.h"
#include "support/BuiltinCall.h"
#include "support/MainWindowReset.h"

namespace {

class WindowBuiltins : public BuiltinTable {
protected:
    WindowBuiltins() : BuiltinTable([] { RegisterBuiltins(WindowBuiltinRows()); }) {}
    static void SetUpTestSuite() {
        ASSERT_TRUE(Host_VideoStart());
        SDL_GL_LoadLibrary(nullptr);  // kept for the binary, as the GPU tests keep it
    }
    void SetUp() override {
        BuiltinTable::SetUp();
        CreateMainWindow(320, 240);
        ASSERT_NE(g_MainWindow, nullptr);
        // The countdown is a global that outlives the fixture, so it is zeroed before and after a
        // test; the checks for "nothing requested" need it to start at 0.
        ResizeCountdown = 0;
    }
    void TearDown() override {
        CloseMainWindowForLaterTests();
        ResizeCountdown = 0;
        BuiltinTable::TearDown();
    }
};

TEST_F(WindowBuiltins, SizeRequestsCountDownOnlyForANewSize) {
    CallReals("window_set_size", {320, 240});
    EXPECT_EQ(ResizeCountdown, 0);
    // A zero width is refused outright, even though it differs from the current 320.
    CallReals("window_set_size", {0, 240});
    EXPECT_EQ(ResizeCountdown, 0);
    CallReals("window_set_size", {400, 300});
    EXPECT_EQ(ResizeCountdown, 10);
    EXPECT_EQ(g_Window.requestedWidth, 400);
    EXPECT_EQ(Number("window_get_width"), 320);  // the window follows after the countdown
    ResizeCountdown = 1;  // a display reset already due is not put off
    CallReals("window_set_size", {500, 300});
    EXPECT_EQ(ResizeCountdown, 1);
}

TEST_F(WindowBuiltins, StoredSettingsReadBack) {
    Call("window_set_caption", {S("Korvane test")});
    EXPECT_EQ(Text("window_get_caption"), "Korvane test");
    CallReals("window_set_colour", {0x00AABBCC});
    EXPECT_EQ(Number("window_get_color"), (double)0xAABBCC);
    CallReals("window_set_visible", {0});
    EXPECT_EQ(Number("window_get_visible"), 1);
    CallReals("window_set_cursor", {-4});
    EXPECT_EQ(Number("window_get_cursor"), -4);
    CallReals("window_set_fullscreen", {1});
    EXPECT_EQ(Number("window_get_fullscreen"), 1);
    // A full-screen change sets the countdown to 1, where a new size sets it to 10.
    EXPECT_EQ(ResizeCountdown, 1);
    EXPECT_EQ(Number("display_get_orientation"), 0);
}

TEST_F(WindowBuiltins, DisplayTestAllChangesNothing) {
    int before[4], after[4];
    Host_GetChosenDisplayMode(&before[0], &before[1], &before[2], &before[3]);
    int32_t depth = GetDisplayColourDepth();
    EXPECT_EQ(Number("display_test_all", {R(800), R(600), R(60), R(32)}), 1);
    EXPECT_EQ(Number("display_test_all", {R(0), R(0), R(0), R(0)}), 1);  // the current mode itself
    Host_GetChosenDisplayMode(&after[0], &after[1], &after[2], &after[3]);
    EXPECT_TRUE(std::equal(before, before + 4, after));
    EXPECT_EQ(ResizeCountdown, 0);
    EXPECT_EQ(Number("display_get_colordepth"), depth);
    EXPECT_GT(depth, 0);
    EXPECT_EQ(Number("display_get_frequency"), GetDisplayFrequency());
}

TEST_F(WindowBuiltins, VisibleRectsClipToEachWorkArea) {
    int area[4];
    ASSERT_TRUE(Host_DisplayWorkArea(0, area));
    int monitors = Host_DisplayAdapterCount();
    auto element = [](RValue& array, int i) {
        RValue v;
        EXPECT_TRUE(GetArrayValue(v, array, i));
        return v.val;
    };
    // The arguments are corners, not a position and size: left -50 is clipped to the work area's
    // left edge while right stays 100. Each display gives eight numbers, the clipped rectangle and
    // then its whole work area.
    RValue inside = CallReals("window_get_visible_rects", {-50, 10, 100, 20});
    ASSERT_EQ(inside.Kind(), (uint32_t)VALUE_ARRAY);
    const double expected[8] = {(double)area[0], 10, 100, 20, (double)area[0], (double)area[1],
                                (double)area[2], (double)area[3]};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(element(inside, i), expected[i]) << i;
    // A rectangle wholly off the first display gives four zeros, but the work area still follows,
    // so element 6 is that area's third number.
    RValue apart = CallReals("window_get_visible_rects", {-300, -300, -200, -200});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(element(apart, i), 0) << i;
    EXPECT_EQ(element(apart, 6), area[2]);
    EXPECT_NE(ArrayElementPtr(apart, monitors * 8 - 1), nullptr);  // eight numbers per display
    // With one display the last index is 7 and index 8 gives null, so the array holds nothing past
    // the final display.
    EXPECT_EQ(ArrayElementPtr(apart, monitors * 8), nullptr);
}

}  // namespace
