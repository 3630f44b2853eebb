// Instances of a game in variable-list mode carry one accessor property per
// built-in variable of theirs: scripts see, read and write them as members.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "code/Variable_BuiltIn.h"
#include "code/scriptobject/JS_Object.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

// object.name = value, through the member's setter when it has one.
std::string SetMember(const std::string& object, const std::string& name, const std::string& value) {
    return value + "\n" + object + "\npop.v.v -9 " + name + "\n";
}
std::string TypeOf(const std::string& value) { return Builtin("@@typeof@@", {value}); }

// The probe's create event; it keeps its own values in locals, so its only
// named members are the accessors.
std::string ProbeCreate() {
    const std::string me = Local("me");
    std::string code = StoreLocal("call.i @@This@@ 0", "me");
    code += PrintLine("read", {Member(me, "x"), Member(me, "y"), Member(me, "id")});
    code += SetMember(me, "x", Number(40)) + SetMember(me, "direction", Number(90)) + SetMember(me, "speed", Number(2));
    code += SetMember(me, "id", Number(7));  // read-only: no setter, nothing changes
    code += PrintLine("moved", {Self("x"), Self("vspeed"), Self("id")});
    // An object inheriting from the instance has no instance record of its
    // own for the built-in routines to read.
    code += StoreLocal(Method(Global("Object"), "create", {me}), "heir");
    code += PrintLine("heir", {TypeOf(Local("heir")), TypeOf(Member(Local("heir"), "x"))});
    code += StoreLocal(Method(Global("Object"), "keys", {me}), "k");
    code += PrintLine("keys", {Method(Local("k"), "join", {Text(" ")})});
    code += StoreLocal(Number(0), "n") + StoreLocal(Builtin("@@ForInIterator@@", {me}), "it");
    code += "forin:\n" + StoreLocal(Builtin("@@ForInIteratorGetNext@@", {Local("it")}), "key") + TypeOf(Local("key")) +
            "\n" + Text("undefined") + "\nset.v.v eq\nbt forinEnd\n" + StoreLocal(Local("n") + "\n" + Number(1) + "\nadd.v.v", "n") +
            "b forin\nforinEnd:\n" + Drop(Builtin("@@ForInIteratorDelete@@", {Local("it")}));
    code += PrintLine("forin", {Local("n"), Member(Local("k"), "length")});
    return code + Drop(Builtin("game_end", {}));
}

WrittenGame ProbeGame() {
    WrittenGame game = OneInstanceGame(ProbeCreate(), 16, 24);
    game.builtinVariables = {"x", "vspeed", "id"};
    game.localVariables = {"me", "heir", "k", "n", "it", "key"};
    return game;
}

// The names an instance should carry: the registry's rows that are not
// global built-in variables.
std::vector<std::string> InstanceVariableNames() {
    Variable_BuiltIn_Init();
    std::vector<std::string> names;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i)
        if (g_BuiltinVariables[i].name && !IsGlobalBuiltinVariableName(g_BuiltinVariables[i].name))
            names.push_back(g_BuiltinVariables[i].name);
    Variable_Free();
    std::sort(names.begin(), names.end());
    return names;
}

TEST(InstanceAccessors, ScriptsSeeReadAndWriteTheBuiltInVariablesAsMembers) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ProbeGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;
    const std::pair<const char*, const char*> expected[] = {
        {"read", "16 24 100001"},
        {"moved", "40 -2 100001"},               // the setters moved it and set its motion
        {"heir", "object undefined"},
    };
    for (const auto& [tag, line] : expected) EXPECT_EQ(Printed(run.output, tag), line) << tag << "\n" << run.output;

    std::vector<std::string> keys;
    std::stringstream words(Printed(run.output, "keys"));
    for (std::string word; words >> word;) keys.push_back(word);
    std::sort(keys.begin(), keys.end());
    const std::vector<std::string> names = InstanceVariableNames();
    EXPECT_GT(names.size(), 50u);
    EXPECT_EQ(keys, names);
    const std::string count = std::to_string(names.size());
    EXPECT_EQ(Printed(run.output, "forin"), count + " " + count);
}

// A game saved and loaded again: the loaded instance still reads and writes
// its built-in variables as members.
TEST(InstanceAccessors, ALoadedGameKeepsTheAccessors) {
    const std::string me = Local("me");
    const std::string create = StoreLocal("call.i @@This@@ 0", "me") + SetMember(me, "x", Number(40)) +
             Drop(Builtin("game_save", {Text("saved.dat")})) + SetMember(me, "x", Number(5)) +
             Drop(Builtin("game_load", {Text("saved.dat")}));
    const std::string step = StoreLocal("call.i @@This@@ 0", "me") + SetMember(me, "y", Number(12)) +
                             PrintLine("loaded", {Member(me, "x"), Self("y")}) + Drop(Builtin("game_end", {}));
    WrittenGame game = OneInstanceGame(create, 16, 24);
    game.objects[0].events.push_back({3, 0, step});
    game.builtinVariables = {"x", "y"};
    game.localVariables = {"me"};
    GameFolder folder;
    const GameFolder::Result run = folder.Run(game.Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(Printed(run.output, "loaded"), "40 12") << run.output;
}

}  // namespace
