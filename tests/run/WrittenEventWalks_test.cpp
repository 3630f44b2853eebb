// Written games run by the program: the whole-room walks of game start, room
// start, room end and game end reach the instances that were there when the
// walk began. An instance a handler makes, of its own object or of another
// with the same event, waits for the next walk, so a self-making handler
// ends its walk and a self-making game end still lets the game quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

constexpr int kFirstId = 100001;
// Past this many instances of an object no handler makes more: a walk that
// took its new instances in would stop there, not run for ever.
constexpr int kGuard = 40;

struct WalkEvent {
    const char* name;
    const char* tag;
    int32_t subtype;  // of the other events
};
constexpr WalkEvent kEvents[] = {
    {"game start", "GameStart", 2}, {"room start", "RoomStart", 4}, {"room end", "RoomEnd", 5}, {"game end", "GameEnd", 3}};

// Prints "<tag> <id>", then makes an instance of object `made` (an index)
// while it has fewer than kGuard.
std::string Handler(const std::string& tag, int made) {
    using script::Call;
    using script::Do;
    std::string code = "push.s \"" + tag + " \"\nconv.s.v\n" + Call("string", {"self.id"}) +
                       "add.v.v\ncall.i show_debug_message 1\npopz.v\n";
    if (made < 0) return code;
    const std::string object = std::to_string(made);
    return code + Call("instance_number", {object}) + "push.d " + std::to_string(kGuard) +
           "\nset.d.v lt\nbf done\n" + Do("instance_create", {"0", "0", object}) + "done:\n";
}

// Object 0, oA, makes an instance of `made` in the event; object 1, oB, has
// the event too and only prints; object 2 ends the game in its first step,
// which runs room end and then game end.
std::vector<uint8_t> WalkGame(int32_t subtype, int creators, int made) {
    ImageWriter w;
    const HeaderRecord header = WriteGameHeader(w, kFirstId + 9);
    const std::string a = Handler("A", made), b = Handler("B", -1);
    const std::string end = script::Do("game_end", {});
    const std::vector<ScriptedObject> objects = {
        {"oA", false, {{7, subtype, a.c_str()}}},
        {"oB", false, {{7, subtype, b.c_str()}}},
        {"oControl", false, {{3, 0, end.c_str()}}},
    };
    RoomRecord room;
    room.name = "rmWalks";
    for (int i = 0; i < creators; ++i) room.instances.push_back({10 * i, 0, 0, kFirstId + i});
    room.instances.push_back({0, 0, 2, kFirstId + 8});
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"id", WRITTEN_BUILTIN}});
}

// The lines of the output that begin with the tag.
std::vector<std::string> Tagged(const std::string& output, const std::string& tag) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        const std::string line = output.substr(at, end - at);
        if (line.rfind(tag + " ", 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> Ids(const std::string& tag, int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(tag + " " + std::to_string(kFirstId + i));
    return lines;
}

struct WalkCase {
    const char* what;
    int creators;  // placed instances of oA
    int made;      // the object oA's handler makes
};
constexpr WalkCase kCases[] = {
    {"two instances making their own object", 2, 0},
    {"three instances making their own object", 3, 0},
    {"one instance making another object with the event", 1, 1},
    {"two instances making another object with the event", 2, 1},
};

class WrittenEventWalks : public ::testing::TestWithParam<WalkEvent> {};

TEST_P(WrittenEventWalks, InstancesMadeDuringTheWalkWaitForTheNextOne) {
    const WalkEvent& event = GetParam();
    for (const WalkCase& walk : kCases) {
        SCOPED_TRACE(std::string(event.name) + ": " + walk.what);
        GameFolder folder;
        const GameFolder::Result run =
            folder.Run(WalkGame(event.subtype, walk.creators, walk.made), "", "timeout -s KILL 300");
        // A self-making game end lets the game quit like any other.
        EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
        EXPECT_EQ(Tagged(run.output, "A"), Ids("A", walk.creators)) << run.output;
        EXPECT_EQ(Tagged(run.output, "B"), std::vector<std::string>{}) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Events, WrittenEventWalks, ::testing::ValuesIn(kEvents),
                         [](const ::testing::TestParamInfo<WalkEvent>& info) { return info.param.tag; });

}  // namespace
