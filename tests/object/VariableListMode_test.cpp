// Objects in variable-list mode: every object carries a CVariableList that
// its release empties, the collector follows, instance copies and saved
// records carry, and named properties land in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/IBuffer.h"
#include "code/Code_Variable.h"
#include "code/Variable_List.h"
#include "world/object/Instance.h"
#include "code/ObjectBase.h"
#include "world/object/Object_Main.h"
#include "code/GameHeader.h"
#include "run/LoadGame.h"

namespace {

// Lets InstancePtr end an instance at the close of the test body, which comes before TearDown
// clears the mode flag and empties the pool.
struct InstanceDeleter {
    void operator()(CInstance* i) const { delete i; }
};
using InstancePtr = std::unique_ptr<CInstance, InstanceDeleter>;

// Objects taken through Alloc are recorded in made and released by TearDown. Whether an object
// gets a list is settled when it is allocated, so the pool has to be emptied and the mode flag set
// before the first Alloc of a test.
class VariableListMode : public ::testing::Test {
protected:
    void SetUp() override {
        FreeObjectBasePool();  // pooled objects of other tests lack lists
        Object_Init();
        g_LoadedImage.instanceVariableCount = 0;  // instances keep their variables in the list
        g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    }
    void TearDown() override {
        // The objects go back while the mode is still on. The pool is emptied after that, so no
        // object carrying a list is handed to a test that runs without the mode.
        for (ZZObjectBase* o : made) FreeObjectBase(o);
        g_GameHeader.optionFlags = 0;
        FreeObjectBasePool();
        Object_Free();
        Code_Variable_Free();
    }
    // The fixture owns the result. A test that releases an object itself must take it out of made
    // first, or TearDown would release it a second time.
    ZZObjectBase* Alloc(int32_t slots) {
        made.push_back(AllocObjectBase(slots, VALUE_UNSET, false));
        return made.back();
    }
    // A missing id is reported as a failure but does not stop the test; the caller then compares
    // against whatever out holds.
    static double Number(CVariableList* list, int32_t id) {
        RValue out;
        EXPECT_TRUE(list->GetById(id, ARRAY_INDEX_WHOLE, out));
        return out.val;
    }
    std::vector<ZZObjectBase*> made;
};

TEST_F(VariableListMode, ObjectsCarryAListOnlyInTheMode) {
    ZZObjectBase* o = Alloc(0);
    ASSERT_NE(o->variable_list, nullptr);
    o->variable_list->SetById(100003, ARRAY_INDEX_WHOLE, RValue::String("kept"));
    CVariableList* list = o->variable_list;
    // The test releases the object itself on the next line, so TearDown must not find it here.
    made.clear();
    FreeObjectBase(o);
    // Reading the object and its list after the release works because FreeObjectBase returns them
    // to the pool instead of deleting them.
    EXPECT_EQ(list->count, 0) << "release empties the list";
    EXPECT_EQ(o->variable_list, list) << "and the pooled object keeps it";

    // Without emptying the pool, Alloc could hand back the object released above with its list
    // still attached, and the check for null would say nothing about the mode.
    FreeObjectBasePool();
    g_GameHeader.optionFlags = 0;
    EXPECT_EQ(Alloc(0)->variable_list, nullptr);
}

// Three objects take three positions: held is the value of an entry, key is reachable through a
// node's key, and unrelated is linked from nowhere. Marking from root has to reach the first two
// and leave the third at 0.
TEST_F(VariableListMode, MarkingFollowsListKeysAndValues) {
    ZZObjectBase* root = Alloc(0);
    ZZObjectBase* held = Alloc(0);
    ZZObjectBase* key = Alloc(0);
    ZZObjectBase* unrelated = Alloc(0);
    root->variable_list->SetById(100000, ARRAY_INDEX_WHOLE, RValue::Object(held));
    CVariableList::Node* node = CVariableList::NewNodeByValue(RValue::Object(key));
    root->variable_list->Add(node);

    ++g_MarkPass;
    // One byte for each registry place, read below by registry_index. It is sized after the last
    // Alloc, so the indices of all four objects lie within the capacity.
    std::vector<uint8_t> marks((size_t)g_ObjectRegistry.capacity, 0);
    root->Mark(marks.data(), (int32_t)marks.size());
    EXPECT_EQ(marks[held->registry_index], 1);
    EXPECT_EQ(marks[key->registry_index], 1);
    EXPECT_EQ(marks[unrelated->registry_index], 0);
}

TEST_F(VariableListMode, NamedPropertiesUseSlotsFirstThenTheList) {
    Code_Variable_Init(0, 2);
    // Gives the name index 0 among the instance variables, so the lookup below must end in slot 0
    // and not in the list.
    Code_Variable_Add("slotted", VARIABLE_SCOPE_SELF, 0);
    ZZObjectBase* o = Alloc(2);
    EXPECT_EQ(o->FindOrAddProperty("slotted"), o->GetVarRef(0));
    // This pointer is kept and read again after five more names have been added, so the test also
    // requires that a cell stays where it is while the list grows.
    RValue* named = o->FindOrAddProperty("named");
    EXPECT_EQ(o->FindOrAddProperty("named"), named) << "found again, not added twice";
    // The count is 1 because "slotted" went to its slot and the second lookup of "named" found the
    // first one's node.
    EXPECT_EQ(o->variable_list->count, 1);

    ZZObjectBase* target = Alloc(0);
    int marker = 0;
    RValue shared = RValue::String("shared");
    o->AddPropertyReal("named", 3.5, RVFLAG_ENUMERABLE | RVFLAG_WRITABLE);
    o->AddPropertyInt("count", 7, 0);
    o->AddPropertyBool("flag", true, 0);
    o->AddPropertyString("text", "copied", 0);
    o->AddPropertyPtr("raw", &marker, 0);
    o->AddPropertyObject("child", target, 0);
    o->AddPropertyValue("slotted", shared, RVFLAG_CONFIGURABLE);
    struct Expect {
        const char* name;
        uint32_t kind;
        uint32_t flags;
    };
    // An integer is stored as a real, so "count" is expected as VALUE_REAL and its 7 reads back as
    // 7.0. ENUMERABLE with WRITABLE reads back as 5, and CONFIGURABLE as 2.
    for (Expect e : {Expect{"named", VALUE_REAL, 5}, Expect{"count", VALUE_REAL, 0}, Expect{"flag", VALUE_BOOL, 0},
                     Expect{"text", VALUE_STRING, 0}, Expect{"raw", VALUE_PTR, 0}, Expect{"child", VALUE_OBJECT, 0},
                     Expect{"slotted", VALUE_STRING, 2}}) {
        RValue* cell = o->FindOrAddProperty(e.name);
        EXPECT_EQ(cell->Kind(), e.kind) << e.name;
        EXPECT_EQ(cell->flags, e.flags) << e.name;
    }
    EXPECT_EQ(named->val, 3.5);
    EXPECT_EQ(o->FindOrAddProperty("count")->val, 7.0);
    EXPECT_STREQ(ValueStringText(*o->FindOrAddProperty("text")), "copied");
    EXPECT_EQ(o->FindOrAddProperty("raw")->ptr, &marker);
    EXPECT_EQ(o->FindOrAddProperty("child")->obj, target);
    EXPECT_EQ(o->GetVarRef(0)->str, shared.str) << "a value is shared, not copied";
    // One reference belongs to the local value and one to slot 0, which holds the same string.
    EXPECT_EQ(shared.str->refcount, 2);

    // A closed object refuses a new value for a name it has as well as a new name. The check for
    // "fresh" uses FindByName, since FindOrAddProperty is a lookup that may itself add.
    o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
    o->AddPropertyReal("named", 9, 0);
    o->AddPropertyReal("fresh", 9, 0);
    EXPECT_EQ(named->val, 3.5) << "a closed object takes no values";
    EXPECT_EQ(o->variable_list->FindByName("fresh"), nullptr);
}

// The object starts with no slots and the name is unknown, so the lookup has to register the name
// as an instance variable and make room for its slot. The cell returned must be that very slot,
// not a copy.
TEST_F(VariableListMode, WithoutAListANameGetsASlot) {
    g_GameHeader.optionFlags = 0;
    ZZObjectBase* o = Alloc(0);
    ASSERT_EQ(o->variable_list, nullptr);
    RValue* cell = o->FindOrAddProperty("late_name");
    ASSERT_NE(cell, nullptr);
    const int32_t slot = Code_Variable_FindInstance("late_name");
    ASSERT_GE(slot, 0);
    EXPECT_EQ(o->GetVarRef(slot), cell);
}

TEST_F(VariableListMode, InstanceListsCopyAndRoundTripThroughTheSavedRecord) {
    const int32_t alpha = Code_Variable_Find("alpha");
    const int32_t beta = Code_Variable_Find("beta");
    InstancePtr source(new CInstance(4, 5, 100010, -1, false));
    ASSERT_NE(source->variable_list, nullptr);
    source->variable_list->SetById(alpha, ARRAY_INDEX_WHOLE, RValue::Real(4.25));
    source->variable_list->SetById(beta, ARRAY_INDEX_WHOLE, RValue::String("text"));
    const int32_t gamma = Code_Variable_Find("gamma");
    source->AddPropertyReal("gamma", 9.5, 0);  // keyed by its name, saved under it

    InstancePtr copy(new CInstance(0, 0, 100011, -1, false));
    // Puts a fourth name into the target before the copy. Merging would leave 4 entries, so the
    // count of 3 shows that the old list was dropped.
    copy->variable_list->SetById(Code_Variable_Find("stale"), ARRAY_INDEX_WHOLE, RValue::Real(1));
    copy->Assign(source.get(), false);
    EXPECT_EQ(copy->variable_list->count, 3) << "the old content is replaced";
    EXPECT_EQ(Number(copy->variable_list, alpha), 4.25);

    Buffer_Standard buffer(16, buffer_grow, 1);
    source->WriteToBuffer(&buffer);
    // Where writing ended is where reading must end. A reader that took more or fewer bytes would
    // misplace whatever follows the record in a saved game.
    const int written = buffer.position;
    buffer.Seek(0, 0);
    InstancePtr loaded(new CInstance(0, 0, 0, -1, false));
    ASSERT_TRUE(loaded->ReadFromBuffer(&buffer, false));
    EXPECT_EQ(buffer.position, written) << "the list is read exactly as written";
    EXPECT_EQ(loaded->variable_list->count, 3);
    EXPECT_EQ(Number(loaded->variable_list, alpha), 4.25);
    // Added by name on the source but read by id here, so the saved record has to bring both ways
    // of keying an entry together.
    EXPECT_EQ(Number(loaded->variable_list, gamma), 9.5);
    RValue text;
    ASSERT_TRUE(loaded->variable_list->GetById(beta, ARRAY_INDEX_WHOLE, text));
    EXPECT_STREQ(ValueStringText(text), "text");
}

}  // namespace
