#include "base/Error.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/Console.h"
#include "base/EventNames.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "base/LayerHooks.h"
#include "host/Dialog.h"
#include "host/Process.h"

bool g_ErrorCapture = false;
bool g_ErrorAbort = false;
bool g_ErrorAborting = false;
bool g_ErrorOccurred = false;
bool g_ScriptStopRequested = false;
RefString* g_LastError = nullptr;
ErrorDialogRecord g_ErrorDialog = {"", false};

namespace {

constexpr size_t ZZERROR_MESSAGE_SIZE = 1024;
constexpr size_t REPORT_HEADLINE_SIZE = 32768;
constexpr int RULE_WIDTH = 92;
constexpr int DIALOG_RULE_WIDTH = 43;
constexpr const char* DIALOG_TAB = "       ";

void PrintRule(tagIConsole& console, char c) {
    char rule[RULE_WIDTH + 2];
    std::fill_n(rule, RULE_WIDTH, c);
    rule[RULE_WIDTH] = '\n';
    rule[RULE_WIDTH + 1] = '\0';
    console.Output("%s", rule);
}

// The call chain, innermost first, under a rule of '-'.
void CollectCallStack(TErrStreamConsole& out) {
    PrintRule(out, '-');
    g_BaseHooks.writeCallChain(out);
}

// CR LF lines for the dialog: a CR or LF ends a line and one more CR or LF
// right after it belongs to the same line end; tabs become 7 blanks.
std::string BuildDialogText(const char* message) {
    std::string text = "\r\n";
    text.append(DIALOG_RULE_WIDTH, '_');
    text += "\r\n";
    for (const char* p = message; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            text += "\r\n";
            if (p[1] == '\r' || p[1] == '\n') ++p;
        } else if (*p == '\t') {
            text += DIALOG_TAB;
        } else {
            text += *p;
        }
    }
    return text;
}

// Lets the window settle before the modal dialog takes over.
int RunErrorDialog() {
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        g_BaseHooks.pumpMessages();
    }
    return Host_RunErrorDialog(g_ErrorDialog.text, g_ErrorDialog.ignoreAllowed);
}

}  // namespace

void Error_EndGame(const char* message) {
    if (g_ErrorCapture) {
        g_ErrorAbort = true;
        return;
    }
    ShowRuntimeError(message, true);
    if (!g_RunState && !g_GameChangeReturns) Error_ExitProcess();
    RequestGameEnd();
}

void Error_TellGameEnded() { fprintf(stderr, "korvane: the game ended with an error:\n%s", LastErrorText()); }

void Error_ExitProcess() {
    Error_TellGameEnded();
    // Cut short where it stands: exit handlers would tear down what the
    // game still holds (and what its other threads still use).
    Host_EndProcess(ERROR_EXIT_CODE);
}

void ZZError(const char* format, ...) {
    char message[ZZERROR_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_ErrorCapture) {
        g_ErrorAbort = true;
        return;
    }
    ShowRuntimeError(message, true);
    // Nothing the script would do after the failing call may run or write:
    // the process ends here, unless a returning game change entered this
    // game, which then ends and hands control back.
    if (!g_GameChangeReturns) Error_ExitProcess();
    RequestGameEnd();
}

void ShowRuntimeError(const char* message, bool fatal) {
    char headline[REPORT_HEADLINE_SIZE];
    g_BaseHooks.formatErrorHeadline(headline, sizeof headline, message ? message : "", fatal);

    TErrStreamConsole callStack;
    CollectCallStack(callStack);

    TErrStreamConsole report;
    PrintRule(report, '#');
    report.Output("%s\n", headline);
    PrintRule(report, '#');
    report.Output("%s", callStack.Text());

    if (!g_ErrorAborting) ShowError(report.Text(), fatal);
}

void ShowError(const char* message, bool abort) {
    if (g_OptionAbortOnAllErrors) abort = true;
    if (g_ErrorAborting) {
        // A second fatal error (in a game-end event, say) stops its script too.
        if (abort) g_ScriptStopRequested = true;
        return;
    }
    if (!message) message = "";
    if (!g_Headless) {
        g_BaseHooks.beforeErrorDialog();
        if (g_ShowErrorMessages) {
            bool chosenAbort = ShowErrorDialog(message, !abort);
            if (!abort) abort = chosenAbort;
        }
    }
    g_BaseHooks.clearInput();
    g_LastError = ReleaseRefString(g_LastError);
    g_LastError = new RefString(message);
    if (!g_ErrorCapture) g_ThirdConsole->Output("ERROR!!! :: %s\n", message);
    g_ErrorOccurred = true;
    if (abort) {
        g_ErrorAborting = true;
        g_ScriptStopRequested = true;
        g_PendingRoomRequest = ROOM_REQUEST_QUIT;
        g_BaseHooks.postQuit();
    }
}

bool ShowErrorDialog(const char* text, bool ignoreAllowed) {
    g_BaseHooks.beforeErrorDialog();
    g_ErrorDialog.text = BuildDialogText(text ? text : "");
    g_ErrorDialog.ignoreAllowed = ignoreAllowed;
    if (g_BaseHooks.debuggerShowError(text)) return false;
    return RunErrorDialog() == 1;
}

const char* LastErrorText() {
    return g_LastError && g_LastError->text ? g_LastError->text : "";
}

void Error_ClearAborting() {
    g_ErrorAborting = false;
    g_ScriptStopRequested = false;
}
