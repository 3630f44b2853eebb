// A 256 x 256-cell tilemap of 16 x 16 tiles scrolled across a 960 x 540
// view each frame: drawn through the layer drawing (culling, cell masks,
// the tile table, orientation bits) against the same quads written straight
// into the vertex batch, the two taking turns in alternating rounds. Every
// frame reads one pixel back so it is finished before the next starts.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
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

constexpr uint32_t kViewWidth = 960, kViewHeight = 540;
constexpr int32_t kTile = 16, kSide = 256, kColumns = 16, kTiles = kColumns * kColumns;

// The map's place at frame n: a diagonal scroll (with a fractional part)
// that stays inside the map.
void ScrollAt(int n, float* x, float* y) {
    *x = -float((n * 7) % (kTile * (kSide - 64))) - 0.25f;
    *y = -float((n * 5) % (kTile * (kSide - 40))) - 0.5f;
}

// Cells: tiles 1 to 255 in a fixed pseudo-random pattern, no orientation bits.
std::vector<uint32_t> Cells() {
    std::vector<uint32_t> cells(size_t(kSide) * kSide);
    uint32_t seed = 11;
    for (uint32_t& cell : cells) {
        seed = seed * 1664525u + 1013904223u;
        cell = 1 + (seed >> 8) % (kTiles - 1);
    }
    return cells;
}

struct Scene {
    BenchGraphics graphics;
    std::unique_ptr<CRoom> room;
    CLayer* layer = nullptr;
    CBackground* tileset = nullptr;
    std::vector<uint32_t> cells = Cells();
    std::vector<uint32_t> tileIds = std::vector<uint32_t>(kTiles);
    int64_t quads = 0;  // written by the direct path

    bool Open() {
        if (!graphics.Open(kViewWidth, kViewHeight)) return false;
        graphics.UseIdentityWorld();
        const int32_t side = kTile * kColumns;
        const std::vector<uint32_t> page = DistinctTexels(uint32_t(side * side));
        tileset = Background_Data(Background_NewSlot());
        tileset->texture = GR_Texture_Create(side, side, page.data(), uint32_t(page.size() * 4));
        tileset->width = tileset->height = side;
        tileset->tileWidth = tileset->tileHeight = kTile;
        tileset->tileColumns = kColumns;
        tileset->framesPerTile = 1;
        tileset->tileCount = kTiles;
        for (uint32_t i = 0; i < uint32_t(kTiles); ++i) tileIds[i] = i;
        tileset->tileIds = reinterpret_cast<const uint8_t*>(tileIds.data());

        room = std::make_unique<CRoom>();
        layer = Layer_Create(room.get(), 0, "tiles");
        auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
        tilemap->tileset = 0;
        tilemap->width = tilemap->height = kSide;
        tilemap->cells = cells.data();
        Layer_AddElement(room.get(), layer, tilemap, true);
        return true;
    }

    static RoomRect View() { return RoomRect{0, 0, int32_t(kViewWidth), int32_t(kViewHeight)}; }

    void LayerFrame(int n) {
        ScrollAt(n, &layer->x, &layer->y);
        graphics.Frame([&] { DrawRoomLayers(room.get(), View()); });
    }

    // The visible cells' quads written into the batch by hand.
    void DirectFrame(int n) {
        float X, Y;
        ScrollAt(n, &X, &Y);
        graphics.Frame([&] {
            TilesetGeometry g;
            GetTilesetGeometry(tileset, &g);
            const int firstX = int(-X) / kTile, firstY = int(-Y) / kTile;
            const int endX = std::min(kSide, firstX + int(kViewWidth) / kTile + 2);
            const int endY = std::min(kSide, firstY + int(kViewHeight) / kTile + 2);
            for (int cy = firstY; cy < endY; ++cy) {
                const int row = endX - firstX;
                auto* v = static_cast<BatchVertex*>(
                    GR_AllocVertices(PRIMITIVE_TRIANGLELIST, g.texture, FVF_TEXTURED_VERTEX, row * 6));
                for (int cx = firstX; cx < endX; ++cx, v += 6) {
                    const uint32_t tile = cells[size_t(cy) * kSide + cx];
                    const float x0 = X + float(cx * kTile), y0 = Y + float(cy * kTile);
                    const float x1 = x0 + kTile, y1 = y0 + kTile;
                    const float u0 = float(tile % kColumns) * g.strideU, v0 = float(tile / kColumns) * g.strideV;
                    const float u1 = u0 + g.tileU, v1 = v0 + g.tileV;
                    v[0] = {x0, y0, 0, 0xFFFFFFFFu, u0, v0};
                    v[1] = {x1, y0, 0, 0xFFFFFFFFu, u1, v0};
                    v[2] = {x1, y1, 0, 0xFFFFFFFFu, u1, v1};
                    v[3] = v[2];
                    v[4] = {x0, y1, 0, 0xFFFFFFFFu, u0, v1};
                    v[5] = v[0];
                }
                quads += row;
            }
        });
    }

    ~Scene() {
        if (room) static_cast<CLayerTilemapElement*>(layer->elements.first)->cells = nullptr;
        room.reset();
        Background_Free();
        graphics.Close();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{31, 20, 10}.ShortIf(IsShortRun(argc, argv));
    InstallLayerHooks();
    SpendFirstGLContext(kViewWidth, kViewHeight);
    Scene scene;
    if (!WorkloadRan(scene.Open(), "a GL device")) return BenchmarkExitCode();
    // Each way scrolls through the same places from the start.
    int layerFrame = 0, directFrame = 0;
    int64_t layerDraws = 0, directDraws = 0;
    // A way's frames, counting the draws they make.
    auto counted = [&scene](int64_t* draws, auto frame) {
        return FramesOf([&scene, draws, frame] {
            const int64_t before = scene.graphics.Draws();
            frame();
            *draws += scene.graphics.Draws() - before;
        });
    };
    auto layers = counted(&layerDraws, [&] { scene.LayerFrame(layerFrame++); });
    auto direct = counted(&directDraws, [&] { scene.DirectFrame(directFrame++); });
    const char* what = "256x256-cell tilemap of 16x16 tiles scrolled across a 960x540 view, layer drawing against the "
                       "same quads straight into the batch, a frame";
    const Rounds wall = AlternateTurns(plan, layers, direct);
    const Rounds processor = AlternateTurns(plan, layers, direct, RoundClock::ThreadProcessor);
    const bool layersRan = WorkloadRan(layerDraws > 0, "the layer drawing");
    const bool directRan = WorkloadRan(std::min(directDraws, scene.quads) > 0, "the quads straight into the batch");
    if (layersRan && directRan) {
        PrintRounds(what, wall, "ms", plan.MsPerFrame(), "<= 1.2x");
        PrintRounds((std::string(what) + ", processor time").c_str(), processor, "ms", plan.MsPerFrame(), "none set");
    }
    return BenchmarkExitCode();
}
