#include "base/Builtin.h"

#include <cstdio>

#include "base/Error.h"
#include "base/LayerHooks.h"

void F_NotAvailableYet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    char message[128];
    const char* function = g_BaseHooks.currentFunctionName();
    snprintf(message, sizeof message, "%s :: not available yet", function ? function : "");
    ShowRuntimeError(message, false);
}
