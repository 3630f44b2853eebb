#include "base/Builtin.h"

#include <cstdio>

#include "base/Error.h"
#include "base/LayerHooks.h"

BUILTIN_ROUTINE(F_NotAvailableYet) {
    char message[128];
    const char* function = g_BaseHooks.currentFunctionName();
    snprintf(message, sizeof message, "%s :: not available yet", function ? function : "");
    ShowRuntimeError(message, false);
}
