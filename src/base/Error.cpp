// Provisional report path; the full report layout and dialog complete it.
#include "base/Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/RValue.h"
#include "base/RunFlags.h"

bool g_ErrorCapture = false;
bool g_ErrorAbort = false;
bool g_ErrorAborting = false;
bool g_ErrorOccurred = false;
RefString* g_LastError = nullptr;

void ZZError(const char* format, ...) {
    if (g_ErrorCapture) {
        g_ErrorAbort = true;
        return;
    }
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ShowRuntimeError(message, true);
    if (g_GameChangeReturns) {
        RequestGameEnd();
        return;
    }
    exit(1);
}

void ShowRuntimeError(const char* message, bool fatal) {
    if (!g_ErrorAborting) ShowError(message ? message : "", fatal);
}

void ShowError(const char* message, bool abort) {
    if (g_ErrorAborting) return;
    g_LastError = ReleaseRefString(g_LastError);
    g_LastError = new RefString(message);
    if (!g_Headless) fprintf(stdout, "ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;
    if (abort) {
        g_ErrorAborting = true;
        g_PendingRoomRequest = ROOM_REQUEST_QUIT;
    }
}

const char* LastErrorText() {
    return g_LastError && g_LastError->text ? g_LastError->text : "";
}
