/*
 * Checks reading and writing variables by id: on one instance, on a target that may stand for
 * several instances, on the global object and along its scope chain, and through the saved form of
 * the globals. The fixture builds a small world for each test, with two built-in variables, a
 * global object and a room, and takes it down again. Tests add objects with Define and instances
 * with Make, then compare stored slots, counted writes or reported errors. Much of the state is
 * process-wide, so set-up and tear-down must stay in step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "code/Code_Variable.h"
#include "code/Option.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "code/GlobalInit.h"
#include "run/LoadGame.h"
#include "support/ErrorTrap.h"

using ::testing::HasSubstr;

namespace {

// Ids below this are indexes of built-in variables; from here up, id minus SLOT_ID is the slot, so
// SLOT_ID + 5 means slot 5.
constexpr int32_t SLOT_ID = 100000;  // id of script slot 0

// A built-in variable that records every instance it is written on.
std::map<CInstance*, int> g_Writes;
// Getter for both test built-ins. Since it answers with the instance's own id, a read through a
// target shows which instance was picked; without an instance it gives -1.
bool GetId(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self ? self->id : -1); }
// Drops the value and counts the call, so a test can see an instance that was missed as well as
// one that was written twice.
bool CountWrite(CInstance* self, int32_t, RValue&) {
    ++g_Writes[self];
    return true;
}

// The saved pointers and counts below are member initialisers, so they are taken when the fixture
// is constructed, before SetUp or a test body can change them.
class VariableAccess : public ::testing::Test {
protected:
    // The deferred change lists are the process's; a test that points them at
    // its own arrays puts the real ones back (dropping them would leak them).
    CInstance** m_changes = g_InstanceChangeArray;
    CInstance** m_activations = g_InstanceActivateArray;
    int32_t m_changeCount = g_InstanceChangeCount;
    int32_t m_activateCount = g_InstanceActivateCount;

    // The registry is emptied first because the order of the two Add calls fixes the ids: marker
    // must be 0 and id must be 1, and the tests use those numbers directly.
    void SetUp() override {
        Variable_Free();
        Code_Variable_Free();
        Object_Init();
        g_LoadedImage.instanceVariableCount = 8;
        // Three globals, slots 0 to 2, take part in saving; the size and the damaged saves checked
        // further down depend on this count.
        g_LoadedImage.globalVariableCount = 3;
        g_LoadedImage.bytecodeVersion = 15;
        g_Options.missingVariablesFail = false;
        g_VariableTargetNotFound = false;
        g_Writes.clear();
        Variable_BuiltIn_Add("marker", GetId, CountWrite);  // id 0
        Variable_BuiltIn_Add("id", GetId, nullptr);         // id 1, read-only
        Variable_Global_InitSetFlags();
        g_pGlobalObject = AllocObjectBase(8, VALUE_UNSET, false);
        g_pCurrentRoom = &m_room;
    }
    // The variable lists go first, so a test that hung one on an instance or on the global object
    // must have detached it by then, or the object would be freed with a dangling pointer.
    void TearDown() override {
        for (CVariableList* list : m_lists) delete list;
        Instance_FreeAll();
        m_room.activeInstances = InstanceList{};  // deleted above; the room must not see them again
        // The scope chain test frees its outer object itself, so the link is dropped before the
        // global object is freed.
        g_pGlobalObject->next_scope = nullptr;
        FreeObjectBase(g_pGlobalObject);
        g_pGlobalObject = nullptr;
        FreeObjectBasePool();
        Object_Free();
        Variable_Free();
        Code_Variable_Free();
        g_pCurrentRoom = nullptr;
        // The arrays a test puts here are locals of its body and are gone by now; the process's
        // own ones must be back before the next test.
        g_InstanceChangeArray = m_changes;
        g_InstanceActivateArray = m_activations;
        g_InstanceChangeCount = m_changeCount;
        g_InstanceActivateCount = m_activateCount;
        g_LoadedImage.instanceVariableCount = g_LoadedImage.globalVariableCount = 0;
        g_LoadedImage.bytecodeVersion = 0;
        g_Options.missingVariablesFail = false;
    }

    // Sets both forms of the parent link, the index and the pointer to the definition. With the
    // default of -1 the object stays without a parent. Returns the new object's index, which is 0
    // for the first one in a test.
    int32_t Define(int32_t parent = -1) {
        const int32_t index = Object_Add();
        if (parent >= 0) {
            Object_Data(index)->parent = parent;
            Object_Data(index)->parentDef = Object_Data(parent);
        }
        return index;
    }
    // A new instance in the id map, the object's lists and the room's list.
    CInstance* Make(int32_t id, int32_t object) {
        auto* instance = new CInstance(0, 0, id, object, true);
        g_InstanceMap.Insert(id, instance);
        m_room.activeInstances.InsertByDepth(instance);  // equal depths keep insertion order
        return instance;
    }
    // The fixture owns the list. The vector holds pointers, so a list stays where it is when more
    // are added.
    CVariableList* NewList() {
        m_lists.push_back(new CVariableList());
        return m_lists.back();
    }

    CRoom m_room;
    std::vector<CVariableList*> m_lists;
};

// Gives -999 for a value that is not a real, so a wrong kind fails the comparison instead of
// reading a number that is not there.
double Number(const RValue& v) { return v.kind == VALUE_REAL ? v.val : -999; }

TEST_F(VariableAccess, SlotsByIdStartUnsetAndHoldWhatIsWritten) {
    CInstance* self = Make(100001, Define());
    RValue out;
    // Reading a slot that was never written succeeds and yields the unset kind; it is not an
    // error.
    EXPECT_TRUE(Variable_GetValue(self, SLOT_ID + 5, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.kind, (uint32_t)VALUE_UNSET);

    RValue value = RValue::Real(4);
    EXPECT_TRUE(Variable_SetValue(self, SLOT_ID + 5, ARRAY_INDEX_WHOLE, value));
    // Slot 6 holds nothing yet, so an indexed write must make the array by itself.
    EXPECT_TRUE(Variable_SetValue(self, SLOT_ID + 6, 3, value));  // element [3]
    ASSERT_TRUE(Variable_GetValue(self, SLOT_ID + 5, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 4);
    ASSERT_TRUE(Variable_GetValue(self, SLOT_ID + 6, 3, out));
    EXPECT_EQ(Number(out), 4);
}

TEST_F(VariableAccess, BuiltInsRunTheirRoutinesAndReadOnlyOnesRefuseWrites) {
    CInstance* self = Make(100002, Define());
    RValue out;
    ASSERT_TRUE(Variable_GetValue(self, 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 100002);
    RValue value = RValue::Real(9);
    // The variable id was registered without a setter, and that is what makes the write fail.
    // marker has one, and its count of 1 shows that the routine ran once.
    EXPECT_FALSE(Variable_SetValue(self, 1, ARRAY_INDEX_WHOLE, value));
    EXPECT_TRUE(Variable_SetValue(self, 0, ARRAY_INDEX_WHOLE, value));
    EXPECT_EQ(g_Writes[self], 1);
    // Ids past the registry name nothing.
    EXPECT_FALSE(Variable_GetValue(self, 2, ARRAY_INDEX_WHOLE, out));
}

// With no instance slots declared, the value has to live in the object's variable list. A missing
// entry reads as 0 with success while the option is off; with it on, the read fails and leaves
// 12345678.9 in the result.
TEST_F(VariableAccess, AMissingIdOnAListObjectAnswersByTheOption) {
    g_LoadedImage.instanceVariableCount = 0;
    CInstance* self = Make(100003, Define());
    self->variable_list = NewList();
    RValue out;
    EXPECT_TRUE(Variable_GetValue(self, SLOT_ID + 2, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 0.0);
    g_Options.missingVariablesFail = true;
    EXPECT_FALSE(Variable_GetValue(self, SLOT_ID + 2, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 12345678.9);

    RValue value = RValue::Real(1.5);
    // The write adds the missing entry, so the same read now succeeds although the option is still
    // on.
    EXPECT_TRUE(Variable_SetValue(self, SLOT_ID + 2, ARRAY_INDEX_WHOLE, value));
    EXPECT_TRUE(Variable_GetValue(self, SLOT_ID + 2, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 1.5);
    // Detached because TearDown deletes the list before it frees the instance.
    self->variable_list = nullptr;
}

// The first write to an unset slot sets flags 7. The flags are then cut to 1 by hand, and a second
// write must change the value, here from number to string, without raising them again.
TEST_F(VariableAccess, GlobalWritesGiveNewSlotsAllAttributesAndKeepOldOnes) {
    Variable_Global_SetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, RValue::Real(3));
    RValue* slot = g_pGlobalObject->GetVarRef(1);
    EXPECT_EQ(slot->flags, 7u);
    slot->flags = 1;
    Variable_Global_SetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, RValue::String("s"));
    EXPECT_EQ(slot->flags, 1u);
    RValue out;
    ASSERT_TRUE(Variable_Global_GetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_STREQ(ValueStringText(out), "s");
}

TEST_F(VariableAccess, AnUnsetGlobalFallsBackToItsNameInTheList) {
    // The fallback goes from slot to name to list entry, so slot 2 needs its name in the global
    // table before the read.
    Code_Variable_Init(3, 0);
    Code_Variable_Add("late", VARIABLE_SCOPE_GLOBAL, 2);
    CVariableList* list = NewList();
    g_pGlobalObject->variable_list = list;
    CVariableList::Node* node = CVariableList::NewNodeByName("late");
    node->value = RValue::Real(8);
    list->Add(node);
    RValue out;
    EXPECT_TRUE(Variable_Global_GetValue(SLOT_ID + 2, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 8);
    // The list belongs to the fixture, so the global object must let go of it before TearDown.
    g_pGlobalObject->variable_list = nullptr;
}

// Builds a chain of parent, child and grandchild with a live instance of each, plus instances that
// must be passed over: one of an unrelated object, one destroyed and one deactivated.
TEST_F(VariableAccess, WritesToAnObjectReachEveryDescendantInstanceOnce) {
    const int32_t parent = Define();
    const int32_t child = Define(parent);
    const int32_t grandchild = Define(child);
    const int32_t unrelated = Define();
    CInstance* p = Make(100010, parent);
    CInstance* c1 = Make(100011, child);
    CInstance* c2 = Make(100012, grandchild);
    CInstance* other = Make(100013, unrelated);
    CInstance* dead = Make(100014, child);
    dead->destroyed = 1;
    CInstance* asleep = Make(100015, child);
    asleep->deactivated = 1;

    RValue value = RValue::Real(1);
    EXPECT_TRUE(Variable_SetValueOnTarget(parent, 0, ARRAY_INDEX_WHOLE, value));
    // Comparing the whole map checks both sides at once: the three live instances were written
    // exactly once, and nobody else has an entry.
    EXPECT_EQ(g_Writes, (std::map<CInstance*, int>{{p, 1}, {c1, 1}, {c2, 1}}));
    (void)other;

    // Waiting instances: by id, the object or a descendant in either array;
    // by slot, only the exact object in the changed-object array.
    CInstance* changedChild = Make(100016, unrelated);
    // These three are made under the unrelated object and get their new object_index by hand
    // afterwards, so it is the waiting arrays that connect them with the parent and not the lists
    // they were entered in.
    CInstance* changedExact = Make(100017, unrelated);
    CInstance* activated = Make(100018, unrelated);
    changedChild->object_index = child;
    changedExact->object_index = parent;
    activated->object_index = parent;
    CInstance* changed[] = {changedChild, changedExact};
    CInstance* activations[] = {activated};
    g_InstanceChangeArray = changed;
    g_InstanceChangeCount = 2;
    g_InstanceActivateArray = activations;
    g_InstanceActivateCount = 1;

    // Without this the first round's writes would still be counted and p, c1 and c2 would show 2.
    g_Writes.clear();
    EXPECT_TRUE(Variable_SetValueOnTarget(parent, 0, ARRAY_INDEX_WHOLE, value));
    EXPECT_EQ(g_Writes, (std::map<CInstance*, int>{
                            {p, 1}, {c1, 1}, {c2, 1}, {changedChild, 1}, {changedExact, 1}, {activated, 1}}));

    // Takes the bare slot number 4, not an id with SLOT_ID added.
    EXPECT_TRUE(Variable_SetSlotOnTarget(parent, 4, ARRAY_INDEX_WHOLE, RValue::Real(6)));
    for (CInstance* written : {p, c1, c2, changedExact})
        EXPECT_EQ(Number(*written->GetVarRef(4)), 6) << written->id;
    for (CInstance* untouched : {changedChild, activated, other, dead})
        EXPECT_EQ(untouched->GetVarRef(4)->kind, (uint32_t)VALUE_UNSET) << untouched->id;
}

// A write to a target without instances reports an error and fails, while a read just fails and
// sets g_VariableTargetNotFound. Each write has its own trap, so that one message cannot satisfy
// the next check.
TEST_F(VariableAccess, TargetsWithoutInstancesReport) {
    const int32_t empty = Define();
    RValue value = RValue::Real(1);
    RValue out;
    {
        ErrorTrap trap;
        EXPECT_FALSE(Variable_SetValueOnTarget(empty, SLOT_ID, ARRAY_INDEX_WHOLE, value));
        // This is the first object defined, hence index 0 and the generated name with 0 at its
        // end. The undefined object 77 below has no name and is printed as (null).
        EXPECT_THAT(trap.Text(), HasSubstr("Unable to find any instance for object index '0' name '__newobject0'"));
    }
    {
        ErrorTrap trap;
        EXPECT_FALSE(Variable_SetValueOnTarget(77, SLOT_ID, ARRAY_INDEX_WHOLE, value));
        EXPECT_THAT(trap.Text(), HasSubstr("Unable to find any instance for object index '77' name '(null)'"));
    }
    {
        ErrorTrap trap;
        EXPECT_FALSE(Variable_SetValueOnTarget(INSTANCE_TARGET_ALL, SLOT_ID, ARRAY_INDEX_WHOLE, value));
        EXPECT_THAT(trap.Text(), HasSubstr("Unable to find any instance for object index '-3'"));
    }
    {
        ErrorTrap trap;
        EXPECT_FALSE(Variable_SetValueOnTarget(-1, SLOT_ID, ARRAY_INDEX_WHOLE, value));
        // Target -1 is the quiet case: the write fails but no error is raised.
        EXPECT_FALSE(trap.Raised());
    }
    EXPECT_FALSE(Variable_GetValueOnTarget(empty, SLOT_ID, ARRAY_INDEX_WHOLE, out));
    EXPECT_TRUE(g_VariableTargetNotFound);
    // Names are given for defined objects; the special negative targets get the placeholder text.
    EXPECT_STREQ(Variable_TargetObjectName(INSTANCE_TARGET_ALL), "<unknown_object>");
    EXPECT_STREQ(Variable_TargetObjectName(empty), "__newobject0");
    EXPECT_STREQ(Variable_TargetObjectName(-7), "<unknown_object>");
}

// The first instance in the room's order is destroyed, so reads by "all" and by object must both
// move on to the second. The built-in id is read because its value names the instance that
// answered.
TEST_F(VariableAccess, ReadsTakeTheFirstLiveMatch) {
    const int32_t object = Define();
    CInstance* first = Make(100020, object);
    CInstance* second = Make(100021, object);
    first->destroyed = 1;
    RValue out;
    ASSERT_TRUE(Variable_GetValueOnTarget(INSTANCE_TARGET_ALL, 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), second->id);
    ASSERT_TRUE(Variable_GetValueOnTarget(object, 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), second->id);
    // Naming a destroyed instance by its own id does not reach it either.
    EXPECT_FALSE(Variable_GetValueOnTarget(100020, 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_TRUE(g_VariableTargetNotFound);

    // A deactivated instance is still reached by its id.
    second->deactivated = 1;
    RValue value = RValue::Real(2);
    EXPECT_TRUE(Variable_SetValueOnTarget(100021, SLOT_ID + 1, ARRAY_INDEX_WHOLE, value));
    ASSERT_TRUE(Variable_GetValueOnTarget(100021, SLOT_ID + 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 2);
    // The flag was set by the failed read of 100020 above, so this shows that a successful read
    // clears it.
    EXPECT_FALSE(g_VariableTargetNotFound);
    // Slot 1 and id SLOT_ID + 1 are the same place, so the value written by id comes back by slot.
    ASSERT_TRUE(Variable_GetSlotOnTarget(100021, 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 2);
    // No match is left by object: the first instance is destroyed and the second is deactivated,
    // which its id can get past but its object cannot.
    EXPECT_FALSE(Variable_GetValueOnTarget(object, 1, ARRAY_INDEX_WHOLE, out));
}

// Puts an outer object behind the global one and follows two names: "shared" in slot 2, held in
// the outer object's list, and slot 1, held nowhere at first.
TEST_F(VariableAccess, ScopeChainFindsDeletesAndAssigns) {
    Code_Variable_Init(3, 3);
    Code_Variable_Add("shared", VARIABLE_SCOPE_SELF, 2);
    // Made with no slots, so a value found on it must come from its variable list.
    ZZObjectBase* outer = AllocObjectBase(0, VALUE_UNSET, false);
    CVariableList* list = NewList();
    outer->variable_list = list;
    g_pGlobalObject->next_scope = outer;
    CVariableList::Node* node = CVariableList::NewNodeByName("shared");
    node->value = RValue::Real(5);
    node->value.flags = RVFLAG_ENUMERABLE;  // not configurable
    list->Add(node);

    RValue out;
    // The global object's slot 2 is unset, so the lookup has to go on to the next scope and find
    // the entry by name.
    ASSERT_TRUE(Variable_ScopeChain_GetValue(SLOT_ID + 2, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 5);
    // The entry lacks the configurable flag, so the delete is refused and the entry must still be
    // in the list. Deleting a name that is held nowhere counts as success.
    EXPECT_FALSE(Variable_ScopeChain_Delete(SLOT_ID + 2, ARRAY_INDEX_WHOLE));
    EXPECT_NE(list->FindByName("shared"), nullptr);
    EXPECT_TRUE(Variable_ScopeChain_Delete(SLOT_ID + 1, ARRAY_INDEX_WHOLE));  // held nowhere

    // A write to a name held in the chain goes where it is held.
    Variable_ScopeChain_SetValue(SLOT_ID + 2, ARRAY_INDEX_WHOLE, RValue::Real(6));
    // The value changes from 5 to 6 in the entry that already exists, and its flags stay as they
    // were, so a write does not make a protected entry deletable.
    EXPECT_EQ(Number(list->FindByName("shared")->value), 6);
    EXPECT_EQ(list->FindByName("shared")->value.flags, (uint32_t)RVFLAG_ENUMERABLE);
    // A name held nowhere goes to the global object, configurable.
    Variable_ScopeChain_SetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, RValue::Real(7));
    EXPECT_EQ(Number(*g_pGlobalObject->GetVarRef(1)), 7);
    // The same slot's delete now has something to remove: the 7 written above is configurable, so
    // the slot goes back to unset.
    EXPECT_TRUE(Variable_ScopeChain_Delete(SLOT_ID + 1, ARRAY_INDEX_WHOLE));
    EXPECT_EQ(g_pGlobalObject->GetVarRef(1)->kind, (uint32_t)VALUE_UNSET);

    outer->variable_list = nullptr;
    // Freed by the test, after its list was detached, since the fixture does not know this object.
    // The global object's link to it is cleared in TearDown.
    FreeObjectBase(outer);
}

// ---- Saved globals ----

std::vector<uint8_t> SavedGlobals() {
    // Starts at 64 bytes and has to grow, as the flag table alone takes 40000. The result is cut
    // at position, so unused room at the end of the buffer does not count as saved data.
    Buffer_Standard buffer(64, buffer_grow, 1);
    Variable_Global_Serialise(&buffer);
    return std::vector<uint8_t>(buffer.data, buffer.data + buffer.position);
}

// A fixed buffer holding exactly the bytes.
struct Loaded {
    Buffer_Standard buffer;
    // One byte more than needed is asked for, so an empty input still gets a block. size and used
    // are then set back to the true length, which makes reading past the input a failure instead
    // of a read of the spare byte.
    explicit Loaded(const std::vector<uint8_t>& bytes) : buffer((int)bytes.size() + 1, buffer_fixed, 1) {
        if (!bytes.empty()) memcpy(buffer.data, bytes.data(), bytes.size());
        buffer.size = buffer.used = (int32_t)bytes.size();
    }
};

// Saves a number in slot 0, nothing in slot 1 and an array in slot 2, changes the globals, and
// loads the save over them.
TEST_F(VariableAccess, SavedGlobalsRoundTrip) {
    Variable_Global_SetValue(SLOT_ID, ARRAY_INDEX_WHOLE, RValue::Real(1.25));
    Variable_Global_SetValue(SLOT_ID + 2, 2, RValue::String("two"));
    g_GlobalSetFlags[2] = 1;
    const std::vector<uint8_t> bytes = SavedGlobals();
    // The count takes 4 bytes, the real 12, the unset slot 4, the array 44, the length of the flag
    // table 4 and its 10000 flags 40000, which makes 40068.
    EXPECT_EQ(bytes.size(), 4 + 12 + 4 + (4 + 4 + 4 + 12 + 12 + 4 + 4) + 4 + 4 * 10000u);

    Variable_Global_SetValue(SLOT_ID, ARRAY_INDEX_WHOLE, RValue::Real(0));
    // Slot 1 was unset when saved, so loading must take this 5 away again and not just fill in the
    // slots that had values.
    Variable_Global_SetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, RValue::Real(5));
    g_pGlobalObject->GetVarRef(0)->flags = 3;
    // Clears the mark on global 2, so that finding it set afterwards proves it came from the save.
    Variable_Global_InitSetFlags();

    Loaded loaded(bytes);
    ASSERT_TRUE(Variable_Global_Deserialise(&loaded.buffer));
    RValue out;
    ASSERT_TRUE(Variable_Global_GetValue(SLOT_ID, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(Number(out), 1.25);
    EXPECT_EQ(g_pGlobalObject->GetVarRef(0)->flags, 3u);  // the slot keeps its flags
    ASSERT_TRUE(Variable_Global_GetValue(SLOT_ID + 1, ARRAY_INDEX_WHOLE, out));
    EXPECT_EQ(out.kind, (uint32_t)VALUE_UNSET);
    ASSERT_TRUE(Variable_Global_GetValue(SLOT_ID + 2, 2, out));
    EXPECT_STREQ(ValueStringText(out), "two");
    EXPECT_TRUE(Variable_Global_IsSet(100002));
    EXPECT_FALSE(Variable_Global_IsSet(100001));
    EXPECT_EQ(g_GlobalSetFlagCount, 10000);
}

// A refused save must leave the globals and the flag table as they were. The input therefore has
// to be checked before anything is replaced.
TEST_F(VariableAccess, ChangedTruncatedOrHostileSavesChangeNothing) {
    Variable_Global_SetValue(SLOT_ID, ARRAY_INDEX_WHOLE, RValue::String("kept"));
    const std::vector<uint8_t> bytes = SavedGlobals();

    // Loads one damaged input and checks the refusal, the message, the kept value and the table's
    // length. It runs again for each case on the same globals, so a case that did change something
    // would also fail the ones after it.
    auto expectRefused = [](const std::vector<uint8_t>& input, const char* what) {
        Loaded loaded(input);
        ErrorTrap trap;
        EXPECT_FALSE(Variable_Global_Deserialise(&loaded.buffer)) << what;
        EXPECT_THAT(trap.Text(), HasSubstr("Save game format has changed")) << what;
        RValue out;
        Variable_Global_GetValue(SLOT_ID, ARRAY_INDEX_WHOLE, out);
        EXPECT_STREQ(ValueStringText(out), "kept") << what;
        EXPECT_EQ(g_GlobalSetFlagCount, 10000) << what;
    };

    std::vector<uint8_t> otherCount = bytes;
    // The count's low byte comes first, so this turns 3 globals into 4, which no longer matches
    // the loaded game.
    otherCount[0] = 4;
    expectRefused(otherCount, "count");
    // The cuts range from an empty input, through one inside the four-byte count, to one right
    // after the table's length and one that lacks just the last byte.
    for (size_t cut : {0ul, 3ul, 10ul, 17ul, bytes.size() - 40000, bytes.size() - 1})
        expectRefused(std::vector<uint8_t>(bytes.begin(), bytes.begin() + (ptrdiff_t)cut), "cut");

    std::vector<uint8_t> hugeTable = bytes;
    const int32_t huge = 0x7fffffff;
    // The length word lies before the 10000 four-byte flags, so it starts 40004 bytes from the
    // end. A length of 0x7fffffff must be refused against the bytes that are left; multiplied by 4
    // it no longer fits 32 bits.
    memcpy(&hugeTable[bytes.size() - 40004], &huge, 4);
    expectRefused(hugeTable, "table length");
}

}  // namespace
