/*
 * Exercises the ds_ builtins from the bottom up: how they are registered, the slot table that
 * hands out handles, value comparison, the byte records values are written as, and finally stacks
 * and queues. Lower layers are driven directly as C++ objects, while the Containers fixture goes
 * through Call, which runs a builtin by name on the shared g_Ds state. Because that state is
 * global and handles are plain slot numbers, the fixture empties the stack and queue tables around
 * each of its tests. Text produced by the write builtins is a hex dump of the records, so the
 * expected strings can be traced byte by byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/DS_Queue.h"
#include "base/DS_Stack.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "code/Base_Builtins.h"
#include "code/Code_Function.h"
#include "support/ErrorTrap.h"
#include "base/DsTestSupport.h"
#include "run/Builtin_Order.h"

namespace {

// Every test starts with no live stacks or queues and the default precision.
class Containers : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after each test, since the tables and the precision are global. Tests rely
    // on it when they expect the first created container to get handle 0, and a precision changed
    // by one test would otherwise alter comparisons in the next.
    static void Reset() {
        DestroyAll(g_Ds.stacks);
        DestroyAll(g_Ds.queues);
        g_Ds.precision = DS_DEFAULT_PRECISION;
    }
    // Collects the errors that builtins raise during a test. It keeps the last state until Reset,
    // so a test that provokes several errors in a row has to reset it between them or an earlier
    // message would satisfy a later check.
    ErrorTrap trap;
};

// ---- Registration ----

TEST(DsRegistration, AllBuiltinsInTheirFixedOrderWithCountsAndFlag) {
    // An argc of -1 marks a builtin that takes a varying number of arguments, such as
    // ds_stack_push, which is called below with one, two or three values after the handle.
    struct Expected { const char* name; int argc; };
    // Position matters here as much as content: row i is compared with the function registered at
    // index i, so a builtin inserted in the middle shifts all rows after it.
    const Expected expected[] = {
        {"ds_set_precision", 1}, {"ds_exists", 2},
        {"ds_stack_create", 0}, {"ds_stack_destroy", 1}, {"ds_stack_clear", 1}, {"ds_stack_copy", 2}, {"ds_stack_size", 1}, {"ds_stack_empty", 1}, {"ds_stack_push", -1}, {"ds_stack_pop", 1}, {"ds_stack_top", 1}, {"ds_stack_write", 1}, {"ds_stack_read", 2},
        {"ds_queue_create", 0}, {"ds_queue_destroy", 1}, {"ds_queue_clear", 1}, {"ds_queue_copy", 2}, {"ds_queue_size", 1}, {"ds_queue_empty", 1}, {"ds_queue_enqueue", -1}, {"ds_queue_dequeue", 1}, {"ds_queue_head", 1}, {"ds_queue_tail", 1}, {"ds_queue_write", 1}, {"ds_queue_read", 2},
        {"ds_list_create", 0}, {"ds_list_destroy", 1}, {"ds_list_clear", 1}, {"ds_list_copy", 2}, {"ds_list_size", 1}, {"ds_list_empty", 1}, {"ds_list_add", -1}, {"ds_list_insert", 3}, {"ds_list_replace", 3}, {"ds_list_delete", 2}, {"ds_list_find_index", 2}, {"ds_list_find_value", 2}, {"ds_list_mark_as_list", 2}, {"ds_list_mark_as_map", 2}, {"ds_list_sort", 2}, {"ds_list_shuffle", 1}, {"ds_list_write", 1}, {"ds_list_read", 2}, {"ds_list_set", 3}, {"ds_list_set_post", 3}, {"ds_list_set_pre", 3},
        {"ds_map_create", 0}, {"ds_map_destroy", 1}, {"ds_map_clear", 1}, {"ds_map_copy", 2}, {"ds_map_size", 1}, {"ds_map_empty", 1}, {"ds_map_add", 3}, {"ds_map_set", 3}, {"ds_map_set_pre", 3}, {"ds_map_set_post", 3}, {"ds_map_add_list", 3}, {"ds_map_add_map", 3}, {"ds_map_replace", 3}, {"ds_map_replace_list", 3}, {"ds_map_replace_map", 3}, {"ds_map_delete", 2}, {"ds_map_exists", 2}, {"ds_map_find_value", 2}, {"ds_map_find_previous", 2}, {"ds_map_find_next", 2}, {"ds_map_find_first", 1}, {"ds_map_find_last", 1}, {"ds_map_write", 1}, {"ds_map_read", 2},
        {"ds_map_secure_save", 2}, {"ds_map_secure_load", 1}, {"ds_map_secure_load_buffer", 1}, {"ds_map_secure_save_buffer", 2},
        {"ds_priority_create", 0}, {"ds_priority_destroy", 1}, {"ds_priority_clear", 1}, {"ds_priority_copy", 2}, {"ds_priority_size", 1}, {"ds_priority_empty", 1}, {"ds_priority_add", 3}, {"ds_priority_change_priority", 3}, {"ds_priority_find_priority", 2}, {"ds_priority_delete_value", 2}, {"ds_priority_delete_min", 1}, {"ds_priority_find_min", 1}, {"ds_priority_delete_max", 1}, {"ds_priority_find_max", 1}, {"ds_priority_write", 1}, {"ds_priority_read", 2},
        {"ds_grid_create", 2}, {"ds_grid_destroy", 1}, {"ds_grid_copy", 2}, {"ds_grid_resize", 3}, {"ds_grid_width", 1}, {"ds_grid_height", 1}, {"ds_grid_clear", 2}, {"ds_grid_set", 4}, {"ds_grid_set_pre", 4}, {"ds_grid_set_post", 4}, {"ds_grid_add", 4}, {"ds_grid_multiply", 4}, {"ds_grid_set_region", 6}, {"ds_grid_add_region", 6}, {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5}, {"ds_grid_add_disk", 5}, {"ds_grid_multiply_disk", 5}, {"ds_grid_set_grid_region", 8}, {"ds_grid_add_grid_region", 8}, {"ds_grid_multiply_grid_region", 8}, {"ds_grid_get", 3}, {"ds_grid_get_sum", 5}, {"ds_grid_get_max", 5}, {"ds_grid_get_min", 5}, {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4}, {"ds_grid_get_disk_max", 4}, {"ds_grid_get_disk_min", 4}, {"ds_grid_get_disk_mean", 4}, {"ds_grid_value_exists", 6}, {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6}, {"ds_grid_value_disk_exists", 5}, {"ds_grid_value_disk_x", 5}, {"ds_grid_value_disk_y", 5}, {"ds_grid_shuffle", 1}, {"ds_grid_write", 1}, {"ds_grid_read", 2}, {"ds_grid_sort", 3},
    };
    // Empties the function table first, so that index 0 and the count belong to this group alone.
    Function_Free();
    RegisterBuiltinGroup("DS..");
    // Both counts are asserts rather than expectations because the loop below indexes expected by
    // g_Functions.count and would read past its end if more were registered. The literal 130 also
    // catches a row and its registration being dropped together.
    ASSERT_EQ(g_Functions.count, (int32_t)(sizeof expected / sizeof expected[0]));
    ASSERT_EQ(g_Functions.count, 130);
    for (int i = 0; i < g_Functions.count; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0;
        uint8_t flag = 0;
        Function_GetByIndex(i, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, expected[i].name) << i;
        EXPECT_EQ(argc, expected[i].argc) << name;
        EXPECT_EQ(flag, 1) << name;
        EXPECT_NE(routine, nullptr) << name;
    }
    Function_Free();
}

// ---- Tables and handles ----

TEST(DsTables, TableGrowsSixteenSlotsAtATimeAndReusesTheLowestSlot) {
    // A table of plain int pointers is enough, as only the slots are tested. The slots point at a
    // local variable, so Release must give up the slot without freeing what it pointed to.
    DsTable<int> table = {0, nullptr, 0, 0};
    int dummy = 0;
    for (int i = 0; i < 16; ++i) {
        // AllocIndex only finds a free slot and makes room for it; the caller has to store a
        // pointer there to occupy it. That is why each index is followed by an assignment to
        // items.
        int32_t h = table.AllocIndex();
        EXPECT_EQ(h, i);
        table.items[h] = &dummy;
    }
    EXPECT_EQ(table.capacity, 16);
    // All 16 slots are taken, so the 17th request enlarges the array to 32 and returns the first
    // new index. The array may move in memory, but indices stay valid.
    EXPECT_EQ(table.AllocIndex(), 16);
    EXPECT_EQ(table.capacity, 32);
    table.items[16] = &dummy;
    EXPECT_EQ(table.items[3], &dummy);  // earlier handles survive the growth
    // Slot 9 is released before slot 4, yet 4 is handed out first: the choice goes by index, not
    // by the order of release.
    table.Release(9);
    table.Release(4);
    EXPECT_EQ(table.AllocIndex(), 4);
    table.items[4] = &dummy;
    EXPECT_EQ(table.AllocIndex(), 9);
    // Slot 9 was handed out again but nothing was stored in it, so it still reads as empty. Index
    // 17 is inside the capacity of 32 and gives null for the same reason, whereas -1 is outside
    // the table.
    EXPECT_EQ(table.Get(9), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(17), nullptr);
    // The test owns the slot array of its local table and gives it back by hand.
    MemFree(table.items);
}

TEST_F(Containers, HandlesAreReusedLowestFirst) {
    int a = Handle(Call("ds_stack_create", {}));
    int b = Handle(Call("ds_stack_create", {}));
    int c = Handle(Call("ds_stack_create", {}));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    Call("ds_stack_destroy", {Num(1)});
    EXPECT_EQ(Handle(Call("ds_stack_create", {})), 1);
    // Slot 1 was filled again by the line before, so 0 to 2 are occupied and the next free one is
    // 3.
    EXPECT_EQ(Handle(Call("ds_stack_create", {})), 3);
}

TEST_F(Containers, DsExistsAnswersPerKindAndNeverReports) {
    Call("ds_stack_create", {});
    Call("ds_queue_create", {});
    Call("ds_queue_create", {});
    Call("ds_queue_destroy", {Num(1)});
    // By now handle 0 is the only live one of either container kind. Handle 1 gives 0 under both 3
    // and 4, once because it was destroyed and once because it never existed, and kinds the lookup
    // does not accept give 0 as well.
    struct Case { double handle, kind, expected; };
    const Case cases[] = {
        {0, 3, 1}, {0, 4, 1}, {1, 4, 0}, {1, 3, 0}, {0, 7, 0}, {0, 0, 0}, {-1, 3, 0}, {99, 4, 0},
    };
    for (const Case& c : cases) {
        RValue r = Call("ds_exists", {Num(c.handle), Num(c.kind)});
        // The answer is a real 0 or 1, not a bool value, and a missing container is a normal
        // answer here rather than an error.
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        EXPECT_EQ(r.val, c.expected) << c.handle << " " << c.kind;
    }
    EXPECT_FALSE(trap.Raised());
}

TEST_F(Containers, SetPrecisionDropsTheSign) {
    Call("ds_set_precision", {Num(-0.5)});
    EXPECT_EQ(g_Ds.precision, 0.5);
    Call("ds_set_precision", {Num(0)});
    // The two numbers differ by 1e-12, far less than the 1e-8 used in the comparison table below,
    // where they would count as equal. With precision 0 only identical numbers do.
    RValue a = Num(1.0), b = Num(1.0 + 1e-12);
    EXPECT_NE(CompareRValues(&a, &b, g_Ds.precision), 0);
}

TEST_F(Containers, InvalidHandlesAreReportedAndChangeNothing) {
    // Five stacks occupy handles 0 to 4, so 5 is the first one past the live range, and handle 0
    // in the push and copy cases is valid. No queue exists yet, which makes queue 0 invalid
    // although stack 0 is not.
    for (int i = 0; i < 5; ++i) Call("ds_stack_create", {});
    struct Case { const char* name; std::vector<RValue> args; };
    const Case cases[] = {
        {"ds_stack_size", {Num(5)}},
        {"ds_stack_size", {Num(-1)}},
        {"ds_stack_push", {Num(0)}},  // a push without a value
        {"ds_stack_pop", {}},
        {"ds_queue_size", {Num(0)}},
        {"ds_stack_copy", {Num(0), Num(9)}},
    };
    for (const Case& c : cases) {
        trap.Reset();
        // The case is const while the call takes pointers to mutable values, so it works on a
        // copy. The pointer list is built only after the copy is complete, because growing the
        // vector would move the values and leave the pointers dangling.
        std::vector<RValue> args = c.args;
        int id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id));
        std::vector<RValue*> ptrs;
        for (RValue& v : args) ptrs.push_back(&v);
        RValue result;
        Function_CallByIndex(nullptr, nullptr, result, (int)args.size(), id, ptrs.data());
        EXPECT_TRUE(trap.Says(kNoSuchContainer)) << c.name;
        EXPECT_EQ(g_PendingRoomRequest, ROOM_REQUEST_NONE) << "not fatal";
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << c.name;
    }
    // The first destroy succeeds, as handle 2 is one of the five above. The second finds an empty
    // slot and reports it instead of freeing the stack twice.
    Call("ds_stack_destroy", {Num(2)});
    trap.Reset();
    Call("ds_stack_destroy", {Num(2)});
    EXPECT_TRUE(trap.Says(kNoSuchContainer));

    trap.Reset();
    int q = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(q)});  // nothing to enqueue: silently nothing
    EXPECT_FALSE(trap.Raised());
    EXPECT_EQ(Call("ds_queue_size", {Num(q)}).val, 0);
}

// ---- CompareRValues ----

TEST(CompareRValues, KindPairTable) {
    // The mark is or-ed into the kind word beside the kind itself. Kind() leaves it out, so this
    // is still a number 3 to a comparison.
    RValue nested = RValue::Real(3);
    nested.kind |= KIND_NESTED_MAP;
    RValue arr1, arr2;
    SetCell(arr1, Num(1), 0);
    SetCell(arr2, Num(1), 0);
    // Copied only after the cell is set, so that both values refer to one array. arr2 has equal
    // contents but an array of its own, and the table expects 0 for the first pair and 1 for the
    // second: arrays compare by identity.
    RValue arr1Again = arr1;
    int x = 0, y = 0;
    RValue emptyRecord;
    emptyRecord.kind = VALUE_STRING;
    emptyRecord.str = new RefString(static_cast<const char*>(nullptr));
    RValue noRecord;
    noRecord.kind = VALUE_STRING;

    // t is the tolerance for numbers. A result of 1 does not always mean greater: an empty string
    // against a text gives 1 in both directions, null against null gives 1, and pointers come out
    // reversed, the lower address giving 1. A caller can trust 0 as equal but must not treat the
    // function as a consistent ordering for all kinds.
    struct Case { const char* what; RValue a, b; double t; int expected; };
    // The mixed number cases show which type the comparison runs in. With an int32 it is single
    // precision: 16777217 has no float of its own and becomes 16777216, so the pair is equal,
    // while 2 against 2.9 stays lower. With an int64 the real is cut to an integer: 2.9 becomes 2
    // and -3.7 becomes -3. The int32 pair of plus and minus 2000000000 would overflow if it were
    // subtracted in 32 bits.
    const Case cases[] = {
        {"close numbers", Num(1.0), Num(1.000000001), 1e-8, 0},
        {"lower number", Num(0.1), Num(0.2), 1e-8, -1},
        {"higher number", Num(0.2), Num(0.1), 1e-8, 1},
        {"nan", Num(NAN), Num(1), 1e-8, 1},
        {"bool and number", RValue::Bool(true), Num(1), 1e-8, 0},
        {"int32 signs", RValue::Int32(2000000000), RValue::Int32(-2000000000), 1e-8, 1},
        {"single precision", Num(16777217.0), RValue::Int32(16777216), 1e-8, 0},
        {"int32 against number", RValue::Int32(2), Num(2.9), 1e-8, -1},
        {"truncated to int64", Num(2.9), RValue::Int64(2), 1e-8, 0},
        {"int64 against number", RValue::Int64(-3), Num(-3.7), 1e-8, 0},
        {"number against int32", Num(2.9), RValue::Int32(2), 1e-8, 1},
        {"int32 and int64", RValue::Int32(5), RValue::Int64(6), 1e-8, -1},
        {"int32 and bool", RValue::Int32(1), RValue::Bool(true), 1e-8, 0},
        {"bool and int64", RValue::Bool(false), RValue::Int64(1), 1e-8, -1},
        {"strings", Str("abc"), Str("abd"), 1e-8, -1},
        {"equal strings", Str("abc"), Str("abc"), 1e-8, 0},
        {"unsigned bytes", Str("\xc3\xa9"), Str("z"), 1e-8, 1},
        {"empty and record without text", Str(""), emptyRecord, 1e-8, 0},
        {"empty against text", Str(""), Str("a"), 1e-8, 1},
        {"text against empty", Str("a"), Str(""), 1e-8, 1},
        {"string without record", noRecord, Str(""), 1e-8, 1},
        {"string and number", Str("5"), Num(5), 1e-8, 1},
        {"number and string", Num(5), Str("5"), 1e-8, -1},
        {"same array", arr1, arr1Again, 1e-8, 0},
        {"equal arrays", arr1, arr2, 1e-8, 1},
        {"equal pointers", RValue::Ptr(&x), RValue::Ptr(&x), 1e-8, 0},
        {"lower pointer", RValue::Ptr(&x < &y ? &x : &y), RValue::Ptr(&x < &y ? &y : &x), 1e-8, 1},
        {"higher pointer", RValue::Ptr(&x < &y ? &y : &x), RValue::Ptr(&x < &y ? &x : &y), 1e-8, -1},
        {"undefined", RValue(), RValue(), 1e-8, 0},
        {"null", RValue::Null(), RValue::Null(), 1e-8, 1},
        {"object", RValue::Object(nullptr), RValue::Object(nullptr), 1e-8, 1},
        {"number and null", Num(0), RValue::Null(), 1e-8, -1},
        {"marks do not matter", nested, Num(3), 1e-8, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CompareRValues(&c.a, &c.b, c.t), c.expected) << c.what;
}

// ---- Value records ----

TEST(ValueRecords, WrittenBytesByKind) {
    struct Case { const char* what; RValue v; const char* hex; };
    RValue marked = Num(0);
    marked.kind |= KIND_NESTED_LIST;
    RValue arr;
    SetCell(arr, RValue::Int32(7), 1);  // row 0: [0, 7]
    // A record is a little-endian 4-byte kind word and then the payload: 8 bytes for a number, a
    // bool also as a double, a 4-byte length and the bytes without a terminator for a string. The
    // array reads as kind 2, 1 row, 2 columns, then a full record for each cell: the number 0
    // filled in for the unset column 0, and int32 7. A mark in the kind word suppresses the
    // payload.
    const Case cases[] = {
        {"number", Num(1.5), "00000000000000000000F83F"},
        {"bool", RValue::Bool(true), "0D000000000000000000F03F"},
        {"string", Str("hi"), "01000000020000006869"},
        {"int32", RValue::Int32(-1), "07000000FFFFFFFF"},
        {"int64", RValue::Int64(2), "0A0000000200000000000000"},
        {"undefined", RValue(), "05000000"},
        {"null: kind word only", RValue::Null(), "0C000000"},
        {"marked number: kind word only", marked, "00000040"},
        {"array", arr, "0200000001000000020000000000000000000000000000000700000007000000"},
    };
    for (const Case& c : cases) {
        CStream s(0);
        WriteValue(&s, &c.v);
        char* text = nullptr;
        // ToHexString allocates the text and passes ownership to the caller, hence the MemFree
        // below.
        s.ToHexString(text);
        EXPECT_STREQ(text, c.hex) << c.what;
        MemFree(text);
    }
}

TEST(ValueRecords, CurrentFormRoundTrips) {
    RValue inner;
    SetCell(inner, Str("deep"), 0);
    RValue arr;
    SetCell(arr, inner, ARRAY_ROW_STRIDE + 2);  // row 1, column 2
    SetCell(arr, Num(4), 0);
    const RValue values[] = {Num(-2.25), Str("text"), Str(""), RValue::Int32(9), RValue::Int64(1LL << 40),
                             RValue::Bool(false), RValue(), arr};
    CStream s(0);
    for (const RValue& v : values) WriteValue(&s, &v);
    // The records lie back to back without separators, so each read must consume exactly the bytes
    // its write produced or the values after it come out wrong.
    s.SetPosition(0);
    for (const RValue& v : values) {
        RValue back;
        ASSERT_TRUE(ReadValue(&back, &s, DS_READ_CURRENT));
        EXPECT_EQ(back.kind, v.kind);
        // Arrays need their own branch because CompareRValues goes by identity, and an array just
        // read is never the same one as the original.
        if (v.Kind() == VALUE_ARRAY) {
            ASSERT_NE(back.arr, nullptr);
            // The array read in belongs to the value it was read into, not to the one that was
            // written.
            EXPECT_EQ(back.arr->owner, &back);
            RValue cell;
            GetArrayValue(cell, back, 0);
            EXPECT_EQ(cell.val, 4);
            RValue nestedArr;
            // Cells are addressed by one flat index, row times ARRAY_ROW_STRIDE plus column, so
            // this is row 1, column 2 and holds the inner array.
            GetArrayValue(nestedArr, back, ARRAY_ROW_STRIDE + 2);
            RValue deep;
            GetArrayValue(deep, nestedArr, 0);
            EXPECT_EQ(Text(deep), "deep");
        } else if (v.Kind() == VALUE_STRING) {
            EXPECT_EQ(Text(back), Text(v));
        } else {
            EXPECT_EQ(CompareRValues(&back, &v, 0), 0) << KindName(v);
        }
    }
}

// The marked number is written as 4 bytes, the kind word alone, so its 4 is lost. The reader must
// take just those 4 bytes and still succeed; looking for an 8-byte payload would swallow part of
// the next record, and the 8 would not come back.
TEST(ValueRecords, UnsupportedKindReadsAsUndefinedAndKeepsTheTextInStep) {
    RValue marked = Num(4);
    marked.kind |= KIND_NESTED_MAP;
    CStream s(0);
    WriteValue(&s, &marked);
    RValue after = Num(8);
    WriteValue(&s, &after);
    s.SetPosition(0);
    RValue a, b;
    EXPECT_TRUE(ReadValue(&a, &s, DS_READ_CURRENT));
    EXPECT_EQ(a.kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_TRUE(ReadValue(&b, &s, DS_READ_CURRENT));
    EXPECT_EQ(b.val, 8);
}

TEST(ValueRecords, DamagedRecordsAreRefused) {
    // Lengths and counts in a record are not to be believed before they are checked against the
    // bytes left: FFFFFF7F is 2147483647, here claimed with two bytes or none remaining. The first
    // case has 3 of a number's 8 bytes, and the legacy one ends after the real, before its string.
    struct Case { const char* what; const char* hex; int mode; };
    const Case cases[] = {
        {"truncated number", "00000000000000", DS_READ_CURRENT},
        {"string longer than the text", "01000000FFFFFF7F6869", DS_READ_CURRENT},
        {"huge array", "02000000FFFFFF7F", DS_READ_CURRENT},
        {"huge row", "0200000001000000FFFFFF7F", DS_READ_CURRENT},
        {"no kind word", "0100", DS_READ_CURRENT},
        {"legacy record cut short", "000000000000000000000000", DS_READ_LEGACY},
    };
    for (const Case& c : cases) {
        CStream s(0);
        s.FromHexString(c.hex);
        // Starting from a string shows that a refused read resets its target to undefined instead
        // of leaving the old value in it.
        RValue v = Str("before");
        EXPECT_FALSE(ReadValue(&v, &s, c.mode)) << c.what;
        EXPECT_EQ(v.kind, (uint32_t)VALUE_UNDEFINED) << c.what;
    }
}

TEST(ValueRecords, DeeplyNestedArraysAreRefusedNotRecursedWithoutEnd) {
    CStream s(0);
    // Each round opens an array of one row with one cell, and that cell is the next array. The
    // data is complete and well formed, so the refusal comes from the nesting depth alone; one
    // recursion per level without a limit could exhaust the call stack.
    for (int i = 0; i < 5000; ++i) { s.WriteInteger(VALUE_ARRAY); s.WriteInteger(1); s.WriteInteger(1); }
    s.WriteInteger(VALUE_UNDEFINED);
    s.SetPosition(0);
    RValue v;
    EXPECT_FALSE(ReadValue(&v, &s, DS_READ_CURRENT));
}

// ---- Stacks ----

TEST(Stack, PushPopTopAndGrowth) {
    CDS_Stack s;
    for (int i = 1; i <= 3; ++i) s.Push(Num(i));
    EXPECT_EQ(s.Pop()->val, 3);
    EXPECT_EQ(s.Top()->val, 2);
    EXPECT_EQ(s.Size(), 2);
    // Two values are left, so 14 more fill the 16 slots exactly. The stack grows only when the
    // next push finds no room.
    for (int i = 0; i < 14; ++i) s.Push(Num(i));
    EXPECT_EQ(s.Size(), 16);
    EXPECT_EQ(s.Capacity(), 16);
    s.Push(Num(0));
    EXPECT_EQ(s.Capacity(), 32);
    s.Clear();
    EXPECT_TRUE(s.Empty());
    EXPECT_EQ(s.Pop(), nullptr);
    EXPECT_EQ(s.Top(), nullptr);
}

// Pop lowers the size and returns a pointer to the slot, which keeps its reference. The count goes
// from 1 to 2 with the push, to 3 with the copy, and back to 2 when the copy is freed.
TEST(Stack, APoppedStringStaysReferencedByItsSlotUntilClear) {
    RValue text = Str("kept");
    CDS_Stack s;
    s.Push(text);
    EXPECT_EQ(text.str->refcount, 2);
    RValue copy = *s.Pop();
    EXPECT_EQ(text.str->refcount, 3);
    FreeAndClearRValue(copy);
    EXPECT_EQ(text.str->refcount, 2);
    // The size is already 0 here, so Clear has to release the slots above the top as well, or the
    // popped text would stay referenced.
    s.Clear();
    EXPECT_EQ(text.str->refcount, 1);
}

TEST_F(Containers, StackTextMatchesTheFixedForm) {
    int h = Handle(Call("ds_stack_create", {}));
    // The expected text is the header 0x66, a count of 2, then the records from the bottom of the
    // stack to the top: the number 1.5, and the string with its length 2.
    Call("ds_stack_push", {Num(h), Num(1.5), Str("hi")});
    EXPECT_EQ(Text(Call("ds_stack_write", {Num(h)})),
              "660000000200000000000000000000000000F83F01000000020000006869");
}

TEST_F(Containers, StackBuiltinsPushInOrderAndCopy) {
    int h = Handle(Call("ds_stack_create", {}));
    Call("ds_stack_push", {Num(h), Num(1), Num(2), Str("top")});
    EXPECT_EQ(Call("ds_stack_size", {Num(h)}).val, 3);
    EXPECT_EQ(Text(Call("ds_stack_top", {Num(h)})), "top");
    int copy = Handle(Call("ds_stack_create", {}));
    // The destination comes first and the source second. The copy is independent: it still holds 3
    // values after two have been popped from the original.
    Call("ds_stack_copy", {Num(copy), Num(h)});
    Call("ds_stack_copy", {Num(h), Num(h)});  // onto itself: unchanged
    EXPECT_EQ(Text(Call("ds_stack_pop", {Num(h)})), "top");
    EXPECT_EQ(Call("ds_stack_pop", {Num(h)}).val, 2);
    EXPECT_EQ(Call("ds_stack_size", {Num(copy)}).val, 3);
    EXPECT_EQ(Text(Call("ds_stack_pop", {Num(copy)})), "top");
    Call("ds_stack_clear", {Num(copy)});
    EXPECT_EQ(Call("ds_stack_empty", {Num(copy)}).val, 1);
    EXPECT_EQ(Call("ds_stack_pop", {Num(copy)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(Containers, PoppedValuesKeepTheirMarks) {
    int h = Handle(Call("ds_stack_create", {}));
    RValue marked = Num(2);
    marked.kind |= KIND_NESTED_LIST;
    Call("ds_stack_push", {Num(h), marked});
    // Compares the whole kind word, marks included, which Kind() would hide.
    EXPECT_EQ(Call("ds_stack_pop", {Num(h)}).kind, marked.kind);
}

TEST_F(Containers, StackTextRoundTripsAndReadsOlderForms) {
    int h = Handle(Call("ds_stack_create", {}));
    Call("ds_stack_push", {Num(h), Num(1), Str("two"), RValue::Int64(3)});
    RValue text = Call("ds_stack_write", {Num(h)});
    int back = Handle(Call("ds_stack_create", {}));
    // The 99 is there to be replaced: reading overwrites the stack rather than adding to it, so
    // the size afterwards is 3 and not 4.
    Call("ds_stack_push", {Num(back), Num(99)});
    Call("ds_stack_read", {Num(back), text});
    EXPECT_EQ(Call("ds_stack_size", {Num(back)}).val, 3);
    EXPECT_EQ(Call("ds_stack_pop", {Num(back)}).v64, 3);
    EXPECT_EQ(Text(Call("ds_stack_pop", {Num(back)})), "two");

    // Header 101: a bool record carries no payload in the older form.
    Call("ds_stack_read", {Num(back), Str("65000000020000000000000000000000000004400D000000")});
    // The text holds a 12-byte record for 2.5 and then a bare kind word for the bool. Expecting a
    // payload after that word, as in the current form, would run past the end of the text, so the
    // header decides how a bool is read; its value becomes 0.
    EXPECT_EQ(Call("ds_stack_size", {Num(back)}).val, 2);
    RValue top = Call("ds_stack_pop", {Num(back)});
    EXPECT_EQ(top.Kind(), VALUE_BOOL);
    EXPECT_EQ(top.val, 0);
    EXPECT_EQ(Call("ds_stack_pop", {Num(back)}).val, 2.5);

    // The legacy flag: kind word, real and string per record; values become strings.
    const char* legacy = "6500000001000000" "00000000" "0000000000000040" "020000003432";
    // The third argument selects the legacy record layout. This record carries kind 0, the real
    // 2.0 and the string "42", and the popped value is the string, whatever the kind word says.
    Call("ds_stack_read", {Num(back), Str(legacy), Num(1)});
    RValue s = Call("ds_stack_pop", {Num(back)});
    EXPECT_EQ(Text(s), "42");
}

TEST_F(Containers, StackReadRefusesWrongHeadersAndDamagedTexts) {
    int h = Handle(Call("ds_stack_create", {}));
    Call("ds_stack_push", {Num(h), Str("keep")});
    const char* texts[] = {
        "CA00000000000000",                                    // queue header
        "66000000FFFFFF7F",                                    // count far beyond the text
        "6600000002000000000000000000000000F83F",              // second value missing
        "660000000100000001000000FFFFFF7F6869",               // string longer than the text
        "66000000",                                            // count missing
        "",
    };
    for (const char* t : texts) {
        // The same stack serves all the texts, so each refusal must leave it complete. A read
        // therefore cannot discard the old contents until the whole new text has proved readable.
        Call("ds_stack_read", {Num(h), Str(t)});
        ASSERT_EQ(Call("ds_stack_size", {Num(h)}).val, 1) << t;
        EXPECT_EQ(Text(Call("ds_stack_top", {Num(h)})), "keep") << t;
    }
    Call("ds_stack_read", {Num(h)});  // no text: nothing happens
    EXPECT_EQ(Call("ds_stack_size", {Num(h)}).val, 1);
}

// ---- Queues ----

TEST(Queue, CompactionMovesTheLiveValuesOnceConsumedOnesDominate) {
    CDS_Queue q;
    for (int i = 0; i < 20; ++i) q.Enqueue(RValue::String(std::to_string(i).c_str()));
    // After 16 of 20 values are consumed only 4 are live, yet nothing has moved. The 17th dequeue
    // leaves 17 consumed against 3 live, and the live ones are moved to slots 0 to 2.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Text(*q.Dequeue()), std::to_string(i));
    EXPECT_EQ(q.HeadIndex(), 16);
    RValue* seventeenth = q.Dequeue();
    EXPECT_EQ(q.HeadIndex(), 0);
    EXPECT_EQ(q.TailIndex(), 3);
    // The pointer was returned by the very call that compacted the queue, and it must still show
    // the dequeued value, because the builtin reads the result after Dequeue returns.
    EXPECT_EQ(Text(*seventeenth), "16");
    EXPECT_EQ(Text(*q.Head()), "17");
    EXPECT_EQ(Text(*q.Tail()), "19");
    EXPECT_EQ(q.Size(), 3);
}

TEST(Queue, NoCompactionWhileLiveValuesDominate) {
    CDS_Queue q;
    for (int i = 0; i < 40; ++i) q.Enqueue(Num(i));
    // Also 17 consumed, but 23 are still live, so the head stays where it is. Moving more values
    // than it frees slots would make compaction costly.
    for (int i = 0; i < 17; ++i) q.Dequeue();
    EXPECT_EQ(q.HeadIndex(), 17);
    EXPECT_EQ(q.TailIndex(), 40);
    EXPECT_EQ(q.Head()->val, 17);
}

TEST(Queue, FillAndDrainInStepKeepsIndicesSmall) {
    CDS_Queue q;
    for (int i = 0; i < 10000; ++i) {
        q.Enqueue(Num(2 * i));
        q.Enqueue(Num(2 * i + 1));
        EXPECT_EQ(q.Dequeue()->val, 2 * i);
        EXPECT_EQ(q.Dequeue()->val, 2 * i + 1);
    }
    EXPECT_TRUE(q.Empty());
    // 20000 values pass through in total. Without compaction the tail would keep advancing and the
    // array would grow with it, although at most two values are ever live.
    EXPECT_LE(q.Capacity(), 48);
}

TEST_F(Containers, QueueTextHoldsEverySlot) {
    int h = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(h), Num(1)});
    std::string text = Text(Call("ds_queue_write", {Num(h)}));
    // header, tail 1, head 0, 16 slots, then 16 records of 12 bytes.
    EXPECT_EQ(text.substr(0, 32), "CA000000010000000000000010000000");
    // The length follows the capacity, not the number of values: 16 header bytes and 16 records of
    // 12 bytes make 208 bytes, or 416 hex digits. The first record starts at digit 32.
    EXPECT_EQ(text.size(), (16u + 16u * 12u) * 2u);
    EXPECT_EQ(text.substr(32, 24), "00000000000000000000F03F");
}

TEST_F(Containers, QueueBuiltinsAndRoundTrip) {
    int h = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(h), Str("a"), Num(2), Str("c")});
    EXPECT_EQ(Text(Call("ds_queue_head", {Num(h)})), "a");
    EXPECT_EQ(Text(Call("ds_queue_tail", {Num(h)})), "c");
    // Dequeuing before the write makes the saved head index nonzero, so the round trip also shows
    // that the reader honours it and does not bring "a" back.
    EXPECT_EQ(Text(Call("ds_queue_dequeue", {Num(h)})), "a");
    RValue text = Call("ds_queue_write", {Num(h)});
    int back = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_read", {Num(back), text});
    EXPECT_EQ(Call("ds_queue_size", {Num(back)}).val, 2);
    EXPECT_EQ(Call("ds_queue_dequeue", {Num(back)}).val, 2);
    EXPECT_EQ(Text(Call("ds_queue_dequeue", {Num(back)})), "c");
    EXPECT_EQ(Call("ds_queue_empty", {Num(back)}).val, 1);
    EXPECT_EQ(Call("ds_queue_dequeue", {Num(back)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_queue_head", {Num(back)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(Containers, QueueCopyOfAFullArrayAndClearThenEnqueue) {
    int h = Handle(Call("ds_queue_create", {}));
    // Sixteen values fill the array to its last slot, so the tail index equals the capacity, the
    // boundary a copy has to handle.
    for (int i = 0; i < 16; ++i) Call("ds_queue_enqueue", {Num(h), Num(i)});
    int copy = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(copy), Str("old")});
    Call("ds_queue_copy", {Num(copy), Num(h)});
    EXPECT_EQ(Call("ds_queue_tail", {Num(copy)}).val, 15);
    EXPECT_EQ(Call("ds_queue_size", {Num(copy)}).val, 16);
    Call("ds_queue_clear", {Num(copy)});
    Call("ds_queue_enqueue", {Num(copy), Num(5)});
    // Clear must set the indices back to the start. With the tail left at 16, this single enqueue
    // would have had to enlarge the array.
    EXPECT_EQ(g_Ds.queues.Get(copy)->Capacity(), 16);
    EXPECT_EQ(Call("ds_queue_head", {Num(copy)}).val, 5);
}

TEST_F(Containers, QueueReadRefusesInconsistentIndices) {
    int h = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(h), Num(7)});
    const char* texts[] = {
        "CA000000" "05000000" "00000000" "01000000" "00000000000000000000F03F",  // tail past the slots
        "CA000000" "00000000" "01000000" "01000000" "00000000000000000000F03F",  // head past the tail
        "CA000000" "01000000" "FFFFFFFF" "01000000" "00000000000000000000F03F",  // negative head
        "CA000000" "01000000" "00000000" "FFFFFF7F",                             // slot count too large
        "CA000000" "01000000" "00000000" "02000000" "00000000000000000000F03F",  // a slot missing
    };
    // The words after the header are tail, head and slot count, and a text is accepted only if 0
    // <= head <= tail <= slots and all slots are present. The first text has tail 5 with 1 slot.
    // The 7 must survive each refusal.
    for (const char* t : texts) {
        Call("ds_queue_read", {Num(h), Str(t)});
        EXPECT_EQ(Call("ds_queue_size", {Num(h)}).val, 1) << t;
        EXPECT_EQ(Call("ds_queue_head", {Num(h)}).val, 7) << t;
    }
    // Header 201 with a well-formed body is read.
    Call("ds_queue_read", {Num(h), Str("C9000000" "01000000" "00000000" "01000000" "000000000000000000000840")});
    EXPECT_EQ(Call("ds_queue_head", {Num(h)}).val, 3);
}

TEST_F(Containers, QueueDequeuesInArrivalOrder) {
    int h = Handle(Call("ds_queue_create", {}));
    Call("ds_queue_enqueue", {Num(h), Str("first"), Str("second")});
    EXPECT_EQ(Call("ds_queue_size", {Num(h)}).val, 2);
    EXPECT_EQ(Text(Call("ds_queue_dequeue", {Num(h)})), "first");
    EXPECT_EQ(Call("ds_queue_size", {Num(h)}).val, 1);
}

// Three nested acquisitions on one thread: the two locks here and the one inside DsExists. With a
// mutex that is not recursive the test would hang instead of failing.
TEST_F(Containers, DsMutexIsReentrant) {
    int h = Handle(Call("ds_queue_create", {}));
    DsMutexLock outer;
    DsMutexLock inner;
    EXPECT_TRUE(DsExists(DS_KIND_QUEUE, h));  // takes the mutex once more
}

}  // namespace
