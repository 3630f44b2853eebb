// Path resources: the table of paths of the game image.
#pragma once

// Index of the path of that exact name, -1 when none.
int Path_Find(const char* name);

void Path_ClearGlobals();
// Frees the path table (no paths are loaded yet).
void Path_Free();
