// Shaders: the table of shaders of the game image, compiled once at load
// through the shader translator into device shaders, the requested and the
// applied shader, and the writers of their uniforms.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/gpu/hlsl/HlslTranslator.h"

namespace gpu {
class Shader;
}

struct ShaderUniform {
    std::string name;
    uint8_t vertex = 0;  // 1: a constant of the vertex stage
    uint32_t registerIndex = 0, registerCount = 0;
    uint32_t parameterClass = 0, type = 0;
    uint32_t bytes = 0, columns = 0, rows = 0, size = 0, elements = 0;  // size: columns x rows
    uint32_t registerSet = 0;  // gpu::hlsl::RegisterSet
    int twin = -1;  // the constant of the same name in the other stage, -1 when none
};

struct ShaderProgram {
    gpu::Shader* vertexShader = nullptr;
    std::vector<gpu::hlsl::Constant> vertexConstants;
    gpu::Shader* pixelShader = nullptr;
    std::vector<gpu::hlsl::Constant> pixelConstants;
    std::vector<ShaderUniform> uniforms;  // vertex constants first, then pixel
};

// Built-in handles, in the order BuildUniforms finds them.
enum ShaderBuiltin : int {
    SHADER_BASE_TEXTURE,  // the sampler register of kv_BaseTexture
    SHADER_MATRICES,
    SHADER_LIGHTS_DIRECTION,
    SHADER_LIGHTS_POSRANGE,
    SHADER_LIGHTS_COLOUR,
    SHADER_AMBIENT_COLOUR,
    SHADER_LIGHTING_ENABLED,
    SHADER_BUILTIN_COUNT
};

struct ShaderEntry {
    int index = -1;
    const char* name = nullptr;
    int type = 1;
    const char* sources[8] = {};  // pair 1 vertex, pair 1 fragment, ... pair 4 fragment
    const uint8_t* blocks[6] = {};
    uint32_t blockLengths[4] = {};
    std::string errorText;  // empty after a successful compilation
    bool failed = false;    // an error text is held
    uint8_t failedStage = 0;  // 0 vertex, 1 fragment
    std::vector<const char*> attributes;
    std::unique_ptr<ShaderProgram> program;
    int builtins[SHADER_BUILTIN_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
    ~ShaderEntry();
};

bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t* image);
void Shader_Free();
// Releases every device shader (the device is going); the table stays.
void Shader_ReleaseDeviceShaders();
bool Shader_Compile(ShaderEntry& entry);
void Shader_BuildUniforms(ShaderEntry& entry);
void ShaderProgram_Release(ShaderProgram& program);

int32_t Shader_Count();
ShaderEntry* Shader_Data(int32_t index);
bool Shader_Exists(int32_t index);
// Index of the shader of that exact name, -1 when none.
int32_t Shader_Find(const char* name);
// A name is looked up with a leading underscore first, then as given.
int Shader_FindUniform(const ShaderEntry* entry, const char* name);
int Shader_FindSampler(const ShaderEntry* entry, const char* name);

void Shader_Request(ShaderEntry* entry);
ShaderEntry* Shader_Requested();
ShaderEntry* Shader_Applied();
bool Shader_Pending();
void Shader_Apply();
void Shader_Select(ShaderEntry* entry);

// Writers of the applied shader's uniforms; false (nothing written) for a
// bad index or without an applied program.
bool Shader_SetUniformB(int uniform, int count, double a, double b, double c, double d);
bool Shader_SetUniformI(int uniform, int count, double a, double b, double c, double d);
bool Shader_SetUniformF(int uniform, int count, double a, double b, double c, double d);
bool Shader_SetUniformIArray(int uniform, int count, const int32_t* values);
bool Shader_SetUniformFArray(int uniform, int count, const float* values);
bool Shader_SetUniformMatrixArray(int uniform, int matrices, const float* values);
// The transform block to the applied shader's kv_Matrices.
void Shader_SendTransforms();
