#include "platform/Function_Platform.h"

// Nothing of this kind exists yet, so there is nothing to do.
void InitZizzleFunctions() {}
void InitWin8Functions() {}
void InitSteamFunctions() {}
void InitPushFunctions() {}
void Platform_Save() {}
void Steam_Shutdown() {}

char* g_PlayerRunGame = nullptr;
char* g_PlayerReturnGame = nullptr;
char* g_PlayerSaveFolder = nullptr;

// No platform service or Steam client runs yet, and no usage report is sent.
void Platform_Tick() {}
void Steam_RunCallbacks() {}
void Platform_SendUsageReport() {}
