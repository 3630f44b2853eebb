// Shader programs that stand in for the fixed-function pipeline, one per
// program key, compiled on first use and kept for the device's life.
#pragma once

#include "host/gpu/gl/GLFunctions.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace gpu::gl {

// Vertex attribute slots of every generated program.
enum AttributeSlot : GLuint { kAttrPosition = 0, kAttrNormal = 1, kAttrColor = 2, kAttrTexCoord = 3 };

// What changes a program's code.
struct ProgramKey {
    bool pretransformed = false;  // positions are screen pixels with 1/w
    bool hasColor = false;        // the vertex carries a diffuse colour
    bool lighting = false;
    uint8_t vertexFog = 0;        // FogMode computed per vertex (0 none)
    uint8_t tableFog = 0;         // FogMode computed per pixel (0 none)
    bool rangeFog = false;
    bool flat = false;
    bool alphaTest = false;
    // Stage-0 operations and arguments (TextureOp 1..7, TextureArg 0..3).
    uint8_t colorOp = 4, colorArg1 = 2, colorArg2 = 1;
    uint8_t alphaOp = 2, alphaArg1 = 2, alphaArg2 = 1;
    bool textured = false;  // stage 0 has a texture; without one it reads white

    uint32_t Bits() const;
};

// Uniform groups: a program uploads a group when the device's version of it
// differs from the one the program last saw.
enum UniformGroup { kGroupTransform, kGroupLights, kGroupFog, kGroupPixel, kGroupCount };

struct Program {
    GLuint name = 0;
    uint32_t seen[kGroupCount] = {};
    // Uniform locations.
    GLint wvp, world, worldView, pixelShift, viewport, wFog;
    GLint lightType, lightDiffuse, lightAmbient, lightPosition, lightDirection, lightAttenuation;
    GLint matDiffuse, matAmbient, matEmissive, ambient, materialSources;
    GLint fogColor, fogParams;
    GLint alphaRef, alphaFunc, textureFactor, texture;
};

class ProgramCache {
public:
    explicit ProgramCache(const Functions& gl) : gl_(gl) {}
    ~ProgramCache();
    // The program of a key, compiled when first asked; null when compiling
    // failed (the reason is in LastError).
    Program* Get(const ProgramKey& key);
    const std::string& LastError() const { return error_; }

private:
    const Functions& gl_;
    std::unordered_map<uint32_t, Program> programs_;
    std::string error_;
};

}  // namespace gpu::gl
