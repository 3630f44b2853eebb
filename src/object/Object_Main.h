// Object definitions.
#pragma once

// The name of an object definition, "<undefined>" when there is none.
const char* Object_Name(int index);
// Index of the object of that exact name, -1 when none.
int Object_Find(const char* name);
