#include "object/Object_Main.h"

// No object definitions are loaded until the object table exists.
const char* Object_Name(int index) { return "<undefined>"; }
int Object_Find(const char* name) { return -1; }
