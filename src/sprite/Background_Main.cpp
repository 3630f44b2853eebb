#include "sprite/Background_Main.h"

// No backgrounds are loaded until the background table exists.
int Background_Find(const char* name) { return -1; }
bool Background_Exists(int32_t index) { return false; }
CBackground* Background_Data(int32_t index) { return nullptr; }
void Background_Free() {}
