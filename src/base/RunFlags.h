// Process-wide switches and requests that start-up, the command line and the
// frame loop set, and that the value, console and error layers read.
#pragma once
#include <cstdint>

// "-headless": no standard output from the consoles, no dialogs.
extern bool g_Headless;
// The game data is of the newer format (header major version 2 or more).
extern bool g_IsVersion2;
// Steam mode ("-steam" or the game header's Steam option): the DLL calling
// convention constants are left out of the constant table.
extern bool g_SteamMode;
// "-ext": no procedure of an external library is ever called.
extern bool g_SkipExtensionCalls;
// "-steam", the game header's option 0x1000 or a game change that returns:
// the external_* built-ins are not registered.
extern bool g_ExternalCallsDisabled;
// Sound is off ("-noaudio"): every audio and sound operation returns at once.
extern bool g_SoundOff;
// Error messages are shown in the dialog ("-noerrors" clears it).
extern bool g_ShowErrorMessages;
// The running game was entered through a game change that returns to the
// previous game: fatal errors end the game instead of the process.
extern bool g_GameChangeReturns;
// The debug overlay's flag word: 2 shows the overlay ("-debug",
// show_debug_overlay), 16 the audio lines ("-audiodebug"); the sound
// built-ins pick the audio panels.
constexpr int32_t DEBUG_OVERLAY_SHOWN = 2;
extern int32_t g_DebugOverlayFlags;
// Pending room request: -1 none, -100 end, -200 restart, -300 load, -400 quit,
// or a room index.
extern int32_t g_PendingRoomRequest;

constexpr int32_t ROOM_REQUEST_NONE = -1;
constexpr int32_t ROOM_REQUEST_END_GAME = -100;
constexpr int32_t ROOM_REQUEST_RESTART_GAME = -200;
constexpr int32_t ROOM_REQUEST_LOAD_GAME = -300;
constexpr int32_t ROOM_REQUEST_QUIT = -400;

// The main loop runs; a quit from the window or a stop signal clears it.
// While it runs, a fatal error ends the game after the step rather than the
// process at once.
extern bool g_RunState;
// The person closed the game's window: like a stop signal, it makes the
// interpreter leave any loop at its next pump, so a game stuck in one ends.
extern bool g_WindowCloseRequested;
// The frame draws (draw_enable_drawevent).
extern bool g_DrawEnabled;
// Non-zero when the run must end with that exit code (no game to run, a
// stop signal).
extern int g_ExitCode;

// Game option 0x200000: every reported error ends the game.
extern bool g_OptionAbortOnAllErrors;

// True during the first pass of the process only; later passes are started
// by a game change or a restart in the same process.
extern bool g_FirstRun;
// The first game path of the process, kept across restarts (allocator-owned).
extern char* g_FirstGamePath;
// The text after "kvplayer:" on the command line (allocator-owned, may be null).
extern char* g_LaunchArgument;

// Sets the pending room request to end the game after the current step.
void RequestGameEnd();
