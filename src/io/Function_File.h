// The file group of built-ins: files, directories and the file search, INI
// files, CSV loading, and the rows of the group that other modules fill.
#pragma once
#include <cstdint>

// The one INI the ini_* built-ins work on; shut-down drops it unwritten.
void Ini_CloseWithoutWriting();
// The file search list; file_find_close empties it.
void FileFind_Close();
// The end of a run: the open INI is dropped unwritten and the search ended.
void FileState_Free();

// Reads a CSV file (from the save area when it is there, else from the
// game's files) into a new grid of strings; its handle, or -1 when the file
// is missing or empty or the grid cannot be made.
int32_t LoadCsvToGrid(const char* fileName);

// Teardown: byte files still open are closed and saved; text files still
// open are dropped unsaved.
void FileFunctions_CloseAll();
// The command-line parameters parameter_count and parameter_string read: the
// application's token list and its count, kept at start-up.
void FileFunctions_SetParameters(char* const* tokens, const int32_t* count);

// Extracts every entry of the archive (a path) into the folder (a path), at
// most byteLimit bytes in all; the number of entries, 0 when the archive
// cannot be opened. Entries whose names leave the folder are refused.
int32_t Unzip(const char* archivePath, const char* folderPath, int64_t byteLimit);
// The most an archive may expand to through zip_unzip.
constexpr int64_t UNZIP_BYTE_LIMIT = (int64_t)1 << 30;
