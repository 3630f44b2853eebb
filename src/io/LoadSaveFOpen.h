// Files held whole in memory: read at open from the game's files (else the
// save area), served from a byte buffer, and written back whole to the save
// area when a handle opened for writing is closed. Nothing reaches the disk
// before the close.
#pragma once
#include <cstddef>
#include <cstdint>

class Buffer_Standard;

struct LoadSaveFile {
    Buffer_Standard* contents;  // the file; its position is the file position
    uint8_t text;               // the mode held 't'
    char* nameToWrite;          // for handles that write, append or update
    uint8_t write;              // the contents are saved at close
};

// Modes as the standard streams take them ("rb", "rt", "w", "a+", "rw", ...).
// Null for a missing file opened only for reading.
LoadSaveFile* LoadSave_fopen(const char* name, const char* mode);
void LoadSave_fclose(LoadSaveFile* file);
int32_t LoadSave_ftell(LoadSaveFile* file);
// whence 0 from the start, 1 from the position, 2 back from the end; the new position.
int32_t LoadSave_fseek(LoadSaveFile* file, int32_t offset, int whence);
bool LoadSave_feof(LoadSaveFile* file);
// At the end, or at a CR or LF.
bool LoadSave_feoln(LoadSaveFile* file);
// The byte at the position, advancing; -1 at the end.
int LoadSave_fgetc(LoadSaveFile* file);
// Skips white space, then reads the longest decimal number there; the
// characters of the number (0 and value 0 when none stands there).
int32_t LoadSave_fscanReal(LoadSaveFile* file, double* value);
size_t LoadSave_fwrite(const void* data, size_t size, size_t count, LoadSaveFile* file);
// Writes the text with every LF not preceded by CR written as CR LF; the
// bytes written.
int32_t LoadSave_fputsText(LoadSaveFile* file, const char* text);
// A read-only handle over a copy of the bytes (a text opened as a file).
LoadSaveFile* LoadSave_fopenMemory(const void* bytes, int32_t length, bool text);
