/*
 * Tests the life of script objects, from allocation through slot access and marking to release.
 * AllocObjectBase enters an object in g_ObjectRegistry, and its registry_index is also the
 * position of its byte in the array that Mark fills. FreeObjectBase releases the held values,
 * clears the registry entry and keeps the object in a pool for the next allocation. Registry,
 * pool, value cells and g_MarkPass are shared by the whole process, so the tests compare with
 * counts read beforehand and clean up what they make.
 */
#include "code/ObjectBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/object/Object_Class.h"

namespace {

// Frees objects made by a test and restores the registry's count.
struct ObjectScope {
    // The scope owns these objects. A test that frees one itself must also take it out of this
    // list, or the destructor would free it a second time.
    std::vector<ZZObjectBase*> made;
    ZZObjectBase* Alloc(int32_t slots, uint32_t kind, bool withSlots) {
        made.push_back(AllocObjectBase(slots, kind, withSlots));
        return made.back();
    }
    // Freeing puts the objects into the pool, so the pool is emptied last; the other way round
    // they would stay there and be handed to a later test.
    ~ObjectScope() {
        for (ZZObjectBase* o : made) FreeObjectBase(o);
        FreeObjectBasePool();
    }
};

TEST(ObjectBase, NewObjectDefaults) {
    ObjectScope scope;
    ZZObjectBase* o = scope.Alloc(3, VALUE_UNSET, true);
    EXPECT_EQ(o->slot_count, 3);
    EXPECT_EQ(o->slot_capacity, 3);
    EXPECT_EQ(o->flags, 1u);
    EXPECT_TRUE(o->IsExtensible());
    EXPECT_EQ(o->object_kind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(o->prototype, nullptr);
    EXPECT_EQ(o->property_map, nullptr);
    // The index is used on the next line, so a negative one has to end the test here.
    ASSERT_GE(o->registry_index, 0);
    EXPECT_EQ(g_ObjectRegistry.entries[o->registry_index], o);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o->slots[i].Kind(), (uint32_t)VALUE_UNSET);
}

TEST(ObjectBase, SlotLookup) {
    ObjectScope scope;
    ZZObjectBase* withSlots = scope.Alloc(4, VALUE_UNSET, true);
    EXPECT_EQ(withSlots->GetVarSlot(2), &withSlots->slots[2]);
    // Beyond the slot array: a property-map cell, never memory past the array.
    RValue* beyond = withSlots->GetVarSlot(10);
    ASSERT_NE(beyond, nullptr);
    EXPECT_NE(beyond, &withSlots->slots[0] + 10);
    EXPECT_EQ(beyond->Kind(), (uint32_t)VALUE_UNSET);
    // A second lookup must find the same cell, since callers write through the returned pointer
    // and expect to read the value back later.
    EXPECT_EQ(withSlots->GetVarSlot(10), beyond);
    EXPECT_EQ(withSlots->GetVarSlot(-1), nullptr);

    // Without a slot array even an index below the slot count, such as 1, is served from the
    // property map.
    ZZObjectBase* mapped = scope.Alloc(4, VALUE_UNSET, false);
    EXPECT_EQ(mapped->slots, nullptr);
    RValue* cell = mapped->GetVarRef(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Kind(), (uint32_t)VALUE_UNSET);
    *cell = RValue::Real(5);
    EXPECT_EQ(mapped->GetVarSlot(1)->val, 5.0);
    // Enough slots to grow the map past its first 8 entries keeps every cell.
    for (int i = 0; i < 40; ++i) *mapped->GetVarSlot(100 + i) = RValue::Real(i);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(mapped->GetVarSlot(100 + i)->val, (double)i);
    EXPECT_EQ(mapped->GetVarSlot(1)->val, 5.0);
}

TEST(ObjectBase, FreeReleasesValuesAndPoolsTheObject) {
    // No ObjectScope here, because the test looks into the object after freeing it. That works
    // only while the pool keeps its memory.
    ZZObjectBase* o = AllocObjectBase(2, VALUE_UNDEFINED, true);
    RValue held = RValue::String("shared");
    o->slots[0] = held;
    *o->GetVarSlot(7) = held;
    // The three references are the local value, slot 0 and the map cell for index 7. Freeing the
    // object gives back the last two, and with them the one cell.
    EXPECT_EQ(held.str->refcount, 3);
    int64_t cellsBefore = ValueCell_Stats().inUse;
    // The index is saved first because FreeObjectBase sets the object's own copy to -1.
    int32_t index = o->registry_index;

    FreeObjectBase(o);
    EXPECT_EQ(held.str->refcount, 1);
    EXPECT_EQ(ValueCell_Stats().inUse, cellsBefore - 1);
    EXPECT_EQ(o->registry_index, -1);
    EXPECT_EQ(g_ObjectRegistry.entries[index], nullptr);

    ZZObjectBase* again = AllocObjectBase(5, VALUE_UNSET, true);
    EXPECT_EQ(again, o) << "the pooled object is reused";
    EXPECT_EQ(again->registry_index, index) << "the freed registry slot is reused";
    EXPECT_EQ(again->slot_count, 5);
    // The reused object had two slots, one holding a string. It must come back with five, all of
    // the requested kind and with nothing left over.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again->slots[i].Kind(), (uint32_t)VALUE_UNSET);
    FreeObjectBase(again);
    FreeObjectBasePool();
}

TEST(ObjectBase, DeletingARegisteredObjectClearsItsEntry) {
    ZZObjectBase* o = AllocObjectBase(0, VALUE_UNSET, false);
    int32_t index = o->registry_index;
    int32_t count = g_ObjectRegistry.count;
    // A plain delete goes past the pool, so the destructor itself has to clear the entry. Index
    // and count are read before it, as the object is gone afterwards.
    delete o;
    EXPECT_EQ(g_ObjectRegistry.entries[index], nullptr);
    EXPECT_EQ(g_ObjectRegistry.count, count - 1);
}

TEST(ObjectRegistry, ReusesFromTheCursorAndGrowsByHalf) {
    ObjectScope scope;
    // Fill the registry to capacity, then one more: it grows by half.
    while (g_ObjectRegistry.entries == nullptr || g_ObjectRegistry.count < g_ObjectRegistry.capacity)
        scope.Alloc(0, VALUE_UNSET, false);
    int32_t capacity = g_ObjectRegistry.capacity;
    EXPECT_GE(capacity, OBJECT_REGISTRY_INITIAL_CAPACITY);
    ZZObjectBase* extra = scope.Alloc(0, VALUE_UNSET, false);
    // Growth is by half in whole numbers: a capacity of 1000 would become 1500. The new object
    // takes the first entry of the added part.
    EXPECT_EQ(g_ObjectRegistry.capacity, capacity * 3 / 2);
    EXPECT_EQ(extra->registry_index, capacity) << "the search goes on past the old end";

    // A freed slot is where the next search starts.
    ZZObjectBase* victim = scope.made[5];
    int32_t freed = victim->registry_index;
    FreeObjectBase(victim);
    // The test has freed this object itself, so the scope must forget it.
    scope.made.erase(scope.made.begin() + 5);
    EXPECT_EQ(g_ObjectRegistry.cursor, freed);
    ZZObjectBase* reused = scope.Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(reused->registry_index, freed);
}

TEST(ValueCells, ReturnToTheFreeList) {
    ValueCellPoolStats before = ValueCell_Stats();
    RValue* a = ValueCell_Alloc();
    RValue* b = ValueCell_Alloc();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(ValueCell_Stats().inUse, before.inUse + 2);
    // The list works last in, first out: b is freed before a, so the next allocation gives a. That
    // allocation takes a into use again, which is why it is freed once more at the end.
    ValueCell_Free(b);
    ValueCell_Free(a);
    EXPECT_EQ(ValueCell_Stats().inUse, before.inUse);
    EXPECT_EQ(ValueCell_Alloc(), a) << "the last freed cell is handed out first";
    ValueCell_Free(a);
}

class Marking : public ::testing::Test {
protected:
    // A new pass number makes marks left on objects by earlier passes count as old. Tests size the
    // array again after allocating, since an allocation can make the registry grow beyond the
    // capacity read here.
    void SetUp() override {
        ++g_MarkPass;
        marks.assign((size_t)g_ObjectRegistry.capacity + 256, 0);
    }
    int32_t MarkCount() const { return (int32_t)marks.size(); }
    std::vector<uint8_t> marks;
    ObjectScope scope;
};

TEST_F(Marking, CycleTerminatesAndMarksBoth) {
    ZZObjectBase* a = scope.Alloc(1, VALUE_UNDEFINED, true);
    ZZObjectBase* b = scope.Alloc(0, VALUE_UNSET, false);
    // a reaches b through its slot array and b reaches a through its property map, so the cycle
    // runs through both kinds of storage. It ends because a already carries the current pass
    // number.
    a->slots[0] = RValue::Object(b);
    *b->GetVarSlot(3) = RValue::Object(a);
    marks.assign((size_t)g_ObjectRegistry.capacity, 0);

    a->Mark(marks.data(), MarkCount());
    EXPECT_EQ(marks[a->registry_index], 1);
    EXPECT_EQ(marks[b->registry_index], 1);
    EXPECT_EQ(a->mark_pass, g_MarkPass);
    EXPECT_EQ(b->mark_pass, g_MarkPass);
}

TEST_F(Marking, FollowsPrototypesAndAccessorsButNotOtherKinds) {
    ZZObjectBase* root = scope.Alloc(3, VALUE_UNDEFINED, true);
    ZZObjectBase* proto = scope.Alloc(0, VALUE_UNSET, false);
    ZZObjectBase* accessor = scope.Alloc(0, VALUE_UNSET, false);
    ZZObjectBase* asPointer = scope.Alloc(0, VALUE_UNSET, false);
    root->prototype = proto;
    // An object value with a null pointer is put in on purpose: marking has to step over it and
    // still reach the slots behind it.
    root->slots[0] = RValue::Object(nullptr);
    root->slots[1].kind = VALUE_ACCESSOR;
    root->slots[1].obj = accessor;
    root->slots[2] = RValue::Ptr(asPointer);
    marks.assign((size_t)g_ObjectRegistry.capacity, 0);

    RValue rootValue = RValue::Object(root);
    MarkRValue(rootValue, marks.data(), MarkCount());
    EXPECT_EQ(marks[proto->registry_index], 1);
    EXPECT_EQ(marks[accessor->registry_index], 1);
    EXPECT_EQ(marks[asPointer->registry_index], 0);
    // Slot 1 was filled by setting its fields directly. It goes back to undefined before the scope
    // frees the objects, so that freeing root finds no accessor there.
    root->slots[1].kind = VALUE_UNDEFINED;
}

TEST_F(Marking, AnObjectIsVisitedOncePerPass) {
    ZZObjectBase* o = scope.Alloc(0, VALUE_UNSET, false);
    marks.assign((size_t)g_ObjectRegistry.capacity, 0);
    o->Mark(marks.data(), MarkCount());
    // The byte is cleared by hand while the object keeps its mark_pass. A second visit in the same
    // pass would set it to 1 again, so a 0 proves the object was skipped.
    marks[o->registry_index] = 0;
    o->Mark(marks.data(), MarkCount());
    EXPECT_EQ(marks[o->registry_index], 0) << "already marked in this pass";
    ++g_MarkPass;
    o->Mark(marks.data(), MarkCount());
    EXPECT_EQ(marks[o->registry_index], 1);
}

TEST_F(Marking, LongChainsDoNotExhaustTheStack) {
    constexpr int kLength = 200000;
    std::vector<ZZObjectBase*> chain;
    chain.reserve(kLength);
    for (int i = 0; i < kLength; ++i) chain.push_back(new ZZObjectBase(1, VALUE_UNDEFINED));
    for (int i = 0; i + 1 < kLength; ++i) {
        // The objects are made with new and get their one-slot arrays here, each pointing to the
        // next object. The last one is left without an array and ends the chain.
        chain[i]->slots = static_cast<RValue*>(calloc(1, sizeof(RValue)));
        chain[i]->slots[0] = RValue::Object(chain[i + 1]);
    }
    // With no mark array the pass number is the only trace, and finding it on the last object
    // shows the whole chain was walked. One nested call per link would mean 200000 levels.
    chain[0]->Mark(nullptr, 0);
    EXPECT_EQ(chain.back()->mark_pass, g_MarkPass);
    for (int i = 0; i + 1 < kLength; ++i) {
        // These arrays came from calloc in this test, so they are freed here, and pointer and
        // count are cleared before the objects are deleted so that the destructor finds no slots.
        free(chain[i]->slots);
        chain[i]->slots = nullptr;
        chain[i]->slot_count = 0;
    }
    for (ZZObjectBase* o : chain) delete o;
}

}  // namespace
