/*
 * Calls the keyboard, mouse and virtual key builtins by name, the way a script would, and checks
 * their answers. Some tests write the latched game state directly and then ask about it. Others
 * post window messages or SDL events, which reach the builtins only after PumpMessages and then
 * IO_Update have run. The fixture empties the event queues and both input states before each test,
 * because these are globals shared by the whole process.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "host/Window.h"
#include "platform/Function_Platform.h"
#include "run/Builtin_Order.h"
#include "window/Function_Interaction.h"
#include "window/Input.h"
#include "run/Korvane_StartUp.h"
#include "window/VirtualKey.h"
#include "window/GameWindow.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"
#include "support/MainWindowReset.h"

namespace {

void RegisterInputBuiltins() {
    RegisterBuiltinGroup("Interaction..");
    RegisterBuiltinGroup("Zizzle..");
}

// Gives each test a table holding just the two input groups, a started video host and empty input.
class InputBuiltins : public BuiltinTable {
protected:
    InputBuiltins() : BuiltinTable(RegisterInputBuiltins) {}
    void SetUp() override {
        BuiltinTable::SetUp();
        ASSERT_TRUE(Host_VideoStart());
        // Events and messages left by an earlier test would otherwise be delivered in this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Host_ClearMessages();
        IO_ResetKeyMap();
        // The update runs before both states are zeroed, so whatever it still latches is wiped as
        // well.
        IO_Update();
        g_GameInput = GameInputState{};
        g_WindowInput = WindowInputState{};
        g_RunState = true;
    }
    void TearDown() override {
        VirtualKey_FreeTable();
        // The waiting tests end with this flag cleared; later tests need it set.
        g_RunState = true;
        CloseMainWindowForLaterTests();
        BuiltinTable::TearDown();
    }
};

TEST_F(InputBuiltins, KeyTestsAnswerForNoKeyAnyKeyAndOneKey) {
    // Pressed and released within the step: nothing is held.
    g_GameInput.keyPressed[65] = g_GameInput.keyReleased[65] = 1;
    struct Case {
        const char* name;
        double key, want;
    };
    // Key 0 asks for no key and key 1 for any key. Nothing is held, so keyboard_check answers 1
    // for key 0 and 0 for key 1. Key 65 was pressed, which turns the two answers round for
    // keyboard_check_pressed. Codes outside the table, 300 and -5, read as 0.
    const Case cases[] = {
        {"keyboard_check", 0, 1},          {"keyboard_check", 1, 0},
        {"keyboard_check", 65, 0},         {"keyboard_check", 300, 0},
        {"keyboard_check_pressed", 0, 0},  {"keyboard_check_pressed", 1, 1},
        {"keyboard_check_pressed", 65, 1}, {"keyboard_check_pressed", -5, 0},
        {"keyboard_check_released", 65, 1}, {"keyboard_check_released", 66, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReals(c.name, {c.key}).val, c.want) << c.name << "(" << c.key << ")";
    g_GameInput.keyHeld[66] = 1;
    EXPECT_TRUE(KeyboardCheck(1));
    EXPECT_FALSE(KeyboardCheck(0));
    EXPECT_TRUE(KeyboardCheck(66));
}

TEST_F(InputBuiltins, MouseTestsCoverAnyNoneAndDevices) {
    // Flags lie three to a device, so a button's index is device * 3 + button - 1: 0 * 3 + 2 - 1 =
    // 1 here, 4 * 3 + 1 - 1 = 12 below.
    g_GameInput.buttonHeld[1] = 1;       // device 0, right button
    g_GameInput.buttonPressed[3 * 4] = 1;  // device 4, left button
    struct Case {
        const char* name;
        std::vector<double> args;
        double want;
    };
    // Button -1 asks for any button and 0 for none; there is no button 4, so it reads as not held.
    const Case cases[] = {
        {"mouse_check_button", {-1}, 1},
        {"mouse_check_button", {0}, 0},
        {"mouse_check_button", {2}, 1},
        {"mouse_check_button", {4}, 0},
        {"device_mouse_check_button_pressed", {4, 1}, 1},
        {"Zizzle_MouseCheckButtonPressed", {4, -1}, 1},
        {"device_mouse_check_button", {12, 0}, 1},  // a device beyond 9 holds nothing
        {"device_mouse_check_button", {12, -1}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReals(c.name, c.args).val, c.want) << c.name;
}

TEST_F(InputBuiltins, KeyboardKeyPressArrivesAsAWindowMessage) {
    CallReals("keyboard_key_press", {'G'});
    EXPECT_EQ(Number("keyboard_check", {R('G')}), 0);  // not before the next step
    // The order matters: pumping hands the message to the window side, and the update then latches
    // it for the game.
    PumpMessages();
    IO_Update();
    EXPECT_EQ(Number("keyboard_check_pressed", {R('G')}), 1);
    CallReals("keyboard_key_release", {'G'});
    PumpMessages();
    IO_Update();
    EXPECT_EQ(Number("keyboard_check_released", {R('G')}), 1);
}

TEST_F(InputBuiltins, WaitingForAKeyEndsWhenTheWindowCloses) {
    CreateMainWindow(64, 48);
    ASSERT_NE(g_MainWindow, nullptr);
    // Posted before the wait begins, so the wait finds it and returns instead of blocking the
    // test.
    Host_PostMessage(WM_CLOSE, 0, 0);
    Call("keyboard_wait");
    EXPECT_FALSE(g_RunState);
    // Without this the next expectation would hold whatever mouse_wait did.
    g_RunState = true;
    Host_PostMessage(WM_CLOSE, 0, 0);
    Call("mouse_wait");
    EXPECT_FALSE(g_RunState);
    DestroyMainWindow();

    g_RunState = true;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_K;
    SDL_PushEvent(&key);
    CreateMainWindow(64, 48);
    Call("keyboard_wait");  // returns at the key
    EXPECT_EQ(g_WindowInput.lastKey, (uint32_t)'K');
    DestroyMainWindow();
}

TEST_F(InputBuiltins, VirtualKeysTakeFreeRecordsAndRefuseIllegalHandles) {
    VirtualKey_CreateTable();
    EXPECT_EQ(CallReals("virtual_key_add", {1, 2, 3, 4, 'Q'}).val, 1);
    EXPECT_EQ(CallReals("Zizzle_AddVirtualKey", {1, 2, 3, 4, 'Q'}).val, 2);
    // Handles count from 1, so handle 1 is record 0. The far corner is position plus size: 1 + 3 =
    // 4 and 2 + 4 = 6.
    const VirtualKey& first = VirtualKey_Table()[0];
    EXPECT_EQ(first.x2, 4);
    EXPECT_EQ(first.y2, 6);
    CallReals("virtual_key_show", {1});
    EXPECT_EQ(first.flags, VIRTUAL_KEY_IN_USE | VIRTUAL_KEY_VISIBLE);
    CallReals("virtual_key_hide", {1});
    EXPECT_EQ(first.flags, VIRTUAL_KEY_IN_USE);
    // Two records are taken already; this fills the rest.
    for (int i = 2; i < VIRTUAL_KEY_COUNT; ++i) CallReals("virtual_key_add", {0, 0, 1, 1, 'Q'});
    EXPECT_EQ(CallReals("virtual_key_add", {0, 0, 1, 1, 'Q'}).val, -1);  // full
    CallReals("virtual_key_delete", {1});
    EXPECT_EQ(first.flags, 0);

    // Handle 0 lies just below the first legal one.
    ErrorTrap trap;
    CallReals("virtual_key_show", {0});
    EXPECT_TRUE(trap.Says("Illegal virtual key handle")) << trap.Text();
}

}  // namespace
