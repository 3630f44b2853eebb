// The file group of built-ins: files, directories and the file search, INI
// files, CSV loading, and the rows of the group that other modules fill.
#pragma once
#include <cstdint>

// Enters the group's 73 built-ins into the registry in their order.
void InitFileFunctions();

// The one INI the ini_* built-ins work on; shut-down drops it unwritten.
void Ini_CloseWithoutWriting();
// The file search list; shut-down empties it.
void FileFind_Close();

// Reads a CSV file (from the save area when it is there, else from the
// game's files) into a new grid of strings; its handle, or -1 when the file
// is missing or empty or the grid cannot be made.
int32_t LoadCsvToGrid(const char* fileName);
