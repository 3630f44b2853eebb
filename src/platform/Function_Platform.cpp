#include "platform/Function_Platform.h"

#include <cstdio>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/DsMapBuilders.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/GR_Device.h"
#include "platform/Platform_OS.h"
#include "platform/Platform_URL.h"

namespace {

bool GetOsType(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, GetOSType()); }
bool GetOsDevice(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, -1.0); }
bool GetOsVersion(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, GetOSVersion()); }
bool GetOsBrowser(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, -1.0); }
bool GetBrowserWidth(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, g_DeviceState.clientWidth);
}
bool GetBrowserHeight(CInstance*, int32_t, RValue& out) {
    return Variable_NumberOut(out, g_DeviceState.clientHeight);
}

// The machine's read-only variables, entered with this group; a second
// load of an image in the same variable table keeps the first entries.
void RegisterPlatformVariables() {
    if (Variable_BuiltIn_Find("os_type") >= 0) return;
    Variable_BuiltIn_Add("os_type", GetOsType, nullptr);
    Variable_BuiltIn_Add("os_device", GetOsDevice, nullptr);
    Variable_BuiltIn_Add("os_version", GetOsVersion, nullptr);
    Variable_BuiltIn_Add("os_browser", GetOsBrowser, nullptr);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr);
}

void F_OsGetConfig(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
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

// The group's rows whose answers come from the machine, in registration order.
const BuiltinRow ROWS[] = {
    {"Zizzle_OpenURL", F_UrlOpen, 1, 0},
    {"Zizzle_OpenURL_ext", F_UrlOpenExt, 2, 0},
    {"Zizzle_OpenURL_full", F_UrlOpenFull, 3, 0},
    {"url_open", F_UrlOpen, 1, 0},
    {"url_open_ext", F_UrlOpenExt, 2, 0},
    {"url_open_full", F_UrlOpenFull, 3, 0},
    {"url_get_domain", F_UrlGetDomain, 1, 0},
    {"Zizzle_GetConfig", F_OsGetConfig, 0, 0},
    {"os_get_config", F_OsGetConfig, 0, 0},
    {"os_get_info", F_OsGetInfo, 0, 0},
    {"os_get_language", F_OsGetLanguage, 0, 0},
    {"os_get_region", F_OsGetRegion, 0, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, 0},
    {"os_is_network_connected", F_OsIsNetworkConnected, 0, 0},
};

}  // namespace

void InitZizzleFunctions() {
    RegisterBuiltins(ROWS);
    RegisterPlatformVariables();
}

// Nothing of these kinds exists yet, so there is nothing to do.
void InitWin8Functions() {}
void InitSteamFunctions() {}
void InitPushFunctions() {}
void Platform_Save() {}
void Steam_Shutdown() {}

char* g_PlayerRunGame = nullptr;
char* g_PlayerReturnGame = nullptr;
char* g_PlayerSaveFolder = nullptr;

void Platform_SetOrientation(int, int, int, int) {}
// No platform service or Steam client runs yet.
void Platform_Tick() {}
void Steam_RunCallbacks() {}
