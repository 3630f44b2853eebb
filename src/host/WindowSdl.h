// The SDL window behind a host window, for the other parts of the host layer
// (the GL device makes its context on it).
#pragma once

#include <SDL.h>

struct HostWindow;

SDL_Window* Host_SdlWindow(HostWindow* window);

// A full-screen window's size as the X server has it; false when the window
// is not full screen, not on X, or the server cannot be asked.
bool Host_FullScreenSizeOnX(SDL_Window* sdl, int* width, int* height);
// The size of the window's drawable in pixels: the X server's size in full
// screen, where SDL reports the display's.
void Host_DrawableSize(SDL_Window* sdl, int* width, int* height);
// Hands an SDL event to the game's message queue as the window messages it
// stands for (for a modal window of the host's own that takes the events
// meant for others while it runs).
void Host_TranslateSdlEvent(const SDL_Event& event);
// The open modeless dialog takes an event of its own window (true) and
// leaves the others; its answer is handed out from here.
bool Host_ModelessDialogTakes(const SDL_Event& event);
// Redraws the modeless dialog when it changed or its caret blinks.
void Host_RefreshModelessDialog();
