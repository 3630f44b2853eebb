/*
 * Gives scripts their keyboard, mouse, file picker, splash and legacy message calls, bound to
 * script names by InteractionBuiltinRows. Key and button checks share two predicates that take the
 * IO_ state function to ask, so held, pressed and released follow the same rules. Waiting calls
 * first reset the last key or button and then pump window messages until a new one arrives, while
 * keyboard_clear, mouse_clear and io_clear pump before wiping. File pickers add the chosen path to
 * the lists in g_FileAccess. Splash calls share s_splash, which Interaction_PrepareForGame must
 * reset between games or the old settings carry over.
 */
#include "window/Function_Interaction.h"

#include "base/Builtin.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/LayerHooks.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/Code_Function.h"
#include "host/Dialog.h"
#include "host/KeyCodes.h"
#include "host/Window.h"
#include "io/LoadSave.h"
#include "window/BuiltinTables.h"
#include "window/Function_Dialog.h"
#include "window/Function_Joystick.h"
#include "window/Gesture_Settings.h"
#include "window/HighScore.h"
#include "window/Input.h"
#include "window/GameWindow.h"

namespace {

// 50,000 microseconds is 50 ms, so a wait may notice its input up to about that much later than it
// came.
constexpr int64_t WAIT_SLICE_US = 50000;

// Keys 0 and 1 ask about every key; 2-255 about one.
bool KeyTest(bool (*state)(int32_t), int32_t key) {
    // The state function decides what is being asked, so with IO_KeyPressed key 0 means that no
    // key was pressed, not that none is held.
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan stops at the first key that answers true; key 0 then inverts what key 1
        // returns.
        for (int32_t k = 0; k < IO_KEY_COUNT && !any; ++k) any = state(k);
        return key == 0 ? !any : any;
    }
    // The range is checked before the call, so negative numbers and those from IO_KEY_COUNT up
    // give false and never reach the state function.
    return key >= 2 && key < IO_KEY_COUNT && state(key);
}

// Works like KeyTest but with -1 for any button and 0 for none, and asks about one device. With
// only button 2 held, -1 gives true, 0 gives false, 2 gives true and 1 gives false.
bool ButtonTest(bool (*state)(int32_t, int32_t), int32_t button, int32_t device) {
    if (button == -1 || button == 0) {
        bool any = false;
        // The short-circuit stops asking after the first hit, though the loop still counts to the
        // end.
        for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) any = any || state(b, device);
        return button == 0 ? !any : any;
    }
    // Other numbers go to the state function unchanged; unlike KeyTest, no range is applied at
    // this point.
    return state(button, device);
}

void SetFlag(RValue& result, bool flag) { SetReal(result, flag ? 1.0 : 0.0); }

// Handles window messages until the window side reports what the caller
// waits for, the window closes or the game ends.
void WaitFor(bool (*arrived)()) {
    // Pumping before the first test lets input that is already queued end the wait without a
    // sleep.
    PumpMessages();
    // Handling messages can close the window or request the end of the game, so every exit
    // condition is tested again after each pump. The callback takes no arguments and must read
    // shared state, and the caller must reset that state first or an old value ends the wait at
    // once.
    while (!arrived() && g_RunState && g_MainWindow && g_PendingRoomRequest != ROOM_REQUEST_END_GAME &&
           g_PendingRoomRequest != ROOM_REQUEST_QUIT) {
        // Sleeping between pumps keeps the loop from using a whole processor core while nothing
        // happens.
        Timing_Sleep(WAIT_SLICE_US);
        PumpMessages();
    }
}

void F_KeyboardCheck(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Goes through the exported KeyboardCheck so that this call and compiled scripts follow the
    // same rules for keys 0 and 1.
    SetFlag(result, KeyboardCheck(ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, KeyTest(IO_KeyPressed, ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, KeyTest(IO_KeyReleased, ArgInt32(argc, args, 0)));
}
void F_KeyboardCheckDirect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Asks the host directly instead of the IO_ state, so 0 and 1 get no special meaning here and
    // nothing is pumped first.
    SetFlag(result, Host_KeyDownNow(ArgUint32(argc, args, 0)));
}
void F_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The mouse built-ins always ask about device 0; other devices are reached through the
    // exported tests.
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
    // Both codes are read as unsigned and passed on as given; the mapping stays until it is set
    // again or keyboard_unset_map resets it.
    IO_SetKeyMap(ArgUint32(argc, args, 0), ArgUint32(argc, args, 1));
}
void F_KeyboardGetMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, IO_MapKey(ArgUint32(argc, args, 0)));
}
void F_KeyboardUnsetMap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { IO_ResetKeyMap(); }

void F_KeyboardClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Messages are handled first so that a press still waiting in the queue is cleared too. In the
    // opposite order it would show up as new input after the clear.
    PumpMessages();
    IO_ClearKey(ArgInt32(argc, args, 0));
}

void F_MouseClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PumpMessages();
    const int32_t button = ArgInt32(argc, args, 0);
    // Only -1 stands for all buttons here. A 0, which means none in the button tests, is passed on
    // as a button number.
    if (button != -1) {
        IO_ClearButton(button, 0);
        return;
    }
    for (int32_t b = 1; b <= IO_BUTTONS_PER_DEVICE; ++b) IO_ClearButton(b, 0);
}

void F_IoClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // As in F_KeyboardClear, queued input has to reach the IO_ state before that state can be
    // wiped.
    PumpMessages();
    IO_Clear();
}

void F_IoHandle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { PumpMessages(); }
void F_KeyboardKeyPress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Sends only the down half of a keystroke to the host; a script needs keyboard_key_release for
    // the other half.
    Host_SendKey(ArgUint32(argc, args, 0), true);
}
void F_KeyboardKeyRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Host_SendKey(ArgUint32(argc, args, 0), false);
}
void F_KeyboardGetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetFlag(result, Host_NumLockOn());
}

void F_KeyboardSetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Num Lock is a toggle, so a stroke sent while it already has the wanted state would switch it
    // the wrong way.
    if (ZZGetBool(args, 0) == Host_NumLockOn()) return;
    // Down and then up make one full stroke, which flips the lock once.
    Host_SendKey(VK_NUMLOCK, true);
    Host_SendKey(VK_NUMLOCK, false);
}

void F_KeyboardWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Forgets the earlier key, which would otherwise satisfy the test below before the player
    // touches anything.
    IO_SetLastKey(0);
    // The wait can also end without a key when the window closes or the game ends, and nothing is
    // written to the result to tell the two apart.
    WaitFor([] { return g_WindowInput.lastKey != 0; });
}

void F_MouseWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Cleared for the same reason as the last key in F_KeyboardWait.
    g_WindowInput.lastButton = 0;
    WaitFor([] { return g_WindowInput.lastButton != 0; });
}

// Accepted and without effect; the result stays as it was.
void F_NoEffect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {}

// A picked file may be opened (or written) from now on although it lies
// outside the game's own folders; a cancelled dialog admits nothing.
void FileNameResult(RValue& result, const std::optional<std::string>& chosen, WhitelistEntry** list) {
    // The path is added under the list the caller names, so a file picked for opening becomes
    // readable and one picked for saving becomes writable, not both.
    if (chosen) Whitelist_Add(list, chosen->c_str(), false);
    ZZCreateString(result, chosen ? chosen->c_str() : "");
}

void F_GetOpenFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The two null arguments stand where the extended form passes its third and fourth script
    // arguments.
    FileNameResult(result, FileDialog_Open(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr, nullptr),
                   &g_FileAccess.readable);
}
void F_GetSaveFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result, FileDialog_Save(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr, nullptr),
                   &g_FileAccess.writable);
}
void F_GetOpenFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FileNameResult(result,
                   FileDialog_Open(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgString(argc, args, 2),
                                   ArgString(argc, args, 3)),
                   &g_FileAccess.readable);
}
void F_GetSaveFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Differs from the plain save form only in passing script arguments 2 and 3 on to the dialog.
    FileNameResult(result,
                   FileDialog_Save(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgString(argc, args, 2),
                                   ArgString(argc, args, 3)),
                   &g_FileAccess.writable);
}

// Splash settings of older scripts: stored, and read by nothing, since
// this platform shows no splash window.
struct SplashSettings {
    // Stays without a value until a caption is set, and loses its value again when a script passes
    // a null text.
    std::optional<std::string> caption;
    bool fullScreen = false;
    // Starts as the opposite of fullScreen, and SetSplashScreenMode keeps it so, but
    // splash_set_main and splash_set_fullscreen each change one flag alone.
    bool mainWindow = true;
    bool border = true;
    bool top = true;
    bool interrupt = true;
    bool cursor = true;
    bool adapt = true;
    bool stopKey = true;
    bool stopMouse = true;
    double scale = -1.0;
    int32_t width = 640;
    int32_t height = 480;
    int32_t colour = 0;
};
// Lives as long as the program, so settings made by one game stay until Interaction_PrepareForGame
// replaces them.
SplashSettings s_splash;

// A missing argument counts as false: with argc 1, index 1 returns false without touching args.
bool ArgBool(int argc, RValue* args, int index) { return index < argc && ZZGetBool(args, index); }

// One body serves each on/off setting; the member pointer in the table row picks the field.
template <bool SplashSettings::*setting>
void F_SplashSetFlag(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    s_splash.*setting = ArgBool(argc, args, 0);
}

void F_SplashSetCaption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* text = ArgString(argc, args, 0);
    // Building a std::string from a null pointer is undefined, so null becomes an unset caption
    // instead.
    s_splash.caption = text ? std::optional<std::string>(text) : std::nullopt;
}

void F_SplashSetSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    s_splash.width = ArgInt32(argc, args, 0);
    s_splash.height = ArgInt32(argc, args, 1);
}

void F_SplashSetColor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    s_splash.colour = ArgInt32(argc, args, 0);
}

void F_SplashSetScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    s_splash.scale = ArgReal(argc, args, 0);
}

// Showing a splash (video, image or text) succeeds at once with nothing shown.
void F_SplashShowOnly(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { IO_Clear(); }

// Reads only argument 1. A true value gives fullScreen true and mainWindow false, and a false or
// missing one gives the reverse.
void SetSplashScreenMode(int argc, RValue* args) {
    const bool fullScreen = ArgBool(argc, args, 1);
    s_splash.fullScreen = fullScreen;
    s_splash.mainWindow = !fullScreen;
}

// Only the screen mode is kept; the file in argument 0 and the third argument are not read.
void F_ShowImage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetSplashScreenMode(argc, args);
    IO_Clear();
}
void F_ShowVideo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { Splash_ShowVideo(argc, args); }
void F_ShowText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetSplashScreenMode(argc, args);
    // The colour is argument 2 here, after the text and the screen flag; the fourth argument is
    // not read.
    s_splash.colour = ArgInt32(argc, args, 2);
    IO_Clear();
}

void F_ShowError(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* message = ArgString(argc, args, 0);
    // A null text is replaced so that the error routine receives a valid pointer, and a missing
    // second argument counts as false.
    ShowRuntimeError(message ? message : "", ArgBool(argc, args, 1));
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_MESSAGE, "Show error");
}

// Calls of older scripts that this platform does not offer: each says so on
// the release console and gives a neutral result.
enum class StubResult { UNTOUCHED, ZERO, ONE, EMPTY_TEXT };
// Describes one stub as data: the console line, what goes into the result, and whether the input
// state is wiped afterwards.
struct Stub {
    const char* text;
    StubResult result;
    bool clearsInput;
};
// Each value is an index into STUBS, so both lists must keep the same order: STUB_SHOW_MENU is 14,
// and the row at index 14 is show_menu. An entry added to one list alone would make the later
// names print another call's text.
enum StubId {
    STUB_SHOW_INFO, STUB_LOAD_INFO, STUB_SHOW_MESSAGE_EXT, STUB_MESSAGE_BACKGROUND, STUB_MESSAGE_BUTTON,
    STUB_MESSAGE_ALPHA, STUB_MESSAGE_TEXT_FONT, STUB_MESSAGE_BUTTON_FONT, STUB_MESSAGE_INPUT_FONT,
    STUB_MESSAGE_MOUSE_COLOR, STUB_MESSAGE_INPUT_COLOR, STUB_MESSAGE_POSITION, STUB_MESSAGE_SIZE,
    STUB_MESSAGE_CAPTION, STUB_SHOW_MENU, STUB_SHOW_MENU_POS, STUB_GET_COLOR, STUB_GET_DIRECTORY,
    STUB_GET_DIRECTORY_ALT,
};
constexpr Stub STUBS[] = {
    {"show_info(str) not supported\n", StubResult::UNTOUCHED, true},
    {"load_info(str) not supported\n", StubResult::ZERO, false},
    {"show_message_ext(str,but1,but2,but3) not impleneted\n", StubResult::ONE, true},
    {"message_background(back) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_button(spr) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_alpha(alpha) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_text_font(name,size,color,style) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_button_font(name,size,color,style) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_input_font(name,size,color,style) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_mouse_color(col) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_input_color(col) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_position(x,y) not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_size(w,h)not impleneted\n", StubResult::UNTOUCHED, false},
    {"message_caption(show,str) not impleneted\n", StubResult::UNTOUCHED, false},
    {"show_menu(str,default) not implemented.\n", StubResult::ZERO, true},
    {"show_menu_pos(X,Y,str,default) not implemented.\n", StubResult::ZERO, true},
    {"get_color(def) is not implemented\n", StubResult::ZERO, true},
    {"get_directory(dname) not implemented.\n", StubResult::EMPTY_TEXT, true},
    {"get_directory_alt(capt,root) not implemented.\n", StubResult::EMPTY_TEXT, true},
};

// The id is a template argument because the built-in signature has no room for it, so each id
// yields its own function for the table.
template <StubId id>
void F_Stub(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const Stub& stub = STUBS[id];
    // The text is passed as data through "%s", so a percent sign in a row could not be taken for a
    // format.
    g_ReleaseConsole->Output("%s", stub.text);
    switch (stub.result) {
    // The result keeps whatever it held when the built-in was called.
    case StubResult::UNTOUCHED: break;
    case StubResult::ZERO: SetReal(result, 0.0); break;
    case StubResult::ONE: SetReal(result, 1.0); break;
    case StubResult::EMPTY_TEXT: ZZCreateString(result, ""); break;
    }
    if (stub.clearsInput) IO_Clear();
}
}  // namespace

void Splash_ShowVideo(int argc, RValue* args) {
    SetSplashScreenMode(argc, args);
    IO_Clear();
}

bool KeyboardCheck(int32_t key) { return KeyTest(IO_KeyHeld, key); }
// These three differ only in the IO_ function they hand to ButtonTest, so a change there affects
// all of them.
bool MouseButtonTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonDown, button, device); }
bool MousePressedTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonPressed, button, device); }
bool MouseReleasedTest(int32_t button, int32_t device) { return ButtonTest(IO_ButtonReleased, button, device); }

void Interaction_PrepareForGame() {
    Dialog_ClearQueue();
    // Assigning a fresh object restores every default in the struct, such as 640 by 480, so a new
    // field is reset without further code as long as it has an initialiser.
    s_splash = SplashSettings{};
}

std::span<const BuiltinRow> InteractionBuiltinRows() {
    // Several names share a function. The splash_show_ calls only clear input, whereas show_image,
    // show_video and show_text also record the screen mode. The array is static so that the span
    // stays valid after the return.
    static const BuiltinRow rows[] = {
        {"splash_set_caption", F_SplashSetCaption, 1, 1},
        {"splash_set_fullscreen", F_SplashSetFlag<&SplashSettings::fullScreen>, 1, 1},
        {"splash_set_border", F_SplashSetFlag<&SplashSettings::border>, 1, 1},
        {"splash_set_size", F_SplashSetSize, 2, 1},
        {"splash_set_adapt", F_SplashSetFlag<&SplashSettings::adapt>, 1, 1},
        {"splash_set_top", F_SplashSetFlag<&SplashSettings::top>, 1, 1},
        {"splash_set_color", F_SplashSetColor, 1, 1},
        {"splash_set_main", F_SplashSetFlag<&SplashSettings::mainWindow>, 1, 1},
        {"splash_set_scale", F_SplashSetScale, 1, 1},
        {"splash_set_cursor", F_SplashSetFlag<&SplashSettings::cursor>, 1, 1},
        {"splash_set_interrupt", F_SplashSetFlag<&SplashSettings::interrupt>, 1, 1},
        {"splash_set_stop_key", F_SplashSetFlag<&SplashSettings::stopKey>, 1, 1},
        {"splash_set_stop_mouse", F_SplashSetFlag<&SplashSettings::stopMouse>, 1, 1},
        {"splash_show_video", F_SplashShowOnly, 2, 1},
        {"splash_show_image", F_SplashShowOnly, 2, 1},
        {"splash_show_text", F_SplashShowOnly, 2, 1},
        {"show_image", F_ShowImage, 3, 1},
        {"show_video", F_ShowVideo, 3, 1},
        {"show_text", F_ShowText, 4, 1},
        {"show_error", F_ShowError, 2, 0},
        {"show_info", F_Stub<STUB_SHOW_INFO>, 0, 0},
        {"load_info", F_Stub<STUB_LOAD_INFO>, 1, 0},
        {"show_message_ext", F_Stub<STUB_SHOW_MESSAGE_EXT>, 4, 0},
        {"message_background", F_Stub<STUB_MESSAGE_BACKGROUND>, 1, 0},
        {"message_button", F_Stub<STUB_MESSAGE_BUTTON>, 1, 0},
        {"message_alpha", F_Stub<STUB_MESSAGE_ALPHA>, 1, 0},
        {"message_text_font", F_Stub<STUB_MESSAGE_TEXT_FONT>, 4, 0},
        {"message_button_font", F_Stub<STUB_MESSAGE_BUTTON_FONT>, 4, 0},
        {"message_input_font", F_Stub<STUB_MESSAGE_INPUT_FONT>, 4, 0},
        {"message_mouse_color", F_Stub<STUB_MESSAGE_MOUSE_COLOR>, 1, 0},
        {"message_input_color", F_Stub<STUB_MESSAGE_INPUT_COLOR>, 1, 0},
        {"message_position", F_Stub<STUB_MESSAGE_POSITION>, 2, 0},
        {"message_size", F_Stub<STUB_MESSAGE_SIZE>, 2, 0},
        {"message_caption", F_Stub<STUB_MESSAGE_CAPTION>, 2, 0},
        {"show_menu", F_Stub<STUB_SHOW_MENU>, 2, 0},
        {"show_menu_pos", F_Stub<STUB_SHOW_MENU_POS>, 4, 0},
        {"get_color", F_Stub<STUB_GET_COLOR>, 1, 0},
        {"get_open_filename", F_GetOpenFilename, 2, 0},
        {"get_save_filename", F_GetSaveFilename, 2, 0},
        {"get_open_filename_ext", F_GetOpenFilenameExt, 4, 0},
        {"get_save_filename_ext", F_GetSaveFilenameExt, 4, 0},
        {"get_directory", F_Stub<STUB_GET_DIRECTORY>, 1, 0},
        {"get_directory_alt", F_Stub<STUB_GET_DIRECTORY_ALT>, 2, 0},
        {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, 0},
        {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, 0},
        {"keyboard_key_press", F_KeyboardKeyPress, 1, 0},
        {"keyboard_key_release", F_KeyboardKeyRelease, 1, 0},
        {"keyboard_set_map", F_KeyboardSetMap, 2, 0},
        {"keyboard_get_map", F_KeyboardGetMap, 1, 0},
        {"keyboard_unset_map", F_KeyboardUnsetMap, 0, 0},
        {"keyboard_check", F_KeyboardCheck, 1, 0},
        {"keyboard_check_pressed", F_KeyboardCheckPressed, 1, 0},
        {"keyboard_check_released", F_KeyboardCheckReleased, 1, 0},
        {"keyboard_check_direct", F_KeyboardCheckDirect, 1, 0},
        {"mouse_check_button", F_MouseCheckButton, 1, 0},
        {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, 0},
        {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, 0},
        {"mouse_wheel_up", F_MouseWheelUp, 0, 0},
        {"mouse_wheel_down", F_MouseWheelDown, 0, 0},
        {"keyboard_clear", F_KeyboardClear, 1, 0},
        {"mouse_clear", F_MouseClear, 1, 0},
        {"io_clear", F_IoClear, 0, 0},
        {"io_handle", F_IoHandle, 0, 0},
        {"device_mouse_dbclick_enable", F_NoEffect, 0, 0},
        {"keyboard_wait", F_KeyboardWait, 0, 0},
        {"mouse_wait", F_MouseWait, 0, 0},
        {"browser_input_capture", F_NoEffect, 1, 0},
        {"gpio_set", F_NoEffect, 2, 0},
        {"gpio_clear", F_NoEffect, 1, 0},
        {"gpio_get", F_NoEffect, 1, 0},
        {"gpio_set_mode", F_NoEffect, 2, 0},
        {"F_GPIO_Set_Function", F_NoEffect, 2, 0},
    };
    return rows;
}
