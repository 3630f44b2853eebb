// A written game run by the program in a window: an instance plans its way
// through a motion-planning grid around a wall, follows it to the goal and
// never stands in a forbidden cell; the grid and the walker show on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;
constexpr uint32_t RED = 0xFF0000, GREEN = 0x008000, BLUE = 0x0000FF;
constexpr int STEPS = 150;

std::string Num(double d) { return "push.d " + std::to_string(d) + "\nconv.d.v\n"; }
std::string Var(const std::string& name) { return "push.v self " + name + "\n"; }

// Calls the built-in; each argument is code leaving one value. Arguments
// go on the stack last first.
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a;
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Discard(const std::string& call) { return call + "popz.v\n"; }
std::string Store(const std::string& value, const std::string& name) { return value + "pop.v.v self " + name + "\n"; }

// A 10 x 7 grid of 32-pixel cells with a wall down column 4, open only at
// the bottom row; the way runs from the top-left cell to the top-right one.
std::string WalkerCreate() {
    return Store(Call("mp_grid_create", {Num(0), Num(0), Num(10), Num(7), Num(32), Num(32)}), "grid") +
           Discard(Call("mp_grid_add_rectangle", {Var("grid"), Num(128), Num(0), Num(159), Num(191)})) +
           Store(Call("path_add", {}), "route") +
           Store(Call("mp_grid_path", {Var("grid"), Var("route"), Num(16), Num(16), Num(304), Num(16), Num(1)}),
                 "found") +
           PrintLine("planned", {Var("found"), Call("path_get_number", {Var("route")})}) +
           Discard(Call("path_start", {Var("route"), Num(8), Num(0), Num(1)})) + Store(Num(0), "blocked") +
           Store(Num(0), "reached") + Store(Num(0), "steps");
}

// Adds the cell under the walker (0 free, -1 forbidden) to `blocked`; says
// when it first stands on the goal; ends the game after STEPS steps.
std::string WalkerStep() {
    const std::string cellUnder =
        Call("mp_grid_get_cell", {Var("grid"), Call("floor", {Var("x") + Num(32) + "div.v.v\n"}),
                                  Call("floor", {Var("y") + Num(32) + "div.v.v\n"})});
    return Store(Var("blocked") + cellUnder + "add.v.v\n", "blocked") +
           "push.v self reached\npush.d 0\nset.d.v eq\nbf noted\n"
           "push.v self x\npush.d 304\nset.d.v eq\nbf noted\n"
           "push.v self y\npush.d 16\nset.d.v eq\nbf noted\n" +
           Store(Num(1), "reached") + PrintLine("reached", {Var("steps")}) + "noted:\n" +
           CountStepsAndEndAt(STEPS, PrintLine("blocked", {Var("blocked")}) + PrintLine("at", {Var("x"), Var("y")}));
}

// The grid, then the walker as a blue 9 x 9 square.
std::string WalkerDraw() {
    auto around = [](const char* axis, double d) { return Var(axis) + Num(d) + "add.v.v\n"; };
    return Discard(Call("mp_grid_draw", {Var("grid")})) + Discard(Call("draw_set_colour", {Num(0xFF0000)})) +
           Discard(Call("draw_rectangle", {around("x", -4), around("y", -4), around("x", 4), around("y", 4), Num(0)}));
}

std::vector<uint8_t> WalkerGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<ScriptedObject> objects = {
        {"oWalker", true, {{0, 0, WalkerCreate()}, {3, 0, WalkerStep()}, {8, 0, WalkerDraw()}}},
    };
    RoomRecord room;
    room.name = "rmGrid";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.speed = 60;
    room.colour = 0;
    room.instances = {{16, 16, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"x", WRITTEN_BUILTIN}, {"y", WRITTEN_BUILTIN}});
}

TEST(WrittenMotionGrid, AWalkerFollowsItsGridPathAroundTheWallToTheGoal) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    const RunResult run = RunOnX(folder, WalkerGame(), [](Display* display, int left, int top) {
        return ShowsAt(display, left, top, {{144, 100}, {144, 10}}, RED) &&
               ShowsAt(display, left, top, {{48, 100}, {200, 220 - 20}}, GREEN) &&
               ShowsAt(display, left, top, {{304, 16}}, BLUE);
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the grid and the walker at its goal did not show";
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // 14 moves: 6 down to the gap's row, straight through the gap (the
    // wall's corners allow no diagonal into or out of it), 6 back up.
    EXPECT_NE(run.output.find("planned 1 15\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("reached "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("blocked 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("at 304 16\n"), std::string::npos) << run.output;
}

}  // namespace
