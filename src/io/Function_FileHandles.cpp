// Text and byte files that scripts open by id, and the older single-file
// family. Every name passes the read or write rule; the handles are the
// in-memory files, so what a script writes reaches the disk at its close.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Console.h"

#include "io/BuiltinTables.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "io/Function_File.h"
#include "io/Function_FileRoutines.h"
#include "io/LoadSave.h"
#include "io/LoadSaveFOpen.h"
#include "io/Support_File.h"

namespace {

// Keeps the files that scripts hold open in two tables of fixed size, one for text and one for
// bytes, and runs each call on the entry its id names. An open finds a free slot, resolves the
// name to a path, opens it and only then fills the slot, so a failed open uses up no id. Later
// calls check the id and the mode and report a runtime error when they do not fit. Text and byte
// ids are counted apart, so the same number can be open in both. Text entry 0 serves the calls
// that take no id, through Old().
constexpr int FILE_SLOTS = 32;  // ids 1 to 31; text entry 0 is the older family's
// Bounds one read by OldRead. A longer line comes in pieces: the first 1024 bytes now, the rest
// from the next call.
constexpr int OLD_LINE_LIMIT = 1024;

// The mode is also the in-use mark of a text entry: TEXT_FREE is 0, so a default entry is a free
// one.
enum TextMode { TEXT_FREE = 0, TEXT_READ = 1, TEXT_WRITE = 2 };
// The values index OPEN_MODES in F_FileBinOpen, so their order must match that list. As 0 is a
// real mode here, BinEntry needs its own inUse flag.
enum BinMode { BIN_READ = 0, BIN_WRITE = 1, BIN_UPDATE = 2 };

// The entry owns its handle. It should be emptied through CloseText, since a plain assignment
// would lose the handle and what was written to it.
struct TextEntry {
    int mode = TEXT_FREE;
    std::string name;
    LoadSaveFile* handle = nullptr;
};

// The name is the resolved path, not the script's: F_FileBinRewrite opens the file again by it.
struct BinEntry {
    bool inUse = false;
    std::string name;
    int mode = BIN_READ;
    LoadSaveFile* handle = nullptr;
};

// The run's open files by id.
struct FileHandleTables {
    TextEntry text[FILE_SLOTS];
    BinEntry bin[FILE_SLOTS];
};
FileHandleTables g_Handles;

LoadSaveFile* OpenPath(const std::string& path, const char* mode) {
    // An empty path is a name that was not resolved, and it counts as a failed open.
    return path.empty() ? nullptr : LoadSave_fopen(path.c_str(), mode);
}

// A handle that writes reaches the disk only at its close: a file that
// cannot be written there (read-only, a folder without the right, a
// read-only device) is refused at the open, where the script sees it.
LoadSaveFile* OpenPathToWrite(const std::string& path, const char* mode) {
    if (path.empty() || !LoadSave_CanWritePath(path.c_str())) return nullptr;
    return LoadSave_fopen(path.c_str(), mode);
}

void ReportFailedOpen(const std::string& what) {
    g_ReleaseConsole->Output("ERROR!!! :: Failed to open file: %s\n", what.c_str());
}

void ReportLimit() { ShowRuntimeError("Cannot open another file (maximum exceeded).", false); }

// Gives the lowest free id without reserving it; the slot is taken only when TakeText fills it.
// When all 31 are in use the error is reported here, and the caller only returns.
int FreeTextSlot() {
    for (int id = 1; id < FILE_SLOTS; ++id)
        if (g_Handles.text[id].mode == TEXT_FREE) return id;
    ReportLimit();
    return -1;
}

int FreeBinSlot() {
    for (int id = 1; id < FILE_SLOTS; ++id)
        if (!g_Handles.bin[id].inUse) return id;
    ReportLimit();
    return -1;
}

// The id of the first argument when it names a slot (1 to 31), else -1.
int SlotId(int argc, RValue* args) {
    const double id = ArgReal(argc, args, 0);
    // The fraction is dropped after the range check: 1.9 is id 1 and 31.5 is id 31, while 0.5, 32
    // and NaN give -1. Id 0 is refused, so a script cannot reach the older family's entry through
    // an id.
    return std::isfinite(id) && id >= 1 && id < FILE_SLOTS ? (int)id : -1;
}

// Overwrites the entry without closing it, so the id must come fresh from FreeTextSlot.
void TakeText(int id, int mode, const std::string& name, LoadSaveFile* handle, RValue& result) {
    g_Handles.text[id] = {mode, name, handle};
    SetReal(result, id);
}

// The text file of the first argument when it is open in the mode, else the
// runtime error and null.
LoadSaveFile* TextFile(int argc, RValue* args, int mode) {
    const int id = SlotId(argc, args);
    // Callers pass TEXT_READ or TEXT_WRITE, so a free slot never matches, and a closed id fails
    // like one open in the other mode.
    if (id > 0 && g_Handles.text[id].mode == mode) return g_Handles.text[id].handle;
    ShowRuntimeError(mode == TEXT_READ ? "File is not opened for reading." : "File not opened for writing.", false);
    return nullptr;
}

// The pointer leads into the fixed table, so changes made through it stay. The caller passes the
// message that suits its own call.
BinEntry* BinFile(int argc, RValue* args, const char* notOpen) {
    const int id = SlotId(argc, args);
    if (id > 0 && g_Handles.bin[id].inUse) return &g_Handles.bin[id];
    ShowRuntimeError(notOpen, false);
    return nullptr;
}

// Closing comes before the reset, which clears the pointer. An entry without a handle is only
// reset, so closing a free one does no harm.
void CloseText(TextEntry& entry) {
    if (entry.handle) LoadSave_fclose(entry.handle);
    entry = TextEntry{};
}

void CloseBin(BinEntry& entry) {
    if (entry.handle) LoadSave_fclose(entry.handle);
    entry = BinEntry{};
}

// Bytes up to (not including) a CR or LF or the end; the line end is left unread.
std::string ReadToLineEnd(LoadSaveFile* file) {
    std::string text;
    for (int c; (c = LoadSave_fgetc(file)) >= 0;) {
        if (c == '\r' || c == '\n') {
            // One byte back, so that the line end is the next thing read. For "ab", CR, LF, "cd"
            // the first read gives "ab" and further reads give "" until file_text_readln takes the
            // line end; then "cd" follows.
            LoadSave_fseek(file, -1, 1);
            break;
        }
        text += (char)c;
    }
    return text;
}

// Bytes up to and including the next LF, or to the end; at most limit bytes.
std::string ReadLine(LoadSaveFile* file, size_t limit) {
    std::string text;
    // The size is tested before the read, so no byte is taken from the file and then lost at the
    // limit. A CR alone does not end the line; it stays in the text.
    for (int c; text.size() < limit && (c = LoadSave_fgetc(file)) >= 0;) {
        text += (char)c;
        if (c == '\n') break;
    }
    return text;
}

std::string Formatted(const char* format, double value) {
    // Enough for any double in the formats used here: the longest, %10.4f of the largest value,
    // takes 315 characters.
    char text[512];
    snprintf(text, sizeof text, format, value);
    return text;
}

// ---- The older single-file family (text entry 0) ----

TextEntry& Old() { return g_Handles.text[0]; }

void OldOpenForWriting(const char* name, const char* mode, const char* nullMessage) {
    // A null name is reported before anything is closed, so the current file stays open.
    if (!name) {
        ShowRuntimeError(nullMessage, false);
        return;
    }
    // Closed before the new open because written text reaches the disk only at the close:
    // appending to the same file again then finds it there. If a later step fails, no file is open
    // in this family.
    CloseText(Old());
    const std::string path = FileLayer_Resolve(LoadSave_SavePath, name);
    if (path.empty()) return;
    MakeFileDirectories(path.c_str());
    if (LoadSaveFile* file = OpenPathToWrite(path, mode)) Old() = {TEXT_WRITE, path, file};
}

LoadSaveFile* OldFile(int mode, const char* message) {
    if (Old().mode == mode) return Old().handle;
    ShowRuntimeError(message, false);
    return nullptr;
}

// A text stream reads CR LF as one LF.
int OldGetc(LoadSaveFile* file) {
    int c = LoadSave_fgetc(file);
    // At the end of the file there is no byte to look at after the CR, and the step back below
    // would land on the CR itself.
    if (c == '\r' && !LoadSave_feof(file)) {
        if (LoadSave_fgetc(file) == '\n') return '\n';
        // The byte after a lone CR was only looked at, so it is put back: CR, "x" reads as CR and
        // then "x".
        LoadSave_fseek(file, -1, 1);
    }
    return c;
}

}  // namespace

// Empties both tables without closing a handle, so files still open have to be closed before this,
// as FileFunctions_CloseAll does.
void FileTables_Reset() { g_Handles = FileHandleTables{}; }

void FileFunctions_CloseAll() {
    for (BinEntry& entry : g_Handles.bin) CloseBin(entry);
    // Text files still open are dropped unsaved.
    for (TextEntry& entry : g_Handles.text) {
        // Clearing the write mark keeps the close below from saving the text. The loop starts at
        // entry 0, so the older family's file is dropped as well.
        if (entry.handle) entry.handle->write = 0;
        CloseText(entry);
    }
}

// ---- Text files ----

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before anything can fail, so every early return leaves -1 with the script. The other
    // opens that give an id do the same.
    SetReal(result, -1);
    const int id = FreeTextSlot();
    if (id < 0) return;
    const char* name = ArgString(argc, args, 0);
    const std::string path = FileLayer_PathToRead(name);
    if (path.empty()) return ReportFailedOpen(name ? name : "");
    LoadSaveFile* file = LoadSave_fopen(path.c_str(), "rt");
    if (!file) return ReportFailedOpen(path);
    TakeText(id, TEXT_READ, path, file, result);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int id = FreeTextSlot();
    if (id < 0) return;
    const std::string path = FileLayer_Resolve(LoadSave_SavePath, ArgString(argc, args, 0));
    // The folders are made first, so that a file in a new subfolder can be opened for writing.
    MakeFileDirectories(path.c_str());
    LoadSaveFile* file = OpenPathToWrite(path, "w");
    if (!file) return ReportFailedOpen(path);
    TakeText(id, TEXT_WRITE, path, file, result);
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int id = FreeTextSlot();
    if (id < 0) return;
    const char* name = ArgString(argc, args, 0);
    const std::string path = FileLayer_Resolve(LoadSave_SavePath, name);
    // The game's own file is copied into the save area first, never changed.
    if (!path.empty() && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        int32_t length = 0;
        // Runs only when the save area has no such file yet, so an earlier save is never
        // overwritten by the bundle's version. If the read gives nothing, no copy is made and the
        // open below still goes ahead.
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes) LoadSave_WriteSaveFile(name, bytes, length);
        MemFree(bytes);
    }
    MakeFileDirectories(path.c_str());
    LoadSaveFile* file = OpenPathToWrite(path, "a+");
    if (!file) return ReportFailedOpen(path);
    TakeText(id, TEXT_WRITE, path, file, result);
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int id = FreeTextSlot();
    if (id < 0) return;
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        g_ReleaseConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = ValueStringText(args[0]);
    // The length is held to INT_MAX because it is passed as a 32-bit number; a null text has
    // length 0.
    const int32_t length = text ? (int32_t)std::min<size_t>(strlen(text), INT_MAX) : 0;
    // The name is only a label here, as no path lies behind this entry. The other read calls treat
    // the id like that of a file.
    TakeText(id, TEXT_READ, "FileFromString", LoadSave_fopenMemory(text, length, true), result);
}

void F_FileTextClose(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const int id = SlotId(argc, args);
    // Only an id outside 1 to 31 is reported. One in range whose slot is free passes on to
    // CloseText, which merely resets it.
    if (id < 0) return ShowRuntimeError("Trying to close text file that has not been opened.", false);
    CloseText(g_Handles.text[id]);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_READ)) SetReal(result, LoadSave_feof(file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_READ)) SetReal(result, LoadSave_feoln(file) ? 1 : 0);
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_READ)) FileResult_SetText(result, ReadToLineEnd(file));
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    LoadSaveFile* file = TextFile(argc, args, TEXT_READ);
    if (!file) return;
    double value = 0;
    LoadSave_fscanReal(file, &value);
    // The result is set whatever the scan reports, with 0 as the starting value; F_FileReadReal
    // leaves its result alone when nothing was read.
    SetReal(result, value);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // SIZE_MAX lifts the limit, so the whole line comes at once, with its line end.
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_READ)) FileResult_SetText(result, ReadLine(file, SIZE_MAX));
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_WRITE)) LoadSave_fputsText(file, ArgString(argc, args, 1));
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_WRITE))
        LoadSave_fputsText(file, Formatted("%g ", ArgReal(argc, args, 1)).c_str());
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = TextFile(argc, args, TEXT_WRITE)) LoadSave_fwrite("\r\n", 1, 2, file);
}

// ---- Byte files ----

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    const int id = FreeBinSlot();
    if (id < 0) return;
    const char* name = ArgString(argc, args, 0);
    const double asked = ArgReal(argc, args, 1);
    // Every number other than 0 and 1 means update, fractions and NaN included.
    const int mode = asked == 0 ? BIN_READ : asked == 1 ? BIN_WRITE : BIN_UPDATE;
    // Reading may take the game's own files; writing only ever the save area.
    std::string path = mode == BIN_READ ? FileLayer_PathToRead(name) : std::string();
    // A file to read that was not found falls back to its path in the save area, and the open is
    // tried there.
    if (path.empty()) path = FileLayer_Resolve(LoadSave_SavePath, name);
    if (mode != BIN_READ) MakeFileDirectories(path.c_str());
    static const char* const OPEN_MODES[] = {"rb", "wb", "rw"};
    LoadSaveFile* file = mode == BIN_READ ? OpenPath(path, OPEN_MODES[mode]) : OpenPathToWrite(path, OPEN_MODES[mode]);
    if (!file) {
        g_ReleaseConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    g_Handles.bin[id] = {true, path, mode, file};
    SetReal(result, id);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BinEntry* entry = BinFile(argc, args, "Trying to rewrite unopened file.");
    if (!entry) return;
    LoadSave_fclose(entry->handle);
    entry->handle = LoadSave_fopen(entry->name.c_str(), "wb+");
    entry->mode = BIN_WRITE;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (BinEntry* entry = BinFile(argc, args, "Trying to close unopened file.")) CloseBin(*entry);
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The last argument, 0, counts the offset from the start of the file; 1 counts from the
    // current position and 2 from the end, as in C.
    if (BinEntry* entry = BinFile(argc, args, "File is not opened."))
        LoadSave_fseek(entry->handle, ArgInt32(argc, args, 1), 0);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (BinEntry* entry = BinFile(argc, args, "File is not opened.")) SetReal(result, LoadSave_ftell(entry->handle));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BinEntry* entry = BinFile(argc, args, "File is not opened.");
    if (!entry) return;
    // The size is what the seek to the end returns. The position is kept and set again afterwards,
    // so asking for the size does not disturb reading or writing.
    const int32_t position = LoadSave_ftell(entry->handle);
    SetReal(result, LoadSave_fseek(entry->handle, 0, 2));
    LoadSave_fseek(entry->handle, position, 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    BinEntry* entry = BinFile(argc, args, "File is not opened.");
    if (!entry) return;
    // A file opened only for writing is treated like one at its end: the error is reported and the
    // result is 0, which a real zero byte gives too.
    const int byte = entry->mode == BIN_WRITE ? -1 : LoadSave_fgetc(entry->handle);
    if (byte < 0) ShowRuntimeError("Error reading byte.", false);
    SetReal(result, byte < 0 ? 0 : byte);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    BinEntry* entry = BinFile(argc, args, "File is not opened.");
    // Writing to a file opened for reading does nothing and reports nothing.
    if (!entry || entry->mode == BIN_READ) return;
    // Only the low eight bits are written: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
    const uint8_t byte = (uint8_t)(ArgInt64(argc, args, 1) & 0xFF);
    LoadSave_fwrite(&byte, 1, 1, entry->handle);
}

// ---- The older single-file family ----

void F_FileOpenRead(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // The current file is closed before the new name is looked at. A failed open is not reported
    // here; it shows at the next read, which finds no file open.
    CloseText(Old());
    const std::string path = FileLayer_PathToRead(ArgString(argc, args, 0));
    if (LoadSaveFile* file = OpenPath(path, "rt")) Old() = {TEXT_READ, path, file};
}

void F_FileOpenWrite(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OldOpenForWriting(ArgString(argc, args, 0), "w+", "Error opening file for writing.");
}

void F_FileOpenAppend(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    OldOpenForWriting(ArgString(argc, args, 0), "a+", "Error opening file for appending.");
}

void F_FileClose(RValue&, CInstance*, CInstance*, int, RValue*) { CloseText(Old()); }

void F_FileEof(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (LoadSaveFile* file = OldFile(TEXT_READ, "File is not opened for reading."))
        SetReal(result, LoadSave_feof(file) ? 1 : 0);
}

// Bytes of the older family's file up to a line end: with keepBreak the LF
// is part of the text, else the CR or LF is read and dropped.
void OldRead(RValue& result, bool keepBreak) {
    LoadSaveFile* file = OldFile(TEXT_READ, "File not opened for reading.");
    if (!file) return;
    std::string text;
    // OldGetc has already made CR LF one LF, so the pair counts as one byte towards the limit.
    // Here too the size is tested before the read.
    for (int c; text.size() < OLD_LINE_LIMIT && (c = OldGetc(file)) >= 0;) {
        // The line end is used up, not left for later: after "a", CR, LF, "b" the next
        // file_read_string starts at "b", whereas file_text_read_string would stay at the line
        // end.
        if (!keepBreak && (c == '\r' || c == '\n')) break;
        text += (char)c;
        if (c == '\n') break;
    }
    FileResult_SetText(result, text);
}

void F_FileReadString(RValue& result, CInstance*, CInstance*, int, RValue*) { OldRead(result, false); }

void F_FileReadln(RValue& result, CInstance*, CInstance*, int, RValue*) { OldRead(result, true); }

void F_FileReadReal(RValue& result, CInstance*, CInstance*, int, RValue*) {
    LoadSaveFile* file = OldFile(TEXT_READ, "File not opened for reading.");
    double value = 0;
    // With no file open or no number read, the result is left as it was.
    if (file && LoadSave_fscanReal(file, &value) > 0) SetReal(result, value);
}

void F_FileWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (LoadSaveFile* file = OldFile(TEXT_WRITE, "File not opened for writing."))
        LoadSave_fputsText(file, ArgString(argc, args, 0));
}

void F_FileWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Four decimals, padded on the left to ten characters: 3.14159 becomes "    3.1416". Longer
    // numbers are not cut.
    if (LoadSaveFile* file = OldFile(TEXT_WRITE, "File not opened for writing."))
        LoadSave_fputsText(file, Formatted("%10.4f", ArgReal(argc, args, 0)).c_str());
}

void F_FileWriteln(RValue&, CInstance*, CInstance*, int, RValue*) {
    if (LoadSaveFile* file = OldFile(TEXT_WRITE, "File not opened for writing.")) LoadSave_fputsText(file, "\n");
}

std::span<const BuiltinRow> FileHandlesBuiltinRows() {
    // Static, since the span given out refers to these rows and does not copy them.
    static const BuiltinRow rows[] = {
        {"file_bin_open", F_FileBinOpen, 2, 0},
        {"file_bin_rewrite", F_FileBinRewrite, 1, 0},
        {"file_bin_close", F_FileBinClose, 1, 0},
        {"file_bin_position", F_FileBinPosition, 1, 0},
        {"file_bin_size", F_FileBinSize, 1, 0},
        {"file_bin_seek", F_FileBinSeek, 2, 0},
        {"file_bin_read_byte", F_FileBinReadByte, 1, 0},
        {"file_bin_write_byte", F_FileBinWriteByte, 2, 0},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1, 0},
        {"file_text_open_read", F_FileTextOpenRead, 1, 0},
        {"file_text_open_write", F_FileTextOpenWrite, 1, 0},
        {"file_text_open_append", F_FileTextOpenAppend, 1, 0},
        {"file_text_close", F_FileTextClose, 1, 0},
        {"file_text_read_string", F_FileTextReadString, 1, 0},
        {"file_text_read_real", F_FileTextReadReal, 1, 0},
        {"file_text_readln", F_FileTextReadln, 1, 0},
        {"file_text_eof", F_FileTextEof, 1, 0},
        {"file_text_eoln", F_FileTextEoln, 1, 0},
        {"file_text_write_string", F_FileTextWriteString, 2, 0},
        {"file_text_write_real", F_FileTextWriteReal, 2, 0},
        {"file_text_writeln", F_FileTextWriteln, 1, 0},
        {"file_open_read", F_FileOpenRead, 1, 0},
        {"file_open_write", F_FileOpenWrite, 1, 0},
        {"file_open_append", F_FileOpenAppend, 1, 0},
        {"file_close", F_FileClose, 0, 0},
        {"file_read_string", F_FileReadString, 0, 0},
        {"file_read_real", F_FileReadReal, 0, 0},
        {"file_readln", F_FileReadln, 0, 0},
        {"file_eof", F_FileEof, 0, 0},
        {"file_write_string", F_FileWriteString, 1, 0},
        {"file_write_real", F_FileWriteReal, 1, 0},
        {"file_writeln", F_FileWriteln, 0, 0},
    };
    return rows;
}
