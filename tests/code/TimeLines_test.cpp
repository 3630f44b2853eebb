/*
 * Exercises timelines, which are lists of moments sorted by step, both built by hand and loaded
 * from a game image written in memory. A moment's entry is one integer that holds either a pointer
 * to an event object or a tagged script number, so code that uses an entry asks IsScriptEntry
 * first. The fixture tests write chunks, install the image and load from its payloads, while the
 * TimeLineMoments tests need only a CTimeLine. Native stubs log their runs in one shared list,
 * which shows the order in which moments ran.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ImageReader.h"
#include "GameImageFixture.h"
#include "base/RValue.h"
#include "code/Code_Main.h"
#include "code/Script_Main.h"
#include "code/TimeLine_Class.h"
#include "code/TimeLine_Main.h"
#include "code/EventState.h"
#include "code/Event_Class.h"
#include "support/ErrorTrap.h"

namespace {

// One number per stub call, in call order: 0 for MomentA, 1 for MomentB and 2 for ScriptMoment.
// SetUp empties it, since it outlives a single test.
std::vector<int> g_ran;

void MomentA(CInstance*, CInstance*) { g_ran.push_back(0); }
void MomentB(CInstance*, CInstance*) { g_ran.push_back(1); }
RValue& ScriptMoment(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_ran.push_back(2);
    return result;
}

// Positions in this table are the code indices used by the chunk records below: a moment {10, 1}
// runs MomentB, and the script record names entry 2. The script has another signature, so
// static_cast first lets the compiler check it before the outer casts force it into the common
// field. It must be cast back to its own type before it is called.
NativeEntry g_table[] = {
    {"kvl_Timeline_a", MomentA},
    {"kvl_Timeline_b", MomentB},
    {"kvl_Script_scr_moment",
     reinterpret_cast<TNativeRoutine>(reinterpret_cast<void (*)()>(static_cast<TNativeScriptRoutine>(ScriptMoment)))},
};

std::vector<int32_t> Steps(const CTimeLine& t) {
    std::vector<int32_t> steps;
    for (int32_t i = 0; i < t.GetCount(); ++i) steps.push_back(t.GetTime(i));
    return steps;
}

// A timeline of script moments at the given steps (script i at step i).
void AddSteps(CTimeLine& t, std::initializer_list<int32_t> steps) {
    for (int32_t s : steps) t.AddScriptMoment(s, s);
}

class TimeLines : public GameImageFixture {
protected:
    void SetUp() override {
        // The count must follow the length of g_table.
        UseCodeTable(g_table, 3);
        g_ran.clear();
        TimeLine_Init();
    }
    void TearDown() override {
        // Timelines and scripts go before the base's teardown, because they were built on the
        // image and code table that the base installed.
        TimeLine_Free();
        Script_Free();
        GameImageFixture::TearDown();
    }
    // Puts one script and the given timelines into a single image and loads the scripts first. A
    // failed script load is only recorded, while the timeline result is returned, so callers
    // assert on it before they touch the table.
    bool LoadTimelines(const std::vector<TimelineRecord>& timelines) {
        ImageWriter w;
        WriteChunk_SCPT(w, {{true, "scr_moment", 2}});
        WriteChunk_TMLN(w, timelines);
        Install(w);
        uint32_t length = 0;
        const uint8_t* payload = Payload("SCPT", &length);
        EXPECT_TRUE(Script_Load(payload, length));
        payload = Payload("TMLN", &length);
        return TimeLine_Load(payload, length);
    }
};

}  // namespace

TEST_F(TimeLines, LoadBuildsTheTableAndItsMoments) {
    // The {false} record is an empty slot. It still takes index 1, so the following timelines keep
    // the positions they have in the chunk and the count is 4.
    ASSERT_TRUE(LoadTimelines({
        {true, "tl_walk", {{10, 0}, {20, 1}, {30, -1}}},
        {false},
        {true, "tl_idle", {}},
        {true, "tl_walk", {{5, 1}}},
    }));
    EXPECT_EQ(TimeLine_Count(), 4);
    struct Case {
        int index;
        bool exists;
        const char* name;
    } cases[] = {{-1, false, "<undefined>"}, {0, true, "tl_walk"}, {1, false, "<undefined>"},
                 {2, true, "tl_idle"},       {3, true, "tl_walk"},  {4, false, "<undefined>"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TimeLine_Exists(c.index), c.exists) << c.index;
        EXPECT_STREQ(TimeLine_Name(c.index), c.name) << c.index;
        EXPECT_EQ(TimeLine_Data(c.index) != nullptr, c.exists) << c.index;
    }
    EXPECT_EQ(TimeLine_Find("tl_walk"), 0);  // the lowest of equal names
    EXPECT_EQ(TimeLine_Find("tl_idle"), 2);
    EXPECT_EQ(TimeLine_Find("TL_IDLE"), -1);
    EXPECT_EQ(TimeLine_Find(nullptr), -1);

    CTimeLine* walk = TimeLine_Data(0);
    EXPECT_EQ(Steps(*walk), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(TimeLine_Data(2)->GetCount(), 0);
    // Moments read from the image hold event objects bound to their code.
    for (int i = 0; i < 2; ++i) {
        uintptr_t entry = walk->GetEvent(i);
        ASSERT_NE(entry, 0u);
        EXPECT_FALSE(CTimeLine::IsScriptEntry(entry));
        CEvent* event = reinterpret_cast<CEvent*>(entry);
        ASSERT_NE(event->code, nullptr);
        EXPECT_EQ(event->code->native, &g_table[i]);
    }
    // A moment without an event record gets an event without code.
    EXPECT_EQ(reinterpret_cast<CEvent*>(walk->GetEvent(2))->code, nullptr);
}

TEST_F(TimeLines, MomentsRunThroughTheCodeUnitsAndScripts) {
    ASSERT_TRUE(LoadTimelines({{true, "tl_walk", {{10, 1}, {20, 0}}}}));
    // Scripts have to be prepared after loading and before Script_Run below.
    ASSERT_TRUE(Script_Prepare());
    CTimeLine* walk = TimeLine_Data(0);
    walk->AddScriptMoment(30, 0);
    for (int32_t i = 0; i < walk->GetCount(); ++i) {
        uintptr_t entry = walk->GetEvent(i);
        if (CTimeLine::IsScriptEntry(entry)) {
            RValue result;
            EXPECT_TRUE(Script_Run(CTimeLine::ScriptOfEntry(entry), nullptr, nullptr, 0, &result, nullptr));
        } else {
            Code_Execute(nullptr, nullptr, reinterpret_cast<CEvent*>(entry)->code, nullptr);
        }
    }
    // The log follows the steps and not the code indices: step 10 runs code 1, step 20 runs code
    // 0, and the script added at 30 comes last.
    EXPECT_EQ(g_ran, (std::vector<int>{1, 0, 2}));
}

TEST_F(TimeLines, PrepareWalksEveryMomentUnderTheTimelineEvent) {
    ASSERT_TRUE(LoadTimelines({{true, "tl_a", {{10, 0}}}, {false}, {true, "tl_b", {{4, 0}, {7, 1}}}}));
    g_CurrentEvent = {};
    EXPECT_TRUE(TimeLine_Prepare());
    // The current event keeps the last moment visited, so these values show how far the walk came:
    // step 7 of timeline 2, beyond the empty slot 1.
    EXPECT_EQ(g_CurrentEvent.type, EVENT_TYPE_TIMELINE_MOMENT);
    EXPECT_EQ(g_CurrentEvent.number, 7);
    EXPECT_EQ(g_CurrentEvent.object, 2);
    // The current event is global, so it is set back to having no object for the tests that
    // follow.
    g_CurrentEvent = {0, 0, -1, 0, false};
}

TEST(TimeLineMoments, LookupsOnAnEmptyTimeline) {
    CTimeLine t;
    EXPECT_EQ(t.GetCount(), 0);
    // FindMoment gives the index of the first moment at or after a position, or the count when
    // there is none. On an empty timeline that is 0, which is not a valid index.
    EXPECT_EQ(t.FindMoment(5), 0);
    EXPECT_EQ(t.FindAtOrBefore(5), -1);
    EXPECT_EQ(t.FindExact(5), -1);
    EXPECT_EQ(t.GetTime(-1), 0);
    EXPECT_EQ(t.GetTime(0), 0);
    EXPECT_EQ(t.GetEvent(0), 0u);
    t.RemoveMoment(5);
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(TimeLineMoments, FoundExactlyAtOrBeforeAndAtOrAfter) {
    CTimeLine t;
    AddSteps(t, {10, 20, 30});
    // Position 15 lies between steps 10 and 20, so the moment at or after it is index 1 and the
    // one at or before it is index 0. Past the last step, at 31, the first search gives the count,
    // 3.
    struct Case {
        double position;
        int32_t moment, atOrBefore;
    } cases[] = {{-1, 0, -1}, {9.5, 0, -1}, {10, 0, 0}, {15, 1, 0},
                 {20, 1, 1},  {29.9, 2, 1}, {30, 2, 2}, {31, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(t.FindMoment(c.position), c.moment) << c.position;
        EXPECT_EQ(t.FindAtOrBefore(c.position), c.atOrBefore) << c.position;
    }
    EXPECT_EQ(t.FindExact(20), 1);
    EXPECT_EQ(t.FindExact(25), -1);
    // An index past the end reads as step 0, which a real moment may also have, so callers must
    // compare with GetCount().
    EXPECT_EQ(t.GetTime(3), 0);
    EXPECT_EQ(t.GetEvent(3), 0u);
}

TEST(TimeLineMoments, AddedInStepOrderAndReplaced) {
    CTimeLine t;
    t.AddScriptMoment(30, 1);
    t.AddScriptMoment(10, 0);
    t.AddScriptMoment(20, 4);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(t.GetEvent(1), 9u);  // script 4 as 4 * 2 + 1
    t.AddScriptMoment(20, 5);      // the moment exists: nothing changes
    EXPECT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.GetEvent(1), 9u);
    t.SetMomentScript(20, 6);
    EXPECT_EQ(t.GetEvent(1), 13u);
    t.SetMomentScript(25, 7);  // no moment at 25
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20, 30}));
    t.AddScriptMoment(40, 2);
    t.AddScriptMoment(-5, 3);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{-5, 10, 20, 30, 40}));
    EXPECT_EQ(CTimeLine::ScriptOfEntry(t.GetEvent(0)), 3);
}

TEST(TimeLineMoments, RemovedByExactStep) {
    CTimeLine t;
    AddSteps(t, {10, 20, 30});
    t.RemoveMoment(25);
    t.RemoveMoment(35);
    t.RemoveMoment(5);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20, 30}));
    t.RemoveMoment(20);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 30}));
    // AddSteps gave the moment at step 30 script 30, so this shows that entries move down together
    // with their steps.
    EXPECT_EQ(CTimeLine::ScriptOfEntry(t.GetEvent(1)), 30);
    t.RemoveMoment(30);
    t.RemoveMoment(10);
    EXPECT_EQ(t.GetCount(), 0);
    t.AddScriptMoment(50, 1);  // usable again after emptying
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{50}));
    t.Clear();
    EXPECT_EQ(t.GetCount(), 0);
}

TEST_F(TimeLines, LoadedEventsGoWhenTheirMomentIsRemovedOrReplaced) {
    ASSERT_TRUE(LoadTimelines({{true, "tl_walk", {{10, 0}, {20, 1}, {30, 0}}}}));
    CTimeLine* t = TimeLine_Data(0);
    t->RemoveMoment(10);        // destroys the event and its code unit
    t->SetMomentScript(20, 0);  // the event object is replaced by the script
    // With step 10 gone, step 20 is at index 0, and script 0 is stored as 0 * 2 + 1.
    EXPECT_EQ(t->GetEvent(0), 1u);
    EXPECT_EQ(Steps(*t), (std::vector<int32_t>{20, 30}));
    t->Clear();
    EXPECT_EQ(t->GetCount(), 0);
}

TEST_F(TimeLines, AddedAndDeletedAtRunTime) {
    ASSERT_TRUE(LoadTimelines({{true, "tl_a", {}}, {true, "tl_b", {{1, 0}}}, {true, "tl_c", {}}}));
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_Name(3), "__newtimeline3");
    EXPECT_EQ(TimeLine_Data(3)->GetCount(), 0);
    EXPECT_EQ(TimeLine_Find("__newtimeline3"), 3);

    // Taken before the deletion to show that later timelines move down one index while the objects
    // themselves stay where they are.
    CTimeLine* c = TimeLine_Data(2);
    EXPECT_TRUE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_EQ(TimeLine_Data(1), c);
    EXPECT_STREQ(TimeLine_Name(1), "tl_c");
    EXPECT_STREQ(TimeLine_Name(2), "__newtimeline3");

    EXPECT_FALSE(TimeLine_Delete(3));
    EXPECT_FALSE(TimeLine_Delete(-1));
    EXPECT_TRUE(TimeLine_Delete(2));  // an added timeline and its owned name
    EXPECT_EQ(TimeLine_Count(), 2);
    while (TimeLine_Count() > 0) EXPECT_TRUE(TimeLine_Delete(0));
    // The number in a new name is the index the timeline receives, not a running counter, so an
    // emptied table starts again at 0.
    EXPECT_EQ(TimeLine_Add(), 0);
    EXPECT_STREQ(TimeLine_Name(0), "__newtimeline0");
}

TEST_F(TimeLines, DeletingAnEmptySlotChangesNothing) {
    ASSERT_TRUE(LoadTimelines({{false}, {true, "tl_b", {}}}));
    EXPECT_FALSE(TimeLine_Delete(0));
    EXPECT_EQ(TimeLine_Count(), 2);
    EXPECT_STREQ(TimeLine_Name(1), "tl_b");
}

TEST_F(TimeLines, TruncatedChunksFailTheLoad) {
    ErrorTrap trap;
    ImageWriter w;
    WriteChunk_TMLN(w, {{true, "tl_walk", {{10, 0}, {20, 1}}}});
    Install(w);
    uint32_t length = 0;
    const uint8_t* payload = Payload("TMLN", &length);

    // The cuts leave no count at all, half of the count, and a whole count followed by three of
    // the four bytes of the first offset.
    for (uint32_t cut : {0u, 2u, 7u}) {
        Chunk_ClearFailure();
        EXPECT_FALSE(TimeLine_Load(payload, cut)) << cut;
        EXPECT_NE(std::string(Chunk_LastFailure()).find("Failed to load chunk TMLN"), std::string::npos) << Chunk_LastFailure();
        EXPECT_EQ(TimeLine_Count(), 0);
    }
    ASSERT_TRUE(TimeLine_Load(payload, length));
    EXPECT_EQ(TimeLine_Data(0)->GetCount(), 2);

    // A moment count that runs past the end of the image.
    uint32_t entry = 0;
    // The first offset follows the four-byte count and is measured from the start of the image.
    // The moment count is patched at entry + 4, in place, so payload and length serve for the next
    // loads too.
    memcpy(&entry, payload + 4, 4);
    uint32_t huge = 0x10000000;
    memcpy(m_image.data() + entry + 4, &huge, 4);
    Chunk_ClearFailure();
    EXPECT_FALSE(TimeLine_Load(payload, length));
    EXPECT_STRNE(Chunk_LastFailure(), "");
    // The earlier good load had left one timeline, so a failed load must also drop what was there
    // before.
    EXPECT_EQ(TimeLine_Count(), 0);

    // An event record outside the image.
    memcpy(m_image.data() + entry + 4, "\x02\0\0\0", 4);
    // The count is 2 again, so this failure has to come from the event offset, now 100 bytes
    // beyond the image's end.
    uint32_t past = (uint32_t)m_image.size() + 100;
    memcpy(m_image.data() + entry + 12, &past, 4);
    Chunk_ClearFailure();
    EXPECT_FALSE(TimeLine_Load(payload, length));
    EXPECT_STRNE(Chunk_LastFailure(), "");
}
