// Where a script stops, in written games run by the real program: a fatal
// report of the interpreter or of a built-in ends the event at the failing
// instruction (nothing after it runs or writes, nested runs included, and the
// game ends with the error exit code); calling what is no function throws
// the TypeError Node.js throws; an exception that leaves a with-statement
// gives self and other back as the statement's end would.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../scriptobject/NodeOracle.h"
#include "support/ScriptObjectCode.h"
#include "support/WrittenGame.h"

namespace script_stops {
namespace {

using namespace objcode;

constexpr uint32_t kPlain = 0, kScriptObjects = 0x8000;

std::string Binary(const std::string& left, const std::string& right, const std::string& op) {
    return left + "\n" + right + "\n" + op;
}
std::string True() { return "push.i 1\nconv.i.b\nconv.b.v"; }
std::string ScriptRef(int script) { return Builtin("@@script_ref@@", {"push.i " + std::to_string(100000 + script)}); }
std::string Throw(const std::string& value) { return Drop(Builtin("@@throw@@", {value})); }

// Code that runs only when the script was called with arguments: in
// variable-list mode every script also runs once at load, with none.
std::string WhenCalled(const std::string& body) {
    static int serial = 0;
    const std::string idle = "idle" + std::to_string(serial++);
    return "push.v self argument_count\n" + Number(0) + "\nset.v.v eq\nbt " + idle + "\n" + body + idle + ":\n";
}

// The printed lines of the tag: the tag alone, or the tag and its values.
size_t TaggedLines(const std::string& output, const std::string& tag) {
    size_t n = 0;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line == tag || line.rfind(tag + " ", 0) == 0) ++n;
    return n;
}

// ---- A fatal report stops the event ----

struct StopCase {
    const char* label;
    uint32_t optionFlags;
    std::string failing;  // the statement that makes the fatal report
    const char* report;  // what the report on standard error says
};

// Script 0 fails in its body and prints after; script 1 is a comparator
// that says it was called, then fails.
std::vector<WrittenScript> StopScripts() {
    const std::string fail = Drop(Binary(Text("a"), Number(1), "and.v.v"));
    return {{"scr_fail", WhenCalled(fail + PrintLine("script_after", {}))},
            {"scr_fail_compare", WhenCalled(PrintLine("compared", {}) +
                                            Drop(Builtin("show_error", {Text("comparator gave up"), True()})) +
                                            PrintLine("compare_after", {}) + Number(0) + "\nret.v\n")}};
}

TEST(ScriptStops, AFatalReportEndsTheEventAtTheFailingInstruction) {
    const std::string sortWithFailingComparator =
        Store(CallOn(Global("Array"), Global("Array"), {Number(3), Number(1), Number(2)}), "a") +
        Drop(Method(Self("a"), "sort", {ScriptRef(1)}));
    const StopCase cases[] = {
        {"unset variable", kPlain, Drop(Self("never_set")), "not set before reading it"},
        {"string and number", kPlain, Drop(Binary(Text("a"), Number(1), "and.v.v")), "DoAnd"},
        {"show_error, plain", kPlain, Drop(Builtin("show_error", {Text("it is over"), True()})), "it is over"},
        {"show_error, script objects", kScriptObjects, Drop(Builtin("show_error", {Text("it is over"), True()})),
         "it is over"},
        {"inside a called script", kPlain, Drop(Builtin("scr_fail", {Number(1)})), "DoAnd"},
        {"inside a comparator", kScriptObjects, sortWithFailingComparator, "comparator gave up"},
    };
    for (const StopCase& c : cases) {
        const std::string code = PrintLine("before", {}) + c.failing + PrintLine("after", {}) +
                                 Drop(Builtin("ds_map_secure_save", {Builtin("ds_map_create", {}), Text("after.dat")})) +
                                 Drop(Builtin("game_end", {}));
        WrittenGame game = OneInstanceGame(code);
        game.header.optionFlags = c.optionFlags;
        game.scripts = StopScripts();
        game.builtinVariables = {"argument_count"};
        GameFolder folder;
        const std::string home = (folder / "home").string();
        std::filesystem::create_directories(home);
        const GameFolder::Result run =
            folder.Run(game.Write(), "", "HOME='" + home + "' XDG_DATA_HOME='" + home + "'");

        EXPECT_EQ(run.exitCode, 1) << c.label << "\n" << run.errors << run.output;
        EXPECT_NE(run.errors.find(c.report), std::string::npos) << c.label << "\n" << run.errors;
        EXPECT_EQ(run.errors.find("Sanitizer"), std::string::npos) << c.label << "\n" << run.errors;
        EXPECT_EQ(TaggedLines(run.output, "before"), 1u) << c.label << "\n" << run.output;
        for (const char* tag : {"after", "script_after", "compare_after"})
            EXPECT_EQ(TaggedLines(run.output, tag), 0u) << c.label << ": " << tag << "\n" << run.output;
        // The comparator's first call failed: the sort calls it no more.
        const size_t compared = std::string(c.label) == "inside a comparator" ? 1 : 0;
        EXPECT_EQ(TaggedLines(run.output, "compared"), compared) << c.label << "\n" << run.output;
        EXPECT_FALSE(WrittenUnder(folder.Path(), "after.dat")) << c.label;
    }
}

// ---- Calling what is no function ----

struct CallCase {
    const char* tag;
    std::string setup;
    std::string call;
    std::string js;  // the same call for Node.js, after `var o = {n: 5, p: {}};`
    const char* ours = nullptr;  // this runtime's own answer where it differs
};

TEST(ScriptStops, CallingWhatIsNoFunctionThrowsTheTypeErrorNodeThrows) {
    const std::string o = Self("o");
    const std::vector<CallCase> cases = {
        {"missing_method", "", Method(o, "nope"), "o.nope()"},
        {"missing_string_method", "", Method(Text("s"), "nosuch"), "\"s\".nosuch()"},
        {"number_member", "", Method(o, "n"), "o.n()"},
        {"nested_member", "", Method(Member(o, "p"), "q"), "o.p.q()"},
        // An object that is no function: the runtime's own TypeError text.
        {"object_member", "", Method(o, "p"), "o.p()", "TypeError Invalid callv target #1 1"},
    };
    std::string code = Store(Builtin("@@NewObject@@", {Text("n"), Number(5), Text("p"), Builtin("@@NewObject@@", {})}),
                             "o");
    std::string js = "var o = {n: 5, p: {}};\n";
    for (const CallCase& c : cases) {
        const std::string e = Self("e");
        code += Try(c.setup + Drop(c.call) + PrintLine(c.tag, {Text("returned")}),
                    PrintLine(c.tag, {Member(e, "name"), Member(e, "message"),
                                      Builtin("@@instanceof@@", {Global("TypeError"), e})}));
        js += std::string("try { ") + c.js + "; console.log('" + c.tag + " returned'); } catch (e) { console.log('" +
              c.tag + " ' + e.name + ' ' + e.message + ' ' + (e instanceof TypeError ? 1 : 0)); }\n";
    }
    code += PrintLine("went_on", {}) + Drop(Builtin("game_end", {}));
    const GameFolder::Result run = GameFolder().Run(OneInstanceGame(code).Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(TaggedLines(run.output, "went_on"), 1u) << run.output;

    std::map<std::string, std::string> node;
    if (NodeAvailable()) {
        for (const std::string& line : NodeLines(js, "script_stops_calls")) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) node[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    for (const CallCase& c : cases) {
        const std::string ours = Printed(run.output, c.tag);
        if (c.ours) {
            EXPECT_EQ(ours, c.ours) << c.tag << "\n" << run.output;
            continue;
        }
        if (!NodeAvailable()) GTEST_SKIP() << "node is not installed";
        EXPECT_EQ(ours, node[c.tag]) << c.tag << "\n" << run.output;
    }
}

// ---- Exceptions out of with-statements ----

// with (target) { body }
std::string With(int32_t target, const std::string& body) {
    static int serial = 0;
    const std::string n = std::to_string(serial++);
    return "push.i " + std::to_string(target) + "\npushenv withEnd" + n + "\nwithBody" + n + ":\n" + body + "withEnd" +
           n + ":\npopenv withBody" + n + "\n";
}

// Instance 100001 of oOther (tag "other") is made first; 100002 of oMain
// (tag "main") then leaves with-statements on it by exceptions and says,
// after each, whose tag and id it reads as self and which id other has.
TEST(ScriptStops, AnExceptionLeavingAWithRestoresSelfAndOther) {
    const std::string where = PrintLine("where", {Self("tag"), Self("id"), "push.v other id"});
    std::string code = Store(Text("main"), "tag") + where;
    code += Try(With(1, Throw(Text("out"))), Store(Text("caught"), "seen"));
    code += where;
    code += Try(With(100001, Drop(Builtin("scr_throw", {Number(1)}))), Store(Text("caught"), "seen"));
    code += where;
    // Nested with-statements: the outermost one's self comes back.
    code += Try(With(1, With(0, Throw(Text("deep")))), "");
    code += where;
    code += PrintLine("seen", {Builtin("@@typeof@@", {Self("seen")})});
    code += With(1, PrintLine("other_seen", {Builtin("@@typeof@@", {Self("seen")})}));
    code += Drop(Builtin("game_end", {}));

    WrittenGame game;
    game.header.projectName = "WithThrows";
    game.header.optionFlags = kScriptObjects;
    game.header.lastInstanceId = 100003;
    WrittenObject main, other;
    main.record.name = "oMain";
    main.events = {{0, 0, code}};
    other.record.name = "oOther";
    other.events = {{0, 0, Store(Text("other"), "tag")}};
    game.objects = {main, other};
    game.scripts = {{"scr_throw", WhenCalled(Throw(Text("from the script")))}};
    game.builtinVariables = {"argument_count", "id"};
    RoomRecord room;
    room.name = "rmWith";
    room.instances = {{0, 0, 1, 100001}, {0, 0, 0, 100002}};
    game.rooms = {room};
    const GameFolder::Result run = GameFolder().Run(game.Write());
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;

    const std::vector<std::vector<std::string>> where4 = PrintedRows(run.output, "where");
    ASSERT_EQ(where4.size(), 4u) << run.output;
    for (const auto& row : where4) EXPECT_EQ(row, where4[0]) << run.output;
    EXPECT_EQ(where4[0][0], "main");
    EXPECT_EQ(where4[0][1], "100002");
    // The handlers stored into oMain, never into oOther.
    EXPECT_EQ(Printed(run.output, "seen"), "string") << run.output;
    EXPECT_EQ(Printed(run.output, "other_seen"), "undefined") << run.output;
}

}  // namespace
}  // namespace script_stops
