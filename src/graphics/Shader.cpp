/*
 * Defines the shader failure record, which starts out naming no shader.
 */
#include "graphics/Shader.h"

ShaderCompileFailure g_ShaderCompileFailure = {nullptr, 0};
