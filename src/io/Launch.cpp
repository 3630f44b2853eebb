/*
 * Turns command-line text into argument vectors and has the host layer start them. ExecuteProgram
 * and ShellOpen build their vector through ProgramAndArguments, which puts the program first and
 * the split arguments after it, while documents and addresses go as a single argument to the
 * desktop's opener. Only ExecuteProgram can wait for its child; the other paths return as soon as
 * the host says whether the start worked.
 */
#include "io/Launch.h"

#include "base/Console.h"
#include "base/Error.h"
#include "base/LayerHooks.h"
#include "host/Clock.h"
#include "host/Environment.h"
#include "host/Process.h"

namespace {

constexpr int64_t WAIT_POLL_MS = 50;
const char* const DESKTOP_OPENER = "xdg-open";

std::vector<std::string> ProgramAndArguments(const char* program, const char* arguments) {
    std::vector<std::string> argv{program};
    for (std::string& a : SplitCommandLine(arguments)) argv.push_back(std::move(a));
    return argv;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const char* text) {
    std::vector<std::string> arguments;
    if (!text) return arguments;
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        // Blanks at the end of the text add no argument, but a bare "" does, because the loop
        // below runs over the quotes and pushes an empty string.
        if (!*p) return arguments;
        std::string argument;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'))) {
            if (*p == '\\') {
                size_t slashes = 0;
                while (*p == '\\') ++slashes, ++p;
                // One backslash and a quote give 0 backslashes and a plain quote; two give 1
                // backslash, and the quote stays at p for the test below to toggle grouping.
                if (*p == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        argument += '"';
                        ++p;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
                // Back to the loop's condition, since p may now stand on a blank or at the end of
                // the text.
                continue;
            }
            if (*p == '"') {
                quoted = !quoted;
                ++p;
                continue;
            }
            argument += *p++;
        }
        arguments.push_back(std::move(argument));
    }
}

bool ExecuteProgram(const char* program, const char* arguments, const char* folder, bool wait) {
    if (!program || !*program) return false;
    const int64_t child = Host_StartProgram(ProgramAndArguments(program, arguments), folder);
    if (child < 0) return false;
    // A stop asked for by a signal ends the wait, not the child.
    while (wait && Host_ProgramRunning(child) && !Host_StopSignal()) {
        // Messages are pumped between polls so that the window keeps answering while the child
        // runs.
        g_BaseHooks.pumpMessages();
        Host_SleepMilliseconds(WAIT_POLL_MS);
    }
    return true;
}

bool ShellOpen(const char* file, const char* parameters, const char* folder) {
    if (!file || !*file) return false;
    if (Host_IsRunnableProgram(file)) return Host_StartProgram(ProgramAndArguments(file, parameters), folder) >= 0;
    return Host_StartProgram({DESKTOP_OPENER, file}, folder) >= 0;
}

std::string OpenURL_TidySlashes(const char* address) {
    std::string tidy = address ? address : "";
    for (char& c : tidy)
        if (c == '\\') c = '/';
    size_t at = 0;
    while ((at = tidy.find("//", at)) != std::string::npos) {
        if (at > 0 && tidy[at - 1] == ':')
            at += 2;
        else
            tidy.erase(at, 1);
    }
    return tidy;
}

double OpenURL(const char* address) {
    if (Host_StartProgram({DESKTOP_OPENER, OpenURL_TidySlashes(address)}, nullptr) >= 0) return 0.0;
    g_ReleaseConsole->Output("OpenURL: Failed to start %s.\n", DESKTOP_OPENER);
    ShowRuntimeError("Could not launch openUrl", false);
    return 1.0;
}
