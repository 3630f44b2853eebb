#include "host/Environment.h"

#include <signal.h>
#include <unistd.h>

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

extern "C" void MarkStopSignal(int signalNumber) { s_stopSignal = signalNumber; }

constexpr int kStopSignals[] = {SIGTERM, SIGINT};
// What the process did with each stop signal before the run caught it.
struct sigaction s_before[std::size(kStopSignals)];
bool s_caught = false;

}  // namespace

void Host_CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = MarkStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &action, s_caught ? nullptr : &s_before[i]);
    s_caught = true;
}

void Host_ReleaseStopSignals() {
    if (!s_caught) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &s_before[i], nullptr);
    s_caught = false;
    s_stopSignal = 0;
}

int Host_StopSignal() { return s_stopSignal; }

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
