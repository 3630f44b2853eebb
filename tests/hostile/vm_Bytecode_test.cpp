// Bytecode that breaks the interpreter's assumptions, run by the real
// program under the sanitizers: each game ends with the interpreter's fatal
// error (exit code 1, the reason on standard error), never a crash, a
// sanitizer report or a hang. A built-in's fatal error ends the game the
// same way.
#include "hostile/vm_Game.h"

namespace {

using namespace hostile_vm;

struct Case {
    const char* name;
    Game game;
    const char* says;  // in the error report
};

const std::string kForgedWith = "push.d 1\npush.d 2\npush.d 3\npush.d 4\ntop:\npopenv top\n";
// The with-statement's entries copied, then the statement ended twice.
const std::string kWithEndedTwice = R"(
    pushi -1
    pushenv done
body:
    dup.v 3
    popenv break
done:
    popenv body
)";

std::vector<Case> Cases() {
    return {
        {"vm_call_args_past_stack", {.create = "push.d 1\nconv.d.v\ncall.i string 16\npopz.v\n"},
         "takes more arguments than the stack holds"},
        {"vm_script_args_past_stack",
         {.create = "push.d 1\nconv.d.v\ncall.i scrNothing 9\npopz.v\n", .scripts = {{"scrNothing", "exit.i\n"}}},
         "takes more arguments than the stack holds"},
        // A called script cannot pop what its caller pushed.
        {"vm_script_pops_callers_entries",
         {.create = "push.s \"caller\"\nconv.s.v\ncall.i scrGreedy 0\npopz.v\n",
          .scripts = {{"scrGreedy", "popz.v\npopz.v\nexit.i\n"}}},
         "pops more than the stack holds"},
        {"vm_popenv_forged_entries", {.create = kForgedWith}, "no with-statement to end"},
        {"vm_popenv_copied_entries", {.create = kWithEndedTwice}, "no with-statement to end"},
        {"vm_conv_string_on_number", {.create = "push.i 1094795585\nconv.s.v\npopz.v\n"},
         "a string operand on an entry of kind int32"},
        {"vm_add_strings_on_numbers", {.create = "push.i 1094795585\npush.i 1094795585\nadd.s.s\npopz.v\n"},
         "a string operand on an entry of kind int32"},
        {"vm_compare_string_on_number", {.create = "push.i 1094795585\npush.s \"a\"\nset.s.s eq\npopz.v\n"},
         "a string operand on an entry of kind int32"},
        {"vm_not_int_on_string", {.create = "push.s \"a\"\nconv.s.v\nnot.i\npopz.v\n"},
         "a number operand on an entry of kind string"},
        {"vm_neg_double_on_string", {.create = "push.s \"a\"\nconv.s.v\nneg.d\npopz.v\n"},
         "a number operand on an entry of kind string"},
        // ptr(n) makes a pointer of any number: it is no object.
        {"vm_member_of_pointer", {.create = "push.d 4096\nconv.d.v\ncall.i ptr 1\npush.v -9 hostileField\npopz.v\n"},
         "unable to convert to object"},
        // pushbltn reads a built-in with no self: an instance's x is none.
        {"vm_pushbltn_instance_variable", {.create = "pushbltn 0\npush.s \"a\"\nconv.s.v\nadd.v.s\npopz.v\n"},
         "a string operand on an entry of kind number"},
        // Each creation creates another: events nest inside events on the machine stack.
        {"vm_creation_recursion",
         {.create = "push.d 0\nconv.d.v\npush.d 0\nconv.d.v\npush.d 0\nconv.d.v\ncall.i instance_create 3\npopz.v\n"},
         "recursion depth failure"},
        {"vm_script_recursion",
         {.create = "call.i scrDeep 0\npopz.v\n", .scripts = {{"scrDeep", "call.i scrDeep 0\npopz.v\nexit.i\n"}}},
         "Stack overflow..."},
        // Not the interpreter's own error: a write to an object without instances.
        {"write_to_object_without_instances", {.create = "push.d 1\nconv.d.v\npop.v.v 3 hostileField\n"},
         "Unable to find any instance for object index '3'"},
        // "-headless" ends the run after the first room's creation code: an
        // error there fails the run too.
        {"vm_error_in_room_creation_code", {.roomCreation = "push.s \"a\"\nconv.s.v\nneg.d\npopz.v\n"},
         "a number operand on an entry of kind string"},
        {"write_in_room_creation_code", {.roomCreation = "push.d 1\nconv.d.v\npop.v.v 3 hostileField\n"},
         "Unable to find any instance for object index '3'"},
    };
}

class HostileBytecode : public ::testing::TestWithParam<Case> {};

TEST_P(HostileBytecode, EndsWithTheInterpretersErrorAndNothingElse) {
    const Case& c = GetParam();
    Folder folder;
    Game game = c.game;
    game.create += kEnd;
    ASSERT_TRUE(Place(folder, game));
    const RunResult run = RunGame(folder);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    const size_t ended = run.err.find("korvane: the game ended with an error:\n");
    ASSERT_NE(ended, std::string::npos) << run.Describe();
    EXPECT_NE(run.err.find(c.says, ended), std::string::npos) << run.Describe();
    // The game ends after the erring step: the event went on to its end, but
    // nothing reports the error a second time.
    EXPECT_EQ(run.err.find("korvane: the game ended with an error:", ended + 1), std::string::npos) << run.Describe();
}

INSTANTIATE_TEST_SUITE_P(Images, HostileBytecode, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The same code well formed runs to its end: the checks refuse only what is
// malformed.
TEST(HostileBytecodeControl, WellFormedCallsAndWithStatementsRun) {
    Folder folder;
    Game game;
    game.create = std::string(kCallAndWith) + kEnd;
    game.scripts = {SumScript()};
    ASSERT_TRUE(Place(folder, game));
    const RunResult run = RunGame(folder);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.out.find("3\ninside\n"), std::string::npos) << run.Describe();
}

// An object deleted from its own creation event: the event goes on running
// its code to the end.
TEST(HostileBytecodeControl, AnObjectDeletedByItsOwnEventFinishesTheEvent) {
    Folder folder;
    Game game;
    game.create = "push.d 0\nconv.d.v\ncall.i object_delete 1\npopz.v\n" + Print("after") + kEnd;
    ASSERT_TRUE(Place(folder, game));
    const RunResult run = RunGame(folder);
    ASSERT_FALSE(run.Failed()) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_NE(run.out.find("after\n"), std::string::npos) << run.Describe();
}

}  // namespace
