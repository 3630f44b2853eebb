/*
 * Exercises the global table of built-in functions: adding, finding, replacing, reading and
 * freeing entries, and calling a routine through the table. An id is the position at which an
 * entry was added, so the order of the Function_Add calls in a test decides the numbers it
 * expects. Table tests register routines with empty bodies and compare addresses, while call tests
 * register routines that note what they saw in g_record or g_names for the test to read
 * afterwards. The table and both records are shared by all tests, which is why they are emptied
 * before use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/RValue.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/LoadedImage.h"

namespace {

// Each test starts and ends with an empty table in native mode.
class FunctionRegistry : public ::testing::Test {
protected:
    // Entries left over from earlier code in the same process would shift the ids the tests
    // expect.
    void SetUp() override { Function_Free(); }
    void TearDown() override {
        Function_Free();
        // The mode decides what a lookup of script_execute returns, and one test leaves it off.
        g_NativeMode = true;
        g_Functions.current = nullptr;
    }
};

// These two are told apart by address alone; the tests never run them.
void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}
void Other(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Starts from a number no test expects, so a lookup that failed to write its output would show up
// as 12345 and not pass for a miss, which is -1.
int FindId(const char* name) {
    int id = 12345;
    Function_Find(name, &id);
    return id;
}

// Duplicates are kept, not merged: ids 0 and 2 share a name but hold argument counts 8 and 10.
// Lookup and replacement by name both stop at id 0, so the later entry can be reached only by its
// index.
TEST_F(FunctionRegistry, RepeatedNameKeepsBothEntriesAndLookupsTakeTheFirst) {
    Function_Add("sprite_create_from_screen", Nothing, 8, 0);
    Function_Add("other_function", Nothing, 1, 1);
    Function_Add("sprite_create_from_screen", Nothing, 10, 0);
    ASSERT_EQ(g_Functions.count, 3);

    EXPECT_EQ(FindId("sprite_create_from_screen"), 0);
    Function_Replace("sprite_create_from_screen", Other);
    EXPECT_EQ(g_Functions.entries[0].routine, &Other);
    EXPECT_EQ(g_Functions.entries[2].routine, &Nothing);

    // The four outputs start out different from what entry 2 holds, so each match below proves
    // that a value was stored.
    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argc = 0;
    uint8_t flag = 9;
    Function_GetByIndex(2, &name, &routine, &argc, &flag);
    EXPECT_STREQ(name, "sprite_create_from_screen");
    EXPECT_EQ(name, g_Functions.entries[2].name);  // the table's own storage
    EXPECT_EQ(routine, &Nothing);
    EXPECT_EQ(argc, 10);
    EXPECT_EQ(flag, 0);
    Function_GetByIndex(1, &name, &routine, &argc, &flag);
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(flag, 1);
    // The index field is not the entry's position: entry 1 holds -1 here.
    EXPECT_EQ(g_Functions.entries[1].index, -1);
}

// Case, a trailing space and a mere prefix all make a name differ, and an empty or null name is an
// ordinary miss.
TEST_F(FunctionRegistry, FindMatchesBytesExactlyAndReportsMisses) {
    Function_Add("abs", Nothing, 1, 0);
    Function_Add("ABS2", Nothing, 1, 0);
    struct Case {
        const char* name;
        bool found;
        int id;
    } cases[] = {
        {"abs", true, 0}, {"ABS2", true, 1}, {"ABS", false, -1}, {"abs ", false, -1},
        {"ab", false, -1}, {"", false, -1},  {nullptr, false, -1},
    };
    for (const Case& c : cases) {
        // 777 is neither an id in this table nor -1, so a miss has to write -1 itself, even for a
        // null name.
        int id = 777;
        EXPECT_EQ(Function_Find(c.name, &id), c.found) << (c.name ? c.name : "(null)");
        EXPECT_EQ(id, c.id) << (c.name ? c.name : "(null)");
    }
}

// The mode is read at lookup time, not when the entry is added: the same entry answers with its
// position 1 in native mode and with the special id once the mode is switched.
TEST_F(FunctionRegistry, ScriptExecuteIsItsOwnIdOnlyInBytecodeMode) {
    Function_Add("first", Nothing, 0, 0);
    Function_Add("script_execute", Nothing, -1, 0);
    g_NativeMode = true;
    EXPECT_EQ(FindId("script_execute"), 1);
    g_NativeMode = false;
    EXPECT_EQ(FindId("script_execute"), FUNCTION_ID_SCRIPT_EXECUTE);
    EXPECT_EQ(FindId("first"), 0);  // other names are unaffected
}

// A replacement that finds no entry is silent; a difference of one capital letter is enough to
// miss.
TEST_F(FunctionRegistry, ReplaceOfUnknownNameChangesNothing) {
    Function_Add("known", Nothing, 0, 0);
    Function_Replace("Known", Other);
    Function_Replace(nullptr, Other);
    EXPECT_EQ(g_Functions.entries[0].routine, &Nothing);
}

// With one entry the only valid index is 0, and 1 is the first past the end. Unlike Function_Find,
// which writes -1 on a miss, this call leaves the caller's variables alone, so a caller has to set
// them beforehand.
TEST_F(FunctionRegistry, GetByIndexOutsideTheTableStoresNothing) {
    Function_Add("only", Nothing, 3, 1);
    for (int index : {-1, 1, 2, -100000}) {
        const char* name = "untouched";
        TRoutine routine = &Other;
        int argc = 42;
        uint8_t flag = 7;
        Function_GetByIndex(index, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, "untouched") << index;
        EXPECT_EQ(routine, &Other) << index;
        EXPECT_EQ(argc, 42) << index;
        EXPECT_EQ(flag, 7) << index;
    }
}

TEST_F(FunctionRegistry, NamesAreCopiedAndCutTo63Bytes) {
    char buffer[100];
    snprintf(buffer, sizeof buffer, "temporary");
    Function_Add(buffer, Nothing, 0, 0);
    // Reusing the buffer shows the copy: an entry that kept the caller's pointer would now read
    // "overwritten".
    snprintf(buffer, sizeof buffer, "overwritten");
    EXPECT_STREQ(g_Functions.entries[0].name, "temporary");

    // The cut happens when adding but not when looking up. Whoever registers a name longer than 63
    // bytes therefore cannot find it again under its full name.
    const std::string longName(80, 'n');
    Function_Add(longName.c_str(), Nothing, 0, 0);
    EXPECT_EQ(std::string(g_Functions.entries[1].name), longName.substr(0, 63));
    // Neither the long name nor a 64-byte one finds the cut entry; the cut name does.
    EXPECT_EQ(FindId(longName.c_str()), -1);
    EXPECT_EQ(FindId(longName.substr(0, 64).c_str()), -1);
    EXPECT_EQ(FindId(longName.substr(0, 63).c_str()), 1);
}

// Tables registered one after the other share one run of ids: rows 0 to 2 come from the first call
// and row 3 from the second. An argument count of -1 is stored as given.
TEST_F(FunctionRegistry, RegisterBuiltinsEntersEveryRowInOrderWithItsCountAndFlag) {
    const BuiltinRow table[] = {{"first", Nothing, 2, 1}, {"second", Other, -1, 0}, {"first", Other, 0, 0}};
    const BuiltinRow more[] = {{"third", Nothing, 5, 1}};
    RegisterBuiltins(table);
    RegisterBuiltins(more);
    ASSERT_EQ(g_Functions.count, 4);
    const BuiltinRow expected[] = {table[0], table[1], table[2], {"third", Nothing, 5, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(g_Functions.entries[i].name, expected[i].name) << i;
        EXPECT_EQ(g_Functions.entries[i].routine, expected[i].routine) << i;
        EXPECT_EQ(g_Functions.entries[i].argc, expected[i].argc) << i;
        EXPECT_EQ(g_Functions.entries[i].flag, expected[i].flag) << i;
    }
    EXPECT_EQ(FindId("first"), 0);  // a repeated name is found at its first row
    EXPECT_EQ(FindId("third"), 3);
}

// A row may carry a fifth field that is checked against the globals at the moment of registration.
// A row that fails the check takes no id, so the rows after it move up.
TEST_F(FunctionRegistry, RegisterBuiltinsEntersOnlyTheRowsOfTheLoadedGame) {
    // The fixture does not reset these three globals, so they are saved here and put back at the
    // end.
    const bool version2 = g_IsVersion2;
    const int32_t marker = g_LoadedImage.formatMarker;
    const bool externalOff = g_ExternalCallsDisabled;
    const BuiltinRow table[] = {
        {"always", Nothing, 0, 0},
        {"older", Nothing, 0, 0, BuiltinWhen::Version1},
        {"newer", Nothing, 0, 0, BuiltinWhen::Version2},
        {"sized", Nothing, 8, 0, BuiltinWhen::FormatBelow800},
        {"sized", Other, 6, 0, BuiltinWhen::Format800},
        {"native", Nothing, 0, 0, BuiltinWhen::ExternalCalls},
    };
    struct Game {
        bool version2;
        int32_t marker;
        bool externalOff;
        std::vector<std::string> names;
        int sizedArgc;
    };
    // The two "sized" rows exclude each other, so the name is never entered twice: marker 700 is
    // below 800 and picks the row with 8 arguments, marker 800 picks the one with 6.
    const Game games[] = {
        {false, 800, false, {"always", "older", "sized", "native"}, 6},
        {true, 800, true, {"always", "newer", "sized"}, 6},
        {true, 700, false, {"always", "newer", "sized", "native"}, 8},
    };
    for (const Game& game : games) {
        g_IsVersion2 = game.version2;
        g_LoadedImage.formatMarker = game.marker;
        g_ExternalCallsDisabled = game.externalOff;
        // Without this the rows of the previous game would stay in front and be found first.
        Function_Free();
        RegisterBuiltins(table);
        std::vector<std::string> names;
        for (int32_t i = 0; i < g_Functions.count; ++i) names.push_back(g_Functions.entries[i].name);
        EXPECT_EQ(names, game.names) << game.version2 << " " << game.marker << " " << game.externalOff;
        const int id = FindId("sized");
        ASSERT_GE(id, 0);
        EXPECT_EQ(g_Functions.entries[id].argc, game.sizedArgc);
    }
    g_IsVersion2 = version2;
    g_LoadedImage.formatMarker = marker;
    g_ExternalCallsDisabled = externalOff;
}

TEST_F(FunctionRegistry, GrowsBy500KeepingEveryEntryInOrder) {
    EXPECT_EQ(g_Functions.capacity, 0);
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back(std::string("f").append(std::to_string(i)));
        // The argument count cycles from -1 to 5 with period 7 and the routine alternates with
        // period 2, so an entry misplaced while the table grows is likely to show.
        Function_Add(names.back().c_str(), i % 2 ? Other : Nothing, i % 7 - 1, (uint8_t)(i % 2));
        // Adds 0 to 499 fit the first block of 500; add 500 finds it full and raises the capacity
        // to 1000.
        const int expectedCapacity = i < 500 ? 500 : 1000;
        EXPECT_EQ(g_Functions.capacity, expectedCapacity) << i;
    }
    ASSERT_EQ(g_Functions.count, 1000);
    EXPECT_EQ(g_Functions.capacity, 1000);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(names[i], g_Functions.entries[i].name);
        EXPECT_EQ(g_Functions.entries[i].routine, i % 2 ? &Other : &Nothing);
        EXPECT_EQ(g_Functions.entries[i].argc, i % 7 - 1);
        EXPECT_EQ(FindId(names[i].c_str()), i);
    }
    // All 1000 places are taken now, so this single add must grow the table again.
    Function_Add("f1000", Nothing, 0, 0);
    EXPECT_EQ(g_Functions.capacity, 1500);
}

TEST_F(FunctionRegistry, FreeEmptiesTheTable) {
    Function_Add("a", Nothing, 0, 0);
    Function_Free();
    EXPECT_EQ(g_Functions.entries, nullptr);
    EXPECT_EQ(g_Functions.count, 0);
    EXPECT_EQ(g_Functions.capacity, 0);
    // A lookup on the freed table, whose entry pointer is null, reports a plain miss.
    EXPECT_EQ(FindId("a"), -1);
}

// ---- Calls ----

struct CallRecord {
    int calls = 0;
    // -1 means that no call was recorded, since a call without arguments stores 0.
    int argc = -1;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    uint32_t resultKindAtEntry = 0;
    std::vector<std::string> texts;
    std::vector<int32_t> refcounts;
    std::string currentName;
};
// A routine's signature has no room for a test's own data, so the results travel through this
// global.
CallRecord g_record;

// Leaves result untouched on purpose, so a test can see both the kind the caller prepared and what
// remains when a routine sets nothing.
void Recorder(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ++g_record.calls;
    g_record.argc = argc;
    g_record.self = self;
    g_record.other = other;
    g_record.resultKindAtEntry = result.kind;
    g_record.currentName = Function_CurrentName();
    for (int i = 0; i < argc; ++i) {
        // A value without string text is recorded as its number instead.
        const char* text = ValueStringText(args[i]);
        g_record.texts.push_back(text ? text : std::to_string(args[i].val));
        // The string pointer may be read only when the kind is string; other arguments are noted
        // as 0.
        g_record.refcounts.push_back(args[i].Kind() == VALUE_STRING ? args[i].str->refcount : 0);
    }
}

// Reads its argument while producing the result, which matters when both are the same value.
void SetsResult(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ZZCreateString(result, argc > 0 && ValueStringText(args[0]) ? ValueStringText(args[0]) : "made");
}

class FunctionCall : public FunctionRegistry {
protected:
    void SetUp() override {
        // The override hides the base version, so the table would not be emptied without this
        // call.
        FunctionRegistry::SetUp();
        g_record = CallRecord();
    }
};

// The caller passes an array of pointers, but the routine indexes a block of values. The string
// reaches that block with its count still 1, so the routine holds no reference of its own and must
// not release one.
TEST_F(FunctionCall, BorrowsArgumentsWithoutReferenceChanges) {
    Function_Add("recorder", Recorder, -1, 0);
    RValue text = RValue::String("borrowed");
    RValue number = RValue::Real(2.5);
    RValue* args[] = {&text, &number};
    // The routine only records these pointers, so they need not lead to real instances.
    auto* self = reinterpret_cast<CInstance*>(0x1000);
    auto* other = reinterpret_cast<CInstance*>(0x2000);
    RValue result = RValue::Real(9);

    RValue* returned = Function_CallByIndex(self, other, result, 2, 0, args);

    EXPECT_EQ(returned, &result);
    EXPECT_EQ(g_record.calls, 1);
    EXPECT_EQ(g_record.argc, 2);
    EXPECT_EQ(g_record.self, self);
    EXPECT_EQ(g_record.other, other);
    // The 9 passed in is cleared before the routine starts, so no stale value can pass for a
    // result.
    EXPECT_EQ(g_record.resultKindAtEntry, (uint32_t)VALUE_UNDEFINED);
    ASSERT_EQ(g_record.texts.size(), 2u);
    EXPECT_EQ(g_record.texts[0], "borrowed");
    EXPECT_EQ(g_record.refcounts[0], 1);  // seen during the call
    EXPECT_EQ(text.str->refcount, 1);  // and after it
    EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED);  // the routine set nothing
    EXPECT_EQ(result.v64, 0);
    EXPECT_EQ(result.flags, 0u);
}

// keeper and result share one string, hence the count of 2. The drop to 1 proves that the call
// gave up result's reference; merely overwriting it would leak the string.
TEST_F(FunctionCall, ReleasesTheOldResult) {
    Function_Add("sets", SetsResult, 0, 0);
    RValue keeper = RValue::String("old result");
    RValue result = keeper;
    ASSERT_EQ(keeper.str->refcount, 2);
    Function_CallByIndex(nullptr, nullptr, result, 0, 0, nullptr);
    EXPECT_EQ(keeper.str->refcount, 1);
    EXPECT_STREQ(ValueStringText(result), "made");
}

// result holds the only reference to its string. Were it released before the routine had read the
// argument, the text would be gone; the final count of 1 shows that the new string has a single
// owner.
TEST_F(FunctionCall, ResultPassedAsItsOwnArgumentStaysReadable) {
    Function_Add("sets", SetsResult, 1, 0);
    RValue result = RValue::String("chained");
    RValue* args[] = {&result};
    Function_CallByIndex(nullptr, nullptr, result, 1, 0, args);
    EXPECT_STREQ(ValueStringText(result), "chained");
    EXPECT_EQ(result.str->refcount, 1);
}

TEST_F(FunctionCall, NoArgumentsPassesAnEmptyBlock) {
    Function_Add("recorder", Recorder, 0, 0);
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, 0, 0, nullptr);
    EXPECT_EQ(g_record.calls, 1);
    EXPECT_EQ(g_record.argc, 0);
    EXPECT_TRUE(g_record.texts.empty());
}

// Both indexes miss a table of one entry. No routine runs, yet the old result is still dropped, so
// the caller finds undefined and not its earlier string.
TEST_F(FunctionCall, IndexOutsideTheTableRunsNothing) {
    Function_Add("recorder", Recorder, 0, 0);
    for (int index : {-1, 1}) {
        RValue result = RValue::String("dropped");
        Function_CallByIndex(nullptr, nullptr, result, 0, index, nullptr);
        EXPECT_EQ(result.Kind(), (uint32_t)VALUE_UNDEFINED) << index;
    }
    EXPECT_EQ(g_record.calls, 0);
}

// The outer routine calls the inner one and reads the current name again.
std::vector<std::string> g_names;
void Inner(RValue&, CInstance*, CInstance*, int, RValue*) { g_names.push_back(Function_CurrentName()); }
void Outer(RValue&, CInstance* self, CInstance* other, int, RValue*) {
    g_names.push_back(Function_CurrentName());
    RValue innerResult;
    // The index is fixed at 1, so a test using this routine must add the inner one second.
    Function_CallByIndex(self, other, innerResult, 0, 1, nullptr);
    g_names.push_back(Function_CurrentName());
}

// The current entry has to be put back after each call, not just cleared: it returns to "outer"
// when the inner call ends and to null after the outermost one. With no call running the name is
// an empty string, not null.
TEST_F(FunctionCall, NestedCallRestoresTheCurrentBuiltIn) {
    Function_Add("outer", Outer, 0, 0);
    Function_Add("inner", Inner, 0, 0);
    g_names.clear();
    EXPECT_STREQ(Function_CurrentName(), "");
    RValue result;
    Function_CallByIndex(nullptr, nullptr, result, 0, 0, nullptr);
    EXPECT_EQ(g_names, (std::vector<std::string>{"outer", "inner", "outer"}));
    EXPECT_EQ(g_Functions.current, nullptr);
    EXPECT_STREQ(Function_CurrentName(), "");
}

}  // namespace
