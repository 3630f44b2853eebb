/*
 * Drives the ds_priority built-ins by name, as a script would, and checks which pair counts as
 * lowest or highest, how pairs are stored and how a queue is written to text and read back. Queues
 * live in the global g_Ds and are reached through numeric handles; a few tests fetch the queue
 * object behind a handle to see its slots and capacity. Pairs stay in the order they were added
 * until a removal moves the last one, and that order settles ties and value lookups. Because g_Ds
 * outlives a test, the fixture resets it on both sides.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/DsTestSupport.h"
#include "base/DS_Priority.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "support/ErrorTrap.h"

namespace {

// Every test starts with no live queues and the default precision.
class PriorityQueues : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        // Destroying the queues also releases the strings they hold, so tests need not destroy
        // what they create.
        DestroyAll(g_Ds.priorities);
        g_Ds.precision = DS_DEFAULT_PRECISION;
    }
    // A new queue holding the pairs in this order.
    static int Queue(std::initializer_list<std::pair<RValue, RValue>> pairs) {
        const int h = Handle(Call("ds_priority_create", {}));
        for (const auto& [value, priority] : pairs) Call("ds_priority_add", {Num(h), value, priority});
        return h;
    }
    // Records errors raised while the test runs, which lets a test state that a call failed
    // quietly.
    ErrorTrap trap;
};

// Looks without removing, so it can be called repeatedly between changes. The result is compared
// as text, which suits queues whose values are strings.
std::string Min(int h) { return Text(Call("ds_priority_find_min", {Num(h)})); }
std::string Max(int h) { return Text(Call("ds_priority_find_max", {Num(h)})); }

TEST_F(PriorityQueues, LowestAndHighestWithTiesToTheEarlierPair) {
    // q and r tie at priority 1 and q was added first, so q is the minimum; r follows only once q
    // is gone.
    const int h = Queue({{Str("p"), Num(5)}, {Str("q"), Num(1)}, {Str("r"), Num(1)}});
    EXPECT_EQ(Min(h), "q");
    EXPECT_EQ(Text(Call("ds_priority_delete_min", {Num(h)})), "q");
    EXPECT_EQ(Min(h), "r");
    EXPECT_EQ(Max(h), "p");
    EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 2);
}

TEST_F(PriorityQueues, RemovalMovesTheLastPairIntoTheFreedPlace) {
    const int h = Queue({{Str("p"), Num(1)}, {Str("q"), Num(1)}, {Str("r"), Num(1)}});
    // The last pair, r, is copied into slot 0, leaving the order r, q. All priorities are equal,
    // so the first slot wins both searches; closing the gap by shifting would have made it q.
    Call("ds_priority_delete_value", {Num(h), Str("p")});
    EXPECT_EQ(Min(h), "r");
    EXPECT_EQ(Max(h), "r");
}

TEST_F(PriorityQueues, OrderingFollowsTheContainerComparison) {
    // The values are the numbers 1 and 2, so the expected texts tell which of the two pairs was
    // chosen. In the first case the priorities differ by only 1e-9, too little to displace the
    // first pair.
    const struct { double a; RValue pa; double b; RValue pb; const char* min; const char* max; } cases[] = {
        // Equal within the container precision: the first pair is both extremes.
        {1, Num(1), 2, Num(1 - 0.000000001), "1", "1"},
        // A number orders before a string.
        {1, Num(3), 2, Str("a"), "1", "2"},
        {1, Str("a"), 2, Num(3), "2", "1"},
        {1, Num(-4), 2, RValue::Int32(7), "1", "2"},
    };
    for (const auto& c : cases) {
        const int h = Queue({{Num(c.a), c.pa}, {Num(c.b), c.pb}});
        EXPECT_EQ(Call("ds_priority_find_min", {Num(h)}).val, std::stod(c.min));
        EXPECT_EQ(Call("ds_priority_find_max", {Num(h)}).val, std::stod(c.max));
    }
}

TEST_F(PriorityQueues, EmptyQueueResults) {
    const int h = Queue({});
    // Deleting from an empty queue gives the real 0 while finding gives undefined. A caller cannot
    // tell that 0 from a stored 0 and has to ask for the size first.
    RValue deleted = Call("ds_priority_delete_min", {Num(h)});
    EXPECT_EQ(deleted.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(deleted.val, 0);
    EXPECT_EQ(Call("ds_priority_delete_max", {Num(h)}).val, 0);
    EXPECT_EQ(Call("ds_priority_find_min", {Num(h)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_priority_find_max", {Num(h)}).kind, (uint32_t)VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 0);
    EXPECT_EQ(Call("ds_priority_empty", {Num(h)}).val, 1);
    EXPECT_FALSE(trap.Raised());
}

TEST_F(PriorityQueues, MatchingAValueTakesOnlyTheFirstPair) {
    const int h = Queue({{Str("v"), Num(3)}, {Str("v"), Num(7)}});
    EXPECT_EQ(Call("ds_priority_find_priority", {Num(h), Str("v")}).val, 3);
    // Only the first pair changes, from 3 to 9, and it keeps its place. The delete below therefore
    // removes the 9 and leaves the pair with 7, although 7 is the lower priority.
    Call("ds_priority_change_priority", {Num(h), Str("v"), Num(9)});
    EXPECT_EQ(Call("ds_priority_find_priority", {Num(h), Str("v")}).val, 9);
    Call("ds_priority_delete_value", {Num(h), Str("v")});
    EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 1);
    EXPECT_EQ(Call("ds_priority_find_priority", {Num(h), Str("v")}).val, 7);

    // A value no pair holds changes nothing and reports nothing.
    EXPECT_EQ(Call("ds_priority_find_priority", {Num(h), Str("w")}).kind, (uint32_t)VALUE_UNDEFINED);
    Call("ds_priority_change_priority", {Num(h), Str("w"), Num(0)});
    Call("ds_priority_delete_value", {Num(h), Str("w")});
    EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 1);
    EXPECT_EQ(Call("ds_priority_find_priority", {Num(h), Str("v")}).val, 7);
    EXPECT_FALSE(trap.Raised());
}

TEST_F(PriorityQueues, StorageGrowsSixteenPairsAtATimeAndClearFreesIt) {
    const int h = Queue({});
    // Sixteen pairs fill the first block and the seventeenth brings in a second, hence a capacity
    // of 32 and not 17.
    for (int i = 0; i < 17; ++i) Call("ds_priority_add", {Num(h), Num(i), Num(i)});
    CDS_Priority* q = g_Ds.priorities.Get(h);
    EXPECT_EQ(q->Size(), 17);
    EXPECT_EQ(q->Capacity(), 32);
    // Clearing empties the queue but keeps the object and its handle, so q can still be used
    // afterwards.
    Call("ds_priority_clear", {Num(h)});
    EXPECT_EQ(q->Size(), 0);
    EXPECT_EQ(q->Capacity(), 0);
}

TEST_F(PriorityQueues, RemovedPairsReleaseTheirStringsAndCopiesShareThem) {
    RValue shared = Str("shared");
    const int h = Queue({{shared, Num(1)}, {Str("x"), Num(2)}});
    // One reference belongs to the local variable and one to the queue; the copy below adds a
    // third without duplicating the characters.
    EXPECT_EQ(shared.str->refcount, 2);
    const int copy = Queue({});
    Call("ds_priority_copy", {Num(copy), Num(h)});
    EXPECT_EQ(shared.str->refcount, 3);
    Call("ds_priority_add", {Num(copy), Str("only in copy"), Num(0)});
    EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 2);
    EXPECT_EQ(Min(copy), "only in copy");
    EXPECT_EQ(Min(h), "shared");
    Call("ds_priority_destroy", {Num(copy)});
    EXPECT_EQ(shared.str->refcount, 2);
    // shared has the lowest priority, so this removes its pair and only the local reference
    // remains.
    Call("ds_priority_delete_min", {Num(h)});
    EXPECT_EQ(shared.str->refcount, 1);
}

TEST_F(PriorityQueues, AMovedPairsOldSlotHoldsItsCopyUntilWrittenAgain) {
    RValue shared = Str("shared");
    const int h = Queue({{Str("x"), Num(1)}, {shared, Num(2)}});
    // Moving shared from slot 1 to slot 0 leaves the old slot as it was, so the count is the local
    // variable plus two slots.
    Call("ds_priority_delete_value", {Num(h), Str("x")});
    EXPECT_EQ(shared.str->refcount, 3);
    Call("ds_priority_delete_value", {Num(h), shared});
    EXPECT_EQ(shared.str->refcount, 2);
    // Slot 1 still holds a reference after the second removal. The first add fills slot 0 and only
    // the second overwrites slot 1, so both are needed to bring the count down to 1.
    Call("ds_priority_add", {Num(h), Num(0), Num(0)});
    Call("ds_priority_add", {Num(h), Num(0), Num(0)});
    EXPECT_EQ(shared.str->refcount, 1);
}

TEST_F(PriorityQueues, TextRoundTripsPairsInOrder) {
    const int h = Queue({{Str("p"), Num(5)}, {Num(2.5), Str("b")}, {Str("r"), Num(5)}});
    RValue text = Call("ds_priority_write", {Num(h)});
    // 502 is 0x1F6; written as four bytes, lowest first, and shown in hexadecimal it becomes
    // F6010000.
    EXPECT_EQ(Text(text).substr(0, 8), "F6010000");  // header 502
    // The target already holds a pair, so a size of 3 after the read shows that the contents are
    // replaced, not appended to.
    const int back = Queue({{Str("old"), Num(0)}});
    Call("ds_priority_read", {Num(back), text});
    CDS_Priority* a = g_Ds.priorities.Get(h);
    CDS_Priority* b = g_Ds.priorities.Get(back);
    ASSERT_EQ(b->Size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Compared slot by slot with a precision of 0, since the order decides ties and must
        // survive the round trip.
        EXPECT_EQ(CompareRValues(&a->ValueAt(i), &b->ValueAt(i), 0), 0) << i;
        EXPECT_EQ(CompareRValues(&a->PriorityAt(i), &b->PriorityAt(i), 0), 0) << i;
    }
    // Reading allocates exactly the announced number of pairs, unlike adding, which grows by
    // sixteen.
    EXPECT_EQ(b->Capacity(), 3);
}

TEST_F(PriorityQueues, ReadRefusesOtherHeadersAndDamagedTexts) {
    // Each text must be refused before the queue is touched. The first would leave it empty if its
    // header were accepted, and the last announces far more pairs than its data could hold.
    const RValue texts[] = {
        HandWrittenText([](CStream& s) { s.WriteInteger(500); s.WriteInteger(0); }),
        HandWrittenText([](CStream& s) { s.WriteInteger(502); s.WriteInteger(-1); }),
        // Announces two pairs, holds one record.
        HandWrittenText([](CStream& s) { s.WriteInteger(502); s.WriteInteger(2); s.WriteInteger(0); s.WriteReal(1); }),
        HandWrittenText([](CStream& s) { s.WriteInteger(502); s.WriteInteger(0x7fffffff); }),
    };
    for (const RValue& text : texts) {
        const int h = Queue({{Str("keep"), Num(1)}});
        Call("ds_priority_read", {Num(h), text});
        EXPECT_EQ(Call("ds_priority_size", {Num(h)}).val, 1) << Text(text);
        EXPECT_EQ(Min(h), "keep") << Text(text);
    }
    EXPECT_FALSE(trap.Raised());
}

TEST_F(PriorityQueues, LegacyFlagIsReadWithTheBoolGetter) {
    // The legacy record: kind word, double, string; every value a string.
    const RValue legacy = HandWrittenText([](CStream& s) {
        s.WriteInteger(502);
        s.WriteInteger(1);
        s.WriteInteger(VALUE_REAL); s.WriteReal(5); s.WriteString("5");
        s.WriteInteger(VALUE_STRING); s.WriteReal(0); s.WriteString("hi");
    });
    const int h = Queue({});
    // 0.7 counts as true here; cut down to an integer it would be 0 and the text would be read in
    // the current form.
    Call("ds_priority_read", {Num(h), legacy, Num(0.7)});
    EXPECT_EQ(Min(h), "hi");
    EXPECT_EQ(Text(Call("ds_priority_find_priority", {Num(h), Str("hi")})), "5");

    // Two arguments never read the legacy form, whatever follows.
    const int current = Queue({});
    Call("ds_priority_read", {Num(current), legacy});
    EXPECT_NE(Min(current), "hi");
}

}  // namespace
