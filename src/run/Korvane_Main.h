// Program entry and the restart loop: every pass starts the systems and the
// game, runs the main loop and shuts everything down; a game change or an
// "-exit" file runs another pass in the same process.
#pragma once
#include "base/RunFlags.h"  // g_ExitCode
#include "host/Environment.h"  // HostFault

// The UTF-8 command line every pass parses (allocator-owned).
extern char* g_CommandLine;
// The game image file (allocator-owned, may be null); freed after each pass.
extern char* g_GameFilePath;
// Set by a game change or an "-exit" file: the loop runs another pass.
extern bool g_RestartRequested;
// The folder of the game file with a trailing '/' (cached; allocator-owned).
extern char* g_GameDirectory;
// Prefix of every file the game writes (the save area); "" until computed.
extern char* g_SavePrePend;

// The whole program: argv is UTF-8. Returns the process exit code.
int Korvane_Main(int argc, char** argv);
// Joins the arguments into one command line that parses back into exactly
// these arguments (see AppendCommandLineArgument).
char* BuildCommandLine(int argc, char** argv);
// Runs passes until no restart is asked for; returns the exit code.
int RunRestartLoop();

// Moves "a@b@c"-named plain files of the working folder into the folders
// the name spells (a/b/c). UnpackAtFile returns whether it moved the file.
void UnpackAtFiles();
bool UnpackAtFile(const char* name);
// Unpacks once per process, and only when the working folder is the folder
// of the program or of the found game file (the game was packaged there);
// a user's own folder is never touched.
void UnpackAtFilesBesideGame(const char* gamePath);

const char* GetGameDirectory();
// The running program's full path (cached for the life of the process).
const char* GetExecutablePath();
// Computes the save area once the game has a name; returns the prefix.
const char* GetSavePrePend();

void InitCommonControlsAndGdiplus();
void ShutdownGdiplus();
// With "-headless" a crash prints one line and ends the process with code 1:
// the handlers route a fault to HeadlessExceptionFilter, which
// InstallLayerHooks puts in the host's fault slot.
void InstallHeadlessCrashHandlers();
void HeadlessExceptionFilter(HostFault fault);
