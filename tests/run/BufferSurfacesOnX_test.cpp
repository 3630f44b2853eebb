// A written game moves pixels between byte buffers and a surface in a
// window on an X server of its own: it reads back a surface cleared red,
// writes green bytes into it, reads them back unchanged, and draws the
// surface, which the screen then shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Call;
using script::Do;
using script::Push;
using script::Set;

constexpr const char* kFixed = "0";
constexpr const char* kU32 = "5";
constexpr const char* kU16 = "3";
constexpr const char* kGreenPair = "65280";  // as u16 items: the bytes 00 FF 00 FF, opaque green as B, G, R, A
constexpr const char* kRedBgr = "255";

std::string FirstStep() {
    return Set("self.s", "surface_create", {"8", "8"}) + Do("surface_set_target", {"self.s"}) +
           Do("draw_clear", {kRedBgr}) + Do("surface_reset_target", {}) +
           Set("self.red", "buffer_create", {"256", kFixed, "1"}) +
           Do("buffer_get_surface", {"self.red", "self.s", "0", "0", "0"}) +
           PrintLine("red", {Call("buffer_peek", {"self.red", "0", kU32}), Call("buffer_peek", {"self.red", "252", kU32})}) +
           Set("self.green", "buffer_create", {"256", kFixed, "1"}) +
           Do("buffer_fill", {"self.green", "0", kU16, kGreenPair, "256"}) +
           Do("buffer_set_surface", {"self.green", "self.s", "0", "0", "0"}) +
           Set("self.back", "buffer_create", {"256", kFixed, "1"}) +
           Do("buffer_get_surface", {"self.back", "self.s", "0", "0", "0"}) +
           PrintLine("round", {Call("buffer_md5", {"self.green", "0", "256"}), Call("buffer_md5", {"self.back", "0", "256"})}) +
           // Rows 4 bytes apart: 8 rows of 32 bytes need 284 bytes, more than the buffer holds.
           Do("buffer_get_surface", {"self.back", "self.s", "0", "0", "4"}) +
           PrintLine("short", {Call("buffer_md5", {"self.back", "0", "256"})});
}

std::string DrawSurface() {
    return "push.v self s\npush.d 0\nset.d.v ge\nbf noSurface\n" +
           Do("draw_surface_stretched", {"self.s", "0", "0", "64", "64"}) + "noSurface:\n";
}

std::vector<uint8_t> SurfaceGame() {
    const std::vector<ScriptedObject> objects = {
        {"oSurface", true,
         {{0, 0, "push.d 0\npop.v.d self steps\npush.d -1\npop.v.d self s\n"},
          {3, 0, OnFirstStep(FirstStep()) + CountStepsAndEndAt(90)},
          {8, 0, DrawSurface()}}}};
    return OneInstanceGameOnX("rmSurface", objects, {{"steps", -1}});
}

TEST(BufferSurfacesOnX, PixelsMoveBetweenBuffersAndASurfaceThatIsDrawn) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, SurfaceGame(), [&](Display* display, int left, int top) {
        char line[160];
        std::snprintf(line, sizeof line, "%06X %06X %06X", ScreenPixel(display, left + 5, top + 5),
                      ScreenPixel(display, left + 60, top + 60), ScreenPixel(display, left + 70, top + 70));
        seen = line;
        return ShowsAt(display, left, top, {{5, 5}, {60, 60}}, 0x00FF00) &&
               ShowsAt(display, left, top, {{70, 70}, {200, 20}}, 0x000000);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << "\n" << run.output;
    // Opaque red read back as the bytes B, G, R, A.
    EXPECT_NE(run.output.find("red 4294901760 4294901760\n"), std::string::npos) << run.output;
    const auto round = PrintedRows(run.output, "round");
    ASSERT_EQ(round.size(), 1u) << run.output;
    ASSERT_EQ(round[0].size(), 2u);
    EXPECT_EQ(round[0][0], "5bcaf7a44d281f86b57fc3b26b52d538");  // 64 x 00 FF 00 FF
    EXPECT_EQ(round[0][1], round[0][0]);
    EXPECT_EQ(PrintedRows(run.output, "short"), round.size() ? std::vector<std::vector<std::string>>{{round[0][1]}}
                                                              : std::vector<std::vector<std::string>>{});
}

}  // namespace
