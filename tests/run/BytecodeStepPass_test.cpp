// The Step events of a pass run their bytecode straight from the walk, and a
// stored int32 or double goes straight into the instance's cell: what the
// code sees and stores must be what a handler run the long way sees and
// stores, for a game run whole by the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

std::string Sum(const std::string& a, const std::string& b) { return a + "\n" + b + "\nadd.v.v"; }
std::string TypeOf(const std::string& value) { return Builtin("typeof", {value}); }

// Jumps past `to` unless the instance variable equals the number.
std::string SkipUnless(const std::string& name, double number, const std::string& to) {
    return Self(name) + "\n" + Number(number) + "\nset.v.v eq\nbf " + to + "\n";
}

std::string WalkerCreate() { return Store(Number(0), "frames") + Store(Text("text"), "s"); }

// Stores an int32 over an unset variable, a double, and an int32 over a
// string, then prints the event state and the stored values; the first
// instance makes another in the first frame, which steps from the next one.
std::string WalkerStep() {
    std::string code = Store(Sum(Self("frames"), Number(1)), "frames");
    code += "push.i 7\npop.v.i self n\npush.d 2.5\npop.v.d self d\npush.i 3\npop.v.i self s\n";
    code += PrintLine("step", {Self("frames"), Self("id"), Self("event_type"), Self("event_number"),
                               Self("event_object"), Self("object_index"), TypeOf(Self("n")), TypeOf(Self("s")),
                               Sum(Self("n"), Self("d"))});
    code += SkipUnless("id", 100001, "done") + SkipUnless("frames", 1, "done");
    code += Drop(Builtin("instance_create", {Number(0), Number(0), Number(0)}));
    return code + "done:\n";
}

// Ends the game in the End Step of the second frame, after printing the
// event state that pass sees.
std::string ClockEndStep() {
    std::string code = Store(Sum(Self("ticks"), Number(1)), "ticks");
    code += PrintLine("end", {Self("event_type"), Self("event_number"), Self("event_object")});
    code += SkipUnless("ticks", 2, "going") + Drop(Builtin("game_end", {}));
    return code + "going:\n";
}

WrittenGame StepPassGame() {
    WrittenGame game = OneInstanceGame("");
    game.header.optionFlags = 0;
    game.header.lastInstanceId = 100004;
    game.builtinVariables = {"id", "event_type", "event_number", "event_object", "object_index"};
    WrittenObject& walker = game.objects[0];
    walker.record.name = "oWalker";
    walker.events = {{0, 0, WalkerCreate()}, {3, 0, WalkerStep()}};
    WrittenObject child;
    child.record.name = "oChild";
    child.record.parent = 0;  // its Create and Step are the walker's
    WrittenObject clock;
    clock.record.name = "oClock";
    clock.events = {{0, 0, Store(Number(0), "ticks")}, {3, 2, ClockEndStep()}};
    game.objects.push_back(child);
    game.objects.push_back(clock);
    game.rooms[0].instances = {{0, 0, 0, 100001}, {0, 0, 0, 100002}, {0, 0, 1, 100003}, {0, 0, 2, 100004}};
    return game;
}

std::vector<std::string> SortedRows(const std::string& output, const std::string& tag) {
    std::vector<std::string> rows;
    for (const auto& row : PrintedRows(output, tag)) {
        std::string line;
        for (const std::string& word : row) line += (line.empty() ? "" : " ") + word;
        rows.push_back(line);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(BytecodeStepPass, EventsSeeTheirStateAndStoreRealsAsTheLongWayDoes) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(StepPassGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    // frames, id, event type and number, the object whose handler runs, the
    // instance's object, the kinds stored into n and s, and n + d. The
    // instance made in the first frame steps only in the second.
    const std::vector<std::string> steps = {
        "1 100001 3 0 0 0 number number 9.50", "1 100002 3 0 0 0 number number 9.50",
        "1 100003 3 0 0 1 number number 9.50", "1 100005 3 0 0 0 number number 9.50",
        "2 100001 3 0 0 0 number number 9.50", "2 100002 3 0 0 0 number number 9.50",
        "2 100003 3 0 0 1 number number 9.50",
    };
    EXPECT_EQ(SortedRows(run.output, "step"), steps) << run.output;
    // The state the Step pass set is gone by the End Step.
    EXPECT_EQ(SortedRows(run.output, "end"), (std::vector<std::string>{"3 2 2", "3 2 2"})) << run.output;
}

}  // namespace
