// Extension packages declared by the game image and their functions.
#pragma once
#include <cstdint>

struct RValue;

// Index of the extension function across all packages, -1 when none.
int Extension_FindFunction(const char* name);
// Calls every extension's initialisation function; false when one fails.
bool Extension_RunInitFunctions();
// Calls every extension's finalisation function; false when one is missing.
bool Extension_RunFinalFunctions();
// Prepares the loaded extension packages; false when one cannot be.
bool Extension_Prepare();
// Calls the extension function of an extension id (function id - 500000)
// with argc values; false when the id has no function (result untouched).
bool Extension_Call(int32_t index, int32_t argc, RValue* args, RValue& result);
