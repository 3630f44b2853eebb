// Written games whose visible view gets a port of 0 x 0 in their second step,
// run in a window on an X server of their own: the view draws nothing while
// the frames go on (the GUI square keeps being drawn), whether it was the only
// view, which leaves the window colour, or a second one over a first, which
// leaves the first view's picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;
using script::Do;

constexpr int kDrawEvent = 8, kDrawGui = 64;
constexpr const char* kRedBgr = "255";
constexpr const char* kWhite = "16777215";
constexpr uint32_t kGreen = 0x00FF00;

// view_wport[view] = 0 and view_hport[view] = 0.
std::string EmptyPort(int view) {
    std::string code;
    for (const char* port : {"view_wport", "view_hport"})
        code += "push.d 0\npushi " + std::to_string(view) + "\npop.v.v self " + port + " []\n";
    return code;
}

// The room is green; a red square is drawn at (1000, 1000). View 0 shows the
// room's corner and view `zeroed` gets the empty port; with two views, view 1
// shows the red square over the whole window until then.
std::vector<uint8_t> ViewGame(int views, int zeroed) {
    ImageWriter w;
    const HeaderRecord header = WriteHeaderOnX(w);
    RoomRecord room;
    room.name = "rmViews";
    room.width = room.height = 2000;
    room.colour = kGreen;
    room.flags = 3;  // views, the view background cleared with the window colour (black)
    for (int v = 0; v < views; ++v) {
        RoomViewRecord& view = room.views[size_t(v)];
        view.visible = true;
        view.xview = view.yview = v == 0 ? 0 : 1000;
        view.wview = view.wport = 320;
        view.hview = view.hport = 240;
    }
    room.instances = {{0, 0, 0, 100001}};
    const std::string draw = Do("draw_set_colour", {kRedBgr}) + Do("draw_rectangle", {"1000", "1000", "1400", "1400", "0"});
    const std::string gui = Do("draw_set_colour", {kWhite}) + Do("draw_rectangle", {"0", "0", "20", "20", "0"});
    const std::string step = "push.v self steps\npush.d 1\nset.d.v eq\nbf later\n" + EmptyPort(zeroed) + "later:\n" +
                             CountStepsAndEndAt(90);
    const std::vector<ScriptedObject> objects = {
        {"oViews", true,
         {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, step}, {kDrawEvent, 0, draw}, {kDrawEvent, kDrawGui, gui}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room},
                             {{"view_wport", WRITTEN_BUILTIN}, {"view_hport", WRITTEN_BUILTIN}});
}

struct PortCase {
    const char* what;
    int views, zeroed;
    uint32_t shownAfter;  // at the window's middle and lower right
};
constexpr PortCase kCases[] = {
    {"the only view", 1, 0, 0x000000},
    {"a second view over the first", 2, 1, kGreen},
};

TEST(ZeroSizeViewPortOnX, AViewWithAnEmptyPortDrawsNothing) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    for (const PortCase& c : kCases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        std::string seen;
        const RunResult run = RunOnX(folder, ViewGame(c.views, c.zeroed), [&](Display* display, int left, int top) {
            char line[160];
            std::snprintf(line, sizeof line, "%06X %06X %06X", ScreenPixel(display, left + 10, top + 10),
                          ScreenPixel(display, left + 160, top + 120), ScreenPixel(display, left + 300, top + 220));
            seen = line;
            return ShowsAt(display, left, top, {{10, 10}}, 0xFFFFFF) &&
                   ShowsAt(display, left, top, {{160, 120}, {300, 220}}, c.shownAfter);
        });
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(run.shown) << seen << "\n" << run.output;
    }
}

}  // namespace
