// Shaders of a game image on the GL device: 10,000 textured quads a frame
// through the vertex batch under a translated HLSL shader against the least
// hand-written OpenGL drawing them with its own program; and 100,000
// shader_set_uniform_f calls through the registry against as many
// glUniform4f calls. Every side reads back or finishes before it stops.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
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
constexpr int kFrames = 100;
constexpr int kWarmUpFrames = 20;
constexpr int kUniformWrites = 100000;
constexpr int kUniformRounds = 20;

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

// The graphics subsystem with the shader applied; false when there is no
// GL device or the shader does not compile.
template <class Work>
void UnderShader(benchmark::State& state, Work work) {
    BenchGraphics graphics;
    if (!graphics.Open(kWidth, kHeight)) {
        state.SkipWithError("no GL device");
        return;
    }
    graphics.UseIdentityWorld();
    if (LoadShader()) work(graphics);
    else state.SkipWithError("the shader did not compile");
    graphics.Close([] { Shader_Free(); });
}

void BM_ShadedQuads(benchmark::State& state) {
    UnderShader(state, [&](BenchGraphics& graphics) {
        const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
        const GR_DeviceTexture* texture = GR_Texture_Get(GR_Texture_Create(64, 64, texels.data(), 64 * 64 * 4));
        Shader_SetUniformF(Shader_FindUniform(Shader_Applied(), "tint"), 4, 1, 1, 1, 1);
        const std::vector<FloorVertex>& quads = Quads();
        auto draw = [&] {
            auto* v = static_cast<BatchVertex*>(
                GR_AllocVertices(PRIMITIVE_TRIANGLELIST, texture, FVF_TEXTURED_VERTEX, int(quads.size())));
            std::memcpy(v, quads.data(), quads.size() * sizeof(BatchVertex));
        };
        for (int i = 0; i < kWarmUpFrames; ++i) graphics.Frame(draw);
        const int64_t before = graphics.FramesReadBack();
        for (auto _ : state) graphics.Frame(draw);
        CheckWorkload(state, double(graphics.FramesReadBack() - before));
    });
}

void BM_GLFloorQuads(benchmark::State& state) {
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        return floor.Finish();
    });
}

// 100,000 shader_set_uniform_f calls as compiled code makes them, then one
// frame that sends the last value.
void BM_BuiltinUniforms(benchmark::State& state) {
    UnderShader(state, [&](BenchGraphics& graphics) {
        Function_Free();
        RegisterBuiltins(ShaderBuiltinRows());
        int id = -1;
        Function_Find("shader_set_uniform_f", &id);
        const double uniform = Shader_FindUniform(Shader_Applied(), "tint");
        RValue args[5] = {RValue::Real(uniform), RValue::Real(0), RValue::Real(0.5), RValue::Real(0.25),
                          RValue::Real(1)};
        RValue* pointers[5] = {&args[0], &args[1], &args[2], &args[3], &args[4]};
        RValue result;
        for (auto _ : state) {
            for (int i = 0; i < kUniformWrites; ++i) {
                args[1].val = double(i & 255) / 255.0;
                Function_CallByIndex(nullptr, nullptr, result, 5, id, pointers);
            }
            graphics.Frame([] {});
        }
        CheckWorkload(state, double(graphics.FramesReadBack()));
        Function_Free();
    });
}

void BM_GLUniforms(benchmark::State& state) {
    int64_t finished = 0;
    OnQuadFloor(kWidth, kHeight, [&](gpu::QuadFloor& floor) {
        gpu::gl::Functions gl;
        if (!gl.Load()) return;
        const GLuint program = gpu::LinkQuadProgram(
            gl, "#version 330 core\nlayout(location = 0) in vec4 a_position;\nvoid main() { gl_Position = a_position; }",
            "#version 330 core\nuniform vec4 u_tint;\nout vec4 o_color;\nvoid main() { o_color = u_tint; }");
        const GLint at = gl.glGetUniformLocation(program, "u_tint");
        for (auto _ : state) {
            gl.glUseProgram(program);
            for (int i = 0; i < kUniformWrites; ++i) gl.glUniform4f(at, float(i & 255) / 255.0f, 0.5f, 0.25f, 1.0f);
            floor.DrawFrame(Quads().data(), 1);
            finished += (floor.Finish() >> 24) != 0;
        }
        gl.glDeleteProgram(program);
    });
    CheckWorkload(state, double(finished));
}

BENCHMARK(BM_GLFloorQuads)->Name("Quads/gl")->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShadedQuads)->Name("Quads/shader")->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLUniforms)->Name("Uniforms/glUniform4f")->Iterations(kUniformRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinUniforms)->Name("Uniforms/builtin")->Iterations(kUniformRounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(Quads().data(), kQuads);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double shaded = reporter.TimeStartingWith("Quads/shader/");
        const double floor = reporter.TimeStartingWith("Quads/gl/");
        if (shaded > 0 && floor > 0)
            printf("10,000 textured quads a frame under a shader: %.2f ms, hand-written GL %.2f ms, ratio %.2fx\n",
                   shaded, floor, shaded / floor);
        const double builtin = reporter.TimeStartingWith("Uniforms/builtin/");
        const double raw = reporter.TimeStartingWith("Uniforms/glUniform4f/");
        if (builtin > 0 && raw > 0)
            printf("100,000 shader_set_uniform_f: %.2f ms, glUniform4f %.2f ms, ratio %.2fx\n", builtin, raw,
                   builtin / raw);
    });
}
