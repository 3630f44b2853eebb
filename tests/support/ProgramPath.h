// Finding a program by name along PATH, as a shell would.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace xrun {

// The program's full path; empty when no folder on PATH holds it.
inline std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

}  // namespace xrun
