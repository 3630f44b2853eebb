// Script error reports: ZZError formats a message, ShowRuntimeError frames it
// with the running event and the call chain, ShowError shows it in the error
// dialog, keeps it as the last error, prints it and, when asked, ends the game.
#pragma once
#include <cstdint>
#include <string>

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

// What the error dialog shows: its text (CR LF lines; Clear empties it) and
// whether Ignore is offered.
struct ErrorDialogRecord {
    std::string text;
    bool ignoreAllowed;
};
extern ErrorDialogRecord g_ErrorDialog;

// Returns only while errors are captured or when the game was entered by a
// returning game change; otherwise ends the process with exit code 1.
void ZZError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowRuntimeError(const char* message, bool fatal);
void ShowError(const char* message, bool abort);
// True when the user chose Abort.
bool ShowErrorDialog(const char* text, bool ignoreAllowed);

// The text of the last error, or "" when there is none.
const char* LastErrorText();
// A game restart lets errors be shown again.
void Error_ClearAborting();
