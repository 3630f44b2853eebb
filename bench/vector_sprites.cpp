// A vector sprite of 5,000 fill triangles with anti-aliasing fringes along
// its outline, drawn 100 times a frame on a GL device, against the same
// triangles (fills and fringes, coloured as drawing colours them) written
// straight into the batch at the same 100 places, the two taking turns in
// alternating rounds. Every frame reads one pixel back so it is finished
// before the next starts.
#include <cstdio>
#include <vector>

#include "BatchFrame.h"
#include "QuadFloorRun.h"
#include "graphics/GR_Device.h"
#include "graphics/VertexBatch.h"
#include "sprite/Sprite_Class.h"
#include "sprite/VectorSprite.h"
#include "support/VectorShapes.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kGrid = 50;  // 50 x 50 cells of two triangles: 5,000 triangles
constexpr float kCell = 1.0f;
constexpr int kDraws = 100;

// The grid as one mesh: its cells' triangles, and a fringe along the
// outline whose corners move one unit outward.
VectorPayloadRecord GridSprite() {
    VectorMeshRecord mesh;
    auto index = [](int x, int y) { return uint32_t(y * (kGrid + 1) + x); };
    for (int y = 0; y <= kGrid; ++y)
        for (int x = 0; x <= kGrid; ++x) {
            mesh.points.push_back(float(x) * kCell * vectors::kUnits);
            mesh.points.push_back(float(y) * kCell * vectors::kUnits);
            mesh.fringeOffsets.push_back(x == 0 ? -1.0f : x == kGrid ? 1.0f : 0.0f);
            mesh.fringeOffsets.push_back(y == 0 ? -1.0f : y == kGrid ? 1.0f : 0.0f);
        }
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            mesh.triangles.insert(mesh.triangles.end(), {index(x, y), index(x + 1, y), index(x + 1, y + 1)});
            mesh.triangles.insert(mesh.triangles.end(), {index(x, y), index(x + 1, y + 1), index(x, y + 1)});
        }
    for (int i = 0; i < kGrid; ++i) {
        mesh.fringeEdges.insert(mesh.fringeEdges.end(), {index(i, 0), index(i + 1, 0)});
        mesh.fringeEdges.insert(mesh.fringeEdges.end(), {index(kGrid, i), index(kGrid, i + 1)});
        mesh.fringeEdges.insert(mesh.fringeEdges.end(), {index(i + 1, kGrid), index(i, kGrid)});
        mesh.fringeEdges.insert(mesh.fringeEdges.end(), {index(0, i + 1), index(0, i)});
    }
    return vectors::OneFrame({vectors::Shape(1, vectors::Solid(0xFFC04020u), {mesh})}, {vectors::Object(0, 1)},
                             kGrid * kCell, kGrid * kCell);
}

struct Place {
    float x, y;
};

const std::vector<Place>& Places() {
    static const std::vector<Place> places = [] {
        std::vector<Place> out;
        uint32_t seed = 84;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < kDraws; ++i)
            out.push_back({float(next() >> 8 & 0xFFFF) / 65536.0f * (kWidth - 60),
                           float(next() >> 8 & 0xFFFF) / 65536.0f * (kHeight - 60)});
        return out;
    }();
    return places;
}

// The triangles the sprite emits at (0, 0), with their colours: the fill's
// inner colour, the fringe fading to its outer colour.
std::vector<BatchVertexColour> PeerTriangles(const CSprite& sprite) {
    const VectorMesh& mesh = sprite.vector->items[0].subshapes[0].meshes[0];
    const float s = VECTOR_UNIT_SCALE;
    auto point = [&](uint16_t i, bool outer) {
        float x = mesh.points[2 * i] * s, y = mesh.points[2 * i + 1] * s;
        if (outer) x += mesh.fringeOffsets[2 * i] * s * 20, y += mesh.fringeOffsets[2 * i + 1] * s * 20;
        return std::pair<float, float>{x, y};
    };
    const uint32_t inner = 0xFEBF3F1Fu, outer = 0x00BF3F1Fu;
    std::vector<BatchVertexColour> out;
    auto put = [&](uint16_t i, bool isOuter) {
        const auto [x, y] = point(i, isOuter);
        out.push_back({x, y, 0, isOuter ? outer : inner});
    };
    for (size_t e = 0; e + 1 < mesh.fringeEdges.size(); e += 2) {
        const uint16_t i = mesh.fringeEdges[e], j = mesh.fringeEdges[e + 1];
        put(i, false), put(j, false), put(i, true), put(i, true), put(j, false), put(j, true);
    }
    for (uint16_t i : mesh.triangles) put(i, false);
    return out;
}

struct Scene {
    BenchGraphics graphics;
    CSprite sprite;
    std::vector<BatchVertexColour> peer;

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        graphics.UseIdentityWorld();
        const std::vector<uint8_t> payload = WriteVectorPayload(GridSprite());
        sprite.type = SPRITE_TYPE_VECTOR;
        if (!sprite.LoadVectorData(payload.data(), uint32_t(payload.size()), 0, 0, {})) return false;
        peer = PeerTriangles(sprite);
        g_SwfAntiAlias.enabled = true;
        return true;
    }
    void Close() {
        sprite.Clear();
        graphics.Close();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const FramePlan plan = FramePlan{21, 4, 10}.ShortIf(IsShortRun(argc, argv));
    Scene scene;
    if (!WorkloadRan(scene.Open(), "a GL device and the vector sprite")) return BenchmarkExitCode();
    int64_t spriteDraws = 0, batchDraws = 0;
    // A way's frames of the sprite at every place, counting the draws they make.
    auto frames = [&scene](int64_t* draws, auto drawAt) {
        return FramesOf([&scene, draws, drawAt] {
            const int64_t before = scene.graphics.Draws();
            scene.graphics.Frame([&] {
                for (const Place& p : Places()) drawAt(p);
            });
            *draws += scene.graphics.Draws() - before;
        });
    };
    auto sprite = frames(&spriteDraws,
                         [&](const Place& p) { scene.sprite.SpriteDraw(0, p.x, p.y, 1, 1, 0, 0xFFFFFF, 1); });
    auto batch = frames(&batchDraws, [&](const Place& p) {
        auto* out = static_cast<BatchVertexColour*>(GR_AllocVertices(
            PRIMITIVE_TRIANGLELIST, g_DeviceState.whiteTexture, FVF_COLOUR_VERTEX, int(scene.peer.size())));
        for (size_t k = 0; k < scene.peer.size(); ++k) {
            out[k] = scene.peer[k];
            out[k].x += p.x;
            out[k].y += p.y;
        }
    });
    const Rounds rounds = AlternateTurns(plan, sprite, batch);
    const bool spriteRan = WorkloadRan(spriteDraws > 0, "the vector sprite drawing");
    const bool batchRan = WorkloadRan(batchDraws > 0, "its triangles straight into the batch");
    if (spriteRan && batchRan)
        PrintRounds("A 5,000-triangle vector sprite with fringes, 100 a frame, drawn against its triangles straight "
                    "into the batch, a frame",
                    rounds, "ms", plan.MsPerFrame(), "at most 1.3x");
    scene.Close();
    return BenchmarkExitCode();
}
