// Translates the Direct3D 9 HLSL that games carry into GLSL 3.30 for the GL
// device: one stage's source in, the GLSL text and the constant table out.
//
// The subset: float, half, int and bool scalars, vectors and matrices
// (also written vector<T, N> and matrix<T, R, C>; int matrices are float
// ones), their arrays, samplers of 1D (a 2D texture a row high), 2D, 3D and
// cube textures and their arrays indexed by constants (in both stages:
// sampler sN, s0 to s15, reads texture stage N), sampler_state blocks and the texture
// objects they name, structs whose members carry the semantics of every
// vertex declaration usage and interpolation modifiers, struct uniforms,
// typedefs, annotations (read and left), row_major and column_major packing
// (also by #pragma pack_matrix), the preprocessor's conditionals, macros and
// #line, functions (declared before their body, with default values and
// static locals), `main` per stage with uniform parameters, the pixel
// position VPOS and facing VFACE, colour outputs COLOR0 to COLOR3, a vertex
// stage's point size PSIZE, switch, matrix members (._m12, ._21), mul,
// sincos, the texture lookups and the common intrinsics, braced initial
// values however they nest (an array's size may be left to them), casts
// between vectors and matrices, and loop variables that outlive their loop
// as the compiler's old scope rule has it. Anything else
// fails with a message naming the line, as does nesting deeper than the
// translator follows.
//
// Uniforms live in register files packed the Direct3D 9 way (a float4 per
// register; matrices column by column; every array element from a register
// of its own; ints and bools in files of their own; samplers by stage), and
// the generated GLSL reads them from one array per file and stage (see
// RegisterFileName) and the samplers kv_s<stage>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gpu/Device.h"

namespace gpu::hlsl {

enum class Stage : uint8_t { Vertex, Pixel };

// Register sets, parameter classes and types with their Direct3D values.
enum RegisterSet : uint32_t { kSetBool = 0, kSetInt4 = 1, kSetFloat4 = 2, kSetSampler = 3 };
enum ParameterClass : uint32_t {
    kClassScalar = 0, kClassVector = 1, kClassMatrixRows = 2, kClassMatrixColumns = 3, kClassObject = 4,
    kClassStruct = 5
};
enum ParameterType : uint32_t {
    kTypeVoid = 0, kTypeBool = 1, kTypeInt = 2, kTypeFloat = 3, kTypeTexture = 5, kTypeSampler1D = 11,
    kTypeSampler2D = 12, kTypeSampler3D = 13, kTypeSamplerCube = 14
};

// One entry of a stage's constant table.
struct Constant {
    std::string name;
    RegisterSet registerSet = kSetFloat4;
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    ParameterClass parameterClass = kClassScalar;
    ParameterType type = kTypeFloat;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 1;
    uint32_t bytes = 0;
};

// A semantic's usage: POSITION, BLENDWEIGHT, BLENDINDICES, NORMAL, PSIZE,
// TEXCOORD, TANGENT, BINORMAL, TESSFACTOR, POSITIONT, COLOR, FOG, DEPTH and
// SAMPLE followed by an index (TEXCOORD1); false for any other name.
bool SemanticUsage(const std::string& semantic, DeclUsage* usage, uint8_t* usageIndex);

struct Translation {
    bool ok = false;
    std::string messages;  // errors (and warnings, which also fail)
    std::string glsl;
    std::vector<Constant> constants;  // in register-set, then register order
    // The vertex stage's inputs with their attribute locations: POSITION0,
    // NORMAL0, COLOR0 and TEXCOORD0 at 0 to 3, the others from 4 on.
    std::vector<VertexInput> inputs;
    // Registers the GLSL reads: each file's size in registers.
    uint32_t floatRegisters = 0, intRegisters = 0, boolRegisters = 0;
    // The states sampler_state blocks set, which hold while the shader draws.
    std::vector<SamplerSetting> samplerStates;
    bool writesPointSize = false;  // a vertex stage's PSIZE output
};

// The GLSL array of a register file: 'F' float, 'I' int, 'B' bool.
std::string RegisterFileName(Stage stage, char file);

// The GLSL sampler of a sampler register: kv_s<N> for 1D and 2D lookups,
// kv_t<N> for 3D and kv_c<N> for cube ones.
std::string SamplerName(ParameterType type, uint32_t sampler);

// Translates the entry point "main" of one stage.
Translation Translate(const std::string& source, Stage stage);

}  // namespace gpu::hlsl
