// The read and write rules. A name becomes a full path (joined to the current
// directory, "." and ".." folded, '\' read as '/'), is re-rooted by the roots
// it lies under, and the result must still lie in its root once symbolic
// links are followed. Roots match only at a separator boundary, so a game
// folder "Game" never admits "Game2".
#include "io/LoadSave.h"

#include <climits>
#include <cstring>
#include <cwctype>
#include <string>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/Text.h"
#include "host/FileSystem.h"
#include "io/Support_File.h"

// The roots and lists that both rules consult on each call, so a changed root takes effect with
// the next name resolved.
FileAccess g_FileAccess;

namespace {

std::string WithSlashes(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// A null or empty directory leaves the root empty, which Under takes as containing nothing.
std::string RootOf(const char* directory) {
    if (!directory || !*directory) return {};
    return Host_FullPath(WithSlashes(directory).c_str());
}

// True when path is root or lies below it; rest is what follows the root and
// its separator.
bool Under(const std::string& root, const std::string& path, std::string* rest) {
    // Without the test for an empty root, comparing zero characters would succeed and an unset
    // root would contain every path.
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    // This root already ends in its separator, so the boundary test further down would look one
    // character too far: for "/a" it would find 'a' instead of '/'.
    if (root == "/") {
        *rest = path.substr(1);
        return true;
    }
    if (path.size() == root.size()) {
        rest->clear();
        return true;
    }
    if (path[root.size()] != '/') return false;
    *rest = path.substr(root.size() + 1);
    return true;
}

// The reverse of Under: puts a remainder below another root. An empty remainder gives the root
// itself, without a trailing '/'.
std::string Join(const std::string& root, const std::string& rest) {
    if (rest.empty()) return root;
    return root == "/" ? "/" + rest : root + "/" + rest;
}

// A resolved path stays in its root after links are followed.
bool StaysInside(const std::string& root, const std::string& path) {
    // Both sides are resolved, because the root may itself be reached through a link and would
    // then not match the resolved path. An empty result for either one counts as outside.
    std::string canonicalRoot = Host_CanonicalPath(root);
    std::string canonical = Host_CanonicalPath(path);
    std::string rest;
    return !canonicalRoot.empty() && !canonical.empty() && Under(canonicalRoot, canonical, &rest);
}

bool IsUrl(const char* name) { return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0; }

bool CopyOut(char* out, int room, const std::string& path) {
    if (!out || room < 1) return false;
    // A path needs its length plus one byte for the terminator: 10 characters fit in a room of 11.
    // A longer one is refused with an empty out and is never cut, since a cut path could name
    // another file.
    if ((int64_t)path.size() + 1 > room) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    // The rules pass an empty string for a refused name, so a copy that succeeds still returns
    // false then.
    return !path.empty();
}

// The next character of UTF-8 text folded to lower case; advances p.
wint_t NextFolded(const char*& p) { return std::towlower((wint_t)utf8_extract_char(&p)); }

size_t CharacterCount(const char* text) {
    size_t count = 0;
    for (const char* p = text; *p;) {
        NextFolded(p);
        ++count;
    }
    return count;
}

bool EntryMatches(const WhitelistEntry* entry, const char* path) {
    const char* a = entry->path;
    const char* b = path;
    if (entry->prefix) {
        // The prefix is measured in characters, not bytes, because the upper and lower case forms
        // of a letter can have different lengths in UTF-8. The path may go on after the last one
        // compared, but it must not end earlier.
        for (size_t n = CharacterCount(entry->path); n > 0; --n) {
            if (!*b || NextFolded(a) != NextFolded(b)) return false;
        }
        return true;
    }
    while (*a && *b) {
        if (NextFolded(a) != NextFolded(b)) return false;
    }
    // The loop stops when either text ends; they are equal only if both stand at their terminator,
    // so "/a/b" does not match "/a/bc".
    return *a == *b;
}

bool MatchList(const WhitelistEntry* list, const char* path, bool foldersOnly) {
    for (const WhitelistEntry* entry = list; entry; entry = entry->next) {
        if (foldersOnly && !entry->prefix) continue;
        if (EntryMatches(entry, path)) return true;
    }
    return false;
}

void FreeList(WhitelistEntry*& list) {
    // The head moves on before its entry is freed, and since the list is passed by reference the
    // caller's pointer ends up null.
    while (WhitelistEntry* entry = list) {
        list = entry->next;
        MemFree(entry->path);
        MemFree(entry);
    }
}

// The read rule on a full path; empty for nowhere.
std::string ReadRule(const std::string& full) {
    std::string rest, ignored;
    std::string result;
    if (Under(Host_CurrentDirectory(), full, &rest)) {
        // The game's folder may lie below the current directory. With current "/srv" and game
        // "/srv/game", "/srv/game/a.txt" stays as it is, while "/srv/b.txt" becomes
        // "/srv/game/b.txt". Without the inner test the first would turn into
        // "/srv/game/game/a.txt".
        result = Under(g_FileAccess.gameDirectory, full, &ignored) ? full : Join(g_FileAccess.gameDirectory, rest);
    } else if (Under(g_FileAccess.gameDirectory, full, &rest)) {
        result = Join(g_FileAccess.gameDirectory, rest);
    } else {
        // The whitelist is asked only for names outside both folders, and a path it admits is
        // returned unchanged, without the root check below.
        return Whitelist_Match(g_FileAccess.readable, full.c_str()) ? full : std::string();
    }
    // With no game folder set, Join makes "/b.txt" out of "b.txt", a path at the top of the file
    // system, so the empty root is refused here.
    if (g_FileAccess.gameDirectory.empty() || !StaysInside(g_FileAccess.gameDirectory, result)) return {};
    return result;
}

void ReportRefusal(const std::string& full) {
    g_ReleaseConsole->Output("Error! not allowing save with filename '%s'\n", full.c_str());
}

// The write rule on a full path; empty for a refused name.
std::string WriteRule(const std::string& full) {
    // Tested on the name before any redirection. The answer serves twice: to admit a path outside
    // the roots, and to warn when a listed path was redirected after all.
    const bool whitelisted = Whitelist_Match(g_FileAccess.writable, full.c_str());
    std::string rest;
    std::string result;
    // A path already in the save area stays itself, also when the save area
    // lies below the current or the game's folder: a resolved path may pass
    // the rule again.
    if (Under(g_FileAccess.saveArea, full, &rest)) {
        result = full;
    } else if (!g_FileAccess.saveArea.empty() && Under(Host_CurrentDirectory(), full, &rest)) {
        // Keeps the subfolders: with current "/srv/game" and save area "/home/u/save",
        // "/srv/game/a/b.ini" becomes "/home/u/save/a/b.ini". The save area must be set, or Join
        // would build a path from "/".
        result = Join(g_FileAccess.saveArea, rest);
    } else if (!g_FileAccess.saveArea.empty() && Under(g_FileAccess.gameDirectory, full, &rest)) {
        result = Join(g_FileAccess.saveArea, rest);
    } else {
        // The whitelist is the last resort for writing: it admits a path only when none of the
        // branches above took it.
        if (whitelisted) return full;
        ReportRefusal(full);
        return {};
    }
    // The text of the path lies in the save area by now, but a link inside it could still lead
    // elsewhere, so such a name is refused too.
    if (!StaysInside(g_FileAccess.saveArea, result)) {
        ReportRefusal(full);
        return {};
    }
    // Lying below a root outweighs the whitelist, so the file may end up somewhere other than the
    // listed path; the line tells where.
    if (whitelisted) g_ReleaseConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    return result;
}

std::string FullPathOf(const char* fileName) { return Host_FullPath(WithSlashes(fileName).c_str()); }

}  // namespace

// ---- The roots ----

void LoadSave_SetSaveArea(const char* directory) { g_FileAccess.saveArea = RootOf(directory); }

void LoadSave_SetBundleDirectory(const char* directory) {
    g_FileAccess.gameDirectory = RootOf(directory);
    g_FileAccess.workingDirectory = g_FileAccess.gameDirectory.empty() ? std::string() : Join(g_FileAccess.gameDirectory, "");
    // Every folder but "/" gets its separator here, so "/srv/game" reads as "/srv/game/" and a
    // file name can be appended directly.
    if (!g_FileAccess.workingDirectory.empty() && g_FileAccess.workingDirectory != "/") g_FileAccess.workingDirectory += "/";
}

// These three return pointers into the strings of g_FileAccess, which hold only until that root is
// set again or LoadSave_FreeAll runs.
const char* LoadSave_GetSaveArea() { return g_FileAccess.saveArea.c_str(); }
const char* LoadSave_GetBundleDirectory() { return g_FileAccess.gameDirectory.c_str(); }
const char* LoadSave_GetWorkingDirectory() { return g_FileAccess.workingDirectory.c_str(); }

bool LoadSave_InsideSaveArea(const char* path) {
    std::string rest;
    // Compares the text as given, so a relative path or one with '\' does not match; resolve it by
    // a rule first.
    return path && !g_FileAccess.saveArea.empty() && Under(g_FileAccess.saveArea, path, &rest) && StaysInside(g_FileAccess.saveArea, path);
}

// ---- Whitelists ----

void Whitelist_Add(WhitelistEntry** list, const char* path, bool prefix) {
    if (!list || !path) return;
    auto* entry = static_cast<WhitelistEntry*>(MemAllocTagged(sizeof(WhitelistEntry), __FILE__, __LINE__, true));
    // The entry owns this duplicate, and FreeList releases it along with the entry.
    entry->path = DuplicateString(path);
    entry->prefix = prefix ? 1 : 0;
    entry->next = *list;
    *list = entry;
}

bool Whitelist_Match(const WhitelistEntry* list, const char* path) { return path && MatchList(list, path, false); }

bool Whitelist_MatchFolder(const WhitelistEntry* list, const char* path) {
    return path && MatchList(list, path, true);
}

void Whitelist_FreeAll() {
    FreeList(g_FileAccess.readable);
    FreeList(g_FileAccess.writable);
}

void LoadSave_FreeAll() {
    // The lists go first: assigning a fresh FileAccess overwrites their heads, and the entries
    // could no longer be reached.
    Whitelist_FreeAll();
    g_FileAccess = FileAccess{};
}

// ---- The rules ----

bool LoadSave_BundlePath(char* out, int room, const char* fileName) {
    // A web address is turned away before FullPathOf, which would treat it as a relative file
    // name. Passing "" to CopyOut still clears out, so the caller never sees an old path.
    if (!fileName || IsUrl(fileName)) return CopyOut(out, room, "");
    return CopyOut(out, room, ReadRule(FullPathOf(fileName)));
}

bool LoadSave_SavePath(char* out, int room, const char* fileName) {
    if (!fileName || IsUrl(fileName)) return CopyOut(out, room, "");
    return CopyOut(out, room, WriteRule(FullPathOf(fileName)));
}

// ---- Whole files ----

uint8_t* LoadSave_ReadFileWhole(const char* path, int32_t* length) {
    if (length) *length = 0;
    int64_t size = 0;
    uint8_t* bytes = path && *path ? Host_ReadWholeFile(path, &size, RuntimeBlockAllocator()) : nullptr;
    // Files scripts reach are counted in 32 bits: a larger one is not read.
    if (bytes && size > INT_MAX) {
        MemFree(bytes);
        return nullptr;
    }
    if (bytes && length) *length = (int32_t)size;
    return bytes;
}

bool LoadSave_CanOpenRead(const char* path) { return path && *path && Host_FileExists(path); }

uint8_t* LoadSave_ReadSaveFile(const char* fileName, int32_t* length) {
    char path[PATH_MAX];
    if (length) *length = 0;
    // The length is zeroed before the rule runs, so a refused name leaves 0 and not the caller's
    // old value.
    if (!LoadSave_SavePath(path, sizeof path, fileName)) return nullptr;
    return LoadSave_ReadFileWhole(path, length);
}

uint8_t* LoadSave_ReadBundleFile(const char* fileName, int32_t* length) {
    char path[PATH_MAX];
    if (length) *length = 0;
    if (!LoadSave_BundlePath(path, sizeof path, fileName)) return nullptr;
    return LoadSave_ReadFileWhole(path, length);
}

bool LoadSave_ReadSaveFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize) {
    char path[PATH_MAX];
    *got = 0;
    *fileSize = 0;
    // Both counts are zeroed first, because a refused name never reaches Host_ReadFileHead to set
    // them.
    return LoadSave_SavePath(path, sizeof path, fileName) && Host_ReadFileHead(path, out, room, got, fileSize);
}

bool LoadSave_ReadBundleFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize) {
    char path[PATH_MAX];
    *got = 0;
    *fileSize = 0;
    return LoadSave_BundlePath(path, sizeof path, fileName) && Host_ReadFileHead(path, out, room, got, fileSize);
}

bool LoadSave_SaveFileExists(const char* fileName) {
    char path[PATH_MAX];
    return LoadSave_SavePath(path, sizeof path, fileName) && LoadSave_CanOpenRead(path);
}

bool LoadSave_BundleFileExists(const char* fileName) {
    char path[PATH_MAX];
    return LoadSave_BundlePath(path, sizeof path, fileName) && LoadSave_CanOpenRead(path);
}

bool LoadSave_WriteSaveFile(const char* fileName, const void* bytes, int length) {
    char path[PATH_MAX];
    // Null bytes are accepted with a length of 0, which writes an empty file.
    if (length < 0 || (length > 0 && !bytes) || !LoadSave_SavePath(path, sizeof path, fileName)) return false;
    // The folders come first, since a new file cannot be created in a folder that does not exist.
    MakeFileDirectories(path);
    std::string failure;
    if (Host_WriteFile(path, bytes, (size_t)length, &failure)) return true;
    // The game goes on, but the loss is told: the old file, if any, is whole.
    g_ErrorConsole->Output("ERROR!!! :: Failed to write file: %s (%s)\n", path, failure.c_str());
    return false;
}

bool LoadSave_CanWritePath(const char* path) {
    // Takes a path already resolved by the write rule; no rule is applied here.
    std::string failure;
    if (Host_CanWriteFile(path, &failure)) return true;
    g_ErrorConsole->Output("ERROR!!! :: Cannot write file: %s (%s)\n", path ? path : "", failure.c_str());
    return false;
}

void LoadSave_RemoveStaleTemporaries() {
    // Skipped while the save area is unset, as there is then no folder to sweep.
    if (!g_FileAccess.saveArea.empty()) Host_RemoveStaleTemporaries(g_FileAccess.saveArea.c_str(), nullptr, true);
}

bool LoadSave_DeleteSaveFile(const char* fileName) {
    char path[PATH_MAX];
    return LoadSave_SavePath(path, sizeof path, fileName) && Host_DeleteFile(path);
}
