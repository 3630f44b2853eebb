// POSIX implementation of the plain file access.
#include "host/FileSystem.h"

#include <cstdint>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <signal.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>


bool Host_FileExists(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(path, R_OK) == 0;
}

std::string Host_WhyNotReadableFile(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR || !path ? "not found" : strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? "permission denied" : strerror(errno);
    close(fd);
    return "";
}

bool Host_DirectoryExists(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Host_ReadFileHead(const char* path, void* out, size_t room, size_t* got, int64_t* fileSize) {
    *got = 0;
    *fileSize = 0;
    if (!path) return false;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    while (ok && *got < room) {
        ssize_t n = read(fd, (uint8_t*)out + *got, room - *got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        *got += (size_t)n;
    }
    close(fd);
    if (ok) *fileSize = st.st_size;
    return ok;
}

uint8_t* Host_ReadWholeFile(const char* path, int64_t* length, const HostBlockAllocator& allocator) {
    if (length) *length = 0;
    if (!path) return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    int64_t total = st.st_size;
    // One spare byte keeps an empty file's block non-null.
    uint8_t* bytes = (uint8_t*)allocator.allocate((size_t)total + 1);
    if (!bytes) {
        close(fd);
        return nullptr;
    }
    int64_t got = 0;
    while (got < total) {
        ssize_t n = read(fd, bytes + got, (size_t)(total - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    close(fd);
    if (got != total) {
        allocator.release(bytes);
        return nullptr;
    }
    if (length) *length = total;
    return bytes;
}

namespace {

// The file a write to the path replaces: the target of a symbolic link, so
// that the link stays a link; the path itself otherwise.
std::string ReplacedFile(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

bool WriteAll(int fd, const void* bytes, size_t length) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        const ssize_t wrote = write(fd, at, length);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        length -= (size_t)wrote;
    }
    return true;
}

// A device or a pipe is written, not replaced.
bool WriteInPlace(const char* path, const void* bytes, size_t length) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, bytes, length);
    return close(fd) == 0 && ok;
}

constexpr const char kTemporaryMark[] = ".kvtmp";
constexpr size_t kTemporaryNameLimit = 200;  // the temporary's name must stay under the name limit

// The part of a temporary's name before its mark: "." and the file's name,
// or "." alone for a name too long to carry.
std::string TemporaryStem(const std::string& name) { return "." + (name.size() > kTemporaryNameLimit ? "" : name); }

// A new file beside the target, made as fopen would make it (0666 less the
// umask) and hidden by a leading dot; its path in *temporary, -1 on failure.
int CreateFileBeside(const std::string& target, std::string* temporary) {
    static std::atomic<uint32_t> s_counter{0};
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = folder + TemporaryStem(name) + kTemporaryMark + std::to_string(getpid()) + "_" +
                     std::to_string(s_counter++);
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A replaced file keeps its permissions.
bool KeepMode(int fd, const std::string& target) {
    struct stat st;
    return stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, st.st_mode & 07777) == 0;
}

// Makes the rename itself last: the folder's entry is flushed too.
void FlushFolderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// False with the reason of errno.
bool Fail(std::string* failure, int error) {
    if (failure) *failure = strerror(error);
    return false;
}

// A regular file its owner may not write: the user's mark that it stays as
// it is, which a rename over it would ignore (and root's rights too).
bool IsReadOnlyFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

std::string FolderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id a temporary's name carries after its stem: the name is
// stem, mark, digits, '_', digits and nothing else; 0 when it is not one.
pid_t TemporaryOwner(const std::string& entry, const std::string& stem) {
    const std::string head = stem + kTemporaryMark;
    if (entry.size() <= head.size() || entry.compare(0, head.size(), head) != 0) return 0;
    const char* at = entry.c_str() + head.size();
    char* end = nullptr;
    errno = 0;
    const long long pid = strtoll(at, &end, 10);
    if (end == at || *end != '_' || errno != 0 || pid <= 0 || pid > INT_MAX) return 0;
    const char* counter = end + 1;
    if (!*counter) return 0;
    for (const char* c = counter; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    return (pid_t)pid;
}

// The stem a temporary of some file of the folder carries: "." and the name
// up to the mark (the last one, as a file's own name may hold the mark).
std::string StemOf(const std::string& entry) {
    const size_t mark = entry.rfind(kTemporaryMark);
    return entry.size() > 1 && entry[0] == '.' && mark != std::string::npos && mark > 0 ? entry.substr(0, mark)
                                                                                         : std::string();
}

bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

// A temporary of ours that no running process is still writing: a plain
// file (not a link) of this user whose writer has ended.
bool IsStaleTemporary(const std::string& path, pid_t owner, bool ownStale) {
    struct stat st;
    if (owner <= 0 || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    if (owner == getpid()) return ownStale;
    return !ProcessRuns(owner);
}

constexpr int kTreeDepthLimit = 32;

int RemoveStaleIn(const std::string& folder, const char* name, bool wholeTree, bool ownStale, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> entries;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) entries.emplace_back(entry->d_name);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string& entry : entries) {
        const std::string path = folder + "/" + entry;
        const std::string stem = name ? TemporaryStem(name) : StemOf(entry);
        const pid_t owner = stem.empty() ? 0 : TemporaryOwner(entry, stem);
        if (owner > 0) {
            if (IsStaleTemporary(path, owner, ownStale) && unlink(path.c_str()) == 0) ++removed;
            continue;
        }
        struct stat st;
        if (wholeTree && depth < kTreeDepthLimit && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            removed += RemoveStaleIn(path, name, wholeTree, ownStale, depth + 1);
    }
    return removed;
}

}  // namespace

int Host_RemoveStaleTemporaries(const char* folder, const char* name, bool wholeTree) {
    if (!folder || !*folder) return 0;
    // A whole-tree sweep runs at start-up, before this process writes
    // anything: a temporary carrying its id is a dead process's.
    return RemoveStaleIn(folder, name, wholeTree, wholeTree, 0);
}

bool Host_CanWriteFile(const char* path, std::string* failure) {
    if (!path || !*path) return Fail(failure, ENOENT);
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(failure, EISDIR);
        if (!S_ISREG(st.st_mode)) return access(path, W_OK) == 0 || Fail(failure, errno);
    }
    const std::string target = ReplacedFile(path);
    if (IsReadOnlyFile(target)) return Fail(failure, EACCES);
    // The write makes a file beside the target: the proof is making one.
    std::string temporary;
    const int fd = CreateFileBeside(target, &temporary);
    if (fd < 0) return Fail(failure, errno);
    close(fd);
    unlink(temporary.c_str());
    return true;
}

// The bytes go to a new file beside the old one, reach the disk, and are
// renamed over it: a crash at any moment leaves either the old file or the
// new one whole, never a cut one. The temporaries that killed writes of the
// same file left are removed.
bool Host_WriteFile(const char* path, const void* bytes, size_t length, std::string* failure) {
    if (!path || !*path || (length > 0 && !bytes)) return Fail(failure, EINVAL);
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return Fail(failure, EISDIR);
        return WriteInPlace(path, bytes, length) || Fail(failure, errno);
    }
    const std::string target = ReplacedFile(path);
    if (IsReadOnlyFile(target)) return Fail(failure, EACCES);
    RemoveStaleIn(FolderPart(target), NamePart(target).c_str(), false, false, 0);
    std::string temporary;
    const int fd = CreateFileBeside(target, &temporary);
    if (fd < 0) return Fail(failure, errno);
    bool ok = WriteAll(fd, bytes, length) && KeepMode(fd, target) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return Fail(failure, error ? error : EIO);
    }
    FlushFolderOf(target);
    return true;
}

std::string Host_DirectoryOf(const char* path) {
    if (!path) return {};
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, (size_t)(slash - path)) : std::string();
}

std::string Host_CurrentDirectory() {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool Host_ReadFileInPieces(const char* path, void (*feed)(void* context, const void* bytes, size_t length),
                           void* context) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    uint8_t piece[2048];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(fd, piece, sizeof piece);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        feed(context, piece, (size_t)got);
    }
    close(fd);
    return ok;
}

std::string Host_FullPath(const char* name) {
    if (!name) return {};
    std::string joined = name[0] == '/' ? std::string(name) : Host_CurrentDirectory() + "/" + name;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= joined.size()) {
        size_t slash = joined.find('/', i);
        if (slash == std::string::npos) slash = joined.size();
        std::string part = joined.substr(i, slash - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = slash + 1;
    }
    std::string full;
    for (const std::string& part : parts) full += "/" + part;
    return full.empty() ? "/" : full;
}

std::string Host_CanonicalPath(const std::string& path) {
    // Walk up to the deepest part that exists, resolve it, put the rest back.
    std::string existing = path.empty() ? "/" : path;
    std::string rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (realpath(existing.c_str(), resolved)) {
            std::string result = resolved;
            if (!rest.empty()) result += (result == "/" ? "" : "/") + rest;
            return result;
        }
        struct stat st;
        // A link whose target is missing would be followed by a later open: it
        // has no safe answer.
        if (lstat(existing.c_str(), &st) == 0) return {};
        size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) return {};
        std::string leaf = existing.substr(slash + 1);
        rest = rest.empty() ? leaf : leaf + "/" + rest;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

bool Host_MakeDirectory(const char* path) { return path && *path && mkdir(path, 0755) == 0; }

bool Host_DeleteFile(const char* path) { return path && unlink(path) == 0; }

bool Host_RenameFile(const char* from, const char* to) {
    return from && to && *from && *to && rename(from, to) == 0;
}

bool Host_MoveIntoFolders(const char* from, const char* to) {
    if (!from || !to || !*from || !*to) return false;
    const std::string target = to;
    // A folder that cannot be made shows as the move's failure.
    for (size_t slash = target.find('/', 1); slash != std::string::npos; slash = target.find('/', slash + 1)) {
        mkdir(target.substr(0, slash).c_str(), 0777);
    }
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
}

bool Host_DeletePlainFile(const char* path) {
    struct stat info;
    return path && lstat(path, &info) == 0 && S_ISREG(info.st_mode) && unlink(path) == 0;
}

std::vector<std::string> Host_WritablePlainFiles(const char* folder) {
    std::vector<std::string> names;
    const std::string base = folder && *folder ? folder : ".";
    DIR* dir = opendir(base.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        struct stat info;
        if (name[0] == '.' || lstat((base + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if ((info.st_mode & S_IWUSR) != 0) names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

bool Host_SameFile(const char* a, const char* b) {
    struct stat first, second;
    return a && b && stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool Host_RemoveDirectoryTree(const char* path) {
    if (!path || !*path) return false;
    DIR* dir = opendir(path);
    if (!dir) return false;
    bool ok = true;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        std::string child = std::string(path) + "/" + entry->d_name;
        struct stat st;
        if (lstat(child.c_str(), &st) != 0) continue;
        ok = S_ISDIR(st.st_mode) ? Host_RemoveDirectoryTree(child.c_str()) : unlink(child.c_str()) == 0;
        if (!ok) break;
    }
    closedir(dir);
    return ok && rmdir(path) == 0;
}

namespace {

int AttributesOf(const char* path, const char* name) {
    struct stat st;
    if (stat(path, &st) != 0) return -1;
    int attributes = S_ISDIR(st.st_mode) ? HOST_ATTRIBUTE_DIRECTORY : HOST_ATTRIBUTE_ARCHIVE;
    // Read-only is the file's own mark (no write bit for its owner), not a
    // question of who asks.
    if ((st.st_mode & S_IWUSR) == 0) attributes |= HOST_ATTRIBUTE_READ_ONLY;
    if (name && name[0] == '.') attributes |= HOST_ATTRIBUTE_HIDDEN;
    return attributes;
}

}  // namespace

int Host_FileAttributes(const char* path) {
    if (!path || !*path) return -1;
    const char* slash = strrchr(path, '/');
    return AttributesOf(path, slash ? slash + 1 : path);
}

bool Host_FindFiles(const char* folder, const char* pattern, void (*visit)(void* context, const char* name, int attributes),
                    void* context, bool dotNames) {
    if (!folder || !pattern) return false;
    DIR* dir = opendir(*folder ? folder : ".");
    if (!dir) return false;
    const bool everything = strcmp(pattern, "*.*") == 0 || strcmp(pattern, "*") == 0;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (everything || fnmatch(pattern, name, dotNames ? 0 : FNM_PERIOD) == 0) names.emplace_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = std::string(folder) + "/" + name;
        int attributes = AttributesOf(path.c_str(), name.c_str());
        if (attributes >= 0) visit(context, name.c_str(), attributes);
    }
    return true;
}
