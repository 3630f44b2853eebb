#include "host/LeakCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The checker's note for each thread the copy does not have: the driver's
// threads, left behind by design.
constexpr std::string_view kThreadLeftBehind = "was not suspended. False leaks are possible.";

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix((size_t)written);
    }
}

// Passes what the checking copy writes on to standard error, line by line,
// without its notes on the threads left behind.
void PassOnReport(int from) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        pending.append(buffer, (size_t)got);
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string_view line(pending.data(), end + 1);
            if (line.find(kThreadLeftBehind) == std::string_view::npos) WriteAll(STDERR_FILENO, line);
            pending.erase(0, end + 1);
        }
    }
    WriteAll(STDERR_FILENO, pending);
}

// How the checking copy ended, as an exit code: its own on a normal end, or
// the one a shell shows for a signal.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return EXIT_FAILURE;
}

[[noreturn]] void FailCheck(const char* why) {
    fprintf(stderr, "The leak check failed: %s.\n", why);
    _exit(EXIT_FAILURE);
}

}  // namespace
#endif

void Host_CheckLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
    // Buffered output is written once, here, not again by the copy.
    fflush(nullptr);
    int report[2];
    if (pipe(report) != 0) FailCheck("no pipe for its report");
    const pid_t copy = fork();
    if (copy == 0) {
        close(report[0]);
        if (dup2(report[1], STDERR_FILENO) < 0) _exit(EXIT_FAILURE);
        close(report[1]);
        // Reports and ends with the sanitizer's exit code on a leak.
        __lsan_do_leak_check();
        _exit(0);
    }
    close(report[1]);
    if (copy < 0) FailCheck("no process for it");
    PassOnReport(report[0]);
    close(report[0]);
    int status = 0;
    pid_t ended;
    do ended = waitpid(copy, &status, 0);
    while (ended < 0 && errno == EINTR);
    if (ended != copy) FailCheck("its process could not be waited for");
    // The process ends as the check would have ended it.
    const int code = ExitCodeOf(status);
    if (code != 0) _exit(code);
#endif
}
