// A written game run by the program: within one step, instances that were
// just activated or changed into an object are found by the instance
// built-ins as `with` and instance_number see them.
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

}  // namespace
