// A 3D model of 20,000 textured triangles drawn 100 times a frame through
// d3d_model_draw on the GL device, against the least hand-written OpenGL
// drawing the same vertices from one buffer it filled once, 100 draw calls a
// frame (goal: within 1.2x), in alternating rounds with both contexts open.
// Every frame reads one pixel back so it is finished before the next starts.
#include <cstdio>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "graphics/DrawColour.h"
#include "graphics/GraphicsRecorder.h"
#include "graphics/Graphics_3D_Model.h"
#include "graphics/Graphics_Texture.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kQuads = 10000;  // 20,000 triangles
constexpr uint32_t kDrawsPerFrame = 100;
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 5;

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

// The model drawn against the floor drawing its kept buffer, in alternating
// rounds; printed as one line. False when either side's frames did not draw.
bool CompareModel(const FramePlan& plan) {
    BenchGraphics graphics;
    if (!WorkloadRan(graphics.Open(kWidth, kHeight), "the model (no GL device)")) return false;
    graphics.UseIdentityWorld();  // the model is placed inside the world transform
    const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
    const int32_t texture = GR_Texture_Create(64, 64, texels.data(), uint32_t(texels.size() * 4));
    g_DrawColour = 0xFFFFFFFFu;
    C3DModel& model = *Model_Get(Model_Create());
    BuildModel(model);
    bool kept = false;
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan,
        [&] {
            graphics.Frame([&] {
                for (uint32_t i = 0; i < kDrawsPerFrame; ++i) Model_Draw(model, 0, 0, 0, texture);
            });
        },
        [&](gpu::QuadFloor& floor) {
            if (!kept) floor.Keep(Quads().data(), kQuads);
            kept = true;
            floor.DrawKept(kDrawsPerFrame);
            return floor.Finish();
        },
        &rounds);
    const int32_t recorded = model.firstBatch ? model.firstBatch->triangles.count : 0;
    // Frames whose read-back pixel the model covered are the work.
    const bool oursRan = WorkloadRan(graphics.FramesReadBack() == plan.TotalFrames(), "the model's frames") &&
                         WorkloadRan(recorded == int32_t(Quads().size()), "the model's vertices (not all recorded)");
    Model_FreeAll();
    graphics.Close();
    if (floorRan && oursRan)
        PrintRounds("a 20,000-triangle model drawn 100 times a frame against hand-written GL", rounds, "ms",
                    1e3 / plan.frames, "1.2x");
    return floorRan && oursRan;
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    SpendFirstGLContext(kWidth, kHeight);
    CompareModel(FramePlan{9, 4, kWarmUpFrames}.ShortIf(IsShortRun(argc, argv)));
    return BenchmarkExitCode();
}
