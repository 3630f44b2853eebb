#include "base/RunFlags.h"

bool g_Headless = false;
bool g_IsVersion2 = false;
bool g_SteamMode = false;
bool g_SoundOff = false;
bool g_SkipExtensionCalls = false;
bool g_ExternalCallsDisabled = false;
bool g_ShowErrorMessages = true;
bool g_GameChangeReturns = false;
bool g_RunState = false;
int32_t g_PendingRoomRequest = ROOM_REQUEST_NONE;

void RequestGameEnd() { g_PendingRoomRequest = ROOM_REQUEST_END_GAME; }
bool g_OptionAbortOnAllErrors = false;
