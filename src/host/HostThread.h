// System threads.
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
