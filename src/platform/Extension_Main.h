// Extension packages declared by the game image and their functions.
#pragma once

// Index of the extension function across all packages, -1 when none.
int Extension_FindFunction(const char* name);
// Calls every extension's initialisation function; false when one fails.
bool Extension_RunInitFunctions();
// Calls every extension's finalisation function; false when one is missing.
bool Extension_RunFinalFunctions();
