// Name resolution for the save area and the game's files. Names are cleaned
// lexically ("." and ".." folded) so that no name can climb out of its root.
#include "io/LoadSave.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "host/FileSystem.h"

namespace {

std::string g_SaveArea;
std::string g_BundleDirectory;

// Folds "." and ".." and repeated separators; false when ".." would climb
// above the start of the path.
bool CleanPath(const std::string& path, std::string& out) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(i, slash - i);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = slash + 1;
    }
    out.clear();
    if (!path.empty() && path[0] == '/') out.push_back('/');
    for (size_t n = 0; n < parts.size(); ++n) {
        if (n) out += '/';
        out += parts[n];
    }
    return true;
}

std::string WithSlashes(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string CleanRoot(const std::string& root) {
    std::string clean;
    if (root.empty() || !CleanPath(WithSlashes(root.c_str()), clean)) return {};
    return clean;
}

// The part of `path` below `root`, when path lies inside root.
bool RelativeTo(const std::string& root, const std::string& path, std::string& rest) {
    if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
    if (path.size() == root.size()) {
        rest.clear();
        return true;
    }
    if (root != "/" && path[root.size()] != '/') return false;
    rest = path.substr(root == "/" ? 1 : root.size() + 1);
    return true;
}

std::string Join(const std::string& root, const std::string& rest) {
    if (rest.empty()) return root;
    return root == "/" ? "/" + rest : root + "/" + rest;
}

bool IsUrl(const char* name) { return strncmp(name, "http://", 7) == 0 || strncmp(name, "https://", 8) == 0; }

// Resolves a name into `target`: relative names and names under the working
// directories are re-rooted in it, names already in it are kept.
bool Resolve(const std::string& target, const char* fileName, std::string& resolved) {
    if (target.empty() || !fileName || !*fileName || IsUrl(fileName)) return false;
    std::string name = WithSlashes(fileName);
    std::string clean;
    if (name[0] != '/') {
        if (!CleanPath(name, clean) || clean.empty()) return false;
        resolved = Join(target, clean);
        return true;
    }
    if (!CleanPath(name, clean)) return false;
    std::string rest;
    if (RelativeTo(target, clean, rest)) {
        resolved = clean;
        return true;
    }
    const std::string roots[] = {CleanRoot(g_BundleDirectory), CleanRoot(Host_CurrentDirectory())};
    for (const std::string& root : roots) {
        if (RelativeTo(root, clean, rest) && !rest.empty()) {
            resolved = Join(target, rest);
            return true;
        }
    }
    return false;
}

bool CopyOut(char* out, int room, const std::string& path) {
    if (!out || room < 1) return false;
    if ((int64_t)path.size() + 1 > room) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void ReportRefusedSave(const char* fileName) {
    g_ReleaseConsole->Output("Error! not allowing save with filename '%s'\n", fileName ? fileName : "");
}

uint8_t* ReadResolved(const char* path, int32_t* length) {
    if (length) *length = 0;
    int64_t size = 0;
    uint8_t* bytes = Host_ReadWholeFile(path, &size, RuntimeBlockAllocator());
    if (bytes && size > INT_MAX) {
        MEM_FREE(bytes);
        return nullptr;
    }
    if (bytes && length) *length = (int)size;
    return bytes;
}

}  // namespace

void LoadSave_SetSaveArea(const char* directory) { g_SaveArea = CleanRoot(directory ? directory : ""); }
void LoadSave_SetBundleDirectory(const char* directory) {
    g_BundleDirectory = CleanRoot(directory ? directory : "");
}
const char* LoadSave_GetSaveArea() { return g_SaveArea.c_str(); }
const char* LoadSave_GetBundleDirectory() { return g_BundleDirectory.c_str(); }

bool LoadSave_SavePath(char* out, int room, const char* fileName) {
    std::string resolved;
    if (!Resolve(g_SaveArea, fileName, resolved)) {
        ReportRefusedSave(fileName);
        CopyOut(out, room, "");
        return false;
    }
    return CopyOut(out, room, resolved);
}

bool LoadSave_BundlePath(char* out, int room, const char* fileName) {
    std::string resolved;
    if (!Resolve(CleanRoot(g_BundleDirectory), fileName, resolved)) {
        CopyOut(out, room, "");
        return false;
    }
    return CopyOut(out, room, resolved);
}

bool LoadSave_WriteSaveFile(const char* fileName, const void* bytes, int length) {
    char path[PATH_MAX];
    if (length < 0 || (length > 0 && !bytes) || !LoadSave_SavePath(path, sizeof path, fileName)) return false;
    std::string folder = Host_DirectoryOf(path);
    if (!folder.empty() && !Host_DirectoryExists(folder.c_str()) && !Host_MakeDirectories(folder.c_str()))
        return false;
    return Host_WriteFile(path, bytes, (size_t)length);
}

uint8_t* LoadSave_ReadSaveFile(const char* fileName, int32_t* length) {
    char path[PATH_MAX];
    if (length) *length = 0;
    if (!LoadSave_SavePath(path, sizeof path, fileName)) return nullptr;
    return ReadResolved(path, length);
}

uint8_t* LoadSave_ReadBundleFile(const char* fileName, int32_t* length) {
    char path[PATH_MAX];
    if (length) *length = 0;
    if (!LoadSave_BundlePath(path, sizeof path, fileName)) return nullptr;
    return ReadResolved(path, length);
}

bool LoadSave_ReadSaveFileHead(const char* fileName, void* out, size_t room, size_t* got, int64_t* fileSize) {
    char path[PATH_MAX];
    *got = 0;
    *fileSize = 0;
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
    return LoadSave_SavePath(path, sizeof path, fileName) && Host_FileExists(path);
}

bool LoadSave_BundleFileExists(const char* fileName) {
    char path[PATH_MAX];
    return LoadSave_BundlePath(path, sizeof path, fileName) && Host_FileExists(path);
}
