#include "window/Function_Interaction.h"

#include "base/Builtin.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/Code_Function.h"
#include "host/Dialog.h"
#include "host/KeyCodes.h"
#include "host/Window.h"
#include "io/LoadSave.h"
#include "window/Function_Joystick.h"
#include "window/Gesture_Settings.h"
#include "window/Input.h"
#include "window/GameWindow.h"

namespace {

constexpr int64_t WAIT_SLICE_US = 50000;

// Keys 0 and 1 ask about every key; 2-255 about one.
bool KeyTest(bool (*state)(int32_t), int32_t key) {
    if (key == 0 || key == 1) {
        bool any = false;
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k) any = state(k);
        return key == 0 ? !any : any;
    }
    return key >= 2 && key < IO_KEY_COUNT && state(key);
}

bool ButtonTest(bool (*state)(int32_t, int32_t), int32_t button, int32_t device) {
    if (button == -1 || button == 0) {
        bool any = false;
        for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) any = any || state(b, device);
        return button == 0 ? !any : any;
    }
    return state(button, device);
}

void SetFlag(RValue& result, bool flag) { SetReal(result, flag ? 1.0 : 0.0); }

// Handles window messages until the window side reports what the caller
// waits for, the window closes or the game ends.
void WaitFor(bool (*arrived)()) {
    PumpMessages();
    while (!arrived() && g_RunState && g_MainWindow && g_PendingRoomRequest != ROOM_REQUEST_END_GAME &&
           g_PendingRoomRequest != ROOM_REQUEST_QUIT) {
        Timing_Sleep(WAIT_SLICE_US);
        PumpMessages();
    }
}

void F_KeyboardCheck(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, KeyboardCheck(ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, KeyTest(IO_KeyPressed, ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, KeyTest(IO_KeyReleased, ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckDirect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, Host_KeyDownNow(ArgUint32(argc, args, 0)));
}
void F_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, MouseButtonTest(ArgInt32(argc, args, 0), 0));
}
void F_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, MousePressedTest(ArgInt32(argc, args, 0), 0));
}
void F_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, MouseReleasedTest(ArgInt32(argc, args, 0), 0));
}
void F_MouseWheelUp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, IO_WheelUp(0));
}
void F_MouseWheelDown(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, IO_WheelDown(0));
}

void F_KeyboardSetMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    IO_SetKeyMap(ArgUint32(argc, args, 0), ArgUint32(argc, args, 1));
}
void F_KeyboardGetMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, IO_MapKey(ArgUint32(argc, args, 0)));
}
void F_KeyboardUnsetMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { IO_ResetKeyMap(); }

void F_KeyboardClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PumpMessages();
    IO_ClearKey(ArgInt32(argc, args, 0));
}

void F_MouseClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PumpMessages();
    const int32_t button = ArgInt32(argc, args, 0);
    if (button != -1) {
        IO_ClearButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) IO_ClearButton(b, 0);
}

void F_IoClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PumpMessages();
    IO_Clear();
}

void F_IoHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { PumpMessages(); }
void F_KeyboardKeyPress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Host_SendKey(ArgUint32(argc, args, 0), true);
}
void F_KeyboardKeyRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Host_SendKey(ArgUint32(argc, args, 0), false);
}
void F_KeyboardGetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, Host_NumLockOn());
}

void F_KeyboardSetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (ZZGetBool(args, 0) == Host_NumLockOn()) return;
    Host_SendKey(VK_NUMLOCK, true);
    Host_SendKey(VK_NUMLOCK, false);
}

void F_KeyboardWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    IO_SetLastKey(0);
    WaitFor([] { return g_WindowInput.lastKey != 0; });
}

void F_MouseWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_WindowInput.lastButton = 0;
    WaitFor([] { return g_WindowInput.lastButton != 0; });
}

// Accepted and without effect; the result stays as it was.
void F_NoEffect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {}

// A picked file may be opened (or written) from now on although it lies
// outside the game's own folders; a cancelled dialog admits nothing.
void FileNameResult(RValue& result, const std::optional<std::string>& chosen, WhitelistEntry** list) {
    if (chosen) Whitelist_Add(list, chosen->c_str(), false);
    ZZCreateString(result, chosen ? chosen->c_str() : "");
}

void F_GetOpenFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result, FileDialog_Open(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr, nullptr),
                   &ReadWhitelist);
}
void F_GetSaveFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result, FileDialog_Save(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr, nullptr),
                   &WriteWhitelist);
}
void F_GetOpenFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result,
                   FileDialog_Open(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgString(argc, args, 2),
                                   ArgString(argc, args, 3)),
                   &ReadWhitelist);
}
void F_GetSaveFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result,
                   FileDialog_Save(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgString(argc, args, 2),
                                   ArgString(argc, args, 3)),
                   &WriteWhitelist);
}

}  // namespace

bool KeyboardCheck(int32_t key) { return KeyTest(IO_KeyHeld, key); }
bool MouseButtonTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonDown, button, device); }
bool MousePressedTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonPressed, button, device); }
bool MouseReleasedTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonReleased, button, device); }

void InitInteractionFunctions() {
    RegisterBuiltins({
        {"get_open_filename", F_GetOpenFilename, 2, 0},
        {"get_save_filename", F_GetSaveFilename, 2, 0},
        {"get_open_filename_ext", F_GetOpenFilenameExt, 4, 0},
        {"get_save_filename_ext", F_GetSaveFilenameExt, 4, 0},
        {"keyboard_check", F_KeyboardCheck, 1, 1},
        {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, 1},
        {"keyboard_check_released", F_KeyboardCheckReleased, 1, 1},
        {"keyboard_check_direct", F_KeyboardCheckDirect, 1, 1},
        {"mouse_check_button", F_MouseCheckButton, 1, 1},
        {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 1},
        {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, 1},
        {"mouse_wheel_up", F_MouseWheelUp, 0, 1},
        {"mouse_wheel_down", F_MouseWheelDown, 0, 1},
        {"keyboard_set_map", F_KeyboardSetMap, 2, 1},
        {"keyboard_get_map", F_KeyboardGetMap, 1, 1},
        {"keyboard_unset_map", F_KeyboardUnsetMap, 0, 1},
        {"keyboard_clear", F_KeyboardClear, 1, 1},
        {"mouse_clear", F_MouseClear, 1, 1},
        {"io_clear", F_IoClear, 0, 1},
        {"io_handle", F_IoHandle, 0, 1},
        {"keyboard_key_press", F_KeyboardKeyPress, 1, 1},
        {"keyboard_key_release", F_KeyboardKeyRelease, 1, 1},
        {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 1},
        {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 1},
        {"keyboard_wait", F_KeyboardWait, 0, 1},
        {"mouse_wait", F_MouseWait, 0, 1},
        {"browser_input_capture", F_NoEffect, 1, 1},
        {"gpio_set", F_NoEffect, -1, 1},
        {"gpio_clear", F_NoEffect, -1, 1},
        {"gpio_get", F_NoEffect, -1, 1},
        {"gpio_set_mode", F_NoEffect, -1, 1},
        {"F_GPIO_Set_Function", F_NoEffect, -1, 1},
    });
    if (!g_IsVersion2) InitJoystickFunctions();
    InitGestureFunctions();
}
