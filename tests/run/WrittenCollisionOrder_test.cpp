// A written game run by the program with the collision index off (the
// default): the collision events of one pass come in the order of the full
// test of every instance of the first object against every one of the
// second, for a table of layouts, also when the events move instances part
// way through. The expected order is that full test, done here.
#include <gtest/gtest.h>

#include <random>

#include "support/WrittenGame.h"

namespace {

struct Placed {
    int32_t x, y, object, id;
};

// 16 x 16 boxes on a grid of 7 pixels: two boxes meet when both distances
// are at most 14 and miss at 21, so no pair lies on an edge.
constexpr int32_t kGrid = 7;

bool Meet(const Placed& a, const Placed& b) { return std::abs(a.x - b.x) <= 14 && std::abs(a.y - b.y) <= 14; }

// The full test: each oA against each oB, in creation order; with moving,
// each event pushes the oB one grid step right.
std::vector<std::vector<std::string>> FullTestOrder(std::vector<Placed> placed, bool moving) {
    std::vector<std::vector<std::string>> hits;
    for (const Placed& a : placed) {
        if (a.object != 0) continue;
        for (Placed& b : placed) {
            if (b.object != 1 || !Meet(a, b)) continue;
            hits.push_back({std::to_string(a.id), std::to_string(b.id)});
            if (moving) b.x += kGrid;
        }
    }
    return hits;
}

// oA's Collision event with oB prints both ids and may push the oB on;
// oControl ends the game after the first pass.
std::vector<uint8_t> OrderGame(const std::vector<Placed>& placed, bool moving) {
    WrittenGame game;
    game.builtinVariables = {"x", "id"};
    game.sprites.push_back({.name = "sBox", .width = 16, .height = 16, .bboxRight = 15, .bboxBottom = 15,
                            .precise = false, .pageEntryOffsets = {0}, .masks = {std::vector<uint8_t>(256, 1)}});
    auto object = [](const char* name) {
        WrittenObject o;
        o.record.name = name;
        o.record.spriteWord = 0;
        return o;
    };
    WrittenObject a = object("oA"), b = object("oB"), control = object("oControl");
    std::string hit = PrintLine("hit", {"push.v self id", "push.v other id"});
    if (moving) hit += "push.v other x\npush.d " + std::to_string(kGrid) + "\nadd.d.v\npop.v.v other x\n";
    a.events = {{4, 1, hit}};
    control.events = {{3, 2, "call.i game_end 0\npopz.v\n"}};
    game.objects = {a, b, control};
    RoomRecord room;
    room.name = "rmOrder";
    for (const Placed& p : placed) room.instances.push_back({p.x, p.y, p.object, (uint32_t)p.id});
    room.instances.push_back({5000, 5000, 2, 100000 + (uint32_t)placed.size() + 1});
    game.rooms = {room};
    return game.Write();
}

// count instances of oA and oB mixed in creation order, at grid places
// drawn from cells x cells.
std::vector<Placed> Layout(int count, int cells, int rowsOfCells, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> column(0, cells - 1), row(0, rowsOfCells - 1), object(0, 1);
    std::vector<Placed> placed;
    for (int n = 0; n < count; ++n)
        placed.push_back({100 + kGrid * column(rng), 100 + kGrid * row(rng), object(rng), 100001 + n});
    return placed;
}

TEST(WrittenCollisionOrder, EventsComeInTheFullTestsOrder) {
    const struct {
        const char* what;
        std::vector<Placed> placed;
    } layouts[] = {
        {"a crowd", Layout(120, 20, 20, 3)},
        {"one row", Layout(60, 30, 1, 4)},
        {"one column", Layout(60, 1, 30, 5)},
        {"all in one place", Layout(24, 1, 1, 6)},
        {"a sparse field", Layout(80, 80, 80, 7)},
    };
    for (const auto& layout : layouts) {
        for (bool moving : {false, true}) {
            const auto expected = FullTestOrder(layout.placed, moving);
            GameFolder folder;
            const GameFolder::Result run = folder.Run(OrderGame(layout.placed, moving));
            ASSERT_EQ(run.exitCode, 0) << layout.what << run.errors << run.output;
            EXPECT_EQ(PrintedRows(run.output, "hit"), expected) << layout.what << (moving ? ", moving" : "");
            if (std::string(layout.what) != "a sparse field") EXPECT_GT(expected.size(), 10u) << layout.what;
        }
    }
}

}  // namespace
