/*
 * Backs the global built-in variables that scripts read and write. A getter puts its answer in the
 * RValue it is handed; a setter converts the incoming value and stores it in shared runtime state
 * such as g_ScoreBoard, g_FrameTiming or the input layer, and some raise an event or refuse the
 * value. The register functions at the end enter these routines as rows, interleaved with row
 * groups kept by other modules, and the sequence of those calls decides the index of every row.
 * The working directory is worked out once from the game file path and cached for later reads.
 */
#include "run/Variable_BuiltIn_Global.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/Console.h"
#include "base/Error.h"
#include "base/GameSpeed.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "base/Text.h"
#include "code/GameHeader.h"
#include "base/Timing.h"
#include "code/LoadedImage.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/Variable_BuiltIn_Graphics.h"
#include "io/TempDirectory.h"
#include "world/object/Event.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "world/room/Variable_BuiltIn_Room.h"
#include "window/Input.h"
#include "run/Korvane_Main.h"
#include "run/Korvane_StartUp.h"
#include "run/Run_Event.h"
#include "run/Run_Frame.h"
#include "sprite/Variable_BuiltIn_Font.h"

namespace {

constexpr int32_t OTHER_NO_MORE_LIVES = 6;
constexpr int32_t OTHER_NO_MORE_HEALTH = 9;

// Null means not worked out yet. Once set it is kept for the rest of the process, even when the
// text is empty, so the pointer WorkingDirectory hands out stays valid.
char* s_WorkingDirectory = nullptr;

// ---- Score, lives and health ----

bool Get_score(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_ScoreBoard.score); }
// Rounds to a whole number and, unlike lives and health, raises no event whatever the new value
// is.
bool Set_score(CInstance*, int32_t, RValue& value) {
    g_ScoreBoard.score = Variable_Round(Variable_NumberIn(value));
    return true;
}

bool Get_lives(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_ScoreBoard.lives); }
// Running out of lives raises the event once, on the change that crosses.
bool Set_lives(CInstance*, int32_t, RValue& value) {
    // Taken before the store because the event depends on both values: 3 to -2 raises it, 0 to -1
    // does not, and going back up to 1 arms it again.
    const int32_t old = g_ScoreBoard.lives;
    g_ScoreBoard.lives = Variable_Round(Variable_NumberIn(value));
    // The new count is already stored here, so an event handler that reads lives sees the value
    // that caused it.
    if (old >= 1 && g_ScoreBoard.lives < 1) PerformEventAll(EVENT_OTHER, OTHER_NO_MORE_LIVES);
    return true;
}

bool Get_health(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_ScoreBoard.health); }
// Health keeps its fraction, so there is no rounding before the test: 5 to 0.2 raises nothing, and
// 0.2 to 0 raises the event.
bool Set_health(CInstance*, int32_t, RValue& value) {
    const double old = g_ScoreBoard.health;
    g_ScoreBoard.health = Variable_NumberIn(value);
    if (old > 0 && g_ScoreBoard.health <= 0) PerformEventAll(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
    return true;
}

// ---- The game and its directories ----

bool Get_game_id(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_GameHeader.gameId); }
bool Get_game_guid(CInstance*, int32_t, RValue& out) {
    ZZCreateString(out, nullptr);
    return true;
}
bool Get_game_display_name(CInstance*, int32_t, RValue& out) {
    // The header may hold no name; the script then gets an empty string.
    ZZCreateString(out, g_GameHeader.displayName ? g_GameHeader.displayName : "");
    return true;
}
bool Get_game_project_name(CInstance*, int32_t, RValue& out) {
    ZZCreateString(out, g_GameHeader.gameName ? g_GameHeader.gameName : "");
    return true;
}
bool Get_game_save_id(CInstance*, int32_t, RValue& out) {
    ZZCreateString(out, GetSavePrePend());
    return true;
}
bool Get_working_directory(CInstance*, int32_t, RValue& out) {
    ZZCreateString(out, WorkingDirectory());
    return true;
}
bool Get_temp_directory(CInstance*, int32_t, RValue& out) {
    ZZCreateString(out, TempDirectory_Get());
    return true;
}
// Cuts the executable's path at its last slash of either kind and drops that slash, so
// "/opt/game/run" gives "/opt/game". working_directory differs: it keeps its closing separator.
bool Get_program_directory(CInstance*, int32_t, RValue& out) {
    std::string folder = GetExecutablePath();
    const size_t separator = folder.find_last_of("/\\");
    // Erasing from position 0 empties the text, which is the answer both for a path without a
    // separator and for a file directly under "/".
    folder.erase(separator == std::string::npos ? 0 : separator);
    ZZCreateString(out, folder.c_str());
    return true;
}

// ---- Room speed ----

bool Get_room_speed(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, GameSpeed_FramesPerSecond(0));
}
bool Set_room_speed(CInstance*, int32_t, RValue& value) {
    // The test below is written as a negation so that NaN, which fails every comparison, is
    // refused too. With ties going to even, 0.5 rounds to 0 and is refused, while 0.6 rounds to 1
    // and passes.
    const double speed = Variable_NumberIn(value);
    // Only a speed that rounds (ties to even) below one frame a second is
    // refused; one past any integer, or infinite, runs unthrottled.
    if (!(std::nearbyint(speed) >= 1)) {
        ShowRuntimeError("Trying to set the room speed to a value <= 0.", false);
        // False marks the write as refused; the stored speed has not been touched.
        return false;
    }
    // With g_IsVersion2 the speed belongs to the whole game and keeps its fraction; otherwise it
    // belongs to the current room, and without a current room the write is dropped yet still
    // reported as done. The limit is compared as a double before truncating, because a double
    // outside the int32 range has no defined conversion.
    if (g_IsVersion2) {
        g_FrameTiming.gameSpeed.SetFPS(speed);
    } else if (g_pCurrentRoom) {
        // An older room holds a whole number: the fastest one it can.
        g_pCurrentRoom->speed = speed >= (double)INT32_MAX ? INT32_MAX : Variable_Truncate(speed);
    }
    return true;
}

// ---- Input ----

constexpr int32_t MOUSE_DEVICE = 0;

bool Get_mouse_x(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, MousePositionX); }
bool Get_mouse_y(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, MousePositionY); }
bool Get_mouse_button(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, IO_GetCurrentButton(MOUSE_DEVICE));
}
bool Set_mouse_button(CInstance*, int32_t, RValue& value) {
    // The button comes first and the device second; both are plain integers, so swapping them
    // would still compile.
    IO_SetCurrentButton(Variable_Round(Variable_NumberIn(value)), MOUSE_DEVICE);
    return true;
}
bool Get_mouse_lastbutton(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, IO_GetLastButton(MOUSE_DEVICE));
}
bool Set_mouse_lastbutton(CInstance*, int32_t, RValue& value) {
    IO_SetLastButton(Variable_Round(Variable_NumberIn(value)), MOUSE_DEVICE);
    return true;
}
bool Get_keyboard_key(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, IO_GetCurrentKey()); }
bool Set_keyboard_key(CInstance*, int32_t, RValue& value) {
    IO_SetCurrentKey(Variable_Round(Variable_NumberIn(value)));
    return true;
}
bool Get_keyboard_lastkey(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, IO_GetLastKey()); }
bool Set_keyboard_lastkey(CInstance*, int32_t, RValue& value) {
    IO_SetLastKey(Variable_Round(Variable_NumberIn(value)));
    return true;
}
bool Get_keyboard_lastchar(CInstance*, int32_t, RValue& out) {
    // One UTF-16 unit and its terminator. The cast keeps the low 16 bits, and the conversion means
    // a character above 127 reads back as several bytes: 233 becomes the two bytes C3 A9.
    const char16_t character[2] = {(char16_t)IO_GetLastChar(), 0};
    char* text = UTF16_ToUTF8(character);
    ZZCreateString(out, text);
    // The converted text belongs to this getter, so it is freed here, after the result string has
    // been made from it.
    MEM_FREE(text);
    return true;
}
// The first byte of a string, taken as a signed byte, is the character.
bool Set_keyboard_lastchar(CInstance*, int32_t, RValue& value) {
    const char* text = ValueStringText(value);
    // Null or empty text leaves the last character as it was. The sign matters for bytes above
    // 127: 'A' is stored as 65, but the byte C3 as -61.
    if (text && text[0] != '\0') IO_SetLastChar((int32_t)(signed char)text[0]);
    return true;
}
bool Get_keyboard_string(CInstance*, int32_t, RValue& out) {
    // The input layer hands over a buffer that the caller must free, hence the release once the
    // result is made.
    char* text = IO_GetKeyboardString();
    ZZCreateString(out, text);
    MEM_FREE(text);
    return true;
}
bool Set_keyboard_string(CInstance*, int32_t, RValue& value) {
    IO_SetKeyboardString(ValueStringText(value));
    return true;
}

// ---- Cursor, score display and captions ----

bool Get_cursor_sprite(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_CursorSprite); }
bool Set_cursor_sprite(CInstance*, int32_t, RValue& value) {
    g_CursorSprite = Variable_Round(Variable_NumberIn(value));
    return true;
}

bool Get_show_score(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_ScoreBoard.showScore); }
bool Set_show_score(CInstance*, int32_t, RValue& value) {
    g_ScoreBoard.showScore = Variable_RoomFlagIn(Variable_NumberIn(value));
    // Records that a script has written show_score, whichever value it wrote; the lives and health
    // flags keep no such mark.
    g_ScoreBoard.showScoreSet = true;
    return true;
}
bool Get_show_lives(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_ScoreBoard.showLives); }
bool Set_show_lives(CInstance*, int32_t, RValue& value) {
    g_ScoreBoard.showLives = Variable_RoomFlagIn(Variable_NumberIn(value));
    return true;
}
bool Get_show_health(CInstance*, int32_t, RValue& out) { return Variable_BoolOut(out, g_ScoreBoard.showHealth); }
bool Set_show_health(CInstance*, int32_t, RValue& value) {
    g_ScoreBoard.showHealth = Variable_RoomFlagIn(Variable_NumberIn(value));
    return true;
}

// Shared by the three caption getters. A null caption reads as an empty string, so scripts need
// not tell an unset caption from a blank one.
bool CaptionOut(RValue& out, RefString* caption) {
    if (caption) {
        ZZCreateStringFromRef(out, caption);
    } else {
        ZZCreateString(out, "");
    }
    return true;
}
// Only a string has a counted text to share; other values change nothing.
bool CaptionIn(RefString*& caption, RValue& value) {
    // The answer is still true here: the assignment counts as handled and the old caption stays.
    if (value.Kind() != VALUE_STRING || !value.str) return true;
    // The new reference is taken before the old one is released. When a caption is assigned the
    // string it already holds, with a count of 1, the count goes 1, 2, 1; the other order would
    // free the text before it is stored again.
    value.str->AddRef();
    ReleaseRefString(caption);
    // The slot now owns the reference added above, which the next assignment releases.
    caption = value.str;
    return true;
}
bool Get_caption_score(CInstance*, int32_t, RValue& out) { return CaptionOut(out, g_ScoreBoard.captionScore); }
bool Set_caption_score(CInstance*, int32_t, RValue& value) { return CaptionIn(g_ScoreBoard.captionScore, value); }
bool Get_caption_lives(CInstance*, int32_t, RValue& out) { return CaptionOut(out, g_ScoreBoard.captionLives); }
bool Set_caption_lives(CInstance*, int32_t, RValue& value) { return CaptionIn(g_ScoreBoard.captionLives, value); }
bool Get_caption_health(CInstance*, int32_t, RValue& out) { return CaptionOut(out, g_ScoreBoard.captionHealth); }
bool Set_caption_health(CInstance*, int32_t, RValue& value) { return CaptionIn(g_ScoreBoard.captionHealth, value); }

// ---- Frame rates ----

bool Get_fps(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_FrameTiming.fps); }
bool Get_fps_real(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_FrameTiming.fpsReal); }


// Adding, removing or moving a row here shifts the index of every row registered after it.
// room_speed is missing because its place comes later, after the room instance rows.
void RegisterGameRows() {
    VARIABLE_ROW(score);
    VARIABLE_ROW(lives);
    VARIABLE_ROW(health);
    VARIABLE_READ_ONLY(game_id);
    VARIABLE_READ_ONLY(game_guid);
    VARIABLE_READ_ONLY(game_display_name);
    VARIABLE_READ_ONLY(game_project_name);
    VARIABLE_READ_ONLY(game_save_id);
    VARIABLE_READ_ONLY(working_directory);
    VARIABLE_READ_ONLY(temp_directory);
    VARIABLE_READ_ONLY(program_directory);
}

// These rows follow the room slot rows, and their order counts in the same way as in
// RegisterGameRows.
void RegisterInputAndDisplayRows() {
    VARIABLE_READ_ONLY(mouse_x);
    VARIABLE_READ_ONLY(mouse_y);
    VARIABLE_ROW(mouse_button);
    VARIABLE_ROW(mouse_lastbutton);
    VARIABLE_ROW(keyboard_key);
    VARIABLE_ROW(keyboard_lastkey);
    VARIABLE_ROW(keyboard_lastchar);
    VARIABLE_ROW(keyboard_string);
    VARIABLE_ROW(cursor_sprite);
    VARIABLE_ROW(show_score);
    VARIABLE_ROW(show_lives);
    VARIABLE_ROW(show_health);
    VARIABLE_ROW(caption_score);
    VARIABLE_ROW(caption_lives);
    VARIABLE_ROW(caption_health);
    VARIABLE_READ_ONLY(fps);
    VARIABLE_READ_ONLY(fps_real);
}

}  // namespace

void SetWorkingDirectory() {
    // The first call settles the answer, so g_GameFilePath has to be set before it; a later change
    // of that path has no effect.
    if (s_WorkingDirectory) return;
    const std::string name = g_GameFilePath ? g_GameFilePath : "";
    size_t separator = name.find_last_of('/');
    // A backslash is looked for only when the path has no forward slash at all, so a mixed path
    // such as "a/b\game" is cut after "a/".
    if (separator == std::string::npos) separator = name.find_last_of('\\');
    // A separator at position 0 does not count, so "/game" gives an empty directory, just as a
    // bare file name does.
    const bool usable = separator != std::string::npos && separator != 0;
    // The + 1 keeps the separator: in "/games/demo" it is at 6, and the first 7 characters give
    // "/games/". The text is duplicated because the temporary string ends with this statement.
    s_WorkingDirectory = DuplicateString(usable ? name.substr(0, separator + 1).c_str() : "");
    const std::string row(73, '#');
    g_DebugConsole->Output("%s\n####!!!!$$$$$$ pwd - %s\n%s\n", row.c_str(), s_WorkingDirectory, row.c_str());
}

const char* WorkingDirectory() {
    // The game file is known by the time a script asks.
    SetWorkingDirectory();
    return s_WorkingDirectory;
}

// Every global row in its fixed order; the indices follow from it.
void Variable_BuiltIn_RegisterGlobalGroup() {
    // The calls are interleaved on purpose: room_speed sits between two room groups, and moving
    // any call renumbers the rows behind it.
    Variable_BuiltIn_RegisterArgumentRows();
    Variable_BuiltIn_RegisterRoomRows();
    RegisterGameRows();
    Variable_BuiltIn_RegisterRoomInstanceRows();
    VARIABLE_ROW(room_speed);
    Variable_BuiltIn_RegisterRoomSlotRows();
    RegisterInputAndDisplayRows();
    Variable_BuiltIn_RegisterStatusRows();
    Variable_BuiltIn_RegisterSurfaceRows();
    Variable_BuiltIn_RegisterFontRows();
}
