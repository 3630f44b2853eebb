// The game window as seen by the rest of the runtime.
#pragma once

// Dispatches every window event waiting in the queue and returns when it is
// empty; a quit request ends the run.
void PumpMessages();
// Asks the game window to close; the frame loop ends after the current step.
void PostQuitToMainWindow();
