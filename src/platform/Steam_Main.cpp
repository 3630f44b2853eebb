/*
 * Starts Steam from the app id in the game header, services it once a step and takes it down
 * again. A start loads the library, then StartLibrary runs the client's own start, fills the
 * interfaces and starts the sides. g_bSteamInitialised turns true only at the end of that path,
 * and both Steam_Process and Steam_Shutdown do nothing without it. Shut-down takes the sides down
 * first and unloads the library last.
 */
#include "platform/Steam_Main.h"

#include <cstdio>
#include <cstdlib>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "code/GameHeader.h"
#include "host/Environment.h"
#include "host/OpenFile.h"
#include "io/Support_File.h"
#include "platform/Steam_Library.h"
#include "platform/Steam_UserStats.h"

bool g_bSteamInitialised = false;

namespace {

// Not cleared once set, so every later Steam_Init returns early.
bool s_startFailed = false;
bool s_steamWanted = false;

// The app id beside the program, where the library looks for it.
void WriteAppIdFile(int32_t appId) {
    char* folder = ExtractFileDirectory(Host_ProgramPath());
    char path[1024];
    std::snprintf(path, sizeof path, "%s/steam_appid.txt", folder);
    // The folder text belongs to this function and is no longer needed once the path is built.
    MemFree(folder);
    g_ReleaseConsole->Output("steamfile:%s\n", path);
    FILE* file = OpenFileUTF8(path, "wb");
    if (!file) {
        g_ReleaseConsole->Output("Failed to open %s\n", path);
        return;
    }
    char text[32];
    // Digits alone, with no line end: id 1234 makes a four-byte file.
    const int length = std::snprintf(text, sizeof text, "%d", appId);
    std::fwrite(text, 1, size_t(length), file);
    std::fclose(file);
}

void PrintWarning(int32_t severity, const char* text) { g_ReleaseConsole->Output("%s", text ? text : ""); }

// Brings the library's side up; false with the reason in *errorText.
bool StartLibrary(const char** errorText) {
    g_ReleaseConsole->Output("Steam - SteamAPI_InitSafe\n");
    if (!g_SteamApi.InitSafe()) {
        g_ReleaseConsole->Output("SteamAPI_InitSafe() failed\n");
        *errorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        return false;
    }
    // A start after an earlier shut-down replaces the old record, so no interface pointer of the
    // previous run is carried over.
    delete g_SteamInterfaces;
    g_SteamInterfaces = new SteamInterfaces();
    SteamInterfaces_Fill(g_SteamInterfaces);

    g_ReleaseConsole->Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    if (void* client = g_SteamApi.Client())
        SteamOperation<void>(client, kSteamClientSetWarningHook, &PrintWarning);

    g_ReleaseConsole->Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    g_ReleaseConsole->Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    g_ReleaseConsole->Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    g_ReleaseConsole->Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    g_ReleaseConsole->Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();

    g_bSteamInitialised = true;
    g_ReleaseConsole->Output("g_bSteamInitialised being set to true");
    return true;
}

}  // namespace

void Steam_Init() {
    if (g_bSteamInitialised || s_startFailed) {
        g_ReleaseConsole->Output("Steam already initialised\n");
        return;
    }
    // Read as signed: 0 leaves Steam off, a positive id is written to the file, and a negative one
    // is only logged without its sign, so -1234 logs 1234 and writes no file.
    const int32_t headerAppId = int32_t(g_GameHeader.steamAppId);
    if (headerAppId == 0) return;
    s_steamWanted = true;
    if (headerAppId > 0) {
        WriteAppIdFile(headerAppId);
    } else {
        // Widened first: the most negative id has no positive int32.
        g_ReleaseConsole->Output("Steam being initialised with appId %lld\n", -(long long)headerAppId);
    }

    g_ReleaseConsole->Output("Steam_Init\n");
    const char* errorText = nullptr;
    const bool loaded = LoadSteamLib(&errorText);
    bool started = false;
    if (loaded) {
        started = StartLibrary(&errorText);
        g_ReleaseConsole->Output("Steam_Init\n");
        if (started) {
            g_ReleaseConsole->Output("LoadSteamLib and _steamInit both ok\n");
            return;
        }
    } else {
        g_ReleaseConsole->Output("Failed LoadSteamLib() call: %s\n", errorText);
    }
    // Reached when either the load or the library's own start failed.
    s_startFailed = true;
    if (errorText) g_ReleaseConsole->Output("SteamInit failed: %s\n", errorText);
    else g_ReleaseConsole->Output("SteamInit failed with no msg\n");
    // Also clears the exports that were found before the failure.
    FreeSteamLib();
}

void Steam_Process() {
    if (!g_bSteamInitialised) return;
    g_SteamApi.RunCallbacks();
    Steam_UserStats_Store();
}

void Steam_Shutdown() {
    if (!g_bSteamInitialised) return;
    g_ReleaseConsole->Output("Steam_Shutdown\n");
    // The sides go down while the exports still work; FreeSteamLib at the end nulls them.
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Calls that never completed: their handlers go while the library can
    // still unbind them.
    SteamCallResultBase::FreeAll();
    g_SteamApi.Shutdown();
    // With this false and s_startFailed never set, a later Steam_Init can start afresh.
    g_bSteamInitialised = false;
    FreeSteamLib();
}
