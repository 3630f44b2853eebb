/*
 * Hangs script objects on instances, on a list and on each other, runs the garbage collector and
 * checks which are still registered. The fixture records each object it hands out, so that
 * teardown can free what the collector left. Alive reads the registry index, and both the checks
 * and the teardown depend on it.
 */
#include <gtest/gtest.h>

#include "base/Function_DS_Routines.h"
#include "code/GameHeader.h"
#include "code/ObjectBase.h"
#include "world/object/GarbageCollector.h"
#include "room/RoomImageFixture.h"

namespace {

class Collector : public RoomImage {
protected:
    void SetUp() override {
        RoomImage::SetUp();
        m_savedFlags = g_GameHeader.optionFlags;
        // Without this flag GarbageCollect releases nothing, as the last test shows, so no object
        // would go in the collection test.
        g_GameHeader.optionFlags |= GAME_OPTION_VARIABLE_LIST_MODE;
    }
    void TearDown() override {
        // Skips what the collector already took, which would otherwise be freed twice.
        for (ZZObjectBase* object : m_survivors)
            if (Alive(object)) FreeObjectBase(object);
        g_GameHeader.optionFlags = m_savedFlags;
        RoomImage::TearDown();
    }

    // A plain script object; freed at the end unless the collector took it.
    ZZObjectBase* NewObject() {
        ZZObjectBase* object = AllocObjectBase(0, VALUE_UNDEFINED, false);
        m_survivors.push_back(object);
        return object;
    }
    // A negative registry index marks a released object. The tests ask this after a collection
    // too, so it relies on a released object's memory staying readable.
    static bool Alive(const ZZObjectBase* object) { return object->registry_index >= 0; }
    static void Hold(ZZObjectBase* holder, const char* name, ZZObjectBase* held) {
        *holder->FindOrAddProperty(name) = RValue::Object(held);
    }
    // A list holding one value; returns its handle.
    static double ListHolding(ZZObjectBase* held) {
        RValue handle;
        F_DsListCreate(handle, nullptr, nullptr, 0, nullptr);
        RValue args[2] = {handle, RValue::Object(held)};
        RValue ignored;
        F_DsListAdd(ignored, nullptr, nullptr, 2, args);
        return handle.val;
    }
    static void DestroyList(double handle) {
        RValue args[1];
        args[0].kind = VALUE_REAL;
        args[0].val = handle;
        RValue ignored;
        F_DsListDestroy(ignored, nullptr, nullptr, 1, args);
    }

private:
    uint32_t m_savedFlags = 0;
    std::vector<ZZObjectBase*> m_survivors;
};

// Room 1 is persistent: after moving on to room 2 its ball lives on in the
// kept room, out of the current room's lists and the instance map.
TEST_F(Collector, FreesWhatNoRootReachesAndKeepsContainersAndKeptRooms) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(1);
    CarryOutSwitch();
    CInstance* keptBall = Instance_FindById(kSecondBall);
    ASSERT_NE(keptBall, nullptr);
    ZZObjectBase* heldByKeptRoom = NewObject();
    Hold(keptBall, "held", heldByKeptRoom);
    Command_GotoNextRoom();
    CarryOutSwitch();
    ASSERT_EQ(Instance_FindById(kSecondBall), nullptr);

    CInstance* ball = Instance_FindById(kThirdBall);
    ASSERT_NE(ball, nullptr);
    ZZObjectBase* heldByInactive = NewObject();
    Hold(ball, "held", heldByInactive);
    // An inactive instance must still keep what it holds, so its object has to survive the
    // collection.
    ball->deactivated = 1;
    g_pCurrentRoom->UpdateActivation();

    ZZObjectBase* listed = NewObject();
    ZZObjectBase* reachedThroughListed = NewObject();
    Hold(listed, "next", reachedThroughListed);
    const double list = ListHolding(listed);
    ZZObjectBase* first = NewObject();
    ZZObjectBase* second = NewObject();
    Hold(first, "other", second);  // a cycle nothing else reaches
    Hold(second, "other", first);
    ZZObjectBase* lone = NewObject();

    // The result is false even though three objects go in this call, so it does not tell whether
    // anything was freed.
    EXPECT_FALSE(GarbageCollect());
    EXPECT_TRUE(Alive(heldByKeptRoom));
    EXPECT_TRUE(Alive(heldByInactive));
    EXPECT_TRUE(Alive(listed));
    EXPECT_TRUE(Alive(reachedThroughListed));
    EXPECT_FALSE(Alive(first));
    EXPECT_FALSE(Alive(second));
    EXPECT_FALSE(Alive(lone));
    // Instances belong to their rooms, reached or not.
    EXPECT_TRUE(Alive(keptBall));
    EXPECT_TRUE(Alive(ball));

    // The list was the only thing holding listed, so the next collection takes it and, with it,
    // the object reachable only through its next property.
    DestroyList(list);
    GarbageCollect();
    EXPECT_FALSE(Alive(listed));
    EXPECT_FALSE(Alive(reachedThroughListed));
    EXPECT_TRUE(Alive(heldByKeptRoom));
    ball->deactivated = 0;
    g_pCurrentRoom->UpdateActivation();
}

TEST_F(Collector, OutsideScriptObjectModeNothingIsReleased) {
    // Clears what SetUp set; the lone object, unreachable yet kept, is left for TearDown to free.
    g_GameHeader.optionFlags &= ~GAME_OPTION_VARIABLE_LIST_MODE;
    ZZObjectBase* lone = NewObject();
    EXPECT_FALSE(GarbageCollect());
    EXPECT_TRUE(Alive(lone));
}

}  // namespace
