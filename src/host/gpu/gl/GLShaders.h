// Programmable stages of the GL device: shader objects made from translated
// code, the register files they read, and the programs linked per pair.
#pragma once

#include "host/gpu/Device.h"
#include "host/gpu/gl/GLFunctions.h"

#include <map>
#include <string>
#include <vector>
#include <utility>

namespace gpu::gl {

class GLShader final : public Shader {
public:
    GLShader(const Functions& gl, uint32_t serial, ShaderStage stage, GLuint name, const ShaderCode& code)
        : Shader(serial), gl_(gl), stage_(stage), name_(name),
          floats_(code.floatRegisters), ints_(code.intRegisters), bools_(code.boolRegisters), inputs_(code.inputs),
          samplerStates_(code.samplerStates), writesPointSize_(code.writesPointSize), text_(code.text) {}
    ShaderStage Stage() const override { return stage_; }
    GLuint Name() const { return name_; }
    uint32_t FloatRegisters() const { return floats_; }
    uint32_t IntRegisters() const { return ints_; }
    uint32_t BoolRegisters() const { return bools_; }
    // A vertex shader's attribute location for a usage and usage index, -1
    // when it reads no such input.
    int InputLocation(DeclUsage usage, uint8_t usageIndex) const {
        for (const VertexInput& input : inputs_)
            if (input.usage == usage && input.usageIndex == usageIndex) return input.location;
        return -1;
    }
    const std::vector<SamplerSetting>& SamplerStates() const { return samplerStates_; }
    // Bit per sampler whose state the shader sets.
    uint32_t SamplersSet() const {
        uint32_t bits = 0;
        for (const SamplerSetting& s : samplerStates_) bits |= 1u << s.sampler;
        return bits;
    }
    bool WritesPointSize() const { return writesPointSize_; }
    const std::string& Text() const { return text_; }

private:
    ~GLShader() override { gl_.glDeleteShader(name_); }
    const Functions& gl_;
    ShaderStage stage_;
    GLuint name_;
    uint32_t floats_, ints_, bools_;
    std::vector<VertexInput> inputs_;
    std::vector<SamplerSetting> samplerStates_;
    bool writesPointSize_;
    std::string text_;
};

// A vertex and pixel shader linked, with what it last received.
struct LinkedProgram {
    GLuint name = 0;  // 0: the link failed
    std::string log;  // the linker's messages of a failed link
    GLint files[2][3] = {{-1, -1, -1}, {-1, -1, -1}};  // per stage: float, int, bool file
    GLint pixelShift = -1;
    GLint alphaFunc = -1, alphaRef = -1;
    int32_t alphaTest[2] = {-1, -1};  // function (0: off) and reference last sent
    uint32_t seen[2] = {0, 0};  // constant versions of the two stages
    uint32_t seenTransform = 0;
};

struct ShaderStages {
    GLShader* shaders[2] = {nullptr, nullptr};
    float floats[2][kVertexFloatRegisters][4] = {};
    int32_t ints[2][kIntRegisters][4] = {};
    int32_t bools[2][kBoolRegisters] = {};
    uint32_t versions[2] = {1, 1};
    // By the serials of the vertex and pixel shader; serials are never
    // reused, so a program outlives its shaders harmlessly.
    std::map<std::pair<uint32_t, uint32_t>, LinkedProgram> programs;
    bool Active() const { return shaders[0] && shaders[1]; }
};

}  // namespace gpu::gl
