/*
 * Looks up each listed entry point by its name and keeps going past a missing one, whose pointer
 * stays null.
 */
#include "host/gpu/gl/GLFunctions.h"

#include <SDL.h>

namespace gpu::gl {

bool Functions::Load() {
    bool complete = true;
#define KORVANE_GL_LOAD(type, name)                                      \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));         \
    if (!name) complete = false;
    KORVANE_GL_FUNCTIONS(KORVANE_GL_LOAD)
#undef KORVANE_GL_LOAD
    return complete;
}

}  // namespace gpu::gl
