// Keyboard, mouse and typed-text state of the game.
#pragma once

// Forgets every key, button, wheel and typed-text state.
class IniFile;

void IO_Clear();
// Reads the virtual-button settings of the game's options file (none yet).
void IO_ReadIniSettings(const IniFile* ini);
// Start-up after the window exists: input cleared, the recording or
// playback file opened. IO_End closes it again at shut-down.
void IO_Init();
void IO_End();
// Clears the pointer state the window writes.
void IO_ClearWindowPointers();
// Once a frame: the pointer state the window wrote becomes the game's.
void IO_CopyPointerState();
