// Path resources: the table of paths of the game image and those added at
// run time. Indices are never reused: a deleted path leaves an empty slot.
#pragma once
#include <cstdint>

class CPath;

// Empties the table before any data is read.
void Path_ClearGlobals();
// Frees any previous table (the reset before a chunk walk).
void Path_Init();
// Frees every path, the names and the table.
void Path_Free();
// The PATH chunk: {count; entry offset[count]}, entries {name; kind; closed;
// precision; point count; {x, y, speed}[count]}; offset 0 leaves the slot
// empty. False, reported through Chunk_Fail, when an entry, its name or its
// points lie outside the image.
bool Path_Load(const uint8_t* payload, uint32_t length);

int32_t Path_Count();
bool Path_Exists(int32_t index);
// The path of an index, null for an index out of range or an empty slot.
CPath* Path_Data(int32_t index);
// The name, "<undefined>" for an index that names no path.
const char* Path_Name(int32_t index);
// Index of the path of exactly that name, -1 when none.
int32_t Path_Find(const char* name);

// Appends a new empty path named "__newpath<index>"; returns its index.
int32_t Path_Add();
// A new path holding a copy of the given one; -1 when it names no path.
int32_t Path_Duplicate(int32_t index);
// Copies source into target (an empty target slot gets a new path). False
// unless source names a path and target lies in the table; assigning a path
// to itself reports an error and changes nothing.
bool Path_Assign(int32_t target, int32_t source);
// Frees the path and empties its slot.
bool Path_Delete(int32_t index);
