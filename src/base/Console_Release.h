// Release-console output (runtime warnings and errors): one formatted line.
#pragma once

void ReleaseConsole_Output(const char* format, ...) __attribute__((format(printf, 1, 2)));
