// What the system says about the machine: kernel version, locale, network,
// processors and display density.
#pragma once
#include <cstdint>
#include <string>

// The kernel's major and minor version; false when uname fails.
bool Host_KernelVersion(int* major, int* minor);
// A 32-bit process running on a 64-bit system (its machine name says 64 bits).
bool Host_Is32BitProcessOn64BitSystem();
// The user's locale for messages ("da_DK.UTF-8"), from LC_ALL, LC_MESSAGES or
// LANG in that order; "" when none is set.
std::string Host_LocaleName();
// An interface other than loopback is up with an address.
bool Host_NetworkConnected();
// Physical cores and logical processors; both 0 when they cannot be read.
void Host_ProcessorCounts(unsigned* cores, unsigned* logical);
// The processor's brand text from its extended identification leaves; empty
// when it has none.
std::string Host_ProcessorBrand();
// The physical memory still available, in bytes, and how much of it is in
// use, in percent; false when the system cannot say.
bool Host_MemoryStatus(uint64_t* available, int* loadPercent);
// The bytes of the process heap's blocks in use (the allocator's own count,
// which also takes the large blocks it maps one by one).
uint64_t Host_HeapBytesInUse();
// The main display's dots per inch; false when the display cannot be asked.
bool Host_DisplayDPI(float* x, float* y);
// Sets the scheduling priority of the process and the calling thread from a
// level of -3 (idle) to 3 (highest); other levels are normal. Raising it
// beyond what the user may is refused by the system and ignored.
void Host_SetProcessPriority(int level);
