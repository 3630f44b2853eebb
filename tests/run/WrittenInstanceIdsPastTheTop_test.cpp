// A written game whose header's last instance id lies 647 below the largest
// 32-bit integer makes 1,000 instances: the counter hands out ids up to one
// below that integer, then ids no instance or room record holds, so every id
// stays positive and unique and the last instance is found by id, reached by
// `with` and read.
#include <gtest/gtest.h>

#include <string>

#include "support/ScriptCalls.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using objcode::Printed;

constexpr int kControlId = 100001;
constexpr int kMade = 1000;

std::string ControlCreate() {
    using script::Call;
    using script::Do;
    using script::Set;
    return Set("global.m", "ds_map_create", {}) + "push.d 0\npop.v.d global i\n" +
           "loop:\npush.v global i\npush.d " + std::to_string(kMade) + "\nset.d.v lt\nbf made\n" +
           Set("global.last", "instance_create", {"0", "0", "1"}) +
           // A repeated id or one not above 0 is printed.
           Call("ds_map_exists", {"global.m", "global.last"}) + "conv.v.b\nbf fresh\n" +
           PrintLine("repeated", {"push.v global last"}) + "fresh:\n" +
           "push.v global last\npush.d 0\nset.d.v gt\nbt positive\n" + PrintLine("notPositive", {"push.v global last"}) +
           "positive:\n" + Do("ds_map_add", {"global.m", "global.last", "1"}) +
           "push.v global i\npush.d 1\nadd.d.v\npop.v.v global i\nb loop\nmade:\n" +
           PrintLine("ids", {Call("ds_map_size", {"global.m"}), Call("instance_number", {"1"}),
                             Call("instance_exists", {"global.last"})}) +
           PrintLine("last", {"push.v global last"}) +
           "push.v global last\nconv.v.i\npushenv withEnd\nwithBody:\n" + PrintLine("reached", {"push.v self v"}) +
           "withEnd:\npopenv withBody\n" + Do("game_end", {});
}

std::vector<uint8_t> IdsGame() {
    ImageWriter w;
    const HeaderRecord header = WriteGameHeader(w, 2147483000);
    const std::string control = ControlCreate();
    const char* const made = "push.d 7\npop.v.d self v\n";
    RoomRecord room;
    room.name = "rmIds";
    room.instances.push_back({0, 0, 0, kControlId});
    return FinishWrittenGame(w, header.bytecodeVersion,
                             {{"oControl", false, {{0, 0, control.c_str()}}}, {"oMade", false, {{0, 0, made}}}},
                             {room}, {{"m", WRITTEN_GLOBAL}, {"i", WRITTEN_GLOBAL}, {"last", WRITTEN_GLOBAL}});
}

TEST(WrittenInstanceIdsPastTheTop, IdsStayPositiveAndUniquePastTheLargestInteger) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(IdsGame());
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedRows(run.output, "repeated").size(), 0u) << run.output;
    EXPECT_EQ(PrintedRows(run.output, "notPositive").size(), 0u) << run.output;
    EXPECT_EQ(Printed(run.output, "ids"), "1000 1000 1") << run.output;
    // 646 ids from the counter (up to 2147483646), then the longest free run,
    // which starts past the placed instance.
    EXPECT_EQ(Printed(run.output, "last"), std::to_string(kControlId + 1 + (kMade - 646) - 1)) << run.output;
    EXPECT_EQ(Printed(run.output, "reached"), "7") << run.output;
}

}  // namespace
