/*
 * Wraps the host's file calls and cuts paths into pieces, taking both '/' and '\' as separators.
 * CreateDirectoryTree climbs to the nearest existing folder through ExtractFileDirectory and makes
 * the missing ones on the way back; MakeFileDirectories feeds it the folder part of a file path.
 * The extracted pieces are fresh allocations, and that holds for empty results too, so the caller
 * frees them without a special case.
 */
#include "io/Support_File.h"

#include <cstring>
#include <string>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "host/FileSystem.h"

namespace {

// The later separator wins: for "a/b\c" it is the backslash.
const char* LastSeparator(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    return slash > backslash ? slash : backslash;
}

char* CopyOf(const char* first, size_t length) {
    char* text = static_cast<char*>(MemAllocTagged(length + 1, __FILE__, __LINE__, false));
    memcpy(text, first, length);
    text[length] = '\0';
    return text;
}

}  // namespace

bool DirectoryExists(const char* path) { return path && Host_DirectoryExists(path); }

int FileAttributes(const char* path) {
    int attributes = Host_FileAttributes(path);
    // A negative host result becomes 0, so callers can test bits directly.
    return attributes < 0 ? 0 : attributes & 0x37;
}

bool CreateDirectoryUTF8(const char* path) { return Host_MakeDirectory(path); }

bool CreateDirectoryTree(const char* path) {
    if (!path || !*path) return false;
    std::string folder = path;
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    // The climb ends at a folder that exists, or at text shorter than three characters.
    if (folder.size() < 3 || DirectoryExists(folder.c_str())) return true;
    char* parent = ExtractFileDirectory(folder.c_str());
    bool ok = true;
    // For "/save/x/y" this recurses with "/save/x" and then "/save", whose parent is "".
    if (*parent && folder != parent) ok = CreateDirectoryTree(parent);
    MemFree(parent);
    // Making a folder fails when it has appeared meanwhile, so its existence counts as success.
    return ok && (CreateDirectoryUTF8(folder.c_str()) || DirectoryExists(folder.c_str()));
}

void MakeFileDirectories(const char* filePath) {
    if (!filePath) return;
    const char* separator = LastSeparator(filePath);
    if (!separator || separator == filePath) return;
    std::string folder(filePath, (size_t)(separator - filePath));
    CreateDirectoryTree(folder.c_str());
}

bool RemoveDirectoryTree(const char* path) {
    if (!path || !*path) return false;
    return Host_RemoveDirectoryTree(path);
}

char* GetWorkingDirectory() { return DuplicateString(Host_CurrentDirectory().c_str()); }

char* ExtractFileDirectory(const char* path) {
    if (!path) return CopyOf("", 0);
    const char* separator = LastSeparator(path);
    if (!separator || separator == path) return CopyOf("", 0);
    return CopyOf(path, (size_t)(separator - path));
}

char* ExtractFileName(const char* path) {
    if (!path) return CopyOf("", 0);
    const char* separator = LastSeparator(path);
    const char* name = separator ? separator + 1 : path;
    return CopyOf(name, strlen(name));
}

char* ExtractFileExtension(const char* path) {
    const char* dot = path ? strrchr(path, '.') : nullptr;
    return dot ? CopyOf(dot, strlen(dot)) : CopyOf("", 0);
}

// Paths here have no drive letters.
char* ExtractFileDrive(const char*) { return CopyOf("", 0); }
