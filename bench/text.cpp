// 1,000 strings of 40 characters a frame drawn with draw_text's back end in
// a TrueType font through the glyph cache, the vertex batch and the GL
// device, against the same 40,000 glyph quads handed to the batch ready-made
// (no layout, no glyph lookup), against the least hand-written OpenGL
// drawing those quads, and against LÖVE 11.4 printing the same strings in
// the same font at the same size with love.graphics.print (skipped when
// love is absent). Every frame reads one pixel back so it is finished
// before the next starts. Each ratio comes from rounds that alternate ours
// with its peer, both open in one run.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BatchFrame.h"
#include "LovePeer.h"
#include "QuadFloorRun.h"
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
int kFrames = 20;  // a round
int kWarmUpFrames = 10;
int kRounds = 7;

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

// kFrames frames of side, in context: one round.
std::function<void()> RoundOf(const CurrentGLContext& context, FrameSide& side) {
    return FrameRound(context, side, kFrames);
}

int g_textDraws = 0;  // device draws of draw_text's frame, printed beside its figures

FrameSide DrawText(Scene& scene) {
    FrameSide side;
    side.frame = [&scene] {
        const int64_t before = scene.graphics.Draws();
        scene.graphics.Frame([] {
            const int32_t drawsBefore = g_DrawCallCount;
            for (const Line& line : Lines()) GR_Text_Draw(line.x, line.y, line.text.c_str(), -1, -1);
            GraphicsFlush();
            g_textDraws = g_DrawCallCount - drawsBefore;
        });
        return scene.graphics.Draws() - before;
    };
    return side;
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

FrameSide ReadyQuads(Scene& scene, const std::vector<ReadyQuad>& quads) {
    FrameSide side;
    const GR_DeviceTexture* texture = GR_Texture_Get(int32_t(Font_Data(scene.font)->GetTexture()));
    side.frame = [&scene, &quads, texture] {
        const int64_t before = scene.graphics.Draws();
        scene.graphics.Frame([&] {
            const uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            for (const ReadyQuad& q : quads) GR_EmitQuad(texture, q.corners, q.u0, q.v0, q.u1, q.v1, colours);
        });
        return scene.graphics.Draws() - before;
    };
    return side;
}

// The floor: the same glyph quads, six vertices each, drawn by the least
// OpenGL in one draw call.
std::vector<FloorVertex> FloorGlyphVertices(const std::vector<ReadyQuad>& quads) {
    std::vector<FloorVertex> out;
    for (const ReadyQuad& q : quads) {
        const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int k : {0, 1, 2, 2, 3, 0})
            out.push_back({q.corners[k][0], q.corners[k][1], 0.5f, 0xFFFFFFFFu, us[k], vs[k]});
    }
    return out;
}

FrameSide FloorText(gpu::QuadFloor& floor, const std::vector<FloorVertex>& vertices) {
    FrameSide side;
    side.frame = [&floor, &vertices] {
        floor.DrawFrame(vertices.data(), uint32_t(vertices.size() / 6));
        return int64_t((floor.Finish() >> 24) != 0);
    };
    return side;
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

// draw_text and the floor against LÖVE printing the same strings.
void CompareWithLove(const CurrentGLContext& ours, FrameSide& text, const CurrentGLContext& peer, FrameSide& glFloor) {
    LoveGame game;
    if (!LoveInstalled() || !game.Write(LoveFrameConf(),
                                        LoveFrameMain(kLoveText, kWidth, kHeight, kWarmUpFrames, kFrames).c_str()))
        return void(printf("LÖVE (the love program) is not installed: no ratio against it\n"));
    Rounds textRounds, floorRounds;
    if (!AlternateWithLove(kRounds, kFrames, RoundOf(ours, text), game, &textRounds) ||
        !AlternateWithLove(kRounds, kFrames, RoundOf(peer, glFloor), game, &floorRounds)) {
        fprintf(stderr, "LÖVE drew no frames\n");
        ++WorkloadFailures();
        return;
    }
    PrintRounds("  draw_text against LÖVE 11.4's love.graphics.print of the same strings", textRounds, "ms", 1e3,
                "none set: for scale");
    PrintRounds("  hand-written GL against LÖVE 11.4's love.graphics.print", floorRounds, "ms", 1e3,
                "none set: for scale");
}

// draw_text and the ready-made quads against the floor, then draw_text and
// the floor against LÖVE, in rounds taken in turn with both sides open.
void Compare(Scene& scene, const CurrentGLContext& ours) {
    const std::vector<ReadyQuad> quads = GlyphQuads(Font_Data(scene.font));
    const std::vector<FloorVertex> vertices = FloorGlyphVertices(quads);
    FrameSide text = DrawText(scene), ready = ReadyQuads(scene, quads);
    for (FrameSide* side : {&text, &ready})
        for (int i = 0; i < kWarmUpFrames; ++i) side->Frame();
    const bool made = OnQuadFloor(kWidth, kHeight, [&](gpu::QuadFloor& floor) {
        const CurrentGLContext peer;
        FrameSide glFloor = FloorText(floor, vertices);
        for (int i = 0; i < kWarmUpFrames; ++i) glFloor.Frame();
        const double perFrame = 1e3 / kFrames;
        char what[160];
        snprintf(what, sizeof what, "1,000 strings of 40 characters a frame (%d draws), draw_text against hand-written GL",
                 g_textDraws);
        PrintRounds(what, AlternateRounds(kRounds, RoundOf(ours, text), RoundOf(peer, glFloor)), "ms", perFrame,
                    "at most 1.0x");
        PrintRounds("1,000 strings of 40 characters a frame, the same quads ready-made against hand-written GL",
                    AlternateRounds(kRounds, RoundOf(ours, ready), RoundOf(peer, glFloor)), "ms", perFrame,
                    "none set: for scale");
        CompareWithLove(ours, text, peer, glFloor);
        WorkloadRan(glFloor.counted > 0, "hand-written GL");
    });
    ours.Use();
    if (!made) {
        fprintf(stderr, "no GL context for the hand-written GL\n");
        ++WorkloadFailures();
    }
    WorkloadRan(text.counted > 0, "draw_text");
    WorkloadRan(ready.counted > 0, "the ready-made quads");
    if (g_textDraws < 1) {
        fprintf(stderr, "draw_text drew nothing\n");
        ++WorkloadFailures();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (IsShortRun(argc, argv)) kFrames = kWarmUpFrames = kRounds = 2;
    SpendFirstGLContext(kWidth, kHeight);
    Scene scene;
    if (!scene.Open()) {
        fprintf(stderr, "no GL device or font\n");
        return 1;
    }
    Compare(scene, CurrentGLContext());
    return BenchmarkExitCode();
}
