// Shaders: the table of shaders of the game image.
#pragma once

// Index of the shader of that exact name, -1 when none.
int Shader_Find(const char* name);
