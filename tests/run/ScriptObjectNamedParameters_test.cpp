// Functions with named parameters, as a variable-list game compiles them
// (each parameter a local read from the Arguments object by its place), run
// by the real program against Node.js: called as methods, as a comparator,
// as a map callback, with fewer, more and non-number arguments, and beside
// code that reads its Arguments object whole or changes an argument.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../scriptobject/NodeOracle.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace named_parameters {
namespace {

using namespace objcode;

// Builds one game whose scripts read their parameters out of the Arguments object, runs it once,
// and compares each printed value with what Node.js prints for the same expression. The helpers
// return instruction text for a stack machine: operands come first and the operator last, so
// longer expressions are made by nesting strings. Scripts() supplies the functions under test, the
// test stores them as methods of an object o, and a table of cases calls them. The cases run in
// table order on both sides and share o and the array a.
std::string Binary(const std::string& left, const std::string& right, const std::string& op) {
    return left + "\n" + right + "\n" + op;
}
// The key is pushed before the object, the reverse of the parameter order here, so the object is
// on top when the keyed read runs.
std::string Key(const std::string& object, const std::string& key) { return key + "\n" + object + "\npush.v -10 0"; }
std::string Concat(const std::string& left, const std::string& right) {
    return Binary(left, right, "add.v.v variant=1");
}
// script is a position in the list Scripts() returns, so reordering that list changes what each
// reference calls.
std::string ScriptRef(int script) { return Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + script)}); }
std::string Argument(int k) { return Key(Local("arguments"), Number(k)); }

// Every script also runs once at load with no arguments: then it returns.
std::string Function(const std::string& body) {
    // The counter gives each function its own label (idle0, idle1 and so on), so no two scripts
    // share a jump target.
    static int serial = 0;
    const std::string idle = "idle" + std::to_string(serial++);
    // With no arguments the jump skips the whole body, so a case has to pass at least one argument
    // to test anything. The body has to end in its own ret.v, or it would run on into the idle
    // label.
    return "push.v self argument_count\n" + Number(0) + "\nset.v.v eq\nbt " + idle + "\n" + body + idle + ":\n";
}

// 0 pair(x, y): "" + x + "," + y
// 1 num(x, y): x - y
// 2 third(x, y, z): "" + z + "/" + arguments.length (reads the object whole)
// 3 wide(x): "" + arguments[7]
// 4 changed(x): argument0 = 5; "" + x + "/" + arguments[0]
std::vector<WrittenScript> Scripts() {
    const std::string x = Local("x"), y = Local("y"), z = Local("z");
    const std::string pair = StoreLocal(Argument(0), "x") + StoreLocal(Argument(1), "y") +
                             Concat(Concat(Concat(Text(""), x), Text(",")), y) + "\nret.v\n";
    const std::string num = StoreLocal(Argument(0), "x") + StoreLocal(Argument(1), "y") +
                            Binary(x, y, "sub.v.v variant=1") + "\nret.v\n";
    // Only z gets a local. In o.third(1, 2) its place lies past the two arguments passed, so
    // Node.js gives undefined/2.
    const std::string third = StoreLocal(Argument(2), "z") +
                              Concat(Concat(Concat(Text(""), z), Text("/")), Member(Local("arguments"), "length")) +
                              "\nret.v\n";
    const std::string wide = Concat(Text(""), Argument(7)) + "\nret.v\n";
    // x is read before argument0 is overwritten and arguments[0] after it, so the result shows
    // whether the store reaches the local or the Arguments object.
    const std::string changed = StoreLocal(Argument(0), "x") + Number(5) + "\npop.v.v self argument0\n" +
                                Concat(Concat(Concat(Text(""), x), Text("/")), Argument(0)) + "\nret.v\n";
    return {{"scr_pair", Function(pair)},
            {"scr_num", Function(num)},
            {"scr_third", Function(third)},
            {"scr_wide", Function(wide)},
            {"scr_changed", Function(changed)}};
}

// tag must be unique and hold no space: it keys the map of Node.js results and is cut from its
// line at the first space. value and js spell the same expression, once as instructions and once
// as JavaScript.
struct Case {
    const char* tag;
    std::string value;
    const char* js;
};

TEST(ScriptObjectNamedParameters, ReadAsNodeReadsThem) {
    const std::string o = Self("o"), a = Self("a");
    const std::vector<Case> cases = {
        {"two", Method(o, "pair", {Number(1), Number(2)}), "o.pair(1, 2)"},
        {"fewer", Method(o, "pair", {Number(1)}), "o.pair(1)"},
        {"texts", Method(o, "pair", {Text("a"), Text("b")}), "o.pair('a', 'b')"},
        {"more", Method(o, "pair", {Number(1), Number(2), Number(3)}), "o.pair(1, 2, 3)"},
        {"nested", Method(o, "pair", {Method(o, "pair", {Number(1), Number(2)}), Method(o, "num", {Number(7), Number(2)})}),
         "o.pair(o.pair(1, 2), o.num(7, 2))"},
        {"whole", Method(o, "third", {Number(1), Number(2)}), "o.third(1, 2)"},
        {"beyond", Method(o, "wide", {Number(1)}), "o.wide(1)"},
        {"changed", Method(o, "changed", {Number(1)}), "o.changed(1)"},
        {"sorted", Method(Method(a, "sort", {Member(o, "num")}), "join"), "a.sort(o.num).join()"},
        {"mapped", Method(Method(a, "map", {Member(o, "pair")}), "join", {Text("|")}), "a.map(o.pair).join('|')"},
    };
    std::string code = Store(Builtin("@@NewObject@@", {Text("pair"), ScriptRef(0), Text("num"), ScriptRef(1),
                                                       Text("third"), ScriptRef(2), Text("wide"), ScriptRef(3),
                                                       Text("changed"), ScriptRef(4)}),
                             "o");
    // Sorted as text these would come out 1,10,2,3; the order 1,2,3,10 needs num to receive both
    // elements as x and y.
    code += Store(CallOn(Global("Array"), Global("Array"), {Number(3), Number(10), Number(1), Number(2)}), "a");
    // changed assigns nothing here, so Node.js gives 1/1: after its store to argument0 the game
    // must still print 1 for both x and arguments[0].
    std::string js =
        "function pair(x, y) { return '' + x + ',' + y; }\n"
        "function num(x, y) { return x - y; }\n"
        "function third(x, y, z) { return '' + z + '/' + arguments.length; }\n"
        "function wide(x) { return '' + arguments[7]; }\n"
        "function changed(x) { var kept = x; arguments[0]; return '' + kept + '/' + arguments[0]; }\n"
        "var o = {pair: pair, num: num, third: third, wide: wide, changed: changed};\n"
        "var a = [3, 10, 1, 2];\n";
    // The order matters because sort changes a in place: mapped then sees 1, 2, 3, 10, and Node.js
    // gives 1,0|2,1|3,2|10,3, with the index as y.
    for (const Case& c : cases) {
        code += PrintLine(c.tag, {Concat(Text(""), c.value)});
        js += std::string("console.log('") + c.tag + " ' + (" + c.js + "));\n";
    }
    code += Drop(Builtin("game_end", {}));
    WrittenGame game = OneInstanceGame(code);
    game.scripts = Scripts();
    game.builtinVariables = {"argument_count", "argument0"};
    game.localVariables = {"arguments", "x", "y", "z"};
    const GameFolder::Result run = GameFolder().Run(game.Write());
    // Checked before looking for Node.js, so a failing game run is reported even where the
    // comparison is skipped.
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
    std::map<std::string, std::string> node;
    for (const std::string& line : NodeLines(js, "script_object_named_parameters")) {
        const size_t space = line.find(' ');
        if (space != std::string::npos) node[line.substr(0, space)] = line.substr(space + 1);
    }
    for (const Case& c : cases) {
        std::string ours;
        for (const auto& row : PrintedRows(run.output, c.tag))
            for (const std::string& word : row) ours += (ours.empty() ? "" : " ") + word;
        EXPECT_EQ(ours, node[c.tag]) << c.tag << "\n" << run.output;
    }
}

}  // namespace
}  // namespace named_parameters
