// The application surface reaches the window pixel for pixel: a written game
// fills a surface with a checkerboard of one-pixel squares in two colours,
// draws it at 1:1 into the application surface each frame, and the window
// (the application surface's size) shows every square exactly, with texture
// interpolation off and on. A blur or a shift of half a pixel anywhere
// between the surface and the screen mixes or swaps the two colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Do;
using script::Set;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240;
// One pixel wider than the room: two pixels an f64 item, rows of an odd
// length, so each row starts with the other colour.
constexpr int SURFACE_WIDTH = ROOM_WIDTH + 1;
constexpr uint32_t OPTION_INTERPOLATE = 0x8;
constexpr const char* kFixed = "0";
constexpr const char* kF64 = "9";
// The eight bytes of this number are the bytes B, G, R, A of the first
// pixel (10 A0 F0 FF), then of the second (E0 40 18 FF).
constexpr const char* kTwoPixels = "-1.6632167970105486e+304";
constexpr uint32_t EVEN = 0xF0A010, ODD = 0x1840E0;

std::string FirstStep() {
    const std::string bytes = std::to_string(SURFACE_WIDTH * ROOM_HEIGHT * 4);
    return Set("self.s", "surface_create", {std::to_string(SURFACE_WIDTH), std::to_string(ROOM_HEIGHT)}) +
           Set("self.b", "buffer_create", {bytes, kFixed, "1"}) +
           Do("buffer_fill", {"self.b", "0", kF64, kTwoPixels, bytes}) +
           Do("buffer_set_surface", {"self.b", "self.s", "0", "0", "0"});
}

std::string DrawChequers() {
    return "push.v self s\npush.d 0\nset.d.v ge\nbf noSurface\n" + Do("draw_enable_alphablend", {"0"}) +
           Do("draw_surface", {"self.s", "0", "0"}) + Do("draw_enable_alphablend", {"1"}) + "noSurface:\n";
}

std::vector<uint8_t> ChequerGame(uint32_t optionFlags) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.windowWidth = ROOM_WIDTH;
    header.windowHeight = ROOM_HEIGHT;
    header.optionFlags = optionFlags;
    header.lastInstanceId = 100001;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    RoomRecord room;
    room.name = "rmChequers";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.colour = 0;
    room.instances = {{0, 0, 0, 100001}};
    const std::vector<ScriptedObject> objects = {
        {"oChequers", true,
         {{0, 0, "push.d 0\npop.v.d self steps\npush.d -1\npop.v.d self s\n"},
          {3, 0, OnFirstStep(FirstStep()) + CountStepsAndEndAt(90)},
          {8, 0, DrawChequers()}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"steps", -1}});
}

uint32_t ChequerAt(int x, int y) { return (y * SURFACE_WIDTH + x) % 2 == 0 ? EVEN : ODD; }

// Corners, edges and the middle, each with its neighbours to the right and below.
const std::vector<std::pair<int, int>> kPlaces = {{0, 0},     {1, 0},     {0, 1},     {1, 1},     {159, 119},
                                                  {160, 119}, {159, 120}, {160, 120}, {318, 0},   {319, 0},
                                                  {0, 238},   {0, 239},   {318, 239}, {319, 239}, {319, 238}};

class AppSurfaceOnX : public testing::TestWithParam<uint32_t> {};

TEST_P(AppSurfaceOnX, TheWindowShowsEachPixelOfTheSurfaceUnmixed) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, ChequerGame(GetParam()), [&](Display* display, int left, int top) {
        seen.clear();
        bool all = true;
        for (const auto& [x, y] : kPlaces) {
            const uint32_t pixel = ScreenPixel(display, left + x, top + y) & 0xFFFFFF;
            char line[64];
            std::snprintf(line, sizeof line, "(%d,%d) %06X want %06X\n", x, y, pixel, ChequerAt(x, y));
            seen += line;
            all = all && pixel == ChequerAt(x, y);
        }
        return all;
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << run.output;
}

INSTANTIATE_TEST_SUITE_P(Interpolation, AppSurfaceOnX, testing::Values(0u, OPTION_INTERPOLATE));

}  // namespace
