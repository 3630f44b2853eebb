/*
 * Starts child programs with posix_spawnp, tells whether they still run, and looks programs up on
 * PATH. The ids of started children are kept in g_children, and each change to that list is made
 * under its lock. A child leaves the list when Host_ProgramRunning finds it ended or when the next
 * Host_StartProgram sweeps the list.
 */
#include "host/Process.h"

#include "host/Environment.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace {

// Children nobody waits for are reaped at the next start, so none lingers as
// a zombie for long.
std::mutex g_childrenLock;
std::vector<pid_t> g_children;

void ReapEnded() {
    std::lock_guard<std::mutex> hold(g_childrenLock);
    // waitpid gives 0 only for a child that still runs. An id it has just reaped, or one it no
    // longer knows (-1), is dropped.
    g_children.erase(std::remove_if(g_children.begin(), g_children.end(),
                                    [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; }),
                     g_children.end());
}

bool IsRunnableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

int64_t Host_StartProgram(const std::vector<std::string>& arguments, const char* folder) {
    if (arguments.empty() || arguments[0].empty()) return -1;
    ReapEnded();
    std::vector<char*> argv;
    // The pointers borrow the caller's strings, which outlive the spawn call; the cast only meets
    // its older signature.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (folder && *folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t child = -1;
    // Gives the error number itself rather than -1 with errno, so any value but 0 means that no
    // child was started.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    std::lock_guard<std::mutex> hold(g_childrenLock);
    g_children.push_back(child);
    return child;
}

bool Host_ProgramRunning(int64_t child) {
    if (child <= 0) return false;
    int status = 0;
    pid_t ended = waitpid((pid_t)child, &status, WNOHANG);
    if (ended == 0) return true;
    // An interrupted call says nothing about the child, so it counts as running; other failures,
    // such as a child already reaped, count as ended.
    if (ended < 0 && errno == EINTR) return true;
    std::lock_guard<std::mutex> hold(g_childrenLock);
    g_children.erase(std::remove(g_children.begin(), g_children.end(), (pid_t)child), g_children.end());
    return false;
}

bool Host_IsRunnableProgram(const char* name) {
    if (!name || !*name) return false;
    if (strchr(name, '/')) return IsRunnableFile(name);
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t colon = folders.find(':', start);
        // On the last entry colon is npos, and substr clips the huge length to the end of the
        // text. An empty entry means the current folder: "/a::/b" tries /a, then ".", then /b.
        std::string folder = folders.substr(start, colon - start);
        if (folder.empty()) folder = '.';
        if (IsRunnableFile(folder + "/" + name)) return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

void Host_EndProcess(int exitCode) {
    fflush(nullptr);
    Host_ExitNow(exitCode);
}
