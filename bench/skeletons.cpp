// 500 skeletons of 30 bones (a chain, one 16 x 16 region on each bone, an
// animation swinging every bone) posed at the next frame and drawn each
// frame on a GL device, against the least hand-written OpenGL that draws
// the same triangles (the quads of one frame's pose, one buffer refilled
// each frame, one draw), in alternating rounds with both contexts open.
// Every frame reads one pixel back so it is finished before the next starts.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "run/LayerHooks_Install.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/skeleton/SkeletonScramble.h"
#include "support/SkeletonFixture.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kSkeletons = 500, kBones = 30;
// Frames drawn before timing: the driver compiles its code on the first ones.
constexpr int kWarmUpFrames = 10;

// A chain of bones each 6 along its parent and turned 10 degrees, each
// showing the square region; the animation swings every bone 20 degrees
// and back over a second.
std::string ChainJson() {
    std::string bones, slots, attachments, timelines;
    for (int b = 0; b < kBones; ++b) {
        const std::string name = std::string("b").append(std::to_string(b));
        const std::string slot = std::string("s").append(std::to_string(b));
        const char* comma = b ? "," : "";
        bones.append(comma).append("{\"name\":\"").append(name).append("\"");
        if (b) bones.append(",\"parent\":\"b").append(std::to_string(b - 1)).append("\",\"x\":6,\"rotation\":10,\"length\":6");
        bones.append("}");
        slots.append(comma).append("{\"name\":\"").append(slot).append("\",\"bone\":\"").append(name).append(
            "\",\"attachment\":\"square\"}");
        attachments.append(comma).append("\"").append(slot).append("\":{\"square\":{\"width\":16,\"height\":16}}");
        timelines.append(comma).append("\"").append(name).append(
            "\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":0.5,\"angle\":20},{\"time\":1,\"angle\":0}]}");
    }
    return "{\"bones\":[" + bones + "],\"slots\":[" + slots + "],\"skins\":{\"default\":{" + attachments +
           "}},\"animations\":{\"swing\":{\"bones\":{" + timelines + "}}}}";
}

struct Placement {
    float x, y;
    int32_t frame;
};

const std::vector<Placement>& Placements() {
    static const std::vector<Placement> out = [] {
        std::vector<Placement> p;
        uint32_t seed = 85;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < kSkeletons; ++i)
            p.push_back({float(next() >> 8 & 0xFFFF) / 65536.0f * kWidth, float(next() >> 8 & 0xFFFF) / 65536.0f * kHeight,
                         int32_t(next() % 30)});
        return p;
    }();
    return out;
}

// The skeleton data loaded through the game image's road (scrambled texts,
// one PNG page), and the skeletons showing it.
struct Scene {
    BenchGraphics graphics;
    SkeletonSpriteData data;
    std::vector<std::unique_ptr<CSkeletonInstance>> skeletons;
    int32_t frame = 0;
    int64_t triangles = 0;

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        graphics.UseIdentityWorld();
        std::string json = ChainJson(), atlas = fixture::kSkeletonAtlas;
        const std::vector<uint8_t> png = fixture::SkeletonPagePng();
        std::vector<uint8_t> payload;
        for (std::string* text : {&json, &atlas}) {
            skel::ScrambleText(reinterpret_cast<uint8_t*>(text->data()), text->size());
            payload.insert(payload.end(), text->begin(), text->end());
        }
        payload.insert(payload.end(), png.begin(), png.end());
        if (!Skeleton_LoadFromChunk(data, payload.data(), (uint32_t)json.size(), (uint32_t)atlas.size(),
                                    (uint32_t)png.size(), 64, 64))
            return false;
        for (int i = 0; i < kSkeletons; ++i) skeletons.push_back(std::make_unique<CSkeletonInstance>(&data));
        return true;
    }

    // Every skeleton one frame further on, posed and drawn.
    void Draw() {
        ++frame;
        const std::vector<Placement>& places = Placements();
        for (size_t i = 0; i < skeletons.size(); ++i) {
            skeletons[i]->Pose(places[i].frame + frame, places[i].x, places[i].y, 1, 1, 0, nullptr);
            skeletons[i]->Draw(0xFFFFFF, 1);
            triangles += 2 * kBones;
        }
    }

    ~Scene() {
        skeletons.clear();
        graphics.Close([this] { data.Free(); });
    }
};

// The triangles of the first pose as the skeletons draw them: six vertices
// a region, corners 1, 2, 3 and 3, 0, 1.
std::vector<FloorVertex> FloorTriangles() {
    Scene scene;
    std::vector<FloorVertex> out;
    if (!scene.Open()) return out;
    const std::vector<Placement>& places = Placements();
    for (size_t i = 0; i < scene.skeletons.size(); ++i) {
        CSkeletonInstance& s = *scene.skeletons[i];
        s.Pose(places[i].frame + 1, places[i].x, places[i].y, 1, 1, 0, nullptr);
        for (const skel::Slot* slot : s.skeleton->drawOrder) {
            const auto& region = static_cast<const skel::RegionAttachment&>(*slot->attachment);
            float corners[8];
            region.ComputeWorldVertices(*slot->bone, corners);
            for (int k : {1, 2, 3, 3, 0, 1})
                out.push_back({corners[k * 2], corners[k * 2 + 1], 0, 0xFFFFFFFFu, region.uvs[k * 2], region.uvs[k * 2 + 1]});
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{15, 10, kWarmUpFrames}.ShortIf(IsShortRun(argc, argv));
    InstallLayerHooks();
    SpendFirstGLContext(kWidth, kHeight);
    // The floor's triangles come from skeletons of their own, before ours open.
    const std::vector<FloorVertex> vertices = FloorTriangles();
    if (!WorkloadRan(!vertices.empty(), "the hand-written GL triangles (the skeletons did not load)"))
        return BenchmarkExitCode();
    Scene scene;
    if (!WorkloadRan(scene.Open(), "the skeletons (no GL device, or they did not load)")) return BenchmarkExitCode();
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { scene.graphics.Frame([&] { scene.Draw(); }); },
        [&](gpu::QuadFloor& floor) {
            floor.DrawFrame(vertices.data(), uint32_t(vertices.size() / 6));
            return floor.Finish();
        },
        &rounds);
    const bool oursRan = WorkloadRan(scene.triangles > 0 && scene.graphics.FramesReadBack() == plan.TotalFrames(),
                                     "the skeletons' frames");
    if (floorRan && oursRan)
        PrintRounds("500 skeletons of 30 bones a frame, posed and drawn, against the same triangles through "
                    "hand-written GL",
                    rounds, "ms", 1e3 / plan.frames, "none set");
    return BenchmarkExitCode();
}
