// The file built-ins: directories and the file search, INI files and CSV
// loading.
#include "io/Function_File.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/Json.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Text.h"
#include "code/Code_Function.h"
#include "host/FileSystem.h"
#include "io/BuiltinTables.h"
#include "io/Function_FileRoutines.h"
#include "io/IniFile.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"

namespace {

// Serves script calls on directories, the file search, INI files and CSV loading, with one shared
// state, g_Files, between calls. Names are resolved to a path in the save area or in the bundle;
// whatever creates or removes folders works on the save area alone. A search is collected whole by
// file_find_first and then handed out name by name, so later changes on disk do not show in it.
// One INI is open at a time: opening another closes the one before, and the other ini_* calls need
// an open one. FileBuiltinRows ties the script names to the handlers.
constexpr int PATH_ROOM = PATH_MAX;

// ---- Directories and the file search ----

std::string SavePath(const char* name) {
    // An empty string stands for a name that could not be resolved; callers that create, remove or
    // search test for it before they touch the disk.
    char path[PATH_ROOM];
    return LoadSave_SavePath(path, sizeof path, name) ? std::string(path) : std::string();
}

std::string BundlePath(const char* name) {
    char path[PATH_ROOM];
    return LoadSave_BundlePath(path, sizeof path, name) ? std::string(path) : std::string();
}

// The attributes must be set before the search runs, since AddFound filters by them. The index is
// that of the name given out last, and active turns true only when at least one name was found.
struct FileSearch {
    std::vector<std::string> names;
    size_t index = 0;
    bool active = false;
    int attributes = 0;
};

// The run's file search and its open INI file.
struct FileState {
    FileSearch search;
    IniFile* ini = nullptr;
};
FileState g_Files;

// Directories pass only when the directory bit is asked for. Other files pass when no other bit is
// asked for, or when they share one of the asked bits within 0x37. So wanted 0 takes every file
// and no directory, and the directory bit alone takes directories and every file as well.
bool Taken(int entryAttributes, int wanted) {
    if (entryAttributes & HOST_ATTRIBUTE_DIRECTORY) return (wanted & HOST_ATTRIBUTE_DIRECTORY) != 0;
    return (wanted & ~HOST_ATTRIBUTE_DIRECTORY) == 0 || (wanted & entryAttributes & 0x37) != 0;
}

// The callback Host_FindFiles gets, with the FileSearch as its context. The save area and the
// bundle feed the same list, so a name found in both is listed once, at its first place.
void AddFound(void* context, const char* name, int attributes) {
    auto* search = static_cast<FileSearch*>(context);
    if (!Taken(attributes, search->attributes)) return;
    for (const std::string& listed : search->names)
        if (listed == name) return;
    search->names.emplace_back(name);
}

// The search of one resolved mask: its folder, and the pattern after it.
void SearchMask(const std::string& mask) {
    if (mask.empty()) return;
    size_t slash = mask.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : mask.substr(0, slash ? slash : 1);
    std::string pattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
    // Hidden files are the dot-names here: a search for them lets the mask
    // match a leading dot.
    const bool hidden = (g_Files.search.attributes & HOST_ATTRIBUTE_HIDDEN) != 0;
    Host_FindFiles(folder.c_str(), pattern.c_str(), AddFound, &g_Files.search, hidden);
}

// The old value is freed first because the result may already hold a string: F_FileFindFirst sets
// "" and then, on success, the name.
void SetString(RValue& result, const char* text) {
    FreeRValue(result);
    ZZCreateString(result, text ? text : "");
}

void F_DirectoryExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    bool exists = DirectoryExists(SavePath(name).c_str()) || DirectoryExists(BundlePath(name).c_str());
    SetReal(result, exists ? 1.0 : 0.0);
}

void F_DirectoryCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    std::string path = SavePath(ArgString(argc, args, 0));
    SetReal(result, !path.empty() && CreateDirectoryTree(path.c_str()) ? 1.0 : 0.0);
}

void F_DirectoryDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    if (!name) return;
    std::string path = SavePath(name);
    // Never the save area itself: its whole tree would go.
    if (path.empty() || path == LoadSave_GetSaveArea()) return;
    RemoveDirectoryTree(path.c_str());
}

// The save area is asked first, so its file or folder hides one of the same name in the bundle. A
// name found in neither gives 0.
void F_FileAttributes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    std::string path;
    if (LoadSave_SaveFileExists(name) || DirectoryExists(SavePath(name).c_str())) {
        path = SavePath(name);
    } else if (LoadSave_BundleFileExists(name) || DirectoryExists(BundlePath(name).c_str())) {
        path = BundlePath(name);
    }
    SetReal(result, path.empty() ? 0.0 : FileAttributes(path.c_str()));
}

void F_FileFindFirst(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetString(result, "");
    // This resets the names, the index and the attributes, so it has to come before the new
    // attributes are stored.
    FileFind_Close();
    const char* mask = ArgString(argc, args, 0);
    double attributes = ArgReal(argc, args, 1);
    // The remainder by 2^31 brings any finite number into the range of int before the cast:
    // 2147483665 becomes 17. A fraction is cut off, and NaN or infinity counts as 0.
    g_Files.search.attributes = std::isfinite(attributes) ? (int)std::trunc(std::fmod(attributes, 2147483648.0)) : 0;
    if (!mask) return;
    // The save area goes first, so its names head the list.
    SearchMask(SavePath(mask));
    SearchMask(BundlePath(mask));
    if (g_Files.search.names.empty()) return;
    g_Files.search.active = true;
    SetString(result, g_Files.search.names[0].c_str());
}

void F_FileFindNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetString(result, "");
    if (!g_Files.search.active) return;
    // The first name was given out by file_find_first, so the index moves before it is read. With
    // two names the first call here gives names[1], the next moves the index to 2 and gives "". It
    // stops at the size, so further calls keep giving "".
    if (g_Files.search.index < g_Files.search.names.size()) ++g_Files.search.index;
    if (g_Files.search.index < g_Files.search.names.size()) SetString(result, g_Files.search.names[g_Files.search.index].c_str());
}

void F_FileFindClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { FileFind_Close(); }

// ---- INI files ----

// Writes back the open INI when changed, destroys it and gives its text.
char* CloseIni() {
    // The caller owns the returned text and frees it with MemFree; null means that no INI was
    // open. The text has to be taken before the delete.
    if (!g_Files.ini) return nullptr;
    char* text = g_Files.ini->GetText();
    delete g_Files.ini;
    g_Files.ini = nullptr;
    return text;
}

// Guards the calls that need an open INI. After a false the error is already reported, and the
// caller only has to return.
bool IniOpen(const char* verb) {
    if (g_Files.ini) return true;
    char message[64];
    snprintf(message, sizeof message, "Trying to %s undefined INI file", verb);
    ShowRuntimeError(message, false);
    return false;
}

void F_IniOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The INI before this one is closed as ini_close would do it; only its text is not wanted
    // here.
    MemFree(CloseIni());
    g_Files.ini = new IniFile();
    const char* text = argc > 0 ? ValueStringText(args[0]) : nullptr;
    g_Files.ini->LoadFromString(text ? text : "");
}

void F_IniOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = argc > 0 ? ValueStringText(args[0]) : nullptr;
    // Checked before CloseIni, so a call without a usable name leaves the current INI open.
    if (!name) return;
    MemFree(CloseIni());
    g_Files.ini = new IniFile(name, true);
}

void F_IniClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    char* text = CloseIni();
    // Closing with no INI open is no error and gives "".
    SetString(result, text ? text : "");
    MemFree(text);
}

void F_IniReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) return;
    // Null as the default tells a missing key from one whose value is empty: the empty value is
    // returned as it is, and only a missing key takes the script's default.
    const char* value = g_Files.ini->ReadString(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr);
    if (value) {
        SetString(result, value);
        return;
    }
    // The default as values are printed.
    int capacity = 0;
    char* start = nullptr;
    char* write = nullptr;
    // The conversion allocates its buffer through start, which is freed below once SetString is
    // done with it. Without a third argument start stays null and the result is "".
    if (argc > 2) RValueToString(write, start, capacity, args[2]);
    SetString(result, start ? start : "");
    MemFree(start);
}

void F_IniReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) {
        // The script still gets its default after the error report.
        if (argc > 2) SetReal(result, ZZGetReal(args, 2));
        return;
    }
    const char* value = g_Files.ini->ReadString(ArgString(argc, args, 0), ArgString(argc, args, 1), nullptr);
    // strtod reads the leading number only: "12abc" gives 12. A value that is present but not a
    // number gives 0, not the default.
    SetReal(result, value ? strtod(value, nullptr) : ArgReal(argc, args, 2));
}

void F_IniWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) return;
    g_Files.ini->WriteString(ArgString(argc, args, 0), ArgString(argc, args, 1), ArgString(argc, args, 2));
}

void F_IniWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) return;
    // The largest double printed with %f takes 309 digits, a point, six decimals and perhaps a
    // sign, 317 characters in all, so 400 holds any value.
    char text[400];
    // Six decimals are kept: 0.1 is stored as "0.100000", and 0.0000001 as "0.000000".
    snprintf(text, sizeof text, "%f", ArgReal(argc, args, 2));
    g_Files.ini->WriteString(ArgString(argc, args, 0), ArgString(argc, args, 1), text);
}

void F_IniKeyExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) return;
    SetReal(result, g_Files.ini->GetKey(ArgString(argc, args, 0), ArgString(argc, args, 1)) ? 1.0 : 0.0);
}

void F_IniSectionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("read from")) return;
    SetReal(result, g_Files.ini->FindSection(ArgString(argc, args, 0)) ? 1.0 : 0.0);
}

void F_IniKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("change")) return;
    g_Files.ini->DeleteKey(ArgString(argc, args, 0), ArgString(argc, args, 1));
}

void F_IniSectionDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IniOpen("change")) return;
    g_Files.ini->DeleteSection(ArgString(argc, args, 0));
}

// ---- CSV ----

// The file's bytes as a NUL-terminated text (allocator), or null.
char* ReadWholeText(const char* fileName) {
    int32_t length = 0;
    // A file in the save area replaces the bundle's file of the same name.
    uint8_t* bytes = LoadSave_ReadSaveFile(fileName, &length);
    if (!bytes) bytes = LoadSave_ReadBundleFile(fileName, &length);
    if (!bytes) return nullptr;
    // One byte more than the file, for the NUL that ends the text.
    char* text = static_cast<char*>(MemAllocTagged((size_t)length + 1, __FILE__, __LINE__, false));
    memcpy(text, bytes, (size_t)length);
    text[length] = '\0';
    MemFree(bytes);
    return text;
}

void F_LoadCsv(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Set first, so that every early way out gives -1.
    result = RValue::Real(-1.0);
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        ShowRuntimeError("load_csv - parameter should be a filename", false);
        return;
    }
    const char* name = ValueStringText(args[0]);
    if (name) result = RValue::Real(LoadCsvToGrid(name));
}

// ---- The group ----

}  // namespace

void Ini_CloseWithoutWriting() {
    delete g_Files.ini;
    g_Files.ini = nullptr;
}

void FileFind_Close() { g_Files.search = FileSearch{}; }

void FileState_Free() {
    // Deleted before the assignment below, which overwrites the only pointer to it.
    delete g_Files.ini;
    g_Files = FileState{};
}

int32_t LoadCsvToGrid(const char* fileName) {
    char* text = ReadWholeText(fileName);
    if (!text) return -1;
    const int32_t handle = CsvTextToGrid(text);
    // Freed as soon as the grid is made, so the grid must not keep pointers into this text.
    MemFree(text);
    return handle;
}

std::span<const BuiltinRow> FileBuiltinRows() {
    // Static, because the returned span only points at the rows.
    static const BuiltinRow rows[] = {
        {"directory_exists", F_DirectoryExists, 1, 0},
        {"directory_create", F_DirectoryCreate, 1, 0},
        {"directory_destroy", F_DirectoryDestroy, 1, 0},
        {"file_find_first", F_FileFindFirst, 2, 0},
        {"file_find_next", F_FileFindNext, 0, 0},
        {"file_find_close", F_FileFindClose, 0, 0},
        {"file_attributes", F_FileAttributes, 2, 0},
        {"ini_open_from_string", F_IniOpenFromString, 1, 0},
        {"ini_open", F_IniOpen, 1, 0},
        {"ini_close", F_IniClose, 0, 0},
        {"ini_read_string", F_IniReadString, 3, 0},
        {"ini_read_real", F_IniReadReal, 3, 0},
        {"ini_write_string", F_IniWriteString, 3, 0},
        {"ini_write_real", F_IniWriteReal, 3, 0},
        {"ini_key_exists", F_IniKeyExists, 2, 0},
        {"ini_section_exists", F_IniSectionExists, 1, 0},
        {"ini_key_delete", F_IniKeyDelete, 2, 0},
        {"ini_section_delete", F_IniSectionDelete, 1, 0},
        {"load_csv", F_LoadCsv, 1, 1},
    };
    return rows;
}
