// The Steam integration's start, once-a-step service and shut-down. Every
// Steam built-in asks g_bSteamInitialised before it touches the library.
#pragma once

// True from a successful start to the shut-down.
extern bool g_bSteamInitialised;

// Starts Steam when the game header names an app id; a failed start is not
// tried again in the same process.
void Steam_Init();
// Once a step: the library's pending notifications and call results, then
// the statistics store.
void Steam_Process();
// Takes every Steam side down and releases the library.
void Steam_Shutdown();

// The Steam sides' own starts and shut-downs, run by Steam_Init and
// Steam_Shutdown in this order after the statistics side.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_UGC_Init();
void Steam_UGC_Shutdown();
