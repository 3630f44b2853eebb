// The SDL window behind a host window, for the other parts of the host layer
// (the GL device makes its context on it).
#pragma once

#include <SDL.h>

struct HostWindow;

SDL_Window* Host_SdlWindow(HostWindow* window);
