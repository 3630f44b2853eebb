// Dispatch of the window messages waiting for the main thread.
#pragma once

// Handles every waiting window message and returns when none is left.
void PumpMessages();
