// The start-up of the standard objects, run by the header reader at each
// game start in variable-list mode.
#pragma once

// Builds the standard objects anew, in their fixed order, and defines them
// on the global object.
void JS_InitBuiltinObjects();
