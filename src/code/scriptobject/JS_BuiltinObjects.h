// The start-up of the standard objects, run by the header reader at each
// game start in variable-list mode.
#pragma once

// Builds the standard objects anew, in their fixed order, and defines them
// on the global object.
void JS_InitBuiltinObjects();
// Clears every runtime-wide reference to a standard object (their objects
// are the collector's): nothing points at objects of an earlier start.
void JS_ForgetBuiltinObjects();
