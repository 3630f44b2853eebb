// The leak checker of a sanitized build, run at a moment the program chooses.
#pragma once

// In a build with the address sanitizer: looks for leaked memory now and ends
// the process with the sanitizer's exit code if it finds any; the check at
// exit is then skipped. Elsewhere it does nothing.
//
// Called when the run has shut down and before the exit handlers tear the
// libraries down: the check at exit stops every thread while libraries
// (the TLS library, the GL driver) free their per-thread data, and on a busy
// machine its tracer has been seen to crash there, failing a run that had
// nothing wrong with it.
void Host_CheckLeaksNow();
