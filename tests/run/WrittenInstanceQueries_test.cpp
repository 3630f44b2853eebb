// A written game run by the program: within one step, instances that were
// just activated or changed into an object are found by the instance
// built-ins as `with` and instance_number see them, and the shape queries
// answer the first of several that qualify.
#include <gtest/gtest.h>

#include "support/WrittenGame.h"

namespace {

// Objects: 0 oA (at x 10 and 20), 1 oB (at x 100 and 200), 2 oControl.
// Creation deactivates oB; the first step activates it again, changes both
// oA into oB, and sums instance_find(oB, i).x for i below
// instance_number(oB), then asks the other instance built-ins.
const char* const kControlCreate = R"(
    pushi 1
    conv.i.v
    call.i instance_deactivate_object 1
    popz.v
)";

const char* const kControlStep = R"(
    pushi 1
    conv.i.v
    call.i instance_activate_object 1
    popz.v
    pushi 0
    pushenv changed
changing:
    pushi 0
    conv.i.v
    pushi 1
    conv.i.v
    call.i instance_change 2
    popz.v
changed:
    popenv changing
    push.d 0
    pop.v.d self i
    push.d 0
    pop.v.d self sum
loop:
    push.v self i
    pushi 1
    conv.i.v
    call.i instance_number 1
    set.v.v lt
    bf summed
    push.v self sum
    push.v self i
    pushi 1
    conv.i.v
    call.i instance_find 2
    conv.v.i
    push.v stack x
    add.v.v
    pop.v.v self sum
    push.v self i
    push.d 1
    add.d.v
    pop.v.v self i
    b loop
summed:
    push.s "found "
    conv.s.v
    push.v self i
    call.i string 1
    add.v.v
    push.s " at "
    conv.s.v
    add.v.v
    push.v self sum
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "exists "
    conv.s.v
    pushi 1
    conv.i.v
    call.i instance_exists 1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "fourth "
    conv.s.v
    pushi 3
    conv.i.v
    pushi 1
    conv.i.v
    call.i instance_find 2
    conv.v.i
    push.v stack x
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    pushi 1
    conv.i.v
    call.i instance_destroy 1
    popz.v
    call.i game_end 0
    popz.v
)";

// Destroy: each destroyed instance says where it was.
const char* const kBDestroy = R"(
    push.s "destroyed "
    conv.s.v
    push.v self x
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
)";

std::vector<uint8_t> QueryGame() {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 16;
    header.lastInstanceId = 100005;
    header.roomOrder = {0};
    WriteChunk_GEN8(w, header);
    const std::vector<ScriptedObject> objects = {
        {"oA", true, {{1, 0, kBDestroy}}},
        {"oB", true, {{1, 0, kBDestroy}}},
        {"oControl", false, {{0, 0, kControlCreate}, {3, 0, kControlStep}}},
    };
    RoomRecord room;
    room.name = "rmQueries";
    room.instances = {{10, 0, 0, 100001}, {20, 0, 0, 100002}, {100, 0, 1, 100003}, {200, 0, 1, 100004},
                      {0, 0, 2, 100005}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {{"x", WRITTEN_BUILTIN}});
}

TEST(WrittenInstanceQueries, ChangedAndActivatedInstancesAreFoundInTheSameStep) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(QueryGame());
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // instance_number counts the changed pair; instance_find meets them
    // first, then the activated pair; all four are destroyed.
    EXPECT_NE(run.output.find("found 2 at 30\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("exists 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("fourth 200\n"), std::string::npos) << run.output;
    for (const char* line : {"destroyed 10\n", "destroyed 20\n", "destroyed 100\n", "destroyed 200\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << " missing from\n" << run.output;
}

// Pushes the numbers as arguments of a built-in call, the last first.
std::string Call(const std::string& name, const std::vector<double>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += "push.d " + std::to_string(*a) + "\nconv.d.v\n";
    return code + "call.i " + name + " " + std::to_string(args.size());
}

// A game with the 16 x 16 box sprite sBox and the built-in x.
WrittenGame BoxGame() {
    WrittenGame game;
    game.builtinVariables = {"x"};
    game.sprites.push_back({.name = "sBox", .width = 16, .height = 16, .bboxRight = 15, .bboxBottom = 15,
                            .precise = false, .pageEntryOffsets = {0}, .masks = {std::vector<uint8_t>(256, 1)}});
    return game;
}

// An object showing sBox.
WrittenObject BoxObject(const char* name, int32_t depth = 0) {
    WrittenObject object;
    object.record.name = name;
    object.record.spriteWord = 0;
    object.record.depth = depth;
    return object;
}

// Code that sets the x of the instance of that id.
std::string MoveTo(int id, double x) {
    const std::string n = std::to_string(id);
    return "push.i " + n + "\npushenv moved" + n + "\nmoving" + n + ":\npush.d " + std::to_string(x) +
           "\npop.v.d self x\nmoved" + n + ":\npopenv moving" + n + "\n";
}

// Objects: 0 oA (ids 100001 at 100 and 100003 at 140), 1 oB (100002 at
// 104), 2 oControl (100004, far away), all 16 x 16 boxes at one depth, so
// room order is a, b, a. In its step the control moves 100003 onto the
// other two, asks, moves 100001 away, and asks again.
WrittenGame SeveralQualify() {
    WrittenGame game = BoxGame();
    const std::vector<double> line = {90, 90, 130, 130};
    auto ask = [&](const char* when) {
        std::string code;
        for (double target : {-3.0, 0.0, 1.0}) {
            std::vector<double> lineArgs = line;
            lineArgs.insert(lineArgs.end(), {target, 0, 1});
            code += PrintLine(std::string(when) + "place", {Call("instance_place", {108, 108, target})}) +
                    PrintLine(std::string(when) + "line", {Call("collision_line", lineArgs)});
        }
        return code;
    };
    WrittenObject control = BoxObject("oControl");
    control.events = {{3, 0, MoveTo(100003, 108) + ask("") + MoveTo(100001, 500) + ask("after ") +
                                 "call.i game_end 0\npopz.v\n"}};
    game.objects = {BoxObject("oA"), BoxObject("oB"), control};
    RoomRecord room;
    room.name = "rmSeveral";
    room.instances = {{100, 100, 0, 100001}, {104, 104, 1, 100002}, {140, 100, 0, 100003}, {400, 400, 2, 100004}};
    game.rooms = {room};
    return game;
}

// Where several instances qualify the answer is the first in room order
// (or in the object's order), an instance moved in this step included.
TEST(WrittenInstanceQueries, SeveralQualifyingAnswerTheFirstInRoomOrder) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(SeveralQualify().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    using Ids = std::vector<double>;
    EXPECT_EQ(PrintedNumbers(run.output, "place"), (Ids{100001, 100001, 100002})) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "line"), (Ids{100001, 100001, 100002})) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "after place"), (Ids{100002, 100003, 100002})) << run.output;
    EXPECT_EQ(PrintedNumbers(run.output, "after line"), (Ids{100002, 100003, 100002})) << run.output;
}

// Objects: oA (depth 0) ids 100001-100010 at x 100, 102 ... 118, y 100; oB
// (depth -1) ids 100011-100020 at the same x, y 104; oControl far away.
// Room order puts oB first, by depth. Each query is asked six times in a
// step: the first ones scan (every instance still waits to be filed), the
// rest search the query tree; all must answer the same. Then the first of
// each object moves away, and the queries are asked again.
WrittenGame Crowd() {
    WrittenGame game = BoxGame();
    const std::pair<const char*, double> targets[] = {{"all", -3}, {"oA", 0}, {"oB", 1}};
    auto ask = [&](const std::string& when) {
        std::string code;
        for (int round = 0; round < 6; ++round) {
            for (const auto& [name, target] : targets) {
                const std::string tag = when + name;
                code += PrintLine(tag + " place", {Call("instance_place", {118, 100, target})}) +
                        PrintLine(tag + " line", {Call("collision_line", {90, 108, 200, 108, target, 0, 1})}) +
                        PrintLine(tag + " point", {Call("collision_point", {120, 110, target, 0, 0})});
            }
        }
        return code;
    };
    WrittenObject control = BoxObject("oControl");
    control.events = {{3, 0, ask("") + MoveTo(100011, 500) + MoveTo(100001, 500) + ask("after ") +
                                 "call.i game_end 0\npopz.v\n"}};
    game.objects = {BoxObject("oA"), BoxObject("oB", -1), control};
    RoomRecord room;
    room.name = "rmCrowd";
    for (int k = 0; k < 10; ++k) room.instances.push_back({100 + 2 * k, 100, 0, 100001 + k});
    for (int k = 0; k < 10; ++k) room.instances.push_back({100 + 2 * k, 104, 1, 100011 + k});
    room.instances.push_back({700, 700, 2, 100021});
    game.rooms = {room};
    return game;
}

// In a crowd, asked again and again and after moves, every query answers
// the first that qualifies in room order or in the object's order.
TEST(WrittenInstanceQueries, InACrowdEveryAskingAnswersTheFirstInOrder) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(Crowd().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const struct {
        const char* tag;
        double first;
    } expected[] = {
        {"all place", 100013},       {"oA place", 100003},       {"oB place", 100013},
        {"all line", 100011},        {"oA line", 100001},        {"oB line", 100011},
        {"all point", 100014},       {"oA point", 100004},       {"oB point", 100014},
        {"after all place", 100013}, {"after oA place", 100003}, {"after oB place", 100013},
        {"after all line", 100012},  {"after oA line", 100002},  {"after oB line", 100012},
        {"after all point", 100014}, {"after oA point", 100004}, {"after oB point", 100014},
    };
    for (const auto& e : expected)
        EXPECT_EQ(PrintedNumbers(run.output, e.tag), std::vector<double>(6, e.first)) << e.tag << "\n" << run.output;
}

}  // namespace
