// A written game draws into a surface from its Draw GUI event, in a window on
// an X server of its own: resetting the target brings the GUI view back (a
// GUI half the window's size, so drawn at twice the scale), not the room's.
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

constexpr int kDrawEvent = 8, kDrawGui = 64;
constexpr const char* kRedBgr = "255";
constexpr const char* kGreenBgr = "65280";

std::string Create() {
    return "push.d 0\npop.v.d self steps\npush.d -1\npop.v.d self s\n" +
           Do("display_set_gui_size", {"160", "120"});
}

// A surface round trip, then a 20 x 20 GUI square: 40 x 40 pixels in the GUI view.
std::string DrawGui() {
    return "push.v self s\npush.d 0\nset.d.v ge\nbf noSurface\n" + Do("surface_set_target", {"self.s"}) +
           Do("draw_clear", {kRedBgr}) + Do("surface_reset_target", {}) + Do("draw_set_colour", {kGreenBgr}) +
           Do("draw_rectangle", {"0", "0", "20", "20", "0"}) + "noSurface:\n";
}

std::vector<uint8_t> GuiSurfaceGame() {
    const std::vector<ScriptedObject> objects = {
        {"oGui", true,
         {{0, 0, Create()},
          {3, 0, OnFirstStep(Set("self.s", "surface_create", {"8", "8"})) + CountStepsAndEndAt(90)},
          {kDrawEvent, kDrawGui, DrawGui()}}}};
    return OneInstanceGameOnX("rmGui", objects, {{"steps", -1}});
}

TEST(GuiSurfaceOnX, ResettingASurfaceTargetInTheGuiPassKeepsTheGuiView) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    std::string seen;
    const RunResult run = RunOnX(folder, GuiSurfaceGame(), [&](Display* display, int left, int top) {
        char line[160];
        std::snprintf(line, sizeof line, "%06X %06X %06X", ScreenPixel(display, left + 10, top + 10),
                      ScreenPixel(display, left + 35, top + 35), ScreenPixel(display, left + 60, top + 60));
        seen = line;
        return ShowsAt(display, left, top, {{10, 10}, {35, 35}}, 0x00FF00) &&
               ShowsAt(display, left, top, {{60, 60}, {200, 20}}, 0x000000);
    });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << seen << "\n" << run.output;
}

}  // namespace
