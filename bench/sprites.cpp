// 10,000 sprites a frame through draw_sprite_ext (random positions,
// rotations and alpha) on a GL device, at 32 x 32 and at 2 x 2 pixels,
// against an empty frame and against the least hand-written OpenGL that
// draws the same quads (one buffer refilled each frame, one draw). Every
// frame reads one pixel back so it is finished before the next starts. The
// 2 x 2 sprites also go through the typed entry and straight to the sprite
// drawing routine, to weigh what the built-in layer adds. LÖVE 11.4 draws the
// same sprites, one love.graphics.draw of a quad of its image each with
// its colour set (skipped when love is absent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "BatchFrame.h"
#include "LovePeer.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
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
int kFrames = 50;
int kWarmUpFrames = 10;
int kLoveRounds = 5;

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

void RunScene(benchmark::State& state, int which, Road road = Road::Builtin) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device");
        return;
    }
    auto draw = [&] {
        if (which < 0) return;
        if (road == Road::Builtin) DrawThroughBuiltin(scene.sprites[which]);
        else if (road == Road::TypedEntry) DrawThroughTypedEntry(scene.sprites[which]);
        else DrawDirectly(scene.sprites[which]);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) scene.graphics.Frame(draw);
    for (auto _ : state) scene.graphics.Frame(draw);
    // An empty frame draws nothing but must still be read back.
    CheckWorkload(state, (double)(which < 0 ? scene.graphics.FramesReadBack() : scene.graphics.Draws()));
}

void Floor(benchmark::State& state, int side) {
    std::vector<FloorVertex> vertices = FloorQuads(side);
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(vertices.data(), kSprites);
        return floor.Finish();
    });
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

void Love(benchmark::State& state, int side) {
    RunLoveFrames(state, LoveSprites(side), kWidth, kHeight, kWarmUpFrames, kFrames);
}

void Register() {
    RegisterFrameBenchmarks(
        {
            {"Sprites32/gl", [](benchmark::State& s) { Floor(s, 32); }},
            {"Sprites32/draw_sprite_ext", [](benchmark::State& s) { RunScene(s, 0); }},
            {"Sprites2/gl", [](benchmark::State& s) { Floor(s, 2); }},
            {"Sprites2/draw_sprite_ext", [](benchmark::State& s) { RunScene(s, 1); }},
            {"Sprites2/DrawSpriteExt", [](benchmark::State& s) { RunScene(s, 1, Road::TypedEntry); }},
            {"Sprites2/SpriteDraw", [](benchmark::State& s) { RunScene(s, 1, Road::Direct); }},
            {"EmptyFrame", [](benchmark::State& s) { RunScene(s, -1); }},
        },
        kFrames);
    if (!LoveInstalled()) return void(printf("LÖVE (the love program) is not installed: no ratio against it\n"));
    // Rounds in turn: draw_sprite_ext's frames, then LÖVE's, at each size.
    for (int round = 1; round <= kLoveRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("LoveRound/Sprites32/draw_sprite_ext" + suffix).c_str(),
                                     [](benchmark::State& s) { RunScene(s, 0); })
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
        RegisterLoveBenchmark(("LoveRound/Sprites32/love" + suffix).c_str(), [](benchmark::State& s) { Love(s, 32); });
        benchmark::RegisterBenchmark(("LoveRound/Sprites2/draw_sprite_ext" + suffix).c_str(),
                                     [](benchmark::State& s) { RunScene(s, 1); })
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
        RegisterLoveBenchmark(("LoveRound/Sprites2/love" + suffix).c_str(), [](benchmark::State& s) { Love(s, 2); });
    }
}

// Per round, draw_sprite_ext's time a frame over LÖVE's at the side given:
// min and median; 0s when no round ran.
std::pair<double, double> LoveRatios(const RecordingReporter& reporter, int side) {
    std::vector<double> ratios;
    const std::string size = "LoveRound/Sprites" + std::to_string(side);
    for (int round = 1; round <= kLoveRounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        const double ours = reporter.TimeStartingWith(size + "/draw_sprite_ext" + suffix + "/");
        const double love = reporter.TimeStartingWith(size + "/love" + suffix + "/");
        if (ours > 0 && love > 0) ratios.push_back(ours / love);
    }
    if (ratios.empty()) return {0, 0};
    std::sort(ratios.begin(), ratios.end());
    return {ratios.front(), ratios[ratios.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = kLoveRounds = 2;
    InstallLayerHooks();
    RegisterBuiltinGroup("Graphic..");
    Register();
    const std::vector<FloorVertex> quads = FloorQuads(32);
    SpendFirstGLContext(kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(quads.data(), kSprites);
        floor.Finish();
    });
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        auto time = [&](const char* name) { return reporter.TimeStartingWith(name); };
        double floor32 = time("Sprites32/gl"), ext32 = time("Sprites32/draw_sprite_ext");
        double ext2 = time("Sprites2/draw_sprite_ext"), empty = time("EmptyFrame"), floor2 = time("Sprites2/gl");
        if (floor32 > 0)
            printf("10,000 sprites 32x32 a frame: draw_sprite_ext %.2f ms, hand-written GL %.2f ms, ratio %.2fx "
                   "(goal at most 1.15x)\n",
                   ext32, floor32, ext32 / floor32);
        const double love32 = time("LoveRound/Sprites32/love"), love2 = time("LoveRound/Sprites2/love");
        const auto [min32, median32] = LoveRatios(reporter, 32);
        const auto [min2, median2] = LoveRatios(reporter, 2);
        if (median32 > 0 && median2 > 0)
            printf("  against LÖVE 11.4's love.graphics.draw of the same sprites, %d rounds in turn: 32x32 LÖVE %.2f "
                   "ms (first round), draw_sprite_ext against LÖVE min %.2fx median %.2fx; 2x2 LÖVE %.2f ms, "
                   "draw_sprite_ext against LÖVE min %.2fx median %.2fx\n",
                   kLoveRounds, love32, min32, median32, love2, min2, median2);
        if (empty > 0)
            printf("10,000 sprites 2x2 a frame: draw_sprite_ext %.2f ms, empty frame %.2f ms, hand-written GL %.2f "
                   "ms; %.3f us a sprite above the empty frame (goal at most 0.35 us)\n",
                   ext2, empty, floor2, (ext2 - empty) * 1000.0 / kSprites);
        double typed2 = time("Sprites2/DrawSpriteExt"), direct2 = time("Sprites2/SpriteDraw");
        if (direct2 > 0)
            printf("10,000 sprites 2x2 a frame: through the registry %.2f ms, through DrawSpriteExt %.2f ms, "
                   "SpriteDraw directly %.2f ms; ratios %.3fx and %.3fx (goal: the built-in layer adds at most "
                   "10%%)\n",
                   ext2, typed2, direct2, ext2 / direct2, typed2 / direct2);
    });
}
