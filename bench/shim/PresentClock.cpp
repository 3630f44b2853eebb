// Tells when a program presents its frames: loaded into it ahead of SDL
// (LD_PRELOAD), it stands in for SDL_GL_SwapWindow, calls SDL's own, then
// writes the moment the swap returned (the steady clock in nanoseconds, 8
// bytes) to the file descriptor KORVANE_PRESENT_FD names. The window
// benchmark reads them; the program itself is not changed. With
// KORVANE_FIRST_PRESENT_FD it also writes, at the first present only, one
// line "first <moment ns> <presenting thread's processor ns> <process's
// processor ns> <resident kB>" there: what start-up cost, read in the
// program at the moment its first frame reached the window. With
// KORVANE_EXIT_AT_FIRST_PRESENT set the program ends right after its first
// present, so a profiler sees its start-up alone.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using Swap = void (*)(void*);

Swap RealSwap() {
    static const Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    return real;
}

int PresentFd() {
    static const int fd = [] {
        const char* named = getenv("KORVANE_PRESENT_FD");
        return named ? atoi(named) : -1;
    }();
    return fd;
}

int FirstPresentFd() {
    static const int fd = [] {
        const char* named = getenv("KORVANE_FIRST_PRESENT_FD");
        return named ? atoi(named) : -1;
    }();
    return fd;
}

int64_t Nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void ReportFirstPresent(int64_t moment) {
    static bool reported = false;
    if (reported || FirstPresentFd() < 0) return;
    reported = true;
    const int64_t thread = Nanoseconds(CLOCK_THREAD_CPUTIME_ID), process = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    long pages = 0, resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        fclose(statm);
    }
    char line[160];
    const int length = snprintf(line, sizeof line, "first %lld %lld %lld %ld\n", (long long)moment, (long long)thread,
                                (long long)process, resident * (sysconf(_SC_PAGESIZE) / 1024));
    if (length > 0 && write(FirstPresentFd(), line, size_t(length)) != length) return;
}

void ExitAtFirstPresentIfAsked() {
    if (getenv("KORVANE_EXIT_AT_FIRST_PRESENT")) _exit(0);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(void* window) {
    if (Swap real = RealSwap()) real(window);
    const int64_t nanoseconds = Nanoseconds(CLOCK_MONOTONIC);
    ReportFirstPresent(nanoseconds);
    ExitAtFirstPresentIfAsked();
    if (PresentFd() < 0) return;
    // A pipe takes 8 bytes whole; a reader that has gone leaves the program be.
    if (write(PresentFd(), &nanoseconds, sizeof nanoseconds) != sizeof nanoseconds) return;
}
