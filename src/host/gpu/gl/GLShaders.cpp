/*
 * Turns translated GLSL into shader objects, keeps the current shader and constant registers of
 * each stage, and links vertex and pixel pairs into programs. The constant setters only record
 * into shaders_ and raise a version for their stage; UseShaderProgram later compares that with
 * what the program last received and sends what is out of date. LinkShaders and UseShaderProgram
 * share the cache in ProgramOf, so a pair linked early is not linked again at a draw. Both shaders
 * must be set before UseShaderProgram, which reads from each.
 */
#include "host/gpu/gl/GLInternal.h"
#include "host/gpu/hlsl/HlslTranslator.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gpu::gl {

namespace {

uint32_t FloatRegisterLimit(ShaderStage stage) {
    return stage == ShaderStage::Vertex ? kVertexFloatRegisters : kPixelFloatRegisters;
}

// Written without adding start and count, as the sum could wrap: with a limit of 16, start 10 and
// count 0xFFFFFFFF would add up to 9 and pass, but here the count is compared with 6.
bool InRange(uint32_t start, uint32_t count, uint32_t limit) {
    return start <= limit && count <= limit - start;
}

hlsl::Stage TranslatorStage(ShaderStage stage) {
    return stage == ShaderStage::Vertex ? hlsl::Stage::Vertex : hlsl::Stage::Pixel;
}

// The vertex stage's GLSL with each output the pixel stage reads under an
// interpolation qualifier given that qualifier too: on Direct3D 9 the pixel
// stage alone chooses, and GLSL 3.30 wants both stages to say the same.
// Empty when nothing needs changing.
std::string VertexMatchingPixel(const std::string& vertex, const std::string& pixel) {
    std::string matched = vertex;
    bool changed = false;
    for (size_t start = 0; start < pixel.size();) {
        size_t end = pixel.find('\n', start);
        if (end == std::string::npos) end = pixel.size();
        const std::string line = pixel.substr(start, end - start);
        start = end + 1;
        const size_t in = line.find(" in vec4 kv_v_");
        // An unqualified input line begins with the word in, without the leading space searched
        // for, so only a line with a qualifier before it goes on.
        if (in == std::string::npos || in == 0 || line.rfind("layout", 0) == 0) continue;
        // For a pixel line "flat in vec4 kv_v_a;" the qualifier is "flat" and the text looked for
        // is "out vec4 kv_v_a;" with a newline at each end, so it has to be a whole line.
        // Inserting at at + 1 keeps the first newline in front and gives "flat out vec4 kv_v_a;".
        const std::string qualifier = line.substr(0, in), declaration = "\nout" + line.substr(in + 3) + "\n";
        const size_t at = matched.find(declaration);
        if (at == std::string::npos) continue;
        matched.insert(at + 1, qualifier + " ");
        changed = true;
    }
    return changed ? matched : std::string();
}

// A shader's or a program's log, "" when the driver wrote none.
std::string InfoLog(const Functions& gl, GLuint name, bool program) {
    GLint length = 0;
    if (program) gl.glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
    else gl.glGetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return "";
    std::string log(size_t(length), '\0');
    GLsizei written = 0;
    if (program) gl.glGetProgramInfoLog(name, length, &written, log.data());
    else gl.glGetShaderInfoLog(name, length, &written, log.data());
    log.resize(size_t(std::clamp<GLsizei>(written, 0, length)));
    return log;
}

}  // namespace

DeviceResult GLDevice::CreateShader(ShaderStage stage, const ShaderCode& code, Shader** shader,
                                    std::string* messages) {
    Trace("CreateShader", {uint64_t(stage), code.floatRegisters, code.intRegisters, code.boolRegisters});
    // Arguments are checked before *shader is written: a refused argument leaves it as it was,
    // while a failed compile leaves it null.
    if (!shader || !code.text || code.floatRegisters > FloatRegisterLimit(stage) ||
        code.intRegisters > kIntRegisters || code.boolRegisters > kBoolRegisters)
        return kErrInvalidCall;
    for (const SamplerSetting& s : code.samplerStates)
        if (s.sampler >= kMaxSamplers || uint32_t(s.state) >= kSamplerStateCount) return kErrInvalidCall;
    *shader = nullptr;
    SDL_GL_MakeCurrent(window_, context_);
    GLuint name = gl_.glCreateShader(stage == ShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    gl_.glShaderSource(name, 1, &code.text, nullptr);
    gl_.glCompileShader(name);
    GLint ok = 0;
    gl_.glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (messages) *messages = InfoLog(gl_, name, false);
        gl_.glDeleteShader(name);
        return kErrInvalidCall;
    }
    *shader = new GLShader(gl_, NextSerial(), stage, name, code);
    return kOk;
}

DeviceResult GLDevice::SetShader(ShaderStage stage, Shader* shader) {
    Trace("SetShader", {uint64_t(stage), SerialOf(shader)});
    if (shader && shader->Stage() != stage) return kErrInvalidCall;
    GLShader*& slot = shaders_->shaders[uint32_t(stage)];
    // Which attribute a vertex element feeds depends on the vertex shader,
    // and the samplers either shader sets take their states anew.
    if (slot != static_cast<GLShader*>(shader)) {
        layoutDirty_ = true;
        // If the old shader sets samplers 0 and 2 and the new one sampler 1, masks 5 and 2
        // together mark 7. The old shader is asked before ReplaceReference takes it out of the
        // slot.
        if (slot) samplerDirty_ |= slot->SamplersSet();
        if (shader) samplerDirty_ |= static_cast<GLShader*>(shader)->SamplersSet();
    }
    ReplaceReference(slot, static_cast<GLShader*>(shader));
    return kOk;
}

DeviceResult GLDevice::SetShaderConstantF(ShaderStage stage, uint32_t start, const float* values,
                                          uint32_t registers) {
    Trace("SetShaderConstantF", {uint64_t(stage), start, registers});
    if (!values || !InRange(start, registers, FloatRegisterLimit(stage))) return kErrInvalidCall;
    // A register is four floats, so two registers from start 10 fill rows 10 and 11 with 32 bytes.
    // They reach GL when UseShaderProgram notices the raised version.
    std::memcpy(shaders_->floats[uint32_t(stage)][start], values, size_t(registers) * 4 * sizeof(float));
    ++shaders_->versions[uint32_t(stage)];
    return kOk;
}

DeviceResult GLDevice::SetShaderConstantI(ShaderStage stage, uint32_t start, const int32_t* values,
                                          uint32_t registers) {
    Trace("SetShaderConstantI", {uint64_t(stage), start, registers});
    if (!values || !InRange(start, registers, kIntRegisters)) return kErrInvalidCall;
    std::memcpy(shaders_->ints[uint32_t(stage)][start], values, size_t(registers) * 4 * sizeof(int32_t));
    ++shaders_->versions[uint32_t(stage)];
    return kOk;
}

DeviceResult GLDevice::SetShaderConstantB(ShaderStage stage, uint32_t start, const int32_t* values,
                                          uint32_t count) {
    Trace("SetShaderConstantB", {uint64_t(stage), start, count});
    if (!values || !InRange(start, count, kBoolRegisters)) return kErrInvalidCall;
    // Any non-zero value is stored as 1, in the int array that glUniform1iv takes.
    for (uint32_t i = 0; i < count; ++i) shaders_->bools[uint32_t(stage)][start + i] = values[i] ? 1 : 0;
    ++shaders_->versions[uint32_t(stage)];
    return kOk;
}

// The program of a pair, linked on first use; a failed link is kept with
// its log so that every draw does not link again.
LinkedProgram& GLDevice::ProgramOf(GLShader* vertex, GLShader* pixel) {
    // Serials rather than pointers make the key, since a new shader may be given the address of a
    // deleted one.
    auto key = std::make_pair(vertex->Serial(), pixel->Serial());
    auto found = shaders_->programs.find(key);
    if (found != shaders_->programs.end()) return found->second;
    SDL_GL_MakeCurrent(window_, context_);
    LinkedProgram linked;
    linked.name = gl_.glCreateProgram();
    // The vertex stage made again when the pixel stage's inputs ask for
    // their own interpolation; the program keeps it after it is deleted.
    GLuint matched = 0;
    const std::string matchedText = VertexMatchingPixel(vertex->Text(), pixel->Text());
    if (!matchedText.empty()) {
        matched = gl_.glCreateShader(GL_VERTEX_SHADER);
        const char* text = matchedText.c_str();
        gl_.glShaderSource(matched, 1, &text, nullptr);
        gl_.glCompileShader(matched);
    }
    gl_.glAttachShader(linked.name, matched ? matched : vertex->Name());
    gl_.glAttachShader(linked.name, pixel->Name());
    gl_.glLinkProgram(linked.name);
    if (matched) gl_.glDeleteShader(matched);
    GLint ok = 0;
    gl_.glGetProgramiv(linked.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The log has to be read before the program is deleted. The entry then stays in the cache
        // with name 0, which LinkShaders and UseShaderProgram take as failure.
        linked.log = InfoLog(gl_, linked.name, true);
        if (linked.log.empty()) linked.log = "the shaders do not link\n";
        gl_.glDeleteProgram(linked.name);
        linked.name = 0;
    } else {
        for (uint32_t s = 0; s < 2; ++s) {
            hlsl::Stage stage = TranslatorStage(ShaderStage(s));
            // A uniform the linked program does not use gets location -1, which the glUniform
            // calls ignore, so the uploads need no test for it.
            linked.files[s][0] = gl_.glGetUniformLocation(linked.name, hlsl::RegisterFileName(stage, 'F').c_str());
            linked.files[s][1] = gl_.glGetUniformLocation(linked.name, hlsl::RegisterFileName(stage, 'I').c_str());
            linked.files[s][2] = gl_.glGetUniformLocation(linked.name, hlsl::RegisterFileName(stage, 'B').c_str());
        }
        linked.pixelShift = gl_.glGetUniformLocation(linked.name, "kv_pixelShift");
        linked.alphaFunc = gl_.glGetUniformLocation(linked.name, "kv_alphaFunc");
        linked.alphaRef = gl_.glGetUniformLocation(linked.name, "kv_alphaRef");
        // glUniform1i writes to the program in use, so this one has to be made current before the
        // samplers are set.
        gl_.glUseProgram(linked.name);
        // A unit has one sampler name per texture type, and all three get the unit's own number,
        // so the name for unit 3 reads texture unit 3 whichever type was declared.
        for (uint32_t unit = 0; unit < kMaxSamplers; ++unit)
            for (hlsl::ParameterType type : {hlsl::kTypeSampler2D, hlsl::kTypeSampler3D, hlsl::kTypeSamplerCube})
                gl_.glUniform1i(gl_.glGetUniformLocation(linked.name, hlsl::SamplerName(type, unit).c_str()),
                                GLint(unit));
        // Linking has changed the program in use, possibly from LinkShaders between draws; without
        // this record UseShaderProgram could skip a glUseProgram it needs.
        currentProgram_ = linked.name;
    }
    return shaders_->programs.emplace(key, std::move(linked)).first->second;
}

DeviceResult GLDevice::LinkShaders(Shader* vertex, Shader* pixel, std::string* messages) {
    Trace("LinkShaders", {SerialOf(vertex), SerialOf(pixel)});
    if (!vertex || !pixel || vertex->Stage() != ShaderStage::Vertex || pixel->Stage() != ShaderStage::Pixel)
        return kErrInvalidCall;
    const LinkedProgram& linked = ProgramOf(static_cast<GLShader*>(vertex), static_cast<GLShader*>(pixel));
    if (linked.name) return kOk;
    if (messages) *messages = linked.log;
    return kErrInvalidCall;
}

bool GLDevice::UseShaderProgram() {
    GLShader* vertex = shaders_->shaders[0];
    GLShader* pixel = shaders_->shaders[1];
    LinkedProgram& p = ProgramOf(vertex, pixel);
    if (!p.name) return false;
    if (currentProgram_ != p.name) {
        currentProgram_ = p.name;
        gl_.glUseProgram(p.name);
    }
    // A vertex shader's PSIZE output sizes the points it draws.
    if (pointSizeFromShader_ != vertex->WritesPointSize()) {
        pointSizeFromShader_ = vertex->WritesPointSize();
        if (pointSizeFromShader_) gl_.glEnable(GL_PROGRAM_POINT_SIZE);
        else gl_.glDisable(GL_PROGRAM_POINT_SIZE);
    }
    GLShader* stages[2] = {vertex, pixel};
    for (uint32_t s = 0; s < 2; ++s) {
        // Uniform values belong to a program, so each one remembers the versions it was sent. A
        // new program starts at 0 while the stages start at 1, so its first use sends the
        // registers of both.
        if (p.seen[s] == shaders_->versions[s]) continue;
        p.seen[s] = shaders_->versions[s];
        if (stages[s]->FloatRegisters())
            gl_.glUniform4fv(p.files[s][0], GLsizei(stages[s]->FloatRegisters()), &shaders_->floats[s][0][0]);
        if (stages[s]->IntRegisters())
            gl_.glUniform4iv(p.files[s][1], GLsizei(stages[s]->IntRegisters()), &shaders_->ints[s][0][0]);
        if (stages[s]->BoolRegisters())
            gl_.glUniform1iv(p.files[s][2], GLsizei(stages[s]->BoolRegisters()), shaders_->bools[s]);
    }
    const int32_t alphaFunc = renderStates_[uint32_t(RenderState::AlphaTestEnable)]
                                  ? int32_t(renderStates_[uint32_t(RenderState::AlphaFunc)])
                                  : 0;
    // Only the low 8 bits count, so 0x1FF becomes 255. The result is never negative, so it differs
    // from the -1 a program starts with and the first use sends both values.
    const int32_t alphaRef = int32_t(renderStates_[uint32_t(RenderState::AlphaRef)] & 255);
    if (p.alphaTest[0] != alphaFunc || p.alphaTest[1] != alphaRef) {
        p.alphaTest[0] = alphaFunc;
        p.alphaTest[1] = alphaRef;
        gl_.glUniform1i(p.alphaFunc, alphaFunc);
        gl_.glUniform1f(p.alphaRef, float(alphaRef));
    }
    // Clip space is 2 wide across the viewport, so 1 / width is half a pixel: 1/1280 against
    // 2/1280 for a whole one. A change of viewport has to raise this version to reach the shader.
    if (p.seenTransform != versions_[kGroupTransform]) {
        p.seenTransform = versions_[kGroupTransform];
        gl_.glUniform2f(p.pixelShift, 1.0f / float(viewport_.width), 1.0f / float(viewport_.height));
    }
    return true;
}

// Needs the device's context current, as the deletions act on the current one. Entries with name 0
// are failed links whose program is already gone. The constants and their versions stay.
void GLDevice::ReleaseShaders() {
    for (GLShader*& shader : shaders_->shaders) ReplaceReference<GLShader>(shader, nullptr);
    for (auto& entry : shaders_->programs)
        if (entry.second.name) gl_.glDeleteProgram(entry.second.name);
    shaders_->programs.clear();
}

}  // namespace gpu::gl
