// Script vertex buffers on the GL device. 100,000 vertices a frame written
// through the element built-ins (position, colour, texture coordinate a
// vertex), with the validating writers and with the fast ones, then submitted
// as textured triangles; against the least hand-written OpenGL that fills a
// buffer with the same vertices and draws it. And a frozen buffer of 100,000
// triangles drawn each frame, against the same GL drawing a buffer it filled
// once (goal: within 1.1x). Each against its floor in alternating rounds;
// every frame reads one pixel back so it is finished before the next starts.
#include <cstdio>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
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

// Our frames against the floor's, printed as one line; false when a side
// did not draw.
template <class OurFrame, class FloorFrame>
bool AgainstFloor(Scene& scene, const FramePlan& plan, const std::string& what, const char* goal,
                  OurFrame ourFrame, FloorFrame floorFrame) {
    const int64_t drawsBefore = scene.graphics.Draws();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { scene.graphics.Frame(ourFrame); }, floorFrame, &rounds);
    if (!WorkloadRan(scene.graphics.Draws() - drawsBefore > 0, what.c_str()) || !floorRan) return false;
    PrintRounds((what + ", against hand-written GL, a frame").c_str(), rounds, "ms", plan.MsPerFrame(), goal);
    return true;
}

// The written vertices, submitted each frame, against the floor filling
// its buffer with them each frame.
void WrittenEachFrame(Scene& scene, const FramePlan& plan, bool validate) {
    SetVertexWriterMode(validate);
    const double buffer = scene.NewBuffer();
    const std::string what =
        std::string("100,000 vertices a frame, ") + (validate ? "validating" : "fast") + " writers";
    const bool drew = AgainstFloor(
        scene, plan, what, "none set",
        [&] {
            scene.Write(buffer, WrittenQuads());
            scene.Submit(buffer);
        },
        [](gpu::QuadFloor& floor) {
            floor.DrawFrame(WrittenQuads().data(), kWrittenQuads);
            return floor.Finish();
        });
    if (drew && VertexBuffer_Get(int32_t(buffer))->vertexCount != int32_t(WrittenQuads().size()))
        WorkloadRan(false, (what + " writing every vertex").c_str());
}

// A frozen buffer drawn each frame against the floor drawing a buffer it
// filled once.
void Frozen(Scene& scene, const FramePlan& plan) {
    const double buffer = scene.NewBuffer();
    scene.Write(buffer, FrozenQuads());
    scene.args.Call(Routine("vertex_freeze"), {buffer});
    if (!WorkloadRan(VertexBuffer_Get(int32_t(buffer))->deviceBuffer != nullptr, "freezing the buffer")) return;
    bool kept = false;
    AgainstFloor(
        scene, plan, "a frozen buffer of 100,000 triangles", "1.1x", [&] { scene.Submit(buffer); },
        [&](gpu::QuadFloor& floor) {
            if (!kept) floor.Keep(FrozenQuads().data(), kFrozenQuads);
            kept = true;
            floor.DrawKept();
            return floor.Finish();
        });
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{21, 4, 5}.ShortIf(IsShortRun(argc, argv));
    InstallLayerHooks();
    SpendFirstGLContext(kWidth, kHeight, plan.warmUp, [](gpu::QuadFloor& floor) {
        floor.DrawFrame(WrittenQuads().data(), kWrittenQuads);
        floor.Finish();
    });
    Scene scene;
    if (!WorkloadRan(scene.Open(), "a GL device")) return BenchmarkExitCode();
    WrittenEachFrame(scene, plan, true);
    WrittenEachFrame(scene, plan, false);
    Frozen(scene, plan);
    return BenchmarkExitCode();
}
