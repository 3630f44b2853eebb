// Written games run by the program, in a window on an X server of its own
// where they draw: instances that change their depth or layer while drawing
// still draw once a frame each; text drawn with a TrueType font added at run
// time and with a sprite font shows. The screen is read from the server and
// the games print what they count.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/WrittenGame.h"
#include "host/gpu/image/PngEncoder.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;
constexpr uint32_t RED = 0xFF0000, GREEN = 0x00FF00, BLUE = 0x0000FF, WHITE = 0xFFFFFF;

// Counts the frames in the variable (scope and name) and ends the game at
// the given count.
std::string CountFramesAndEndAt(const std::string& variable, int frames) {
    return "push.v " + variable + "\npush.d 1\nadd.d.v\npop.v.v " + variable + "\npush.v " + variable +
           "\npush.d " + std::to_string(frames) + "\nset.d.v ge\nbf going\ncall.i game_end 0\npopz.v\ngoing:\n";
}

// ---- Drawing while depths and layers change ----

constexpr int DOTS = 50, FRAMES = 90;

// Dot i: a 6 x 6 square at its own place, each on its own row offset so
// that every dot's depth (-y) differs.
int DotX(int i) { return 20 + (i % 10) * 28; }
int DotY(int i) { return 20 + (i / 10) * 36 + i % 10; }
constexpr int MOVER_X = 300, MOVER_Y = 220;

// A filled 6 x 6 square at the instance in the given colour, counted.
std::string SquareCode(uint32_t colour) {
    return "push.d " + std::to_string(colour) + R"(
        conv.d.v
        call.i draw_set_colour 1
        popz.v
        pushi 0
        conv.i.v
        push.v self y
        push.d 5
        add.d.v
        push.v self x
        push.d 5
        add.d.v
        push.v self y
        push.v self x
        call.i draw_rectangle 5
        popz.v
        push.v global draws
        push.d 1
        add.d.v
        pop.v.v global draws
    )";
}

// depth = -y - global.flip: the dot leaves its layer, or moves its own
// dynamic layer, or merges into a neighbour's, while the walk goes on.
const char* const kDotDepth = R"(
    push.v self y
    neg.v
    push.v global flip
    sub.v.v
    pop.v.v self depth
)";

// layer = (layer == 1) ? 2 : 1: from the deep layer to the shallow one
// (not yet drawn) and back.
const char* const kMoverLayer = R"(
    push.v self layer
    push.d 1
    set.d.v eq
    bf back
    push.d 2
    pop.v.d self layer
    b done
back:
    push.d 1
    pop.v.d self layer
done:
)";

const char* const kCounterCreate = R"(
    push.d 0
    pop.v.d global draws
    push.d 0
    pop.v.d global flip
    push.d 0
    pop.v.d global frames
)";

// Begin step: prints the last frame's count of Draw events, flips the
// depths' offset and ends the game after FRAMES frames.
std::string CounterBeginStep() {
    return R"(
        push.v global frames
        push.d 0
        set.d.v gt
        bf counted
        push.s "draws "
        conv.s.v
        push.v global draws
        call.i string 1
        add.v.v
        call.i show_debug_message 1
        popz.v
    counted:
        push.d 0
        pop.v.d global draws
        push.d 1
        push.v global flip
        sub.v.d
        pop.v.v global flip
    )" + CountFramesAndEndAt("global frames", FRAMES);
}

std::vector<uint8_t> DepthChangingGame(bool version2) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = version2 ? 2 : 1;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100000 + DOTS + 2;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<ScriptedObject> objects = {
        {"oDot", true, {{8, 0, SquareCode(0x0000FF) + kDotDepth}}},
        {"oCounter", false, {{0, 0, kCounterCreate}, {3, 1, CounterBeginStep()}}},
        {"oMover", true, {{8, 0, SquareCode(0x00FF00) + kMoverLayer}}},
    };
    RoomRecord room;
    room.name = "rmDots";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.format = version2 ? 2 : 0;
    std::vector<int32_t> ids;
    for (int i = 0; i < DOTS; ++i) room.instances.push_back({DotX(i), DotY(i), 0, 100001 + i});
    room.instances.push_back({0, 0, 1, 100001 + DOTS});
    if (version2) room.instances.push_back({MOVER_X, MOVER_Y, 2, 100002 + DOTS});
    for (const RoomInstancePlacement& placed : room.instances) ids.push_back(placed.id);
    RoomLayerRecord back;
    back.name = "Back";
    back.id = 1;
    back.kind = 2;
    back.depth = 100;
    back.instanceIds = ids;
    RoomLayerRecord front;
    front.name = "Front";
    front.id = 2;
    front.kind = 2;
    front.depth = -10000;
    if (version2) room.layers = {back, front};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"draws", WRITTEN_GLOBAL},
                                                                          {"flip", WRITTEN_GLOBAL},
                                                                          {"frames", WRITTEN_GLOBAL},
                                                                          {"x", WRITTEN_BUILTIN},
                                                                          {"y", WRITTEN_BUILTIN},
                                                                          {"depth", WRITTEN_BUILTIN},
                                                                          {"layer", WRITTEN_BUILTIN}});
}

class DrawWhileChangingDepth : public ::testing::TestWithParam<bool> {};

TEST_P(DrawWhileChangingDepth, EveryInstanceDrawsOnceEveryFrame) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const bool version2 = GetParam();
    GameFolder folder;
    std::vector<std::pair<int, int>> dots;
    for (int i = 0; i < DOTS; ++i) dots.push_back({DotX(i) + 2, DotY(i) + 2});
    const RunResult run = RunOnX(folder, DepthChangingGame(version2), [&](Display* display, int left, int top) {
        return ShowsAt(display, left, top, dots, RED) &&
               (!version2 || ShowsAt(display, left, top, {{MOVER_X + 2, MOVER_Y + 2}}, GREEN));
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "not every square showed";
    // Every frame drew each dot (and the mover) exactly once.
    const std::string expected = "draws " + std::to_string(version2 ? DOTS + 1 : DOTS);
    std::istringstream lines(run.output);
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("draws ", 0) != 0) continue;
        EXPECT_EQ(line, expected) << "frame " << frames + 1;
        ++frames;
    }
    EXPECT_EQ(frames, FRAMES - 1) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Versions, DrawWhileChangingDepth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Version2" : "Version1"; });

// ---- Text ----

constexpr int TEXT_X = 20, TEXT_Y = 20, SPRITE_TEXT_X = 100, SPRITE_TEXT_Y = 100;

// A 16 x 8 page: the sprite font's two 8 x 8 frames, red then blue.
std::vector<uint8_t> GlyphPagePng() {
    std::vector<uint8_t> rgba(16 * 8 * 4, 255);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &rgba[(y * 16 + x) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 255;
        }
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < 8; ++y) rows.push_back(&rgba[y * 16 * 4]);
    std::vector<uint8_t> png;
    auto append = [](void* out, const uint8_t* bytes, size_t size) {
        static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                        bytes + size);
        return true;
    };
    EXPECT_EQ(gpu::EncodePng(rows.data(), 16, 8, append, &png), gpu::PngWriteStage::Done);
    return png;
}

TexturePageRecord Frame(uint16_t x) {
    TexturePageRecord r;
    const uint16_t fields[10] = {x, 0, 8, 8, 0, 0, 8, 8, 8, 8};
    std::memcpy(r.fields, fields, sizeof fields);
    return r;
}

// Creation: a TrueType font from the game's folder and a sprite font whose
// frames are "A" and "B". Draw: a full block in the TrueType font (white)
// and "AB" in the sprite font.
const char* const kTextCreate = R"(
    push.d 128
    conv.d.v
    push.d 32
    conv.d.v
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    push.d 24
    conv.d.v
    push.s "DejaVuSans.ttf"
    conv.s.v
    call.i font_add 6
    pop.v.v global truetype
    pushi 0
    conv.i.v
    pushi 0
    conv.i.v
    push.s "AB"
    conv.s.v
    pushi 0
    conv.i.v
    call.i font_add_sprite_ext 4
    pop.v.v global spritefont
    push.d 0
    pop.v.d self frames
)";
const char* const kTextDraw = R"(
    push.d 16777215
    conv.d.v
    call.i draw_set_colour 1
    popz.v
    push.v global truetype
    call.i draw_set_font 1
    popz.v
    push.s "██"
    conv.s.v
    push.d 20
    conv.d.v
    push.d 20
    conv.d.v
    call.i draw_text 3
    popz.v
    push.v global spritefont
    call.i draw_set_font 1
    popz.v
    push.s "AB"
    conv.s.v
    push.d 100
    conv.d.v
    push.d 100
    conv.d.v
    call.i draw_text 3
    popz.v
)";
std::vector<uint8_t> TextGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<uint32_t> entries = WriteChunk_TPAG(w, {Frame(0), Frame(8)});
    WriteChunk_TXTR(w, {{0, 0, GlyphPagePng()}}, false);
    SpriteRecord glyphs;
    glyphs.name = "sGlyphs";
    glyphs.width = glyphs.height = 8;
    glyphs.bboxRight = glyphs.bboxBottom = 7;
    glyphs.pageEntryOffsets = {entries[0], entries[1]};
    WriteChunk_SPRT(w, {glyphs}, false);
    const std::vector<ScriptedObject> objects = {
        {"oText", true, {{0, 0, kTextCreate}, {8, 0, kTextDraw}, {3, 0, CountFramesAndEndAt("self frames", 60)}}}};
    RoomRecord room;
    room.name = "rmText";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"truetype", WRITTEN_GLOBAL}, {"spritefont", WRITTEN_GLOBAL}});
}

// How many pixels of the rectangle are near the colour.
int CountNear(Display* display, int left, int top, int width, int height, uint32_t colour) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height, AllPlanes, ZPixmap);
    if (!image) return 0;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) count += Near(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu, colour);
    XDestroyImage(image);
    return count;
}

TEST(TextOnX, TrueTypeFontAddedAtRunTimeAndSpriteFontDraw) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
    const RunResult run = RunOnX(folder, TextGame(), [](Display* display, int left, int top) {
        // Two full blocks of a 24-point font: well over a hundred white
        // pixels near the text's corner, none elsewhere in the room.
        const bool blocks = CountNear(display, left + TEXT_X, top + TEXT_Y, 60, 50, WHITE) > 200;
        return blocks && ShowsAt(display, left, top, {{SPRITE_TEXT_X + 3, SPRITE_TEXT_Y + 3}}, RED) &&
               ShowsAt(display, left, top, {{SPRITE_TEXT_X + 11, SPRITE_TEXT_Y + 3}}, BLUE);
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the text did not show";
    EXPECT_EQ(run.output.find("FreeType"), std::string::npos) << run.output;
}


// ---- The window's handles ----

// window_handle and window_device give the game window and the graphics
// device that draws into it: two live pointers, not null.
TEST(HandlesOnX, WindowAndDeviceHandlesAreLive) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = 1;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::string step = PrintLine("handles", {"call.i window_handle 0", "call.i window_device 0"}) +
                             CountStepsAndEndAt(1);
    RoomRecord room;
    room.name = "rmHandles";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.instances.push_back({0, 0, 0, 100001});
    const ScriptedObject handles = {"oHandles", false, {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, step}}};
    const std::vector<uint8_t> image = FinishWrittenGame(w, header.bytecodeVersion, {handles}, {room}, {{"steps", -1}});
    GameFolder folder;
    const RunResult run = RunOnX(folder, image, [](Display*, int, int) { return true; });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto rows = PrintedRows(run.output, "handles");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    ASSERT_EQ(rows[0].size(), 2u) << run.output;
    for (const std::string& pointer : rows[0]) EXPECT_EQ(pointer.rfind("0x", 0), 0u) << run.output;
    EXPECT_NE(rows[0][0], rows[0][1]);
}

}  // namespace
