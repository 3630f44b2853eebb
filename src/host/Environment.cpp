#include "host/Environment.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

const char* Host_GetEnvironmentVariable(const char* name) {
    return name ? getenv(name) : nullptr;
}

namespace {

volatile sig_atomic_t s_stopSignal = 0;
// Posted by the handler (sem_post is safe there); the watchdog waits on it.
sem_t s_stopPosted;
std::atomic<uint64_t> s_stopProgress{0};
std::atomic<bool> s_runEnded{false};
// Counts the runs started in this process; the handler notes the run a
// signal came in, so that the watchdog never holds a later run to it (a run
// in the tests' own process can end, and the next begin, within the grace).
std::atomic<uint64_t> s_runNumber{0};
std::atomic<uint64_t> s_signalledRun{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "read and written in a signal handler");

extern "C" void MarkStopSignal(int signalNumber) {
    const int saved = errno;
    s_stopSignal = signalNumber;
    s_signalledRun.store(s_runNumber.load(std::memory_order_relaxed), std::memory_order_relaxed);
    sem_post(&s_stopPosted);
    errno = saved;
}

[[noreturn]] void EndStoppedProcess() {
    const int signalNumber = s_stopSignal;
    char line[200];
    const int length = snprintf(line, sizeof line,
                                "korvane: stopped by signal %d: the game did not end within %d s (it waited in "
                                "a dialog, a debugger hold or a built-in)\n",
                                signalNumber, STOP_SIGNAL_GRACE_SECONDS);
    if (length > 0) Host_WriteStandardErrorNow(line);
    Host_ExitNow(128 + signalNumber);
}

// Ends the process when, after a stop signal, the run neither ends nor takes
// a step towards its end within the grace: it waits where no one reads the
// mark. Runs outside the handler, so it may format and write.
void WatchStopSignal() {
    for (;;) {
        if (sem_wait(&s_stopPosted) != 0) continue;
        const uint64_t run = s_signalledRun.load();
        uint64_t seen = s_stopProgress.load();
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(STOP_SIGNAL_GRACE_SECONDS));
            if (s_runNumber.load() != run || s_runEnded.load()) break;
            const uint64_t now = s_stopProgress.load();
            if (now == seen) EndStoppedProcess();
            seen = now;
        }
    }
}

constexpr int kStopSignals[] = {SIGTERM, SIGINT};
// What the process did with each stop signal before the run caught it.
struct sigaction s_before[std::size(kStopSignals)];
// And with SIGXFSZ: a write past the file-size limit would end the process
// without a word; ignored, the write fails with EFBIG and is told as a
// failed write like any other.
struct sigaction s_fileSizeBefore;
bool s_caught = false;

}  // namespace

void Host_CatchStopSignals() {
    static const bool s_watching = [] {
        sem_init(&s_stopPosted, 0, 0);
        std::thread(WatchStopSignal).detach();
        return true;
    }();
    (void)s_watching;
    ++s_runNumber;
    s_runEnded = false;
    struct sigaction action = {};
    action.sa_handler = MarkStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, s_caught ? nullptr : &s_before[i]);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, s_caught ? nullptr : &s_fileSizeBefore);
    s_caught = true;
}

void Host_ReleaseStopSignals() {
    if (!s_caught) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &s_before[i], nullptr);
    sigaction(SIGXFSZ, &s_fileSizeBefore, nullptr);
    s_caught = false;
    s_stopSignal = 0;
}

int Host_StopSignal() { return s_stopSignal; }

void Host_NoteStopProgress() { ++s_stopProgress; }

void Host_RunEnded() { s_runEnded = true; }

void (*g_FaultHandler)(HostFault fault) = nullptr;

namespace {

extern "C" void TellFault(int signalNumber) {
    switch (signalNumber) {
    case SIGBUS: g_FaultHandler(HostFault::BUS); break;
    case SIGFPE: g_FaultHandler(HostFault::ARITHMETIC); break;
    case SIGILL: g_FaultHandler(HostFault::INSTRUCTION); break;
    default: g_FaultHandler(HostFault::MEMORY); break;
    }
}

}  // namespace

void Host_CatchFaults() {
    if (!g_FaultHandler) return;
    struct sigaction action = {};
    action.sa_handler = TellFault;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signalNumber, &action, nullptr);
}

void Host_WriteStandardOutputNow(const char* bytes, size_t length) {
    [[maybe_unused]] ssize_t written = write(STDOUT_FILENO, bytes, length);
}

void Host_WriteStandardErrorNow(const char* text) {
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, strlen(text));
}

void Host_ExitNow(int code) { _exit(code); }

std::string Host_ProcessCommandLine() {
    std::string line;
    if (FILE* f = fopen("/proc/self/cmdline", "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) line.append(chunk, n);
        fclose(f);
    }
    for (char& c : line) {
        if (c == '\0') c = ' ';
    }
    return line;
}

namespace {

// The first line of a file, without surrounding white space; empty when the
// file cannot be read.
std::string FirstLine(const char* path) {
    std::string line;
    if (FILE* f = fopen(path, "rb")) {
        char buffer[256];
        if (fgets(buffer, sizeof buffer, f)) line = buffer;
        fclose(f);
    }
    while (!line.empty() && isspace((unsigned char)line.back())) line.pop_back();
    return line;
}

std::string ReadMachineIdentifier() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = FirstLine(path);
        if (!id.empty()) return id;
    }
    return "NOT SUPPORTED";
}

}  // namespace

const char* GetMachineIdentifier() {
    static const std::string id = ReadMachineIdentifier();
    return id.c_str();
}

const char* Host_ProgramPath() {
    static const std::string path = [] {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::string() : self.string();
    }();
    return path.c_str();
}
