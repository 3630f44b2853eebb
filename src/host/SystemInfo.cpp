/*
 * Answers questions about the machine and the running process by asking the system, SDL or the
 * processor at the time of the call; one function sets the process priority instead. Nothing is
 * cached or shared between the functions, so they can be called in any order, though the display
 * query needs SDL's video part started first. Queries that cannot be answered give false, an empty
 * string or a fallback count.
 */
#include "host/SystemInfo.h"

#include <SDL.h>
#include <cpuid.h>
#include <malloc.h>
#include <sys/sysinfo.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime counts the blocks it serves.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

bool Host_KernelVersion(int* major, int* minor) {
    utsname name;
    if (uname(&name) != 0) return false;
    *major = *minor = 0;
    // One number is enough: a release of "6.8.0-generic" gives 6 and 8, and one without a minor
    // number keeps the 0 set above.
    return sscanf(name.release, "%d.%d", major, minor) >= 1;
}

bool Host_Is32BitProcessOn64BitSystem() {
    if (sizeof(void*) != 4) return false;
    utsname name;
    return uname(&name) == 0 && strstr(name.machine, "64") != nullptr;
}

std::string Host_LocaleName() {
    // The first variable that is set and not empty wins, so LC_ALL overrides the others. The value
    // is returned raw, with any suffix such as ".UTF-8".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

bool Host_NetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next) {
        // An entry may have no address, hence the null test. Loopback is excluded because it is up
        // even without a network.
        connected = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                    !(entry->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return connected;
}

void Host_ProcessorCounts(unsigned* cores, unsigned* logical) {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    *logical = online > 0 ? (unsigned)online : 0;
    // Cores: distinct (physical id, core id) pairs; the logical count when
    // the system does not list them.
    std::ifstream info("/proc/cpuinfo");
    std::set<std::pair<int, int>> distinct;
    int physical = 0;
    for (std::string line; std::getline(info, line);) {
        int value = 0;
        // The physical id is remembered because it comes before the core id in a processor's
        // block. Two threads both listing physical 0, core 3 insert the same pair and count as one
        // core.
        if (sscanf(line.c_str(), "physical id : %d", &value) == 1) physical = value;
        if (sscanf(line.c_str(), "core id : %d", &value) == 1) distinct.insert({physical, value});
    }
    *cores = distinct.empty() ? *logical : (unsigned)distinct.size();
}

bool Host_DisplayDPI(float* x, float* y) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    float diagonal = 0;
    return SDL_GetDisplayDPI(0, &diagonal, x, y) == 0;
}

void Host_SetProcessPriority(int level) {
    // Niceness per level -3 .. 3.
    static constexpr int kNice[] = {19, 10, 5, 0, -5, -10, -20};
    // Level -3 picks index 0 (19, the weakest priority) and 3 picks index 6 (-20); a level outside
    // the range gets 0.
    const int nice = (level >= -3 && level <= 3) ? kNice[level + 3] : 0;
    setpriority(PRIO_PROCESS, 0, nice);
}

std::string Host_ProcessorBrand() {
    unsigned regs[4] = {};
    // Leaf 0x80000000 returns the highest extended leaf; the brand text needs those up to
    // 0x80000004.
    if (!__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3]) || regs[0] < 0x80000004u) return {};
    // Three leaves of 16 bytes make 48; the last byte stays zero to end the text.
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        memcpy(brand + leaf * 16, regs, sizeof regs);
    }
    return brand;
}

bool Host_MemoryStatus(uint64_t* available, int* loadPercent) {
    struct sysinfo info {};
    if (sysinfo(&info) != 0 || info.totalram == 0) return false;
    // Counts are in units of mem_unit bytes, so widening comes before multiplying. With 8 GiB
    // total and 2 GiB free, the load is 100 - 25 = 75.
    const uint64_t total = (uint64_t)info.totalram * info.mem_unit;
    *available = (uint64_t)info.freeram * info.mem_unit;
    *loadPercent = (int)(100 - *available * 100 / total);
    return true;
}

uint64_t Host_HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator serves every block; the C library's heap
    // then holds none of them.
    return (uint64_t)__sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks are mapped outside the arenas and counted apart, so both figures are needed.
    return (uint64_t)heap.uordblks + (uint64_t)heap.hblkhd;
#endif
}
