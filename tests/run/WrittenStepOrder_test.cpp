// A written game run by the program: the step event walks many instances of
// one object in the order they were made, well past the few the walk fetches
// ahead, and an instance destroyed ahead of the walk by an earlier one's step
// misses its step while one made during the walk waits for the next step.
#include <gtest/gtest.h>

#include <string>

#include "support/WrittenGame.h"

namespace {

constexpr int kInstances = 20;
constexpr int kFirstId = 100001;
constexpr int kDestroyedX = 150;  // the sixteenth instance

// oA's step: the instance at x 10 destroys the one at kDestroyedX and makes
// one at x 999 once; every instance then prints its x.
std::string StepCode() {
    return R"(
    push.v self x
    push.d 10
    set.d.v eq
    bf printing
    push.v global done
    push.d 0
    set.d.v eq
    bf printing
    push.d 1
    pop.v.d global done
    push.d )" + std::to_string(kFirstId + kDestroyedX / 10 - 1) +
           R"(
    conv.d.v
    call.i instance_destroy 1
    popz.v
    push.d 0
    conv.d.v
    push.d 0
    conv.d.v
    push.d 999
    conv.d.v
    call.i instance_create 3
    popz.v
printing:
    push.s "step "
    conv.s.v
    push.v self x
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
)";
}

// oControl's create clears the flag; its end step ends the game on the
// second step.
const char* const kControlCreate = R"(
    push.d 0
    pop.v.d global done
    push.d 0
    pop.v.d global steps
)";
const char* const kControlEndStep = R"(
    push.v global steps
    push.d 1
    add.d.v
    pop.v.v global steps
    push.s "end step"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.v global steps
    push.d 2
    set.d.v ge
    bf going
    call.i game_end 0
    popz.v
going:
)";

std::vector<uint8_t> StepOrderGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.lastInstanceId = kFirstId + kInstances;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::string step = StepCode();
    const std::vector<ScriptedObject> objects = {
        {"oA", false, {{3, 0, step.c_str()}}},
        {"oControl", false, {{0, 0, kControlCreate}, {3, 2, kControlEndStep}}},
    };
    RoomRecord room;
    room.name = "rmSteps";
    for (int i = 0; i < kInstances; ++i) room.instances.push_back({10 * (i + 1), 0, 0, kFirstId + i});
    room.instances.push_back({0, 0, 1, kFirstId + kInstances});
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room},
                             {{"x", WRITTEN_BUILTIN}, {"done", WRITTEN_GLOBAL}, {"steps", WRITTEN_GLOBAL}});
}

// The step lines between two markers of the output.
std::string Between(const std::string& text, size_t from, const std::string& until) {
    const size_t end = text.find(until, from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(WrittenStepOrder, ManyInstancesStepInOrderAndDestroyedOnesAheadAreSkipped) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(StepOrderGame());
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    std::string first;
    for (int i = 1; i <= kInstances; ++i)
        if (10 * i != kDestroyedX) first += "step " + std::to_string(10 * i) + "\n";
    const std::string second = first + "step 999\n";
    const size_t firstStep = run.output.find("step 10\n");
    ASSERT_NE(firstStep, std::string::npos) << run.output;
    EXPECT_EQ(Between(run.output, firstStep, "end step"), first);
    const size_t secondStep = run.output.find("end step\n", firstStep) + 9;
    EXPECT_EQ(Between(run.output, secondStep, "end step"), second);
}

}  // namespace
