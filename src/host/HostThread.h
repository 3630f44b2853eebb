// System threads and the processor's and system's synchronisation aids.
#pragma once
#include <cstdint>

struct HostThread;
using HostThreadEntry = uint32_t (*)(void* argument);

// Starts a system thread with the default stack size running entry(argument).
// Null on failure, with the system error code in *error.
HostThread* Host_ThreadCreate(HostThreadEntry entry, void* argument, uint32_t* error);
// Waits for the thread to end, releases it and gives its exit code.
uint32_t Host_ThreadJoin(HostThread* thread);

// Gives the rest of the calling thread's time slice to other threads.
void HostThread_Yield();
// A hint to the processor inside a spin-wait loop.
void HostThread_SpinPause();

// Process-wide memory barrier: when HostThread_ProcessBarrier returns, every
// thread of the process has passed a full memory barrier, so a thread can
// order its plain stores and loads against another thread's with a compiler
// barrier alone. HostThread_EnableProcessBarrier readies it (once is enough)
// and is false when the system has none.
bool HostThread_EnableProcessBarrier();
void HostThread_ProcessBarrier();
