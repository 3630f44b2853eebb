/*
 * Feeds synthetic SDL events and posted window messages to the runtime and checks the input state,
 * window state and run flag that result. A test pushes events, then calls Step, where PumpMessages
 * handles what is pending and IO_Update latches it; pressed and released are only meaningful after
 * that latch. Tests that look at window state alone may pump without latching. The state lives in
 * globals such as g_Window, g_GameInput and g_WindowInput, which SetUp resets, so tests do not
 * depend on their order. Window fitting is tested apart, without the fixture.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "base/MemoryManager.h"
#include "code/GameHeader.h"
#include "code/Option.h"
#include "host/KeyCodes.h"
#include "host/Window.h"
#include "window/Input.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Frame.h"
#include "window/GameWindow.h"
#include "window/Gesture.h"
#include "host/WindowSdl.h"
#include "support/MainWindowReset.h"

namespace {

// Input reaches the runtime the way a player's does: as SDL events, turned
// into window messages by the host and handled by the window procedure.
class WindowTest : public ::testing::Test {
protected:
    // The game window is made for OpenGL; the driver stays loaded for the
    // whole binary, as the GPU tests keep it (unloading it loses track of
    // the driver's own allocations).
    static void SetUpTestSuite() {
        ASSERT_TRUE(Host_VideoStart());
        SDL_GL_LoadLibrary(nullptr);
    }
    void SetUp() override {
        ASSERT_TRUE(Host_VideoStart());
        // Both queues are emptied before the state is reset; a leftover event handled later would
        // otherwise write into the fresh state.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Host_ClearMessages();
        g_Window = WindowState{};
        // With firstSize set, the next size change would be ignored. Tests start past that point,
        // and the size test turns it back on for itself.
        g_Window.firstSize = false;
        g_GameInput = GameInputState{};
        g_WindowInput = WindowInputState{};
        IO_ResetKeyMap();
        IO_Update();  // the process's first latch is spent on empty state
        ResizeCountdown = 0;
        g_RunState = true;
    }
    void TearDown() override {
        CloseMainWindowForLaterTests();
        // The closing test leaves the run ended, so the flag is raised again for whatever runs
        // next.
        g_RunState = true;
        g_GameHeader.optionFlags = 0;
    }

    // Only the scancode and the modifiers identify the key; keysym.sym stays 0. A failed ASSERT
    // returns from this helper alone, so the calling test goes on.
    static void Key(SDL_Scancode scancode, bool down, bool repeat = false, uint16_t mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void Window(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = id;
        event.window.data1 = data1;
        event.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static void Mouse(Uint32 type, int x, int y, Uint8 button = 0) {
        SDL_Event event{};
        event.type = type;
        // SDL_Event is a union and the motion and button members are laid out differently, so the
        // position has to go into the member that matches the type.
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        } else {
            event.button.button = button;
            event.button.x = x;
            event.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // One step: pending messages handled, then the input latched.
    static void Step() {
        PumpMessages();
        IO_Update();
    }
};

TEST(WindowFit, ClientSizesFitTheScreen) {
    struct Case {
        int32_t screenW, screenH;
        uint32_t flags;
        int32_t w, h, wantW, wantH;
    };
    // The height a caption and two frame edges take from the screen. Adding it to 800 in the third
    // case leaves exactly 800 for the client.
    const int32_t frame = Host_CaptionHeight() + 2 * Host_FrameThickness();
    const Case cases[] = {
        {640, 2000, GAME_OPTION_KEEP_ASPECT, 800, 600, 640, 480},
        {640, 2000, 0, 800, 600, 640, 600},
        {1920, 800 + frame, GAME_OPTION_KEEP_ASPECT, 1000, 1000, 800, 800},
        {1920, 800, GAME_OPTION_BORDERLESS, 1000, 900, 1000, 800},
        {1920, 1080, 0, 640, 480, 640, 480},
    };
    // Keeping the aspect, 800 by 600 on a 640 wide screen becomes 640 by 600 * 640 / 800 = 480;
    // without the option only the width is cut. A borderless window has no frame to subtract, so
    // 900 is cut to the full 800.
    for (const Case& c : cases) {
        int32_t w = c.w, h = c.h;
        Window_FitClientSize(c.screenW, c.screenH, c.flags, w, h);
        EXPECT_EQ(w, c.wantW) << c.screenW << "x" << c.screenH << " flags " << c.flags;
        EXPECT_EQ(h, c.wantH) << c.screenW << "x" << c.screenH << " flags " << c.flags;
    }
}

TEST_F(WindowTest, ModifiersPressAndReleaseTheirPlainAndSidedCodes) {
    struct Case {
        SDL_Scancode scancode;
        uint32_t plain, sided, otherSide;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LSHIFT, VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
        {SDL_SCANCODE_RSHIFT, VK_SHIFT, VK_RSHIFT, VK_LSHIFT},
        {SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
        {SDL_SCANCODE_RCTRL, VK_CONTROL, VK_RCONTROL, VK_LCONTROL},
        {SDL_SCANCODE_LALT, VK_MENU, VK_LMENU, VK_RMENU},
        {SDL_SCANCODE_RALT, VK_MENU, VK_RMENU, VK_LMENU},
    };
    for (const Case& c : cases) {
        Key(c.scancode, true);
        Step();
        EXPECT_TRUE(IO_KeyPressed(c.plain)) << c.sided;
        EXPECT_TRUE(IO_KeyHeld(c.sided)) << c.sided;
        EXPECT_FALSE(IO_KeyHeld(c.otherSide)) << c.sided;
        // The release has to be latched before the next case: left and right share one plain code,
        // which could not count as newly pressed while still down.
        Key(c.scancode, false);
        Step();
        EXPECT_TRUE(IO_KeyReleased(c.plain)) << c.sided;
        EXPECT_TRUE(IO_KeyReleased(c.sided)) << c.sided;
        EXPECT_FALSE(IO_KeyHeld(c.plain)) << c.sided;
        EXPECT_FALSE(IO_KeyHeld(c.sided)) << c.sided;
    }
}

TEST_F(WindowTest, ReleasingRightShiftWhileLeftIsHeldReleasesOnlyTheRightSide) {
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_RSHIFT, true);
    Step();
    EXPECT_TRUE(IO_KeyHeld(VK_LSHIFT));
    EXPECT_TRUE(IO_KeyHeld(VK_RSHIFT));
    // Only the right key goes up, so the two sided codes must be tracked separately rather than
    // derived from the shared plain one.
    Key(SDL_SCANCODE_RSHIFT, false);
    Step();
    EXPECT_TRUE(IO_KeyReleased(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyReleased(VK_LSHIFT));
    EXPECT_TRUE(IO_KeyHeld(VK_LSHIFT));
}

TEST_F(WindowTest, AutoRepeatIsPressedOnceAndHeldThroughout) {
    Key(SDL_SCANCODE_A, true);
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    // The repeats arrive after the first press was latched. Pressed marks the change from up to
    // down, so it is false now, while held stays true.
    Key(SDL_SCANCODE_A, true, true);
    Key(SDL_SCANCODE_A, true, true);
    Step();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyHeld('A'));
    EXPECT_EQ(IO_GetLastKey(), 'A');
}

TEST_F(WindowTest, TypedTextAndControlKeysEditTheKeyboardString) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The two escapes are one accented letter in UTF-8. The second escape ends at the y because
    // that is not a hex digit; a letter from a to f there would be read as part of it.
    std::strcpy(text.text.text, "h\xC3\xA9y");
    SDL_PushEvent(&text);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Step();
    char* typed = IO_GetKeyboardString();
    // Text and key are handled in order within one step: the y is typed and then erased, while the
    // two-byte letter stays whole.
    EXPECT_STREQ(typed, "h\xC3\xA9");
    // The returned string belongs to the caller and has to be freed with MEM_FREE.
    MEM_FREE(typed);
    EXPECT_EQ(IO_GetLastChar(), 8);
}

TEST_F(WindowTest, MouseButtonsWheelAndMotionReachTheGameSide) {
    Mouse(SDL_MOUSEMOTION, 120, 45);
    Mouse(SDL_MOUSEBUTTONDOWN, 120, 45, SDL_BUTTON_RIGHT);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    SDL_PushEvent(&wheel);
    Step();
    EXPECT_EQ(Window_DeviceRoomX(0), 120);
    EXPECT_EQ(Window_DeviceRoomY(0), 45);
    // The game side numbers the right button 2, whereas SDL_BUTTON_RIGHT is 3.
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    // The count goes up with a button press and down with its release, so it must be back at 0
    // below.
    EXPECT_EQ(g_Window.captureCount, 1);
    Mouse(SDL_MOUSEBUTTONUP, 500, 500, SDL_BUTTON_RIGHT);  // released outside: still delivered
    Step();
    EXPECT_TRUE(IO_ButtonReleased(2, 0));
    // A wheel notch lasts for one latch; the second step had no wheel event, so it reads false.
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_EQ(g_Window.captureCount, 0);
}

// Fingers on a touch screen: the lowest free device each, device 0 acting as
// the mouse; SDL's mouse copies of touches add nothing; two fingers moving
// apart are a pinch.
TEST_F(WindowTest, FingersBecomePointingDevicesAndTwoOfThemPinch) {
    CreateMainWindow(400, 200);
    ASSERT_NE(g_MainWindow, nullptr);
    // Touch positions are fractions of the window, so the events name the real window whose size
    // turns them into pixels.
    const Uint32 windowId = SDL_GetWindowID(Host_SdlWindow(g_MainWindow));
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 7;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        event.tfinger.windowID = windowId;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    SDL_Event copy{};  // what SDL makes of the first touch for mouse-only programs
    copy.type = SDL_MOUSEBUTTONDOWN;
    copy.button.which = SDL_TOUCH_MOUSEID;
    // The copy uses the right button while the finger acts as the left, so a copy that got through
    // would show up as button 2.
    copy.button.button = SDL_BUTTON_RIGHT;
    ASSERT_EQ(SDL_PushEvent(&copy), 1);
    finger(SDL_FINGERDOWN, 11, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 12, 0.5f, 0.5f);
    Step();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_FALSE(IO_ButtonPressed(2, 0));
    // Two fingers are down but the count is 1: the second device does not add to the mouse
    // capture.
    EXPECT_EQ(g_Window.captureCount, 1);
    // 0.25 * 400 = 100 for the first finger; the second is at 0.5 * 400 = 200 and 0.5 * 200 = 100.
    EXPECT_EQ(Window_DeviceRoomX(0), 100);
    EXPECT_TRUE(IO_ButtonPressed(1, 1));
    EXPECT_EQ(g_GameInput.pointerX[1], 200);
    EXPECT_EQ(g_GameInput.pointerY[1], 100);
    EXPECT_EQ(g_WindowInput.pointers[1].state, IO_POINTER_ACTIVE | 3u);

    uint64_t now = 1000000;
    std::vector<int32_t> kinds;
    // Each call moves the clock on by 50000 and collects the kinds reported by that update, since
    // the checks below look at the whole run and not just the last update. The callback passed in
    // gives an empty list.
    auto gestures = [&] {
        now += 50000;
        Gesture_Update(now, [](std::initializer_list<int32_t>, int32_t, int32_t) { return std::vector<int32_t>{}; });
        for (const GestureEvent& event : Gesture_Events()) kinds.push_back(event.kind);
    };
    // One update with both fingers still at rest comes before the motion, giving the pinch a
    // starting distance.
    gestures();
    // The gap starts at 100 pixels and grows to 180, 260 and 340. In the last round the first
    // finger is at -0.05, left of the window, and the second at 0.8 * 400 = 320.
    for (float spread : {0.1f, 0.2f, 0.3f}) {
        finger(SDL_FINGERMOTION, 11, 0.25f - spread, 0.5f);
        finger(SDL_FINGERMOTION, 12, 0.5f + spread, 0.5f);
        Step();
        gestures();
    }
    EXPECT_EQ(g_GameInput.pointerX[1], 320);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), GESTURE_PINCH_START), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), GESTURE_PINCH_OUT), kinds.end());

    // Lifting the first finger frees device 0 for the next one down.
    finger(SDL_FINGERUP, 11, 0.0f, 0.5f);
    Step();
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_TRUE(IO_ButtonDown(1, 1));
    // Finger 13 goes down before finger 12 is lifted, so device 0 is the only one of the two that
    // is free and takes it, at 0.75 * 400 = 300.
    finger(SDL_FINGERDOWN, 13, 0.75f, 0.25f);
    finger(SDL_FINGERUP, 12, 0.8f, 0.5f);
    Step();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_EQ(Window_DeviceRoomX(0), 300);
    EXPECT_TRUE(IO_ButtonReleased(1, 1));
    EXPECT_FALSE(IO_ButtonDown(1, 1));
    EXPECT_EQ(g_WindowInput.pointers[1].state, 0u);
    // The last finger is lifted and the gestures are cleared here because SetUp does not reset
    // gesture state.
    finger(SDL_FINGERUP, 13, 0.75f, 0.25f);
    Step();
    GestureList_Clear();
}

TEST_F(WindowTest, SizeChangesRequestTheClientSizeAndCountDown) {
    g_Window.firstSize = true;
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480);  // the first one after creation counts for nothing
    PumpMessages();
    EXPECT_EQ(ResizeCountdown, 0);
    // -1 stands for no request.
    EXPECT_EQ(g_Window.requestedWidth, -1);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 700, 500);
    PumpMessages();
    EXPECT_EQ(ResizeCountdown, 10);
    EXPECT_EQ(g_Window.requestedWidth, 700);
    EXPECT_EQ(g_Window.requestedHeight, 500);
    EXPECT_TRUE(g_Window.placementKept);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 500);  // a zero size requests nothing
    PumpMessages();
    // The zero width also withdraws the earlier request for 700, rather than leaving it in place.
    EXPECT_EQ(g_Window.requestedWidth, -1);

    // During a sizing drag nothing is requested until the drag ends.
    ResizeCountdown = 0;
    g_Window.requestedWidth = g_Window.requestedHeight = -1;
    // A real window is needed from here on, as the end of the drag reads the client size from it.
    CreateMainWindow(320, 200);
    ASSERT_NE(g_MainWindow, nullptr);
    // WM_SIZING marks the drag as under way, so the WM_SIZE after it leaves the countdown at 0.
    Host_PostMessage(WM_SIZING, 0, 0);
    Host_PostMessage(WM_SIZE, SIZE_RESTORED, Host_PackPoint(330, 210));
    PumpMessages();
    EXPECT_EQ(ResizeCountdown, 0);
    Host_PostMessage(WM_EXITSIZEMOVE, 0, 0);
    PumpMessages();
    EXPECT_EQ(ResizeCountdown, 10);
    EXPECT_EQ(g_Window.requestedWidth, Window_GetClientWidth());
    // The request takes the window's actual width of 320, not the 330 carried by the message
    // during the drag.
    EXPECT_EQ(g_Window.requestedWidth, 320);
}

TEST_F(WindowTest, AltEnterFlipsFullScreenOnlyWhenTheOptionAllowsIt) {
    // SetUp does not reset g_Options, so the test saves the option and puts it back itself.
    const bool saved = g_Options.altEnterTogglesFullScreen;
    for (bool allowed : {false, true}) {
        g_Options.altEnterTogglesFullScreen = allowed;
        g_Window.fullScreen = false;
        ResizeCountdown = 0;
        Key(SDL_SCANCODE_LALT, true, false, KMOD_LALT);
        Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);
        Step();
        EXPECT_EQ(Window_GetFullscreen(), allowed);
        // The flip sets the countdown to 1, not the 10 used for a size change.
        EXPECT_EQ(ResizeCountdown, allowed ? 1 : 0);
        // Both keys are released and latched so that the second pass starts from keys that are up.
        Key(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
        Key(SDL_SCANCODE_LALT, false);
        Step();
    }
    g_Options.altEnterTogglesFullScreen = saved;
}

TEST_F(WindowTest, LosingTheFocusClearsInputAndClosingEndsTheRun) {
    Key(SDL_SCANCODE_W, true);
    Step();
    EXPECT_TRUE(IO_KeyHeld('W'));
    // No key-up event is sent for W; losing the focus must clear it, or the key would stay held.
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_FALSE(IO_KeyHeld('W'));
    EXPECT_FALSE(g_Window.focus);
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    PumpMessages();
    EXPECT_TRUE(g_Window.focus);

    Window(SDL_WINDOWEVENT_CLOSE);  // posts a quit, which ends the run
    // One pump is enough for both the close and the quit it posts.
    PumpMessages();
    EXPECT_FALSE(g_RunState);
}

TEST_F(WindowTest, CursorConstantsAreStoredEvenWhileTheCursorIsHidden) {
    const bool saved = g_Options.showCursor;
    g_Options.showCursor = false;
    // A marker for no shape applied, which makes it visible whether Window_SetCursor touched the
    // shape.
    g_Window.cursorShape = -1;
    Window_SetCursor(-3);  // cr_cross
    EXPECT_EQ(Window_GetCursor(), -3);
    EXPECT_EQ(g_Window.cursorShape, -1);
    g_Options.showCursor = true;
    Window_SetCursor(-21);  // cr_handpoint
    // A constant inside the table changes both the stored value and the applied shape; the next
    // call, with 5, changes the stored value and leaves the shape at 10.
    EXPECT_EQ(g_Window.cursorShape, 10);
    Window_SetCursor(5);  // outside the table: stored only
    EXPECT_EQ(Window_GetCursor(), 5);
    EXPECT_EQ(g_Window.cursorShape, 10);
    g_Options.showCursor = saved;
}

}  // namespace
