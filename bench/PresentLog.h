// The moments a program presents its frames, as the present clock (a small
// library loaded ahead of SDL) writes them on a pipe, and the processor time
// a process or its main thread has used, read from /proc.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/XServer.h"

// Reads the moments off the pipe until the program closes it.
class PresentLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit PresentLog(int fd) : m_fd(fd), m_reader([this] { Read(); }) {}
    ~PresentLog() {
        if (m_reader.joinable()) m_reader.join();
        close(m_fd);
    }
    // The present moments in [from, to).
    std::vector<Clock::time_point> Between(Clock::time_point from, Clock::time_point to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Clock::time_point> out;
        for (const auto& moment : m_moments)
            if (moment >= from && moment < to) out.push_back(moment);
        return out;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_moments.size();
    }
    void Finish() {
        if (m_reader.joinable()) m_reader.join();
    }

private:
    void Read() {
        int64_t nanoseconds[256];
        size_t pending = 0;  // bytes of a moment split across reads
        auto* bytes = reinterpret_cast<char*>(nanoseconds);
        for (;;) {
            const ssize_t got = read(m_fd, bytes + pending, sizeof nanoseconds - pending);
            if (got <= 0) return;
            pending += size_t(got);
            const size_t whole = pending / sizeof(int64_t);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (size_t k = 0; k < whole; ++k)
                    m_moments.push_back(Clock::time_point(std::chrono::nanoseconds(nanoseconds[k])));
            }
            pending -= whole * sizeof(int64_t);
            std::memmove(bytes, bytes + whole * sizeof(int64_t), pending);
        }
    }

    int m_fd;
    std::mutex m_mutex;
    std::vector<Clock::time_point> m_moments;
    std::thread m_reader;
};

// Processor time a process has used, user and system, all its threads.
// With a thread, that thread's alone (the main thread's id is the process's).
inline double CpuSeconds(pid_t pid, pid_t thread = 0) {
    const std::string path = "/proc/" + std::to_string(pid) + (thread ? "/task/" + std::to_string(thread) : "") + "/stat";
    FILE* stat = fopen(path.c_str(), "r");
    if (!stat) return 0;
    char line[1024];
    const bool read = fgets(line, sizeof line, stat) != nullptr;
    fclose(stat);
    // The fields after the program's name, which closes with the last ')'.
    const char* after = read ? strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    if (!after || sscanf(after + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return 0;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}


// A program started in a window on the X server with the present clock
// loaded ahead of SDL: what it presents is written on `fd`, whose other end
// the clock writes to under the environment name `fdName`
// (KORVANE_PRESENT_FD, or KORVANE_FIRST_PRESENT_FD for the first present's
// report). Quiet; audio to OpenAL Soft's null output. The pid is 0 or less
// when it did not start (fd is then -1 too when no pipe was made).
struct ProgramOnX {
    pid_t pid = -1;
    int fd = -1;
};
inline ProgramOnX StartWithPresentClock(const xrun::XServer& server, const std::string& program,
                                        const std::vector<std::string>& arguments, const char* fdName,
                                        std::vector<std::pair<std::string, std::string>> settings = {}) {
    ProgramOnX started;
    int fds[2];
    if (pipe(fds) != 0) return started;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    settings.insert(settings.end(), {{"DISPLAY", server.name},
                                     {"SDL_VIDEODRIVER", "x11"},
                                     {"ALSOFT_DRIVERS", "null"},
                                     {"LD_PRELOAD", KORVANE_PRESENT_CLOCK},
                                     {fdName, std::to_string(fds[1])}});
    started.pid = xrun::Spawn(program, arguments, xrun::EnvironmentWith(settings), true);
    close(fds[1]);
    started.fd = fds[0];
    return started;
}
