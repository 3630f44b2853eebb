// Release-console output goes to standard output; headless runs stay quiet.
#include "base/Console_Release.h"

#include <cstdarg>
#include <cstdio>

#include "base/RunFlags.h"

void ReleaseConsole_Output(const char* format, ...) {
    if (g_Headless) return;
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}
