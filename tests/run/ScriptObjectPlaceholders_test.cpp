// The standard functions the runtime declares without implementing: a game
// calls each of the 55 and catches the ReferenceError "unimplemented
// function" that every one throws.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace {

using namespace objcode;

// Generates a game that calls each placeholder function inside its own try block and prints one
// line per call, then checks those lines against a list built from the same table. Placeholders()
// is that table: CheckerCreate() turns its rows into game code, and the test turns them into the
// expected text. The RegExp constructor is outside the table and is added by hand on both sides,
// so the two additions must stay in step. Since lines are compared by position, calls and
// expectations must keep the same order.
struct Placeholder {
    const char* holder;  // as printed
    std::string holderCode;
    const char* name;
};

// Every function bound to the placeholder routine, by the object holding it.
std::vector<Placeholder> Placeholders() {
    // These are pieces of game code, not values: each row that uses one makes the game look the
    // prototype up again.
    const std::string functionPrototype = Member(Global("Function"), "prototype");
    const std::string stringPrototype = Member(Global("String"), "prototype");
    const std::string regexpPrototype = Member(Global("RegExp"), "prototype");
    std::vector<Placeholder> rows = {
        {"global", Global("global"), "decodeURI"},
        {"global", Global("global"), "decodeURIComponent"},
        {"global", Global("global"), "encodeURI"},
        {"global", Global("global"), "encodeURIComponent"},
        {"Function.prototype", functionPrototype, "bind"},
        {"String.prototype", stringPrototype, "match"},
        {"String.prototype", stringPrototype, "search"},
        {"String.prototype", stringPrototype, "toLocaleLowerCase"},
        {"String.prototype", stringPrototype, "toLocaleUpperCase"},
        {"RegExp.prototype", regexpPrototype, "toString"},
        {"RegExp.prototype", regexpPrototype, "exec"},
        {"RegExp.prototype", regexpPrototype, "test"},
    };
    // Every method of Date.prototype but toISOString.
    const char* const date[] = {
        "toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString", "toLocaleTimeString",
        "valueOf", "getTime", "getFullYear", "getUTCFullYear", "getMonth", "getUTCMonth", "getDate", "getUTCDate",
        "getDay", "getUTCDay", "getHours", "getUTCHours", "getMinutes", "getUTCMinutes", "getSeconds",
        "getUTCSeconds", "getMilliseconds", "getUTCMilliseconds", "getTimezoneOffset", "setTime",
        "setMilliseconds", "setUTCMilliseconds", "setSeconds", "setUTCSeconds", "setMinutes", "setUTCMinutes",
        "setHours", "setUTCHours", "setDate", "setUTCDate", "setMonth", "setUTCMonth", "setFullYear",
        "setUTCFullYear", "toUTCString", "toJSON"};
    // The 42 names here and the 12 rows above make 54; the RegExp constructor, added by the
    // callers, is the 55th.
    for (const char* name : date) rows.push_back({"Date.prototype", Member(Global("Date"), "prototype"), name});
    return rows;
}

// Prints "thrown <holder> <name> <error name> <message>" when the call
// throws, "returned <holder> <name>" when it does not.
std::string CallReporting(const std::string& holder, const std::string& name, const std::string& call) {
    // The "returned" line sits inside the try block after the call, so it prints only if the call
    // did not throw. The handler reads the caught error from the instance variable e.
    return Try(Drop(call) + PrintLine("returned", {Text(holder), Text(name)}),
               PrintLine("thrown", {Text(holder), Text(name), Member(Self("e"), "name"), Member(Self("e"), "message")}));
}

std::string CheckerCreate() {
    std::string code;
    for (const Placeholder& row : Placeholders())
        code += CallReporting(row.holder, row.name, Method(row.holderCode, row.name, {Text("a")}));
    // The RegExp constructor, called and constructed with.
    code += CallReporting("global", "RegExp", CallOn(Global("global"), Global("RegExp"), {Text("a")}));
    // The holder word "new" is only a label that tells this line from the plain call's "global
    // RegExp".
    code += CallReporting("new", "RegExp", New(Global("RegExp"), {Text("a"), Text("g")}));
    return code + Drop(Builtin("game_end", {}));
}

WrittenGame CheckerGame() {
    WrittenGame game = OneInstanceGame(CheckerCreate());
    game.instanceVariableSlots = {{"prototype", 0}};
    return game;
}

TEST(ScriptObjectPlaceholders, TheFiftyFiveUnimplementedFunctionsThrowReferenceErrors) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(CheckerGame().Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    // The exit code alone is not enough: the error stream must also be free of any "ERROR" report.
    EXPECT_EQ(run.errors.find("ERROR"), std::string::npos) << run.errors;

    std::vector<std::string> expected;
    for (const Placeholder& row : Placeholders()) expected.push_back(std::string(row.holder) + " " + row.name);
    expected.push_back("global RegExp");
    expected.push_back("new RegExp");
    // The set folds repeated names together, so a row entered twice would lower the count. The
    // list has 54 rows and two RegExp lines, 56 in all; without "new RegExp" 55 names remain.
    std::set<std::string> names(expected.begin(), expected.end());
    names.erase("new RegExp");  // one constructor, called and constructed with
    EXPECT_EQ(names.size(), 55u);

    std::vector<std::string> thrown;
    // Each row comes back as separate words, so the message's two words are joined again with
    // single spaces before comparing.
    for (const auto& row : PrintedRows(run.output, "thrown")) {
        std::string line;
        for (const std::string& word : row) line += (line.empty() ? "" : " ") + word;
        thrown.push_back(line);
    }
    // Stops the test on a size mismatch, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(thrown.size(), expected.size()) << run.output;
    // The first line, for example, must read "global decodeURI ReferenceError unimplemented
    // function".
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(thrown[i], expected[i] + " ReferenceError unimplemented function");
    EXPECT_TRUE(PrintedRows(run.output, "returned").empty()) << run.output;
}

}  // namespace
