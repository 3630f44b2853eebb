// File-name dialogs over zenity's file chooser, run as a child process with
// an argument vector: no shell ever reads the filter, the name or the title.
#include "host/Dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Shows a file chooser for open and save requests and gives back the chosen path, or nothing when
// there is no display, the chooser fails or no path is printed. Both entry points go through
// ShowChooser, which has the filter, name, folder and title turned into an argument list, passes
// it to RunChooser and, for a save, completes a name without an extension. The call blocks until
// the child has closed its output and ended.
extern char** environ;

namespace {

const char* const CHOOSER = "zenity";

std::string Text(const char* s) { return s ? s : ""; }

std::vector<std::string> SplitAtBars(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = filter.find('|', start);
        // Without a further bar the count is npos - start, which substr cuts to the end of the
        // text; an empty filter therefore gives one empty part.
        parts.push_back(filter.substr(start, bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

// "*.png;*.jpg" lists patterns apart with ";", the chooser with blanks.
std::string ChooserPatterns(std::string patterns) {
    for (char& c : patterns) {
        if (c == ';') c = ' ';
    }
    return patterns;
}

std::string InitialFile(const std::string& fileName, const std::string& folder) {
    // An absolute name wins over the folder. With an empty name the result is the folder ending in
    // '/', so "/tmp" gives "/tmp/".
    if (folder.empty() || (!fileName.empty() && fileName[0] == '/')) return fileName;
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path + fileName;
}

bool HasExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot counts only past the first character of the last component: "/a/.rc" (slash 2, dot 3)
    // and "/a.b/c" (slash 4, dot 2) both have no extension.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// Runs the chooser and reads what it prints; nothing unless it ends well.
std::optional<std::string> RunChooser(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // These pointers borrow the strings' own buffers, so the arguments must stay unchanged until
    // the spawn returns.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of the chooser; the copy that dup2 places on
    // descriptor 1 stays open there.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report the end of
    // the output.
    close(out[1]);
    if (spawned != 0) {  // the chooser is not installed
        close(out[0]);
        return std::nullopt;
    }

    std::string printed;
    char chunk[4096];
    for (;;) {
        // The pipe is drained before waitpid, since a child blocked on a full pipe would never
        // exit.
        ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n > 0) {
            printed.append(chunk, (size_t)n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;  // cancelled or missing
    // Only one newline goes, so a file name that itself ends in one keeps it.
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    if (printed.empty()) return std::nullopt;
    return printed;
}

std::optional<std::string> ShowChooser(bool save, const char* filter, const char* fileName, const char* folder,
                                       const char* title) {
    if (!Host_HasDisplay()) return std::nullopt;
    std::optional<std::string> chosen = RunChooser(FileDialog_ChooserArguments(save, filter, fileName, folder, title));
    if (save && chosen && !HasExtension(*chosen)) {
        std::string extension = FileDialog_DefaultExtension(filter);
        if (!extension.empty()) *chosen += "." + extension;
    }
    return chosen;
}

}  // namespace

std::string FileDialog_DefaultExtension(const char* filter) {
    std::string text = Text(filter);
    size_t bar = text.find('|');
    if (bar == std::string::npos) return "";
    size_t dot = text.find('.', bar + 1);
    if (dot == std::string::npos) return "";
    size_t end = text.find_first_of("|;", dot + 1);
    // For "Images|*.png;*.jpg" the dot is at 8 and the end at 12, so three characters remain:
    // "png".
    std::string extension = text.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (extension.find_first_of("*?") != std::string::npos) return "";
    return extension;
}

std::vector<std::string> FileDialog_ChooserArguments(bool save, const char* filter, const char* fileName,
                                                     const char* folder, const char* title) {
    // Built from a list: gcc 12's Release build misreads a push_back of a
    // literal past the short-string size as writing outside the string.
    std::vector<std::string> arguments = save ? std::vector<std::string>{CHOOSER, "--file-selection", "--save",
                                                                         "--confirm-overwrite"}
                                              : std::vector<std::string>{CHOOSER, "--file-selection"};
    // Joining the value with "=" keeps a title that starts with "-" from being read as an option.
    if (!Text(title).empty()) arguments.push_back("--title=" + Text(title));
    std::string initial = InitialFile(Text(fileName), Text(folder));
    if (!initial.empty()) arguments.push_back("--filename=" + initial);
    std::vector<std::string> parts = SplitAtBars(Text(filter));
    // Parts go in pairs of description and patterns; a last part without a partner is ignored, so
    // a filter without bars adds no argument.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& description = parts[i];
        std::string patterns = ChooserPatterns(parts[i + 1]);
        if (patterns.empty()) continue;
        arguments.push_back("--file-filter=" + (description.empty() ? patterns : description) + " | " + patterns);
    }
    return arguments;
}

std::optional<std::string> FileDialog_Open(const char* filter, const char* fileName, const char* folder,
                                           const char* title) {
    return ShowChooser(false, filter, fileName, folder, title);
}

std::optional<std::string> FileDialog_Save(const char* filter, const char* fileName, const char* folder,
                                           const char* title) {
    return ShowChooser(true, filter, fileName, folder, title);
}
