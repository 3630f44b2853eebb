/*
 * Tests the hashed list that holds an object's variables, keyed by id, by name or by value. Nodes
 * with the same bucket form a chain with the newest first, and a walk goes bucket by bucket, an
 * order that adding, removing, sharing and assigning must each keep to or change in a known way. A
 * list can also borrow the entries of another until a changing find gives it copies of its own.
 * The last tests write lists to a buffer and read them back, also from cut or false data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/Checked.h"
#include "base/Console.h"
#include "base/Hashes.h"
#include "base/IBuffer.h"
#include "code/Code_Variable.h"
#include "code/Option.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "run/LoadGame.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"

namespace {

class PropertyList : public ::testing::Test {
protected:
    // The variable names, the image version and the option are global. Freeing the names makes new
    // ids start at 100000 again, which the save test relies on.
    void SetUp() override {
        Variable_Free();
        Code_Variable_Free();
        g_LoadedImage.bytecodeVersion = 0;
        g_Options.missingVariablesFail = false;
    }
    void TearDown() override {
        Code_Variable_Free();
        g_Options.missingVariablesFail = false;
    }
};

// Gives the ids of one bucket in walk order, so a test can check the order of a chain as well as
// its content.
std::vector<int32_t> BucketIds(const CVariableList& list, int bucket) {
    std::vector<int32_t> ids;
    list.ForEach([&](const CVariableList::Node* node) {
        if (CVariableList::BucketOf(node->Hash()) == bucket) ids.push_back(node->key.v32);
    });
    return ids;
}

TEST_F(PropertyList, AMissingIdAnswersByTheOption) {
    CVariableList list;
    // Starts as a string so that the checks show both outcomes overwrite it: a real 0 with
    // success, or the marker 12345678.9 with failure.
    RValue out = RValue::String("old");
    EXPECT_TRUE(list.GetById(100003, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(out.val, 0.0);

    g_Options.missingVariablesFail = true;
    EXPECT_FALSE(list.GetById(100003, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(out.val, 12345678.9);
}

TEST_F(PropertyList, WritesByIdKeepOneNodeAndIndexedWritesMakeArrays) {
    CVariableList list;
    list.SetById(100001, ARRAY_INDEX_WHOLE, RValue::Real(1));
    list.SetById(100001, ARRAY_INDEX_WHOLE, RValue::String("two"));
    EXPECT_EQ(list.count, 1);
    RValue out;
    ASSERT_TRUE(list.GetById(100001, ARRAY_INDEX_WHOLE, out));
    EXPECT_STREQ(ValueStringText(out), "two");

    // Writing at index 2 of an id that does not exist yet creates an array. Reading the whole
    // variable then gives that array, and reading index 2 gives the element.
    list.SetById(100002, 2, RValue::Real(5));
    ASSERT_TRUE(list.GetById(100002, ARRAY_INDEX_WHOLE, out));
    ASSERT_EQ(out.kind, (uint32_t)VALUE_ARRAY);
    ASSERT_TRUE(list.GetById(100002, 2, out));
    EXPECT_EQ(out.val, 5.0);
    EXPECT_EQ(list.count, 2);
}

TEST_F(PropertyList, FindByNameMatchesOnlyStringKeys) {
    const int32_t id = Code_Variable_Find("speed");
    CVariableList list;
    // This node's key is the number that stands for "speed", not the text, so a search by name
    // must pass over it. The same holds for the real key 12 and the text "12".
    list.SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(3));
    list.Add(CVariableList::NewNodeByValue(RValue::Real(12)));
    EXPECT_EQ(list.FindByName("speed"), nullptr);
    EXPECT_EQ(list.FindByName("12"), nullptr);

    CVariableList::Node* named = CVariableList::NewNodeByName("speed");
    list.Add(named);
    EXPECT_EQ(list.FindByName("speed"), named);
    EXPECT_EQ(list.FindByName("Speed"), nullptr);
    // Real keys match within a small tolerance, so a value slightly off 12 still finds the node.
    RValue close = RValue::Real(12.00000000001);
    EXPECT_NE(list.FindByValue(close), nullptr);
    EXPECT_NE(list.FindByValue(RValue::String("speed")), nullptr);
}

// Names whose hashes collide share a bucket and a hash: only the text tells
// them apart.
TEST_F(PropertyList, FindByNameTellsNamesWithTheSameHashApart) {
    // The test means nothing unless the two hashes are equal, so that is asserted first.
    ASSERT_EQ(Crc32String("ynxqql"), Crc32String("qryhibya"));
    CVariableList list;
    CVariableList::Node* shorter = CVariableList::NewNodeByName("ynxqql");
    CVariableList::Node* longer = CVariableList::NewNodeByName("qryhibya");
    list.Add(shorter);
    // Only the other name is in the list here, so a search that stopped at the equal hash would
    // wrongly return its node.
    EXPECT_EQ(list.FindByName("qryhibya"), nullptr);
    list.Add(longer);
    EXPECT_EQ(list.FindByName("ynxqql"), shorter);
    EXPECT_EQ(list.FindByName("qryhibya"), longer);
}

TEST_F(PropertyList, RemoveKeepsTheRestOfTheBucket) {
    CVariableList list;
    for (int32_t id : {5, 69, 133}) list.SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(id));
    // The three ids lie 64 apart and so fall in bucket 5. Removing 69, the middle of the chain,
    // needs 133 to be linked on to 5.
    ASSERT_EQ(BucketIds(list, 5), (std::vector<int32_t>{133, 69, 5}));
    list.Remove(list.FindById(69));
    EXPECT_EQ(list.count, 2);
    EXPECT_NE(list.FindById(5), nullptr);
    EXPECT_NE(list.FindById(133), nullptr);
    EXPECT_EQ(list.FindById(69), nullptr);

    // A node that is in no bucket is released without changing the count.
    list.Remove(CVariableList::NewNodeById(70));
    EXPECT_EQ(list.count, 2);
}

using PropertyListDeathTest = PropertyList;

// Needs more than LISTED_LIMIT nodes, because the check concerns bucket chains. Ids from 0 up to
// and including the limit give one more than that.
TEST_F(PropertyListDeathTest, ANodeInAnotherBucketThanItsKeysAbortsAtTheNextWrite) {
    if (!kCheckedBuild) GTEST_SKIP() << "invariants are checked only in the checked build";
    CVariableList list;
    for (int32_t id = 0; id <= CVariableList::LISTED_LIMIT; ++id) list.SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(id));
    CVariableList::Node* node = list.FindById(5);
    node->key.flags = 6;  // stays in bucket 5's chain
    EXPECT_DEATH(list.SetById(40, ARRAY_INDEX_WHOLE, RValue::Real(40)),
                 "invariant failed: .*BucketOf\\(node->Hash\\(\\)\\) == b");
    // EXPECT_DEATH runs its statement in a child process, so in this process the key is still
    // wrong. It must be put right before the list is used or destroyed.
    node->key.flags = 5;
}

// A short list keeps its nodes on one chain and a longer one in buckets; the
// walk order (bucket by bucket, newest first within one), finds and removes
// are the same either way, also across the change.
TEST_F(PropertyList, WalkOrderIsTheSameOnOneChainAndInBuckets) {
    // The totals run from one node to three times the limit, so both layouts and the change
    // between them are covered.
    for (int32_t total = 1; total <= 3 * CVariableList::LISTED_LIMIT; ++total) {
        CVariableList list;
        std::vector<int32_t> added;
        for (int32_t i = 0; i < total; ++i) {
            // Ids that share buckets (5, 69, 133...) and ids that do not.
            const int32_t id = i % 3 == 0 ? 5 + 64 * i : 7 * i + 1;
            list.Add(CVariableList::NewNodeById(id));
            added.push_back(id);
        }
        // Builds the promised order independently of the list: for each bucket in turn, the added
        // ids from newest to oldest.
        std::vector<int32_t> expected;
        for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
            for (auto id = added.rbegin(); id != added.rend(); ++id)
                if (CVariableList::BucketOf((uint32_t)*id) == b) expected.push_back(*id);
        std::vector<int32_t> walked;
        list.ForEach([&](const CVariableList::Node* node) { walked.push_back(node->key.v32); });
        EXPECT_EQ(walked, expected) << total << " nodes";
        for (int32_t id : added) ASSERT_NE(list.FindById(id), nullptr) << id;
        EXPECT_EQ(list.FindById(4), nullptr);
        // The first id added is 5, the oldest in its bucket and so at the end of its part of the
        // walk. When the total is one above the limit, this also brings the count back down to it.
        list.Remove(list.FindById(added.front()));
        EXPECT_EQ(list.FindById(added.front()), nullptr);
        EXPECT_EQ(list.count, total - 1);
    }
}

// Ids and values of the walk, in order.
std::vector<std::pair<int32_t, double>> Walk(const CVariableList& list) {
    std::vector<std::pair<int32_t, double>> walked;
    list.ForEach([&](const CVariableList::Node* node) { walked.emplace_back(node->key.v32, node->value.val); });
    return walked;
}

// Entries that lists share: ids 5 and 69 share a bucket with each other and
// with own ids below, 7 has one of its own.
const CVariableList& SharedEntries() {
    // Made on the first call and never deleted, so the entries outlive the lists that point at
    // them. The values are the negated ids, which tells them from the values the tests set.
    static CVariableList* const entries = [] {
        auto* made = new CVariableList();
        for (int32_t id : {5, 69, 7}) made->SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(-id));
        return made;
    }();
    return *entries;
}

// A list sharing entries looks in every way like one that was given copies
// of them first: walk order, count, finds; a changing find makes the list
// its own copies in the same places and leaves the entries as they were.
TEST_F(PropertyList, SharedEntriesActAsTheOldestNodes) {
    const CVariableList& entries = SharedEntries();
    const auto sharedWalk = Walk(entries);
    for (int32_t total = 0; total <= 3 * CVariableList::LISTED_LIMIT; ++total) {
        // -1 stands for no changing find, so that round keeps the shared entries until the removal
        // further down.
        for (int32_t changed : {-1, 5, 69, 7}) {
            CVariableList copied, sharing;
            // Copies added oldest first, so they walk in the entries' order.
            for (auto id = sharedWalk.rbegin(); id != sharedWalk.rend(); ++id)
                copied.SetById(id->first, ARRAY_INDEX_WHOLE, RValue::Real(id->second));
            // A list takes shared entries only once; the second call is refused and must not alter
            // the walk compared below.
            ASSERT_TRUE(sharing.ShareEntries(entries));
            EXPECT_FALSE(sharing.ShareEntries(entries));
            for (int32_t i = 0; i < total; ++i) {
                // Ids of the first kind, 133 and up in steps of 64 * 3, fall in bucket 5 next to
                // the shared 5 and 69, so own and shared nodes have to be merged there.
                const int32_t id = i % 3 == 0 ? 133 + 64 * i : 7 * i + 2;
                copied.SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(i));
                sharing.SetById(id, ARRAY_INDEX_WHOLE, RValue::Real(i));
            }
            const std::string what = std::to_string(total) + " own nodes, changing " + std::to_string(changed);
            ASSERT_EQ(Walk(sharing), Walk(copied)) << what;
            EXPECT_EQ(sharing.count, copied.count) << what;
            // std::as_const picks the const find, which only looks. The other find would make the
            // list copy the entries, and the node found would no longer be shared.
            EXPECT_TRUE(sharing.IsShared(std::as_const(sharing).FindById(69))) << what;
            if (changed >= 0) {
                // Asking for a node that may be changed makes the list copy all its shared
                // entries, not just this one, as the check on 69 below shows.
                CVariableList::Node* own = sharing.FindById(changed);
                ASSERT_NE(own, nullptr);
                EXPECT_FALSE(sharing.IsShared(own)) << what;
                own->value.val = 1000;
                copied.FindById(changed)->value.val = 1000;
                EXPECT_EQ(Walk(sharing), Walk(copied)) << what;
                EXPECT_FALSE(sharing.IsShared(std::as_const(sharing).FindById(69))) << what;
            }
            EXPECT_EQ(Walk(entries), sharedWalk) << what;
            // If no changing find has happened yet, this one makes the copies, so Remove gets a
            // node of the list's own and the shared entry stays.
            sharing.Remove(sharing.FindById(7));
            copied.Remove(copied.FindById(7));
            EXPECT_EQ(Walk(sharing), Walk(copied)) << what;
            EXPECT_EQ(sharing.count, copied.count) << what;
            sharing.Clear();
            EXPECT_EQ(sharing.count, 0);
            EXPECT_EQ(sharing.First(), nullptr);
        }
    }
    EXPECT_EQ(Walk(entries), sharedWalk);
}

// A walk that stood on a shared node goes on to the end when the list makes
// its own copies meanwhile.
TEST_F(PropertyList, AWalkOnASharedNodeSurvivesTheCopy) {
    CVariableList list;
    ASSERT_TRUE(list.ShareEntries(SharedEntries()));
    list.SetById(133, ARRAY_INDEX_WHOLE, RValue::Real(1));
    const CVariableList::Node* cursor = list.First();
    while (cursor && !list.IsShared(cursor)) cursor = list.Next(cursor);
    ASSERT_NE(cursor, nullptr);
    // The cursor stands on a shared node while this changing find replaces the shared nodes with
    // copies. Next must still find its way on from the old node.
    ASSERT_NE(list.FindById(cursor->key.v32), nullptr);
    int32_t steps = 0;
    // The list holds four nodes, so ten steps are ample, and the bound keeps a walk that circles
    // from hanging the test.
    for (; cursor && steps < 10; ++steps) cursor = list.Next(cursor);
    EXPECT_EQ(cursor, nullptr);
}

TEST_F(PropertyList, AssignCopiesEveryNodeReversingEachBucket) {
    CVariableList from;
    from.SetById(5, ARRAY_INDEX_WHOLE, RValue::String("A"));
    from.SetById(69, ARRAY_INDEX_WHOLE, RValue::String("B"));
    ASSERT_EQ(BucketIds(from, 5), (std::vector<int32_t>{69, 5}));
    CVariableList to;
    to.SetById(1, ARRAY_INDEX_WHOLE, RValue::Real(1));
    // Assign drops the old content, then adds the nodes in walk order. Each goes to the front of
    // its chain, so 69, 5 becomes 5, 69.
    to.Assign(from);
    EXPECT_EQ(to.count, 2);
    EXPECT_EQ(BucketIds(to, 5), (std::vector<int32_t>{5, 69}));
    EXPECT_EQ(to.FindById(1), nullptr);
    // Clearing the source first shows that the copied string does not depend on the source's
    // nodes.
    from.Clear();
    RValue out;
    ASSERT_TRUE(to.GetById(69, ARRAY_INDEX_WHOLE, out));
    EXPECT_STREQ(ValueStringText(out), "B");
}

TEST_F(PropertyList, SavedListsRoundTripAndSkipNamesTheGameLacks) {
    const int32_t hp = Code_Variable_Find("hp");
    const int32_t name = Code_Variable_Find("name");
    const int32_t gone = Code_Variable_Find("gone");
    CVariableList list;
    list.SetById(hp, ARRAY_INDEX_WHOLE, RValue::Real(42));
    list.SetById(name, ARRAY_INDEX_WHOLE, RValue::String("Ann"));
    // The variable that will not be found is an array, so skipping it means reading past a nested
    // value and not just a single number.
    list.SetById(gone, 1, RValue::Real(1));

    Buffer_Standard buffer(16, buffer_grow, 1);
    list.Serialise(&buffer);
    const int32_t end = buffer.position;

    // The next run of the game lacks "gone".
    Code_Variable_Free();
    // Looking the names up in another order gives them other ids: hp was 100000 and is now 100001.
    // The values can only come back right if the save identifies variables by name.
    ASSERT_EQ(Code_Variable_Find("name"), 100000);
    ASSERT_EQ(Code_Variable_Find("hp"), 100001);

    buffer.Seek(0, 0);
    CVariableList back;
    ReleaseConsoleCapture console;
    ASSERT_TRUE(back.Deserialise(&buffer));
    // Reading ends where writing ended, so the skipped variable was consumed in full and whatever
    // follows in a save would still line up.
    EXPECT_EQ(buffer.position, end);
    EXPECT_EQ(console.Text(), "WARNING: Load game failed to find variable \"gone\"\n");
    EXPECT_EQ(back.count, 2);
    RValue out;
    ASSERT_TRUE(back.GetById(100001, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.val, 42.0);
    ASSERT_TRUE(back.GetById(100000, ARRAY_INDEX_WHOLE, out));
    EXPECT_STREQ(ValueStringText(out), "Ann");
}

TEST_F(PropertyList, TruncatedOrHostileSavesFailCleanly) {
    const int32_t hp = Code_Variable_Find("hp");
    CVariableList list;
    // A string inside an array makes the cuts below fall in the count, the name, the array and the
    // text alike.
    list.SetById(hp, 3, RValue::String("deep"));
    Buffer_Standard saved(16, buffer_grow, 1);
    list.Serialise(&saved);
    const std::vector<uint8_t> bytes(saved.data, saved.data + saved.position);

    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // One byte more than the cut is allocated so that a cut of 0 still has storage. Size and
        // used are then set to the cut, so the reader sees exactly that many bytes.
        Buffer_Standard buffer((int)cut + 1, buffer_fixed, 1);
        memcpy(buffer.data, bytes.data(), cut);
        buffer.size = (int32_t)cut;
        buffer.used = (int32_t)cut;
        CVariableList back;
        back.SetById(hp, ARRAY_INDEX_WHOLE, RValue::Real(1));
        ErrorTrap trap;
        EXPECT_FALSE(back.Deserialise(&buffer)) << cut;
        EXPECT_THAT(trap.Text(), ::testing::HasSubstr("Save game format has changed")) << cut;
    }

    // A count far beyond the bytes present is refused before any node is made.
    Buffer_Standard hostile(8, buffer_fixed, 1);
    // Claims 2147483647 variables with only four bytes left after the count.
    const int32_t huge = 0x7fffffff;
    memcpy(hostile.data, &huge, 4);
    CVariableList back;
    ErrorTrap trap;
    EXPECT_FALSE(back.Deserialise(&hostile));
    EXPECT_EQ(back.count, 0);
    EXPECT_THAT(trap.Text(), ::testing::HasSubstr("Save game format has changed"));
}

}  // namespace
