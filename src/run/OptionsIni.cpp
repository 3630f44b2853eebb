/*
 * Turns the parsed options file into process-wide settings. Each lookup goes through ValueOf,
 * which treats an empty value like a missing key, so a setting keeps what it had unless the file
 * really gives one. OptionsIni_Read applies the runner options first and then the game settings,
 * and OptionsIni_Free puts the orientation locks and HTTP limits back.
 */
#include "run/OptionsIni.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/Timing.h"
#include "graphics/GR_Device.h"
#include "io/HTTP_Request.h"
#include "io/IniFile.h"
#include "platform/Function_Platform.h"
#include "code/VM_Exec.h"
#include "run/Korvane_CommandLine.h"

OrientationLocks g_Orientation;

namespace {

constexpr int VERTEX_BUFFER_SINGLE = 0;
constexpr int VERTEX_BUFFER_MULTIPLE = 1;
constexpr int VERTEX_BUFFER_NONE = 2;

// A key counts only when present with a value.
const char* ValueOf(const IniFile& ini, const char* section, const char* key) {
    const char* value = ini.ReadString(section, key, nullptr);
    return value && value[0] != '\0' ? value : nullptr;
}

// Writes *out only when the key has a value, so the caller's default survives a missing key.
// Parsing stops at the first non-digit: "12ms" gives 12, and text without a leading number gives 0
// but still returns true.
bool LeadingInt(const IniFile& ini, const char* section, const char* key, long* out) {
    const char* value = ValueOf(ini, section, key);
    if (value) *out = strtol(value, nullptr, 10);
    return value != nullptr;
}

void SetVertexBufferMethod(long method) {
    switch (method) {
        case VERTEX_BUFFER_SINGLE: g_RunSwitches.singleVertexBuffer = true; g_RunSwitches.noVertexBuffers = false; break;
        case VERTEX_BUFFER_MULTIPLE: g_RunSwitches.singleVertexBuffer = false; g_RunSwitches.noVertexBuffers = false; break;
        // singleVertexBuffer is left as it was here; only the other two methods set it.
        case VERTEX_BUFFER_NONE: g_RunSwitches.noVertexBuffers = true; break;
        default: break;  // other values change nothing
    }
}

// "True" 1, "False" 0, else whether the leading integer is non-zero.
void ReadOrientation(const IniFile& ini, const char* key, int* flag) {
    const char* value = ValueOf(ini, "DEFAULT", key);
    if (!value) return;
    if (strcmp(value, "True") == 0) {
        *flag = 1;
    } else if (strcmp(value, "False") == 0) {
        *flag = 0;
    } else {
        *flag = strtol(value, nullptr, 10) != 0;
    }
}

}  // namespace

void RunnerOptions_Read(const IniFile* ini) {
    if (!ini) return;
    long value = 0;
    if (LeadingInt(*ini, "Windows", "CreateTexturesOnDemand", &value)) g_CreateTexturesOnDemand = value != 0;
    if (!g_RunSwitches.vertexBufferMethodFixed && LeadingInt(*ini, "Windows", "VertexBufferMethod", &value)) {
        SetVertexBufferMethod(value);
    }
    // Read only while manualVSync is off, so the file can turn it on but not off.
    if (!g_RunSwitches.manualVSync && LeadingInt(*ini, "Windows", "AlternateSyncMethod", &value)) g_RunSwitches.manualVSync = value != 0;
    if (!g_RunSwitches.sleepMarginFromCommandLine && LeadingInt(*ini, "Windows", "SleepMargin", &value)) {
        g_FrameTiming.sleepMargin = value < 0 ? 0 : (int32_t)value;
    }
}

void OptionsIni_Free() {
    g_Orientation = OrientationLocks{};
    Http_ResetLimits();
}

void OptionsIni_Read(const IniFile* ini) {
    RunnerOptions_Read(ini);
    if (!ini) return;
    ReadOrientation(*ini, "OrientLandscape", &g_Orientation.landscape);
    ReadOrientation(*ini, "OrientLandscapeFlipped", &g_Orientation.landscapeFlipped);
    ReadOrientation(*ini, "OrientPortrait", &g_Orientation.portrait);
    ReadOrientation(*ini, "OrientPortraitFlipped", &g_Orientation.portraitFlipped);
    // Passed on even when the file names none of the four keys; the locks then go out as they
    // stand.
    Platform_SetOrientation(g_Orientation.landscape, g_Orientation.portrait, g_Orientation.landscapeFlipped, g_Orientation.portraitFlipped);

    long value = 0;
    if (LeadingInt(*ini, "DEFAULT", "Debug", &value) && value != 0) g_DebugOverlayFlags = 2;
    // The HTTP requests' time-outs, in milliseconds.
    long connect = 0, idle = 0, total = 0;
    // A missing key leaves its 0, and the three values are set together, so a file without these
    // keys passes three zeros. The clamp turns -5 into 0 and holds large values to INT32_MAX
    // before the narrowing cast.
    LeadingInt(*ini, "Http", "ConnectTimeout", &connect);
    LeadingInt(*ini, "Http", "IdleTimeout", &idle);
    LeadingInt(*ini, "Http", "TotalTimeout", &total);
    Http_SetTimeouts((int32_t)std::clamp(connect, 0L, (long)INT32_MAX), (int32_t)std::clamp(idle, 0L, (long)INT32_MAX),
                     (int32_t)std::clamp(total, 0L, (long)INT32_MAX));
    if (LeadingInt(*ini, "DEFAULT", "Trace", &value)) g_TraceExecution = value != 0;
}
