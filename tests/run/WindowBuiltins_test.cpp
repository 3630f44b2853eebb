#include <gtest/gtest.h>

#include <SDL.h>

#include "host/Window.h"
#include "run/Function_Window.h"
#include "run/Run_Frame.h"
#include "run/Window.h"
#include "support/BuiltinCall.h"

namespace {

class WindowBuiltins : public BuiltinTable {
protected:
    WindowBuiltins() : BuiltinTable(InitWindowFunctions) {}
    static void SetUpTestSuite() {
        ASSERT_TRUE(Host_VideoStart());
        SDL_GL_LoadLibrary(nullptr);  // kept for the binary, as the GPU tests keep it
    }
    void SetUp() override {
        BuiltinTable::SetUp();
        CreateMainWindow(320, 240);
        ASSERT_NE(g_MainWindow, nullptr);
        ResizeCountdown = 0;
    }
    void TearDown() override {
        DestroyMainWindow();
        ResizeCountdown = 0;
        BuiltinTable::TearDown();
    }
};

TEST_F(WindowBuiltins, SizeRequestsCountDownOnlyForANewSize) {
    CallReals("window_set_size", {320, 240});
    EXPECT_EQ(ResizeCountdown, 0);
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
    EXPECT_EQ(ResizeCountdown, 1);
    EXPECT_EQ(Number("display_get_orientation"), 0);
}

}  // namespace
