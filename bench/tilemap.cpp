// A full-screen tilemap of 32 x 32 tiles scrolled by a few pixels each frame,
// drawn through the layer drawing on a GL device, against the least
// hand-written OpenGL that draws the same quads (the device floor), the two
// taking turns in alternating rounds, and an empty frame. Every frame reads
// one pixel back so it is finished before the next starts.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "graphics/Graphics_Texture.h"
#include "world/room/Layer_Draw.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Draw.h"
#include "run/LayerHooks_Install.h"
#include "sprite/Background_Main.h"

namespace {

constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int32_t kTile = 32, kMapSide = 256;

// Where the map stands at frame n: a diagonal scroll that wraps well inside it.
void ScrollAt(int n, float* x, float* y) {
    *x = -float((n * 3) % (kTile * (kMapSide / 2)));
    *y = -float((n * 2) % (kTile * (kMapSide / 2)));
}

// Cell values: tiles 1 to 63 in a fixed pseudo-random pattern.
std::vector<uint32_t> Cells() {
    std::vector<uint32_t> cells(size_t(kMapSide) * kMapSide);
    uint32_t seed = 7;
    for (uint32_t& cell : cells) {
        seed = seed * 1664525u + 1013904223u;
        cell = 1 + (seed >> 8) % 63;
    }
    return cells;
}

// The visible cells of frame n as six vertices each, as the floor draws them.
uint32_t FloorQuads(int n, const std::vector<uint32_t>& cells, std::vector<FloorVertex>* out) {
    out->clear();
    float X, Y;
    ScrollAt(n, &X, &Y);
    const int firstX = int(-X) / kTile, firstY = int(-Y) / kTile;
    uint32_t quads = 0;
    for (int cy = firstY; cy <= firstY + int(kHeight) / kTile + 1 && cy < kMapSide; ++cy)
        for (int cx = firstX; cx <= firstX + int(kWidth) / kTile + 1 && cx < kMapSide; ++cx) {
            const uint32_t tile = cells[size_t(cy) * kMapSide + cx];
            const float x0 = X + float(cx * kTile), y0 = Y + float(cy * kTile);
            const float u0 = float(tile % 8) / 8, v0 = float(tile / 8) / 8, t = 1.0f / 8;
            const FloorVertex a{x0, y0, 0, 0xFFFFFFFFu, u0, v0}, b{x0 + kTile, y0, 0, 0xFFFFFFFFu, u0 + t, v0},
                c{x0 + kTile, y0 + kTile, 0, 0xFFFFFFFFu, u0 + t, v0 + t}, d{x0, y0 + kTile, 0, 0xFFFFFFFFu, u0, v0 + t};
            for (const FloorVertex& v : {a, b, c, c, d, a}) out->push_back(v);
            ++quads;
        }
    return quads;
}

// The graphics subsystem on a GL device, and a room with one layer holding
// a 256 x 256 tilemap over a 256 x 256 tile set of 32 x 32 tiles.
struct Scene {
    BenchGraphics graphics;
    std::unique_ptr<CRoom> room;
    CLayer* layer = nullptr;
    std::vector<uint32_t> cells = Cells();
    uint32_t tileIds[64];

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        graphics.UseIdentityWorld();
        const std::vector<uint32_t> page = DistinctTexels(256 * 256);
        CBackground* tileset = Background_Data(Background_NewSlot());
        tileset->texture = GR_Texture_Create(256, 256, page.data(), uint32_t(page.size() * 4));
        tileset->width = tileset->height = 256;
        tileset->tileWidth = tileset->tileHeight = kTile;
        tileset->tileColumns = 8;
        tileset->framesPerTile = 1;
        tileset->tileCount = 64;
        for (uint32_t i = 0; i < 64; ++i) tileIds[i] = i;
        tileset->tileIds = reinterpret_cast<const uint8_t*>(tileIds);

        room = std::make_unique<CRoom>();
        layer = Layer_Create(room.get(), 0, "tiles");
        auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
        tilemap->tileset = 0;
        tilemap->width = tilemap->height = kMapSide;
        tilemap->cells = cells.data();
        Layer_AddElement(room.get(), layer, tilemap, true);
        return true;
    }

    void Frame(int n, bool drawMap) {
        ScrollAt(n, &layer->x, &layer->y);
        graphics.Frame([&] {
            if (drawMap) DrawRoomLayers(room.get(), RoomRect{0, 0, int32_t(kWidth), int32_t(kHeight)});
        });
    }

    ~Scene() {
        if (room) static_cast<CLayerTilemapElement*>(layer->elements.first)->cells = nullptr;
        room.reset();
        Background_Free();
        graphics.Close();
    }
};

// Milliseconds an empty frame takes (nothing drawn, still read back), over
// the plan's rounds; false when no frame read back.
bool EmptyFrames(Scene& scene, const FramePlan& plan, Spread* ms) {
    const int64_t before = scene.graphics.FramesReadBack();
    std::vector<double> perFrame;
    int n = 0;
    for (int round = 0; round < plan.rounds; ++round) {
        const double start = RoundClockSeconds(RoundClock::Wall);
        for (int i = 0; i < plan.frames; ++i) scene.Frame(n++, false);
        perFrame.push_back((RoundClockSeconds(RoundClock::Wall) - start) * plan.MsPerFrame());
    }
    *ms = SpreadOf(perFrame);
    return WorkloadRan(scene.graphics.FramesReadBack() - before > 0, "empty frames");
}

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{41, 15, 10}.ShortIf(IsShortRun(argc, argv));
    InstallLayerHooks();
    SpendFirstGLContext(kWidth, kHeight);
    Scene scene;
    if (!WorkloadRan(scene.Open(), "a GL device for the layer drawing")) return BenchmarkExitCode();
    int layerFrame = 0, floorFrame = 0;
    const std::vector<uint32_t> cells = Cells();
    std::vector<FloorVertex> vertices;
    Rounds rounds;
    const bool floorRan = AlternateWithFloor(
        kWidth, kHeight, plan, [&] { scene.Frame(layerFrame++, true); },
        [&](gpu::QuadFloor& floor) {
            // Building the frame's quads is the floor's share of the work too.
            const uint32_t quads = FloorQuads(floorFrame++, cells, &vertices);
            floor.DrawFrame(vertices.data(), quads);
            return floor.Finish();
        },
        &rounds);
    const bool layersRan = WorkloadRan(scene.graphics.Draws() > 0, "the layer drawing");
    if (floorRan && layersRan)
        PrintRounds("Full-screen tilemap of 32x32 tiles (1024x768, scrolled each frame), layer drawing against "
                    "hand-written GL, a frame",
                    rounds, "ms", plan.MsPerFrame(), "none set");
    Spread empty;
    if (EmptyFrames(scene, plan, &empty))
        printf("Empty frame on the same device: %.3f ms (min %.3f) over %d rounds of %d frames\n", empty.median,
               empty.min, plan.rounds, plan.frames);
    return BenchmarkExitCode();
}
