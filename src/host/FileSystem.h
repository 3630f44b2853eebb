// Plain file access for the file layer: whole-file reads and writes, folder
// creation and existence tests. Paths are UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// True when the path names a regular file that can be opened for reading.
bool Host_FileExists(const char* path);
bool Host_DirectoryExists(const char* path);
// Why the path names no regular file this process can read, in a few plain
// words ("not found", "a folder", "permission denied", "not a regular file");
// empty when it does.
std::string Host_WhyNotReadableFile(const char* path);
// Who provides the blocks the host hands back (the runtime's allocator).
struct HostBlockAllocator {
    void* (*allocate)(size_t bytes);
    void (*release)(void* block);
};
// The whole file in a new block of the allocator, its length in *length;
// null when it cannot be read.
uint8_t* Host_ReadWholeFile(const char* path, int64_t* length, const HostBlockAllocator& allocator);
// The first bytes of a regular file (up to `room`, their count in *got) and
// its whole size, without reading the rest; false when it cannot be read.
bool Host_ReadFileHead(const char* path, void* out, size_t room, size_t* got, int64_t* fileSize);
// Feeds the file's bytes in pieces of at most 2048 bytes; false when it cannot
// be opened or a read fails (what was fed before the failure stays fed).
bool Host_ReadFileInPieces(const char* path, void (*feed)(void* context, const void* bytes, size_t length),
                           void* context);
// Creates or replaces the file with the bytes; false when it cannot be
// written. The old file is replaced whole, by a rename of a finished and
// flushed file written beside it, so a crash never leaves a cut file.
// A file whose owner may not write it (read-only) is never replaced. What
// went wrong goes to *failure when it is given.
bool Host_WriteFile(const char* path, const void* bytes, size_t length, std::string* failure = nullptr);
// True when a write of the path would be let in: the file is not read-only and
// a file can be made beside it (the folder exists and may be written, the
// device is not read-only). The disk may still fill before the write.
bool Host_CanWriteFile(const char* path, std::string* failure = nullptr);
// Removes the temporaries that writes of this program left beside files when
// they were killed: those of the named file only (or every file of the folder
// with a null name), one level or the whole tree below (links never
// followed). A temporary of a process still running or of another user is
// left, and so is one of this process unless the whole tree is swept (which
// start-up does before anything is written). The count removed.
int Host_RemoveStaleTemporaries(const char* folder, const char* name, bool wholeTree);
// The folder part of a file path, without the last separator ("" for none).
std::string Host_DirectoryOf(const char* path);
std::string Host_CurrentDirectory();

// The absolute form of a name: joined to the current directory when relative,
// "." and ".." folded and repeated '/' merged lexically (".." stops at "/").
std::string Host_FullPath(const char* name);
// The path with every symbolic link of its existing part resolved; the part
// that does not exist yet is appended as it is.
std::string Host_CanonicalPath(const std::string& path);
// Makes one folder; true when it was made.
bool Host_MakeDirectory(const char* path);
// Deletes the folder and everything in it; false when something could not
// be removed (what was removed stays removed). Links are removed, never followed.
bool Host_RemoveDirectoryTree(const char* path);
bool Host_DeleteFile(const char* path);
// Moves the file to the new path (replacing a file there); false when it cannot.
bool Host_RenameFile(const char* from, const char* to);
// Moves the file to the new path, first making every missing folder on the
// way (as open as the process's file mode mask allows); never replaces a file
// already there. False when the file was not moved.
bool Host_MoveIntoFolders(const char* from, const char* to);
// Deletes the path only when it names a plain file itself (a link or a folder
// stays); true when it was deleted.
bool Host_DeletePlainFile(const char* path);
// The names of the folder's plain files (no links, no folders) that their
// owner may write and whose names do not start with '.', in the folder's order.
std::vector<std::string> Host_WritablePlainFiles(const char* folder);
// True when both paths name the same existing folder or file.
bool Host_SameFile(const char* a, const char* b);

// Attribute bits in the form scripts know: read-only 1, hidden 2 (a name
// starting with '.'), folder 16, archive 32 (every plain file).
constexpr int HOST_ATTRIBUTE_READ_ONLY = 1;
constexpr int HOST_ATTRIBUTE_HIDDEN = 2;
constexpr int HOST_ATTRIBUTE_DIRECTORY = 16;
constexpr int HOST_ATTRIBUTE_ARCHIVE = 32;
// The attributes of the path; -1 when it does not exist.
int Host_FileAttributes(const char* path);
// Calls visit with the name and attributes of every entry of the folder whose
// name matches the wildcard pattern ('*', '?'; "*.*" matches every name), in
// name order, "." and ".." left out; false when the folder cannot be read.
// A name starting with a dot (a hidden file here) is matched by a wildcard
// only with dotNames set; "*" and "*.*" match it always.
bool Host_FindFiles(const char* folder, const char* pattern, void (*visit)(void* context, const char* name, int attributes),
                    void* context, bool dotNames = false);
