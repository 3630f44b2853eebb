// The process environment.
#pragma once
#include <cstddef>
#include <string>

// The value of an environment variable as the process holds it (UTF-8 on this
// host), or null when it is not set. The pointer stays valid until the
// environment changes.
const char* Host_GetEnvironmentVariable(const char* name);

// The identifier of this machine (the system's machine id), or the text
// "NOT SUPPORTED" when it cannot be read. Read once; the pointer stays valid.
const char* GetMachineIdentifier();

// SIGTERM and SIGINT only mark the process as asked to stop: the frame loop
// and the interpreter's pump read the mark and end the game. Installed before
// any library puts its own handlers in. A game that waits where nothing reads
// the mark (a modal dialog, a built-in that does not return) would outlive
// the signal: a watchdog thread, woken by the handler, ends the process with
// 128 + the signal once the game has made no step towards its end for
// STOP_SIGNAL_GRACE_SECONDS. Arms the watchdog for this run. SIGXFSZ is
// ignored meanwhile, so a write past the file-size limit fails ("File too
// large") instead of ending the process.
void Host_CatchStopSignals();
// Gives the stop signals (and SIGXFSZ) back to what the process did with them before they
// were caught, and forgets a mark the run has answered: a process that runs
// the game in its own (a test program) is not left deaf to them, nor is its
// next run ended at once.
void Host_ReleaseStopSignals();
// The signal that asked the process to stop; 0 while none has.
int Host_StopSignal();
constexpr int STOP_SIGNAL_GRACE_SECONDS = 3;
// The run takes a step towards its end (a stage of the shut-down): the
// watchdog's grace starts again.
void Host_NoteStopProgress();
// The run has ended: the watchdog leaves what is left of the process (its
// exit checks) alone.
void Host_RunEnded();

// The faults that stop the process: a touch of memory it does not own, a
// read of memory that cannot be reached, a failed calculation, an
// instruction the processor cannot run.
enum class HostFault { MEMORY, BUS, ARITHMETIC, INSTRUCTION };
// Called on the faulting thread when one of them happens, once
// Host_CatchFaults has asked for them (the application's report). It may use
// only what is safe at any moment (fixed texts, Host_WriteStandardErrorNow,
// Host_ExitNow).
extern void (*g_FaultHandler)(HostFault fault);
// Routes the faults to g_FaultHandler; nothing without one.
void Host_CatchFaults();
// Writes the bytes straight to the process's standard output or error,
// without the C library's buffers or the heap: safe in a fault handler and
// when memory has run out.
void Host_WriteStandardOutputNow(const char* bytes, size_t length);
void Host_WriteStandardErrorNow(const char* text);
// Ends the process at once with the code: no exit handlers, no flushing.
[[noreturn]] void Host_ExitNow(int code);
// The arguments the process was started with, each followed by a space;
// readable before main runs ("" when the system does not say).
std::string Host_ProcessCommandLine();

// The full path of the running program ("" when the system does not say).
// Read once; the pointer stays valid.
const char* Host_ProgramPath();
