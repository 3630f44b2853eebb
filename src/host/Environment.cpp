#include "host/Environment.h"

#include <signal.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

const char* Host_GetEnvironmentVariable(const char* name) {
    return name ? getenv(name) : nullptr;
}

namespace {

volatile sig_atomic_t s_stopSignal = 0;

extern "C" void MarkStopSignal(int signalNumber) { s_stopSignal = signalNumber; }

}  // namespace

void Host_CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = MarkStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGINT}) sigaction(signalNumber, &action, nullptr);
}

int Host_StopSignal() { return s_stopSignal; }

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
