#include "code/Script_Main.h"

// No scripts are loaded until the script table exists.
int Script_Find(const char* name) { return -1; }
