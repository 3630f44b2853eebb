// Written games run by the program, in a window on an X server of its own
// where they draw: instances that change their depth or layer while drawing
// still draw once a frame each; text drawn with a TrueType font added at run
// time and with a sprite font shows; triangles drawn from a frozen, an
// unfrozen and a fast-written vertex buffer read back alike; a depth test
// turned on after many frames sees the depth cleared each frame. The screen
// is read from the server and the games print what they count.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/WrittenGame.h"
#include "host/gpu/image/PngEncoder.h"
#include "support/WrittenGameOnX.h"
#include "support/ScriptCalls.h"
#include "support/VectorShapes.h"
#include "support/XServer.h"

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

// The header of a game of one room of the window's size holding one instance.
HeaderRecord WriteOneInstanceHeader(ImageWriter& w, uint32_t majorVersion = 1) {
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = majorVersion;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    return header;
}

// window_handle and window_device give the game window and the graphics
// device that draws into it: two live pointers, not null.
TEST(HandlesOnX, WindowAndDeviceHandlesAreLive) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ImageWriter w;
    const HeaderRecord header = WriteOneInstanceHeader(w);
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

// ---- Vertex buffers ----

// A call of a built-in whose arguments are pushes (each leaving one value),
// its result kept in the instance variable `store` or dropped.
std::string CallWith(const std::string& name, const std::vector<std::string>& pushes, const std::string& store = "") {
    std::string code;
    for (auto push = pushes.rbegin(); push != pushes.rend(); ++push) code += *push + "\n";
    code += "call.i " + name + " " + std::to_string(pushes.size()) + "\n";
    return code + (store.empty() ? "popz.v\n" : "pop.v.v self " + store + "\n");
}
std::string Number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << "push.d " << value << "\nconv.d.v";
    return text.str();
}
std::string Self(const std::string& name) { return "push.v self " + name; }

constexpr int MESH_SIZE = 80, MESH_TOP = 60, LOOSE_LEFT = 10, FROZEN_LEFT = 120, FAST_LEFT = 230;

// Two triangles in the mesh's square at left: red over the top-left half,
// blue over the bottom-right, a diagonal gap between them. Every vertex
// writes its colour first for one buffer and last for the other: the
// validating writers place elements by the format, not by the calls.
std::string WriteMesh(const std::string& buffer, int left, bool colourFirst) {
    const struct {
        int x, y;
        uint32_t colour;
    } corners[] = {{0, 0, RED}, {MESH_SIZE, 0, RED}, {0, MESH_SIZE, RED},
                   {MESH_SIZE, 8, BLUE}, {MESH_SIZE, MESH_SIZE, BLUE}, {8, MESH_SIZE, BLUE}};
    std::string code = CallWith("vertex_begin", {Self(buffer), Self("format")});
    for (const auto& corner : corners) {
        // A script colour holds red in its low byte.
        const uint32_t scriptColour = (corner.colour >> 16) | (corner.colour & 0xFF00) | (corner.colour & 0xFF) << 16;
        const std::string colour = CallWith("vertex_colour", {Self(buffer), Number(scriptColour), Number(1)});
        const std::string position = CallWith(
            "vertex_position", {Self(buffer), Number(left + corner.x), Number(MESH_TOP + corner.y)});
        code += colourFirst ? colour + position : position + colour;
    }
    return code + CallWith("vertex_end", {Self(buffer)});
}

std::vector<uint8_t> VertexBufferGame() {
    ImageWriter w;
    const HeaderRecord header = WriteOneInstanceHeader(w);
    // A first format, deleted: the next still gets a new id.
    const std::string create =
        CallWith("vertex_format_begin", {}) + CallWith("vertex_format_add_position", {}) +
        CallWith("vertex_format_end", {}, "format") + CallWith("vertex_format_delete", {Self("format")}) +
        CallWith("vertex_format_begin", {}) + CallWith("vertex_format_add_position", {}) +
        CallWith("vertex_format_add_colour", {}) + CallWith("vertex_format_end", {}, "format") +
        CallWith("vertex_create_buffer", {}, "loose") + CallWith("vertex_create_buffer_ext", {Number(100)}, "frozen") +
        CallWith("vertex_create_buffer", {}, "fast") + WriteMesh("loose", LOOSE_LEFT, true) +
        WriteMesh("frozen", FROZEN_LEFT, false) + CallWith("kvl_release_mode", {Number(1)}) +
        WriteMesh("fast", FAST_LEFT, false) +
        // A write to no buffer, fatal to the validating writers, is ignored.
        CallWith("vertex_position", {Number(99), Number(0), Number(0)}) + CallWith("kvl_release_mode", {Number(0)}) +
        PrintLine("mesh", {Self("format"), Self("loose") + "\ncall.i vertex_get_number 1",
                           Self("fast") + "\ncall.i vertex_get_number 1",
                           Self("frozen") + "\ncall.i vertex_get_buffer_size 1"}) +
        CallWith("vertex_freeze", {Self("frozen")}) + "push.d 0\npop.v.d self steps\n";
    std::string draw;
    for (const char* buffer : {"loose", "frozen", "fast"})
        draw += CallWith("vertex_submit", {Self(buffer), Number(4), Number(-1)});
    RoomRecord room;
    room.name = "rmMesh";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.instances.push_back({0, 0, 0, 100001});
    const ScriptedObject mesh = {"oMesh", true, {{0, 0, create}, {3, 0, CountStepsAndEndAt(90)}, {8, 0, draw}}};
    return FinishWrittenGame(w, header.bytecodeVersion, {mesh}, {room}, {{"steps", -1}});
}

// Places inside the mesh's square, every 6 pixels.
std::vector<std::pair<int, int>> MeshGrid() {
    std::vector<std::pair<int, int>> places;
    for (int y = 3; y < MESH_SIZE; y += 6)
        for (int x = 3; x < MESH_SIZE; x += 6) places.push_back({x, y});
    return places;
}

// A frozen buffer draws from a device vertex buffer, an unfrozen one through
// the batch, and one written in release mode by the fast writers: the same
// triangles read back alike, pixel for pixel.
TEST(VertexBuffersOnX, FrozenUnfrozenAndFastWrittenTrianglesReadBackAlike) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::vector<std::pair<int, int>> mismatches;
    const RunResult run = RunOnX(folder, VertexBufferGame(), [&](Display* display, int left, int top) {
        const int y = top + MESH_TOP;
        for (int mesh : {LOOSE_LEFT, FROZEN_LEFT, FAST_LEFT})
            if (!ShowsAt(display, left + mesh, y, {{10, 10}}, RED) || !ShowsAt(display, left + mesh, y, {{70, 70}}, BLUE))
                return false;
        mismatches.clear();
        for (int mesh : {FROZEN_LEFT, FAST_LEFT})
            for (const auto& [x, dy] : MeshGrid())
                if (ScreenPixel(display, left + LOOSE_LEFT + x, y + dy) != ScreenPixel(display, left + mesh + x, y + dy))
                    mismatches.push_back({mesh + x, dy});
        // The gaps between the triangles and the room around them stay dark.
        return ShowsAt(display, left + LOOSE_LEFT, y, {{41, 41}, {-10, 40}, {95, 40}}, 0) &&
               ShowsAt(display, left + FROZEN_LEFT, y, {{41, 41}, {95, 40}}, 0) &&
               ShowsAt(display, left + FAST_LEFT, y, {{41, 41}, {84, 40}}, 0);
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the meshes did not show";
    EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " places differ, first at " << mismatches[0].first << ","
                                    << mismatches[0].second;
    // The first format of the run was 16777216; the second, 16777217.
    const auto rows = PrintedRows(run.output, "mesh");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"16777217", "6", "6", "256"}));
}

// The vertex writers' errors are fatal: the game ends with the report.
TEST(VertexBuffersHeadless, WritingAnElementTwiceInOneVertexEndsTheGame) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::string create =
        CallWith("vertex_format_begin", {}) + CallWith("vertex_format_add_position", {}) +
        CallWith("vertex_format_add_colour", {}) + CallWith("vertex_format_end", {}, "format") +
        CallWith("vertex_create_buffer", {}, "buffer") + CallWith("vertex_begin", {Self("buffer"), Self("format")}) +
        CallWith("vertex_position", {Self("buffer"), Number(1), Number(2)}) +
        CallWith("vertex_position", {Self("buffer"), Number(3), Number(4)});
    RoomRecord room;
    room.name = "rmWrite";
    room.instances.push_back({0, 0, 0, 100001});
    const std::vector<uint8_t> image =
        FinishWrittenGame(w, header.bytecodeVersion, {{"oWriter", false, {{0, 0, create}}}}, {room}, {});
    GameFolder folder;
    const GameFolder::Result run = folder.Run(image);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("VERTEX BUILDER: element already written, must write the whole vertex first"),
              std::string::npos)
        << run.errors;
}

}  // namespace

// ---- A depth test first turned on after many frames ----

constexpr int LATE_DEPTH_STEP = 20, FAR_LEFT = 20, NEAR_LEFT = 160, SQUARE_TOP = 40, SQUARE_SIZE = 80;

// From step LATE_DEPTH_STEP the Draw event tests depth: a red square drawn
// only where it lies beyond the depth each frame clears to (nowhere), a
// green one where it lies nearer (all of it). Until then both draw. Steps
// 10 and LATE_DEPTH_STEP print the middles of both squares as the frame
// before left them on the application surface.
std::vector<uint8_t> LateDepthTestGame() {
    ImageWriter w;
    const HeaderRecord header = WriteOneInstanceHeader(w, 2);  // the gpu_ state built-ins are version 2's
    auto square = [](int left, uint32_t colour, int compare) {
        const uint32_t scriptColour = (colour >> 16) | (colour & 0xFF00) | (colour & 0xFF) << 16;
        return CallWith("gpu_set_zfunc", {Number(compare)}) +
               CallWith("draw_set_colour", {Number(scriptColour)}) +
               CallWith("draw_rectangle", {Number(left), Number(SQUARE_TOP), Number(left + SQUARE_SIZE),
                                           Number(SQUARE_TOP + SQUARE_SIZE), Number(0)});
    };
    constexpr int GREATER = 5, LESS_EQUAL = 4;
    const std::string draw = "push.v self steps\npush.d " + std::to_string(LATE_DEPTH_STEP) +
                             "\nset.d.v ge\nbf untested\n" + CallWith("gpu_set_ztestenable", {Number(1)}) +
                             "untested:\n" + square(FAR_LEFT, RED, GREATER) + square(NEAR_LEFT, GREEN, LESS_EQUAL) +
                             CallWith("gpu_set_ztestenable", {Number(0)});
    auto middleOf = [](int left) {
        return Number(SQUARE_TOP + SQUARE_SIZE / 2) + "\n" + Number(left + SQUARE_SIZE / 2) +
               "\npush.v self application_surface\ncall.i surface_getpixel 3";
    };
    std::string step;
    for (int at : {10, LATE_DEPTH_STEP}) {  // the second reads the frame that first tested depth
        const std::string label = "notAt" + std::to_string(at);
        step += "push.v self steps\npush.d " + std::to_string(at) + "\nset.d.v eq\nbf " + label + "\n" +
                PrintLine("middles", {middleOf(FAR_LEFT), middleOf(NEAR_LEFT)}) + label + ":\n";
    }
    RoomRecord room = OneInstanceLayerRoom("rmLateDepth", ROOM_WIDTH, ROOM_HEIGHT);
    const ScriptedObject squares = {"oSquares",
                                    true,
                                    {{0, 0, "push.d 0\npop.v.d self steps\n"},
                                     {3, 0, step + CountStepsAndEndAt(90)},
                                     {8, 0, draw}}};
    return FinishWrittenGame(w, header.bytecodeVersion, {squares}, {room},
                             {{"steps", -1}, {"application_surface", WRITTEN_BUILTIN}});
}

// The depth buffers are given memory only when a draw first tests depth: the
// depth each frame cleared to before then holds when the test starts, on
// the application surface and on the screen.
TEST(DepthOnX, ADepthTestTurnedOnLateSeesTheDepthClearedEachFrame) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    const RunResult run = RunOnX(folder, LateDepthTestGame(), [&](Display* display, int left, int top) {
        const std::vector<std::pair<int, int>> middle = {{SQUARE_SIZE / 2, SQUARE_TOP + SQUARE_SIZE / 2}};
        return ShowsAt(display, left + FAR_LEFT, top, middle, 0) && ShowsAt(display, left + NEAR_LEFT, top, middle, GREEN);
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the depth test did not hide the far square and keep the near one";
    // Script colours: red 255, green 65280.
    EXPECT_EQ(PrintedRows(run.output, "middles"),
              (std::vector<std::vector<std::string>>{{"255", "65280"}, {"0", "65280"}}))
        << run.output;
}

// ---- Sprites from files beside the game ----

namespace {

// A header whose window is the room's size, one room, one instance.
void WriteWindowHeader(ImageWriter& w) {
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
}

RoomRecord WindowRoom(const char* name) {
    RoomRecord room;
    room.name = name;
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    return room;
}

// A 32 x 16 PNG beside the game, left half red and right half blue, added
// as a sprite of two 16 x 16 frames and drawn: frame 1 at (40, 40), frame 0
// at (100, 40), and a copy grabbed from the screen at (160, 40).
std::vector<uint8_t> SpriteFromFileGame() {
    using script::Do;
    using script::Set;
    ImageWriter w;
    WriteWindowHeader(w);
    const std::string create = Set("global.s", "sprite_add", {"\"pic.png\"", "2", "0", "0", "0", "0"}) +
                               "push.d -1\npop.v.d global grab\npush.d 0\npop.v.d self frames\n";
    // From the third frame on, the frame drawn the frame before is grabbed
    // once into a sprite of its own, which is then drawn too.
    const std::string draw = Do("draw_sprite", {"global.s", "1", "40", "40"}) +
                             Do("draw_sprite", {"global.s", "0", "100", "40"}) +
                             "push.v self frames\npush.d 3\nset.d.v ne\nbt nograb\n" +
                             Set("global.grab", "sprite_create_from_screen", {"40", "40", "16", "16", "0", "0", "0", "0"}) +
                             "nograb:\npush.v global grab\npush.d 0\nset.d.v lt\nbt nodraw\n" +
                             Do("draw_sprite", {"global.grab", "0", "160", "40"}) + "nodraw:\n";
    const std::vector<ScriptedObject> objects = {
        {"oPicture", true, {{0, 0, create}, {8, 0, draw}, {3, 0, CountFramesAndEndAt("self frames", 60)}}}};
    const RoomRecord room = WindowRoom("rmPicture");
    return FinishWrittenGame(w, 16, objects, {room},
                             {{"s", WRITTEN_GLOBAL}, {"grab", WRITTEN_GLOBAL}});
}

}  // namespace

TEST(SpritesOnX, ASpriteAddedFromAPngBesideTheGameDrawsItsFrames) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    folder.Write("pic.png", script::Png(32, 16, [](int x, int) { return x < 16 ? 0xFF0000FFu : 0x0000FFFFu; }));
    const RunResult run = RunOnX(folder, SpriteFromFileGame(), [](Display* display, int left, int top) {
        // Whole frames: every pixel of each 16 x 16 square, nothing around.
        return CountNear(display, left + 40, top + 40, 16, 16, BLUE) == 256 &&
               CountNear(display, left + 100, top + 40, 16, 16, RED) == 256 &&
               CountNear(display, left + 160, top + 40, 16, 16, BLUE) == 256 &&
               CountNear(display, left + 30, top + 30, 160, 40, RED) +
                       CountNear(display, left + 30, top + 30, 160, 40, BLUE) == 3 * 256;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the sprite's frames did not show";
}

// ---- Vector sprites ----

namespace {

// Shapes: 1 a 40 x 20 red block, 2 a 10 x 20 mask, 3 a 40 x 20 blue block.
// Draw: the sprite's frame at (40, 100) (origin 5, 0), and with draw_shape
// the blue block at (160, 100) clipped by the mask at the same place.
std::vector<uint8_t> VectorSpriteGame() {
    using namespace vectors;
    using script::Do;
    ImageWriter w;
    WriteWindowHeader(w);
    SpriteRecord sprite;
    sprite.name = "sShapes";
    sprite.newerLayout = true;
    sprite.type = 1;
    sprite.xorigin = 5;
    sprite.vectorFormat = 7;
    sprite.vectorPayload = WriteVectorPayload(
        OneFrame({Shape(1, Solid(0xFFFF0000u), {Polygon(Rectangle(0, 0, 40, 20), true)}),
                  Shape(2, Solid(0xFFFFFFFFu), {Polygon(Rectangle(0, 0, 10, 20))}),
                  Shape(3, Solid(0xFF0000FFu), {Polygon(Rectangle(0, 0, 40, 20))})},
                 {Object(0, 1)}, 40, 20));
    WriteChunk_SPRT(w, {sprite}, false);
    auto shape = [](const std::string& id, const std::string& clip) {
        return Do("draw_shape", {"0", id, "1", clip, "160", "100", "1", "1", "0", "16777215", "0", "1"});
    };
    const std::string draw = Do("draw_enable_swf_aa", {"1"}) + Do("draw_sprite", {"0", "0", "40", "100"}) +
                             shape("-1", "0") + shape("2", "5") + shape("3", "0") + shape("-2", "0");
    const std::vector<ScriptedObject> objects = {
        {"oShapes", true,
         {{0, 0, "push.d 0\npop.v.d self frames\n"}, {8, 0, draw}, {3, 0, CountFramesAndEndAt("self frames", 60)}}}};
    const RoomRecord room = WindowRoom("rmShapes");
    return FinishWrittenGame(w, 16, objects, {room}, {});
}

}  // namespace

TEST(SpritesOnX, AVectorSpriteAndAMaskedShapeDraw) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    const RunResult run = RunOnX(folder, VectorSpriteGame(), [](Display* display, int left, int top) {
        // The block's inside, whole; the masked shape only in its left 10
        // columns.
        return CountNear(display, left + 36, top + 101, 38, 18, RED) == 38 * 18 &&
               CountNear(display, left + 160, top + 100, 10, 20, BLUE) == 200 &&
               CountNear(display, left + 170, top + 96, 40, 28, BLUE) == 0;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the vector shapes did not show";
}
