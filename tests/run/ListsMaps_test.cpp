/*
 * Runs the script functions for lists and maps by name through Call and checks what they return
 * and what state they leave behind. Containers are known to the tests by number handles, which
 * index tables in g_Ds that outlive a single test, so handles are taken from the create calls and
 * not assumed. Where a test needs a read's success flag, the slot count or the internal walk, it
 * works on the container object itself. Nested containers belong to their holder through a mark on
 * the stored handle, and much of the checking concerns when that ownership takes effect. Calls
 * expected to fail are judged by the message the trap caught, which has to be reset between
 * failures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/DS_List.h"
#include "base/DS_Map.h"
#include "base/DsTestSupport.h"
#include "base/Random.h"
#include "support/ErrorTrap.h"

namespace {

RValue Int32(int32_t i) { return RValue::Int32(i); }
RValue Int64(int64_t i) { return RValue::Int64(i); }

// ds_exists needs the kind as well as the handle because lists and maps are numbered in separate
// tables, so one number can name a list and a map at once.
bool Exists(int handle, int kind) { return Call("ds_exists", {Num(handle), Num(kind)}).val == 1.0; }

// The numbers of a list, in order.
std::vector<double> Numbers(int list) {
    // Reads val directly, so it suits lists of real numbers; a list with strings has to be checked
    // item by item with Text.
    std::vector<double> out;
    int n = (int)Call("ds_list_size", {Num(list)}).val;
    for (int i = 0; i < n; ++i) out.push_back(Call("ds_list_find_value", {Num(list), Num(i)}).val);
    return out;
}

// Values go in one at a time through ds_list_add and carry no mark, so a handle passed here is a
// plain number until a test marks its position.
int NewList(std::initializer_list<RValue> values) {
    int list = Handle(Call("ds_list_create", {}));
    for (const RValue& v : values) Call("ds_list_add", {Num(list), v});
    return list;
}

using ListsMaps = ListMapTest;

// ---- Lists ----

TEST_F(ListsMaps, ListGrowsByAnEighthOfItsCapacityAtLeastSixteen) {
    // The growth is the larger of capacity / 8 and 16. For 16 slots an eighth is 2, so 16 are
    // added, giving 32; for 200 an eighth is 25, giving 225.
    struct Case { int capacity; int capacityAfter; };
    for (Case c : {Case{16, 32}, Case{200, 225}}) {
        // A list read from text has exactly as many slots as values.
        CDS_List full;
        for (int i = 0; i < c.capacity; ++i) full.Add(Num(i));
        char* text = full.WriteToString();
        CDS_List list;
        ASSERT_TRUE(list.ReadFromString(text, false));
        // The caller frees the written text with MemFree. The list is used after this, so it may
        // not keep pointers into the buffer.
        MemFree(text);
        ASSERT_EQ(list.Capacity(), c.capacity);
        // The list is exactly full here, so this one value forces a single growth step.
        list.Add(Num(1));
        EXPECT_EQ(list.Capacity(), c.capacityAfter) << c.capacity;
        EXPECT_EQ(list.Size(), c.capacity + 1);
    }
}

// Positions are judged against the size at the time of the call. With two values, position 2
// appends and the size becomes 3; position 4 is then past the end and the 9 is dropped; position 0
// pushes the rest up, leaving 0, 1, 2, 3.
TEST_F(ListsMaps, InsertAtCountAppendsAndPastItDoesNothing) {
    int l = NewList({Num(1), Num(2)});
    Call("ds_list_insert", {Num(l), Num(2), Num(3)});
    Call("ds_list_insert", {Num(l), Num(4), Num(9)});
    Call("ds_list_insert", {Num(l), Num(0), Num(0)});
    EXPECT_EQ(Numbers(l), (std::vector<double>{0, 1, 2, 3}));
}

TEST_F(ListsMaps, SetBeyondTheEndExtendsWithZeros) {
    int l = NewList({});
    Call("ds_list_set", {Num(l), Num(5), Str("x")});
    EXPECT_EQ(Call("ds_list_size", {Num(l)}).val, 6);
    // Setting position 5 of an empty list makes six items, and the five skipped ones must be real
    // zeros, not undefined values, since scripts can read them straight away.
    for (int i = 0; i < 5; ++i) {
        RValue v = Call("ds_list_find_value", {Num(l), Num(i)});
        EXPECT_EQ(v.kind, VALUE_REAL);
        EXPECT_EQ(v.val, 0.0);
    }
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(l), Num(5)})), "x");
}

TEST_F(ListsMaps, SetPostGivesTheOldValueAndSetPreTheNew) {
    int l = NewList({Num(7)});
    // The post form answers with what the write replaced, the pre form with what it stored: 7 is
    // returned while 8 goes in, then 9 is returned as it replaces that 8.
    EXPECT_EQ(Call("ds_list_set_post", {Num(l), Num(0), Num(8)}).val, 7);
    EXPECT_EQ(Call("ds_list_set_pre", {Num(l), Num(0), Num(9)}).val, 9);
    EXPECT_EQ(Numbers(l), (std::vector<double>{9}));
}

TEST_F(ListsMaps, SortIsStableAscendingAndReversesEqualsDescending) {
    struct Case { std::vector<double> in; bool ascending; std::vector<double> out; };
    const Case cases[] = {
        {{3, 1, 2}, true, {1, 2, 3}},
        {{3, 1, 2}, false, {3, 2, 1}},
        // Equal within the precision: kept in order, reversed descending.
        {{1.0, 1.000000001}, true, {1.0, 1.000000001}},
        {{1.0, 1.000000001}, false, {1.000000001, 1.0}},
    };
    for (const Case& c : cases) {
        int l = NewList({});
        for (double d : c.in) Call("ds_list_add", {Num(l), Num(d)});
        Call("ds_list_sort", {Num(l), RValue::Bool(c.ascending)});
        std::vector<double> got = Numbers(l);
        ASSERT_EQ(got.size(), c.out.size());
        // Compared exactly on purpose: the two nearly equal values are different doubles, and a
        // comparison with a tolerance would not notice them swapped.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.out[i]);
        Call("ds_list_destroy", {Num(l)});
    }
}

// The values go in with the string first, so an ascending sort that left mixed kinds where they
// were would fail.
TEST_F(ListsMaps, SortPutsNumbersBeforeStrings) {
    int l = NewList({Str("a"), Num(5)});
    Call("ds_list_sort", {Num(l), RValue::Bool(true)});
    EXPECT_EQ(Call("ds_list_find_value", {Num(l), Num(0)}).val, 5);
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(l), Num(1)})), "a");
}

TEST_F(ListsMaps, FindIndexUsesThePrecision) {
    int l = NewList({Num(1), Num(0.3)});
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so an exact comparison would miss position
    // 1. A value that is not found gives -1, which cannot be a position.
    EXPECT_EQ(Call("ds_list_find_index", {Num(l), Num(0.1 + 0.2)}).val, 1);
    EXPECT_EQ(Call("ds_list_find_index", {Num(l), Num(4)}).val, -1);
}

TEST_F(ListsMaps, DeleteMovesTheRestDown) {
    int l = NewList({Str("a"), Str("b"), Str("c")});
    Call("ds_list_delete", {Num(l), Num(0)});
    // After the first delete two items remain, so position 7 is past the end and the call must
    // leave the list as it is.
    Call("ds_list_delete", {Num(l), Num(7)});
    EXPECT_EQ(Call("ds_list_size", {Num(l)}).val, 2);
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(l), Num(0)})), "b");
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(l), Num(1)})), "c");
}

TEST_F(ListsMaps, ShuffleReplaysAfterTheSameSeed) {
    auto shuffled = [] {
        int l = NewList({Num(0), Num(1), Num(2), Num(3), Num(4), Num(5), Num(6), Num(7)});
        // The seed is set after the list is filled and right before the shuffle, so that both runs
        // draw the same random numbers from the same starting order.
        RandomSetSeed(42);
        Call("ds_list_shuffle", {Num(l)});
        std::vector<double> out = Numbers(l);
        Call("ds_list_destroy", {Num(l)});
        return out;
    };
    std::vector<double> first = shuffled();
    EXPECT_EQ(first, shuffled());
    // Without this check a shuffle that moved nothing would pass, as two untouched lists are equal
    // too.
    EXPECT_NE(first, (std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ListsMaps, MarkedMapsAndListsAreDestroyedWithTheirList) {
    int inner = Handle(Call("ds_map_create", {}));
    int middle = NewList({Num(inner)});
    // Until it is marked, the stored handle is just a number to the list. The mark makes the list
    // the owner of the map at that position.
    Call("ds_list_mark_as_map", {Num(middle), Num(0)});
    int direct = Handle(Call("ds_map_create", {}));
    int outer = NewList({Num(middle), Num(direct)});
    Call("ds_list_mark_as_list", {Num(outer), Num(0)});
    RValue marked = Call("ds_list_mark_as_map", {Num(outer), Num(1)});
    EXPECT_EQ(marked.kind, VALUE_REAL);  // the result carries no mark

    // find_value hands out a plain number, not a second owner.
    RValue found = Call("ds_list_find_value", {Num(outer), Num(1)});
    EXPECT_EQ(found.kind, VALUE_REAL);
    EXPECT_EQ(found.val, direct);

    // One destroy has to go two levels deep: outer takes middle and direct with it, and middle
    // takes inner.
    Call("ds_list_destroy", {Num(outer)});
    EXPECT_FALSE(Exists(outer, DS_KIND_LIST));
    EXPECT_FALSE(Exists(middle, DS_KIND_LIST));
    EXPECT_FALSE(Exists(inner, DS_KIND_MAP));
    EXPECT_FALSE(Exists(direct, DS_KIND_MAP));
}

// Following ownership marks round a cycle would never end unless a container being emptied is
// recognised when it is met again. Clear and destroy are both tried, because clear has to empty
// the list and still leave its handle valid.
TEST_F(ListsMaps, ContainersThatHoldEachOtherAreDestroyedOnce) {
    // A list holding itself, and a list and a map holding each other.
    int self = NewList({});
    Call("ds_list_add", {Num(self), Num(self)});
    Call("ds_list_mark_as_list", {Num(self), Num(0)});
    Call("ds_list_clear", {Num(self)});
    EXPECT_TRUE(Exists(self, DS_KIND_LIST));
    // The clear removed the item along with its mark, so both are put back before the destroy is
    // tried.
    Call("ds_list_add", {Num(self), Num(self)});
    Call("ds_list_mark_as_list", {Num(self), Num(0)});
    Call("ds_list_destroy", {Num(self)});
    EXPECT_FALSE(Exists(self, DS_KIND_LIST));

    int map = Handle(Call("ds_map_create", {}));
    int list = NewList({Num(map)});
    Call("ds_list_mark_as_map", {Num(list), Num(0)});
    // This closes the loop: the list already owns the map, and now the map owns the list. The next
    // call makes the map own itself as well, so destroying it meets two ways back to the same map.
    Call("ds_map_add_list", {Num(map), Str("back"), Num(list)});
    Call("ds_map_add_map", {Num(map), Str("self"), Num(map)});
    Call("ds_map_destroy", {Num(map)});
    EXPECT_FALSE(Exists(map, DS_KIND_MAP));
    EXPECT_FALSE(Exists(list, DS_KIND_LIST));
    EXPECT_FALSE(trap.Raised());
}

TEST_F(ListsMaps, DestroyOfAnEmptiedSlotIsSilentAndOutsideTheTableReports) {
    int l = NewList({});
    NewList({});
    Call("ds_list_destroy", {Num(l)});
    // The slot is empty but its number still lies inside the table, and that is the case that
    // stays silent. Any number from the table's count upwards is reported instead.
    Call("ds_list_destroy", {Num(l)});
    EXPECT_FALSE(trap.Raised());
    // Just outside the table, however far earlier tests grew it.
    Call("ds_list_destroy", {Num(g_Ds.lists.count)});
    EXPECT_TRUE(trap.Says(kNoSuchContainer));
    trap.Reset();
    Call("ds_list_add", {Num(l + 1)});
    EXPECT_TRUE(trap.Says(kNoSuchContainer));
}

TEST_F(ListsMaps, ListTextHasTheFixedForm) {
    // The expected text is written out in full because a read-back test cannot notice a writer and
    // a reader that change together, while texts saved earlier would stop loading.
    int l = NewList({Num(1.5), Str("hi")});
    EXPECT_EQ(Text(Call("ds_list_write", {Num(l)})),
              "2E0100000200000000000000000000000000F83F01000000020000006869");
}

TEST_F(ListsMaps, ListTextReadsBackEveryValueKind) {
    RValue array;
    SetCell(array, Num(1), 0);
    // The second cell lies beyond the first row's range of indexes, so an array written as one row
    // would lose it.
    SetCell(array, Str("a"), ARRAY_ROW_STRIDE + 1);
    // The array stands last, at index 8, which the loop below treats apart. 1LL << 40 does not fit
    // in 32 bits, so an int64 cut down to an int32 shows up.
    const RValue values[] = {Num(2.25), Str("text"), Str(""), Int32(-7), Int64(1LL << 40),
                             RValue::Bool(true), RValue(), RValue::Ptr((void*)0x1234), array};
    int l = NewList({});
    for (const RValue& v : values) Call("ds_list_add", {Num(l), v});
    RValue text = Call("ds_list_write", {Num(l)});
    // The list starts with a 99 that must be gone afterwards: a read replaces the contents and
    // does not append to them.
    int back = NewList({Num(99)});
    Call("ds_list_read", {Num(back), text});
    ASSERT_EQ(Call("ds_list_size", {Num(back)}).val, std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        RValue v = Call("ds_list_find_value", {Num(back), Num((double)i)});
        EXPECT_EQ(v.kind, values[i].kind) << i;
        // The array that was read is a new record, so it compares as different from the original
        // even with the same cells. Its contents are checked through one cell after the loop.
        EXPECT_EQ(CompareRValues(&v, &values[i], 0), i == 8 ? 1 : 0) << i;  // arrays compare by record
    }
    RValue arr = Call("ds_list_find_value", {Num(back), Num(8)});
    RValue cell;
    ASSERT_TRUE(GetArrayValue(cell, arr, ARRAY_ROW_STRIDE + 1));
    EXPECT_EQ(Text(cell), "a");
}

TEST_F(ListsMaps, OlderListHeaderReads) {
    // Header 301: a number and a string in the older record form.
    int l = NewList({});
    Call("ds_list_read", {Num(l), Str("2D01000002000000000000000000000000000040010000000100000041")});
    EXPECT_EQ(Call("ds_list_size", {Num(l)}).val, 2);
    EXPECT_EQ(Call("ds_list_find_value", {Num(l), Num(0)}).val, 2.0);
    EXPECT_EQ(Text(Call("ds_list_find_value", {Num(l), Num(1)})), "A");
}

// A failed read must leave the old items in place, so the text has to be found whole before the
// list is replaced. The same list serves for all four texts, and a read that altered it would also
// show in the cases after it.
TEST_F(ListsMaps, DamagedListTextChangesNothing) {
    int l = NewList({Num(1), Num(2)});
    std::string text = Text(Call("ds_list_write", {Num(l)}));
    const std::string damaged[] = {
        text.substr(0, text.size() - 6),                 // cut short
        "2E010000FFFFFF7F",                              // a count far beyond the text
        "2E01000001000000010000000000008000",            // a string longer than the text
        "2F010000",                                      // an unknown header
    };
    for (const std::string& d : damaged) {
        CDS_List* list = g_Ds.lists.Get(l);
        // Called on the object because the returned flag is part of what is checked; the count and
        // the string length have to be held against the text that is left before they are used.
        EXPECT_FALSE(list->ReadFromString(d.c_str(), false)) << d;
        EXPECT_EQ(Numbers(l), (std::vector<double>{1, 2})) << d;
    }
}

// ---- Maps ----

TEST_F(ListsMaps, AddKeepsAnExistingKeyAndReplaceAddsANewOne) {
    // The two return values mean different things. ds_map_add answers 1 when it added the pair and
    // 0 when the key was there and kept its value; ds_map_replace answers 1 when the key was there
    // and 0 when it had to add it.
    int m = Handle(Call("ds_map_create", {}));
    EXPECT_EQ(Call("ds_map_add", {Num(m), Str("k"), Num(1)}).val, 1);
    EXPECT_EQ(Call("ds_map_add", {Num(m), Str("k"), Num(2)}).val, 0);
    EXPECT_EQ(Call("ds_map_find_value", {Num(m), Str("k")}).val, 1);
    EXPECT_EQ(Call("ds_map_replace", {Num(m), Str("new"), Num(3)}).val, 0);
    EXPECT_EQ(Call("ds_map_replace", {Num(m), Str("new"), Num(4)}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {Num(m), Str("new")}).val, 4);
}

TEST_F(ListsMaps, KeyIdentityByKindAndHash) {
    struct Case { RValue a; RValue b; bool sameKey; };
    RValue noText;
    // A string value whose record has no text at all, as opposed to an empty text; as a key it
    // must be the same as "".
    RefString* record = new RefString((const char*)nullptr);
    ZZCreateStringFromRef(noText, record);
    // Gives up this function's own reference. noText is still used in the table below, so it has
    // to hold one of its own.
    record->Release();
    const Case cases[] = {
        {Int32(5), Num(5.0), true},
        {Int64(5), Num(5.0), true},
        {Int32(5), Int64(5), true},
        {RValue::Bool(true), Num(1.0), true},
        {Num(5.0), Num(5.000000001), false},  // equal within precision, other hash
        {Str("5"), Num(5), false},
        {Str(""), noText, true},
    };
    // Both keys go in with ds_map_add, which refuses a key already present, so the size tells
    // whether the two were taken as one: 1 if so, 2 if not.
    for (const Case& c : cases) {
        int m = Handle(Call("ds_map_create", {}));
        Call("ds_map_add", {Num(m), c.a, Str("first")});
        Call("ds_map_add", {Num(m), c.b, Str("second")});
        EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, c.sameKey ? 1 : 2) << KindName(c.a) << " " << KindName(c.b);
        Call("ds_map_destroy", {Num(m)});
    }
}

TEST_F(ListsMaps, DeleteRemovesOnlyTheEqualKeyOfAHashShared) {
    // These two texts have the same CRC-32: two keys in one chain.
    ASSERT_EQ(DsKeyHash(Str("eNkiyzej")), DsKeyHash(Str("MqdyCBt")));
    int m = Handle(Call("ds_map_create", {}));
    Call("ds_map_add", {Num(m), Str("eNkiyzej"), Num(1)});
    Call("ds_map_add", {Num(m), Str("MqdyCBt"), Num(2)});
    EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 2);
    Call("ds_map_delete", {Num(m), Str("MqdyCBt")});
    EXPECT_EQ(Call("ds_map_exists", {Num(m), Str("eNkiyzej")}).val, 1);
    EXPECT_EQ(Call("ds_map_exists", {Num(m), Str("MqdyCBt")}).val, 0);
    Call("ds_map_delete", {Num(m), Str("absent")});
    EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 1);
}

TEST_F(ListsMaps, SetPostAndSetReplaceTheKey) {
    int m = Handle(Call("ds_map_create", {}));
    EXPECT_EQ(Text(Call("ds_map_set_post", {Num(m), Num(5), Str("a")})), "a");  // new: the new value
    EXPECT_EQ(Text(Call("ds_map_set_post", {Num(m), Num(5), Str("b")})), "a");
    EXPECT_EQ(Text(Call("ds_map_set_pre", {Num(m), Num(5), Str("c")})), "c");
    // ds_map_set stores the key it is given along with the value, so the real 5 turns into an
    // int32 5. ds_map_replace further down finds the same pair but leaves the stored key alone, so
    // the kind stays int32.
    Call("ds_map_set", {Num(m), Int32(5), Str("d")});
    RValue key = Call("ds_map_find_first", {Num(m)});
    EXPECT_EQ(key.kind, VALUE_INT32);
    Call("ds_map_replace", {Num(m), Num(5), Str("e")});
    EXPECT_EQ(Call("ds_map_find_first", {Num(m)}).kind, VALUE_INT32);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Num(m), Num(5)})), "e");
    // The handle was not created by this test, and set_pre still answers with the value passed to
    // it.
    EXPECT_EQ(Text(Call("ds_map_set_pre", {Num(m + 5), Num(1), Str("kept")})), "kept");
}

TEST_F(ListsMaps, NestedMapDiesWithItsHolderAndReadsAsAPlainNumber) {
    int m = Handle(Call("ds_map_create", {}));
    int c = Handle(Call("ds_map_create", {}));
    EXPECT_EQ(Call("ds_map_add_map", {Num(m), Str("child"), Num(c)}).val, 1);
    // The mark stays inside the map: what comes out is a real number equal to the handle, so a
    // script that stores it elsewhere does not make a second owner.
    RValue v = Call("ds_map_find_value", {Num(m), Str("child")});
    EXPECT_EQ(v.kind, VALUE_REAL);
    EXPECT_EQ(v.val, c);
    Call("ds_map_destroy", {Num(m)});
    EXPECT_FALSE(Exists(c, DS_KIND_MAP));
}

// A refused call stores nothing and answers 0. An int32 handle is refused by ds_map_add_list even
// though the list exists, and a map may not replace a value with itself, though ds_map_add_map
// does accept the map it adds to.
TEST_F(ListsMaps, NestingRefusals) {
    int m = Handle(Call("ds_map_create", {}));
    int l = NewList({});
    struct Case { const char* builtin; RValue nested; const char* message; };
    const Case cases[] = {
        {"ds_map_add_list", Int32(l), "Invalid list index for value"},
        {"ds_map_add_list", Num(l + 3), "Invalid list index for value"},
        {"ds_map_add_map", Num(m + 3), "Invalid map index for value"},
        {"ds_map_replace_map", Num(m), "Unable to use same map for replace"},
        {"ds_map_replace_list", Num(-1), "Invalid list index for value"},
    };
    for (const Case& c : cases) {
        // Clears the message of the previous case, since several cases expect the same text and
        // could otherwise pass on an old one.
        trap.Reset();
        EXPECT_EQ(Call(c.builtin, {Num(m), Str("k"), c.nested}).val, 0) << c.builtin;
        EXPECT_TRUE(trap.Says(c.message)) << c.builtin;
        EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 0);
    }
    trap.Reset();
    // The 0 here is no refusal: replace answers 0 for a key it had to add. That no message was
    // raised tells the two apart, and the destroy that follows proves the list was stored and
    // owned.
    EXPECT_EQ(Call("ds_map_replace_list", {Num(m), Str("k"), Int32(l)}).val, 0);
    EXPECT_FALSE(trap.Raised());
    Call("ds_map_destroy", {Num(m)});
    EXPECT_FALSE(Exists(l, DS_KIND_LIST));  // a marked int32 handle is owned too
}

// A few keys, kept on one list, and enough for buckets and a key index.
TEST_F(ListsMaps, WalkVisitsEveryKeyOnceInIterationOrder) {
    // The two key sets, 5 and 2000 keys, are meant to reach different storage inside the map, and
    // the order of iteration has to agree with itself in both.
    std::vector<std::string> many;
    for (int i = 0; i < 2000; ++i) many.push_back("key" + std::to_string(i * 7));
    for (std::vector<std::string> keys : {std::vector<std::string>{"alpha", "beta", "gamma", "delta", "epsilon"}, many}) {
        int m = Handle(Call("ds_map_create", {}));
        for (const std::string& k : keys) Call("ds_map_add", {Num(m), Str(k.c_str()), Num(1)});
        std::vector<std::string> walked;
        // The internal walk sets the order that the script functions are held to, forwards and
        // backwards.
        g_Ds.maps.Get(m)->ForEach([&](DsMapElement& e) { walked.push_back(Text(e.key)); });
        std::vector<std::string> forward;
        for (RValue k = Call("ds_map_find_first", {Num(m)}); k.Kind() != VALUE_UNDEFINED;
             k = Call("ds_map_find_next", {Num(m), k}))
            forward.push_back(Text(k));
        std::vector<std::string> backward;
        for (RValue k = Call("ds_map_find_last", {Num(m)}); k.Kind() != VALUE_UNDEFINED;
             k = Call("ds_map_find_previous", {Num(m), k}))
            backward.insert(backward.begin(), Text(k));
        EXPECT_EQ(forward, walked);
        EXPECT_EQ(backward, walked);
        // Sorted only after the order checks, which need the walk as it was. Equal sorted lists
        // then show that no key was missed or visited twice.
        std::sort(walked.begin(), walked.end());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(walked, keys);
        // A key that is not in the map gives undefined, the same answer as the end of the walk, so
        // a loop that loses its key stops.
        EXPECT_EQ(Call("ds_map_find_next", {Num(m), Str("missing")}).Kind(), VALUE_UNDEFINED);
        EXPECT_EQ(Call("ds_map_find_previous", {Num(m), Str("missing")}).Kind(), VALUE_UNDEFINED);
    }
}

TEST_F(ListsMaps, OneBucketKeepsInsertionOrder) {
    // With a single bucket asked for, all keys share one chain, so iteration gives them as they
    // were added: 9, 3, 7, 1, not by value or hash.
    int m = Handle(Call("ds_map_create", {Num(1)}));
    for (double d : {9.0, 3.0, 7.0, 1.0}) Call("ds_map_add", {Num(m), Num(d), Num(0)});
    std::vector<double> order;
    for (RValue k = Call("ds_map_find_first", {Num(m)}); k.Kind() != VALUE_UNDEFINED;
         k = Call("ds_map_find_next", {Num(m), k}))
        order.push_back(k.val);
    EXPECT_EQ(order, (std::vector<double>{9, 3, 7, 1}));
}

TEST_F(ListsMaps, CopyKeepsTheDestinationsNestedContainersAlive) {
    int from = Handle(Call("ds_map_create", {}));
    Call("ds_map_add", {Num(from), Str("a"), Num(1)});
    int to = Handle(Call("ds_map_create", {}));
    int kept = NewList({});
    Call("ds_map_add_list", {Num(to), Str("old"), Num(kept)});
    // The copy drops the pairs the destination had, but not the list one of them owned. Nothing
    // holds that list afterwards, so it lives until it is destroyed through its own handle.
    Call("ds_map_copy", {Num(to), Num(from)});
    EXPECT_TRUE(Exists(kept, DS_KIND_LIST));
    EXPECT_EQ(Call("ds_map_size", {Num(to)}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {Num(to), Str("a")}).val, 1);
    // Copying a map to itself has to be recognised, because emptying the destination first would
    // empty the source too.
    Call("ds_map_copy", {Num(to), Num(to)});
    EXPECT_EQ(Call("ds_map_size", {Num(to)}).val, 1);
}

TEST_F(ListsMaps, MapTextReadsBackEveryValueKind) {
    int m = Handle(Call("ds_map_create", {}));
    const RValue values[] = {Num(2.25), Str("text"), Int32(-7), Int64(1LL << 40), RValue::Bool(false), RValue()};
    for (size_t i = 0; i < std::size(values); ++i) Call("ds_map_add", {Num(m), Num((double)i), values[i]});
    Call("ds_map_add", {Num(m), Str("key"), Num(1)});
    RValue text = Call("ds_map_write", {Num(m)});
    int back = Handle(Call("ds_map_create", {}));
    Call("ds_map_read", {Num(back), text});
    EXPECT_EQ(Call("ds_map_size", {Num(back)}).val, std::size(values) + 1);
    for (size_t i = 0; i < std::size(values); ++i) {
        RValue v = Call("ds_map_find_value", {Num(back), Num((double)i)});
        EXPECT_EQ(v.kind, values[i].kind) << i;
        EXPECT_EQ(CompareRValues(&v, &values[i], 0), 0) << i;
    }
    // Writing the copy again must give the very same text, which also covers the keys' kinds and
    // the order of the pairs.
    EXPECT_EQ(Text(Call("ds_map_write", {Num(back)})), Text(text));
}

TEST_F(ListsMaps, OlderMapTextsRead) {
    int m = Handle(Call("ds_map_create", {}));
    // The F:KEY:VALUE form: a string key "ab" with the number 1.0.
    Call("ds_map_read", {Num(m), Str("1:6162:3FF0,")});
    EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {Num(m), Str("ab")}).val, 1.0);
    // Both fields strings, two records.
    Call("ds_map_read", {Num(m), Str("3:61:78,3:62:79")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {Num(m), Str("a")})), "x");
    EXPECT_EQ(Text(Call("ds_map_find_value", {Num(m), Str("b")})), "y");
    // Header 401: one pair, key 1.0 and value the string "z".
    Call("ds_map_read", {Num(m), Str("91010000" "01000000" "00000000" "000000000000F03F" "01000000" "01000000" "7A")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {Num(m), Num(1)})), "z");
}

// A map differs from a list on an unknown header: the list keeps its items, while the map loses
// its pairs even though the read returns false. Damage found after a known header leaves the map
// as it was.
TEST_F(ListsMaps, DamagedMapTextChangesNothingAndAWrongHeaderEmpties) {
    int m = Handle(Call("ds_map_create", {}));
    Call("ds_map_add", {Num(m), Str("a"), Num(1)});
    std::string text = Text(Call("ds_map_write", {Num(m)}));
    CDS_Map* map = g_Ds.maps.Get(m);
    for (const std::string& d : {text.substr(0, text.size() - 4), std::string("92010000FFFFFF7F")}) {
        EXPECT_FALSE(map->ReadFromString(d.c_str())) << d;
        EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 1) << d;
    }
    // Comes last because it empties the map, and the cases above need the pair to still be there.
    EXPECT_FALSE(map->ReadFromString("93010000"));
    EXPECT_EQ(Call("ds_map_size", {Num(m)}).val, 0);
}

}  // namespace
