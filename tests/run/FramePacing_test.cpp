// The frame clock as a game sees it, run by the real program: a late frame
// starts the next period where it ended instead of hurrying to catch up, and
// `fps` and `fps_real` agree with the rate the game measures with
// current_time. Every figure is compared with another of the same run or is
// a bound a busy machine cannot break (it only makes frames longer).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/WrittenGame.h"

namespace {

// Code that spins until current_time is `milliseconds` past its value on
// entry; `label` keeps the loop's label apart from others in the unit.
std::string Burn(int milliseconds, const std::string& label) {
    return "push.v self current_time\npop.v.v self burnStart\n" + label +
           ":\npush.v self current_time\npush.v self burnStart\nsub.v.v\npush.d " + std::to_string(milliseconds) +
           "\nset.d.v lt\nbt " + label + "\n";
}

// A plain game at room speed 60 whose one object runs the step code given.
WrittenGame OneObjectAtSixty(const std::string& step) {
    WrittenGame game;
    // A small window keeps each frame's drawing cheap on a busy machine.
    game.header.windowWidth = game.header.windowHeight = 64;
    game.builtinVariables = {"current_time", "fps", "fps_real"};
    WrittenObject clock;
    clock.record.name = "oClock";
    clock.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, step}};
    game.objects = {clock};
    RoomRecord room;
    room.name = "rmClock";
    room.speed = 60;
    room.width = room.height = 64;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

constexpr int kStallStep = 10, kStallMilliseconds = 500, kStepsAfterStall = 30;

// Prints current_time at the start of every step and stalls once, in step 10.
WrittenGame StallsOnce() {
    const std::string stall = "push.v self steps\npush.d " + std::to_string(kStallStep) + "\nset.d.v eq\nbf noStall\n" +
                              Burn(kStallMilliseconds, "stalling") + "noStall:\n";
    return OneObjectAtSixty(CountStepsAndEndAt(kStallStep + kStepsAfterStall + 5) +
                            PrintLine("t", {"push.v self current_time"}) + stall);
}

TEST(FramePacing, AStallIsNotMadeUpByHurriedSteps) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(StallsOnce().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::vector<double> times = PrintedNumbers(run.output, "t");
    ASSERT_GE(times.size(), size_t(kStallStep + kStepsAfterStall + 1)) << run.output;
    // times[i] is the start of step i + 1: the stall runs in times[9]'s step.
    const double afterStall = times[kStallStep];
    EXPECT_GE(afterStall - times[kStallStep - 1], kStallMilliseconds) << run.output;
    // Thirty periods of 1/60 s follow the stall: 500 ms, never fewer.
    EXPECT_GE(times[kStallStep + kStepsAfterStall] - afterStall, 400) << run.output;
}

constexpr int kBurnMilliseconds = 25, kBurnSteps = 160;

// Each step prints current_time, fps and fps_real as it begins, then spins
// 25 ms, longer than the period.
WrittenGame BurnsEachStep() {
    return OneObjectAtSixty(CountStepsAndEndAt(kBurnSteps) +
                            PrintLine("f", {"push.v self current_time", "push.v self fps", "push.v self fps_real"}) +
                            Burn(kBurnMilliseconds, "burning"));
}

struct Row {
    double time, fps, fpsReal;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

TEST(FramePacing, FpsAndFpsRealAgreeWithTheRateTheGameMeasures) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(BurnsEachStep().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    std::vector<Row> rows;
    std::map<long, int> stepsInSecond;  // by whole second of current_time
    for (const auto& row : PrintedRows(run.output, "f")) {
        ASSERT_EQ(row.size(), 3u) << run.output;
        rows.push_back({std::stod(row[0]), std::stod(row[1]), std::stod(row[2])});
        ++stepsInSecond[long(rows.back().time) / 1000];
    }
    ASSERT_GE(rows.size(), 2u) << run.output;

    // fps changes at the first frame of each second to the frames of the
    // second before: compare it with the steps the game saw in that second
    // (the first, partly run second aside). The clock is read a moment apart
    // at the frame's start and in the step, so a frame may fall either side.
    const long firstSecond = long(rows.front().time) / 1000;
    int compared = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const long second = long(rows[i].time) / 1000, before = long(rows[i - 1].time) / 1000;
        if (second != before + 1 || before <= firstSecond) continue;
        const double counted = stepsInSecond[before];
        EXPECT_NEAR(rows[i].fps, counted, std::max(2.0, counted / 4)) << "second " << before << "\n" << run.output;
        ++compared;
    }
    EXPECT_GE(compared, 2) << run.output;

    // fps_real follows each frame's own time, 25 ms of spin and more.
    const double measured = double(rows.size() - 1) * 1000.0 / (rows.back().time - rows.front().time);
    std::vector<double> fpsReal;
    for (size_t i = 1; i < rows.size(); ++i) fpsReal.push_back(rows[i].fpsReal);
    EXPECT_GE(Median(fpsReal), measured / 2) << run.output;
    // No frame is shorter than the spin (24 ms by a millisecond clock).
    EXPECT_LE(*std::max_element(fpsReal.begin(), fpsReal.end()), 1000.0 / (kBurnMilliseconds - 1)) << run.output;
}

}  // namespace
