// Functions of a native library defined and called through the external_*
// built-ins, against a small library the test tree builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/DS_Map.h"
#include "base/RunFlags.h"
#include "base/Support_Data_Structures.h"
#include "code/Code_Function.h"
#include "code/StackTrace.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "io/LoadSave.h"
#include "world/object/Function_Misc.h"
#include "platform/DLL_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "run/Builtin_Order.h"

namespace {

// Type codes for results and arguments in the external_define calls. They are doubles because they
// travel as real values like other built-in arguments.
constexpr double REAL = 0, TEXT = 1;

RValue Text(const char* text) { return RValue::String(text); }
RValue Num(double d) { return RValue::Real(d); }

const std::filesystem::path LIBRARY = KORVANE_TEST_EXTENSION;

// Each test starts with an empty function table holding just the "Misc.." group, and leaves no
// library, definition or queued request behind.
class ExternalCalls : public ::testing::Test {
protected:
    ErrorTrap errors;
    std::string gameFolder;
    void SetUp() override {
        // The library lies in the game's folder, where games find theirs.
        gameFolder = LoadSave_GetBundleDirectory();
        LoadSave_SetBundleDirectory(LIBRARY.parent_path().c_str());
        // Must be cleared before the group is registered, because registration reads it to decide
        // whether the external_* rows go in at all.
        g_ExternalCallsDisabled = false;
        g_SkipExtensionCalls = false;
        // Registration adds to the table, so it is emptied first. The row positions checked
        // further down depend on that.
        Function_Free();
        RegisterBuiltinGroup("Misc..");
    }
    void TearDown() override {
        // A library can leave a request in the async queue, as the callback test does, and it must
        // not carry over into the next test.
        Async_FreePending();
        Function_Free();
        DLL_FreeTable();
        g_SkipExtensionCalls = false;
        LoadSave_SetBundleDirectory(gameFolder.c_str());
    }
    // external_define (lib, name, cdecl, restype, argnumb, types...).
    static int32_t Define(const char* name, double resultType, std::vector<double> types) {
        // Five fixed arguments come before the types, and the fifth must equal the number of types
        // that follow. For add2 that makes seven: library, name, 0, result type, 2 and two type
        // codes. A failed definition comes back as -1.
        std::vector<RValue> args = {Text(KORVANE_TEST_EXTENSION), Text(name), Num(0), Num(resultType),
                                    Num((double)types.size())};
        for (double t : types) args.push_back(Num(t));
        return (int32_t)CallBuiltin("external_define", args).val;
    }
    static RValue Call(int32_t id, std::vector<RValue> values) {
        // external_call takes the id from the definition as its first argument, ahead of the
        // values for the function.
        values.insert(values.begin(), Num(id));
        return CallBuiltin("external_call", values);
    }
};

TEST_F(ExternalCalls, EveryArgumentShapeReachesTheLibrary) {
    struct Case {
        const char* name;
        double resultType;
        std::vector<double> types;
        std::vector<RValue> args;
        double expected;
    };
    // The expected numbers show which argument landed where. scale_text gives length times factor,
    // 4 * 2 = 8, and text_after gives 3 * 2 = 6 with the order swapped. sum5 weights its arguments
    // by 1, 10, 100 and so on, so 1 to 5 become 1 + 20 + 300 + 4000 + 50000 = 54321 and two
    // swapped values would show.
    const std::vector<Case> cases = {
        {"answer", REAL, {}, {}, 42},
        {"add2", REAL, {REAL, REAL}, {Num(2), Num(3.5)}, 5.5},
        {"scale_text", REAL, {TEXT, REAL}, {Text("abcd"), Num(2)}, 8},
        {"text_after", REAL, {REAL, TEXT}, {Num(3), Text("ab")}, 6},
        // A string where a real is expected arrives as its numeric value.
        {"add2", REAL, {REAL, REAL}, {Text("4"), RValue::Bool(true)}, 5},
        // A number where a string is expected arrives as a null pointer.
        {"scale_text", REAL, {TEXT, REAL}, {Num(1), Num(2)}, -1},
        {"sum5", REAL, {REAL, REAL, REAL, REAL, REAL}, {Num(1), Num(2), Num(3), Num(4), Num(5)}, 54321},
    };
    for (const Case& c : cases) {
        const int32_t id = Define(c.name, c.resultType, c.types);
        ASSERT_GE(id, 0) << c.name;
        RValue result = Call(id, c.args);
        EXPECT_EQ(result.Kind(), VALUE_REAL) << c.name;
        EXPECT_EQ(result.val, c.expected) << c.name;
    }
    std::vector<double> sixteen(16, REAL);
    std::vector<RValue> values;
    for (int i = 1; i <= 16; ++i) values.push_back(Num(i));
    // The last argument counts a thousandfold: 1 to 15 add up to 120, and 16 gives 16000. This
    // proves that the sixteenth value arrives in its own place.
    EXPECT_EQ(Call(Define("sum16", REAL, sixteen), values).val, 120 + 16000);
}

TEST_F(ExternalCalls, TextResultsAreCopiedAndANullOneHasNoText) {
    RValue greeting = Call(Define("greet", TEXT, {TEXT}), {Text("bob")});
    ASSERT_EQ(greeting.Kind(), VALUE_STRING);
    EXPECT_STREQ(ValueStringText(greeting), "hello bob");
    RValue none = Call(Define("no_text", TEXT, {}), {});
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    // A null result is still of string kind, but with no string attached, so code that reads the
    // text has to allow for a null pointer.
    EXPECT_EQ(none.str, nullptr);
}

TEST_F(ExternalCalls, TheNumberedFormsDefineAndCallByCount) {
    // The numbered forms have no count and put the result type last, after the argument types.
    // external_define, by contrast, has the result type before them.
    RValue args[] = {Text(KORVANE_TEST_EXTENSION), Text("scale_text"), Num(TEXT), Num(REAL), Num(REAL)};
    const int32_t scale = (int32_t)CallBuiltin("external_define2", {args, args + 5}).val;
    EXPECT_EQ(CallBuiltin("external_call2", {Num(scale), Text("xyz"), Num(3)}).val, 9);
    // The five-argument form takes only the result type: functions with more than four arguments
    // can have none but real ones, so there is nothing to choose.
    const int32_t sum = (int32_t)CallBuiltin("external_define5", {Text(KORVANE_TEST_EXTENSION), Text("sum5"), Num(REAL)}).val;
    EXPECT_EQ(CallBuiltin("external_call5", {Num(sum), Num(1), Num(1), Num(1), Num(1), Num(1)}).val, 11111);
    // Fewer arguments than the form names: nothing past them is read, and
    // the count no longer matches the definition.
    EXPECT_EQ(CallBuiltin("external_call5", {Num(sum), Num(1)}).val, 0);
    // With no id at all the call gives 0 and reads nothing.
    EXPECT_EQ(CallBuiltin("external_call0", {}).val, 0);
}

TEST_F(ExternalCalls, BadDefinitionsReportTheirMessagesAndGiveMinusOne) {
    struct Case {
        std::vector<RValue> args;
        const char* message;
    };
    // In order: too few fixed arguments, a count of 2 with just one type given, a text argument
    // among five, a library that is not there, and a name the library does not export. The first
    // three are wrong in the arguments alone, the last two fail when the library or function is
    // looked up.
    const std::vector<Case> cases = {
        {{Text(KORVANE_TEST_EXTENSION), Text("add2"), Num(0), Num(0)}, "Wrong number of arguments to external_define()"},
        {{Text(KORVANE_TEST_EXTENSION), Text("add2"), Num(0), Num(0), Num(2), Num(0)},
         "Wrong number of arguments to external_define()"},
        {{Text(KORVANE_TEST_EXTENSION), Text("add2"), Num(0), Num(0), Num(5), Num(0), Num(0), Num(1), Num(0), Num(0)},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {{Text("/no/such/library.so"), Text("add2"), Num(0), Num(0), Num(0)}, "Error defining an external function."},
        {{Text(KORVANE_TEST_EXTENSION), Text("no_such_export"), Num(0), Num(0), Num(0)},
         "Error defining an external function."},
    };
    for (const Case& c : cases) {
        // The trap is cleared for each case, so a message from the case before cannot satisfy the
        // check.
        errors.Reset();
        EXPECT_EQ(CallBuiltin("external_define", c.args).val, -1) << c.message;
        EXPECT_TRUE(errors.Says(c.message)) << errors.Text();
    }
    // Seventeen types match the stated count of 17, so the limit of 16 is what refuses this one
    // and not the argument count check.
    std::vector<RValue> seventeen = {Text(KORVANE_TEST_EXTENSION), Text("sum16"), Num(0), Num(0), Num(17)};
    for (int i = 0; i < 17; ++i) seventeen.push_back(Num(0));
    errors.Reset();
    EXPECT_EQ(CallBuiltin("external_define", seventeen).val, -1);
    EXPECT_TRUE(errors.Says("DLL functions can have at most 16 arguments"));
    // None of the refused definitions may take up an entry in the table.
    EXPECT_EQ(DLL_FunctionCount(), 0);
}

TEST_F(ExternalCalls, TheMachineryRefusesBeyondItsLimitsWithItsConsoleText) {
    ReleaseConsoleCapture release;
    // Only the element at index 5 is a text type, the rest are zero. It lies within the six
    // arguments of the second call, which therefore breaks the rule that more than four must all
    // be numbers.
    const int32_t types[17] = {0, 0, 0, 0, 0, 1};
    RValue dummy;
    // Calls the layer under the built-ins directly. It applies both limits itself and reports on
    // the console, with wording that differs from the messages of external_define.
    EXPECT_EQ(DLL_Define(KORVANE_TEST_EXTENSION, "sum16", 0, 17, types, 0), -1);
    EXPECT_EQ(DLL_Define(KORVANE_TEST_EXTENSION, "sum5", 0, 6, types, 0), -1);
    EXPECT_NE(release.Text().find("function sum16 has too many parameters (limit 16) - has 17"), std::string::npos);
    EXPECT_NE(release.Text().find("function sum5 has more than 4 parameters and they are not all numbers"),
              std::string::npos);
}

TEST_F(ExternalCalls, RefusedCallsGiveZeroOrMinusOne) {
    const int32_t add = Define("add2", REAL, {REAL, REAL});
    // A negative id, such as a failed definition returns, gives -1. The refusals below give 0,
    // which a script cannot tell from a real result of 0.
    EXPECT_EQ(Call(-1, {Num(1), Num(2)}).val, -1);
    EXPECT_EQ(Call(add, {Num(1)}).val, 0);       // count differs
    EXPECT_EQ(Call(add + 7, {Num(1), Num(2)}).val, 0);  // no such function
    // The switch only suspends calls. The definition stays in place, so the same id works again
    // once the flag is cleared.
    g_SkipExtensionCalls = true;
    EXPECT_EQ(Call(add, {Num(1), Num(2)}).val, 0);
    g_SkipExtensionCalls = false;
    EXPECT_EQ(Call(add, {Num(1), Num(2)}).val, 3);
}

TEST_F(ExternalCalls, AFreedLibraryDisablesItsFunctionsUntilDefinedAgain) {
    const int32_t add = Define("add2", REAL, {REAL, REAL});
    const int32_t answer = Define("answer", REAL, {});
    // Freeing goes by library, so both functions stop working although neither was named. Their
    // ids are still accepted and give 0.
    CallBuiltin("external_free", {Text(KORVANE_TEST_EXTENSION)});
    EXPECT_EQ(Call(add, {Num(1), Num(2)}).val, 0);
    EXPECT_EQ(Call(answer, {}).val, 0);
    const int32_t again = Define("answer", REAL, {});
    // A new definition gets a higher id, so an id from before the free does not come to mean
    // another function.
    EXPECT_GT(again, answer);
    EXPECT_EQ(Call(again, {}).val, 42);
}

TEST_F(ExternalCalls, ALibraryThatRegistersCallbacksPostsMapsToTheQueue) {
    const int32_t count = Define("registrations", REAL, {});
    EXPECT_EQ(Call(count, {}).val, 0);
    // Nothing calls this function here, yet the library's own count goes from 0 to 1: defining a
    // function of this name already invokes it.
    Define("RegisterCallbacks", REAL, {REAL, REAL, REAL, REAL});
    EXPECT_EQ(Call(count, {}).val, 1);
    const int32_t post = Define("post_value", REAL, {REAL});
    const int32_t map = (int32_t)Call(post, {Num(2.5)}).val;

    // Held for the rest of the test, while the pending list and the posted map are read.
    DsMutexLock lock;
    ASSERT_NE(g_AsyncRequests.pending, nullptr);
    const auto* data = static_cast<const AsyncEventData*>(g_AsyncRequests.pending->user_data);
    EXPECT_EQ(g_AsyncRequests.pending->state, HTTP_REQ_STATE_DONE);
    // post_value returns the id of the map it filled, so the queued event must carry that same id.
    // Subtype 75 is the one AsyncEventName calls "System Event".
    EXPECT_EQ(data->map, map);
    EXPECT_EQ(data->subtype, 75);
    CDS_Map* posted = DsMap_Get(map);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->Find(RValue::String("value"))->value.val, 2.5);
    EXPECT_STREQ(ValueStringText(posted->Find(RValue::String("kind"))->value), "test");
    EXPECT_EQ(posted->Find(RValue::String("extra"))->value.val, 7);
}

TEST_F(ExternalCalls, TheRowsFollowTheEventRowsOnlyWhenExternalCallsAreOn) {
    auto names = [] {
        std::vector<std::string> out;
        for (int i = 0; i < g_Functions.count; ++i) out.push_back(g_Functions.entries[i].name);
        return out;
    };
    std::vector<std::string> on = names();
    // The external rows sit as one block at indexes 4 to 24, which makes 21. Without them
    // window_handle moves from 25 to 4 and 75 rows remain. Adding a row to this group means
    // updating these numbers.
    ASSERT_EQ(on.size(), 96u);
    EXPECT_EQ(on[4], "external_define");
    EXPECT_EQ(on[6], "external_free");
    EXPECT_EQ(on[23], "external_define8");
    EXPECT_EQ(on[24], "external_call8");
    EXPECT_EQ(on[25], "window_handle");
    // Changing the flag does not touch rows already in the table, so the table is emptied and
    // registered again.
    g_ExternalCallsDisabled = true;
    Function_Free();
    RegisterBuiltinGroup("Misc..");
    std::vector<std::string> off = names();
    g_ExternalCallsDisabled = false;
    EXPECT_EQ(off.size() + 21, on.size());
    EXPECT_EQ(off[4], "window_handle");
}

TEST_F(ExternalCalls, TheCallstackListsCompiledRoutinesInnermostFirst) {
    RValue empty = CallBuiltin("debug_get_callstack", {});
    ASSERT_EQ(empty.Kind(), VALUE_ARRAY);
    // The list ends in a real 0, and with no routine running that 0 is the first element.
    EXPECT_EQ(ArrayElementPtr(empty, 0)->val, 0);
    StackTraceRecord outer("kvl_Script_outer", 19);
    StackTraceRecord inner("kvl_Script_inner", 9);
    StackTraceRecord noLine("kvl_Script_noline", -1);
    RValue stack = CallBuiltin("debug_get_callstack", {});
    EXPECT_STREQ(ValueStringText(*ArrayElementPtr(stack, 0)), "kvl_Script_noline");
    // Lines are zero-based here and shown plus one, so 9 reads ":10" and 19 reads ":20". The error
    // report prints the same field as it stands. A line of -1 leaves out the colon and number.
    EXPECT_STREQ(ValueStringText(*ArrayElementPtr(stack, 1)), "kvl_Script_inner:10");
    EXPECT_STREQ(ValueStringText(*ArrayElementPtr(stack, 2)), "kvl_Script_outer:20");
    EXPECT_EQ(ArrayElementPtr(stack, 3)->Kind(), VALUE_REAL);
    EXPECT_EQ(ArrayElementPtr(stack, 3)->val, 0);
}

TEST_F(ExternalCalls, LibrariesComeFromTheGamesFolderOnly) {
    const std::string stem = LIBRARY.stem().string();
    const std::string outside = "/usr/lib/x86_64-linux-gnu/libm.so.6";
    // Read permission is granted so that the refusal below can be put down to the library rule and
    // not to file access.
    Whitelist_Add(&g_FileAccess.readable, outside.c_str(), false);  // readable, yet no library of the game
    struct Case {
        std::string dll;
        bool defined;
    };
    // A bare file name is looked up in the game's folder, and a ".dll" name in either letter case
    // finds the library with the same stem built for this platform. That lets a game keep the
    // names it was written with.
    const std::vector<Case> cases = {
        {LIBRARY.string(), true},
        {LIBRARY.filename().string(), true},
        {stem + ".dll", true},
        {stem + ".DLL", true},
        {"libm.so.6", false},  // the loader's own search is not used
        {outside, false},
    };
    for (const Case& c : cases) {
        RValue args[] = {Text(c.dll.c_str()), Text("answer"), Num(REAL)};
        const int32_t id = (int32_t)CallBuiltin("external_define0", {args, args + 3}).val;
        EXPECT_EQ(id >= 0, c.defined) << c.dll;
        // The id alone would not show that the right library was opened, so the function is called
        // as well.
        if (id >= 0) { EXPECT_EQ(CallBuiltin("external_call0", {Num(id)}).val, 42) << c.dll; }
    }
    Whitelist_FreeAll();
    // The name the definition was given frees the library it found.
    RValue args[] = {Text((stem + ".dll").c_str()), Text("answer"), Num(REAL)};
    const int32_t id = (int32_t)CallBuiltin("external_define0", {args, args + 3}).val;
    // Frees by the ".dll" name rather than the path of the file behind it, so the name has to be
    // resolved the same way as when defining.
    CallBuiltin("external_free", {Text((stem + ".dll").c_str())});
    EXPECT_EQ(CallBuiltin("external_call0", {Num(id)}).val, 0);
}

TEST_F(ExternalCalls, MoreValuesThanTheBlockHoldsAreRefused) {
    const int32_t id = Define("sum16", REAL, std::vector<double>(16, REAL));
    std::vector<RValue> eighteen(18, Num(1));
    // Eighteen values and the id make nineteen arguments. The call is refused with 0, and the next
    // one shows the definition is unharmed: fifteen ones plus 1 * 1000 give 1015.
    EXPECT_EQ(Call(id, eighteen).val, 0);
    EXPECT_EQ(Call(id, std::vector<RValue>(16, Num(1))).val, 1015);
}

}  // namespace
