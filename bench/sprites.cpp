// 10,000 sprites a frame through draw_sprite_ext (random positions,
// rotations and alpha) on a GL device, at 32 x 32 and at 2 x 2 pixels,
// against an empty frame and against the least hand-written OpenGL that
// draws the same quads (one buffer refilled each frame, one draw). Every
// frame reads one pixel back so it is finished before the next starts. The
// 2 x 2 sprites also go through the typed entry and straight to the sprite
// drawing routine, to weigh what the built-in layer adds. LÖVE 11.4 draws the
// same sprites, one love.graphics.draw of a quad of its image each with
// its colour set (skipped when love is absent). Each ratio comes from
// rounds that alternate ours with its peer, both open in one run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BatchFrame.h"
#include "LovePeer.h"
#include "QuadFloorRun.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "graphics/Function_Graphic.h"
#include "run/Builtin_Order.h"
#include "sprite/Function_SpriteDraw.h"
#include "graphics/Graphics_Texture.h"
#include "run/LayerHooks_Install.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kSprites = 10000;
int kFrames = 20;  // a round
int kWarmUpFrames = 10;
int kRounds = 7;

struct Placement {
    float x, y, angle, alpha;
    uint32_t colour;
};

const std::vector<Placement>& Placements() {
    static const std::vector<Placement> out = [] {
        std::vector<Placement> p;
        uint32_t seed = 11;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (uint32_t i = 0; i < kSprites; ++i) {
            float x = float(next() >> 8 & 0xFFFF) / 65536.0f * kWidth;
            float y = float(next() >> 8 & 0xFFFF) / 65536.0f * kHeight;
            float angle = float(next() >> 8 & 0xFFFF) / 65536.0f * 360.0f;
            float alpha = float(next() >> 8 & 0xFF) / 255.0f;
            p.push_back({x, y, angle, alpha, next() & 0xFFFFFFu});
        }
        return p;
    }();
    return out;
}

// The same rotated quads, as six vertices each, for the floor.
std::vector<FloorVertex> FloorQuads(int side) {
    std::vector<FloorVertex> out;
    const float o = side / 2.0f, t = side / 64.0f;
    for (const Placement& p : Placements()) {
        float a = -p.angle * 3.1415927f / 180.0f, c = std::cos(a), s = std::sin(a);
        auto at = [&](float dx, float dy, float u, float v) {
            uint32_t argb = uint32_t(p.alpha * 255) << 24 | (p.colour & 0xFF) << 16 | (p.colour & 0xFF00) |
                            (p.colour >> 16 & 0xFF);
            return FloorVertex{p.x + dx * c - dy * s, p.y + dx * s + dy * c, 0, argb, u, v};
        };
        FloorVertex a0 = at(-o, -o, 0, 0), b = at(o, -o, t, 0), d = at(o, o, t, t), e = at(-o, o, 0, t);
        for (const FloorVertex& v : {a0, b, d, d, e, a0}) out.push_back(v);
    }
    return out;
}

// The graphics subsystem on a GL device with two sprites on one 64 x 64
// page: 32 x 32 and 2 x 2, each with its origin at its centre.
struct Scene {
    BenchGraphics graphics;
    TexturePageEntry entries[2]{};
    int sprites[2] = {-1, -1};

    bool Open() {
        if (!graphics.Open(kWidth, kHeight)) return false;
        graphics.UseIdentityWorld();
        const std::vector<uint32_t> page = DistinctTexels(64 * 64);
        int16_t id = int16_t(GR_Texture_Create(64, 64, page.data(), uint32_t(page.size() * 4)));
        for (int k = 0; k < 2; ++k) {
            int16_t side = k == 0 ? 32 : 2;
            entries[k] = TexturePageEntry{0, 0, side, side, 0, 0, side, side, side, side, id};
            sprites[k] = Sprite_CreateEmpty();
            CSprite* s = Sprite_Data(sprites[k]);
            s->width = s->height = side;
            s->xorigin = s->yorigin = side / 2;
            s->frameCount = 1;
            s->pageEntries = {&entries[k]};
            s->ComputeCullRadius();
        }
        return true;
    }

    ~Scene() {
        for (int s : sprites)
            if (s >= 0) Sprite_Data(s)->pageEntries.clear();
        Sprite_Init();
        graphics.Close();
    }
};

// draw_sprite_ext as a script calls it: nine argument values.
void DrawThroughBuiltin(int sprite) {
    static int id = -1;
    static TRoutine routine = nullptr;
    if (!routine) {
        Function_Find("draw_sprite_ext", &id);
        const char* name;
        int argc;
        uint8_t flag;
        Function_GetByIndex(id, &name, &routine, &argc, &flag);
    }
    RValue args[9], result;
    for (const Placement& p : Placements()) {
        args[0] = RValue::Real(sprite);
        args[1] = RValue::Real(0);
        args[2] = RValue::Real(p.x);
        args[3] = RValue::Real(p.y);
        args[4] = RValue::Real(1);
        args[5] = RValue::Real(1);
        args[6] = RValue::Real(p.angle);
        args[7] = RValue::Real(p.colour);
        args[8] = RValue::Real(p.alpha);
        routine(result, nullptr, nullptr, 9, args);
    }
}

// The same sprites through the typed entry compiled scripts call.
void DrawThroughTypedEntry(int sprite) {
    for (const Placement& p : Placements()) DrawSpriteExt(nullptr, sprite, 0, p.x, p.y, 1, 1, p.angle, p.colour, p.alpha);
}

// The same sprites through the sprite drawing routine under both.
void DrawDirectly(int sprite) {
    const CSprite* s = Sprite_Data(sprite);
    for (const Placement& p : Placements()) s->SpriteDraw(0, p.x, p.y, 1, 1, p.angle, p.colour, p.alpha);
}

enum class Road { Builtin, TypedEntry, Direct };

// kFrames frames of side, in context: one round.
std::function<void()> RoundOf(const CurrentGLContext& context, FrameSide& side) {
    return FrameRound(context, side, kFrames);
}

// The sprites at which (0: 32 x 32, 1: 2 x 2) drawn along road.
FrameSide SceneSprites(Scene& scene, int which, Road road) {
    FrameSide side;
    side.frame = [&scene, which, road] {
        const int64_t before = scene.graphics.Draws();
        scene.graphics.Frame([&] {
            if (road == Road::Builtin) DrawThroughBuiltin(scene.sprites[which]);
            else if (road == Road::TypedEntry) DrawThroughTypedEntry(scene.sprites[which]);
            else DrawDirectly(scene.sprites[which]);
        });
        return scene.graphics.Draws() - before;
    };
    return side;
}

// An empty frame draws nothing but must still be read back.
FrameSide EmptyFrame(Scene& scene) {
    FrameSide side;
    side.frame = [&scene] {
        const int64_t before = scene.graphics.FramesReadBack();
        scene.graphics.Frame([] {});
        return scene.graphics.FramesReadBack() - before;
    };
    return side;
}

FrameSide FloorSprites(gpu::QuadFloor& floor, const std::vector<FloorVertex>& vertices) {
    FrameSide side;
    side.frame = [&floor, &vertices] {
        floor.DrawFrame(vertices.data(), kSprites);
        return int64_t((floor.Finish() >> 24) != 0);
    };
    return side;
}

// The same placements (the same generator) drawn by LÖVE: one
// love.graphics.draw each, of a side x side quad of a 64 x 64 image, about
// its centre, tinted and faded by its colour (blue-green-red as the
// built-in takes it) and alpha.
std::string LoveSprites(int side) {
    return "local SIDE = " + std::to_string(side) + "\n" + LoveGenerator(11) + R"lua(
local pixels = love.image.newImageData(64, 64)
pixels:mapPixel(function(x, y) return (x * 4 % 256) / 255, (y * 4 % 256) / 255, ((x + y) * 2 % 256) / 255, 1 end)
local image = love.graphics.newImage(pixels)
local quad = love.graphics.newQuad(0, 0, SIDE, SIDE, 64, 64)
local sprites = {}
local function fraction() return math.floor(advance() / 256) % 65536 / 65536 end
for i = 1, 10000 do
    local x = fraction() * 640
    local y = fraction() * 480
    local angle = fraction() * 360
    local alpha = math.floor(advance() / 256) % 256 / 255
    local colour = advance() % 16777216
    sprites[i] = {x, y, -math.rad(angle), colour % 256 / 255, math.floor(colour / 256) % 256 / 255,
                  math.floor(colour / 65536) / 255, alpha}
end
function draw()
    for i = 1, #sprites do
        local s = sprites[i]
        love.graphics.setColor(s[4], s[5], s[6], s[7])
        love.graphics.draw(image, quad, s[1], s[2], s[3], 1, 1, SIDE / 2, SIDE / 2)
    end
end
)lua";
}

// The ratios against LÖVE at both sizes.
void CompareWithLove(Scene& scene, const CurrentGLContext& ours) {
    if (!LoveInstalled()) return void(printf("LÖVE (the love program) is not installed: no ratio against it\n"));
    for (int which : {0, 1}) {
        const int sideLength = which == 0 ? 32 : 2;
        LoveGame game;
        FrameSide sprites = SceneSprites(scene, which, Road::Builtin);
        Rounds rounds;
        if (!game.Write(LoveFrameConf(),
                        LoveFrameMain(LoveSprites(sideLength), kWidth, kHeight, kWarmUpFrames, kFrames).c_str()) ||
            !AlternateWithLove(kRounds, kFrames, RoundOf(ours, sprites), game, &rounds)) {
            fprintf(stderr, "LÖVE drew no frames\n");
            ++WorkloadFailures();
            continue;
        }
        WorkloadRan(sprites.counted > 0, "draw_sprite_ext against LÖVE");
        PrintRounds(which == 0 ? "  10,000 sprites 32x32 a frame, draw_sprite_ext against LÖVE 11.4's love.graphics.draw"
                               : "  10,000 sprites 2x2 a frame, draw_sprite_ext against LÖVE 11.4's love.graphics.draw",
                    rounds, "ms", 1e3, "none set: for scale");
    }
}

// The 2x2 sprites' cost above the empty frame, in microseconds a sprite,
// round by round: ours are the sprites' rounds, the peer's the empty ones.
void PrintAboveEmpty(const Rounds& rounds) {
    std::vector<double> perSprite;
    for (size_t i = 0; i < rounds.ours.size(); ++i)
        perSprite.push_back((rounds.ours[i] - rounds.peer[i]) * 1e6 / kFrames / kSprites);
    const Spread above = SpreadOf(perSprite), sprites = rounds.Ours(), empty = rounds.Peer();
    const double perFrame = 1e3 / kFrames;
    printf("10,000 sprites 2x2 a frame: draw_sprite_ext %.2f ms (min %.2f), empty frame %.2f ms (min %.2f); above "
           "the empty frame min %.3f us, median %.3f us a sprite over %zu rounds (goal at most 0.35 us)\n",
           sprites.median * perFrame, sprites.min * perFrame, empty.median * perFrame, empty.min * perFrame,
           above.min, above.median, perSprite.size());
}

// Ours against the hand-written GL floor, the empty frame and the roads
// beneath the built-in, in rounds taken in turn with both sides open.
void CompareOnDevice(Scene& scene, const CurrentGLContext& ours) {
    const std::vector<FloorVertex> quads32 = FloorQuads(32), quads2 = FloorQuads(2);
    const bool made = OnQuadFloor(kWidth, kHeight, [&](gpu::QuadFloor& floor) {
        const CurrentGLContext peer;
        FrameSide floor32 = FloorSprites(floor, quads32), floor2 = FloorSprites(floor, quads2);
        FrameSide ext32 = SceneSprites(scene, 0, Road::Builtin), ext2 = SceneSprites(scene, 1, Road::Builtin);
        FrameSide typed2 = SceneSprites(scene, 1, Road::TypedEntry), direct2 = SceneSprites(scene, 1, Road::Direct);
        FrameSide empty = EmptyFrame(scene);
        // The driver compiles its code on the first frames.
        for (FrameSide* side : {&floor32, &floor2})
            for (int i = 0; i < kWarmUpFrames; ++i) side->Frame();
        ours.Use();
        for (FrameSide* side : {&ext32, &ext2, &typed2, &direct2, &empty})
            for (int i = 0; i < kWarmUpFrames; ++i) side->Frame();

        const double perFrame = 1e3 / kFrames;
        PrintRounds("10,000 sprites 32x32 a frame, draw_sprite_ext against hand-written GL",
                    AlternateRounds(kRounds, RoundOf(ours, ext32), RoundOf(peer, floor32)), "ms", perFrame,
                    "at most 1.15x");
        const Rounds aboveEmpty = AlternateRounds(kRounds, RoundOf(ours, ext2), RoundOf(ours, empty));
        PrintAboveEmpty(aboveEmpty);
        PrintRounds("10,000 sprites 2x2 a frame, draw_sprite_ext against hand-written GL",
                    AlternateRounds(kRounds, RoundOf(ours, ext2), RoundOf(peer, floor2)), "ms", perFrame,
                    "none set: for scale");
        PrintRounds("10,000 sprites 2x2 a frame, draw_sprite_ext through the registry against SpriteDraw directly",
                    AlternateRounds(kRounds, RoundOf(ours, ext2), RoundOf(ours, direct2)), "ms", perFrame,
                    "at most 1.10x: the built-in layer adds at most 10%");
        PrintRounds("10,000 sprites 2x2 a frame, DrawSpriteExt against SpriteDraw directly",
                    AlternateRounds(kRounds, RoundOf(ours, typed2), RoundOf(ours, direct2)), "ms", perFrame,
                    "at most 1.10x: the built-in layer adds at most 10%");
        WorkloadRan(floor32.counted > 0, "hand-written GL, 32x32");
        WorkloadRan(floor2.counted > 0, "hand-written GL, 2x2");
        WorkloadRan(ext32.counted > 0, "draw_sprite_ext, 32x32");
        WorkloadRan(ext2.counted > 0, "draw_sprite_ext, 2x2");
        WorkloadRan(typed2.counted > 0, "DrawSpriteExt, 2x2");
        WorkloadRan(direct2.counted > 0, "SpriteDraw, 2x2");
        WorkloadRan(empty.counted > 0, "the empty frame");
    });
    ours.Use();
    if (!made) {
        fprintf(stderr, "no GL context for the hand-written GL\n");
        ++WorkloadFailures();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = kRounds = 2;
    InstallLayerHooks();
    RegisterBuiltinGroup("Graphic..");
    const std::vector<FloorVertex> quads = FloorQuads(32);
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(quads.data(), kSprites);
        floor.Finish();
    });
    {
        Scene scene;
        if (!scene.Open()) {
            fprintf(stderr, "no GL device\n");
            return 1;
        }
        const CurrentGLContext ours;
        CompareOnDevice(scene, ours);
        CompareWithLove(scene, ours);
    }
    return BenchmarkExitCode();
}
