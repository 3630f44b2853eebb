/*
 * Gives the process-wide switches their storage and start values: most start off, while error
 * messages, drawing and the first-run mark start on.
 */
#include "base/RunFlags.h"

bool g_Headless = false;
bool g_IsVersion2 = false;
bool g_SteamMode = false;
bool g_SoundOff = false;
bool g_SkipExtensionCalls = false;
bool g_ExternalCallsDisabled = false;
bool g_ShowErrorMessages = true;
bool g_GameChangeReturns = false;
int32_t g_DebugOverlayFlags = 0;
int32_t g_PendingRoomRequest = ROOM_REQUEST_NONE;
bool g_RunState = false;
bool g_WindowCloseRequested = false;
bool g_DrawEnabled = true;
int g_ExitCode = 0;

// Replaces whatever request was pending; the game ends when that value is acted on.
void RequestGameEnd() { g_PendingRoomRequest = ROOM_REQUEST_END_GAME; }
bool g_OptionAbortOnAllErrors = false;
bool g_FirstRun = true;
char* g_FirstGamePath = nullptr;
char* g_LaunchArgument = nullptr;
