// Script-object cases a written game runs through the real program and
// Node.js runs as JavaScript: the assembler pieces the cases are made of,
// and the run that checks each case's printed answer against Node's.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../scriptobject/NodeOracle.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace objcases {

using namespace objcode;

// The value as the script language's String(): "" + value.
inline std::string AsText(const std::string& value) { return Text("") + "\n" + value + "\nadd.v.v variant=1"; }
inline std::string Binary(const std::string& left, const std::string& right, const std::string& op) {
    return left + "\n" + right + "\n" + op;
}
inline std::string Key(const std::string& object, const std::string& key) {
    return key + "\n" + object + "\npush.v -10 0";
}
inline std::string ScriptRef(int script) { return Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + script)}); }
inline std::string NewArray(const std::vector<std::string>& items) { return Builtin("@@NewArray@@", items); }
inline std::string NewObject() { return Builtin("@@NewObject@@", {}); }
inline std::string Bool(bool b) { return std::string(b ? "push.i 1" : "push.i 0") + "\nconv.i.b\nconv.b.v"; }
inline std::string True() { return Bool(true); }
inline std::string Undefined() { return Member(Global("Math"), "noSuchMember"); }
inline std::string Put(const std::string& value, const std::string& object, const std::string& name) {
    return value + "\n" + object + "\npop.v.v -9 " + name + "\n";
}
// object[key] = value
inline std::string PutKeyed(const std::string& value, const std::string& key, const std::string& object) {
    return value + "\n" + key + "\n" + object + "\npop.v.v -10 0\n";
}
inline std::string Throw(const std::string& value) { return Drop(Builtin("@@throw@@", {value})); }
inline std::string Increment(const std::string& name) { return Store(Binary(Self(name), Number(1), "add.v.v"), name); }
// for (k in object) body: the iterator in self.it, the name in self.k.
inline std::string ForIn(const std::string& object, const std::string& body, const std::string& label) {
    return Store(Builtin("@@ForInIterator@@", {object}), "it") + label + ":\n" +
           Store(Builtin("@@ForInIteratorGetNext@@", {Self("it")}), "k") + Builtin("@@typeof@@", {Self("k")}) + "\n" +
           Text("undefined") + "\nset.v.v eq\nbt " + label + "End\n" + body + "b " + label + "\n" + label + "End:\n" +
           Drop(Builtin("@@ForInIteratorDelete@@", {Self("it")}));
}
// A loop of count turns over body, counting in self.i.
inline std::string Repeat(int count, const std::string& body, const std::string& label) {
    return Store(Number(0), "i") + label + ":\n" + body + Store(Binary(Self("i"), Number(1), "add.v.v"), "i") +
           Self("i") + "\n" + Number(count) + "\nset.v.v lt\nbt " + label + "\n";
}

// One case: the game's code leaves a value (printed as its text) or throws
// (the error's name is printed); js is the same expression for Node.js.
// Where the runtime deliberately answers otherwise, ours holds its answer.
struct Case {
    const char* tag;
    std::string setup;  // statements run before the value is taken
    std::string value;
    std::string jsSetup;
    std::string js;
    const char* ours = nullptr;
};

// Each case in a try block of its own, then the game ends.
inline std::string GameCode(const std::vector<Case>& cases) {
    std::string code;
    for (const Case& c : cases) {
        const std::string body = c.setup + Store(AsText(c.value), "r") + PrintLine(c.tag, {Self("r")});
        code += Try(body, PrintLine(c.tag, {Member(Self("e"), "name")}));
    }
    return code + Drop(Builtin("game_end", {}));
}

inline std::string NodeProgram(const std::vector<Case>& cases) {
    std::string js;
    for (const Case& c : cases) {
        js += "(function () { " + c.jsSetup + " try { console.log('" + c.tag + " ' + String(" + c.js +
              ")); } catch (e) { console.log('" + c.tag + " ' + e.name); } })();\n";
    }
    return js;
}

// Runs the cases in one game (prepare adds what they need: scripts, locals)
// and checks each printed answer against Node.js, or against ours.
inline void RunAgainstNode(const std::vector<Case>& cases, const std::string& name,
                           const std::function<void(WrittenGame&)>& prepare = {}) {
    WrittenGame game = OneInstanceGame(GameCode(cases));
    if (prepare) prepare(game);
    const GameFolder::Result run = GameFolder().Run(game.Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    std::map<std::string, std::string> node;
    if (NodeAvailable()) {
        for (const std::string& line : NodeLines(NodeProgram(cases), name)) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) node[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    for (const Case& c : cases) {
        const std::string ours = Printed(run.output, c.tag);
        if (c.ours) {
            EXPECT_EQ(ours, c.ours) << c.tag << " (this runtime's own answer)\n" << run.output;
            continue;
        }
        if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(node.count(c.tag)) << c.tag;
        EXPECT_EQ(ours, node[c.tag]) << c.tag << "\n" << run.errors;
    }
}

}  // namespace objcases
