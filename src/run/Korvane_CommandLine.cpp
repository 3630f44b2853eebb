/*
 * Turns the command line into run settings and a report of mistakes. ParseCommandLine resets the
 * per-parse settings, then takes token after token with GetNextToken and hands each to
 * ApplySwitch, which sets globals and pulls the switch's own arguments from the same text. Tokens
 * pass through the one buffer g_CommandToken, so a text needed longer must be copied before the
 * next is read. Mistakes go to s_report and parsing carries on, leaving the caller to act on them.
 * AppendCommandLineArgument writes the quoting that GetNextToken reads back.
 */
#include "run/Korvane_CommandLine.h"

#include "io/Network.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "base/Timing.h"
#include "code/Code_Main.h"
#include "code/VM_Exec.h"
#include "debug/Debugger.h"
#include "host/FileSystem.h"
#include "host/OpenFile.h"
#include "run/Korvane_Main.h"
#include "window/Input_Record.h"

char g_CommandToken[COMMAND_TOKEN_SIZE];
char* g_CommandTokens[COMMAND_TOKEN_MAX];
int32_t g_TokenCount = 0;

bool g_InAWindow = false;


RunSwitches g_RunSwitches;

// ParseCommandLine does not call this, so g_RunSwitches, g_Headless and g_ExternalCallsDisabled
// carry over from one parse to the next until it is called. The two file names are owned texts,
// freed before the assignment drops their pointers.
void ResetRunSwitches() {
    MemFree(g_RunSwitches.exitGameFile);
    MemFree(g_RunSwitches.profileDumpFile);
    g_RunSwitches = RunSwitches{};
    g_Headless = false;
    g_ExternalCallsDisabled = false;  // -steam or the game's own flag turns them off again
}

namespace {

// Every byte at most 32 read as signed separates tokens, so control bytes,
// blanks and the bytes of non-ASCII characters outside quotes.
bool IsSeparator(char c) { return (signed char)c <= 32; }

CommandLineReport s_report;

// Every switch the parse knows, with what it takes, as help shows them.
struct KnownSwitch {
    const char* name;
    const char* values;
    // Empty keeps the switch out of the help text while the parse still knows it.
    const char* meaning;
};
// Serves the help text and IsKnownSwitch, while ApplySwitch compares names of its own. A switch
// handled there but absent here would be taken as the value of a switch before it.
constexpr KnownSwitch kSwitches[] = {
    {"-game", "<file>", "runs the game image in the file"},
    {"-headless", "",
     "no window or error dialog, nothing on standard output; ends after the first room's creation code"},
    {"-output", "<file>", "appends the game's console output to the file"},
    {"-debugoutput", "<file>", "also prints the runtime's own log, into the file"},
    {"-debugger", "<port>", "opens the remote debugger's link on 127.0.0.1:<port>"},
    {"-debuggerannounce", "<port> <announce port>", "the same, announcing the game to 127.0.0.1:<announce port>"},
    {"-debuggerwait", "<port>", "the same, entering the first room only once a debugger lets the game go"},
    {"-noaudio", "", "no sound"},
    {"-inawindow", "", "ignores the game's full-screen setting"},
    {"-ext", "", "calls no extension or external function"},
    {"-noerrors", "", "no error dialogs before the game is read"},
    {"-record", "<file>", "records the input into the file"},
    {"-playback", "<file>", "plays back input recorded in the file"},
    {"-profiledump", "<file> <seconds>", "writes the profiler's report to the file every <seconds>"},
    {"-sleepmargin", "<milliseconds>", "the frame wait's margin"},
    {"-debug", "", "shows the frame-time overlay"},
    {"-audiodebug", "", "shows the audio state in the overlay"},
    {"-networkdebug", "", "logs network traffic"},
    {"-trace", "", "traces the interpreter"},
    {"-oldexec", "", "runs no game code"},
    {"-exit", "<file>", "the game to return to after a game change"},
    {"-dir", "<folder>", "(taken and ignored)"},
    {"-steam", "", "leaves out the external-call built-ins"},
    {"-software", "", ""},
    {"-intel", "", ""},
    {"-vanillaGFX", "", ""},
    {"-multivb", "", ""},
    {"-novb", "", ""},
    {"-compresstextures", "", ""},
    {"-manualvsync", "", ""},
    {"-nodirectinput", "", ""},
    {"-memlog", "<file>", "logs the allocator's work into the file"},
    {"--help", "", "shows this text"},
};

// Matches whole names, case included. A value such as "-foo" is no known switch, so MissingValue
// lets it stand as a file name.
bool IsKnownSwitch(const char* token) {
    for (const KnownSwitch& known : kSwitches)
        if (strcmp(token, known.name) == 0) return true;
    return strcmp(token, "-help") == 0;
}

void Fail(const std::string& why) {
    if (s_report.error.empty()) s_report.error = why;  // the first mistake is the one told
}

// A switch's value: missing when the line ends or the next token is a
// switch of its own ("-game -headless").
bool MissingValue(const char* value) { return value[0] == '\0' || IsKnownSwitch(value); }

// A port the link can listen on: decimal digits only, 1 to 65535.
int32_t PortOf(const char* owner, const char* value) {
    char* end = nullptr;
    const long port = strtol(value, &end, 10);
    // strtol alone would also take leading blanks and signs, so the first character must be a
    // digit and the number must end the text: "80x" and "+80" are refused.
    const bool digits = value[0] >= '0' && value[0] <= '9' && end && *end == '\0';
    // Tested before the digits, so that "-debugger -noaudio" is told as a missing port and not as
    // a bad one.
    if (MissingValue(value)) {
        Fail(std::string(owner) + " needs a port (a number from 1 to 65535)");
    } else if (!digits || port < 1 || port > 65535) {
        Fail(std::string(owner) + " needs a port from 1 to 65535, not '" + value + "'");
        return 0;
    }
    return (int32_t)port;
}

// How a switch's file is proved usable: a log opened for appending (it is
// made now), a file to read opened, a file the run writes later proved
// writable without making it.
enum class SwitchFile { APPEND, READ, WRITE };

// A file a switch names must be one the run can use: a missing folder, a
// read-only medium or a file it may not open is told now, not lost line by
// line later.
void CheckSwitchFile(const char* owner, const char* path, const char* what, SwitchFile use) {
    // Without this a switch name taken as the value would be opened, and in append mode created,
    // as a file.
    if (MissingValue(path)) {
        Fail(std::string(owner) + " needs a file name");
        return;
    }
    std::string failure;
    if (use == SwitchFile::WRITE) {
        if (Host_CanWriteFile(path, &failure)) return;
    } else if (FILE* file = OpenFileUTF8(path, use == SwitchFile::READ ? "rb" : "a")) {
        fclose(file);
        return;
    } else {
        failure = strerror(errno);
    }
    Fail(std::string("cannot open the ") + what + " file " + path + " (" + failure + ")");
}

void NeedValue(const char* owner, const char* value, const char* what) {
    if (MissingValue(value)) Fail(std::string(owner) + " needs " + what);
}

// These settings start afresh with each parse, so a switch absent from the new line does not
// linger from the last one.
void ResetPerParseSettings() {
    g_DebugOverlayFlags = 0;
    g_SkipExtensionCalls = false;
    g_RecordInput = false;
    g_PlaybackInput = false;
    g_CodeExecutionEnabled = true;
    g_SoundOff = false;
    g_InAWindow = false;
}

void SetLaunchArgument(const char* token) {
    size_t length = strlen(token);
    if (length > 0 && token[length - 1] == '/') --length;
    size_t skip = strncmp(token, "kvplayer://", 11) == 0 ? 11 : 9;
    if (skip > length) skip = length;
    MemFree(g_LaunchArgument);
    g_LaunchArgument = static_cast<char*>(MEM_ALLOC(length - skip + 1));
    memcpy(g_LaunchArgument, token + skip, length - skip);
    g_LaunchArgument[length - skip] = '\0';
}

// Acts on one token; reads the switch's arguments from position on and
// returns the position after them.
const char* ApplySwitch(const char* token, const char* position, bool firstToken) {
    auto is = [token](const char* name) { return strcmp(token, name) == 0; };
    // Returns the shared buffer, so the text holds only until the next call. The argument is used
    // up even when it is itself a switch: in "-game -headless" the second word is told as a
    // missing value and not applied.
    auto nextArgument = [&position]() {
        position = GetNextToken(position);
        return (const char*)g_CommandToken;
    };
    if (is("-debug")) {
        if (!g_GameFilePath) g_DebugOverlayFlags = 2;
    } else if (is("-trace")) {
        g_TraceExecution = true;
    } else if (is("-ext")) {
        g_SkipExtensionCalls = true;
    } else if (is("-noerrors")) {
        g_ShowErrorMessages = false;
    } else if (is("-oldexec")) {
        g_CodeExecutionEnabled = false;
    } else if (is("-noaudio")) {
        g_SoundOff = true;
    } else if (is("-inawindow")) {
        g_InAWindow = true;
    } else if (is("-game")) {
        s_report.gameGiven = true;
        ReplaceText(g_GameFilePath, nextArgument());
        NeedValue(token, g_GameFilePath, "a game file");
    } else if (is("-exit")) {
        ReplaceText(g_RunSwitches.exitGameFile, nextArgument());
        NeedValue(token, g_RunSwitches.exitGameFile, "a game file");
    } else if (is("-dir")) {
        NeedValue(token, nextArgument(), "a folder");
    } else if (is("-record")) {
        g_RecordInput = true;
        ReplaceText(g_InputRecordFile, nextArgument());
        CheckSwitchFile(token, g_InputRecordFile, "input record", SwitchFile::WRITE);
    } else if (is("-steam")) {
        g_ExternalCallsDisabled = true;
    } else if (is("-software")) {
        g_RunSwitches.softwareVertexProcessing = true;
    } else if (is("-intel")) {
        g_RunSwitches.intelManualClears = true;
        g_RunSwitches.intelRenderWorkaround = true;
    } else if (is("-audiodebug")) {
        g_DebugOverlayFlags |= 16;
    } else if (is("-debugger")) {
        DebuggerConfigure({PortOf(token, nextArgument()), 0});
    } else if (is("-debuggerannounce")) {
        // Turned into a number first, because the second nextArgument writes over the text of the
        // first.
        const int32_t port = PortOf(token, nextArgument());
        DebuggerConfigure({port, PortOf(token, nextArgument())});
    } else if (is("-debuggerwait")) {
        DebuggerConfigure({.port = PortOf(token, nextArgument()), .waitForDebugger = true});
    } else if (is("-networkdebug")) {
        g_NetworkDebug = true;
    } else if (is("-vanillaGFX")) {
        g_RunSwitches.vanillaGraphics = true;
    } else if (is("-playback")) {
        g_PlaybackInput = true;
        ReplaceText(g_InputRecordFile, nextArgument());
        CheckSwitchFile(token, g_InputRecordFile, "playback", SwitchFile::READ);
    } else if (is("-output")) {
        g_RunSwitches.logToFile = true;
        Console_SetOutputFile(nextArgument());
        CheckSwitchFile(token, g_CommandToken, "output", SwitchFile::APPEND);
    } else if (is("-debugoutput")) {
        Console_EnableDebugConsole(true);
        g_RunSwitches.debugLogToFile = true;
        Console_SetDebugOutputFile(nextArgument());
        CheckSwitchFile(token, g_CommandToken, "log", SwitchFile::APPEND);
    } else if (is("-headless")) {
        g_Headless = true;  // also: no standard output, no error windows
        g_RunSwitches.exitAfterFirstRoomCreation = true;
        g_RunSwitches.noSplash = true;
    } else if (is("-profiledump")) {
        ReplaceText(g_RunSwitches.profileDumpFile, nextArgument());
        NeedValue(token, g_RunSwitches.profileDumpFile, "a file name and a period in seconds");
        // The file name must be stored and checked before this line, which replaces g_CommandToken
        // with the period. atoi turns a text without a leading number into 0, and only a missing
        // period is reported.
        g_RunSwitches.profileDumpPeriod = atoi(nextArgument());
        NeedValue(token, g_CommandToken, "a file name and a period in seconds");
    } else if (strncmp(token, "kvplayer:", 9) == 0) {
        SetLaunchArgument(token);
    } else if (is("-sleepmargin")) {
        g_FrameTiming.sleepMargin = atoi(nextArgument());
        NeedValue(token, g_CommandToken, "a number of milliseconds");
        g_RunSwitches.sleepMarginFromCommandLine = true;
    } else if (is("-multivb")) {
        g_RunSwitches.vertexBufferMethodFixed = true;
        g_RunSwitches.singleVertexBuffer = false;
    } else if (is("-novb")) {
        g_RunSwitches.vertexBufferMethodFixed = true;
        g_RunSwitches.noVertexBuffers = true;
    } else if (is("-compresstextures")) {
        g_CompressTextures = true;
    } else if (is("-manualvsync")) {
        g_RunSwitches.manualVSync = true;
    } else if (is("-nodirectinput")) {
        g_RunSwitches.noDirectInput = true;
    } else if (is("--help") || is("-help")) {
        s_report.help = true;
    } else if (is("-memlog")) {
        // The allocator reads it from the process's own line, before this.
        CheckSwitchFile(token, nextArgument(), "memory log", SwitchFile::WRITE);
    } else if (token[0] == '-' && token[1] != '\0') {
        s_report.warnings.push_back(std::string("unknown switch ") + token + " (ignored; korvane --help lists them)");
    } else if (token[0] != '\0' && firstToken) {
        s_report.programPath = token;
    } else if (token[0] != '\0') {
        s_report.strayArguments.push_back(token);
    }
    return position;
}

}  // namespace

// At the end of the text the buffer stays empty and nothing is recorded, while a quoted empty
// argument is recorded as an empty token.
const char* GetNextToken(const char* position) {
    g_CommandToken[0] = '\0';
    if (!position || *position == '\0') return position;
    while (*position && IsSeparator(*position)) ++position;
    if (*position == '\0') return position;

    int32_t length = 0;
    // Characters beyond the buffer are dropped while the scan goes on, so an overlong token is cut
    // and its tail does not become a token of its own.
    auto keep = [&length](char c, size_t times) {
        for (; times > 0 && length < COMMAND_TOKEN_SIZE - 1; --times) g_CommandToken[length++] = c;
    };
    bool quoted = false;
    while (*position && (quoted || !IsSeparator(*position))) {
        // Backslashes are special only before a quote: each pair gives one, and an odd one left
        // over makes the quote literal. Two and a quote give one backslash and switch quoting;
        // three and a quote give one backslash and a quote character.
        size_t backslashes = strspn(position, "\\");
        if (backslashes > 0) {
            position += backslashes;
            if (*position != '"') {
                keep('\\', backslashes);
                continue;
            }
            keep('\\', backslashes / 2);
            if (backslashes % 2 == 1) {
                keep('"', 1);  // an escaped quote
                ++position;
                continue;
            }
        }
        if (*position == '"') {
            quoted = !quoted;
        } else {
            keep(*position, 1);
        }
        ++position;
    }
    g_CommandToken[length] = '\0';
    // Tokens past COMMAND_TOKEN_MAX are left out of the list but are still returned and acted on.
    if (g_TokenCount < COMMAND_TOKEN_MAX) g_CommandTokens[g_TokenCount++] = DuplicateString(g_CommandToken);
    return position;
}

// Writes the argument so that GetNextToken reads the same text back. An empty argument must be
// quoted, as it would otherwise vanish among the blanks.
void AppendCommandLineArgument(std::string& line, const char* argument, bool alwaysQuote) {
    if (!line.empty()) line += ' ';
    bool plain = *argument != '\0' && !alwaysQuote;
    for (const char* p = argument; *p && plain; ++p) plain = !IsSeparator(*p) && *p != '"';
    if (plain) {
        line += argument;  // backslashes before no quote read back as they are
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (const char* p = argument; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        if (*p == '"') line.append(backslashes + 1, '\\');
        // Writes the run held back. For one backslash before a quote the line above adds two and
        // this one the third, which read back as one backslash and a literal quote.
        line.append(backslashes, '\\');
        backslashes = 0;
        line += *p;
    }
    line.append(backslashes * 2, '\\');  // the closing quote stays a quote
    line += '"';
}

void CommandLine_FreeTokens() {
    for (int32_t i = 0; i < g_TokenCount; ++i) {
        MemFree(g_CommandTokens[i]);
        g_CommandTokens[i] = nullptr;
    }
    g_TokenCount = 0;
}

const CommandLineReport& CommandLine_Report() { return s_report; }

std::string CommandLine_HelpText() {
    std::string text = "usage: korvane [-game <file>] [switches] [words the game reads with parameter_string]\n";
    for (const KnownSwitch& known : kSwitches) {
        if (!known.meaning[0]) continue;
        std::string left = std::string(known.name) + (known.values[0] ? " " : "") + known.values;
        // Pads to 42 characters so the meanings line up; a longer left part still gets one blank.
        left.resize(std::max<size_t>(left.size() + 1, 42), ' ');
        text += "  " + left + known.meaning + "\n";
    }
    return text;
}

// Null text resets the settings and the report but keeps the tokens of the parse before.
void ParseCommandLine(const char* text) {
    ResetPerParseSettings();
    s_report = CommandLineReport{};
    if (!text) return;
    CommandLine_FreeTokens();
    const char* position = text;
    while (*position) {
        position = GetNextToken(position);
        // Trailing blanks end the loop here, while an empty quoted argument earlier in the line
        // goes on to ApplySwitch, which does nothing with it.
        if (g_CommandToken[0] == '\0' && *position == '\0') break;
        char token[COMMAND_TOKEN_SIZE];
        // ApplySwitch reads arguments into g_CommandToken and still needs the switch's own name
        // for its messages.
        memcpy(token, g_CommandToken, sizeof token);
        position = ApplySwitch(token, position, g_TokenCount == 1);
    }
}
