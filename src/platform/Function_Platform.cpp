/*
 * Answers script calls about the system, display, pointer, application surface, GUI layer and
 * pause state, and gives fixed answers for services the platform lacks. PlatformBuiltinRows hands
 * out the handlers by script name, while Platform_PrepareForGame, Platform_Tick and Platform_Save
 * are the entry points for a game's start, its ticks and its saving. The two sides meet in shared
 * state: a pause request becomes s_paused at the next tick, where os_is_paused reads it. Other
 * handlers only store settings in globals for code elsewhere to act on.
 */
#include "platform/Function_Platform.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/DsMapBuilders.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_Surface.h"
#include "platform/AchievementCache.h"
#include "platform/BuiltinTables.h"
#include "platform/Function_Achievement.h"
#include "platform/Function_Hashes.h"
#include "platform/Platform_OS.h"
#include "platform/Platform_URL.h"
#include "world/room/Room_Draw.h"
#include "io/LoadSave.h"
#include "sprite/Function_Texture.h"
#include "window/Function_DeviceInput.h"
#include "window/GameWindow.h"
#include "window/Input.h"
#include "window/ReleaseMode.h"
#include "window/Window_View.h"

namespace {

// The variable getters ignore the instance and the index, so the value is the same whoever reads
// it, and they pass on the success flag of Variable_NumberOut.
bool GetOsType(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, GetOSType()); }
// Fixed at -1, as os_browser is below.
bool GetOsDevice(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, -1.0); }
bool GetOsVersion(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, GetOSVersion()); }
bool GetOsBrowser(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, -1.0); }
// Read from the device state at each access rather than stored at registration, so scripts get the
// client width held there at that moment.
bool GetBrowserWidth(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, g_DeviceState.clientWidth);
}
bool GetBrowserHeight(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, g_DeviceState.clientHeight);
}

// The machine's read-only variables, entered with this group; a second
// load of an image in the same variable table keeps the first entries.
void RegisterPlatformVariables() {
    // os_type stands for the whole group: it is entered first and the others follow without a
    // break, so finding it means all six are there.
    if (Variable_BuiltIn_Find("os_type") >= 0) return;
    // The null in the last place is where a setter would go; without one the variable is
    // read-only.
    Variable_BuiltIn_Add("os_type", GetOsType, nullptr);
    Variable_BuiltIn_Add("os_device", GetOsDevice, nullptr);
    Variable_BuiltIn_Add("os_version", GetOsVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GetOsBrowser, nullptr);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr);
}

void F_OsGetConfig(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The header may carry no configuration name; scripts then get an empty text.
    ZZCreateString(result, g_GameHeader.configName ? g_GameHeader.configName : "");
}
void F_OsGetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GetOSInfoMap());
}
void F_OsGetLanguage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ZZCreateString(result, GetOSLanguage());
}
void F_OsGetRegion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    char* region = GetOSRegion();
    ZZCreateString(result, region);
    // GetOSRegion hands over a buffer that must be freed here, after the string has been made from
    // it. The language text above is not freed by its caller.
    MemFree(region);
}
void F_DisplayGetDpiX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GetDisplayDPIX());
}
void F_DisplayGetDpiY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GetDisplayDPIY());
}
void F_OsIsNetworkConnected(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, IsNetworkConnected() ? 1.0 : 0.0);
}

// ---- Services this platform does not have ----

void F_NoResult(RValue&, CInstance*, CInstance*, int, RValue*) {}
// These handlers serve many rows whose services are absent. They touch no argument, so a script
// may pass values of the wrong type without an error from the handler.
void F_ReturnZero(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, 0.0); }
void F_ReturnOne(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, 1.0); }
void F_ReturnMinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, -1.0); }
void F_ReturnEmptyString(RValue& result, CInstance*, CInstance*, int, RValue*) { ZZCreateString(result, ""); }
// Every console and service row: -1, nothing read, nothing printed.
void F_NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, -1.0); }

// Runs the string getter over each argument and drops the texts. What remains is the getter's own
// reaction to a value that is not a string.
void ReadStrings(int argc, RValue* args) {
    for (int i = 0; i < argc; ++i) ZZGetString(args, i);
}
// Looks at the first argument only, also for ads_setup, whose row has two.
void F_ReadStringNoResult(RValue&, CInstance*, CInstance*, int argc, RValue* args) { ArgString(argc, args, 0); }
void F_ReadStringsNoResult(RValue&, CInstance*, CInstance*, int argc, RValue* args) { ReadStrings(argc, args); }
// Unlike the variant above, this one leaves the number 0 for scripts that use the answer.
void F_ReadStringsReturnZero(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ReadStrings(argc, args);
    SetReal(result, 0.0);
}
// Names first, then the integers of ranges and filters.
void F_ReadArgumentsReturnZero(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Each argument's own kind picks the getter, so one handler fits rows with different mixes:
    // ("board", 1, 10, 0) is read as a string and three integers. The void casts give both
    // branches of the conditional the same type.
    for (int i = 0; i < argc; ++i) args[i].Kind() == VALUE_STRING ? (void)ZZGetString(args, i) : (void)ZZGetInt32(args, i);
    SetReal(result, 0.0);
}
void F_ReadIntegersNoResult(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    for (int i = 0; i < argc; ++i) ZZGetInt32(args, i);
}

// The reading is passed on unscaled, in the unit Timing_Time counts in; both timer rows share it.
void F_GetTimer(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, (double)Timing_Time()); }

// The platform's advertising hook is empty.
void F_ZizzleEnableAds(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Only arguments 1 and 2 of the five are read as integers; the rest are ignored, and the
    // result is left as it was.
    ArgInt32(argc, args, 1);
    ArgInt32(argc, args, 2);
}
void F_AdsEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    for (int i = 0; i < 3; ++i) ArgInt32(argc, args, i);
}
// Slots 0 to 4; the display sizes of a good slot are 0. Without an argument
// (Zizzle_DisableAds) the slot is 0.
template <int SlotArgument, bool ReturnsZero>
void F_AdsSlot(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // SlotArgument says where the slot stands in the call: first for most rows, but third for
    // ads_move. The unsigned cast turns -1 into 4294967295, so the single test below also refuses
    // negative slots.
    const uint32_t slot = (uint32_t)ArgInt32(argc, args, SlotArgument);
    if (slot > 4) {
        ShowRuntimeError("Illegal advertising slot number", false);
        // Leaves before the result is set, so a bad slot does not yield the 0 of a good one.
        return;
    }
    // True only for the two display size rows; the other rows leave the result alone.
    if (ReturnsZero) SetReal(result, 0.0);
}

void F_MapLeaderboard(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgString(argc, args, 0);
    ArgString(argc, args, 1);
    // The third argument is read only when exactly three were given, so a shorter call never
    // indexes past its arguments.
    if (argc == 3) ZZGetInt32(args, 2);
}
void F_OpenFeintSendResult(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgInt32(argc, args, 0);
    ArgString(argc, args, 1);
}
void F_FacebookLogin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ArgInt32(argc, args, 0);
    ArgInt32(argc, args, 1);
    SetReal(result, 0.0);
}
// The status does not depend on earlier calls: facebook_login changes nothing that is read here.
void F_FacebookStatus(RValue& result, CInstance*, CInstance*, int, RValue*) { ZZCreateString(result, "IDLE"); }

// The platform's power, orientation and analytics hooks are empty.
void F_OsPowersaveEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The setting is optional: a call without arguments reads nothing.
    if (argc > 0) ZZGetBool(args, 0);
}
void F_OsLockOrientation(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, 0.0); }
void F_AnalyticsEvent(RValue&, CInstance*, CInstance*, int argc, RValue* args) { ArgString(argc, args, 0); }
// The name, then pairs of a string and a number (an odd last one is left).
void F_AnalyticsEventExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    ArgString(argc, args, 0);
    // Both halves of a pair must exist. With argc 6 the pairs at 1, 2 and 3, 4 are checked and the
    // lone argument 5 is skipped.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (args[i].Kind() != VALUE_STRING || args[i + 1].Kind() != VALUE_REAL) {
            // The first bad pair ends the check, so a call with several bad pairs is reported
            // once. Nothing has been gathered by then, so there is nothing to undo.
            ShowError("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- Device input this group answers ----

// The tilt readings; nothing on this platform sets them.
constexpr float s_tilt[3] = {0.0f, 0.0f, 0.0f};
// Axis indexes s_tilt directly, so it has to be 0, 1 or 2; the rows use these for x, y and z.
template <int Axis>
void F_DeviceGetTilt(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, s_tilt[Axis]); }

template <bool WantY>
void F_DeviceMouseRaw(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t device = ArgInt32(argc, args, 0);
    // WantY is fixed at compile time by the row, so one body serves both the x and the y
    // functions.
    SetReal(result, WantY ? IO_GetRawMouseY(device) : IO_GetRawMouseX(device));
}
// Devices 0-9; the others leave the result undefined.
template <bool WantY>
void F_DeviceMouseToGui(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t device = ArgInt32(argc, args, 0);
    // The unsigned cast makes one comparison cover both ends: -1 becomes a huge value and is
    // refused along with 10.
    if ((uint32_t)device > 9) return;
    float guiX = 0.0f, guiY = 0.0f;
    // The conversion takes and returns a point, so both coordinates are worked out although each
    // row gives back one of them.
    MouseToGUI((float)IO_GetRawMouseX(device), (float)IO_GetRawMouseY(device), guiX, guiY);
    // Rounds down rather than toward zero: 12.7 gives 12 and -0.5 gives -1, so positions just left
    // of or above the GUI layer do not merge with pixel 0.
    SetReal(result, std::floor(WantY ? guiY : guiX));
}

// ---- Runtime switches and the player ----

// A number of 0.5 or more turns release mode on, a smaller one off.
void F_KvlReleaseMode(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Exactly 0.5 counts as on, unlike in the two surface switches below. The negated comparison
    // also makes a NaN switch release mode on.
    SetReleaseMode(!(ArgReal(argc, args, 0) < 0.5));
}
void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Must be above 0.5, so 0.5 itself means off.
    g_AppSurfaceSwitches.drawn = ArgReal(argc, args, 0) > 0.5;
}
// Switching off keeps the surface's size for the day it comes back.
void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    AppSurfaceSwitches& switches = g_AppSurfaceSwitches;
    // The size is taken only while the surface is still requested and before the flag changes. A
    // second switch-off in a row therefore skips this step and keeps the size saved by the first.
    if (switches.requested) {
        switches.savedWidth = g_ApplicationSurface.width;
        switches.savedHeight = g_ApplicationSurface.height;
    }
    // Only the request is recorded here; the handler itself neither creates nor frees the surface.
    switches.requested = ArgReal(argc, args, 0) > 0.5;
}
void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Reports the request flag, so the answer follows F_ApplicationSurfaceEnable at once, whatever
    // state the surface itself is in.
    SetReal(result, g_AppSurfaceSwitches.requested ? 1.0 : 0.0);
}
void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    // The order is what scripts index by: 0 and 1 are the first corner, 2 and 3 the opposite one.
    const double corners[4] = {(double)x1, (double)y1, (double)x2, (double)y2};
    CreateRealArray(result, 4, corners);
}

// The game file: in the save area when it is there, else among the game's
// own files when it is there, else in the save area. Empty when the name
// leads nowhere.
std::string PlayerGamePath(const char* name) {
    char path[1024];
    const bool inSaveArea = LoadSave_SaveFileExists(name);
    // When the path of a bundled file cannot be built, this falls through and the save area is
    // tried after all. The returned string is its own copy, so the local buffer may go.
    if (!inSaveArea && LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, sizeof path, name)) return path;
    // This path may name a file that does not exist, since only the building of the path is
    // checked here.
    return LoadSave_SavePath(path, sizeof path, name) ? path : "";
}

// Asks the frame loop for a game change: the new game runs with the given
// save folder, and the process's first game runs again when it ends.
void F_ZzgPlayerRun(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The row lists four arguments, but only the game and the save folder are read.
    const char* game = ArgString(argc, args, 0);
    const char* saveFolder = ArgString(argc, args, 1);
    if (!game || !saveFolder) return;
    const std::string gamePath = PlayerGamePath(game);
    char savePath[1024];
    // Both paths have to be ready before a global is touched, so a request that fails leaves the
    // previous values of all three texts in place.
    if (gamePath.empty() || !LoadSave_SavePath(savePath, sizeof savePath, saveFolder)) return;
    ReplaceText(g_PlayerRunGame, gamePath.c_str());
    ReplaceText(g_PlayerSaveFolder, savePath);
    // The return game is rewritten on each request. Without a known first game it is dropped, so
    // that an older one does not linger beside the new request.
    if (g_FirstGamePath)
        ReplaceText(g_PlayerReturnGame, g_FirstGamePath);
    else
        FreeText(g_PlayerReturnGame);
}
void F_ZzgPlayerRestarted(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Answers 1 once g_FirstRun is no longer set, and 0 during the first run.
    SetReal(result, g_FirstRun ? 0.0 : 1.0);
}
void F_ZzgPlayerLaunchArgs(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A start without a launch argument gives an empty text instead of a null one.
    ZZCreateString(result, g_LaunchArgument ? g_LaunchArgument : "");
}

// The phone tile rows: each checks its arguments and prints the line.
struct TileRow {
    const char* usage;  // the line of wrong arguments; null: no check
    // Whether the script gets the number 0; otherwise the result is left untouched. It is applied
    // before the arguments are checked, so it holds for wrong ones too.
    bool returnsZero;
};
// The position of an entry is its identity: the rows at the end pick it by number, as in
// F_Winphone<5> for the front image. Inserting or removing an entry shifts those after it, so the
// template numbers and kCycleImages must be changed along with it.
constexpr TileRow kTileRows[] = {
    {"incorrect arguments to winphone_tile_title( title )\n", true},
    {nullptr, false},
    {"incorrect arguments to winphone_tile_back_title( title )\n", true},
    {"incorrect arguments to winphone_tile_back_content( content )\n", true},
    {"incorrect arguments to winphone_tile_back_content_wide( content )\n", true},
    {"incorrect arguments to winphone_tile_front_image( filename )\n", true},
    {"incorrect arguments to winphone_tile_front_image_small( filename )\n", true},
    {"incorrect arguments to winphone_tile_front_image_wide( filename )\n", true},
    {"incorrect arguments to winphone_tile_back_image( filename )\n", true},
    {"incorrect arguments to winphone_tile_back_image_wide( filename )\n", true},
    {nullptr, false},
    {nullptr, false},
    {"incorrect arguments to winphone_tile_icon_image( filename )\n", true},
    {"incorrect arguments to winphone_tile_small_icon_image( filename )\n", true},
    {nullptr, true},
    {"incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n", true},
    {"incorrect arguments to winphone_tile_small_background_image( filename )\n", true},
};
// Index of the cycle images entry in kTileRows, the one entry that takes a varying number of
// arguments.
constexpr int kCycleImages = 15;

template <int Row>
void F_Winphone(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const TileRow& row = kTileRows[Row];
    if (row.returnsZero) SetReal(result, 0.0);
    // Stays true for entries without a usage line, which accept whatever they are given.
    bool valid = true;
    if (Row == kCycleImages)
        valid = argc >= 1 && argc <= 9 && args[0].Kind() == VALUE_STRING;
    else if (row.usage)
        valid = argc == 1 && args[0].Kind() == VALUE_STRING;
    // Valid arguments still do nothing but print the notice; the tile call has no further effect.
    if (valid) {
        g_ReleaseConsole->Output("Windows Phone functionality not supported on this platform\n");
        return;
    }
    // usage cannot be null here: valid turns false only for the cycle images entry, which has a
    // usage line, or in the branch that has just tested usage.
    g_ReleaseConsole->Output("%s", row.usage);
    // For this entry alone wrong arguments are also a runtime error, with the same text whether
    // the count or the kind of the first argument was wrong. The others only print their usage.
    if (Row == kCycleImages) ShowRuntimeError("Illegal argument count", false);
}

// Shared by all win8_ rows. The arguments are not examined, and the notice is printed on each
// call.
void F_Win8NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0.0);
    g_ReleaseConsole->Output("Windows8 functionality not supported\n");
}
// Answers 0, while the sibling rows that look up or cancel a notification answer -1 through
// F_ReturnMinusOne.
void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, 0.0);
    g_ReleaseConsole->Output("Push notification functionality not supported on this platform\n");
}

// ---- The GUI layer's size ----

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Starting again from the defaults drops a maximise setting and its scales, so a fixed size
    // and maximising do not mix; the later call wins.
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.width = ArgInt32(argc, args, 0);
    g_GuiSettings.height = ArgInt32(argc, args, 1);
    SetReal(result, 0.0);
}

// Scale x and y, offset x and y, as many as were given.
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The reverse of the reset in F_DisplaySetGuiSize: an earlier fixed size is forgotten here.
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.maximise = true;
    // The order of these pointers is the order of the script's arguments.
    float* settings[] = {&g_GuiSettings.maximiseScaleX, &g_GuiSettings.maximiseScaleY,
                         &g_GuiSettings.maximiseOffsetX, &g_GuiSettings.maximiseOffsetY};
    // Bounded by the given arguments and by the four settings. A call with (2, 3) sets the two
    // scales and leaves both offsets at their defaults; a fifth argument is ignored.
    for (int i = 0; i < argc && i < 4; ++i) *settings[i] = ZZGetFloat(args, i);
}

void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // A negative width means that no size was set, and the window's client width is used instead.
    // 0 counts as a set size and is returned as it is.
    SetReal(result, g_GuiSettings.width >= 0 ? g_GuiSettings.width : Window_GetClientWidth());
}
void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Decided separately from the width, so one may come from the script and the other from the
    // window.
    SetReal(result, g_GuiSettings.height >= 0 ? g_GuiSettings.height : Window_GetClientHeight());
}

// ---- Pause events ----

// The window sets the pending flag (g_PauseEventRequested) when it loses
// activation to another application.
bool s_paused = false;

// Turns a request into a pause state that lasts from one tick to the next. A request before tick 1
// sets s_paused there; if none follows, tick 2 clears it again. If another arrives before tick 2,
// the state stays on without a break and the first message is printed again.
void PauseEvent_Tick() {
    if (g_PauseEventRequested) {
        g_ReleaseConsole->Output("Pause event has been registered for this frame\n");
        s_paused = true;
        // Consumes the request; left set, it would renew the pause at every tick and the branch
        // below would never run.
        g_PauseEventRequested = false;
    } else if (s_paused) {
        g_ReleaseConsole->Output("Pause event has been unregistered\n");
        s_paused = false;
    }
}

void F_OsIsPaused(RValue& result, CInstance*, CInstance*, int, RValue*) { SetReal(result, s_paused ? 1.0 : 0.0); }
void F_WindowHasFocus(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Read from the window directly and independent of s_paused, so it can change between two
    // ticks while os_is_paused cannot.
    SetReal(result, g_Window.focus ? 1.0 : 0.0);
}

}  // namespace

// Only leaves a mark for the next Platform_Tick. Several calls before that tick count as one
// pause.
void RegisterPauseEvent() { g_PauseEventRequested = true; }

void Platform_PrepareForGame() {
    s_paused = false;  // a game starts unpaused
    // Emptied before loading, so entries of a game that ran earlier in the process do not mix with
    // those loaded for this one.
    AchievementCache_Clear();
    AchievementCache_Load();
    // Off at each game start, which is why achievement_available answers 0 from then on unless
    // something enables the service.
    AchievementService_SetEnabled(false);
    // May run again for each game, since it returns early when the variables are already in the
    // table.
    RegisterPlatformVariables();
}

// Writes the cache that Platform_PrepareForGame loaded, so it belongs after that call; before it,
// the cache does not yet hold this game's entries.
void Platform_Save() { AchievementCache_Save(); }

// Has to run once per frame: the length of a pause is counted in calls of this function, so
// calling it twice in a frame could end a pause before scripts have seen it.
void Platform_Tick() {
    AchievementCache_Service();
    PauseEvent_Tick();
}

// These three texts carry a game change from F_ZzgPlayerRun to the frame loop. They are null until
// a script asks for one, and this code changes them only through ReplaceText and FreeText, which
// deal with the old text.
char* g_PlayerRunGame = nullptr;
char* g_PlayerReturnGame = nullptr;
char* g_PlayerSaveFolder = nullptr;

// Accepts the call and ignores all four values; there is no orientation to set.
void Platform_SetOrientation(int, int, int, int) {}

// Maps script names to handlers. Older and newer names often share one, as Zizzle_GetTimer and
// get_timer do, so a change to a handler reaches both. The first number is the argument count,
// with -1 where it varies. Template arguments adapt a shared body to its row: F_AdsSlot<2, false>
// for ads_move takes the slot from the third argument, and F_Winphone<N> selects entry N of
// kTileRows.
std::span<const BuiltinRow> PlatformBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"push_local_notification", F_PushLocalNotification, 4, 0},
        {"push_get_first_local_notification", F_ReturnMinusOne, 1, 0},
        {"push_get_next_local_notification", F_ReturnMinusOne, 1, 0},
        {"push_cancel_local_notification", F_ReturnMinusOne, 1, 0},
        {"achievement_load_leaderboard", F_ReadArgumentsReturnZero, 4, 0},
        {"achievement_get_pic", F_ReadStringNoResult, 1, 0},
        {"achievement_get_info", F_ReadStringsReturnZero, 1, 0},
        {"achievement_load_progress", F_ReadStringsReturnZero, 0, 0},
        {"achievement_send_challenge", F_ReadArgumentsReturnZero, 5, 0},
        {"achievement_show_challenge_notifications", F_ReadIntegersNoResult, 3, 0},
        {"Zizzle_EnableAds", F_ZizzleEnableAds, 5, 0},
        {"Zizzle_DisableAds", F_AdsSlot<0, false>, 0, 0},
        {"Zizzle_LeaveRating", F_ReadStringsNoResult, 4, 0},
        {"ads_enable", F_AdsEnable, 3, 0},
        {"ads_disable", F_AdsSlot<0, false>, 1, 0},
        {"ads_event", F_ReadStringNoResult, 1, 0},
        {"ads_event_preload", F_ReadStringNoResult, 1, 0},
        {"ads_get_display_width", F_AdsSlot<0, true>, 1, 0},
        {"ads_get_display_height", F_AdsSlot<0, true>, 1, 0},
        {"ads_move", F_AdsSlot<2, false>, 3, 0},
        {"ads_interstitial_available", F_ReturnZero, 0, 0},
        {"ads_interstitial_display", F_ReturnZero, 0, 0},
        {"ads_engagement_available", F_ReturnZero, 1, 0},
        {"ads_engagement_launch", F_NoResult, 1, 0},
        {"ads_engagement_active", F_ReturnZero, 1, 0},
        {"ads_setup", F_ReadStringNoResult, 2, 0},
        {"ads_set_reward_callback", F_NoResult, 1, 0},
        {"clickable_add", F_NoResult, 6, 0},
        {"clickable_add_ext", F_NoResult, 8, 0},
        {"clickable_change", F_NoResult, 4, 0},
        {"clickable_change_ext", F_NoResult, 5, 0},
        {"clickable_delete", F_NoResult, 1, 0},
        {"clickable_exists", F_NoResult, 1, 0},
        {"clickable_set_style", F_NoResult, 2, 0},
        {"shop_leave_rating", F_ReadStringsNoResult, 4, 0},
        {"Zizzle_GetTimer", F_GetTimer, 0, 0},
        {"Zizzle_GetPlatform", F_ReturnZero, 0, 0},
        {"Zizzle_GetDevice", F_ReturnMinusOne, 0, 0},
        {"Zizzle_GetCPUDetails", F_ReturnZero, 0, 0},
        {"Zizzle_GetConfig", F_OsGetConfig, 0, 0},
        {"get_timer", F_GetTimer, 0, 0},
        {"os_get_config", F_OsGetConfig, 0, 0},
        {"os_get_info", F_OsGetInfo, 0, 0},
        {"os_get_language", F_OsGetLanguage, 0, 0},
        {"os_get_region", F_OsGetRegion, 0, 0},
        {"os_request_permission", F_ReturnZero, 1, 0},
        {"os_check_permission", F_ReturnZero, 1, 0},
        {"code_is_compiled", F_ReturnOne, 0, 0},
        {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
        {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
        {"display_set_gui_size", F_DisplaySetGuiSize, 2, 0},
        {"display_get_gui_width", F_DisplayGetGuiWidth, 0, 0},
        {"display_get_gui_height", F_DisplayGetGuiHeight, 0, 0},
        {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, 0},
        {"Zizzle_OF_StartDashboard", F_ReadStringsNoResult, 0, 0},
        {"Zizzle_OF_AddAchievement", F_ReadStringsNoResult, 2, 0},
        {"Zizzle_OF_AddLeaderboard", F_MapLeaderboard, 3, 0},
        {"Zizzle_OF_SendChallenge", F_ReadStringsNoResult, 3, 0},
        {"Zizzle_OF_SendInvite", F_ReadStringsNoResult, 1, 0},
        {"Zizzle_OF_SendSocial", F_ReadStringsNoResult, 3, 0},
        {"Zizzle_OF_SetURL", F_ReadStringsNoResult, 1, 0},
        {"Zizzle_OF_AcceptChallenge", F_ReturnEmptyString, 0, 0},
        {"Zizzle_OF_IsOnline", F_ReturnZero, 0, 0},
        {"Zizzle_OF_SendChallengeResult", F_OpenFeintSendResult, 2, 0},
        {"openfeint_start", F_ReadStringsNoResult, 0, 0},
        {"achievement_map_achievement", F_ReadStringsNoResult, 2, 0},
        {"achievement_map_leaderboard", F_MapLeaderboard, 3, 0},
        {"openfeint_send_challenge", F_ReadStringsNoResult, 3, 0},
        {"openfeint_send_invite", F_ReadStringsNoResult, 1, 0},
        {"openfeint_send_social", F_ReadStringsNoResult, 3, 0},
        {"openfeint_set_url", F_ReadStringsNoResult, 1, 0},
        {"openfeint_accept_challenge", F_ReturnEmptyString, 0, 0},
        {"achievement_login_status", F_ReturnZero, 0, 0},
        {"openfeint_send_result", F_OpenFeintSendResult, 2, 0},
        {"Zizzle_MouseXRaw", F_DeviceMouseRaw<false>, 1, 0},
        {"Zizzle_MouseYRaw", F_DeviceMouseRaw<true>, 1, 0},
        {"Zizzle_GetTiltX", F_DeviceGetTilt<0>, 0, 0},
        {"Zizzle_GetTiltY", F_DeviceGetTilt<1>, 0, 0},
        {"Zizzle_GetTiltZ", F_DeviceGetTilt<2>, 0, 0},
        {"device_mouse_raw_x", F_DeviceMouseRaw<false>, 1, 0},
        {"device_mouse_raw_y", F_DeviceMouseRaw<true>, 1, 0},
        {"device_mouse_x_to_gui", F_DeviceMouseToGui<false>, 1, 0},
        {"device_mouse_y_to_gui", F_DeviceMouseToGui<true>, 1, 0},
        {"device_get_tilt_x", F_DeviceGetTilt<0>, 0, 0},
        {"device_get_tilt_y", F_DeviceGetTilt<1>, 0, 0},
        {"device_get_tilt_z", F_DeviceGetTilt<2>, 0, 0},
        {"facebook_init", F_ReturnZero, 0, 0},
        {"facebook_login", F_FacebookLogin, 2, 0},
        {"facebook_status", F_FacebookStatus, 0, 0},
        {"facebook_graph_request", F_ReadStringsReturnZero, 4, 0},
        {"facebook_dialog", F_ReadStringsReturnZero, 3, 0},
        {"facebook_logout", F_ReturnZero, 0, 0},
        {"facebook_user_id", F_ReturnEmptyString, 0, 0},
        {"facebook_accesstoken", F_ReturnEmptyString, 0, 0},
        {"facebook_launch_offerwall", F_ReturnZero, 1, 0},
        {"facebook_post_message", F_ReadStringsReturnZero, 7, 0},
        {"facebook_send_invite", F_ReadStringsReturnZero, 5, 0},
        {"facebook_check_permission", F_ReturnZero, 1, 0},
        {"facebook_request_read_permissions", F_ReturnZero, 1, 0},
        {"facebook_request_publish_permissions", F_ReturnZero, 1, 0},
        {"Zizzle_OSPauseEvent", F_OsIsPaused, 0, 0},
        {"os_is_paused", F_OsIsPaused, 0, 0},
        {"window_has_focus", F_WindowHasFocus, 0, 0},
        {"os_is_network_connected", F_OsIsNetworkConnected, 0, 0},
        {"os_powersave_enable", F_OsPowersaveEnable, 1, 0},
        {"os_lock_orientation", F_OsLockOrientation, 1, 0},
        {"analytics_event", F_AnalyticsEvent, 1, 0},
        {"analytics_event_ext", F_AnalyticsEventExt, -1, 0},
        {"winphone_tile_title", F_Winphone<0>, 1, 0},
        {"winphone_tile_count", F_Winphone<1>, 1, 0},
        {"winphone_tile_back_title", F_Winphone<2>, 1, 0},
        {"winphone_tile_back_content", F_Winphone<3>, 1, 0},
        {"winphone_tile_back_content_wide", F_Winphone<4>, 1, 0},
        {"winphone_tile_front_image", F_Winphone<5>, 1, 0},
        {"winphone_tile_front_image_small", F_Winphone<6>, 1, 0},
        {"winphone_tile_front_image_wide", F_Winphone<7>, 1, 0},
        {"winphone_tile_back_image", F_Winphone<8>, 1, 0},
        {"winphone_tile_back_image_wide", F_Winphone<9>, 1, 0},
        {"winphone_tile_background_color", F_Winphone<10>, 1, 0},
        {"winphone_tile_background_colour", F_Winphone<11>, 1, 0},
        {"winphone_tile_icon_image", F_Winphone<12>, 1, 0},
        {"winphone_tile_small_icon_image", F_Winphone<13>, 1, 0},
        {"winphone_tile_wide_content", F_Winphone<14>, 2, 0},
        {"winphone_tile_cycle_images", F_Winphone<15>, -1, 0},
        {"winphone_tile_small_background_image", F_Winphone<16>, 1, 0},
        {"kvl_release_mode", F_KvlReleaseMode, 1, 1},
        {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1, 1},
        {"application_get_position", F_ApplicationGetPosition, 0, 0},
        {"application_surface_enable", F_ApplicationSurfaceEnable, 1, 1},
        {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, 1},
        {"zzg_player_run", F_ZzgPlayerRun, 4, 0},
        {"zzg_player_restarted", F_ZzgPlayerRestarted, 0, 0},
        {"zzg_player_launch_args", F_ZzgPlayerLaunchArgs, 0, 0},
        {"extension_stubfunc_real", F_ReturnZero, 0, 0},
        {"extension_stubfunc_string", F_ReturnEmptyString, 0, 0},
        {"ps4_share_screenshot_enable", F_NotSupported, 1, 1},
        {"ps4_share_video_enable", F_NotSupported, 1, 1},
        {"xboxone_get_user_count", F_NotSupported, 0, 1},
        {"xboxone_get_user", F_NotSupported, 1, 1},
        {"xboxone_get_activating_user", F_NotSupported, 1, 1},
        {"xboxone_user_is_active", F_NotSupported, 1, 1},
        {"xboxone_user_is_guest", F_NotSupported, 1, 1},
        {"xboxone_user_is_signed_in", F_NotSupported, 1, 1},
        {"xboxone_user_is_remote", F_NotSupported, 1, 1},
        {"xboxone_gamedisplayname_for_user", F_NotSupported, 1, 1},
        {"xboxone_appdisplayname_for_user", F_NotSupported, 1, 1},
        {"xboxone_user_id_for_user", F_NotSupported, 1, 1},
        {"xboxone_agegroup_for_user", F_NotSupported, 1, 1},
        {"xboxone_gamerscore_for_user", F_NotSupported, 1, 1},
        {"xboxone_reputation_for_user", F_NotSupported, 1, 1},
        {"xboxone_user_for_pad", F_NotSupported, 1, 1},
        {"xboxone_pad_count_for_user", F_NotSupported, 1, 1},
        {"xboxone_pad_for_user", F_NotSupported, 2, 1},
        {"xboxone_sponsor_for_user", F_NotSupported, 2, 1},
        {"xboxone_show_account_picker", F_NotSupported, 2, 1},
        {"xboxone_sprite_add_from_gamerpicture", F_NotSupported, 4, 1},
        {"xboxone_show_profile_card_for_user", F_NotSupported, 2, 1},
        {"xboxone_generate_player_session_id", F_NotSupported, 0, 1},
        {"xboxone_set_savedata_user", F_NotSupported, 1, 1},
        {"xboxone_get_savedata_user", F_NotSupported, 0, 1},
        {"xboxone_get_file_error", F_NotSupported, 0, 1},
        {"xboxone_was_terminated", F_NotSupported, 0, 1},
        {"xboxone_is_suspending", F_NotSupported, 0, 1},
        {"xboxone_is_constrained", F_NotSupported, 0, 1},
        {"xboxone_suspend", F_NotSupported, 0, 1},
        {"xboxone_show_help", F_NotSupported, 1, 1},
        {"xboxone_check_privilege", F_NotSupported, 3, 1},
        {"xboxone_fire_event", F_NotSupported, -1, 1},
        {"xboxone_get_stats_for_user", F_NotSupported, -1, 1},
        {"xboxone_stats_setup", F_NotSupported, 2, 1},
        {"xboxone_set_rich_presence", F_NotSupported, 3, 1},
        {"xboxone_matchmaking_create", F_NotSupported, 4, 1},
        {"xboxone_matchmaking_find", F_NotSupported, 3, 1},
        {"xboxone_matchmaking_start", F_NotSupported, 1, 1},
        {"xboxone_matchmaking_stop", F_NotSupported, 1, 1},
        {"xboxone_matchmaking_session_get_users", F_NotSupported, 1, 1},
        {"xboxone_matchmaking_session_leave", F_NotSupported, 1, 1},
        {"xboxone_matchmaking_send_invites", F_NotSupported, 3, 1},
        {"xboxone_matchmaking_set_joinable_session", F_NotSupported, 2, 1},
        {"xboxone_matchmaking_join_invite", F_NotSupported, 4, 1},
        {"xboxone_chat_add_user_to_channel", F_NotSupported, 2, 1},
        {"xboxone_chat_remove_user_from_channel", F_NotSupported, 2, 1},
        {"xboxone_chat_set_muted", F_NotSupported, 1, 1},
        {"xboxone_set_service_configuration_id", F_NotSupported, 1, 1},
        {"xboxone_read_player_leaderboard", F_NotSupported, 4, 1},
        {"xboxlive_get_user_count", F_NotSupported, 0, 1},
        {"xboxlive_get_user", F_NotSupported, 1, 1},
        {"xboxlive_get_activating_user", F_NotSupported, 1, 1},
        {"xboxlive_user_is_active", F_NotSupported, 1, 1},
        {"xboxlive_user_is_guest", F_NotSupported, 1, 1},
        {"xboxlive_user_is_signed_in", F_NotSupported, 1, 1},
        {"xboxlive_user_is_signing_in", F_NotSupported, 1, 1},
        {"xboxlive_user_is_remote", F_NotSupported, 1, 1},
        {"xboxlive_gamedisplayname_for_user", F_NotSupported, 1, 1},
        {"xboxlive_appdisplayname_for_user", F_NotSupported, 1, 1},
        {"xboxlive_gamertag_for_user", F_NotSupported, -1, 1},
        {"xboxlive_user_id_for_user", F_NotSupported, 1, 1},
        {"xboxlive_agegroup_for_user", F_NotSupported, 1, 1},
        {"xboxlive_gamerscore_for_user", F_NotSupported, 1, 1},
        {"xboxlive_reputation_for_user", F_NotSupported, 1, 1},
        {"xboxlive_user_for_pad", F_NotSupported, 1, 1},
        {"xboxlive_pad_count_for_user", F_NotSupported, 1, 1},
        {"xboxlive_pad_for_user", F_NotSupported, 2, 1},
        {"xboxlive_sponsor_for_user", F_NotSupported, 2, 1},
        {"xboxlive_show_account_picker", F_NotSupported, 2, 1},
        {"xboxlive_sprite_add_from_gamerpicture", F_NotSupported, 4, 1},
        {"xboxlive_show_profile_card_for_user", F_NotSupported, 2, 1},
        {"xboxlive_generate_player_session_id", F_NotSupported, 0, 1},
        {"xboxlive_read_player_leaderboard", F_NotSupported, 4, 1},
        {"xboxlive_set_savedata_user", F_NotSupported, 1, 1},
        {"xboxlive_get_savedata_user", F_NotSupported, 0, 1},
        {"xboxlive_get_file_error", F_NotSupported, 0, 1},
        {"uwp_was_terminated", F_NotSupported, 0, 1},
        {"uwp_is_suspending", F_NotSupported, 0, 1},
        {"uwp_is_constrained", F_NotSupported, 0, 1},
        {"uwp_suspend", F_NotSupported, 0, 1},
        {"uwp_show_help", F_NotSupported, 1, 1},
        {"uwp_check_privilege", F_NotSupported, 3, 1},
        {"xboxlive_fire_event", F_NotSupported, -1, 1},
        {"xboxlive_get_stats_for_user", F_NotSupported, -1, 1},
        {"xboxlive_stats_setup", F_NotSupported, 2, 1},
        {"xboxlive_set_rich_presence", F_NotSupported, 3, 1},
        {"xboxlive_matchmaking_create", F_NotSupported, 4, 1},
        {"xboxlive_matchmaking_find", F_NotSupported, 3, 1},
        {"xboxlive_matchmaking_start", F_NotSupported, 1, 1},
        {"xboxlive_matchmaking_stop", F_NotSupported, 1, 1},
        {"xboxlive_matchmaking_session_get_users", F_NotSupported, 1, 1},
        {"xboxlive_matchmaking_session_leave", F_NotSupported, 1, 1},
        {"xboxlive_matchmaking_send_invites", F_NotSupported, 3, 1},
        {"xboxlive_matchmaking_set_joinable_session", F_NotSupported, 2, 1},
        {"xboxlive_matchmaking_join_invite", F_NotSupported, 4, 1},
        {"xboxlive_chat_add_user_to_channel", F_NotSupported, 2, 1},
        {"xboxlive_chat_remove_user_from_channel", F_NotSupported, 2, 1},
        {"xboxlive_chat_set_muted", F_NotSupported, 2, 1},
        {"xboxlive_set_service_configuration_id", F_NotSupported, 1, 1},
        {"psn_get_leaderboard_score_range", F_NotSupported, 4, 1},
        {"psn_default_user_name", F_NotSupported, 0, 1},
        {"psn_name_for_pad", F_NotSupported, 1, 1},
        {"psn_unlock_trophy", F_NotSupported, 2, 1},
        {"psn_init_np_libs", F_NotSupported, 3, 1},
        {"psn_exit_np_libs", F_NotSupported, 0, 1},
        {"psn_get_leaderboard_score", F_NotSupported, 2, 1},
        {"psn_post_leaderboard_score", F_NotSupported, 3, 1},
        {"psn_post_leaderboard_score_comment", F_NotSupported, 4, 1},
        {"psn_check_np_availability", F_NotSupported, 2, 1},
        {"psn_tick_error_dialog", F_NotSupported, 0, 1},
        {"psn_get_friends_scores", F_NotSupported, 4, 1},
        {"psn_name_for_user", F_NotSupported, 1, 1},
        {"psn_default_user", F_NotSupported, 0, 1},
        {"psn_user_for_pad", F_NotSupported, 1, 1},
        {"matchmaking_reset_create_params", F_NotSupported, 0, 1},
        {"matchmaking_add_create_param", F_NotSupported, 2, 1},
        {"matchmaking_session_create", F_NotSupported, 2, 1},
        {"matchmaking_session_get_users", F_NotSupported, 1, 1},
        {"matchmaking_session_get_owner", F_NotSupported, 1, 1},
        {"matchmaking_session_set_closed", F_NotSupported, 1, 1},
        {"matchmaking_session_set_open", F_NotSupported, 1, 1},
        {"matchmaking_reset_find_params", F_NotSupported, 0, 1},
        {"matchmaking_add_find_param", F_NotSupported, 3, 1},
        {"matchmaking_session_find", F_NotSupported, 0, 1},
        {"matchmaking_session_join", F_NotSupported, 1, 1},
        {"matchmaking_session_leave", F_NotSupported, 1, 1},
        {"matchmaking_session_update", F_NotSupported, 1, 1},
        {"matchmaking_start", F_NotSupported, 2, 1},
        {"matchmaking_stop", F_NotSupported, 0, 1},
        {"matchmaking_send_invites", F_NotSupported, 3, 1},
        {"matchmaking_tick_invites", F_NotSupported, 0, 1},
        {"matchmaking_join_invite", F_NotSupported, 1, 1},
        {"psn_set_content_restriction", F_NotSupported, 1, 1},
        {"psn_load_modules", F_NotSupported, 0, 1},
        {"psn_get_avatar_url", F_NotSupported, 1, 1},
        {"psn_get_tus_data", F_NotSupported, 2, 1},
        {"psn_set_tus_data", F_NotSupported, 4, 1},
        {"psn_get_tus_variable", F_NotSupported, 2, 1},
        {"psn_set_tus_variable", F_NotSupported, 3, 1},
        {"psn_delete_tus_data", F_NotSupported, 2, 1},
        {"psn_content_restriction_add", F_NotSupported, 2, 1},
        {"psn_net_check", F_NotSupported, 1, 1},
        {"psn_setup_trophies", F_NotSupported, 0, 1},
        {"psn_tick", F_NotSupported, 0, 1},
        {"psn_init_trophy", F_NotSupported, 1, 1},
        {"psn_np_status", F_NotSupported, 1, 1},
        {"psn_show_error_dialog", F_NotSupported, 1, 1},
        {"psn_check_free_space", F_NotSupported, 2, 1},
        {"video_open", F_NotSupported, 1, 1},
        {"video_close", F_NotSupported, 0, 1},
        {"video_draw", F_NotSupported, 0, 1},
        {"video_set_volume", F_NotSupported, 1, 1},
        {"win8_livetile_tile_notification", F_Win8NotSupported, 4, 0},
        {"win8_livetile_tile_clear", F_Win8NotSupported, 0, 0},
        {"win8_livetile_badge_notification", F_Win8NotSupported, 1, 0},
        {"win8_livetile_badge_clear", F_Win8NotSupported, 0, 0},
        {"win8_livetile_queue_enable", F_Win8NotSupported, 1, 0},
        {"win8_appbar_enable", F_Win8NotSupported, 1, 0},
        {"win8_appbar_add_element", F_Win8NotSupported, 6, 0},
        {"win8_appbar_remove_element", F_Win8NotSupported, 1, 0},
        {"win8_share_image", F_Win8NotSupported, 3, 0},
        {"win8_share_screenshot", F_Win8NotSupported, 2, 0},
        {"win8_share_file", F_Win8NotSupported, 3, 0},
        {"win8_share_url", F_Win8NotSupported, 3, 0},
        {"win8_share_text", F_Win8NotSupported, 3, 0},
        {"win8_settingscharm_add_entry", F_Win8NotSupported, 2, 0},
        {"win8_settingscharm_add_html_entry", F_Win8NotSupported, 3, 0},
        {"win8_settingscharm_add_xaml_entry", F_Win8NotSupported, 4, 0},
        {"win8_settingscharm_set_xaml_property", F_Win8NotSupported, 4, 0},
        {"win8_settingscharm_get_xaml_property", F_Win8NotSupported, 3, 0},
        {"win8_settingscharm_remove_entry", F_Win8NotSupported, 1, 0},
        {"win8_search_enable", F_Win8NotSupported, 1, 0},
        {"win8_search_disable", F_Win8NotSupported, 0, 0},
        {"win8_search_add_suggestions", F_Win8NotSupported, 1, 0},
        {"win8_device_touchscreen_available", F_Win8NotSupported, 0, 0},
        {"win8_secondarytile_pin", F_Win8NotSupported, 8, 0},
        {"win8_secondarytile_delete", F_Win8NotSupported, 1, 0},
        {"win8_secondarytile_badge_notification", F_Win8NotSupported, 2, 0},
        {"win8_livetile_notification_begin", F_Win8NotSupported, 1, 0},
        {"win8_livetile_notification_secondary_begin", F_Win8NotSupported, 2, 0},
        {"win8_livetile_notification_expiry", F_Win8NotSupported, 1, 0},
        {"win8_livetile_notification_tag", F_Win8NotSupported, 1, 0},
        {"win8_livetile_notification_text_add", F_Win8NotSupported, 1, 0},
        {"win8_livetile_notification_image_add", F_Win8NotSupported, 1, 0},
        {"win8_livetile_notification_end", F_Win8NotSupported, 0, 0},
    };
    // The table is static and built on the first call, so the span stays valid for callers that
    // keep it.
    return rows;
}
