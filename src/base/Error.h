// Script error reports: ShowRuntimeError frames a message with the running
// event and the call chain, ShowError shows it in the error dialog, keeps it
// as the last error, prints it and, when asked, ends the game. Every fatal
// error of the interpreter goes through Error_EndGame (VM_Error formats its
// message and hands it on); ZZError ends the process at once.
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
// Set by every fatal report (and by an error the player chose to abort on):
// the script that was running must not go on. The interpreter ends each of
// its runs at the failing instruction and starts no nested run until the
// outermost one has ended; the next outermost run clears it.
extern bool g_ScriptStopRequested;
// The message of the last ShowError (script variable error_last).
extern RefString* g_LastError;

// What the error dialog shows: its text (CR LF lines; Clear empties it) and
// whether Ignore is offered.
struct ErrorDialogRecord {
    std::string text;
    bool ignoreAllowed;
};
extern ErrorDialogRecord g_ErrorDialog;

// The exit code of a run that an error ended; a game image that cannot be
// loaded ends the run with it too.
constexpr int ERROR_EXIT_CODE = 1;

// The end of a game on a fatal error of the interpreter. While errors are
// captured it only raises g_ErrorAbort. Otherwise it reports the message as
// a fatal runtime error; then, while the main loop runs or when the game was entered by a
// returning game change, the game ends after the current step (the run then
// exits with ERROR_EXIT_CODE unless a game change carries on); before that
// there is no game to end and the process ends at once (Error_ExitProcess).
void Error_EndGame(const char* message);
// Says on standard error that the game ended with an error, and which.
void Error_TellGameEnded();
// Error_TellGameEnded, then the process ends with ERROR_EXIT_CODE.
[[noreturn]] void Error_ExitProcess();

// Formats the message (at most 1024 bytes) and reports it as a fatal runtime
// error; then the process ends with ERROR_EXIT_CODE inside the failing call,
// or, in a game entered by a returning game change, the game ends. While
// errors are captured it only raises g_ErrorAbort.
void ZZError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowRuntimeError(const char* message, bool fatal);
void ShowError(const char* message, bool abort);
// True when the user chose Abort.
bool ShowErrorDialog(const char* text, bool ignoreAllowed);

// The text of the last error, or "" when there is none.
const char* LastErrorText();
// A game restart lets errors be shown again.
void Error_ClearAborting();
