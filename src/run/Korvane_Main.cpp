#include "run/Korvane_Main.h"

#include "io/HTTP_Request.h"

#include "code/GameHeader.h"
#include "code/CompiledCode.h"

#include "platform/DLL_Main.h"
#include "run/LayerHooks_Install.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "host/Environment.h"
#include "host/FileSystem.h"
#include "host/Window.h"
#include "host/OpenFile.h"
#include "window/Input.h"
#include "run/Korvane_CommandLine.h"
#include "run/Korvane_StartUp.h"
#include "run/RunState.h"
#include "run/LoadGame.h"
#include "run/Run_Frame.h"
#include "window/GameWindow.h"

char* g_CommandLine = nullptr;
char* g_GameFilePath = nullptr;
bool g_RestartRequested = false;
char* g_GameDirectory = nullptr;
char* g_SavePrePend = nullptr;

namespace {

char* s_executablePath = nullptr;

// "data.win" beside the program, when it can be read and the program
// carries no game of its own.
void FindDefaultGameFile() {
    if (CompiledGame_LinkRoutine()) return;
    std::string path = GetExecutablePath();
    path.erase(path.find_last_of('/') + 1);
    path += "data.win";
    FILE* file = OpenFileUTF8(path.c_str(), "rb");
    if (!file) return;
    fclose(file);
    ReplaceText(g_GameFilePath, path.c_str());
}

void MakeGamePathAbsolute() {
    if (!g_GameFilePath || g_GameFilePath[0] == '\0') return;
    if (g_GameFilePath[0] != '/' && Host_CurrentDirectory().empty()) return;
    ReplaceText(g_GameFilePath, Host_FullPath(g_GameFilePath).c_str());
}

// One part of an "@" name: a plain folder or file name in the working folder.
bool IsSafePart(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

// The game's name as one folder name: separators ('/' and '\\'), control
// characters and a name of dots alone become '_', so it cannot climb out of
// the folder it is joined to; at most 255 bytes.
std::string SaveFolderName(const char* name) {
    std::string folder = name ? std::string(name).substr(0, 255) : std::string();
    bool dotsOnly = true;
    for (char& c : folder) {
        const unsigned char u = (unsigned char)c;
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') c = '_';
        dotsOnly = dotsOnly && c == '.';
    }
    if (dotsOnly) std::replace(folder.begin(), folder.end(), '.', '_');
    return folder.empty() ? "_" : folder;
}

void RunMainLoop() {
    while (g_RunState) {
        IO_CopyPointerState();
        RoomSpeedSync();
        PumpMessages();
    }
}

// What the parse found that the person who typed the line must hear, on
// standard error whatever -headless hides; false when the run must not go
// on (help asked for, or a mistake: exit code 1).
bool TellCommandLineReport() {
    const CommandLineReport& report = CommandLine_Report();
    if (report.help) {
        fputs(CommandLine_HelpText().c_str(), stdout);
        fflush(stdout);
        return false;
    }
    std::string error = report.error;
    // A game file given without -game, with no game file found beside the
    // program either, would leave the built-in game running in its place;
    // other words are the game's parameters.
    const bool gameFile = report.gameGiven || (g_GameFilePath && g_GameFilePath[0]);
    for (const std::string& word : report.strayArguments) {
        if (error.empty() && !gameFile && Host_FileExists(word.c_str()))
            error = word + " is not a switch: to run it as the game, give it with -game (korvane -game " + word + ")";
    }
    for (const std::string& warning : report.warnings) fprintf(stderr, "korvane: warning: %s\n", warning.c_str());
    if (error.empty()) return true;
    fprintf(stderr, "korvane: %s\n", error.c_str());
    if (g_ExitCode == 0) g_ExitCode = ERROR_EXIT_CODE;
    return false;
}

void RunPass() {
    g_RestartRequested = false;
    FindDefaultGameFile();
    ParseCommandLine(g_CommandLine);
    if (!TellCommandLineReport()) return;
    if (g_Headless) InstallHeadlessCrashHandlers();
    MakeGamePathAbsolute();
    InitSystems();
    StartGame();
    Window_SetFocus();
    RunMainLoop();
    // Each stage of the shut-down is a step towards the end that a stop
    // signal asked for (the watchdog's grace starts again).
    Host_NoteStopProgress();
    EndGame();
    Host_NoteStopProgress();
    const bool endedByError = g_ErrorAborting;
    CloseDown();
    Host_NoteStopProgress();
    PostQuitToMainWindow();
    FreeEverything();
    Host_NoteStopProgress();
    GameChangeRestart();
    // A fatal error ended the game: unless a game change carries on, the run
    // failed, and standard error says why even when the consoles are silent.
    if (endedByError && !g_RestartRequested) {
        Error_TellGameEnded();
        if (g_ExitCode == 0) g_ExitCode = ERROR_EXIT_CODE;
    }
    FreeGameGlobals();
    g_FirstRun = false;
}

// What went wrong, in a player's words; only fixed texts, since the handler
// may run with the program in any state.
const char* CrashCause(HostFault fault) {
    switch (fault) {
    case HostFault::MEMORY: return "it touched memory it does not own";
    case HostFault::BUS: return "it read memory that could not be reached";
    case HostFault::ARITHMETIC: return "a calculation failed (such as a division by zero)";
    case HostFault::INSTRUCTION: return "it ran an instruction this processor cannot run";
    }
    return "an unexpected signal stopped it";
}

}  // namespace

void HeadlessExceptionFilter(HostFault fault) {
    Host_WriteStandardErrorNow("korvane: the game crashed and had to stop: ");
    Host_WriteStandardErrorNow(CrashCause(fault));
    Host_WriteStandardErrorNow(".\n");
    Host_ExitNow(1);
}

char* BuildCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (argv[i]) AppendCommandLineArgument(line, argv[i]);
    }
    return DuplicateString(line.c_str());
}

bool UnpackAtFile(const char* name) {
    if (!name || !strchr(name, '@')) return false;
    std::string text = name;
    std::string target;
    size_t start = 0;
    for (;;) {
        size_t at = text.find('@', start);
        std::string part = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!IsSafePart(part)) return false;  // would leave the working folder
        target += part;
        if (at == std::string::npos) break;
        target += '/';
        start = at + 1;
    }
    // Every folder on the way, then the move; failures are silent, and an
    // existing file at the target is never replaced.
    return Host_MoveIntoFolders(name, target.c_str());
}

void UnpackAtFiles() {
    // Plain files only: no folders, links, hidden or read-only files.
    for (const std::string& name : Host_WritablePlainFiles(".")) UnpackAtFile(name.c_str());
}

void UnpackAtFilesBesideGame(const char* gamePath) {
    static bool s_unpacked = false;
    if (s_unpacked || !gamePath) return;
    const std::string working = Host_CurrentDirectory();
    if (working.empty()) return;
    for (const char* file : {gamePath, GetExecutablePath()}) {
        const std::string folder = file[0] == '/' && !strchr(file + 1, '/') ? "/" : Host_DirectoryOf(file);
        if (!folder.empty() && Host_SameFile(working.c_str(), folder.c_str())) {
            s_unpacked = true;
            UnpackAtFiles();
            return;
        }
    }
}

const char* GetGameDirectory() {
    if (g_GameDirectory) return g_GameDirectory;
    std::string path = g_GameFilePath ? g_GameFilePath : "";
    size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    // A name without a folder lies in the working folder.
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut) + '/';
    g_GameDirectory = DuplicateString(folder.c_str());
    return g_GameDirectory;
}

const char* GetExecutablePath() {
    if (s_executablePath) return s_executablePath;
    s_executablePath = DuplicateString(Host_ProgramPath());
    return s_executablePath;
}

const char* GetSavePrePend() {
    if (g_SavePrePend && g_SavePrePend[0]) return g_SavePrePend;
    if (!g_GameHeader.gameName || !g_GameHeader.gameName[0]) return g_SavePrePend ? g_SavePrePend : "";
    // Local and roaming data (option bit GAME_OPTION_ROAMING_SAVES) are the
    // same folder here.
    std::string folder;
    const char* dataHome = Host_GetEnvironmentVariable("XDG_DATA_HOME");
    const char* home = Host_GetEnvironmentVariable("HOME");
    if (dataHome && dataHome[0] == '/') {
        folder = dataHome;
    } else if (home && home[0]) {
        folder = std::string(home) + "/.local/share";
    } else {
        return g_SavePrePend ? g_SavePrePend : "";
    }
    // The name comes from the game image, which is outside input: it names
    // one folder below the prefix, never a path, or the game gets none.
    const std::string game = SaveFolderName(g_GameHeader.gameName);
    const std::string prefix = Host_FullPath(folder.c_str());
    if (prefix.empty() || Host_FullPath((folder + "/" + game).c_str()) != (prefix == "/" ? "/" : prefix + "/") + game) {
        g_ReleaseConsole->Output("Error! no save folder for the game name '%s'\n", game.c_str());
        return g_SavePrePend ? g_SavePrePend : "";
    }
    ReplaceText(g_SavePrePend, (folder + "/" + game + "/").c_str());
    g_DebugConsole->Output("SavePrePend = %s\n", g_SavePrePend);
    return g_SavePrePend;
}

void InitCommonControlsAndGdiplus() { IO_ClearWindowPointers(); }

void ShutdownGdiplus() { Host_VideoStop(); }

void InstallHeadlessCrashHandlers() {
    Host_CatchFaults();
}

int RunRestartLoop() {
    g_ExitCode = 0;
    do {
        g_GameLoadFailed = false;
        RunPass();
    } while (g_RestartRequested && g_ExitCode == 0);
    // A game that could not be loaded is a failed run, however cleanly the
    // pass shut down.
    return g_ExitCode != 0 ? g_ExitCode : (g_GameLoadFailed ? ERROR_EXIT_CODE : 0);
}

int Korvane_Main(int argc, char** argv) {
    Host_CatchStopSignals();
    InstallLayerHooks();
    ReplaceText(g_CommandLine, nullptr);
    ResetRunState();  // this run reads only its own command line
    g_CommandLine = BuildCommandLine(argc, argv);
    int exitCode = RunRestartLoop();
    Host_RunEnded();
    Http_StopWorkers();
    DLL_FreeTable();  // the libraries stay loaded
    MemFree(g_CommandLine);
    g_CommandLine = nullptr;
    CommandLine_FreeTokens();
    ResetRunState();  // nothing this run asked for outlives it
    // A stop signal that came after the last pump still ends the run as one.
    if (const int signalNumber = Host_StopSignal(); signalNumber != 0 && exitCode == 0) exitCode = 128 + signalNumber;
    Host_ReleaseStopSignals();
    return exitCode;
}
