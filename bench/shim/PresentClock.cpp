// Tells when a program presents its frames: loaded into it ahead of SDL
// (LD_PRELOAD), it stands in for SDL_GL_SwapWindow, calls SDL's own, then
// writes the moment the swap returned (the steady clock in nanoseconds, 8
// bytes) to the file descriptor KORVANE_PRESENT_FD names. The window
// benchmark reads them; the program itself is not changed.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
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

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapWindow(void* window) {
    if (Swap real = RealSwap()) real(window);
    if (PresentFd() < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t nanoseconds = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // A pipe takes 8 bytes whole; a reader that has gone leaves the program be.
    if (write(PresentFd(), &nanoseconds, sizeof nanoseconds) != sizeof nanoseconds) return;
}
