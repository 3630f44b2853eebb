// Path resources: the table of paths of the game image and those added at
// run time.
#pragma once
#include <cstdint>

class CPath;

// Index of the path of that exact name, -1 when none.
int Path_Find(const char* name);

void Path_ClearGlobals();
// Frees every path and the table.
void Path_Free();
int32_t Path_Count();
bool Path_Exists(int32_t index);
// The path of an index, null for an index out of range or an empty slot.
CPath* Path_Data(int32_t index);
// Appends a new empty path; returns its index.
int32_t Path_Add();
// Frees the path and empties its slot (indices are never reused).
bool Path_Delete(int32_t index);
