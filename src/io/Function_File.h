// The file built-ins.
#pragma once
#include <cstdint>

// Enters the group's built-ins into the registry.
void InitFileFunctions();

// Reads a CSV file (from the save area when it is there, else from the
// game's files) into a new grid of strings; its handle, or -1 when the file
// is missing or empty or the grid cannot be made.
int32_t LoadCsvToGrid(const char* fileName);
