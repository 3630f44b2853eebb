#include "run/Korvane_CommandLine.h"

#include "io/Network.h"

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
#include "run/Korvane_Main.h"
#include "window/Input_Record.h"

char g_CommandToken[COMMAND_TOKEN_SIZE];
char* g_CommandTokens[COMMAND_TOKEN_MAX];
int32_t g_TokenCount = 0;

bool g_InAWindow = false;


RunSwitches g_RunSwitches;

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
const char* ApplySwitch(const char* token, const char* position) {
    auto is = [token](const char* name) { return strcmp(token, name) == 0; };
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
        ReplaceText(g_GameFilePath, nextArgument());
    } else if (is("-exit")) {
        ReplaceText(g_RunSwitches.exitGameFile, nextArgument());
    } else if (is("-dir")) {
        nextArgument();
    } else if (is("-record")) {
        g_RecordInput = true;
        ReplaceText(g_InputRecordFile, nextArgument());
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
        DebuggerConfigure({atoi(nextArgument()), 0});
    } else if (is("-debuggerannounce")) {
        DebuggerConfigure({atoi(nextArgument()), atoi(nextArgument())});
    } else if (is("-debuggerwait")) {
        DebuggerConfigure({.port = atoi(nextArgument()), .waitForDebugger = true});
    } else if (is("-networkdebug")) {
        g_NetworkDebug = true;
    } else if (is("-vanillaGFX")) {
        g_RunSwitches.vanillaGraphics = true;
    } else if (is("-playback")) {
        g_PlaybackInput = true;
        ReplaceText(g_InputRecordFile, nextArgument());
    } else if (is("-output")) {
        g_RunSwitches.logToFile = true;
        Console_SetOutputFile(nextArgument());
    } else if (is("-debugoutput")) {
        Console_EnableDebugConsole(true);
        g_RunSwitches.debugLogToFile = true;
        Console_SetDebugOutputFile(nextArgument());
    } else if (is("-headless")) {
        g_Headless = true;  // also: no standard output, no error windows
        g_RunSwitches.exitAfterFirstRoomCreation = true;
        g_RunSwitches.noSplash = true;
    } else if (is("-profiledump")) {
        ReplaceText(g_RunSwitches.profileDumpFile, nextArgument());
        g_RunSwitches.profileDumpPeriod = atoi(nextArgument());
    } else if (strncmp(token, "kvplayer:", 9) == 0) {
        SetLaunchArgument(token);
    } else if (is("-sleepmargin")) {
        g_FrameTiming.sleepMargin = atoi(nextArgument());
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
    }
    return position;
}

}  // namespace

const char* GetNextToken(const char* position) {
    g_CommandToken[0] = '\0';
    if (!position || *position == '\0') return position;
    while (*position && IsSeparator(*position)) ++position;
    if (*position == '\0') return position;

    int32_t length = 0;
    auto keep = [&length](char c, size_t times) {
        for (; times > 0 && length < COMMAND_TOKEN_SIZE - 1; --times) g_CommandToken[length++] = c;
    };
    bool quoted = false;
    while (*position && (quoted || !IsSeparator(*position))) {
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
    if (g_TokenCount < COMMAND_TOKEN_MAX) g_CommandTokens[g_TokenCount++] = DuplicateString(g_CommandToken);
    return position;
}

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

void ParseCommandLine(const char* text) {
    ResetPerParseSettings();
    if (!text) return;
    CommandLine_FreeTokens();
    const char* position = text;
    while (*position) {
        position = GetNextToken(position);
        if (g_CommandToken[0] == '\0' && *position == '\0') break;
        char token[COMMAND_TOKEN_SIZE];
        memcpy(token, g_CommandToken, sizeof token);
        position = ApplySwitch(token, position);
    }
}
