// A 3D model of 20,000 textured triangles drawn 100 times a frame through
// d3d_model_draw on the GL device, against the least hand-written OpenGL
// drawing the same vertices from one buffer it filled once, 100 draw calls a
// frame (goal: within 1.2x). Every frame reads one pixel back so it is
// finished before the next starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "graphics/DrawColour.h"
#include "graphics/GraphicsRecorder.h"
#include "graphics/Graphics_3D_Model.h"
#include "graphics/Graphics_Texture.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 10000;  // 20,000 triangles
constexpr uint32_t kDrawsPerFrame = 100;
int kFrames = 30;
int kWarmUpFrames = 5;

const std::vector<FloorVertex>& Quads() {
    static const std::vector<FloorVertex> quads = SpreadQuads(kQuads, 8, kWidth, kHeight);
    return quads;
}

// The quads' triangles as one triangle list of textured vertices.
void BuildModel(C3DModel& model) {
    ModelCommand begin;
    begin.kind = MODEL_PRIMITIVE_BEGIN;
    begin.values[0].f = PRIMITIVE_TRIANGLELIST;
    Model_AddCommand(model, begin);
    for (const FloorVertex& v : Quads()) {
        ModelCommand vertex;
        vertex.kind = MODEL_VERTEX_TEXTURE;
        vertex.values[0].f = v.x;
        vertex.values[1].f = v.y;
        vertex.values[2].f = v.z;
        vertex.values[3].f = v.u;
        vertex.values[4].f = v.v;
        Model_AddCommand(model, vertex);
    }
    ModelCommand end;
    end.kind = MODEL_PRIMITIVE_END;
    Model_AddCommand(model, end);
}

void BM_Model(benchmark::State& state) {
    BenchGraphics graphics;
    if (!graphics.Open(kWidth, kHeight)) return state.SkipWithError("no GL device");
    graphics.UseIdentityWorld();  // the model is placed inside the world transform
    const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
    const int32_t texture = GR_Texture_Create(64, 64, texels.data(), uint32_t(texels.size() * 4));
    g_DrawColour = 0xFFFFFFFFu;
    const int32_t id = Model_Create();
    C3DModel& model = *Model_Get(id);
    BuildModel(model);
    auto frame = [&] {
        for (uint32_t i = 0; i < kDrawsPerFrame; ++i) Model_Draw(model, 0, 0, 0, texture);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) graphics.Frame(frame);
    for (auto _ : state) graphics.Frame(frame);
    const int32_t recorded = model.firstBatch ? model.firstBatch->triangles.count : 0;
    // Frames whose read-back pixel the model covered are the work.
    CheckWorkload(state, double(graphics.FramesReadBack()));
    if (recorded != int32_t(Quads().size())) CheckWorkload(state, 0, "the model did not record every vertex");
    Model_FreeAll();
    graphics.Close();
}

void BM_GLBufferDrawnAgain(benchmark::State& state) {
    bool kept = false;
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        if (!kept) floor.Keep(Quads().data(), kQuads);
        kept = true;
        floor.DrawKept(kDrawsPerFrame);
        return floor.Finish();
    });
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = 2;
    RegisterFrameBenchmarks({{"Model20kTrianglesX100/gl", BM_GLBufferDrawnAgain}, {"Model20kTrianglesX100/model", BM_Model}},
                            kFrames);
    SpendFirstGLContext(kWidth, kHeight);
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double gl = reporter.TimeStartingWith("Model20kTrianglesX100/gl/");
        const double model = reporter.TimeStartingWith("Model20kTrianglesX100/model/");
        if (gl > 0 && model > 0)
            printf("a 20,000-triangle model drawn 100 times a frame: %.2f ms, hand-written GL %.2f ms, ratio %.2fx "
                   "(goal 1.2x)\n",
                   model, gl, model / gl);
    });
}
