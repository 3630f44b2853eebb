// The header's game speed paces a version-2 game: its frames, room_speed and
// the physics world all run at it, whatever the room's own speed says.
#include <gtest/gtest.h>

#include <cmath>

#include "support/WrittenGame.h"

namespace {

constexpr int kSteps = 600;
constexpr float kPixelsToMetres = 0.1f;
constexpr float kGravity = 10;  // metres per second squared

// A clock that prints the speed and the time every step and ends the game
// after 600 frames, and a ball falling freely beside it.
WrittenGame SixtyStepsASecond() {
    WrittenGame game;
    game.header.majorVersion = 2;
    game.header.gameSpeed = 60;
    // A small window keeps each frame's drawing cheap on a busy machine.
    game.header.windowWidth = game.header.windowHeight = 64;
    game.builtinVariables = {"room_speed", "current_time", "phy_linear_velocity_y", "fps"};
    game.sprites.push_back({.name = "sBall", .width = 16, .height = 16, .newerLayout = true});

    // The clock prints the time at its first and last steps, counts the
    // steps where room_speed was not 60 and keeps the highest frame rate the
    // runtime counted (printing little keeps frames cheap).
    const std::string printTime = PrintLine("t", {"push.v self current_time"});
    WrittenObject clock;
    clock.record.name = "oClock";
    clock.events = {{0, 0, "push.d 0\npop.v.d self steps\npush.d 0\npop.v.d self wrong\npush.d 0\npop.v.d self top\n"},
                    {3, 0,
                     "push.v self room_speed\npush.d 60\nset.d.v ne\nbf right\n"
                     "push.v self wrong\npush.d 1\nadd.d.v\npop.v.v self wrong\nright:\n"
                     "push.v self fps\npush.v self top\nset.v.v gt\nbf kept\npush.v self fps\npop.v.v self top\nkept:\n" +
                         OnFirstStep(printTime + PrintLine("speed", {"push.v self room_speed"}) +
                                     PrintLine("period", {"push.i 1\nconv.i.v\ncall.i game_get_speed 1"})) +
                         CountStepsAndEndAt(kSteps + 1, printTime + PrintLine("wrong", {"push.v self wrong"}) +
                                                            PrintLine("fps", {"push.v self top"}))}};
    WrittenObject ball;
    ball.record.name = "oBall";
    ball.record.spriteWord = 0;
    ball.record.usesPhysics = true;
    ball.record.shape = 0;
    ball.record.points = {{0, 0}, {8, 0}};
    ball.record.density = 1;
    ball.record.linearDamping = 0;
    ball.record.angularDamping = 0;
    ball.events = {{3, 0, PrintLine("vy", {Precise("push.v self phy_linear_velocity_y")})}};
    game.objects = {clock, ball};

    RoomRecord room;
    room.name = "rmFall";
    room.speed = 30;  // the header's speed rules a version-2 game
    room.width = room.height = 64;
    room.physics = true;
    room.gravityY = kGravity;
    room.pixelsToMetres = kPixelsToMetres;
    room.instances = {{0, 0, 0, 100001}, {32, 0, 1, 100002}};
    game.rooms = {room};
    return game;
}

TEST(GameSpeed, AVersionTwoGameRunsAtItsHeaderSpeed) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SixtyStepsASecond().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    EXPECT_EQ(PrintedNumbers(run.output, "speed"), std::vector<double>{60}) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "wrong"), std::vector<double>{0}) << "steps where room_speed was not 60";

    const std::vector<double> times = PrintedNumbers(run.output, "t");
    ASSERT_EQ(times.size(), 2u) << run.output;
    const double milliseconds = times.back() - times.front();
    // The pacing never runs ahead of 60 frames a second.
    EXPECT_GE(milliseconds, 9700) << "600 frames at 60 a second";
    // A machine too busy to give the sanitized program its frames makes it
    // fall behind the wall clock, so no wall-clock bound tells 60 from the
    // room's own 30 (a late frame starts the next one at once). The period
    // the loop paces to comes from the header's speed, and no second of the
    // run counted more than 60 frames.
    const std::vector<double> period = PrintedNumbers(run.output, "period");
    ASSERT_EQ(period.size(), 1u) << run.output;
    EXPECT_NEAR(period[0], 1000000.0 / 60, 0.01) << "microseconds a frame";
    const std::vector<double> rates = PrintedNumbers(run.output, "fps");
    ASSERT_EQ(rates.size(), 1u) << run.output;
    EXPECT_LE(rates[0], 61) << "frames counted in a second at 60 a second";

    // Box2D's step at 1/60 s: every frame adds gravity / 60 to the speed,
    // which the variable gives in pixels a second. The clock comes first and
    // ends the game before the ball's last step.
    const std::vector<double> speedsY = PrintedNumbers(run.output, "vy");
    ASSERT_EQ(speedsY.size(), (size_t)kSteps);
    const double perFrame = kGravity / 60 / kPixelsToMetres;
    for (size_t i = 1; i < speedsY.size(); ++i)
        ASSERT_NEAR(speedsY[i] - speedsY[i - 1], perFrame, perFrame * 1e-3) << "frame " << i;
    EXPECT_NEAR(speedsY.back(), speedsY.front() + (kSteps - 1) * perFrame, 0.5);
}

// A small game of one instance whose create event sets a speed (its steps
// counted from 0) and which ends at its third step, printing its steps after
// what atEnd prints.
GameFolder::Result RunThreeSteps(int majorVersion, const std::string& setSpeed, const std::string& atEnd) {
    WrittenGame game;
    game.header.majorVersion = majorVersion;
    game.header.gameSpeed = 60;
    game.header.windowWidth = game.header.windowHeight = 64;
    game.builtinVariables = {"room_speed"};
    WrittenObject speed;
    speed.record.name = "oSpeed";
    speed.events = {{0, 0, "push.d 0\npop.v.d self steps\n" + setSpeed},
                    {3, 0, CountStepsAndEndAt(3, atEnd + PrintLine("steps", {"push.v self steps"}))}};
    game.objects = {speed};
    RoomRecord room;
    room.name = "rmSpeed";
    room.width = room.height = 64;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return GameFolder().Run(game.Write());
}

// A fixed speed far from the usual ones still runs: below one frame a second
// each frame waits the loop's longest wait (its length, infinite at a
// truncated speed of 0, is bounded before it becomes whole microseconds),
// and the speed's whole-number readers (the loop, the frame timer) take a
// rate or period beyond any integer without overflowing.
TEST(GameSpeed, FarSpeedsRunTheirSteps) {
    const struct {
        const char* tag;
        const char* value;
        int type;  // 0: frames a second, 1: microseconds a frame
        double period;  // game_get_speed in microseconds, or -1 unchecked
    } cases[] = {
        {"half", "0.5", 0, 2000000},
        {"huge", "1e20", 0, -1},
        {"longFrames", "1e30", 1, -1},
    };
    for (const auto& c : cases) {
        const GameFolder::Result run =
            RunThreeSteps(2,
                          "push.i " + std::to_string(c.type) + "\nconv.i.v\npush.d " + c.value +
                              "\nconv.d.v\ncall.i game_set_speed 2\npopz.v\n",
                          PrintLine("period", {"push.i 1\nconv.i.v\ncall.i game_get_speed 1"}));
        ASSERT_EQ(run.exitCode, 0) << c.tag << "\n" << run.errors << run.output;
        EXPECT_EQ(PrintedNumbers(run.output, "steps"), std::vector<double>{3}) << c.tag << "\n" << run.output;
        if (c.period >= 0) {
            EXPECT_EQ(PrintedNumbers(run.output, "period"), std::vector<double>{c.period}) << c.tag << "\n" << run.output;
        }
    }
}

// A room speed of 2^31 or more, or an infinite one, is a speed like any
// other: only one that rounds below 1 is refused. Newer data keep it whole
// and run unthrottled; an older room holds the fastest whole number. The
// game reads it back and runs its steps.
TEST(GameSpeed, HugeRoomSpeedsAreAccepted) {
    const struct {
        const char* tag;
        const char* value;
        int majorVersion;
        double read;
    } cases[] = {
        {"twoTo31", "2147483648", 2, 2147483648.0},
        {"far", "1e20", 2, 1e20},
        {"infinite", "inf", 2, INFINITY},
        {"olderTwoTo31", "2147483648", 1, 2147483647.0},
        {"olderInfinite", "inf", 1, 2147483647.0},
    };
    for (const auto& c : cases) {
        const GameFolder::Result run =
            RunThreeSteps(c.majorVersion,
                          "push.d " + std::string(c.value) + "\npop.v.d self room_speed\n" +
                              PrintLine("speed", {"push.v self room_speed"}),
                          "");
        ASSERT_EQ(run.exitCode, 0) << c.tag << "\n" << run.errors << run.output;
        EXPECT_EQ(run.errors.find("room speed"), std::string::npos) << c.tag << "\n" << run.errors;
        EXPECT_EQ(PrintedNumbers(run.output, "speed"), std::vector<double>{c.read}) << c.tag << "\n" << run.output;
        EXPECT_EQ(PrintedNumbers(run.output, "steps"), std::vector<double>{3}) << c.tag << "\n" << run.output;
    }
}

}  // namespace
