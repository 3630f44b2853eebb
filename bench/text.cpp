// 1,000 strings of 40 characters a frame drawn with draw_text's back end in
// a TrueType font through the glyph cache, the vertex batch and the GL
// device, against the same 40,000 glyph quads handed to the batch ready-made
// (no layout, no glyph lookup), against the least hand-written OpenGL
// drawing those quads, and against LÖVE 11.4 printing the same strings in
// the same font at the same size with love.graphics.print (skipped when
// love is absent). Every frame reads one pixel back so it is finished
// before the next starts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "LovePeer.h"
#include "QuadFloorRun.h"
#include "RecordingReporter.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Quad.h"
#include "sprite/Font_Draw.h"
#include "graphics/Graphics_Texture.h"
#include "io/LoadSave.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"

namespace {

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr int kStrings = 1000, kLength = 40;
int kFrames = 50;
int kWarmUpFrames = 10;

struct Line {
    float x, y;
    std::string text;
};

const std::vector<Line>& Lines() {
    static const std::vector<Line> out = [] {
        std::vector<Line> lines;
        uint32_t seed = 11;
        for (int i = 0; i < kStrings; ++i) {
            std::string text;
            for (int k = 0; k < kLength; ++k) {
                seed = seed * 1664525u + 1013904223u;
                text.push_back(char(33 + (seed >> 16) % 94));
            }
            seed = seed * 1664525u + 1013904223u;
            lines.push_back({float((seed >> 8) % 320), float((seed >> 20) % (kHeight - 16)), text});
        }
        return lines;
    }();
    return out;
}

struct Scene {
    BenchGraphics graphics;
    int32_t font = -1;

    bool Open() {
        if (!graphics.Open(kWidth, kHeight, WhiteTexture::Leave)) return false;
        Font_Init();
        LoadSave_SetBundleDirectory("/usr/share/fonts/truetype/dejavu");
        font = Font_Add("DejaVuSans.ttf", 10, false, false, 32, 127);
        if (Font_Data(font)->GlyphCount() == 0) return false;
        GR_Text_SetFont(font);
        g_DrawColour = 0xFFFFFFFFu;
        return true;
    }

    ~Scene() {
        graphics.Close([] {
            Font_Shutdown();
            GR_Text_Shutdown();
        });
    }
};

template <class Draw>
void RunScene(benchmark::State& state, Draw draw) {
    Scene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL device or font");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) scene.graphics.Frame([&] { draw(scene); });
    for (auto _ : state) scene.graphics.Frame([&] { draw(scene); });
    CheckWorkload(state, (double)scene.graphics.Draws());
}

int g_textDraws = 0;  // device draws of draw_text's frame, read back as its workload

void BM_DrawText(benchmark::State& state) {
    RunScene(state, [](Scene&) {
        const int32_t drawsBefore = g_DrawCallCount;
        for (const Line& line : Lines()) GR_Text_Draw(line.x, line.y, line.text.c_str(), -1, -1);
        GraphicsFlush();
        g_textDraws = g_DrawCallCount - drawsBefore;
    });
    if (g_textDraws < 1) state.SkipWithError("draw_text drew nothing");
}

struct ReadyQuad {
    float corners[4][2];
    float u0, v0, u1, v1;
};

// The glyph quads the text makes, worked out once (the glyphs stay cached).
std::vector<ReadyQuad> GlyphQuads(CFontKV* font) {
    std::vector<ReadyQuad> out;
    const TextureEntry* t = GR_Texture_Entry(int32_t(font->GetTexture()));
    for (const Line& line : Lines()) {
        float pen = line.x;
        for (char c : line.text) {
            const FontGlyph* g = font->GetGlyph(uint8_t(c));
            float x0 = pen + g->offset, x1 = x0 + g->width, y0 = line.y, y1 = y0 + g->height;
            out.push_back({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}},
                           g->x * t->texelWidth, g->y * t->texelHeight,
                           (g->x + g->width) * t->texelWidth, (g->y + g->height) * t->texelHeight});
            pen += g->shift;
        }
    }
    return out;
}

void BM_ReadyQuads(benchmark::State& state) {
    std::vector<ReadyQuad> quads;
    const GR_DeviceTexture* texture = nullptr;
    RunScene(state, [&](Scene& scene) {
        if (quads.empty()) {
            quads = GlyphQuads(Font_Data(scene.font));
            texture = GR_Texture_Get(int32_t(Font_Data(scene.font)->GetTexture()));
        }
        const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        for (const ReadyQuad& q : quads) GR_EmitQuad(texture, q.corners, q.u0, q.v0, q.u1, q.v1, colours);
    });
}

// The floor: the same glyph quads, six vertices each, drawn by the least
// OpenGL in one draw call.
std::vector<FloorVertex> FloorGlyphVertices() {
    std::vector<FloorVertex> out;
    Scene scene;
    if (!scene.Open()) return out;
    for (const ReadyQuad& q : GlyphQuads(Font_Data(scene.font))) {
        const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int k : {0, 1, 2, 2, 3, 0})
            out.push_back({q.corners[k][0], q.corners[k][1], 0.5f, 0xFFFFFFFFu, us[k], vs[k]});
    }
    return out;
}

void BM_GLFloor(benchmark::State& state) {
    const std::vector<FloorVertex> vertices = FloorGlyphVertices();
    if (vertices.size() != size_t(kStrings) * kLength * 6) {
        state.SkipWithError("no GL device or font");
        return;
    }
    RunFloorFrames(state, kWidth, kHeight, kWarmUpFrames, [&](gpu::QuadFloor& floor) {
        floor.DrawFrame(vertices.data(), uint32_t(vertices.size() / 6));
        return floor.Finish();
    });
}

// The same strings (the same generator) in DejaVu Sans at 10, one
// love.graphics.print each.
const std::string kLoveText = LoveGenerator(11) + R"lua(
local file = assert(io.open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "rb"))
local bytes = file:read("*a")
file:close()
love.graphics.setFont(love.graphics.newFont(love.font.newRasterizer(
    love.filesystem.newFileData(bytes, "DejaVuSans.ttf"), 10)))
local lines = {}
for i = 1, 1000 do
    local characters = {}
    for k = 1, 40 do characters[k] = string.char(33 + math.floor(advance() / 65536) % 94) end
    advance()
    lines[i] = {table.concat(characters), math.floor(seed / 256) % 320, math.floor(seed / 1048576) % 464}
end
function draw()
    for i = 1, #lines do
        local line = lines[i]
        love.graphics.print(line[1], line[2], line[3])
    end
end
)lua";

void BM_Love(benchmark::State& state) { RunLoveFrames(state, kLoveText, kWidth, kHeight, kWarmUpFrames, kFrames); }

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = 2;
    SpendFirstGLContext(kWidth, kHeight);
    RegisterFrameBenchmarks(
        {{"Text/draw_text", BM_DrawText}, {"Text/ready_quads", BM_ReadyQuads}, {"Text/gl", BM_GLFloor}}, kFrames);
    const bool withLove = LoveInstalled();
    if (withLove) RegisterLoveBenchmark("Text/love", BM_Love);
    else printf("LÖVE (the love program) is not installed: no ratio against it\n");
    return RunBenchmarks(argc, argv, [](const RecordingReporter& reporter) {
        const double text = reporter.TimeStartingWith("Text/draw_text/");
        const double ready = reporter.TimeStartingWith("Text/ready_quads/");
        const double floor = reporter.TimeStartingWith("Text/gl/");
        if (text > 0 && ready > 0 && floor > 0)
            printf("1,000 strings of 40 characters a frame (%d draws): draw_text %.2f ms, the same quads "
                   "ready-made %.2f ms, hand-written GL %.2f ms; draw_text against GL %.2fx (goal at most 1.0x), "
                   "ready-made against GL %.2fx\n",
                   g_textDraws, text, ready, floor, text / floor, ready / floor);
        const double love = reporter.TimeStartingWith("Text/love/");
        if (text > 0 && love > 0)
            printf("  against LÖVE 11.4's love.graphics.print of the same strings: LÖVE %.2f ms, draw_text against "
                   "LÖVE %.2fx, hand-written GL against LÖVE %.2fx\n",
                   love, text / love, floor / love);
    });
}
