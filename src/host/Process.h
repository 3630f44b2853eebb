// Starting other programs. Every program is started from an argument vector
// with no shell between, so no text a game hands over can change what runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Starts arguments[0] (searched on PATH when it holds no '/') with the whole
// vector as its arguments, in the folder when one is given; its standard
// input reads nothing. The child's id, or -1 when it cannot be started.
int64_t Host_StartProgram(const std::vector<std::string>& arguments, const char* folder);
// True while the child runs; a child that ended is reaped here.
bool Host_ProgramRunning(int64_t child);
// Whether the path names a plain file this process may run, or (without a
// '/') one found on PATH.
bool Host_IsRunnableProgram(const char* name);

// Ends this process at once with the exit code, its standard streams
// flushed first. No exit handler or destructor runs: what the program holds
// is left as it is, so a file it was still writing is never finished.
[[noreturn]] void Host_EndProcess(int exitCode);
