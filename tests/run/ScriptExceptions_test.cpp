// Script exceptions, error objects and the internal built-ins of language
// constructs in a variable-list game run by the real program: the try,
// catch and finally code a compiler emits, written in the assembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;

// Writes try, catch and finally code as assembler text, runs it in a one-room game and checks what
// the game prints. Small helpers return pieces of text, AllCases joins them into one create event,
// and ExceptionsGame wraps that event with its three scripts. Every printed line starts with a
// tag; Lines splits the output by tag, and the tests compare the rest. Three tests share a single
// run through AllCasesRun, while the uncaught throw needs its own run because it ends the game.
// Cases share fields of the same instance, such as "e" and "it", so their order matters.
constexpr uint32_t kVariableListMode = 0x8000;

// Each try gets labels of its own.
std::string Fresh(const char* stem) {
    // The counter lasts for the whole process, so pieces joined into one event cannot define a
    // label twice. A nested body is built before the Try around it, so the inner labels get the
    // lower numbers.
    static int serial = 0;
    return stem + std::to_string(serial++);
}

// The popz.v drops the call's result slot, which keeps the stack balanced in the text that
// follows.
std::string Throw(const std::string& push) { return script::Push(push) + "call.i @@throw@@ 1\npopz.v\n"; }

// try { body } catch (e) { handler }: the thrown value arrives on the stack.
std::string Try(const std::string& body, const std::string& handler) {
    // The hook call takes two targets, and -1 stands for the absent one. The catch label is pushed
    // last here; TryFinally swaps the two. Both ways out unhook once: the normal path before it
    // jumps to the done label, the catch path after it has saved the thrown value in "e" and
    // before the handler runs.
    const std::string caught = Fresh("caught"), done = Fresh("done");
    return "push.i -1\npush.i @" + caught + "\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "call.i @@try_unhook@@ 0\npopz.v\nb " + done + "\n" + caught + ":\npop.v.v self e\n" +
           "call.i @@try_unhook@@ 0\npopz.v\n" + handler + "call.i @@finish_catch@@ 0\npopz.v\n" + done + ":\n";
}

// try { body } finally { print }: only the throwing path reaches the finally code.
std::string TryFinally(const std::string& body, const std::string& finallyCode) {
    // The thrown value that arrives at the finally label is popped unused. The exception is not
    // lost by that: @@finish_finally@@ passes it on to the enclosing try once the finally code has
    // run.
    const std::string finish = Fresh("finally"), done = Fresh("done");
    return "push.i @" + finish + "\npush.i -1\ncall.i @@try_hook@@ 2\npopz.v\n" + body +
           "call.i @@try_unhook@@ 0\npopz.v\nb " + done + "\n" + finish + ":\npopz.v\n" +
           "call.i @@try_unhook@@ 0\npopz.v\n" + finallyCode + "call.i @@finish_finally@@ 0\npopz.v\n" + done + ":\n";
}

std::string Store(const std::string& variable, const std::string& push) {
    return script::Push(push) + "pop.v.v self " + variable + "\n";
}

// The -9 makes push.v take its object from the stack, so this reads e.message. It suits errors
// raised by the runtime, which are objects; a thrown string is printed from "e" directly.
const std::string kMessage = "push.v self e\npush.v -9 message";
// No case stores a variable called "nothing", so reading it gives undefined. Storing one would
// break the cases built on this text.
const std::string kUnset = "push.v self nothing\n";
const std::string kObject = "push.v self o\n";
const std::string kFunction = "push.v self f\n";

// Throws that the runtime raises itself, each caught and its message printed.
const std::vector<std::pair<std::string, std::string>> kRaised = {
    {"new_number", Call("@@new@@", {"5"})},
    {"new_unset", Call("@@new@@", {kUnset})},
    {"new_object", Call("@@new@@", {kObject})},
    {"instanceof_number", Call("@@instanceof@@", {"5", kObject})},
    {"instanceof_lhs", Call("@@instanceof@@", {kObject, kUnset})},
    {"instanceof_rhs", Call("@@instanceof@@", {kUnset, "5"})},
    {"instanceof_plain", Call("@@instanceof@@", {kObject, kObject})},
    {"error_call", Call("@@typeof@@", {Call("@@new@@", {kObject})})},
};

// Each entry is code that pushes one value, printed under "typeof_" plus its tag. The object and
// function entries read "o" and "f", so AllCases has to store those first.
const std::vector<std::pair<std::string, std::string>> kTypeOf = {
    {"number", "5"},
    {"string", "\"text\""},
    {"unset", kUnset},
    {"object", kObject},
    {"function", kFunction},
    {"null", "call.i @@Null@@ 0\n"},
    {"bool", "push.b 1\n"},
    {"array", Call("@@NewKVLArray@@", {"1", "2"})},
};

// In variable-list mode every script runs once at load, on the global
// object, to declare its functions: the bodies here act only for a self
// that carries "armed".
std::string WhenArmed(const std::string& body) {
    // An unset "armed" has the type "undefined", the comparison holds and bt jumps past the body.
    // Without this, scr_throw would already throw at load, where no handler is hooked.
    const std::string idle = Fresh("idle");
    return Call("@@typeof@@", {"push.v self armed\n"}) + "push.s \"undefined\"\nconv.s.v\nset.v.v eq\nbt " + idle +
           "\n" + body + idle + ":\n";
}

// The position of a script in the list is its number: 100000 refers to scr_throw and 100002 to
// scr_ctor. Reordering the list changes what the references in AllCases reach.
WrittenGame ExceptionsGame(const std::string& create) {
    WrittenGame game;
    game.header.projectName = "ExceptionsGame";
    game.header.lastInstanceId = 100001;
    game.header.optionFlags = kVariableListMode;
    WrittenObject object;
    object.record.name = "oThrower";
    // "armed" is stored before the cases so that scripts called on this instance act, and game_end
    // comes last so that the run stops by itself.
    object.events = {{0, 0, Store("armed", "1") + create + script::Do("game_end", {})}};
    game.objects = {object};
    game.scripts = {
        {"scr_throw", WhenArmed(Throw("\"deep\""))},
        {"scr_nested",
         WhenArmed(Try(Throw("\"inner\""), "") + "push.s \"caught-\"\nconv.s.v\npush.v self e\nadd.v.v\nret.v\n")},
        {"scr_ctor", "push.d 0\nconv.d.v\npopz.v\n"},
    };
    RoomRecord room;
    room.name = "rmExceptions";
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    return game;
}

// The whole create event: every case prints its lines.
std::string AllCases() {
    std::string code;
    // The objects the cases use: a plain one, a script function, an object
    // whose "p" is read through a script getter that throws.
    code += Store("o", Call("@@NewObject@@", {"\"a\"", "1", "\"b\"", "2", "\"c\"", "3"}));
    code += Store("f", Call("@@script_ref@@", {"push.i 100002\n"}));
    // The null leaves out the setter; the second argument, scr_throw, is the getter that a read of
    // "p" runs.
    const std::string pair = Call("@@NewProperty@@", {"call.i @@Null@@ 0\n", Call("@@script_ref@@", {"push.i 100000\n"})});
    // The getter runs with g as self, so g needs an "armed" of its own. Without it scr_throw would
    // skip its body and the read would go on to print "unreached".
    code += Store("g", Call("@@NewObject@@", {"\"armed\"", "1", "\"p\"", pair}));

    code += Try(Throw("\"boom\""), PrintLine("caught", {"push.v self e"}));
    code += Try("push.v self g\npush.v -9 p\npop.v.v self x\n" + PrintLine("unreached", {}),
                PrintLine("getter", {"push.v self e"}));
    // Two lines are due: the inner finally code prints "finally", then the exception goes on and
    // the outer handler prints "rethrown again".
    code += Try(TryFinally(Throw("\"again\""), PrintLine("finally", {})), PrintLine("rethrown", {"push.v self e"}));
    // scr_nested catches its own throw and returns "caught-inner". The later throw must still find
    // the handler hooked here, which shows that the script's unhook took away its own handler and
    // not the caller's.
    code += Try("call.i scr_nested 0\npop.v.v self x\n" + PrintLine("nested", {"push.v self x"}) + Throw("\"outer\""),
                PrintLine("nested", {"push.v self e"}));
    code += Try("call.i scr_throw 0\npopz.v\n" + PrintLine("unreached", {}), PrintLine("called", {"push.v self e"}));
    for (const auto& [tag, push] : kRaised)
        code += Try(push + "popz.v\n" + PrintLine("unreached", {}), PrintLine("raised_" + tag, {kMessage}));
    for (const auto& [tag, push] : kTypeOf) code += PrintLine("typeof_" + tag, {Call("@@typeof@@", {push})});
    // The right side of instanceof is the first argument, so this asks whether a new object of f
    // is an instance of f.
    code += PrintLine("instance_new", {Call("@@instanceof@@", {kFunction, Call("@@new@@", {kFunction})})});
    code += PrintLine("instance_number", {Call("@@instanceof@@", {kFunction, "5"})});
    code += PrintLine("instance_plain", {Call("@@instanceof@@", {kFunction, kObject})});

    // for (n in o) names += n + " "; then a loop left after its first name.
    code += Store("names", "\"\"");
    code += Store("it", Call("@@ForInIterator@@", {kObject}));
    // GetNext answers undefined after the last name, which ends the loop. Each pass appends the
    // name and a space, so the three keys give "a", "b" and "c", each followed by a space.
    code += "forin:\n" + Store("n", Call("@@ForInIteratorGetNext@@", {"push.v self it\n"})) +
            Call("@@typeof@@", {"push.v self n\n"}) + "push.s \"undefined\"\nconv.s.v\nset.v.v eq\nbt forinEnd\n" +
            "push.v self names\npush.v self n\nadd.v.v\npush.s \" \"\nconv.s.v\nadd.v.v\npop.v.v self names\nb forin\n" +
            "forinEnd:\n" + script::Do("@@ForInIteratorDelete@@", {"push.v self it\n"});
    code += PrintLine("forin", {"push.v self names"});
    // Deletes the iterator while names are still left in it, as a break out of the loop would.
    code += Store("it", Call("@@ForInIterator@@", {kObject}));
    code += Store("n", Call("@@ForInIteratorGetNext@@", {"push.v self it\n"}));
    code += script::Do("@@ForInIteratorDelete@@", {"push.v self it\n"});
    code += PrintLine("forin_break", {"push.v self n"});
    code += Store("it", Call("@@ForInIterator@@", {"call.i @@Null@@ 0\n"}));
    code += script::Do("@@ForInIteratorDelete@@", {"push.v self it\n"});
    code += PrintLine("forin_null", {Call("@@typeof@@", {"push.v self it\n"})});
    return code;
}

// The text after each tag, one entry per printed line.
std::map<std::string, std::vector<std::string>> Lines(const std::string& output) {
    std::map<std::string, std::vector<std::string>> lines;
    std::stringstream all(output);
    for (std::string line; std::getline(all, line);) {
        // A line without a space is all tag and gets an empty text, so "finally" gives one entry
        // of "". A repeated tag keeps its texts in printing order.
        const size_t space = line.find(' ');
        lines[line.substr(0, space)].push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return lines;
}

// The game of all cases runs once for the tests that read its lines.
const GameFolder::Result& AllCasesRun() {
    // The static is filled by whichever test asks first, so each of them also works when run
    // alone.
    static const GameFolder::Result run = GameFolder().Run(ExceptionsGame(AllCases()).Write());
    return run;
}

TEST(ScriptExceptions, ThrowsReachTheirHandlersAcrossCallsAndRuns) {
    const GameFolder::Result& run = AllCasesRun();
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    auto lines = Lines(run.output);
    // Looking up a missing tag adds an empty list, so this holds when no body went on past its
    // throw.
    EXPECT_EQ(lines["unreached"].size(), 0u) << run.output;
    EXPECT_EQ(lines["caught"], (std::vector<std::string>{"boom"}));
    EXPECT_EQ(lines["getter"], (std::vector<std::string>{"deep"}));  // thrown in a run a native call started
    EXPECT_EQ(lines["finally"], (std::vector<std::string>{""}));
    EXPECT_EQ(lines["rethrown"], (std::vector<std::string>{"again"}));
    EXPECT_EQ(lines["nested"], (std::vector<std::string>{"caught-inner", "outer"}));
    EXPECT_EQ(lines["called"], (std::vector<std::string>{"deep"}));
}

TEST(ScriptExceptions, NewAndInstanceofRaiseTheirErrors) {
    const GameFolder::Result& run = AllCasesRun();
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    auto lines = Lines(run.output);
    // In error_call the error comes from the inner @@new@@, while the argument of typeof is still
    // being worked out.
    const std::map<std::string, std::string> expected = {
        {"new_number", "Trying to construct something which isn't an object"},
        {"new_unset", "Trying to find a constructor which does not exist"},
        {"new_object", "Trying to construct something that isn't a function"},
        {"instanceof_number", "Trying to look for instances of something which isn't an object"},
        {"instanceof_lhs", "lhs of instanceof does not exist"},
        {"instanceof_rhs", "rhs of instanceof does not exist"},
        {"instanceof_plain", "Trying to find instances of something which isn't a function (2)"},
        {"error_call", "Trying to construct something that isn't a function"},
    };
    for (const auto& [tag, message] : expected)
        EXPECT_EQ(lines["raised_" + tag], (std::vector<std::string>{message})) << tag << "\n" << run.output;
    EXPECT_EQ(lines["instance_new"], (std::vector<std::string>{"1"}));
    EXPECT_EQ(lines["instance_number"], (std::vector<std::string>{"0"}));
    EXPECT_EQ(lines["instance_plain"], (std::vector<std::string>{"0"}));
}

TEST(ScriptExceptions, TypeofAndForInGiveTheirAnswers) {
    const GameFolder::Result& run = AllCasesRun();
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    auto lines = Lines(run.output);
    const std::map<std::string, std::string> expected = {
        {"number", "number"}, {"string", "string"},     {"unset", "undefined"}, {"object", "object"},
        {"function", "function"}, {"null", "object"}, {"bool", "boolean"},     {"array", "[[unknown]]"},
    };
    for (const auto& [tag, name] : expected)
        EXPECT_EQ(lines["typeof_" + tag], (std::vector<std::string>{name})) << tag;
    ASSERT_EQ(lines["forin"].size(), 1u) << run.output;
    // The names are sorted before the comparison, so the order in which the iterator gives them is
    // left open.
    std::stringstream words(lines["forin"][0]);
    std::vector<std::string> names;
    for (std::string word; words >> word;) names.push_back(word);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(lines["forin_break"].size(), 1u);
    EXPECT_NE(lines["forin"][0].find(lines["forin_break"][0]), std::string::npos);
    EXPECT_EQ(lines["forin_null"], (std::vector<std::string>{"undefined"}));
}

TEST(ScriptExceptions, AThrowWithoutAHandlerEndsTheGameWithItsText) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(ExceptionsGame(Throw("\"nobody\"") + PrintLine("after", {})).Write());
    // The uncaught text is looked for in the error output, and "after" must be missing from the
    // normal output because the code following the throw does not run.
    EXPECT_NE(run.errors.find("Unable to find a handler for exception nobody"), std::string::npos)
        << run.errors << run.output;
    EXPECT_EQ(run.output.find("after"), std::string::npos);
}

}  // namespace
