#include "graphics/Shader_Main.h"

// No shaders are loaded until the shader table exists.
int Shader_Find(const char* name) { return -1; }
