// The system message box of the host's dialogs.
#pragma once
#include <SDL.h>

// SDL_ShowMessageBox, with the box ending with the game: the window
// system's box runs in a copy of the process, which otherwise outlives a
// game that a signal ends, on screen and holding its output open.
int Host_ShowMessageBox(const SDL_MessageBoxData* box, int* pressed);
