// Running the program in a window on an X server of its own (Xvfb): start
// the server, spawn the program on it, read screen pixels back, find the
// window and wait for the program's exit.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ProgramPath.h"

extern char** environ;

namespace xrun {

// Generous: a sanitized program drawing on the software rasteriser.
constexpr auto X_PATIENCE = std::chrono::seconds(180);

// A quiet program's standard output and error go to /dev/null.
inline pid_t Spawn(const std::string& program, std::vector<std::string> arguments, std::vector<std::string> environment,
                   bool quiet = false) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (quiet) {
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    return failed ? -1 : pid;
}

// This process's environment with the named variables replaced.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : settings) replaced |= entry.rfind(name + "=", 0) == 0;
        if (!replaced) out.push_back(entry);
    }
    for (const auto& [name, value] : settings) out.push_back(name + "=" + value);
    return out;
}

inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + X_PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// An X server on a display it chose itself, ended with the test.
class XServer {
public:
    bool Start(const std::string& program, int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        m_pid = Spawn(program, {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-br"},
                      EnvironmentWith({}));
        close(fds[1]);
        // The server writes its display number once it accepts clients: on
        // a busy machine that can take long, so the wait is the tests' patience.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c;
        const auto deadline = std::chrono::steady_clock::now() + X_PATIENCE;
        while (m_pid > 0 && std::chrono::steady_clock::now() < deadline) {
            const int ready_count = poll(&ready, 1, 1000);
            if (ready_count < 0 && errno != EINTR) break;
            if (ready_count <= 0) continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) fprintf(stderr, "%s gave no display number\n", program.c_str());
        if (number.empty()) return false;
        name = ":" + number;
        connection = XOpenDisplay(name.c_str());
        // A window can go between listing it and asking for its attributes;
        // Xlib's own handler would end the test process then, leaving the
        // game it started running.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return connection != nullptr;
    }
    ~XServer() {
        if (connection) XCloseDisplay(connection);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string name;
    Display* connection = nullptr;

private:
    pid_t m_pid = -1;
};

// The screen pixel at (x, y) as 0xRRGGBB.
inline uint32_t ScreenPixel(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFu;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
}

inline bool Near(uint32_t pixel, uint32_t expected, int tolerance = 12) {
    for (int shift : {0, 8, 16})
        if (std::abs(int(pixel >> shift & 0xFF) - int(expected >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// The first viewable top-level window that satisfies wanted, or None.
inline Window FindViewableWindow(Display* display, const std::function<bool(const XWindowAttributes&)>& wanted) {
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned k = 0; k < count && found == None; ++k) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[k], &attributes) && attributes.map_state == IsViewable &&
            wanted(attributes))
            found = children[k];
    }
    if (children) XFree(children);
    return found;
}

// The viewable top-level window of the given size: its top-left corner on
// the screen (and the window itself).
inline bool FindWindowOfSize(Display* display, int width, int height, int* x, int* y, Window* window = nullptr) {
    const Window found = FindViewableWindow(
        display, [&](const XWindowAttributes& a) { return a.width == width && a.height == height; });
    Window child;
    if (found == None || !XTranslateCoordinates(display, found, DefaultRootWindow(display), 0, 0, x, y, &child))
        return false;
    if (window) *window = found;
    return true;
}

// The exit code once the program ends; -1 when it does not end in time.
inline int ExitCode(pid_t pid) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace xrun
