// The window, process-priority and clipboard built-ins of the platform
// services; the miscellaneous group registers them among its rows.
#pragma once
#include "base/Builtin.h"

BUILTIN_ROUTINE(F_WindowHandle);
BUILTIN_ROUTINE(F_WindowDevice);
BUILTIN_ROUTINE(F_SetProgramPriority);
BUILTIN_ROUTINE(F_SetApplicationTitle);
BUILTIN_ROUTINE(F_ClipboardHasText);
BUILTIN_ROUTINE(F_ClipboardSetText);
BUILTIN_ROUTINE(F_ClipboardGetText);
