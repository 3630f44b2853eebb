/*
 * Loads the game's shaders from the image, compiles their vertex and fragment sources, and puts
 * the one the game asks for on the device together with its uniforms. Loading reads an entry,
 * translates both stages, links them and builds one uniform list for the pair. A request is only
 * noted in s_run; Shader_Apply later makes it the applied shader and sends transforms and lights.
 * Uniform writers work on the applied shader, so an index must come from that shader and a write
 * before the apply does not reach the requested one.
 */
#include "graphics/Shader_Main.h"

#include <algorithm>
#include <cstring>

#include "base/Console.h"
#include "base/Error.h"
#include "base/ImageReader.h"
#include "base/RValue.h"
#include "code/EventState.h"
#include "code/LoadedImage.h"
#include "code/ResourceTable.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Light.h"
#include "graphics/Matrix.h"
#include "graphics/ShaderCompileFailure.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

namespace {

// The game's shaders, the one it asked for and the one the device has.
struct ShaderRun {
    // Owned through pointers, so the raw pointers in requested and applied stay good while the
    // vector grows.
    std::vector<std::unique_ptr<ShaderEntry>> shaders;
    ShaderEntry* requested = nullptr;
    ShaderEntry* applied = nullptr;
    // Tells that Shader_Apply has work to do. It is also set after the device shaders were
    // released with a request still standing, as applied is null by then.
    bool pending = false;
};
ShaderRun s_run;

// Fixed head of an entry: name (4), type word (4), eight source references (32) and the attribute
// count (4), 44 bytes in all. The attribute names follow directly.
constexpr uint32_t ENTRY_BYTES = 44;
// Slots of ShaderEntry::sources that Shader_Compile translates; both must hold text for a shader
// to compile.
constexpr int PAIR3_VERTEX = 4, PAIR3_FRAGMENT = 5;
// The largest register file: every register buffer of a write fits this
// many registers (and the rows of one more matrix for transposing).
constexpr uint32_t MAX_REGISTERS = gpu::kVertexFloatRegisters;

// Indexed by the SHADER_ builtin numbers, so the order here must match theirs.
// Shader_BuildUniforms looks these names up to fill ShaderEntry::builtins.
const char* const kBuiltinNames[SHADER_BUILTIN_COUNT] = {
    "kv_BaseTexture",     "kv_Matrices",      "kv_Lights_Direction", "kv_Lights_PosRange",
    "kv_Lights_Colour",   "kv_AmbientColour", "kv_LightingEnabled"};

// A zero reference is an absent text, which succeeds and leaves null; false means a reference that
// could not be read.
bool ReadText(uint32_t reference, const char** text) {
    *text = nullptr;
    return reference == 0 || GameImage_ReadString(reference, text);
}

// One entry of the chunk into a new record; false when it lies outside the image.
bool ReadEntry(uint32_t offset, ShaderEntry* e) {
    const uint8_t* head = GameImage_Record(offset, ENTRY_BYTES);
    if (!head) return false;
    if (!ReadText(LoadU32(head), &e->name)) return false;
    uint32_t typeWord = LoadU32(head + 4);
    // The low 31 bits are the type. The top bit is a flag, tested further down, that says an
    // extended part follows the attribute names.
    e->type = int(typeWord & 0x7FFFFFFFu);
    for (int i = 0; i < 8; ++i)
        if (!ReadText(LoadU32(head + 8 + 4 * i), &e->sources[i])) return false;
    uint32_t attributeCount = LoadU32(head + 40);
    // The count is widened before multiplying, so a huge count cannot wrap to a small size and
    // pass the range check.
    const uint8_t* attributes = GameImage_Record(uint64_t(offset) + ENTRY_BYTES, uint64_t(attributeCount) * 4);
    if (attributeCount && !attributes) return false;
    for (uint32_t i = 0; i < attributeCount; ++i) {
        const char* name = nullptr;
        if (!ReadText(LoadU32(attributes + 4 * i), &name)) return false;
        e->attributes.push_back(name);
    }
    if (!(typeWord & 0x80000000u)) return true;
    // The extended part starts after the last attribute name: with 3 attributes that is offset +
    // 44 + 12 = offset + 56. It opens with a version word, and each higher version adds to what
    // the lower one holds.
    uint64_t extended = uint64_t(offset) + ENTRY_BYTES + uint64_t(attributeCount) * 4;
    const uint8_t* version = GameImage_Record(extended, 4);
    if (!version) return false;
    uint32_t v = LoadU32(version);
    if (v >= 1) {
        const uint8_t* pairs = GameImage_Record(extended + 4, 32);
        if (!pairs) return false;
        for (int i = 0; i < 4; ++i) {
            uint32_t reference = LoadU32(pairs + 8 * i);
            // A zero reference means no block. One beyond the image is clamped to the image's end,
            // so the pointer is not formed past it.
            e->blocks[i] = reference ? g_LoadedImage.data + std::min<uint64_t>(reference, GameImage_Size()) : nullptr;
            e->blockLengths[i] = LoadU32(pairs + 8 * i + 4);
        }
    }
    if (v >= 2) {
        // The version word takes 4 bytes and the four pairs of version 1 take 32, which puts these
        // two pairs at 36.
        const uint8_t* pairs = GameImage_Record(extended + 36, 16);
        if (!pairs) return false;
        for (int i = 0; i < 2; ++i) {
            uint32_t reference = LoadU32(pairs + 8 * i);
            e->blocks[4 + i] = reference ? g_LoadedImage.data + std::min<uint64_t>(reference, GameImage_Size()) : nullptr;
        }
    }
    return true;
}

bool Empty(const char* text) { return !text || !*text; }

// The device compiler's or linker's log, which speaks of the translated
// GLSL, under a line that says so.
std::string DeviceMessages(const char* what, const std::string& log) {
    return std::string("error: the device refused the translated shader (") + what + "):\n" +
           (log.empty() ? std::string("no messages\n") : log);
}

// Keeps a stage's failure in the entry and tells it on the release console.
void StageFailed(ShaderEntry& e, bool vertex, const std::string& messages) {
    e.failed = true;
    // This text is kept until Shader_Select reports it, so it must not be empty; a failure without
    // messages gets a stock line here and stays off the console.
    e.errorText = messages.empty() ? "D3DXCompile failed - result\n" : messages;
    if (!messages.empty())
        g_ReleaseConsole->Output(vertex ? "Error in vertex shader \"%s\":\n\n %s\n" : "Error in fragment shader \"%s\"\n\n %s\n",
                                 e.name ? e.name : "", messages.c_str());
    // 0 is the vertex stage and 1 the fragment stage, the inverse of the vertex flag used in
    // uniforms.
    e.failedStage = vertex ? 0 : 1;
}

// Translates one stage and makes its device shader; on failure, the
// translator's or the device compiler's, the entry keeps the messages.
bool CompileStage(ShaderEntry& e, gpu::hlsl::Stage stage, const char* text, ShaderProgram& program) {
    gpu::hlsl::Translation t = gpu::hlsl::Translate(text, stage);
    bool vertex = stage == gpu::hlsl::Stage::Vertex;
    // Messages fail a compilation even when it produced code.
    if (!t.ok || !t.messages.empty()) {
        StageFailed(e, vertex, t.messages);
        return false;
    }
    // The code borrows the GLSL text from t, so t has to outlive the CreateShader call. Inputs and
    // sampler states are moved out of t; the constants stay behind until the stage has succeeded.
    gpu::ShaderCode code{t.glsl.c_str(),       t.floatRegisters,         t.intRegisters,     t.boolRegisters,
                         std::move(t.inputs), std::move(t.samplerStates), t.writesPointSize};
    gpu::ShaderStage deviceStage = vertex ? gpu::ShaderStage::Vertex : gpu::ShaderStage::Pixel;
    // Chosen by reference, so CreateShader writes straight into the program, and the release after
    // a later failure finds the shader there.
    gpu::Shader*& shader = vertex ? program.vertexShader : program.pixelShader;
    std::string messages;
    const gpu::DeviceResult made = g_pD3DDevice ? g_pD3DDevice->CreateShader(deviceStage, code, &shader, &messages)
                                                : gpu::kErrNotAvailable;
    // A device without programmable stages draws without them, as before.
    if (made != gpu::kOk && made != gpu::kErrNotAvailable) {
        StageFailed(e, vertex, DeviceMessages(vertex ? "vertex" : "fragment", messages));
        return false;
    }
    (vertex ? program.vertexConstants : program.pixelConstants) = std::move(t.constants);
    return true;
}

// The two stages as one program: what does not link fails the pixel stage.
bool LinkStages(ShaderEntry& e, ShaderProgram& program) {
    // With no device, or a stage that has no device shader, there is nothing to link, and that
    // counts as success. The shader then still gets its uniform list.
    if (!g_pD3DDevice || !program.vertexShader || !program.pixelShader) return true;
    std::string messages;
    const gpu::DeviceResult linked = g_pD3DDevice->LinkShaders(program.vertexShader, program.pixelShader, &messages);
    if (linked == gpu::kOk || linked == gpu::kErrNotAvailable) return true;
    StageFailed(e, false, DeviceMessages("linking", messages));
    return false;
}

// Turns a uniform index into a uniform of the applied shader, or null when no shader is applied,
// it has no program, or the index is out of range. Lookups that fail return -1, so writing to a
// uniform the shader lacks simply does nothing.
const ShaderUniform* WritableUniform(int index) {
    if (!s_run.applied || !s_run.applied->program || index < 0) return nullptr;
    const std::vector<ShaderUniform>& uniforms = s_run.applied->program->uniforms;
    return size_t(index) < uniforms.size() ? &uniforms[size_t(index)] : nullptr;
}

// What a write to a uniform reaches: the uniform, and its namesake in the
// other stage, which a game sets with the same call.
struct UniformCopies {
    const ShaderUniform* copies[2] = {};
    const ShaderUniform* const* begin() const { return copies; }
    // The range is empty when the index named no uniform, which the writers test for. A second
    // copy is looked up only when the first exists, so the filled slots are contiguous.
    const ShaderUniform* const* end() const { return copies + (copies[1] ? 2 : copies[0] ? 1 : 0); }
};
UniformCopies WritableCopies(int index) {
    UniformCopies c;
    c.copies[0] = WritableUniform(index);
    if (c.copies[0]) c.copies[1] = WritableUniform(c.copies[0]->twin);
    return c;
}

gpu::ShaderStage StageOf(const ShaderUniform& u) {
    return u.vertex ? gpu::ShaderStage::Vertex : gpu::ShaderStage::Pixel;
}

// A bool uniform takes each register's first value as true when not zero,
// whichever writer sets it.
template <class T>
void WriteBoolRegisters(const ShaderUniform& u, const T* values, uint32_t registers) {
    int32_t bools[MAX_REGISTERS];
    registers = std::min(registers, MAX_REGISTERS);
    // Values lie four to a register whatever the uniform's width, hence the step of 4: register 2
    // is decided by values[8] alone.
    for (uint32_t r = 0; r < registers; ++r) bools[r] = values[4 * r] != T(0) ? 1 : 0;
    g_pD3DDevice->SetShaderConstantB(StageOf(u), u.registerIndex, bools, registers);
}

// Expects whole registers of four values, already capped to the uniform's register count by the
// caller. Without a device the write is dropped, though the public writers still report success
// for a known uniform.
void WriteRegisters(const ShaderUniform& u, const float* values, uint32_t registers) {
    if (!g_pD3DDevice || !registers) return;
    if (u.registerSet == gpu::hlsl::kSetBool) WriteBoolRegisters(u, values, registers);
    else g_pD3DDevice->SetShaderConstantF(StageOf(u), u.registerIndex, values, registers);
}
void WriteRegisters(const ShaderUniform& u, const int32_t* values, uint32_t registers) {
    if (!g_pD3DDevice || !registers) return;
    if (u.registerSet == gpu::hlsl::kSetBool) WriteBoolRegisters(u, values, registers);
    else g_pD3DDevice->SetShaderConstantI(StageOf(u), u.registerIndex, values, registers);
}

template <class T>
void TransposeBlocks(T (*buffer)[4], uint32_t registers, uint32_t rows) {
    // Swaps across the diagonal in place, one square block of rows x rows at a time. Starting j at
    // i + 1 visits each pair once; a full sweep would swap everything back. Registers beyond the
    // last whole block are left as they are.
    for (uint32_t base = 0; base + rows <= registers; base += rows)
        for (uint32_t i = 0; i < rows; ++i)
            for (uint32_t j = i + 1; j < rows; ++j) std::swap(buffer[base + i][j], buffer[base + j][i]);
}

// The array writers: values are laid out as many per register as the
// uniform has columns. Only as many values as the uniform's registers hold
// are read, so the buffer never grows with the script's array.
template <class T>
void WriteArrayTo(const ShaderUniform* u, int count, const T* values) {
    uint32_t n = uint32_t(count);
    // Values for four-wide vectors already have the register layout and go out without copying. A
    // count that is not a multiple of 4 takes the padded route below, because its last register
    // would read past the script's values.
    if (u->columns == 4 && u->rows == 1 && n % 4 == 0) {
        WriteRegisters(*u, values, std::min(n / 4, u->registerCount));
        return;
    }
    uint32_t columns = std::max(u->columns, 1u), rows = std::max(u->rows, 1u);
    uint32_t capacity = std::min(u->registerCount, MAX_REGISTERS);
    // A 4-row uniform that occupies only 3 registers rounds up to 4 here, so the transpose sees a
    // complete matrix. The extra rows of the buffer hold this surplus, and the final write cuts
    // back to the uniform's own registers.
    capacity = (capacity + rows - 1) / rows * rows;  // whole elements, for the transpose
    n = std::min(n, capacity * columns);
    uint32_t perElement = columns * rows;
    // Rounds up to whole elements. Five values for an array of two-column vectors give (5 + 1) / 2
    // = 3 registers; values[4] lands in buffer[2][0], and buffer[2][1] stays zero.
    uint32_t registers = rows * ((n + perElement - 1) / perElement);
    T buffer[MAX_REGISTERS + 4][4] = {};
    for (uint32_t k = 0; k < n; ++k) buffer[k / columns][k % columns] = values[k];
    if (rows == columns && rows >= 2 && s_run.applied->type == 1) TransposeBlocks(buffer, registers, rows);
    WriteRegisters(*u, &buffer[0][0], std::min(registers, u->registerCount));
}

template <class T>
bool WriteArray(int index, int count, const T* values) {
    const UniformCopies copies = WritableCopies(index);
    if (copies.begin() == copies.end() || count <= 0 || !values) return false;
    for (const ShaderUniform* u : copies) WriteArrayTo(u, count, values);
    return true;
}

template <class T>
bool WriteSingle(int index, int count, const double (&v)[4], T (*convert)(double)) {
    const UniformCopies copies = WritableCopies(index);
    if (copies.begin() == copies.end()) return false;
    T values[4];
    // The first value is used whatever the count; the others count only when covered by it. A
    // count of 2 sends a, b, 0, 0.
    for (int i = 0; i < 4; ++i) values[i] = i == 0 || count > i ? convert(v[i]) : T(0);
    for (const ShaderUniform* u : copies) WriteRegisters(*u, values, 1);
    return true;
}

// Clearing the pointers lets the program be released again later without touching the same shader
// twice. The uniform list is left alone, so indices the game has looked up keep their meaning.
void ReleaseDeviceShaders(ShaderProgram& program) {
    for (gpu::Shader** shader : {&program.vertexShader, &program.pixelShader}) {
        if (*shader) (*shader)->Release();
        *shader = nullptr;
    }
}

float ToFloat(double d) { return float(d); }
int32_t ToInt(double d) { return TruncToInt32(d); }

}  // namespace

ShaderEntry::~ShaderEntry() {
    if (program) ShaderProgram_Release(*program);
}

void ShaderProgram_Release(ShaderProgram& program) {
    ReleaseDeviceShaders(program);
    program.uniforms.clear();
}

// Drops the device shaders but keeps entries, programs and uniform lists. The applied shader is
// taken off the device first, and a standing request becomes pending again so that the next
// Shader_Apply selects it anew.
void Shader_ReleaseDeviceShaders() {
    if (s_run.applied && g_pD3DDevice) Shader_Select(nullptr);
    s_run.applied = nullptr;
    s_run.pending = s_run.requested != nullptr;
    for (auto& e : s_run.shaders)
        if (e->program) ReleaseDeviceShaders(*e->program);
}

void Shader_Free() {
    if (s_run.applied && g_pD3DDevice) Shader_Select(nullptr);
    // Assigning an empty run destroys the entries, whose destructors release their device shaders;
    // this is why the device is unset before.
    s_run = ShaderRun{};
}

bool Shader_Load(uint8_t* payload, uint32_t length, uint8_t*) {
    Shader_Free();
    PayloadReader reader(payload, length);
    uint32_t count = 0;
    const uint8_t* list = nullptr;
    if (!reader.OffsetList(&count, &list)) return Chunk_Fail("SHDR", "the offset list runs past the chunk");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t offset = LoadU32(list + 4 * i);
        // Empty offsets take no slot: for the offsets A, 0, B the shader at B gets index 1. An
        // entry that fails to compile does keep its slot, so later indices do not shift.
        if (offset == 0) continue;
        auto entry = std::make_unique<ShaderEntry>();
        if (!ReadEntry(offset, entry.get())) return Chunk_Fail("SHDR", "shader %u lies outside the image", i);
        entry->index = int(s_run.shaders.size());
        // Taken before the move; the entry itself stays where it is on the heap, so the reference
        // holds after the vector takes over the pointer.
        ShaderEntry& e = *entry;
        s_run.shaders.push_back(std::move(entry));
        // Failures in translating, creating or linking mark the entry themselves. A false result
        // without that mark means a source text was missing, and the entry is marked here, so an
        // entry without a program is always a failed one by the end of its turn. Shader_Select
        // relies on this when it reads the program.
        if (!Shader_Compile(e) && !e.failed) {
            g_ReleaseConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                     e.name ? e.name : "");
            e.failed = true;
            e.errorText = "Invalid shader";
            e.failedStage = Empty(e.sources[PAIR3_VERTEX]) ? 0 : 1;
        }
    }
    return true;
}

// Builds into a local program and hands it to the entry only when both stages and the link
// succeed. On failure the device shaders made so far are released and the entry keeps no new
// program.
bool Shader_Compile(ShaderEntry& e) {
    if (Empty(e.sources[PAIR3_VERTEX]) || Empty(e.sources[PAIR3_FRAGMENT])) return false;
    auto program = std::make_unique<ShaderProgram>();
    if (!CompileStage(e, gpu::hlsl::Stage::Vertex, e.sources[PAIR3_VERTEX], *program) ||
        !CompileStage(e, gpu::hlsl::Stage::Pixel, e.sources[PAIR3_FRAGMENT], *program) || !LinkStages(e, *program)) {
        ShaderProgram_Release(*program);
        return false;
    }
    e.program = std::move(program);
    Shader_BuildUniforms(e);
    return true;
}

void Shader_BuildUniforms(ShaderEntry& e) {
    ShaderProgram& p = *e.program;
    p.uniforms.clear();
    // Vertex uniforms go first, so a name present in both stages is found at its vertex copy, and
    // the writers reach the pixel copy through twin.
    for (int vertex = 1; vertex >= 0; --vertex) {
        for (const gpu::hlsl::Constant& c : vertex ? p.vertexConstants : p.pixelConstants) {
            ShaderUniform u;
            u.name = c.name;
            u.vertex = uint8_t(vertex);
            u.registerIndex = c.registerIndex;
            u.registerCount = c.registerCount;
            u.parameterClass = c.parameterClass;
            u.type = c.type;
            u.bytes = c.bytes;
            u.columns = c.columns;
            u.rows = c.rows;
            // Values in one element, not in the whole array: a 4 x 4 matrix gives 16.
            u.size = c.columns * c.rows;
            u.elements = c.elements;
            u.registerSet = c.registerSet;
            p.uniforms.push_back(std::move(u));
        }
    }
    // Twins are stored as list indices, so they can be set only once the list is complete. A name
    // at 0 in the vertex part and at 5 in the pixel part gets twin 5 and twin 0; a name in one
    // stage keeps its negative twin.
    for (ShaderUniform& u : p.uniforms)
        for (size_t k = 0; k < p.uniforms.size() && u.twin < 0; ++k)
            if (p.uniforms[k].vertex != u.vertex && p.uniforms[k].name == u.name) u.twin = int(k);
    // This builtin holds the sampler's register, which Shader_Apply uses as the base texture
    // stage; the rest hold uniform indices. Both lookups search the list just built, so they come
    // last.
    e.builtins[SHADER_BASE_TEXTURE] = Shader_FindSampler(&e, kBuiltinNames[SHADER_BASE_TEXTURE]);
    for (int i = SHADER_MATRICES; i < SHADER_BUILTIN_COUNT; ++i) e.builtins[i] = Shader_FindUniform(&e, kBuiltinNames[i]);
}

namespace {

// A shader's slot is its index.
struct ShaderSlots {
    static int32_t Size() { return int32_t(s_run.shaders.size()); }
    static ShaderEntry* At(int32_t index) { return s_run.shaders[size_t(index)].get(); }
    static const char* NameAt(int32_t index) { return s_run.shaders[size_t(index)]->name; }
};
using Shaders = ResourceTable<ShaderSlots>;

}  // namespace

int32_t Shader_Count() { return Shaders::Count(); }
ShaderEntry* Shader_Data(int32_t index) { return Shaders::Get(index); }
bool Shader_Exists(int32_t index) { return Shaders::Exists(index); }
int32_t Shader_Find(const char* name) { return Shaders::Find(name); }

int Shader_FindUniform(const ShaderEntry* e, const char* name) {
    if (!e || !e->program || !name) return -1;
    // A name that cannot take its underscore is never found.
    char lookup[1024];
    size_t length = std::strlen(name);
    // The 1024 bytes must hold the underscore, the name and its terminator, which leaves 1022 for
    // the name.
    if (length > sizeof lookup - 2) return -1;
    lookup[0] = '_';
    std::memcpy(lookup + 1, name, length + 1);
    const std::vector<ShaderUniform>& uniforms = e->program->uniforms;
    // The whole list is searched for the underscored name before the plain one is tried, so
    // "_speed" wins over "speed" wherever they stand.
    for (const char* wanted : {static_cast<const char*>(lookup), name})
        for (size_t i = 0; i < uniforms.size(); ++i)
            if (uniforms[i].name == wanted) return int(i);
    return -1;
}

int Shader_FindSampler(const ShaderEntry* e, const char* name) {
    int found = Shader_FindUniform(e, name);
    return found < 0 ? -1 : int(e->program->uniforms[size_t(found)].registerIndex);
}

void Shader_Request(ShaderEntry* entry) {
    // Repeating the current request leaves pending as it is, which matters after a device release,
    // when the same shader still has to be applied.
    if (entry == s_run.requested) return;
    s_run.requested = entry;
    // Going from applied A to B and back to A before anything is applied ends with nothing
    // pending, so no flush or uniform upload follows.
    s_run.pending = s_run.applied != entry;
}

ShaderEntry* Shader_Requested() { return s_run.requested; }
ShaderEntry* Shader_Applied() { return s_run.applied; }
bool Shader_Pending() { return s_run.pending; }

// Only sets the device's shaders, or reports a failed entry; the bookkeeping in s_run is left to
// the callers. Null unsets both stages.
void Shader_Select(ShaderEntry* e) {
    gpu::Device* device = g_pD3DDevice;
    if (!e) {
        if (!device) return;
        device->SetShader(gpu::ShaderStage::Vertex, nullptr);
        device->SetShader(gpu::ShaderStage::Pixel, nullptr);
        return;
    }
    // The event type is changed just for the report and then put back, so the running event
    // carries on under its own type. The device's shaders are not changed on this path.
    if (e->failed) {
        // The report names the shader and its stage instead of an event.
        CurrentEventState saved = g_CurrentEvent;
        g_CurrentEvent.type = EVENT_TYPE_SHADER_FAILURE;
        g_ShaderCompileFailure = {e->name, e->failedStage};
        ShowRuntimeError(e->errorText.c_str(), true);
        g_CurrentEvent = saved;
        return;
    }
    if (!device) return;
    device->SetShader(gpu::ShaderStage::Vertex, e->program->vertexShader);
    device->SetShader(gpu::ShaderStage::Pixel, e->program->pixelShader);
}

void Shader_SendTransforms() {
    // Sends five matrices of 16 floats, read as one run from the first. It acts on the applied
    // shader, so a shader that is merely requested gets its transforms from Shader_Apply.
    if (s_run.applied && s_run.applied->program)
        Shader_SetUniformMatrixArray(s_run.applied->builtins[SHADER_MATRICES], 5, &g_Transforms.matrices[0].m[0]);
}

void Shader_Apply() {
    // Primitives batched so far belong to the old shader and must be drawn before it is replaced.
    GraphicsFlush();
    s_run.pending = false;
    // Has to be set before the uniform writes below, since they find their uniforms through the
    // applied shader.
    s_run.applied = s_run.requested;
    Shader_Select(s_run.applied);
    if (!s_run.applied || s_run.applied->failed) {
        // Without a working shader the base texture goes back to stage 0, as the previous shader
        // may have moved it.
        g_BatchState.baseTextureStage = 0;
        return;
    }
    const int* h = s_run.applied->builtins;
    Shader_SendTransforms();
    g_BatchState.baseTextureStage = h[SHADER_BASE_TEXTURE];
    uint32_t ambient = uint32_t(g_Light.ambientColour);
    float ambientColour[4];
    // The lowest byte becomes the first component: 0x00FF8040 gives about 0.25, 0.50, 1.0 and 0.0.
    for (int i = 0; i < 4; ++i) ambientColour[i] = float((ambient >> (8 * i)) & 255) / 255.0f;
    Shader_SetUniformFArray(h[SHADER_AMBIENT_COLOUR], 4, ambientColour);
    float colours[LIGHT_COUNT][4];
    // A light whose enabled value is 0 is sent with a zero colour, so a shader can add up all the
    // lights without testing which are on.
    for (int i = 0; i < LIGHT_COUNT; ++i)
        for (int k = 0; k < 4; ++k) colours[i][k] = g_Light.table.colour[i][k] * g_Light.table.enabled[i];
    Shader_SetUniformFArray(h[SHADER_LIGHTS_DIRECTION], 4 * LIGHT_COUNT, &g_Light.table.direction[0][0]);
    Shader_SetUniformFArray(h[SHADER_LIGHTS_COLOUR], 4 * LIGHT_COUNT, &colours[0][0]);
    Shader_SetUniformFArray(h[SHADER_LIGHTS_POSRANGE], 4 * LIGHT_COUNT, &g_Light.table.positionRange[0][0]);
    Shader_SetUniformB(h[SHADER_LIGHTING_ENABLED], 1, g_Light.enabled ? 1 : 0, 0, 0, 0);
}

bool Shader_SetUniformB(int uniform, int count, double a, double b, double c, double d) {
    const UniformCopies copies = WritableCopies(uniform);
    if (copies.begin() == copies.end()) return false;
    (void)count, (void)b, (void)c, (void)d;
    // A single register is written from the first value; the count and the other values exist to
    // match the sibling setters.
    int32_t value = TruncToInt32(a);
    for (const ShaderUniform* u : copies)
        if (g_pD3DDevice) g_pD3DDevice->SetShaderConstantB(StageOf(*u), u->registerIndex, &value, 1);
    return true;
}

bool Shader_SetUniformI(int uniform, int count, double a, double b, double c, double d) {
    return WriteSingle<int32_t>(uniform, count, {a, b, c, d}, ToInt);
}

bool Shader_SetUniformF(int uniform, int count, double a, double b, double c, double d) {
    return WriteSingle<float>(uniform, count, {a, b, c, d}, ToFloat);
}

bool Shader_SetUniformIArray(int uniform, int count, const int32_t* values) {
    return WriteArray(uniform, count, values);
}

bool Shader_SetUniformFArray(int uniform, int count, const float* values) {
    return WriteArray(uniform, count, values);
}

bool Shader_SetUniformMatrixArray(int uniform, int matrices, const float* values) {
    const UniformCopies copies = WritableCopies(uniform);
    if (copies.begin() == copies.end() || matrices <= 0 || !values) return false;
    for (const ShaderUniform* u : copies) {
        // Never past the uniform's own registers.
        uint32_t registers = std::min({uint32_t(matrices) * 4, u->registerCount, MAX_REGISTERS});
        if (u->rows == 4 && u->columns == 4 && s_run.applied->type == 1) {
            // Transposing works on a copy because the values are the caller's, such as the current
            // transforms, and the second stage's copy of the uniform reads them again.
            float buffer[MAX_REGISTERS][4];
            std::memcpy(buffer, values, size_t(registers) * 4 * sizeof(float));
            TransposeBlocks(buffer, registers, 4);
            WriteRegisters(*u, &buffer[0][0], registers);
        } else {
            WriteRegisters(*u, values, registers);
        }
    }
    return true;
}
