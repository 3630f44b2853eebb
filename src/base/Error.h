// Script error reports: ZZError formats, ShowRuntimeError frames the report
// with the running event and call stack, ShowError shows and records it.
#pragma once
#include <cstdint>

struct RefString;

// While set, ZZError only raises g_ErrorAbort (debugger watch evaluation).
extern bool g_ErrorCapture;
// Raised by a captured ZZError; cleared by whoever reads it.
extern bool g_ErrorAbort;
// Set once an error ended the game; later ShowError calls do nothing.
extern bool g_ErrorAborting;
// Set by every ShowError (script variable error_occurred).
extern bool g_ErrorOccurred;
// The message of the last ShowError (script variable error_last).
extern RefString* g_LastError;

// Returns only while errors are captured or when the game was entered by a
// returning game change; otherwise ends the process with exit code 1.
void ZZError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowRuntimeError(const char* message, bool fatal);
void ShowError(const char* message, bool abort);

// The text of the last error, or "" when there is none.
const char* LastErrorText();
