#include "platform/Extension_Main.h"

// No extension packages are loaded until extensions are built.
int Extension_FindFunction(const char* name) { return -1; }
bool Extension_RunInitFunctions() { return true; }
bool Extension_RunFinalFunctions() { return true; }
