// Script vertex buffers on the GL device. 100,000 vertices a frame written
// through the element built-ins (position, colour, texture coordinate a
// vertex), with the validating writers and with the fast ones, then submitted
// as textured triangles; against the least hand-written OpenGL that fills a
// buffer with the same vertices and draws it. And a frozen buffer of 100,000
// triangles drawn each frame, against the same GL drawing a buffer it filled
// once (goal: within 1.1x). Every frame reads one pixel back so it is
// finished before the next starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Graphic.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/VertexFormat.h"
#include "run/LayerHooks_Install.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kWrittenQuads = 16667;  // 100,002 vertices
constexpr uint32_t kFrozenQuads = 50000;   // 100,000 triangles
int kFrames = 30;
int kWarmUpFrames = 5;

const std::vector<FloorVertex>& WrittenQuads() {
    static const std::vector<FloorVertex> quads = SpreadQuads(kWrittenQuads, 8, kWidth, kHeight);
    return quads;
}
const std::vector<FloorVertex>& FrozenQuads() {
    static const std::vector<FloorVertex> quads = SpreadQuads(kFrozenQuads, 8, kWidth, kHeight);
    return quads;
}

TRoutine Routine(const char* name) {
    int id = -1;
    const char* found = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 0;
    if (Function_Find(name, &id)) Function_GetByIndex(id, &found, &routine, &argc, &flag);
    return routine;
}

// Number arguments for one call, reused call after call as the
// interpreter's stack would be.
struct Arguments {
    RValue values[5];
    RValue result;

    RValue* Set(std::initializer_list<double> numbers) {
        int i = 0;
        for (double d : numbers) {
            values[i].kind = VALUE_REAL;
            values[i++].val = d;
        }
        return values;
    }
    void Call(TRoutine routine, std::initializer_list<double> numbers) {
        routine(result, nullptr, nullptr, int(numbers.size()), Set(numbers));
    }
};

// The graphics subsystem on a GL device, the vertex built-ins entered, a
// 64 x 64 texture and the floor's vertex layout as a script format.
struct Scene {
    BenchGraphics graphics;
    double texture = -1;
    double format = 0;
    Arguments args;

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        Function_Free();
        RegisterBuiltins(VertexFormatBuiltinRows());
        RegisterBuiltins(VertexBufferBuiltinRows());
        const std::vector<uint32_t> texels = DistinctTexels(64 * 64);
        texture = GR_Texture_Create(64, 64, texels.data(), uint32_t(texels.size() * 4));
        GR_SetTextureInterpolation(true);  // the floor samples linearly
        args.Call(Routine("vertex_format_begin"), {});
        args.Call(Routine("vertex_format_add_position_3d"), {});
        args.Call(Routine("vertex_format_add_colour"), {});
        args.Call(Routine("vertex_format_add_texcoord"), {});
        args.Call(Routine("vertex_format_end"), {});
        format = args.result.val;
        return true;
    }

    double NewBuffer() {
        args.Call(Routine("vertex_create_buffer"), {});
        return args.result.val;
    }

    // Writes the vertices into the buffer through the writers now bound.
    void Write(double buffer, const std::vector<FloorVertex>& vertices) {
        const TRoutine position = Routine("vertex_position_3d"), argb = Routine("vertex_argb"),
                       texcoord = Routine("vertex_texcoord");
        args.Call(Routine("vertex_begin"), {buffer, format});
        for (const FloorVertex& v : vertices) {
            args.Call(position, {buffer, v.x, v.y, v.z});
            args.Call(argb, {buffer, double(v.colour)});
            args.Call(texcoord, {buffer, v.u, v.v});
        }
        args.Call(Routine("vertex_end"), {buffer});
    }

    void Submit(double buffer) { args.Call(Routine("vertex_submit"), {buffer, PRIMITIVE_TRIANGLELIST, texture}); }

    ~Scene() {
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        graphics.Close();
        SetVertexWriterMode(true);
        Function_Free();
    }
};

template <class Draw>
void RunScene(benchmark::State& state, Scene& scene, Draw draw) {
    for (int i = 0; i < kWarmUpFrames; ++i) scene.graphics.Frame(draw);
    for (auto _ : state) scene.graphics.Frame(draw);
    CheckWorkload(state, double(scene.graphics.Draws()));
}

void WrittenEachFrame(benchmark::State& state, bool validate) {
    Scene scene;
    if (!scene.Open()) return state.SkipWithError("no GL device");
    SetVertexWriterMode(validate);
    const double buffer = scene.NewBuffer();
    RunScene(state, scene, [&] {
        scene.Write(buffer, WrittenQuads());
        scene.Submit(buffer);
    });
    if (VertexBuffer_Get(int32_t(buffer))->vertexCount != int32_t(WrittenQuads().size()))
        CheckWorkload(state, 0, "the writers did not write every vertex");
}

void BM_WrittenValidating(benchmark::State& state) { WrittenEachFrame(state, true); }
void BM_WrittenFast(benchmark::State& state) { WrittenEachFrame(state, false); }

void BM_Frozen(benchmark::State& state) {
    Scene scene;
    if (!scene.Open()) return state.SkipWithError("no GL device");
    const double buffer = scene.NewBuffer();
    scene.Write(buffer, FrozenQuads());
    scene.args.Call(Routine("vertex_freeze"), {buffer});
    if (!VertexBuffer_Get(int32_t(buffer))->deviceBuffer) return state.SkipWithError("the buffer did not freeze");
    RunScene(state, scene, [&] { scene.Submit(buffer); });
}

void BM_GLFilledEachFrame(benchmark::State& state) {
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(WrittenQuads().data(), kWrittenQuads);
        return floor.Finish();
    });
}

void BM_GLFilledOnce(benchmark::State& state) {
    bool kept = false;
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        if (!kept) floor.Keep(FrozenQuads().data(), kFrozenQuads);
        kept = true;
        floor.DrawKept();
        return floor.Finish();
    });
}

}  // namespace

int main(int argc, char** argv) {
    InstallLayerHooks();
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = 2;
    RegisterFrameBenchmarks({{"Written100k/gl", BM_GLFilledEachFrame},
                             {"Written100k/validating", BM_WrittenValidating},
                             {"Written100k/fast", BM_WrittenFast},
                             {"Frozen100kTriangles/gl", BM_GLFilledOnce},
                             {"Frozen100kTriangles/frozen", BM_Frozen}},
                            kFrames);
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(WrittenQuads().data(), kWrittenQuads);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double floor = reporter.TimeStartingWith("Written100k/gl/");
        for (const std::string set : {"validating", "fast"}) {
            const double written = reporter.TimeStartingWith("Written100k/" + set + "/");
            if (written > 0 && floor > 0)
                printf("100,000 vertices a frame, %s writers: %.2f ms, hand-written GL %.2f ms, ratio %.2fx\n",
                       set.c_str(), written, floor, written / floor);
        }
        const double frozen = reporter.TimeStartingWith("Frozen100kTriangles/frozen/");
        const double once = reporter.TimeStartingWith("Frozen100kTriangles/gl/");
        if (frozen > 0 && once > 0)
            printf("a frozen buffer of 100,000 triangles: %.2f ms, hand-written GL %.2f ms, ratio %.2fx (goal 1.1x)\n",
                   frozen, once, frozen / once);
    });
}
