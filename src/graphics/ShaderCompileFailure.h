// Shaders.
#pragma once
#include <cstdint>

// What the shader code records about a shader that failed to compile, just
// before it reports the compiler's message (with event type -1).
struct ShaderCompileFailure {
    const char* shaderName;
    uint8_t isFragment;  // 0: the vertex stage failed
};
inline ShaderCompileFailure g_ShaderCompileFailure = {nullptr, 0};
