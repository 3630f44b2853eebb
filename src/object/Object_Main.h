// Object definitions: the table of objects of the game image.
#pragma once

// Index of the object of that exact name, -1 when none.
int Object_Find(const char* name);
