// The process environment.
#pragma once

// The value of an environment variable as the process holds it (UTF-8 on this
// host), or null when it is not set. The pointer stays valid until the
// environment changes.
const char* Host_GetEnvironmentVariable(const char* name);

// The identifier of this machine (the system's machine id), or the text
// "NOT SUPPORTED" when it cannot be read. Read once; the pointer stays valid.
const char* GetMachineIdentifier();

// SIGTERM and SIGINT only mark the process as asked to stop: the frame loop
// and the interpreter's pump read the mark and end the game. Installed before
// any library puts its own handlers in.
void Host_CatchStopSignals();
// The signal that asked the process to stop; 0 while none has.
int Host_StopSignal();

// The full path of the running program ("" when the system does not say).
// Read once; the pointer stays valid.
const char* Host_ProgramPath();
