// Keyboard, mouse and typed-text state of the game.
#pragma once

// Forgets every key, button, wheel and typed-text state.
void IO_Clear();
// Start-up after the window exists: input cleared, the recording or
// playback file opened. IO_End closes it again at shut-down.
void IO_Init();
void IO_End();
// Clears the pointer state the window writes.
void IO_ClearWindowPointers();
// Once a frame: the pointer state the window wrote becomes the game's.
void IO_CopyPointerState();

// Latches the window-side input into the state the game reads this step.
void IO_Update();
