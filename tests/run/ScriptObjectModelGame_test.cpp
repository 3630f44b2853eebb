// The object model as a game in variable-list mode reaches it through the
// real program: accessors whose getter and setter are scripts, redefining
// them, a refused redefinition of a fixed property, an array's length
// shrunk, grown and refused when huge; and the methods that call a game's
// scripts back (sort, map, replace) with the errors games meet.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

std::string ScriptRef(int script) { return Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + script)}); }
std::string This(const std::string& name) { return Member("call.i @@This@@ 0", name); }
std::string Put(const std::string& value, const std::string& object, const std::string& name) {
    return value + "\n" + object + "\npop.v.v -9 " + name + "\n";
}
std::string Define(const std::string& object, const std::string& name, const std::vector<std::string>& descriptor) {
    return Drop(Method(Global("Object"), "defineProperty", {object, Text(name), Builtin("@@NewObject@@", descriptor)}));
}

// The start-up runs every script once on the global object with no
// arguments: each returns at once when what it reads is undefined.
std::string Guarded(const std::string& read, const std::string& body) {
    return Builtin("@@typeof@@", {read}) + "\n" + Text("undefined") + "\nset.v.v eq\nbt idle\n" + body + "idle:\n";
}

// Script 0 reads this.n + 1, script 1 stores argument0 * 2 in this.n,
// script 2 answers 7, script 3 compares descending, script 4 answers
// argument0 * 10.
std::vector<WrittenScript> Scripts() {
    const std::string argument0 = "push.v self argument0";
    return {{"scr_get", Guarded(This("n"), This("n") + "\n" + Number(1) + "\nadd.v.v\nret.v\n")},
            {"scr_set", Guarded(argument0, argument0 + "\n" + Number(2) + "\nmul.v.v\ncall.i @@This@@ 0\npop.v.v -9 n\n")},
            {"scr_seven", Number(7) + "\nret.v\n"},
            {"scr_descending", Guarded(argument0, "push.v self argument1\n" + argument0 + "\nsub.v.v\nret.v\n")},
            {"scr_tenfold", Guarded(argument0, argument0 + "\n" + Number(10) + "\nmul.v.v\nret.v\n")}};
}

GameFolder::Result RunObjectGame(const std::string& code) {
    WrittenGame game = OneInstanceGame(code + Drop(Builtin("game_end", {})));
    game.scripts = Scripts();
    game.builtinVariables = {"argument0", "argument1"};
    return GameFolder().Run(game.Write());
}

struct Expected {
    const char* tag;
    const char* line;
};

void ExpectLines(const GameFolder::Result& run, std::initializer_list<Expected> lines) {
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    for (const Expected& e : lines) EXPECT_EQ(Printed(run.output, e.tag), e.line) << e.tag << "\n" << run.output;
}

std::string ModelCode() {
    const std::string o = Self("o"), a = Self("a");
    std::string code;
    code += Store(CallOn(Global("Object"), Global("Object"), {}), "o");
    code += Put(Number(20), o, "n");
    code += Define(o, "p", {Text("get"), ScriptRef(0), Text("set"), ScriptRef(1), Text("configurable"), Number(1)});
    code += PrintLine("getter", {Member(o, "p")});
    code += Put(Number(5), o, "p");
    code += PrintLine("setter", {Member(o, "n"), Member(o, "p")});
    code += Define(o, "p", {Text("get"), ScriptRef(2)});
    code += PrintLine("redefined", {Member(o, "p")});
    code += Define(o, "q", {Text("value"), Number(3)});
    code += Try(Define(o, "q", {Text("value"), Number(4)}), PrintLine("fixed", {Member(Self("e"), "name"), Member(o, "q")}));

    code += Store(CallOn(Global("Array"), Global("Array"), {Number(1), Number(2), Number(3)}), "a");
    code += Put(Number(1), a, "length");
    code += PrintLine("shrunk", {Method(a, "join", {Text("/")}), Member(a, "length")});
    code += Put(Number(3), a, "length");
    code += PrintLine("grown", {Method(a, "join", {Text("/")}), Member(a, "length")});
    code += Try(Put(Number(1e9), a, "length"), PrintLine("huge", {Member(Self("e"), "name"), Member(a, "length")}));
    code += Try(Drop(CallOn(Global("Array"), Global("Array"), {Number(1e8)})), PrintLine("far", {Member(Self("e"), "name")}));
    return code;
}

std::string CallbackCode() {
    const std::string a = Self("a"), c = Self("c");
    std::string code;
    // The generator's first output from the start-up's seed, scaled back.
    code += PrintLine("random", {Method(Global("Math"), "random") + "\n" + Number(32767) + "\nmul.v.v"});
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(3), Number(10), Number(1), Number(2)}), "a");
    code += Drop(Method(a, "sort", {ScriptRef(3)}));
    code += PrintLine("sorted", {Method(a, "join")});
    code += PrintLine("mapped", {Method(Method(a, "map", {ScriptRef(4)}), "join")});
    const std::string boxed = CallOn(Global("Object"), Global("Object"), {Text("a-b-c")});
    code += PrintLine("replaced", {Method(boxed, "replace", {Text("-"), Text("[$&]")}),
                                   Method(boxed, "replace", {Text("b"), ScriptRef(2)})});
    code += PrintLine("radix", {Method(CallOn(Global("Object"), Global("Object"), {Number(255)}), "toString", {Number(16)})});
    code += Store(CallOn(Global("Object"), Global("Object"), {}), "c");
    code += Put(c, c, "me");
    code += Try(Drop(Method(Global("JSON"), "stringify", {c})), PrintLine("cycle", {Member(Self("e"), "name")}));
    code += Try(Drop(CallOn(c, Member(a, "forEach"), {ScriptRef(4)})), PrintLine("notArray", {Member(Self("e"), "name")}));
    return code;
}

TEST(ScriptObjectModelGame, AccessorsAndArrayLengthsAnswerAGame) {
    ExpectLines(RunObjectGame(ModelCode()),
                {
                    {"getter", "21"},
                    {"setter", "10 11"},
                    {"redefined", "7"},  // an accessor may be redefined as an accessor
                    {"fixed", "TypeError 3"},
                    {"shrunk", "1 1"},
                    {"grown", "1// 3"},
                    {"huge", "RangeError 3"},  // refused before any cell is made
                    {"far", "RangeError"},
                });
}

TEST(ScriptObjectModelGame, MethodsCallTheGamesScriptsBack) {
    ExpectLines(RunObjectGame(CallbackCode()),
                {
                    {"random", "15734"},
                    {"sorted", "10,3,2,1"},
                    {"mapped", "100,30,20,10"},
                    {"replaced", "a[-]b-c a-7-c"},
                    {"radix", "ff"},
                    {"cycle", "TypeError"},
                    {"notArray", "TypeError"},  // an array method on a plain object
                });
}

}  // namespace
