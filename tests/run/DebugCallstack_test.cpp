// debug_get_callstack in a game run by the real program: the chain of
// built-ins a script runs inside, innermost first, then a 0.
#include <gtest/gtest.h>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

// oOuter's create event calls scr_outer, which creates an oInner; its
// create event calls scr_inner, which prints the call stack and ends the game.
WrittenGame NestedScriptsGame() {
    WrittenGame game;
    game.header.projectName = "CallstackGame";
    game.header.lastInstanceId = 100001;
    WrittenObject outer;
    outer.record.name = "oOuter";
    outer.events = {{0, 0, "call.i scr_outer 0\npopz.v\n"}};
    WrittenObject inner;
    inner.record.name = "oInner";
    inner.events = {{0, 0, "call.i scr_inner 0\npopz.v\n"}};
    game.objects = {outer, inner};
    game.scripts = {
        {"scr_outer", script::Do("instance_create", {"0", "0", "1"})},
        {"scr_inner", PrintLine("stack", {script::Call("debug_get_callstack", {})}) + script::Do("game_end", {})},
    };
    RoomRecord room;
    room.name = "rmCallstack";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

TEST(DebugCallstack, AScriptCreatedInsideABuiltInSeesBothBuiltInsThenZero) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(NestedScriptsGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const auto rows = PrintedRows(run.output, "stack");
    ASSERT_EQ(rows.size(), 1u) << run.output;
    std::string line;
    for (const std::string& word : rows[0]) line += word + " ";
    EXPECT_EQ(line, "{ { debug_get_callstack,instance_create,0 }, } ") << run.output;
}

}  // namespace
