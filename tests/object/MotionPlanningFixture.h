// A room of instances with the game group's built-ins registered, paths
// made at run time, and the planners' settings and grids reset after each
// test.
#pragma once
#include "CollisionFixture.h"
#include "code/Code_Function.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Function_Game.h"
#include "world/object/Motion_Grid.h"
#include "world/object/Motion_Plan.h"
#include "world/object/Path_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "support/BuiltinCall.h"

class MotionPlanningFixture : public CollisionFixture {
protected:
    void SetUp() override {
        CollisionFixture::SetUp();
        Function_Free();
        RegisterTables({GameBuiltinRows, MotionBuiltinRows});
        Path_ClearGlobals();
        g_pCurrentRoom = &m_room;
    }
    void TearDown() override {
        g_PotentialSettings = PotentialSettings{};
        MPGrid_Free();
        m_room.Clear();
        g_pCurrentRoom = nullptr;
        Path_Free();
        Function_Free();
        CollisionFixture::TearDown();
    }
    CRoom m_room;
};
