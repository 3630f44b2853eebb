// POSIX implementation of the plain file access.
#include "host/FileSystem.h"

#include <cstdint>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>


bool Host_FileExists(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(path, R_OK) == 0;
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

bool Host_WriteFile(const char* path, const void* bytes, size_t length) {
    if (!path) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = length == 0 || fwrite(bytes, 1, length, f) == length;
    if (fclose(f) != 0) ok = false;
    return ok;
}

bool Host_MakeDirectories(const char* path) {
    if (!path || !*path) return false;
    std::string partial;
    const char* p = path;
    while (*p) {
        const char* slash = strchr(p + 1, '/');
        size_t end = slash ? (size_t)(slash - path) : strlen(path);
        partial.assign(path, end);
        if (!partial.empty() && mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (!slash) break;
        p = slash;
    }
    return Host_DirectoryExists(path);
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
