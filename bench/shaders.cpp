// Shaders of a game image on the GL device: 10,000 textured quads a frame
// through the vertex batch under a translated HLSL shader against the least
// hand-written OpenGL drawing them with its own program; and 100,000
// shader_set_uniform_f calls through the registry against as many
// glUniform4f calls; each pair in alternating rounds with both contexts
// open. Every side reads back or finishes before it stops.
#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "code/LoadedImage.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Graphic.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Shader_Main.h"
#include "host/gpu/gl/GLFunctions.h"
#include "imagewriter/ImageWriter.h"
#include "support/ShaderSources.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 10000;
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 20;
constexpr int kUniformWrites = 100000;

const char* const kPixel = R"(
struct PSIn { float4 col : COLOR0; float2 uv : TEXCOORD0; };
sampler2D kv_BaseTexture;
uniform float4 tint;
float4 main(PSIn input) : COLOR0 { return tex2D(kv_BaseTexture, input.uv) * input.col * tint; }
)";

const std::vector<FloorVertex>& Quads() {
    static const std::vector<FloorVertex> vertices = SpreadQuads(kQuads, 16, kWidth, kHeight);
    return vertices;
}

// The shader's game image: kept for the run, as the loaded image is.
std::vector<uint8_t>& ShaderImage() {
    static std::vector<uint8_t> image;
    return image;
}

bool LoadShader() {
    ShaderRecord s;
    s.name = "shTinted";
    s.sources[4] = kPassThroughVertex;
    s.sources[5] = kPixel;
    ImageWriter w;
    WriteChunk_SHDR(w, {s});
    ShaderImage() = w.Finish();
    g_LoadedImage.data = ShaderImage().data();
    g_LoadedImage.size = ShaderImage().size();
    uint32_t offset = 0, length = 0;
    if (!w.ChunkPayload("SHDR", &offset, &length)) return false;
    Shader_Load(ShaderImage().data() + offset, length, ShaderImage().data());
    Shader_Request(Shader_Data(0));
    Shader_Apply();
    return Shader_Applied() && !Shader_Applied()->failed;
}

// The graphics subsystem with the shader applied; false, counted as a
// workload failure, when there is no GL device or the shader does not
// compile (the subsystem is then closed).
bool OpenShaded(BenchGraphics& graphics) {
    if (!WorkloadRan(graphics.Open(kWidth, kHeight), "the shader's drawing (no GL device)")) return false;
    graphics.UseIdentityWorld();
    if (WorkloadRan(LoadShader(), "the shader's drawing (the shader did not compile)")) return true;
    graphics.Close([] { Shader_Free(); });
    return false;
}

// The quads through the batch under the shader against the floor drawing
// them, in alternating rounds; printed as one line.
bool CompareQuads(BenchGraphics& graphics, const FramePlan& plan) {
    const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
    const GR_DeviceTexture* texture = GR_Texture_Get(GR_Texture_Create(64, 64, texels.data(), 64 * 64 * 4));
    Shader_SetUniformF(Shader_FindUniform(Shader_Applied(), "tint"), 4, 1, 1, 1, 1);
    const std::vector<FloorVertex>& quads = Quads();
    auto draw = [&] {
        auto* v = static_cast<BatchVertex*>(
            GR_AllocVertices(PRIMITIVE_TRIANGLELIST, texture, FVF_TEXTURED_VERTEX, int(quads.size())));
        std::memcpy(v, quads.data(), quads.size() * sizeof(BatchVertex));
    };
    const int64_t before = graphics.FramesReadBack();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { graphics.Frame(draw); },
        [](gpu::QuadFloor& floor) {
            floor.DrawFrame(Quads().data(), kQuads);
            return floor.Finish();
        },
        &rounds);
    const bool oursRan =
        WorkloadRan(graphics.FramesReadBack() - before == plan.TotalFrames(), "the quads under the shader");
    if (floorRan && oursRan)
        PrintRounds("10,000 textured quads a frame under a shader against hand-written GL", rounds, "ms",
                    1e3 / plan.frames, "none set");
    return floorRan && oursRan;
}

// 100,000 shader_set_uniform_f calls as compiled code makes them, then one
// frame that sends the last value; against 100,000 glUniform4f calls on the
// floor's context with a program of its own, then one quad drawn and read
// back. Each "frame" of the plan is one such turn; printed as one line.
bool CompareUniforms(BenchGraphics& graphics, const FramePlan& plan) {
    Function_Free();
    RegisterBuiltins(ShaderBuiltinRows());
    int id = -1;
    Function_Find("shader_set_uniform_f", &id);
    const double uniform = Shader_FindUniform(Shader_Applied(), "tint");
    RValue args[5] = {RValue::Real(uniform), RValue::Real(0), RValue::Real(0.5), RValue::Real(0.25), RValue::Real(1)};
    RValue* pointers[5] = {&args[0], &args[1], &args[2], &args[3], &args[4]};
    RValue result;
    auto builtinTurn = [&] {
        for (int i = 0; i < kUniformWrites; ++i) {
            args[1].val = double(i & 255) / 255.0;
            Function_CallByIndex(nullptr, nullptr, result, 5, id, pointers);
        }
        graphics.Frame([] {});
    };
    const int64_t before = graphics.FramesReadBack();
    int64_t finished = 0;
    Rounds rounds;
    const CurrentGLContext ours;
    OnQuadFloor(kWidth, kHeight, [&](gpu::QuadFloor& floor) {
        const CurrentGLContext peer;
        gpu::gl::Functions gl;
        if (!gl.Load()) return;
        const GLuint program = gpu::LinkQuadProgram(
            gl, "#version 330 core\nlayout(location = 0) in vec4 a_position;\nvoid main() { gl_Position = a_position; }",
            "#version 330 core\nuniform vec4 u_tint;\nout vec4 o_color;\nvoid main() { o_color = u_tint; }");
        const GLint at = gl.glGetUniformLocation(program, "u_tint");
        auto glTurn = [&] {
            gl.glUseProgram(program);
            for (int i = 0; i < kUniformWrites; ++i) gl.glUniform4f(at, float(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f);
            floor.DrawFrame(Quads().data(), 1);
            finished += (floor.Finish() >> 24) != 0;
        };
        rounds = AlternateInContexts(plan, ours, builtinTurn, peer, glTurn);
        peer.Use();
        gl.glDeleteProgram(program);
    });
    ours.Use();
    Function_Free();
    const bool glRan = WorkloadRan(finished == plan.TotalFrames(), "the glUniform4f calls");
    const bool oursRan =
        WorkloadRan(graphics.FramesReadBack() - before == plan.TotalFrames(), "the shader_set_uniform_f calls");
    if (glRan && oursRan)
        PrintRounds("100,000 shader_set_uniform_f against as many glUniform4f", rounds, "ms", 1e3 / plan.frames,
                    "none set");
    return glRan && oursRan;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shortRun = IsShortRun(argc, argv);
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        floor.Finish();
    });
    BenchGraphics graphics;
    if (!OpenShaded(graphics)) return BenchmarkExitCode();
    CompareQuads(graphics, FramePlan{21, 10, kWarmUpFrames}.ShortIf(shortRun));
    CompareUniforms(graphics, FramePlan{21, 10, 1}.ShortIf(shortRun));
    graphics.Close([] { Shader_Free(); });
    return BenchmarkExitCode();
}
