// Calls of built-ins and scripts, returns, arguments, script_execute and
// with-statements, through assembled programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/BytecodeFixture.h"
#include "code/VM_Arguments.h"
#include "code/VM_With.h"
#include "code/ObjectBase.h"
#include "code/Script_Main.h"
#include "code/Variable_List.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"

namespace {

// Runs short assembled programs through the interpreter and checks how calls, returns and
// with-statements move values, self and other. Build assembles a test's units, and Run(n) executes
// unit n and gives back the value left on top of the stack. Build's third argument ties scripts to
// units by position: {1, 3} makes unit 1 the body of scr_0 and unit 3 that of scr_1. Functions
// registered in SetUp record what they were given in globals, which the tests read after a run,
// while m_trap holds the errors reported.
std::vector<int> g_argumentCounts;
std::vector<std::vector<double>> g_arguments;
// Each test_self call appends self and then other, so call k is found at indices 2k and 2k + 1,
// and the size tells how often it ran.
std::vector<CInstance*> g_selves;

// Built-ins the programs call: the sum of the arguments (recorded), seven,
// the id of self (recorded), and typed values.
void F_TestSum(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_argumentCounts.push_back(argc);
    std::vector<double> seen;
    double sum = 0;
    for (int i = 0; i < argc; ++i) {
        seen.push_back(args[i].val);
        sum += args[i].val;
    }
    g_arguments.push_back(seen);
    result = RValue::Real(sum);
}
void F_TestSeven(RValue& result, CInstance*, CInstance*, int, RValue*) { result = RValue::Real(7); }
void F_TestSelf(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    g_selves.push_back(self);
    g_selves.push_back(other);
    result = RValue::Real(self ? self->id : -1);
}

// Function values: the object to call and the object to call it on.
RValue g_functionValue;
// Programs fetch both values through test_target and test_function at run time, so a test can
// build once and run again with another object or kind of value by assigning these in between.
RValue g_targetValue;
std::vector<void*> g_calledOn;
void F_TestFunction(RValue& result, CInstance*, CInstance*, int, RValue*) { result = g_functionValue; }
void F_TestTarget(RValue& result, CInstance*, CInstance*, int, RValue*) { result = g_targetValue; }
// Records self; gives 100 per argument plus their sum.
void F_TestCalledOn(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    g_calledOn.push_back(self);
    // The weight of 100 makes the argument count visible: 3 and 40 give 200 + 43 = 243, and a lost
    // argument changes the hundreds.
    double sum = 100.0 * argc;
    for (int i = 0; i < argc; ++i) sum += args[i].val;
    result = RValue::Real(sum);
}

// Adds the recording functions, the built-in variables and a current room to the bytecode fixture.
// The recording globals outlive a test, so SetUp empties them; a test that counts entries over
// several runs clears them itself.
class Calls : public BytecodeTest {
protected:
    void SetUp() override {
        BytecodeTest::SetUp();
        Variable_BuiltIn_Init();
        Function_Add("test_sum", F_TestSum, -1, 0);
        Function_Add("test_seven", F_TestSeven, 0, 0);
        Function_Add("test_self", F_TestSelf, 0, 0);
        Function_Add("test_function", F_TestFunction, 0, 0);
        Function_Add("test_target", F_TestTarget, 0, 0);
        Function_Add("test_called_on", F_TestCalledOn, -1, 0);
        g_calledOn.clear();
        g_argumentCounts.clear();
        g_arguments.clear();
        g_selves.clear();
        g_pCurrentRoom = &m_currentRoom;
    }
    void TearDown() override {
        BytecodeTest::TearDown();
        // The pointer leads into this fixture, so it must not stay set once the fixture is
        // destroyed.
        g_pCurrentRoom = nullptr;
        Variable_Free();
    }
    static std::string Builtin(const char* name) { return std::to_string(Variable_BuiltIn_Find(name)); }

    // Instances made with this room as their last argument are visited by a with over all; the
    // outer self, made without it, is not.
    CRoom m_currentRoom;
};

TEST_F(Calls, BuiltInsTakeArgumentZeroFromTheTopAndLeaveOneResult) {
    ASSERT_TRUE(Build({
        {"push.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i test_sum 3"},
        {"push.d 100\nconv.d.v\ncall.i test_seven 0\nadd.v.v"},  // a result with no arguments takes a new slot
    }));
    EXPECT_EQ(Run(0).val, 6.0);
    ASSERT_EQ(g_arguments.size(), 1u);
    // The sum is 6 in either order, so only this list shows that 1, pushed last, arrived as
    // argument zero.
    EXPECT_EQ(g_arguments[0], (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Run(1).val, 107.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// Argument0 is 50, pushed last, and argument1 is 2. The subtraction makes the order matter:
// swapped arguments would give 1000 + (2 - 50 + 2) = 954. The 1000 waits below the call, so the
// final addition also shows that the caller's stack was kept.
TEST_F(Calls, ScriptsSeeTheirArgumentsAndReturnIntoTheCallersStack) {
    const std::string script = "push.v self " + Builtin("argument0") + "\npush.v self " + Builtin("argument1") +
                               "\nsub.v.v\npush.v self " + Builtin("argument_count") + "\nadd.v.v\nret.v";
    ASSERT_TRUE(Build({{"push.d 1000\nconv.d.v\npush.d 2\nconv.d.v\npush.d 50\nconv.d.v\ncall.i scr_0 2\nadd.v.v"},
                       {script, 8, 2}},
                      {}, {1}));
    // 1000 + (50 - 2 + 2)
    EXPECT_EQ(Run(0).val, 1050.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(g_VMArgumentCount, 0);  // the caller's arguments are back
}

// With two arguments, argument1 is the string pushed first. With one, argument3 lies past the
// count and reads as undefined without a report, unlike the array form argument[2] in
// ArgumentByIndexAndAMissingArgument.
TEST_F(Calls, NumberedArgumentsOfEveryKindAndBeyondTheCount) {
    ASSERT_TRUE(Build({{"push.s \"word\"\nconv.s.v\npush.d 1\nconv.d.v\ncall.i scr_0 2"},
                       {"push.v self " + Builtin("argument1") + "\nret.v", 8, 2},
                       {"push.d 1\nconv.d.v\ncall.i scr_1 1"},
                       {"push.v self " + Builtin("argument3") + "\nret.v", 8, 1}},
                      {}, {1, 3}));
    RValue text = Run(0);
    EXPECT_STREQ(ValueStringText(text), "word");
    EXPECT_EQ(Run(2).Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// Both scripts give 0, so 5 + 0 + 0 stays 5. The 99 on the stack at exit is dropped; had it been
// returned, the sum would be 104.
TEST_F(Calls, ExitOrRunningOffTheEndOfAScriptReturnsZero) {
    ASSERT_TRUE(Build({{"push.d 5\nconv.d.v\ncall.i scr_0 0\nadd.v.v\ncall.i scr_1 0\nadd.v.v"},
                       {"push.d 99\nexit.i\npush.d 98"},
                       {"push.d 97\npopz.d"}},
                      {}, {1, 2}));
    EXPECT_EQ(Run(0).val, 5.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The top value, 3, picks the script and is not passed on, so argument0 is 10 and argument1 is 20.
// Scripts count from 0 in {1, 2, 3, 4}, which makes script 3 unit 4; the others return -1, -2 and
// -3 so that a wrong pick shows.
TEST_F(Calls, ScriptExecuteCallsTheScriptItNamesWithTheRest) {
    ASSERT_TRUE(Build({{"push.d 20\nconv.d.v\npush.d 10\nconv.d.v\npush.d 3\nconv.d.v\ncall.i script_execute 3"},
                       {"push.d -1\nret.d"},
                       {"push.d -2\nret.d"},
                       {"push.d -3\nret.d"},
                       {"push.v self " + Builtin("argument0") + "\npush.v self " + Builtin("argument1") +
                        "\nsub.v.v\nret.v"}},
                      {}, {1, 2, 3, 4}));
    EXPECT_EQ(Run(0).val, -10.0);  // script 3 with 10 and 20
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The array form takes a scope and then an index from the stack, the index on top. Of the
// arguments 3 and 4, index 1 gives 4; index 2 is past the two passed and is reported.
TEST_F(Calls, ArgumentByIndexAndAMissingArgument) {
    ASSERT_TRUE(Build({{"push.d 4\nconv.d.v\npush.d 3\nconv.d.v\ncall.i scr_0 2"},
                       {"pushi -1\npushi 1\npush.v stack " + Builtin("argument") + " []\nret.v"},
                       {"pushi -1\npushi 2\npush.v stack " + Builtin("argument") + " []\nret.v"},
                       {"push.d 4\nconv.d.v\npush.d 3\nconv.d.v\ncall.i scr_1 2"}},
                      {}, {1, 2}));
    EXPECT_EQ(Run(0).val, 4.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    Run(3);
    EXPECT_TRUE(m_trap.Says("illegal access of argument, argument is not provided to script")) << m_trap.Text();
}

// Each level reads argument0 again after its inner call returns, so the sum is right only if every
// frame's arguments survive the growth. 1 to 10,000 adds up to 10,000 * 10,001 / 2 = 50,005,000.
TEST_F(Calls, DeepRecursionGrowsTheStackAndKeepsEveryFrame) {
    // scr_0(n): n <= 0 ? 0 : scr_0(n - 1) + n, run 10,000 deep.
    const std::string script = "push.v self " + Builtin("argument0") + R"(
        push.d 0
        set.d.v le
        bf recurse
        push.d 0
        ret.d
    recurse:
        push.v self )" + Builtin("argument0") + R"(
        push.d 1
        sub.d.v
        call.i scr_0 1
        push.v self )" + Builtin("argument0") + R"(
        add.v.v
        ret.v
    )";
    ASSERT_TRUE(Build({{"push.d 10000\nconv.d.v\ncall.i scr_0 1"}, {script, 8, 1}}, {}, {1}));
    EXPECT_EQ(Run(0).val, 50005000.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// A number on top of the stack is not a function value. 500000 is taken as an extension id and
// gives 0, so that run ends with 0 + 1 = 1 and no report. 99999 is taken as a built-in function's
// number and reported as not existing.
TEST_F(Calls, CallsOfNothingReportInsteadOfRunning) {
    ASSERT_TRUE(Build({{"push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.v 0"},
                       {"push.d 5\nconv.d.v\npush.s \"text\"\nconv.s.v\ncall.i 500000 2\npush.d 1\nconv.d.v\nadd.v.v"},
                       {"call.i 99999 0"}}));
    Run(0);
    EXPECT_TRUE(m_trap.Says("DoCall :: value of kind number is not callable")) << m_trap.Text();
    m_trap.Reset();
    // An extension id that no function has gives 0 in place of its
    // arguments (released: the sanitizers see no leaked text).
    EXPECT_EQ(Run(1).val, 1.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    Run(2);
    EXPECT_TRUE(m_trap.Says("DoCall :: built-in function 99999 does not exist")) << m_trap.Text();
}

// A plain object with a variable list, as the script-object runtime makes.
ZZObjectBase* NewFunctionObject(const char* property, void* target) {
    ZZObjectBase* function = AllocObjectBase(0, VALUE_UNDEFINED, false);
    if (!function->variable_list) function->variable_list = new CVariableList();
    // A null property leaves an object that has variables but nothing to call; the tests use it as
    // a plain object.
    if (property) function->AddPropertyPtr(property, target, 0);
    return function;
}

// call.v 2 takes the function value, the self value and two arguments, and leaves one result.
// test_called_on gives 200 + 3 + 40 = 243, and the trailing addition makes 244. One program serves
// every function value; only the globals change between runs.
TEST_F(Calls, FunctionValuesRunTheirRoutineOrScriptOnTheSelfGiven) {
    // f(3, 40) called on the target object: arguments, then the self value,
    // then the function value on top.
    const std::string call = "push.d 40\nconv.d.v\npush.d 3\nconv.d.v\ncall.i test_target 0\n"
                             "call.i test_function 0\ncall.v 2\npush.d 1\nconv.d.v\nadd.v.v";
    // The script hands its arguments to test_called_on, so self is seen.
    const std::string script = "push.v self " + Builtin("argument1") + "\npush.v self " + Builtin("argument0") +
                               "\ncall.i test_called_on 2\nret.v";
    ASSERT_TRUE(Build({{call}, {script}}, {}, {1}));
    ZZObjectBase* target = AllocObjectBase(0, VALUE_UNDEFINED, false);
    g_targetValue = RValue::Object(target);

    ZZObjectBase* routine = NewFunctionObject("[[Call_Cpp]]", reinterpret_cast<void*>(&F_TestCalledOn));
    g_functionValue = RValue::Object(routine);
    EXPECT_EQ(Run(0).val, 244.0);  // 200 + 3 + 40, then + 1

    ZZObjectBase* script0 = NewFunctionObject("[[Call_Script]]", Script_Data(0));
    g_functionValue = RValue::Object(script0);
    EXPECT_EQ(Run(0).val, 244.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    EXPECT_EQ(g_calledOn, (std::vector<void*>{target, target}));

    // Pointers a script stored under the call names: neither is called.
    int marker = 0;
    // The address of a local int belongs to no routine or script, so the call has to be refused
    // before the pointer is used.
    for (const char* property : {"[[Call_Cpp]]", "[[Call_Script]]"}) {
        ZZObjectBase* forged = NewFunctionObject(property, &marker);
        g_functionValue = RValue::Object(forged);
        Run(0);
        EXPECT_TRUE(m_trap.Says("Invalid callv target #1")) << property << m_trap.Text();
        m_trap.Reset();
        g_functionValue = RValue();
        FreeObjectBase(forged);
    }
    // A pointer value is no self to call on.
    g_targetValue = RValue::Ptr(target);
    g_functionValue = RValue::Object(routine);
    Run(0);
    EXPECT_TRUE(m_trap.Says("could not convert rvalue of kind")) << m_trap.Text();
    m_trap.Reset();
    g_targetValue = RValue::Object(target);

    // An object that is no function, and an unset value.
    ZZObjectBase* plain = NewFunctionObject(nullptr, nullptr);
    g_functionValue = RValue::Object(plain);
    Run(0);
    EXPECT_TRUE(m_trap.Says("Invalid callv target #1")) << m_trap.Text();
    m_trap.Reset();
    g_functionValue = RValue::Unset();
    Run(0);
    EXPECT_TRUE(m_trap.Says("Invalid callv target")) << m_trap.Text();
    g_functionValue = g_targetValue = RValue();
    for (ZZObjectBase* o : {target, routine, script0, plain}) FreeObjectBase(o);
}

// Scope -9 names the member in the instruction and takes the object from the top of the stack; -10
// takes the object and a key below it. A store finds its value under these. Both reads give 30,
// hence 60; if key and name led to different members, the name would still read 7 and the sum
// would be 37.
TEST_F(Calls, MembersOfObjectValuesAreReadAndWrittenByNameOrKey) {
    ASSERT_TRUE(Build({{R"(
        push.d 7
        conv.d.v
        call.i test_target 0
        pop.v.v -9 speed
        push.d 30
        conv.d.v
        push.s "speed"
        conv.s.v
        call.i test_target 0
        pop.v.v -10 0
        push.s "speed"
        conv.s.v
        call.i test_target 0
        push.v -10 0
        call.i test_target 0
        push.v -9 speed
        add.v.v
    )"},
                       {"call.i test_target 0\npush.v -9 missing"},
                       {"push.d 1\nconv.d.v\ncall.i test_seven 0\npush.v -9 speed"}},
                      {{"speed", -1, 0}, {"missing", -1, 1}}));
    ZZObjectBase* target = AllocObjectBase(0, VALUE_UNDEFINED, false);
    ZZObjectBase* parent = AllocObjectBase(0, VALUE_UNDEFINED, false);
    g_targetValue = RValue::Object(target);
    // 7 stored by name, then 30 through the key "speed": both name one member.
    EXPECT_EQ(Run(0).val, 60.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // A member the object lacks reads undefined; its prototype's is found.
    EXPECT_EQ(Run(1).Kind(), VALUE_UNDEFINED);
    parent->FindOrAddProperty("missing")->val = 5;
    parent->FindOrAddProperty("missing")->kind = VALUE_REAL;
    target->prototype = parent;
    EXPECT_EQ(Run(1).val, 5.0);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
    // A number is no object.
    Run(2);
    EXPECT_TRUE(m_trap.Says("unable to convert to object")) << m_trap.Text();
    g_targetValue = RValue();
    target->prototype = nullptr;
    FreeObjectBase(target);
    FreeObjectBase(parent);
}

// ---- With-statements ----

// with (target) { test_self(); } collecting the visited selves, then the
// self and other after the statement.
std::string WithProgram(const std::string& target) {
    // pushenv goes to end when there is nothing to visit, and popenv goes back to body while
    // instances are left. The last test_self runs once after the statement, so v visits leave 2v +
    // 2 entries in g_selves and one result on the stack.
    return target + R"(
        pushenv end
    body:
        call.i test_self 0
        popz.v
    end:
        popenv body
        call.i test_self 0
    )";
}

std::vector<int32_t> VisitedIds(size_t visits) {
    std::vector<int32_t> ids;
    // Takes the self of each pair. The bound on the size turns missing visits into a shorter list
    // instead of a read past the end.
    for (size_t i = 0; i < visits && 2 * i < g_selves.size(); ++i) ids.push_back(g_selves[2 * i]->id);
    return ids;
}

// Each pass adds one instance and runs the same unit. With n = 3 there are eight entries: the
// visits at indices 0 to 5 and the call after the statement at 6 and 7.
TEST_F(Calls, WithAllVisitsInTheOrderOfItsCount) {
    ASSERT_TRUE(Build({{WithProgram("pushi -3")}}));
    CInstance* outer = NewInstance(100900);
    const std::vector<std::vector<int32_t>> expected = {
        {100001},
        {100001, 100002},
        {100003, 100002, 100001},  // three or more: from the last to the first
    };
    for (int n = 1; n <= 3; ++n) {
        NewInstance(100000 + n, -1, &m_currentRoom);
        g_selves.clear();
        Run(0, outer, nullptr);
        EXPECT_EQ(VisitedIds((size_t)n), expected[n - 1]) << n;
        // After the statement self and other are the outer ones again.
        ASSERT_EQ(g_selves.size(), 2u * (size_t)(n + 1));
        EXPECT_EQ(g_selves[2 * n], outer);
        EXPECT_EQ(g_selves[2 * n + 1], nullptr);
        // Inside, other is the outer self.
        EXPECT_EQ(g_selves[1], outer);
    }
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// A target with nothing to visit leaves two entries, from the call after the statement, and one
// visit leaves four. The global target runs last because it raises an error, after the check that
// the others raised none.
TEST_F(Calls, WithOnObjectsInstancesAndSpecialTargets) {
    ASSERT_TRUE(Build({{WithProgram("pushi 0")},
                       {WithProgram("pushi 1")},
                       {WithProgram("push.i 100002")},
                       {WithProgram("push.i 100003")},
                       {WithProgram("pushi -4")},
                       {WithProgram("pushi -2")},
                       {WithProgram("pushi -5")}},
                      {}, {}, 15, {"oFirst", "oEmpty"}));
    CInstance* outer = NewInstance(100900);
    CInstance* partner = NewInstance(100901);
    NewInstance(100002, 0, &m_currentRoom);
    CInstance* asleep = NewInstance(100003, 0, &m_currentRoom);
    asleep->deactivated = true;

    Run(0, outer, partner);
    EXPECT_EQ(VisitedIds(1), (std::vector<int32_t>{100002}));  // the deactivated one is skipped
    EXPECT_EQ(g_selves.size(), 4u);

    g_selves.clear();
    Run(1, outer, partner);  // no instance: the body is skipped, self and other stay
    ASSERT_EQ(g_selves.size(), 2u);
    EXPECT_EQ(g_selves[0], outer);
    EXPECT_EQ(g_selves[1], partner);

    g_selves.clear();
    Run(2, outer, partner);
    EXPECT_EQ(VisitedIds(1), (std::vector<int32_t>{100002}));

    g_selves.clear();
    Run(3, outer, partner);  // a deactivated instance id
    EXPECT_EQ(g_selves.size(), 2u);

    g_selves.clear();
    Run(4, outer, partner);  // noone
    EXPECT_EQ(g_selves.size(), 2u);

    g_selves.clear();
    Run(5, outer, partner);  // other: self and other change places inside
    ASSERT_EQ(g_selves.size(), 4u);
    EXPECT_EQ(g_selves[0], partner);
    EXPECT_EQ(g_selves[1], outer);
    EXPECT_EQ(g_selves[2], outer);
    EXPECT_EQ(g_selves[3], partner);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();

    Run(6, outer, partner);
    EXPECT_TRUE(m_trap.Says("Cannot use global in with statement")) << m_trap.Text();
}

// popenv break ends the iteration without going back to body, and the branch then steps over
// popenv body, which serves the normal end. One visit and the call after it leave four entries;
// 100003 comes first because three instances run from the last to the first.
TEST_F(Calls, BreakingOutOfAWithFreesItsListAndRestoresSelf) {
    // with (all) { test_self(); break; } -- the list form (three instances).
    ASSERT_TRUE(Build({{R"(
        pushi -3
        pushenv end
    body:
        call.i test_self 0
        popz.v
        popenv break
        b after
    end:
        popenv body
    after:
        call.i test_self 0
    )"}}));
    CInstance* outer = NewInstance(100900);
    for (int n = 1; n <= 3; ++n) NewInstance(100000 + n, -1, &m_currentRoom);
    Run(0, outer, nullptr);
    ASSERT_EQ(g_selves.size(), 4u);
    EXPECT_EQ(g_selves[0]->id, 100003);
    EXPECT_EQ(g_selves[2], outer);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The body for 100001 calls the script, which visits 100002 with first as other. Leaving the inner
// statement brings back first and outer, the body's own test_self sees that pair again, and
// leaving the outer statement brings back outer and null: four calls, eight pointers.
TEST_F(Calls, NestedWithInsideAScriptCalledFromAWithRestoresBothLevels) {
    // The script: with (instance 100002) test_self(); then test_self().
    ASSERT_TRUE(Build({{R"(
        push.i 100001
        pushenv end
    body:
        call.i scr_0 0
        popz.v
        call.i test_self 0
        popz.v
    end:
        popenv body
        call.i test_self 0
    )"},
                       {WithProgram("push.i 100002") + "\npopz.v"}},
                      {}, {1}));
    CInstance* outer = NewInstance(100900);
    CInstance* first = NewInstance(100001, -1, &m_currentRoom);
    CInstance* second = NewInstance(100002, -1, &m_currentRoom);
    Run(0, outer, nullptr);
    const std::vector<CInstance*> expected = {second, first, first, outer, first, outer, outer, nullptr};
    EXPECT_EQ(g_selves, expected);
    EXPECT_FALSE(m_trap.Raised()) << m_trap.Text();
}

// The two addresses point at no instance, so the test holds only while these functions copy them
// without reading through them. Begin refuses the target with -1, Next then has nothing to give,
// and End can still be called and leaves self and other as they were.
TEST(WithIterator, GlobalTargetReturnsMinusOneAndEndRestores) {
    CInstance* self = reinterpret_cast<CInstance*>(0x10);
    CInstance* other = reinterpret_cast<CInstance*>(0x20);
    WithIterator state;
    EXPECT_EQ(WithIterator_Begin(&state, &self, &other, -5), -1);
    EXPECT_FALSE(WithIterator_Next(&state, &self));
    WithIterator_End(&state, &self, &other);
    EXPECT_EQ(self, reinterpret_cast<CInstance*>(0x10));
    EXPECT_EQ(other, reinterpret_cast<CInstance*>(0x20));
}

}  // namespace
