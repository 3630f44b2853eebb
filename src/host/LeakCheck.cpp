#include "host/LeakCheck.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sanitizer/lsan_interface.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The checker's note for each thread the copy does not have: the driver's
// threads, left behind by design.
constexpr std::string_view kThreadLeftBehind = "was not suspended. False leaks are possible.";

// How long the check may take before it is taken for hung. A clean check
// takes a second or so; reading the debug information for a report of a
// sanitized build has taken well over 15 s on a machine busy many times over.
// The environment variable KORVANE_LEAK_CHECK_SECONDS sets another limit
// (1 to 3600 s).
constexpr long kDefaultLimitSeconds = 300;

// How long to look for a moment when the other threads are all asleep, and
// the time each of them must have slept through.
constexpr double kQuietSearchSeconds = 2.0;
constexpr long kQuietIntervalMicroseconds = 5000;

long LimitSeconds() {
    const char* text = getenv("KORVANE_LEAK_CHECK_SECONDS");
    if (!text || !*text) return kDefaultLimitSeconds;
    char* end = nullptr;
    errno = 0;
    const long seconds = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds < 1 || seconds > 3600) return kDefaultLimitSeconds;
    return seconds;
}

double Now() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

void Pause(long microseconds) {
    timespec pause = {microseconds / 1000000, (microseconds % 1000000) * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix((size_t)written);
    }
}

// The whole of a small file, "" when it cannot be read.
std::string ReadSmallFile(const char* path) {
    std::string text;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, (size_t)got);
    }
    close(fd);
    return text;
}

// The number after the field's name in /proc's status text, -1 if missing.
long long StatusNumber(const std::string& status, const char* field) {
    const size_t at = status.find(field);
    if (at == std::string::npos) return -1;
    return strtoll(status.c_str() + at + strlen(field), nullptr, 10);
}

struct ThreadNote {
    long id;
    char state;  // as /proc has it: 'S' asleep, 'R' running, 'D' in the kernel, ...
    long long switches;  // times it has left the processor, by choice or not

    bool operator==(const ThreadNote&) const = default;
};

// The other threads of the process as they are now, by id. Empty when /proc
// cannot be read.
std::vector<ThreadNote> OtherThreads() {
    std::vector<ThreadNote> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return threads;
    const long self = (long)gettid();
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long id = strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || id == self) continue;
        const std::string path = "/proc/self/task/" + std::to_string(id) + "/status";
        const std::string status = ReadSmallFile(path.c_str());
        const size_t state = status.find("State:");
        if (state == std::string::npos) continue;  // ended meanwhile
        const size_t letter = status.find_first_not_of(" \t", state + 6);
        threads.push_back({id, letter == std::string::npos ? '?' : status[letter],
                           StatusNumber(status, "\nvoluntary_ctxt_switches:") +
                               StatusNumber(status, "\nnonvoluntary_ctxt_switches:")});
    }
    closedir(tasks);
    std::sort(threads.begin(), threads.end(), [](const ThreadNote& a, const ThreadNote& b) { return a.id < b.id; });
    return threads;
}

// Waits for a moment when every other thread has slept through a short
// interval: blocked in the kernel on a wait of its own, not part-way through
// an allocation, so it holds none of the allocator's or the checker's locks,
// which the copy would otherwise find taken forever. (The sanitizer's locks
// are held only while running or while the kernel maps memory, never across
// such a sleep.) The threads left by then are the GL driver's workers, idle
// since the run shut down. Gives up after a while: the time limit on the copy
// still catches a copy that hangs.
void WaitForQuietThreads() {
    const double giveUp = Now() + kQuietSearchSeconds;
    do {
        const std::vector<ThreadNote> before = OtherThreads();
        Pause(kQuietIntervalMicroseconds);
        const std::vector<ThreadNote> after = OtherThreads();
        const bool allAsleep = std::all_of(after.begin(), after.end(), [](const ThreadNote& thread) {
            return thread.state == 'S' || thread.state == 'Z';
        });
        if (allAsleep && before == after) return;
    } while (Now() < giveUp);
}

// Passes what the checking copy writes on to standard error, line by line,
// without its notes on the threads left behind.
class ReportPasser {
public:
    void Take(const char* bytes, size_t size) {
        pending_.append(bytes, size);
        size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            Pass(std::string_view(pending_.data(), end + 1));
            pending_.erase(0, end + 1);
        }
    }
    void Finish() {
        Pass(pending_);
        pending_.clear();
    }

private:
    static void Pass(std::string_view line) {
        if (line.find(kThreadLeftBehind) == std::string_view::npos) WriteAll(STDERR_FILENO, line);
    }
    std::string pending_;
};

// Reads what is in the pipe now. Answers false once the pipe has closed or
// failed, or (when `wait`) when nothing came within `waitMilliseconds`.
bool ReadReport(int from, int waitMilliseconds, ReportPasser* passer) {
    pollfd ready = {from, POLLIN, 0};
    const int events = poll(&ready, 1, waitMilliseconds);
    if (events < 0) return errno == EINTR;
    if (events == 0) return true;
    char buffer[4096];
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0) return errno == EINTR || errno == EAGAIN;
    if (got == 0) return false;
    passer->Take(buffer, (size_t)got);
    return true;
}

enum class CopyEnd { ENDED, HUNG, LOST };

// Passes on the copy's report while waiting for the copy to end, until the
// deadline, and stops it then. `status` says how it ended when it did.
CopyEnd FollowCopy(pid_t copy, int from, double deadline, int* status) {
    ReportPasser passer;
    bool open = true;
    CopyEnd end = CopyEnd::HUNG;
    for (;;) {
        const pid_t waited = waitpid(copy, status, WNOHANG);
        if (waited == copy) end = CopyEnd::ENDED;
        if (waited < 0 && errno != EINTR) end = CopyEnd::LOST;
        if (end != CopyEnd::HUNG || Now() >= deadline) break;
        if (open) {
            open = ReadReport(from, 100, &passer);
        } else {
            Pause(10000);
        }
    }
    if (end == CopyEnd::HUNG) {
        kill(copy, SIGKILL);
        while (waitpid(copy, status, 0) < 0 && errno == EINTR) {
        }
    }
    // What the copy wrote before it ended is all in the pipe now; a process
    // it left behind may hold the pipe open, so take only what is there.
    fcntl(from, F_SETFL, fcntl(from, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        passer.Take(buffer, (size_t)got);
    }
    passer.Finish();
    return end;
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
    const long limitSeconds = LimitSeconds();
    // Buffered output is written once, here, not again by the copy.
    fflush(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) FailCheck("no pipe for its report");
    WaitForQuietThreads();
    const pid_t parent = getpid();
    // _Fork runs no fork handlers: nothing of the libraries' runs here, in a
    // parent whose other threads may hold their locks, and nothing in the
    // copy, which calls only system calls and the checker.
    const pid_t copy = _Fork();
    if (copy == 0) {
        // The copy ends with this process, and with the signals that would
        // stop it (this process only marks them).
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(EXIT_FAILURE);
        signal(SIGTERM, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        close(report[0]);
        if (dup2(report[1], STDERR_FILENO) < 0) _exit(EXIT_FAILURE);
        close(report[1]);
        // Reports and ends with the sanitizer's exit code on a leak.
        __lsan_do_leak_check();
        _exit(0);
    }
    close(report[1]);
    if (copy < 0) FailCheck("no process for it");
    int status = 0;
    const CopyEnd end = FollowCopy(copy, report[0], Now() + (double)limitSeconds, &status);
    close(report[0]);
    if (end == CopyEnd::LOST) FailCheck("its process could not be waited for");
    if (end == CopyEnd::HUNG) {
        fprintf(stderr,
                "The leak check failed: it did not end within %ld s, so its process was stopped and this run "
                "fails (KORVANE_LEAK_CHECK_SECONDS sets another limit).\n",
                limitSeconds);
        _exit(EXIT_FAILURE);
    }
    // The process ends as the check would have ended it.
    const int code = ExitCodeOf(status);
    if (code != 0) _exit(code);
#endif
}
