// A written game run by the program with the collision index off (the
// default): the collision events of one pass come in the order of the full
// test of every instance of the first object against every one of the
// second, for a table of layouts, also when the events move instances part
// way through. The expected order is that full test, done here.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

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
    for (const Placed& p : placed) room.instances.push_back({p.x, p.y, p.object, p.id});
    room.instances.push_back({5000, 5000, 2, 100000 + (int32_t)placed.size() + 1});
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
            if (std::string(layout.what) != "a sparse field") { EXPECT_GT(expected.size(), 10u) << layout.what; }
        }
    }
}

}  // namespace

namespace {

// Rows of oA moving right 3 pixels a step past still oB: each oA in a row
// of its own, its oB 48 pixels apart, so an oA meets at most one oB at a
// time. Instances of both objects are mixed in creation order.
struct Rows {
    std::vector<Placed> movers, still;
    std::vector<Placed> all;  // creation order
};

Rows RowsOfMovers(int rows, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> start(0, 47), offset(0, 47);
    Rows r;
    int32_t id = 100001;
    for (int row = 0; row < rows; ++row) {
        const int32_t y = 100 + 40 * row, first = 60 + offset(rng);
        std::vector<Placed> here;
        here.push_back({start(rng), y, 0, 0});
        for (int k = 0; k < 5; ++k) here.push_back({first + 48 * k, y, 1, 0});
        std::shuffle(here.begin(), here.end(), rng);
        for (Placed& p : here) {
            p.id = id++;
            (p.object == 0 ? r.movers : r.still).push_back(p);
            r.all.push_back(p);
        }
    }
    return r;
}

constexpr int kMoverSpeed = 3;
constexpr int kSteps = 60;

// oA steps right and prints its Collision events with oB; oControl prints
// the end of every step and ends the game after the last.
std::vector<uint8_t> MoversGame(const Rows& rows, bool index) {
    WrittenGame game;
    game.builtinVariables = {"x", "id"};
    if (index) {
        game.options = OptionsRecord{};
        game.options->flags = 1u << 26;  // fast collisions
    }
    game.sprites.push_back({.name = "sBox", .width = 16, .height = 16, .bboxRight = 15, .bboxBottom = 15,
                            .precise = false, .pageEntryOffsets = {0}, .masks = {std::vector<uint8_t>(256, 1)}});
    auto object = [](const char* name) {
        WrittenObject o;
        o.record.name = name;
        o.record.spriteWord = 0;
        return o;
    };
    WrittenObject a = object("oA"), b = object("oB"), control = object("oControl");
    a.events = {{3, 0, "push.v self x\npush.d " + std::to_string(kMoverSpeed) + "\nadd.d.v\npop.v.v self x\n"},
                {4, 1, PrintLine("hit", {"push.v self id", "push.v other id"})}};
    control.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                      {3, 2, PrintLine("end", {"push.v self steps"}) + CountStepsAndEndAt(kSteps)}};
    game.objects = {a, b, control};
    RoomRecord room;
    room.name = "rmMovers";
    room.speed = 1000;
    for (const Placed& p : rows.all) room.instances.push_back({p.x, p.y, p.object, p.id});
    room.instances.push_back({5000, 5000, 2, 100000 + (int32_t)rows.all.size() + 1});
    game.rooms = {room};
    return game.Write();
}

using Steps = std::vector<std::vector<std::string>>;  // per step, "self other" in order

Steps HitsPerStep(const std::string& output) {
    Steps steps(1);
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("hit ", 0) == 0) steps.back().push_back(line.substr(4));
        if (line.rfind("end ", 0) == 0) steps.emplace_back();
    }
    steps.pop_back();
    return steps;
}

// The full test of every oA against every oB after each step's moves, in
// creation order.
Steps ExpectedWithoutIndex(const Rows& rows) {
    Steps steps;
    for (int step = 1; step <= kSteps; ++step) {
        steps.emplace_back();
        for (const Placed& a : rows.movers)
            for (const Placed& b : rows.still)
                // 16 x 16 boxes on one row meet up to 15 pixels apart.
                if (a.y == b.y && std::abs(a.x + kMoverSpeed * step - b.x) <= 15)
                    steps.back().push_back(std::to_string(a.id) + " " + std::to_string(b.id));
    }
    return steps;
}

}  // namespace

// The same game with the collision index on and off: the same Collision
// events fire each step. Without the index they come in the full test's
// order; with it each oA, having moved, is searched from in the order of
// the moves, last first, and meets its one oB; so the order is the other
// way round.
TEST(WrittenCollisionOrder, TheIndexGivesTheSameEventsInTheOrderOfItsSearches) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const Rows rows = RowsOfMovers(14, seed);
        Steps runs[2];
        for (bool index : {false, true}) {
            GameFolder folder;
            const GameFolder::Result run = folder.Run(MoversGame(rows, index));
            ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
            runs[index] = HitsPerStep(run.output);
        }
        const Steps expected = ExpectedWithoutIndex(rows);
        ASSERT_EQ(runs[0], expected) << "seed " << seed;
        size_t hits = 0;
        for (size_t step = 0; step < expected.size(); ++step) {
            std::vector<std::string> searched(expected[step].rbegin(), expected[step].rend());
            EXPECT_EQ(runs[1][step], searched) << "seed " << seed << ", step " << step + 1;
            hits += expected[step].size();
        }
        EXPECT_GT(hits, 200u) << "seed " << seed;
    }
}
