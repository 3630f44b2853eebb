// A written game pours 2,000 water particles into a static box through the
// particle built-ins: none leaves it, and in a window they are drawn with a
// sprite frame in their own colour, settled with a level surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Call;
using script::Do;
using script::Set;

constexpr int WIDTH = 320, HEIGHT = 240, STEPS = 600;
constexpr int LEFT = 60, RIGHT = 260, FLOOR = 220, TOP = 40, WALL = 10;
constexpr int POURS = 50, PER_POUR = 40;
constexpr uint32_t BLUE = 0x0000FF;

std::string N(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A box of three walls bound to the wall instance.
std::string Walls() {
    std::string code;
    auto wall = [&](int x1, int y1, int x2, int y2) {
        code += Set("self.f", "physics_fixture_create", {}) + Do("physics_fixture_set_polygon_shape", {"self.f"});
        for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}})
            code += Do("physics_fixture_add_point", {"self.f", N(x), N(y)});
        code += Do("physics_fixture_bind", {"self.f", "100002"});
    };
    wall(LEFT - WALL, FLOOR, RIGHT + WALL, FLOOR + WALL);
    wall(LEFT - WALL, TOP, LEFT, FLOOR);
    wall(RIGHT, TOP, RIGHT + WALL, FLOOR);
    return code;
}

std::string Create() {
    return "push.d 0\npop.v.d self steps\n" + Walls() + Do("physics_particle_set_radius", {"2"}) +
           PrintLine("radius", {Call("physics_particle_get_radius", {})});
}

// Blue water poured in from above for the first steps.
std::string Pour() {
    std::string drops;
    for (int i = 0; i < PER_POUR; ++i)
        drops += Do("physics_particle_create",
                    {"0", N(LEFT + 10 + i * 4.5), N(TOP + 10), "0", "0", N(0xFF0000), "1", "3"});
    return "push.v self steps\npush.d " + std::to_string(POURS) + "\nset.d.v lt\nbf poured\n" + drops + "poured:\n";
}

// At the last step the particles are counted, then those inside the box
// are marked for removal: the count after the next step shows how many were
// elsewhere.
std::string CountInside() {
    const double halfWidth = (RIGHT - LEFT) / 2.0, halfHeight = (FLOOR - TOP) / 2.0;
    return "push.v self steps\npush.d " + std::to_string(STEPS) + "\nset.d.v eq\nbf notLast\n" +
           PrintLine("count", {Call("physics_particle_count", {})}) +
           Do("physics_particle_delete_region_box",
              {N(LEFT + halfWidth), N(TOP + halfHeight), N(halfWidth + 1), N(halfHeight + 1)}) +
           "notLast:\n";
}

std::vector<uint8_t> PouringGame() {
    ImageWriter w;
    HeaderRecord header;
    header.windowWidth = WIDTH;
    header.windowHeight = HEIGHT;
    header.lastInstanceId = 100002;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    TexturePageRecord entry;
    const uint16_t fields[10] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4};
    std::memcpy(entry.fields, fields, sizeof fields);
    const std::vector<uint32_t> entries = WriteChunk_TPAG(w, {entry});
    WriteChunk_TXTR(w, {{0, 0, script::Png(4, 4, [](int, int) { return 0xFFFFFFFFu; })}}, false);
    SpriteRecord drop;
    drop.name = "sDrop";
    drop.width = drop.height = 4;
    drop.xorigin = drop.yorigin = 2;
    drop.pageEntryOffsets = {entries[0]};
    WriteChunk_SPRT(w, {drop}, false);
    RoomRecord room;
    room.name = "rmPour";
    room.width = WIDTH;
    room.height = HEIGHT;
    room.speed = 60;
    room.physics = true;
    room.gravityY = 10;
    room.pixelsToMetres = 0.05f;  // particles of 0.2 metres
    room.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}};
    const std::vector<ScriptedObject> objects = {
        {"oPour",
         true,
         {{0, 0, Create()},
          {3, 0, Pour()},
          {3, 2, CountInside() + CountStepsAndEndAt(STEPS + 2, PrintLine("outside", {Call("physics_particle_count", {})}))},
          {8, 0, Do("physics_particle_draw", {"-1", "0", "0", "0"})}}},
        {"oWalls", false}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(PhysicsParticles, PouredWaterSettlesInsideTheBox) {
    GameFolder folder;
    // LeakSanitizer's tracer crashes while it stops this game's threads at
    // exit on the test machines; address and undefined-behaviour checks stay
    // on, as in the window runs.
    const GameFolder::Result run = folder.Run(PouringGame(), "", "ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "radius"), std::vector<double>{2});
    EXPECT_EQ(PrintedNumbers(run.output, "count"), std::vector<double>{POURS * PER_POUR});
    EXPECT_EQ(PrintedNumbers(run.output, "outside"), std::vector<double>{0});
}

// The highest water pixel of a column, or -1.
int WaterTop(Display* display, int left, int top, int x) {
    for (int y = TOP; y < FLOOR; ++y)
        if (Near(ScreenPixel(display, left + x, top + y), BLUE)) return y;
    return -1;
}

TEST(PhysicsParticles, TheWaterIsDrawnInAWindow) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    // Water along the floor whose surface is level within two diameters.
    const RunResult run = RunOnX(folder, PouringGame(), [](Display* display, int left, int top) {
        if (!ShowsAt(display, left, top, {{LEFT + 20, FLOOR - 4}, {160, FLOOR - 6}, {RIGHT - 20, FLOOR - 4}}, BLUE))
            return false;
        int highest = FLOOR, lowest = 0;
        for (int x = LEFT + 40; x <= RIGHT - 40; x += 20) {
            const int y = WaterTop(display, left, top, x);
            if (y < 0) return false;
            highest = std::min(highest, y);
            lowest = std::max(lowest, y);
        }
        return lowest - highest <= 8 && highest < FLOOR - 20;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "no level water showed in the box";
}

}  // namespace
