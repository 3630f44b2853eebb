// The leak checker of a sanitized build, run at a moment the program chooses.
#pragma once

// In a build with the address sanitizer: looks for leaked memory now and ends
// the process with the sanitizer's exit code if it finds any; the check at
// exit is then skipped. Elsewhere it does nothing.
//
// Called when the run has shut down and before the exit handlers tear the
// libraries down. (The tracer crash once blamed on the check at exit came
// from the checker's guess at libLLVM's thread storage: SanitizerDefaults.cpp.)
void Host_CheckLeaksNow();
