// A written game builds its room's layers at run time through the layer
// built-ins (a tiled background, sprites, a tilemap of mirrored, flipped and
// rotated cells; a layer moved, one sent behind the background, one
// destroyed, an element moved between layers), draws the tilemap and a tile
// at once from a draw event, and the real program draws it all in a window on an X server of its own, read back at pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gpu/image/PngEncoder.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;
constexpr uint32_t GREEN = 0x00FF00, BLUE = 0x0000FF;
constexpr uint32_t ORANGE = 0xFF8000, PURPLE = 0x8000FF, YELLOW = 0xFFFF00, TEAL = 0x008080;

// The 48 x 8 page: a green 8 x 8 sprite, a blue one, then a tile set of
// four 8 x 8 tiles: empty, one of four quadrants that shows how it is
// turned, and two plain ones.
std::vector<uint8_t> PagePng() {
    constexpr int W = 48, H = 8;
    std::vector<uint8_t> rgba(W * H * 4, 255);
    auto put = [&](int x, int y, uint32_t rgb) {
        uint8_t* p = &rgba[(size_t)(y * W + x) * 4];
        p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int tx = x % 8;
            uint32_t rgb = 0;
            if (x < 8) rgb = GREEN;
            else if (x < 16) rgb = BLUE;
            else if (x >= 24 && x < 32) rgb = y < 4 ? (tx < 4 ? ORANGE : PURPLE) : (tx < 4 ? YELLOW : TEAL);
            else if (x >= 32) rgb = 0xFFFFFF;
            put(x, y, rgb);
        }
    std::vector<const uint8_t*> rows;
    for (int y = 0; y < H; ++y) rows.push_back(&rgba[(size_t)y * W * 4]);
    std::vector<uint8_t> png;
    auto append = [](void* out, const uint8_t* bytes, size_t size) {
        auto* v = static_cast<std::vector<uint8_t>*>(out);
        v->insert(v->end(), bytes, bytes + size);
        return true;
    };
    EXPECT_EQ(gpu::EncodePng(rows.data(), W, H, append, &png), gpu::PngWriteStage::Done);
    return png;
}

TexturePageRecord Entry(uint16_t x, uint16_t width) {
    TexturePageRecord r;
    const uint16_t fields[10] = {x, 0, width, 8, 0, 0, width, 8, width, 8};
    std::memcpy(r.fields, fields, sizeof fields);
    return r;
}

// ---- Code: calls written as pushes ----

std::string Num(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "push.d %.17g\nconv.d.v\n", d);
    return text;
}
std::string Str(const std::string& s) { return "push.s \"" + s + "\"\nconv.s.v\n"; }
std::string Var(const std::string& name) { return "push.v self " + name + "\n"; }
// The call leaves its result on the stack; the arguments go last first.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto it = args.rbegin(); it != args.rend(); ++it) code += *it;
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Keep(const std::string& variable, const std::string& call) {
    return call + "pop.v.v self " + variable + "\n";
}
std::string Drop(const std::string& call) { return call + "popz.v\n"; }

constexpr int SPRITE_GREEN = 0, SPRITE_BLUE = 1, TILESET = 0;
constexpr int TILEMAP_X = 100, TILEMAP_Y = 100, FRONT_X = 10;

std::string BuildLayers() {
    std::string c;
    // Behind everything: a background layer tiled with the blue sprite.
    c += Keep("back", Call("layer_create", {Num(100), Str("Back")}));
    c += Keep("bg", Call("layer_background_create", {Str("back"), Num(SPRITE_BLUE)}));
    c += Drop(Call("layer_background_htiled", {Var("bg"), Num(1)}));
    c += Drop(Call("layer_background_vtiled", {Var("bg"), Num(1)}));
    // In front: sprites and a tilemap, the whole layer moved right.
    c += Keep("front", Call("layer_create", {Num(0), Str("Front")}));
    c += Drop(Call("layer_sprite_create", {Var("front"), Num(20), Num(20), Num(SPRITE_GREEN)}));
    c += Keep("gone", Call("layer_sprite_create", {Var("front"), Num(40), Num(20), Num(SPRITE_GREEN)}));
    c += Drop(Call("layer_sprite_destroy", {Var("gone")}));
    c += Keep("tm", Call("layer_tilemap_create", {Var("front"), Num(0), Num(0), Num(TILESET), Num(4), Num(1)}));
    const std::string tile = Num(1);
    c += Drop(Call("tilemap_set", {Var("tm"), tile, Num(0), Num(0)}));
    c += Drop(Call("tilemap_set", {Var("tm"), Call("tile_set_mirror", {tile, Num(1)}), Num(1), Num(0)}));
    c += Drop(Call("tilemap_set", {Var("tm"), Call("tile_set_flip", {tile, Num(1)}), Num(2), Num(0)}));
    c += Drop(Call("tilemap_set", {Var("tm"), Call("tile_set_rotate", {tile, Num(1)}), Num(3), Num(0)}));
    c += Drop(Call("tilemap_x", {Var("tm"), Num(TILEMAP_X - FRONT_X)}));
    c += Drop(Call("tilemap_y", {Var("tm"), Num(TILEMAP_Y)}));
    c += Drop(Call("layer_x", {Var("front"), Num(FRONT_X)}));
    // A sprite made on the front layer and moved to a layer of its own.
    c += Keep("side", Call("layer_create", {Num(10), Str("Side")}));
    c += Drop(Call("layer_x", {Var("side"), Num(200)}));
    c += Drop(Call("layer_y", {Var("side"), Num(100)}));
    c += Keep("moved", Call("layer_sprite_create", {Var("front"), Num(0), Num(50), Num(SPRITE_GREEN)}));
    c += Drop(Call("layer_element_move", {Var("moved"), Var("side")}));
    // A layer sent behind the background, and one destroyed.
    c += Keep("hidden", Call("layer_create", {Num(-50), Str("Hidden")}));
    c += Drop(Call("layer_sprite_create", {Var("hidden"), Num(200), Num(20), Num(SPRITE_GREEN)}));
    c += Drop(Call("layer_depth", {Str("hidden"), Num(300)}));
    c += Keep("doomed", Call("layer_create", {Num(-60)}));
    c += Drop(Call("layer_sprite_create", {Var("doomed"), Num(250), Num(20), Num(SPRITE_GREEN)}));
    c += Drop(Call("layer_destroy", {Var("doomed")}));
    c += PrintLine("cells", {Call("tilemap_get", {Var("tm"), Num(1), Num(0)}),
                             Call("tilemap_get", {Var("tm"), Num(2), Num(0)}),
                             Call("tilemap_get", {Var("tm"), Num(3), Num(0)})});
    c += PrintLine("layers", {Call("array_length_1d", {Call("layer_get_all", {})}),
                              Call("layer_get_depth", {Str("Hidden")}),
                              Call("layer_exists", {Var("doomed")})});
    return c + "push.d 0\npop.v.d self steps\n";
}

// Draw event: the tilemap again at (DRAWN_X, DRAWN_Y), and one mirrored tile after it.
constexpr int DRAWN_X = 200, DRAWN_Y = 200;
std::string DrawAtOnce() {
    return Drop(Call("draw_tilemap", {Var("tm"), Num(DRAWN_X), Num(DRAWN_Y)})) +
           Drop(Call("draw_tile", {Num(TILESET), Call("tile_set_mirror", {Num(1), Num(1)}), Num(0),
                                   Num(DRAWN_X + 40), Num(DRAWN_Y)}));
}

std::vector<uint8_t> LayerGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.majorVersion = 2;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<uint32_t> entries = WriteChunk_TPAG(w, {Entry(0, 8), Entry(8, 8), Entry(16, 32)});
    WriteChunk_TXTR(w, {{0, 0, PagePng()}}, true);
    std::vector<SpriteRecord> sprites;
    for (const char* name : {"sGreen", "sBlue"}) {
        SpriteRecord s;
        s.name = name;
        s.width = s.height = 8;
        s.bboxRight = s.bboxBottom = 7;
        s.newerLayout = true;
        s.pageEntryOffsets = {entries[sprites.size()]};
        sprites.push_back(s);
    }
    WriteChunk_SPRT(w, sprites, true);
    BackgroundRecord tiles;
    tiles.name = "tTiles";
    tiles.pageEntryOffset = entries[2];
    tiles.tileWidth = tiles.tileHeight = 8;
    tiles.tileColumns = 4;
    tiles.tileCount = 4;
    tiles.tileIds = {0, 1, 2, 3};
    WriteChunk_BGND(w, {tiles}, true);
    RoomRecord room;
    room.name = "rmLayers";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.format = 2;
    room.instances = {{0, 0, 0, 100001}};
    RoomLayerRecord instances;
    instances.name = "Instances";
    instances.id = 1;
    instances.kind = 2;
    instances.depth = 0;
    instances.instanceIds = {100001};
    room.layers = {instances};
    const std::vector<ScriptedObject> objects = {
        {"oBuilder", true, {{0, 0, BuildLayers()}, {3, 0, CountStepsAndEndAt(150)}, {8, 0, DrawAtOnce()}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(LayerBuiltinsOnX, LayersBuiltAtRunTimeDrawTheirPicture) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    // Cell corners (2 pixels in from each corner of the 8 x 8 cell).
    auto corners = [](int cell) {
        const int x = TILEMAP_X + 8 * cell, y = TILEMAP_Y;
        return std::vector<std::pair<int, int>>{{x + 2, y + 2}, {x + 6, y + 2}, {x + 2, y + 6}, {x + 6, y + 6}};
    };
    // Top-left, top-right, bottom-left, bottom-right of each cell.
    const std::vector<std::vector<uint32_t>> cellColours = {
        {ORANGE, PURPLE, YELLOW, TEAL},  // as stored
        {PURPLE, ORANGE, TEAL, YELLOW},  // mirrored
        {YELLOW, TEAL, ORANGE, PURPLE},  // flipped
        {YELLOW, ORANGE, TEAL, PURPLE},  // turned a quarter clockwise
    };
    std::string seen;
    const RunResult run = RunOnX(folder, LayerGame(), [&](Display* display, int left, int top) {
        seen.clear();
        auto check = [&](int x, int y, uint32_t colour, const char* what) {
            const uint32_t pixel = ScreenPixel(display, left + x, top + y);
            if (Near(pixel, colour)) return true;
            char line[128];
            std::snprintf(line, sizeof line, "%s at (%d, %d): %06X, not %06X\n", what, x, y, pixel, colour);
            seen += line;
            return false;
        };
        bool all = true;
        all &= check(4, 4, BLUE, "tiled background");
        all &= check(300, 230, BLUE, "tiled background");
        all &= check(FRONT_X + 20 + 4, 24, GREEN, "sprite on the moved layer");
        all &= check(FRONT_X + 40 + 4, 24, BLUE, "destroyed sprite");
        all &= check(204, 154, GREEN, "sprite moved to another layer");
        all &= check(FRONT_X + 4, 54, BLUE, "where the moved sprite was");
        all &= check(204, 24, BLUE, "layer sent behind the background");
        all &= check(254, 24, BLUE, "destroyed layer");
        all &= check(DRAWN_X + 2, DRAWN_Y + 2, ORANGE, "draw_tilemap");
        all &= check(DRAWN_X + 8 + 2, DRAWN_Y + 2, PURPLE, "draw_tilemap");
        all &= check(DRAWN_X + 40 + 2, DRAWN_Y + 2, PURPLE, "draw_tile");
        all &= check(DRAWN_X + 40 + 6, DRAWN_Y + 6, YELLOW, "draw_tile");
        for (int cell = 0; cell < 4; ++cell) {
            const auto places = corners(cell);
            for (int k = 0; k < 4; ++k)
                all &= check(places[k].first, places[k].second, cellColours[cell][k], "tilemap cell");
        }
        return all;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen;
    const auto cells = PrintedRows(run.output, "cells");
    ASSERT_EQ(cells.size(), 1u) << run.output;
    EXPECT_EQ(cells[0], (std::vector<std::string>{"268435457", "536870913", "1073741825"}));
    const auto layers = PrintedRows(run.output, "layers");
    ASSERT_EQ(layers.size(), 1u) << run.output;
    EXPECT_EQ(layers[0], (std::vector<std::string>{"5", "300", "0"}));
}

}  // namespace
