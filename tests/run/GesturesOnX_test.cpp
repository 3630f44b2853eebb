// A newer-data game run by the program in a window on an X server of its
// own: a quick click on the window reaches the game as a tap gesture, with
// async_load holding the tap's map.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

#include "support/WrittenGameOnX.h"

namespace {

using namespace xrun;

constexpr int ROOM_WIDTH = 320, ROOM_HEIGHT = 240, CLICK_X = 100, CLICK_Y = 80;

std::string MapValue(const char* key) {
    return std::string("push.s \"") + key + "\"\nconv.s.v\npush.v self async_load\ncall.i ds_map_find_value 2";
}

std::vector<uint8_t> TapGame() {
    WrittenGame game;
    game.header.bytecodeVersion = 16;
    game.header.majorVersion = 2;
    game.header.windowWidth = ROOM_WIDTH;
    game.header.windowHeight = ROOM_HEIGHT;
    game.header.lastInstanceId = 100001;
    game.builtinVariables = {"async_load"};
    // The global tap prints its map and ends the game; the step ends it
    // anyway after ten seconds.
    const std::string tapped = PrintLine("tap", {MapValue("tapcount"), MapValue("rawposX"), MapValue("rawposY"),
                                                 MapValue("posX"), MapValue("touch")}) +
                               "call.i game_end 0\npopz.v\n";
    WrittenObject toucher;
    toucher.record.name = "oToucher";
    toucher.record.visible = false;
    toucher.record.typeCount = 15;  // up to the gesture events
    toucher.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, CountStepsAndEndAt(600)}, {13, 64, tapped}};
    game.objects = {toucher};
    RoomRecord room = OneInstanceLayerRoom("rmTouch", ROOM_WIDTH, ROOM_HEIGHT);
    room.speed = 60;
    game.rooms = {room};
    return game.Write();
}

TEST(GesturesOnX, AQuickClickIsATapWithItsMap) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    // Clicks until the game has ended (a click while it still loads is not seen).
    int clicks = 0;
    const RunResult run = RunOnX(folder, TapGame(), [&](Display* display, int left, int top) {
        if (++clicks > 40) return true;
        XTestFakeMotionEvent(display, -1, left + CLICK_X, top + CLICK_Y, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        return false;
    });
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto rows = PrintedRows(run.output, "tap");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", std::to_string(CLICK_X), std::to_string(CLICK_Y),
                                                 std::to_string(CLICK_X), "0"}));
}

}  // namespace
