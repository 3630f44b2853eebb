// The contract compiled routines rely on: trace records, locals, slots,
// registry and script calls, with-statements; and the link record's image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "code/Variable_BuiltIn.h"
#include "code/VM_With.h"
#include "game/CompiledBody.h"
#include "code/CompiledCode.h"
#include "world/object/Instance.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "run/Korvane_Main.h"
#include "run/LoadGame.h"
#include "support/ErrorTrap.h"

namespace {

// ---- Trace records ----

// The trace head a routine saw and the record it chained to, both read while
// the routine runs (its record is gone once it returns).
struct SeenHead {
    // Both pointers dangle once the routine has returned, so tests may compare the addresses but
    // must not read through them.
    const StackTraceRecord* head;
    const StackTraceRecord* previous;
};
std::vector<SeenHead> g_seenHeads;

void InnerScript(CInstance*, CInstance*) {
    StackTraceRecord trace("kvl_Script_inner", 0);
    // The line is set before the statement it belongs to, because the error report prints whatever
    // the record holds at that moment: here 4, not 5.
    trace.line = 4;
    ZZError("inner routine failed");
    trace.line = 5;
}

void OuterEvent(CInstance* self, CInstance* other) {
    StackTraceRecord trace("kvl_Object_oOuter_Step_0", 0);
    trace.line = 9;
    InnerScript(self, other);
    trace.line = 10;
}

// Leaves at its first statement when asked to; the locals hold strings.
void EarlyReturner(CInstance*, CInstance*, bool leaveEarly) {
    // Declared before the locals, so it is destroyed after them: their strings are released while
    // this record is still on the chain, on either way out.
    StackTraceRecord trace("kvl_Object_oEarly_Step_0", 0);
    kvl::Local greeting;
    kvl::Local temporary;
    trace.line = 2;
    kvl::SetString(greeting, "hello");
    g_seenHeads.push_back({g_StackTraceHead, g_StackTraceHead->previous});
    // On this path the second local is destroyed without ever having been given a value.
    if (leaveEarly) return;
    trace.line = 3;
    temporary = greeting;
}

// The inner record is the head and the outer one its previous, so walking the chain from the head
// gives the innermost call first.
TEST(CompiledRoutines, AnErrorInANestedRoutineListsTheCallsInnermostFirst) {
    ErrorTrap trap;
    OuterEvent(nullptr, nullptr);
    const std::string text = trap.Text();
    const std::string chain =
        "called from - kvl_Script_inner (line 4)\n"
        "called from - kvl_Object_oOuter_Step_0 (line 9)\n";
    EXPECT_NE(text.find("inner routine failed"), std::string::npos) << text;
    // Appended, not std::string(92, '-') + "\n" + chain: gcc 12's Release
    // build misreads moving that sum as copying past the short string.
    std::string banner(92, '-');
    banner += '\n';
    banner += chain;
    EXPECT_NE(text.find(banner), std::string::npos) << text;
    // Both records have taken themselves off the chain again, and no routine was running around
    // them.
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST(CompiledRoutines, EveryExitRestoresTheTraceHead) {
    // Stands for a routine that is already running. It stays alive for the whole test, so its
    // address is what every exit has to put back as the head.
    StackTraceRecord caller("kvl_Object_oCaller_Create_0", 7);
    for (bool leaveEarly : {true, false}) {
        // Emptied for each pass, so that exactly one entry is expected and index 0 belongs to this
        // pass.
        g_seenHeads.clear();
        EarlyReturner(nullptr, nullptr, leaveEarly);
        ASSERT_EQ(g_seenHeads.size(), 1u);
        EXPECT_NE(g_seenHeads[0].head, &caller);
        EXPECT_EQ(g_seenHeads[0].previous, &caller);
        EXPECT_EQ(g_StackTraceHead, &caller) << "leave early: " << leaveEarly;
    }
}

// ---- Values ----

TEST(CompiledRoutines, ConditionsAndTextComparisonsFollowTheScriptRules) {
    struct Case {
        RValue value;
        bool truth;
    };
    // A number is true only above one half: 0.5 itself is false, 0.5000001 is true, and a negative
    // number such as -3 is false.
    Case cases[] = {
        {RValue::Real(0.5), false}, {RValue::Real(0.5000001), true}, {RValue::Real(-3), false},
        {RValue::Int32(1), true},   {RValue::Bool(true), true},      {RValue::String("2"), true},
    };
    for (Case& c : cases) EXPECT_EQ(kvl::Truth(c.value), c.truth) << c.value.kind;

    // In doubles 0.1 + 0.2 is slightly more than 0.3. Comparisons allow a small tolerance, so the
    // two are equal and neither is less, while a difference of 0.001 still counts.
    EXPECT_TRUE(kvl::Equal(0.1 + 0.2, 0.3));
    EXPECT_FALSE(kvl::Less(0.3, 0.1 + 0.2));
    EXPECT_TRUE(kvl::Less(1, 1.001));
    EXPECT_TRUE(kvl::Greater(1.001, 1));
    RValue a = RValue::Real(0.1 + 0.2), b = RValue::Real(0.3), c = RValue::Real(2);
    // Compare applies the same tolerance to whole values: 0 for equal, below 0 when the first is
    // smaller.
    EXPECT_EQ(kvl::Compare(a, b), 0);
    EXPECT_LT(kvl::Compare(b, c), 0);

    kvl::Local state;
    kvl::SetString(state, "opening");
    EXPECT_TRUE(kvl::EqualsText(state, "opening"));
    // The whole text has to match; a common beginning is not enough.
    EXPECT_FALSE(kvl::EqualsText(state, "open"));
    RValue number = RValue::Real(0);
    EXPECT_TRUE(kvl::EqualsText(number, ""));  // not a string: the empty text
    // The number is not turned into text first, so 0 does not match "0".
    EXPECT_FALSE(kvl::EqualsText(number, "0"));
}

TEST(CompiledRoutines, SlotsAreReachedWithOrWithoutASlotArray) {
    // One object gets an array of 4 slots up front and the other starts without one. Slot has to
    // reach a variable in both, so callers need not know which kind they hold.
    ZZObjectBase* withArray = AllocObjectBase(4, VALUE_UNSET, true);
    ZZObjectBase sparse;
    kvl::SetReal(kvl::Slot(withArray, 2), 7);
    kvl::SetString(kvl::Slot(&sparse, 3), "kept");
    kvl::SetString(kvl::Slot(&sparse, 3), "replaced");  // the old string is released
    ASSERT_NE(withArray->slots, nullptr);
    EXPECT_EQ(withArray->slots[2].val, 7);
    EXPECT_STREQ(ValueStringText(*sparse.GetVarSlot(3)), "replaced");
    FreeObjectBase(withArray);
    FreeObjectBasePool();
}

// ---- Registry and script calls ----

int g_builtinArgc = -1;
double g_builtinSum = 0;
// Stores what it received in globals, so a test can tell whether the call arrived and with how
// many arguments. It sums them into the result, replacing what was there.
void AddArguments(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_builtinArgc = argc;
    g_builtinSum = 0;
    for (int i = 0; i < argc; ++i) g_builtinSum += args[i].val;
    result = RValue::Real(g_builtinSum);
}

TEST(CompiledRoutines, RegistryCallsUseTheIdOfTheFunctionLink) {
    Function_Add("kvl_test_add", AddArguments, -1, 0);
    FunctionLink link{"kvl_test_add", 0};
    // Find writes the id into the link, and Call then goes by that id. A link has to be resolved
    // like this before its first use.
    ASSERT_TRUE(Function_Find(link.name, &link.id));
    kvl::Local a = kvl::Real(2), b = kvl::Real(5), result;
    kvl::SetString(result, "old content, released by the call");
    // The arguments are given as pointers to separate locals, yet the routine reads them as
    // args[0] and args[1]: 2 + 5 = 7.
    kvl::Call(nullptr, nullptr, result, link, {&a, &b});
    EXPECT_EQ(g_builtinArgc, 2);
    EXPECT_EQ(result.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(result.val, 7);

    // A name no built-in has leaves the id at -1, and a call then runs nothing.
    FunctionLink missing{"kvl_no_such_builtin", 0};
    // The id starts at 0, which could be a real row, so a failed search has to overwrite it with
    // -1 rather than leave it alone.
    EXPECT_FALSE(Function_Find(missing.name, &missing.id));
    EXPECT_EQ(missing.id, -1);
    // Back to a count no call can produce, so that a routine run by mistake would show up as 1.
    g_builtinArgc = -1;
    kvl::Call(nullptr, nullptr, result, missing, {&a});
    EXPECT_EQ(g_builtinArgc, -1);
}

TEST(CompiledRoutines, AScriptCallOfAMissingScriptGivesZero) {
    kvl::Local result;
    kvl::SetString(result, "released");
    // The string held by the result must be gone afterwards: a caller that reads the result of a
    // missing script gets the real number 0, not its own old value.
    kvl::CallScript(nullptr, nullptr, result, 12345, {});
    EXPECT_EQ(result.kind, (uint32_t)VALUE_REAL);
    EXPECT_EQ(result.val, 0);
}

// ---- With-statements ----

class WithStatements : public ::testing::Test {
protected:
    void SetUp() override {
        Object_Init();
        m_object = Object_Add();
        m_child = Object_Add();
        // The parent has to be set before the parents are linked, or a with-statement on the
        // parent object would not reach instances of the child.
        Object_Data(m_child)->parent = m_object;
        ASSERT_TRUE(Object_LinkParents());
        g_pCurrentRoom = &m_room;
    }
    // Each instance leaves the id map and the room's list before it is deleted, since both hold
    // plain pointers to it. The room pointer is cleared because the room is a member of this
    // fixture and dies with it.
    void TearDown() override {
        for (CInstance* i : m_instances) {
            g_InstanceMap.Delete(i->id);
            m_room.activeInstances.Unlink(i);
            delete i;
        }
        Object_Free();
        g_pCurrentRoom = nullptr;
        FreeObjectBasePool();
    }
    // A new instance at the end of the room's active list.
    CInstance* Spawn(int32_t objectIndex) {
        // Ids count up from 100000 in order of creation, so the second instance is 100001, and
        // 100999 is free to serve as an unknown id.
        auto* instance = new CInstance(0, 0, 100000 + (int32_t)m_instances.size(), objectIndex, true);
        g_InstanceMap.Insert(instance->id, instance);
        m_room.activeInstances.InsertByDepth(instance);
        m_instances.push_back(instance);
        return instance;
    }
    // Runs a with-statement and lists the (self, other) of each pass.
    std::vector<std::pair<CInstance*, CInstance*>> Visit(int32_t target, CInstance*& self, CInstance*& other) {
        std::vector<std::pair<CInstance*, CInstance*>> passes;
        // Step both moves on and tells whether there is a pass, so the loop has no third part. The
        // statement object ends with the loop, which puts self and other back before the list is
        // returned.
        for (kvl::WithStatement with(self, other, target); with.Step();) passes.push_back({self, other});
        return passes;
    }

    CRoom m_room;
    int32_t m_object = 0, m_child = 0;
    std::vector<CInstance*> m_instances;
    // The instances around the with-statement are in neither the room nor the id map, so a pass
    // over all instances does not visit them.
    CInstance m_outerSelf{0, 0, 1, -1, false};
    CInstance m_outerOther{0, 0, 2, -1, false};
};

TEST_F(WithStatements, AllVisitsTheRoomFromTheLastActiveInstanceToTheFirst) {
    CInstance* a = Spawn(m_object);
    CInstance* b = Spawn(m_child);
    CInstance* gone = Spawn(m_object);
    CInstance* c = Spawn(m_object);
    // Only marked, not removed: it is still in the active list, and the walk has to skip it.
    gone->destroyed = 1;
    CInstance* self = &m_outerSelf;
    CInstance* other = &m_outerOther;
    auto passes = Visit(INSTANCE_TARGET_ALL, self, other);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].first, c);
    EXPECT_EQ(passes[1].first, b);
    EXPECT_EQ(passes[2].first, a);
    // Inside the body, other is the self from outside, not the instance of the pass before.
    for (auto& pass : passes) EXPECT_EQ(pass.second, &m_outerSelf);
    EXPECT_EQ(self, &m_outerSelf);
    EXPECT_EQ(other, &m_outerOther);
}

TEST_F(WithStatements, TargetsChooseTheirInstances) {
    CInstance* parent = Spawn(m_object);
    CInstance* child = Spawn(m_child);
    CInstance* asleep = Spawn(m_child);
    // It stays in the list and the id map, so the cases below show that both an object target and
    // its own id pass it over.
    asleep->deactivated = 1;
    CInstance* self = &m_outerSelf;
    CInstance* other = &m_outerOther;
    struct Case {
        const char* what;
        int32_t target;
        std::vector<std::pair<CInstance*, CInstance*>> passes;
    };
    // For "other" the two change places: self becomes the outer other, and other the outer self.
    // An object target includes its children's instances, the newest first. Targets that match
    // nothing give no pass.
    const Case cases[] = {
        {"self", INSTANCE_TARGET_SELF, {{&m_outerSelf, &m_outerSelf}}},
        {"other swaps", INSTANCE_TARGET_OTHER, {{&m_outerOther, &m_outerSelf}}},
        {"object with its child", m_object, {{child, &m_outerSelf}, {parent, &m_outerSelf}}},
        {"child object only", m_child, {{child, &m_outerSelf}}},
        {"instance id", child->id, {{child, &m_outerSelf}}},
        {"deactivated instance", asleep->id, {}},
        {"unknown instance", 100999, {}},
        {"noone", INSTANCE_TARGET_NOONE, {}},
        {"global", INSTANCE_TARGET_GLOBAL, {}},
        {"unknown object", 77, {}},
    };
    // The same two variables go through all the cases, so each one starts from what the one before
    // restored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Visit(c.target, self, other), c.passes);
        EXPECT_EQ(self, &m_outerSelf);
        EXPECT_EQ(other, &m_outerOther);
    }
}

TEST_F(WithStatements, IteratorCountsAndLeavingEarlyRestores) {
    Spawn(m_object);
    CInstance* last = Spawn(m_object);
    CInstance* self = &m_outerSelf;
    CInstance* other = &m_outerOther;
    WithIterator state;
    // The local target answers -1, unlike an unknown negative target such as -9, which answers 0
    // passes. Begin is paired with End in both cases.
    EXPECT_EQ(WithIterator_Begin(&state, &self, &other, INSTANCE_TARGET_LOCAL), -1);
    WithIterator_End(&state, &self, &other);
    EXPECT_EQ(WithIterator_Begin(&state, &self, &other, -9), 0);
    WithIterator_End(&state, &self, &other);

    // A return inside the body leaves after the first pass.
    auto firstOnly = [&]() -> CInstance* {
        // The return value is copied before the with-statement is destroyed, so the caller gets
        // the instance of the pass even though self is then set back.
        for (kvl::WithStatement with(self, other, m_object); with.Step();) return self;
        return nullptr;
    };
    EXPECT_EQ(firstOnly(), last);
    EXPECT_EQ(self, &m_outerSelf);
    EXPECT_EQ(other, &m_outerOther);

    // Begin already stands on the first instance. With 2 passes Next therefore succeeds once, and
    // from then on reports the end however often it is asked.
    EXPECT_EQ(WithIterator_Begin(&state, &self, &other, m_object), 2);
    EXPECT_TRUE(WithIterator_Next(&state, &self));
    EXPECT_FALSE(WithIterator_Next(&state, &self));
    EXPECT_FALSE(WithIterator_Next(&state, &self));  // stays at the end
    WithIterator_End(&state, &self, &other);
    EXPECT_EQ(state.list, nullptr);
    EXPECT_EQ(self, &m_outerSelf);
}

// ---- The link record ----

const uint8_t kImage[] = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
// The routines are null because these tests check only the count and the indices and run no code
// from the table.
NativeEntry g_codeTable[] = {{"kvl_Script_one", nullptr}, {"kvl_Script_two", nullptr}};
bool g_withImage = true;

void FillTestRecord(GameLinkRecord* record) {
    // The cast drops const only to fit the field; the loader works on a copy, so these bytes are
    // not written to.
    record->image = g_withImage ? const_cast<uint8_t*>(kImage) : nullptr;
    record->imageSize = sizeof kImage;
    record->codeCount = 2;
    record->codeTable = g_codeTable;
    record->stackTraceHead = &g_StackTraceHead;
}

class LinkRecord : public ::testing::Test {
protected:
    void SetUp() override { CompiledGame_SetLinkRoutine(FillTestRecord); }
    // The link routine, the loaded data and the code count are global, so they are reset here. The
    // code index test starts by expecting that no game is linked.
    void TearDown() override {
        CompiledGame_SetLinkRoutine(nullptr);
        Runner_FreeGameData();
        g_LoadedImage.codeCount = 0;
        g_withImage = true;
    }
};

TEST_F(LinkRecord, TheCarriedImageIsLoadedAsAWritableCopy) {
    ASSERT_TRUE(RunnerLoadGame());
    ASSERT_NE(g_LoadedImage.linkRecord, nullptr);
    EXPECT_EQ(g_LoadedImage.codeCount, 2);
    ASSERT_EQ(g_LoadedImage.size, sizeof kImage);
    // A different address with the same bytes shows that a copy was made, which is what allows the
    // write below.
    EXPECT_NE(g_LoadedImage.data, kImage);
    EXPECT_EQ(memcmp(g_LoadedImage.data, kImage, sizeof kImage), 0);
    g_LoadedImage.data[4] = 1;  // the loader may patch it
    Runner_FreeGameData();
    EXPECT_EQ(g_LoadedImage.linkRecord, nullptr);
    EXPECT_EQ(g_LoadedImage.data, nullptr);
}

TEST_F(LinkRecord, WithoutAnImageTheGameFileIsRead) {
    g_withImage = false;
    // The path pointer and the flag belong to the whole program, so they are kept here and put
    // back at the end of the test.
    char* savedPath = g_GameFilePath;
    const bool savedReturns = g_GameChangeReturns;
    g_GameChangeReturns = true;
    g_GameFilePath = nullptr;
    EXPECT_FALSE(RunnerLoadGame());  // no file to read
    // Linking comes before the search for a game file, so the record is there even though the load
    // failed.
    EXPECT_NE(g_LoadedImage.linkRecord, nullptr);
    EXPECT_EQ(g_LoadedImage.data, nullptr);
    g_GameFilePath = savedPath;
    g_GameChangeReturns = savedReturns;
    // Cleared so that no room request is left over for a later test.
    g_PendingRoomRequest = ROOM_REQUEST_NONE;
}

TEST_F(LinkRecord, CodeIndicesAtOrBeyondTheCodeCountAreRefused) {
    EXPECT_TRUE(CompiledGame_AcceptCodeIndex(0, "test"));  // no game linked yet
    EXPECT_TRUE(CompiledGame_AcceptCodeIndex(99, "test"));
    ASSERT_TRUE(CompiledGame_Link());
    // With a code count of 2 the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_TRUE(CompiledGame_AcceptCodeIndex(1, "test"));
    EXPECT_TRUE(CompiledGame_AcceptCodeIndex(-1, "test"));  // no code
    EXPECT_FALSE(CompiledGame_AcceptCodeIndex(2, "test"));
    // The low 32 bits of this value are all zero, so an index cut down to 32 bits would pass as 0.
    // The check has to see the full width.
    EXPECT_FALSE(CompiledGame_AcceptCodeIndex(1ll << 40, "test"));
}

// Globals first, then instance variables, then built-ins; "shared" is both
// a global and an instance variable.
VariableLink g_sfx{"sfx", 0}, g_shared{"shared", 1}, g_state{"state", 2};
// Links to built-ins start at -1, unlike the user variables, which start with an id of their own.
VariableLink g_x{"kvl_test_builtin", -1}, g_alarm{"alarm", -1}, g_unknown{"no_such_builtin", -1};
// The first four entries are the user variables, matching the counts in the record, and the null
// pointer ends the list. "shared" stands twice because it is listed once as a global and once as
// an instance variable, through one link.
VariableLink* g_links[] = {&g_sfx, &g_shared, &g_shared, &g_state, &g_x, &g_alarm, &g_unknown, nullptr};
FunctionLink g_known{"kvl_test_linked", 0}, g_missing{"kvl_test_not_registered", 0};
FunctionLink* g_functions[] = {&g_known, &g_missing, nullptr};

void FillVariableRecord(GameLinkRecord* record) {
    record->globalVariableCount = 4;
    record->instanceVariableCount = 4;
    record->variableLinks = g_links;
    record->functionLinks = g_functions;
}

TEST_F(LinkRecord, VariableLinksNameTheSlotsAndTakeTheirIdsAfterTheLoad) {
    // The variable tables are global, so they are emptied first. The built-ins must then be
    // registered before the links are named, as naming looks them up.
    Variable_Free();
    Code_Variable_Free();
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Add("kvl_test_builtin", [](CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 1); },
                         nullptr);
    Function_Add("kvl_test_linked", AddArguments, 0, 0);
    // Takes the place of the routine that SetUp installed; TearDown removes either one.
    CompiledGame_SetLinkRoutine(FillVariableRecord);
    ASSERT_TRUE(CompiledGame_Link());

    CompiledGame_NameVariables();
    EXPECT_EQ(g_LoadedImage.instanceVariableCount, 4);
    EXPECT_EQ(g_LoadedImage.globalVariableCount, 4);
    EXPECT_STREQ(g_InstanceNames.Get(1), "shared");
    EXPECT_STREQ(g_InstanceNames.Get(3), "state");
    EXPECT_STREQ(g_GlobalNames.Get(0), "sfx");
    // Names go by their place in g_links: "state" is the fourth entry and so has index 3, while
    // its link still holds 2.
    EXPECT_EQ(Code_Variable_FindInstance("state"), 3);
    EXPECT_EQ(g_x.id, Variable_BuiltIn_Find("kvl_test_builtin"));
    EXPECT_GE(g_x.id, 0);
    EXPECT_EQ(g_alarm.id, Variable_BuiltIn_Find("alarm"));
    // Naming leaves a name that is no built-in at -1; only binding the links gives it an id.
    EXPECT_EQ(g_unknown.id, -1);
    EXPECT_EQ(g_state.id, 2);  // user variables keep their slot until the load ends

    // The second stage turns user variables into ids from VARIABLE_ID_BASE up and fills in the
    // function links. The built-in ids found earlier must come out unchanged.
    CompiledGame_BindLinks();
    EXPECT_EQ(g_x.id, Variable_BuiltIn_Find("kvl_test_builtin"));
    EXPECT_EQ(g_alarm.id, Variable_BuiltIn_Find("alarm"));
    EXPECT_EQ(g_state.id, Code_Variable_Find("state"));
    EXPECT_GE(g_state.id, VARIABLE_ID_BASE);
    EXPECT_GE(g_unknown.id, VARIABLE_ID_BASE);  // no built-in: a user variable id
    int expected = -1;
    ASSERT_TRUE(Function_Find("kvl_test_linked", &expected));
    EXPECT_EQ(g_known.id, expected);
    // It started at 0, so binding must have marked it as not found.
    EXPECT_EQ(g_missing.id, -1);

    // The fixture's TearDown does not reset the variable counts or the name tables, so the test
    // does it itself.
    g_LoadedImage.globalVariableCount = g_LoadedImage.instanceVariableCount = 0;
    Variable_Free();
    Code_Variable_Free();
}

}  // namespace
