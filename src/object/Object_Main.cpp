#include "object/Object_Main.h"

// No objects are loaded until the object table exists.
int Object_Find(const char* name) { return -1; }
