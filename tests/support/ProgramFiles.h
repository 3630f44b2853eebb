// Files a test or benchmark program finds beside itself. The build names
// each one (KORVANE_BINARY, KORVANE_TEST_DATA, ...) by its path relative to
// the program's folder, through KORVANE_PROGRAM_FILE, so a program's compile
// lines are the same wherever the tree is checked out and the compiler cache
// serves every checkout alike. The build includes this header first in every
// source of those programs.
#pragma once
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>

namespace korvane_test {

// The full path of a file named relative to this program's folder; the text
// lives as long as the program.
inline const char* ProgramFile(const char* relative) {
    static std::mutex lock;
    static std::map<std::string, std::string> found;
    std::lock_guard<std::mutex> hold(lock);
    auto [entry, added] = found.try_emplace(relative);
    if (added) {
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        const std::string program = length > 0 ? std::string(self, size_t(length)) : std::string();
        const size_t slash = program.find_last_of('/');
        const std::string joined = (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/" +
                                   relative;
        char resolved[PATH_MAX];
        entry->second = realpath(joined.c_str(), resolved) ? std::string(resolved) : joined;
    }
    return entry->second.c_str();
}

}  // namespace korvane_test

#define KORVANE_PROGRAM_FILE(relative) (::korvane_test::ProgramFile(relative))
