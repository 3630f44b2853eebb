// Whole-file operations, file-name text, programs, the environment, the
// command line and zip extraction: the file group's rows that do not keep a
// file open.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Console.h"

#include "io/BuiltinTables.h"
#include "base/EnvironmentVariable.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "host/FileSystem.h"
#include "host/ZipArchive.h"
#include "io/Function_File.h"
#include "io/Function_FileRoutines.h"
#include "io/Launch.h"
#include "io/LoadSave.h"
#include "io/Support_File.h"

namespace {

// Implements the script calls for whole files, file names, launching programs, the command line
// and zip extraction. A file name passes through a rule that turns it into a real path: reads look
// in the save area first and then in the bundle, while writes resolve to the save area alone.
// Routines that get allocator text copy it into a std::string or the result and then free it with
// MemFree. The command line is shared state, two borrowed pointers that stay null until
// FileFunctions_SetParameters runs. FileOpsBuiltinRows ties the script names to the routines.
char* const* g_ParameterTokens = nullptr;
// A pointer to the count rather than a copy, so each query reads the owner's current value. The
// pointed-to number has to outlive its use here.
const int32_t* g_ParameterCount = nullptr;

// Takes an allocator text into the result.
void SetOwnedText(RValue& result, char* text) {
    // The std::string parameter takes its own copy of the characters, which is why the block can
    // be freed on the next line. The order must stay: copy first, then free. A null text becomes
    // an empty string.
    FileResult_SetText(result, text ? text : "");
    MemFree(text);
}

// Copies the allocator's text and frees it, so callers can pass c_str() of the temporary for the
// length of one call. If no folder can be had the text is empty.
std::string CurrentFolder() {
    char* folder = GetWorkingDirectory();
    std::string text = folder ? folder : "";
    MemFree(folder);
    return text;
}

// The folder part of a file name; a bare name is looked for as a file and
// the folder of where it lies is taken. No trailing separator.
std::string FolderOf(const char* path) {
    char* folder = ExtractFileDirectory(path);
    std::string text = folder;
    MemFree(folder);
    // A bare name such as "save.dat" has no folder part, so the name is resolved to the file that
    // would be read and that path's folder is taken. If the file is in neither area the resolved
    // path is empty.
    if (text.empty()) {
        folder = ExtractFileDirectory(FileLayer_PathToRead(path).c_str());
        text = folder;
        MemFree(folder);
    }
    // One separator of either style is dropped here. F_FilenamePath relies on this, since it adds
    // its own backslash and would otherwise end in two.
    if (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

// ---- Zip ----

// An entry name that would leave the target folder: absolute, a drive, or
// any ".." step.
bool LeavesFolder(const std::string& name) {
    // An empty name counts as leaving the folder, so Unzip may call name.back() on whatever passes
    // this test.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) return true;
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("/\\", start);
        // Compares one whole step between separators, not a substring. For "a/../b" the first pass
        // sees "a", the second starts at 2, ends at 4 and finds "..", so the name is refused. A
        // name like "a..b" passes, because its only step is not exactly two dots.
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// Joins with a forward slash and cuts the result to 1023 characters, so a 1000-character folder
// leaves room for 22 characters of the entry's name after the slash.
std::string EntryTarget(const char* folder, const std::string& name) {
    std::string target = std::string(folder) + "/" + name;
    if (target.size() > 1023) target.resize(1023);
    return target;
}

// Reads the entry's size bytes; a short read is reported and leaves the rest
// of the block as it was.
void ReadEntry(HostZip* archive, int64_t index, std::vector<uint8_t>& block) {
    // When the entry can't be opened the block is left alone. Unzip hands over a freshly sized
    // vector, so its bytes are then zeros.
    HostZipEntry* entry = Host_ZipEntryOpen(archive, index);
    if (!entry) return;
    size_t done = 0;
    while (done < block.size()) {
        // Each call asks only for what is still missing. With a 100-byte block and a first read of
        // 60, the second call writes at offset 60 and asks for 40.
        const int64_t got = Host_ZipEntryRead(entry, block.data() + done, block.size() - done);
        if (got < (int64_t)(block.size() - done)) printf("read underflow detected");
        // Zero or a negative count ends the loop. Without this a stream that ends early would spin
        // forever, as done would stop growing.
        if (got <= 0) break;
        done += (size_t)got;
    }
    Host_ZipEntryClose(entry);
}

}  // namespace

// Frees the old value before the new string is made, so whatever the result owned is released
// first. The text goes over as a C string and therefore ends at its first zero byte.
void FileResult_SetText(RValue& result, const std::string& text) {
    FreeRValue(result);
    ZZCreateString(result, text.c_str());
}

// The rule writes into a stack buffer of PATH_MAX bytes and reports by bool whether it accepted
// the name. Callers test the returned string for emptiness instead of handling a separate flag.
std::string FileLayer_Resolve(bool (*rule)(char*, int, const char*), const char* name) {
    char path[PATH_MAX];
    return rule(path, sizeof path, name) ? std::string(path) : std::string();
}

std::string FileLayer_PathToRead(const char* name) {
    // The order of the two tests decides which file wins: a save file with the same name hides the
    // bundled one.
    if (LoadSave_SaveFileExists(name)) return FileLayer_Resolve(LoadSave_SavePath, name);
    if (LoadSave_BundleFileExists(name)) return FileLayer_Resolve(LoadSave_BundlePath, name);
    return {};
}

// Stores the pointers without copying the tokens, so both must stay valid for as long as scripts
// can ask for parameters. The two belong together: F_ParameterString indexes the tokens on the
// strength of the count alone.
void FileFunctions_SetParameters(char* const* tokens, const int32_t* count) {
    g_ParameterTokens = tokens;
    g_ParameterCount = count;
}

// Walks the archive in order, resolving each accepted entry below the folder through the save
// rule. Entries written before a stop stay on disk. The return value is 0 if the archive can't be
// opened, otherwise the archive's entry count, with refused and empty entries included.
int32_t Unzip(const char* archivePath, const char* folderPath, int64_t byteLimit) {
    HostZip* archive = Host_ZipOpen(archivePath);
    if (!archive) {
        g_ReleaseConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    const int64_t count = Host_ZipEntryCount(archive);
    int64_t budget = byteLimit;
    for (int64_t i = 0; i < count; ++i) {
        const char* stored = Host_ZipEntryName(archive, i);
        const std::string name = stored ? stored : "";
        // A refused entry is skipped and the rest of the archive still unpacks, unlike the size
        // limit below, which ends the loop.
        if (LeavesFolder(name)) {
            g_ReleaseConsole->Output("UNZIP: Refused an entry that leaves the target folder: %s\n", name.c_str());
            continue;
        }
        const std::string target = EntryTarget(folderPath, name);
        // A name ending in a separator stands for a folder. It is created and the loop moves on
        // before any size is looked at, so folders use none of the budget.
        if (name.back() == '/' || name.back() == '\\') {
            const std::string folder = FileLayer_Resolve(LoadSave_SavePath, target.c_str());
            if (!folder.empty()) CreateDirectoryTree(folder.c_str());
            continue;
        }
        const int64_t size = Host_ZipEntrySize(archive, i);
        // The size is tested against what is left of the limit before memory is allocated for it.
        // With a limit of 100 and entries of 60 and 50 bytes, the first leaves 40, and the second
        // stops the extraction because 50 is more than 40.
        if (size < 0 || size > budget) {
            g_ReleaseConsole->Output("UNZIP: The archive expands past %lld bytes; extraction stopped\n",
                                     (long long)byteLimit);
            break;
        }
        if (size == 0) continue;  // an empty entry writes nothing
        budget -= size;
        std::vector<uint8_t> block((size_t)size);
        ReadEntry(archive, i, block);
        if (!LoadSave_WriteSaveFile(target.c_str(), block.data(), (int)block.size()))
            g_ReleaseConsole->Output("UNZIP: Failed to write compressed file entry :o");
    }
    Host_ZipClose(archive);
    // The count is 64-bit while the result is 32-bit, so it is capped at INT32_MAX rather than
    // wrapped to a negative number.
    return (int32_t)std::min<int64_t>(count, INT32_MAX);
}

// ---- Whole files ----

void F_FileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    // The conditional binds more loosely than ||, so this reads as (bundle or save) ? 1 : 0.
    SetReal(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    // Only the save area is touched. For a name that isn't there, bundled files included, the
    // result is left as the caller set it.
    if (LoadSave_SaveFileExists(name)) SetReal(result, LoadSave_DeleteSaveFile(name) ? 1 : 0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* from = ArgString(argc, args, 0);
    // The source must be in the save area. Otherwise the routine returns without writing a result.
    if (!LoadSave_SaveFileExists(from)) return;
    const std::string to = FileLayer_Resolve(LoadSave_SavePath, ArgString(argc, args, 1));
    SetReal(result, Host_RenameFile(FileLayer_Resolve(LoadSave_SavePath, from).c_str(), to.c_str()) ? 1 : 0);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result starts at -1 and turns to 0 only on the last line, so both failure exits report
    // -1 without setting it again.
    SetReal(result, -1);
    const char* source = ArgString(argc, args, 0);
    const char* targetName = ArgString(argc, args, 1);
    const std::string target = FileLayer_Resolve(LoadSave_SavePath, targetName);
    // Runs before the source is read, so the target's folders can exist even when the copy then
    // fails for want of a source.
    MakeFileDirectories(target.c_str());
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFileWhole(FileLayer_PathToRead(source).c_str(), &length);
    // A second attempt by the plain name, through the bundle reader, for a source that could not
    // be read by path.
    if (!bytes) bytes = LoadSave_ReadBundleFile(source, &length);
    if (!bytes) {
        g_ReleaseConsole->Output("Unable to open source file %s\n", source ? source : "");
        return;
    }
    const bool written = !target.empty() && Host_WriteFile(target.c_str(), bytes, (size_t)length);
    MemFree(bytes);
    if (!written) {
        g_ReleaseConsole->Output("Unable to open destination file %s\n", targetName ? targetName : "");
        return;
    }
    SetReal(result, 0);
}

// ---- File names ----

void F_FilenameName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetOwnedText(result, ExtractFileName(ArgString(argc, args, 0)));
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetOwnedText(result, ExtractFileExtension(ArgString(argc, args, 0)));
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetOwnedText(result, ExtractFileDrive(ArgString(argc, args, 0)));
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* path = ArgString(argc, args, 0);
    // Null is caught here because FolderOf builds strings from the path without testing it.
    if (!path) return ShowRuntimeError("null string passed to filename_dir", true);
    FileResult_SetText(result, FolderOf(path));
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* path = ArgString(argc, args, 0);
    if (!path) return ShowRuntimeError("null string passed to filename_path", true);
    std::string folder = FolderOf(path);
    // An empty folder stays empty. Adding the separator regardless would turn "no folder" into a
    // path to the root.
    if (!folder.empty()) folder += '\\';
    FileResult_SetText(result, folder);
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* path = ArgString(argc, args, 0);
    const char* ext = ArgString(argc, args, 1);
    if (!path) return FileResult_SetText(result, "");
    const std::string extension = ext ? ext : "";
    const std::string text = path;
    const size_t dot = text.rfind('.');
    // The old dot is cut off along with the extension, so the new one brings its own: "save.dat"
    // with ".bak" gives "save" + ".bak".
    if (dot != std::string::npos) return FileResult_SetText(result, text.substr(0, dot) + extension);
    // With no dot in the name one is supplied when the new extension lacks it, so "save" with
    // "bak" becomes "save.bak". An empty extension adds nothing, not even a dot.
    const bool needsDot = !extension.empty() && extension[0] != '.';
    FileResult_SetText(result, text + (needsDot ? "." : "") + extension);
}

// ---- Programs, the environment and the command line ----

void F_ExecuteProgram(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    const char* program = ArgString(argc, args, 0);
    // The third argument is a script boolean carried as a real, and 0.5 or more counts as true.
    // The program starts in the current working folder.
    if (ExecuteProgram(program, ArgString(argc, args, 1), CurrentFolder().c_str(), ArgReal(argc, args, 2) >= 0.5))
        return;
    g_ReleaseConsole->Output("Cannot execute %s\n", program ? program : "");
    SetReal(result, -1);
}

void F_ExecuteShell(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    const char* program = ArgString(argc, args, 0);
    if (!program || ShellOpen(program, ArgString(argc, args, 1), CurrentFolder().c_str())) return;
    g_ReleaseConsole->Output("Cannot execute %s\n", program);
    SetReal(result, -1);
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetOwnedText(result, GetEnvironmentVariableUTF8(ArgString(argc, args, 0)));
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_ParameterCount ? *g_ParameterCount : 0);
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const double n = ArgReal(argc, args, 0);
    const int32_t count = g_ParameterCount ? *g_ParameterCount : 0;
    // NaN and infinities are rejected before the cast to int, which would be undefined for them.
    // With a count of 3, 2.9 passes and picks token 2, while 3 fails. Until the parameters are set
    // the count is 0, so no index passes and the null token table is never read.
    const bool inRange = std::isfinite(n) && n >= 0 && n < count;
    FileResult_SetText(result, inRange && g_ParameterTokens[(int)n] ? g_ParameterTokens[(int)n] : "");
}

// ---- Zip ----

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, 0);
    const char* archive = ArgString(argc, args, 0);
    std::string archivePath = FileLayer_PathToRead(archive);
    // An archive found in neither area still gets a save path, so Unzip makes the attempt, prints
    // its message and returns 0.
    if (archivePath.empty()) archivePath = FileLayer_Resolve(LoadSave_SavePath, archive);
    const std::string folder = FileLayer_Resolve(LoadSave_SavePath, ArgString(argc, args, 1));
    if (folder.empty()) return;  // a folder the write rule refuses: nothing is extracted anywhere
    SetReal(result, Unzip(archivePath.c_str(), folder.c_str(), UNZIP_BYTE_LIMIT));
}

std::span<const BuiltinRow> FileOpsBuiltinRows() {
    // Static, because the returned span only points at the rows and they must outlive the call.
    // The first number in a row matches how many arguments its routine reads.
    static const BuiltinRow rows[] = {
        {"file_exists", F_FileExists, 1, 0},
        {"file_delete", F_FileDelete, 1, 0},
        {"file_rename", F_FileRename, 2, 0},
        {"file_copy", F_FileCopy, 2, 0},
        {"filename_name", F_FilenameName, 1, 0},
        {"filename_path", F_FilenamePath, 1, 0},
        {"filename_dir", F_FilenameDir, 1, 0},
        {"filename_drive", F_FilenameDrive, 1, 0},
        {"filename_ext", F_FilenameExt, 1, 0},
        {"filename_change_ext", F_FilenameChangeExt, 2, 0},
        {"execute_program", F_ExecuteProgram, 3, 0},
        {"execute_shell", F_ExecuteShell, 2, 0},
        {"parameter_count", F_ParameterCount, 0, 0},
        {"parameter_string", F_ParameterString, 1, 0},
        {"environment_get_variable", F_EnvironmentGetVariable, 1, 0},
        {"zip_unzip", F_ZipUnzip, 2, 0},
    };
    return rows;
}
