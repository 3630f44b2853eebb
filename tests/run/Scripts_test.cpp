/*
 * Checks how the script table is loaded, looked up, bound and run, mostly on small images built in
 * memory. A test writes records into an image with LoadScripts; those that run a script then call
 * Script_Prepare before Script_Run. The routines in g_table append what they received to g_calls,
 * so a test can read back the order, instances and arguments of the calls. The tables, g_calls and
 * the global object pointer are process-wide, so the fixture sets them up and clears them around
 * each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ImageReader.h"
#include "code/GameImageFixture.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/Code_Constant.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Main.h"
#include "code/VM_Arguments.h"
#include "code/ObjectBase.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "support/ErrorTrap.h"
#include "support/InProcessGame.h"

namespace {

// What a script routine saw when it ran.
struct ScriptCall {
    // 0 or 1 for the script routines, 10 or 11 for the initialisers, so an entry shows which kind
    // of routine made it.
    int routine;
    CInstance* self;
    CInstance* other;
    int argc;
    std::vector<std::string> args;
    int32_t installedCount;  // the current argument count during the call
};
std::vector<ScriptCall> g_calls;

// The result is 100 plus the routine number, so a returned value also tells which routine produced
// it: routine 1 gives 101.
RValue& RecordCall(int routine, CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // The argument count is copied while the call is in progress, because Script_Run puts the
    // caller's count back before it returns.
    ScriptCall call{routine, self, other, argc, {}, g_VMArgumentCount};
    for (int i = 0; i < argc; ++i) {
        // An argument without text is recorded as its number through std::to_string, so Real(3) is
        // stored as "3.000000".
        const char* text = ValueStringText(*args[i]);
        call.args.push_back(text ? text : std::to_string(args[i]->val));
    }
    g_calls.push_back(call);
    result = RValue::Real(100 + routine);
    return result;
}
RValue& ScriptZero(CInstance* s, CInstance* o, RValue& r, int n, RValue** a) { return RecordCall(0, s, o, r, n, a); }
RValue& ScriptOne(CInstance* s, CInstance* o, RValue& r, int n, RValue** a) { return RecordCall(1, s, o, r, n, a); }

// Initialisers take neither arguments nor a result, so both counts are fixed at 0 here and say
// nothing about the installed argument count.
void InitialiserA(CInstance* self, CInstance* other) { g_calls.push_back({10, self, other, 0, {}, 0}); }
void InitialiserB(CInstance* self, CInstance* other) { g_calls.push_back({11, self, other, 0, {}, 0}); }

// One table holds routines of two signatures. A script routine is stored under the other pointer
// type and must be cast back to its own before it is called.
TNativeRoutine AsTableEntry(TNativeScriptRoutine r) { return reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(r)); }

// The position in this array is the code index used by the test records: 0 and 1 are scripts, 2
// and 3 initialisers, and 4 is the first index out of range. Reordering the entries breaks the
// expected numbers in the tests.
NativeEntry g_table[] = {
    {"kvl_Script_scr_zero", AsTableEntry(ScriptZero)},
    {"kvl_Script_scr_one", AsTableEntry(ScriptOne)},
    {"kvl_Global_a", InitialiserA},
    {"kvl_Global_b", InitialiserB},
};

// Invented addresses that the recorders only store and compare; nothing may read through them.
CInstance* const kSelf = reinterpret_cast<CInstance*>(0x1000);
CInstance* const kOther = reinterpret_cast<CInstance*>(0x2000);

class Scripts : public GameImageFixture {
protected:
    void SetUp() override {
        UseCodeTable(g_table, 4);
        g_calls.clear();
        g_pGlobalObject = &m_global;
    }
    // g_pGlobalObject points into this fixture, which gtest destroys after each test, so it must
    // not stay set. The option flags are cleared because one test switches a mode on through them.
    void TearDown() override {
        Script_Free();
        TimeLine_Free();
        GLOB_Free();
        g_pGlobalObject = nullptr;
        g_GameHeader.optionFlags = 0;
        GameImageFixture::TearDown();
    }
    // Writes and loads a SCPT chunk (and GLOB when initialisers are given).
    bool LoadScripts(const std::vector<ScriptRecord>& scripts, const std::vector<uint32_t>& initialisers = {}) {
        ImageWriter w;
        WriteChunk_SCPT(w, scripts);
        // Written even when the list is empty, so the GLOB load below has a chunk to read in every
        // test.
        WriteChunk_GLOB(w, initialisers);
        Install(w);
        uint32_t length = 0;
        const uint8_t* payload = Payload("GLOB", &length);
        // An EXPECT rather than an ASSERT, since this function returns a value; the return value
        // reports the SCPT load alone.
        EXPECT_TRUE(GLOB_Load(payload, length));
        payload = Payload("SCPT", &length);
        return Script_Load(payload, length);
    }

    ZZObjectBase m_global;
};

}  // namespace

TEST_F(Scripts, TableAnswersEveryLookup) {
    // The {false} record is an absent script that still takes up its index, so scr_one stays at 2
    // and the count is 3.
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}, {false}, {true, "scr_one", 1}}));
    EXPECT_EQ(Script_Count(), 3);
    // Covers the hole at 1 and the first index outside the table on either side, -1 and 3.
    struct Case {
        int index;
        bool exists;
        const char* name;
    } cases[] = {{-1, false, "<undefined>"}, {0, true, "scr_zero"}, {1, false, "<undefined>"},
                 {2, true, "scr_one"},       {3, false, "<undefined>"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Script_Exists(c.index), c.exists) << c.index;
        EXPECT_STREQ(Script_Name(c.index), c.name) << c.index;
        EXPECT_EQ(Script_Data(c.index) != nullptr, c.exists) << c.index;
    }
    EXPECT_EQ(Script_Data(2)->codeIndex, 1);
    // The table keeps its own copy of each name.
    EXPECT_NE(Script_Name(0), Script_Data(0)->name);
    EXPECT_STREQ(Script_Data(0)->name, "scr_zero");

    // The caller owns the returned text and has to release it with MemFree.
    char* text = Script_Data(0)->GetText();
    EXPECT_STREQ(text, "");
    MemFree(text);
}

TEST_F(Scripts, FindIsExactAndPrefersTheLaterOfEqualNames) {
    // scr_a stands at 0 and 2, and the lookup must give 2. The last record is present but
    // nameless, so it exists at index 3 and no name finds it.
    ASSERT_TRUE(LoadScripts({{true, "scr_a", 0}, {true, "scr_b", 1}, {true, "scr_a", 1}, {true, nullptr, 0}}));
    EXPECT_EQ(Script_Find("scr_a"), 2);
    EXPECT_EQ(Script_Find("scr_b"), 1);
    EXPECT_EQ(Script_Find("SCR_A"), -1);
    EXPECT_EQ(Script_Find("scr"), -1);
    EXPECT_EQ(Script_Find(nullptr), -1);
    EXPECT_STREQ(Script_Name(3), "<undefined>");  // a script without a name
    EXPECT_TRUE(Script_Exists(3));
}

TEST_F(Scripts, RunCallsTheCompiledRoutineAndConsumesTheArguments) {
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}, {true, "scr_one", 1}}));
    ASSERT_TRUE(Script_Prepare());
    // In native mode a script is bound to the table entry at its code index and gets no code unit.
    EXPECT_EQ(Script_Data(1)->native, &g_table[1]);
    EXPECT_EQ(Script_Data(1)->GetCode(), nullptr);

    // Plays a caller that is itself inside a script call with one argument, so the run has
    // something to replace and to restore.
    RValue outerArgs[1] = {RValue::Real(7)};
    g_VMArgumentCount = 1;
    g_pVMArguments = outerArgs;

    RValue values[2] = {RValue::String("left"), RValue::Real(3)};
    RValue keep = values[0];  // the caller's own copy shares the text
    RefArrayRow row{2, values};
    RValue result;
    ASSERT_TRUE(Script_Run(1, kSelf, kOther, 2, &result, &row));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].routine, 1);
    EXPECT_EQ(g_calls[0].self, kSelf);
    EXPECT_EQ(g_calls[0].other, kOther);
    EXPECT_EQ(g_calls[0].argc, 2);
    EXPECT_EQ(g_calls[0].args, (std::vector<std::string>{"left", std::to_string(3.0)}));
    EXPECT_EQ(g_calls[0].installedCount, 2);
    EXPECT_EQ(result.val, 101);
    for (RValue& v : values) EXPECT_EQ(v.Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_STREQ(ValueStringText(keep), "left");
    // The text had two references before the run, values[0] and keep. Consuming the arguments must
    // drop exactly one: 2 would be a leak, 0 would mean the text was released under keep.
    EXPECT_EQ(keep.str->refcount, 1);
    // The caller's arguments are back.
    EXPECT_EQ(g_VMArgumentCount, 1);
    EXPECT_EQ(g_pVMArguments, outerArgs);
    // outerArgs is a local of this test, so the global pointer must not outlive it.
    g_VMArgumentCount = 0;
    g_pVMArguments = nullptr;

    // With no arguments, both the result and the argument row may be null.
    ASSERT_TRUE(Script_Run(0, kSelf, kOther, 0, nullptr, nullptr));
    EXPECT_EQ(g_calls.back().argc, 0);
}

TEST_F(Scripts, RunOfAMissingScriptDoesNothing) {
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}, {false}}));
    ASSERT_TRUE(Script_Prepare());
    RValue values[1] = {RValue::String("kept")};
    RefArrayRow row{1, values};
    RValue result;
    // Below the table, the absent entry, and one past the end of a table of two. A refused run
    // leaves its arguments unconsumed, as the text check below shows.
    for (int index : {-1, 1, 2}) EXPECT_FALSE(Script_Run(index, kSelf, kOther, 1, &result, &row)) << index;
    EXPECT_TRUE(g_calls.empty());
    EXPECT_STREQ(ValueStringText(values[0]), "kept");
}

TEST_F(Scripts, PrepareRunsTheGlobalInitialisersInOrderOnTheGlobalObject) {
    // Code indices 3 and 2 name InitialiserB and then InitialiserA, so the recorded order 11, 10
    // follows the chunk and not the code table.
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}}, {3, 2}));
    ASSERT_TRUE(Script_Prepare());
    ASSERT_EQ(g_calls.size(), 2u);
    CInstance* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
    EXPECT_EQ(g_calls[0].routine, 11);
    EXPECT_EQ(g_calls[1].routine, 10);
    for (const ScriptCall& c : g_calls) {
        EXPECT_EQ(c.self, global);
        EXPECT_EQ(c.other, global);
    }
}

TEST_F(Scripts, ACodeIndexBeyondTheCodeTableIsRefusedAtLoad) {
    ErrorTrap trap;
    // Emptied first, so that a failure text found afterwards comes from this load.
    Chunk_ClearFailure();
    // Index 4 is one past the last of the four entries. The valid first record is not kept either:
    // the count ends at 0.
    EXPECT_FALSE(LoadScripts({{true, "scr_zero", 0}, {true, "scr_lost", 4}}));
    EXPECT_STRNE(Chunk_LastFailure(), "");
    EXPECT_EQ(Script_Count(), 0);
}

TEST_F(Scripts, AScriptThatCannotBeBoundStopsThePreparation) {
    ErrorTrap trap;
    // Unlike 4 in the test above, 0xffffffff passes the load and fails only when the script is
    // bound. Initialiser 2 is listed to show that binding comes before any initialiser runs.
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}, {true, "scr_lost", 0xffffffffu}}, {2}));
    EXPECT_FALSE(Script_Prepare());
    EXPECT_TRUE(trap.Raised());
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message.
    EXPECT_EQ(trap.Text().rfind("COMPILATION ERROR in Script: scr_lost\n", 0), 0u) << trap.Text();
    EXPECT_TRUE(g_calls.empty());  // no initialiser ran
}

TEST_F(Scripts, BytecodeModeBindsCodeUnitsOnlyWithACodeChunk) {
    ErrorTrap trap;
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}}));
    g_NativeMode = false;
    g_LoadedImage.codeChunkPresent = false;
    EXPECT_FALSE(Script_Prepare());

    // Drops whatever the refused preparation raised, so the last check of this test covers only
    // the steps from here on.
    trap.Reset();
    g_LoadedImage.codeChunkPresent = true;
    ASSERT_TRUE(Script_Prepare());
    CCode* unit = Script_Data(0)->GetCode();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->native, nullptr);
    EXPECT_EQ(Script_Data(0)->native, nullptr);

    // Script-object mode runs each script that starts its code block once;
    // a unit without bytecode runs nothing and the run still succeeds.
    g_GameHeader.optionFlags = GAME_OPTION_VARIABLE_LIST_MODE;
    EXPECT_TRUE(Script_Prepare());
    RValue values[1] = {RValue::String("used")};
    RefArrayRow row{1, values};
    EXPECT_TRUE(Script_Run(0, kSelf, kOther, 1, nullptr, &row));
    // The argument is consumed even though the unit had no bytecode to run.
    EXPECT_EQ(values[0].Kind(), (uint32_t)VALUE_UNDEFINED);
    EXPECT_FALSE(trap.Raised());
}

// A whole game run in this process, before the script table is set up: its
// image is freed as the run ends.
class ScriptsAfterAGameRan : public Scripts {
protected:
    void SetUp() override {
        WrittenGame game;
        WrittenObject ender;
        ender.record.name = "oEnder";
        // The first event sets steps to 0 and the second counts and ends the game at 2, so the run
        // stops by itself.
        ender.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, CountStepsAndEndAt(2)}};
        game.objects = {ender};
        RoomRecord room;
        room.name = "rmEnd";
        room.instances = {{0, 0, 0, 100001}};
        game.rooms = {room};
        game.header.lastInstanceId = 100001;
        GameFolder folder;
        // A failure here leaves SetUp before the script fixture is prepared; gtest then skips the
        // test body but still calls TearDown.
        ASSERT_EQ(RunGameInProcess(folder, game.Write()), 0) << folder.Read("out.txt");
        Scripts::SetUp();
    }
};

// Scripts prepared after that run, before another game loads, read nothing
// of the freed image through what its load kept (its code offsets).
TEST_F(ScriptsAfterAGameRan, PreparingScriptsReadsNothingOfTheFreedImage) {
    ErrorTrap trap;
    ASSERT_TRUE(LoadScripts({{true, "scr_zero", 0}}));
    g_NativeMode = false;
    g_LoadedImage.codeChunkPresent = true;
    ASSERT_TRUE(Script_Prepare());
    ASSERT_NE(Script_Data(0)->GetCode(), nullptr);
    EXPECT_FALSE(trap.Raised()) << trap.Text();
}

TEST_F(Scripts, TruncatedChunksFailTheLoad) {
    ErrorTrap trap;
    ImageWriter w;
    WriteChunk_SCPT(w, {{true, "scr_zero", 0}, {true, "scr_one", 1}});
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("SCPT", &length);

    // The count takes 4 bytes and each offset 4 more. Two scripts need 12 bytes before their
    // entries, so 8 bytes hold the count and only the first offset.
    struct Case {
        uint32_t length;
        const char* why;
    } cases[] = {{0, "no count"}, {3, "short count"}, {8, "offset list cut"}};
    for (const Case& c : cases) {
        Chunk_ClearFailure();
        EXPECT_FALSE(Script_Load(payload, c.length)) << c.why;
        EXPECT_NE(std::string(Chunk_LastFailure()).find("Failed to load chunk SCPT"), std::string::npos) << Chunk_LastFailure();
        EXPECT_EQ(Script_Count(), 0) << c.why;
    }
    // The same bytes load at full length, so the refusals above come from the length alone.
    EXPECT_TRUE(Script_Load(payload, length));
    EXPECT_EQ(Script_Count(), 2);

    // An entry that points past the end of the image.
    std::vector<uint8_t> bad(payload, payload + length);
    uint32_t past = (uint32_t)m_image.size() - 4;
    // Byte 8 is the second offset, after the count at 0 and the first offset at 4, so only the
    // entry of scr_one is damaged.
    memcpy(bad.data() + 8, &past, 4);
    Chunk_ClearFailure();
    EXPECT_FALSE(Script_Load(bad.data(), length));
    EXPECT_STRNE(Chunk_LastFailure(), "");
    // The load before this one left two scripts in the table, so 0 shows that a failed load does
    // not keep the old ones.
    EXPECT_EQ(Script_Count(), 0);
}

TEST_F(Scripts, ResourceNamesResolveBeforeConstants) {
    ImageWriter w;
    WriteChunk_SCPT(w, {{true, "scr_zero", 0}, {true, "shared_name", 1}});
    WriteChunk_TMLN(w, {{true, "tl_first", {}}, {true, "shared_name", {}}});
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("SCPT", &length);
    ASSERT_TRUE(Script_Load(payload, length));
    payload = Payload("TMLN", &length);
    ASSERT_TRUE(TimeLine_Load(payload, length));

    Code_Constant_Add("scr_zero", RValue::Real(55));
    RValue out;
    EXPECT_TRUE(Code_Constant_Resolve("scr_zero", out));
    EXPECT_EQ(out.val, 0);  // the script, not the constant
    EXPECT_TRUE(Code_Constant_Resolve("shared_name", out));
    EXPECT_EQ(out.val, 1);  // timelines are looked up before scripts
    EXPECT_TRUE(Code_Constant_Resolve("tl_first", out));
    EXPECT_EQ(out.val, 0);
    // TearDown does not free the constants, so they would carry over into later tests.
    Code_Constant_Free();
}

namespace {
void NoOpBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace

TEST_F(Scripts, AScriptHidesABuiltInOfTheSameNameFromFunctionLookup) {
    Function_Add("scr_b", NoOpBuiltin, 0, 0);
    // The count before adding is the index that the next function receives.
    const int builtinIndex = g_Functions.count;
    Function_Add("only_builtin", NoOpBuiltin, 0, 0);
    ASSERT_TRUE(LoadScripts({{true, "scr_a", 0}, {true, "scr_b", 1}}));
    int id = 0;
    EXPECT_TRUE(Function_Find("scr_b", &id));
    // Script ids start at FUNCTION_ID_SCRIPT_BASE, so scr_b at index 1 gives the base plus 1,
    // while a built-in is found by its plain index.
    EXPECT_EQ(id, FUNCTION_ID_SCRIPT_BASE + 1);
    EXPECT_TRUE(Function_Find("only_builtin", &id));
    EXPECT_EQ(id, builtinIndex);
    Function_Free();
}
