/*
 * Changes room templates while a game is loaded, by direct calls and by the room built-ins, and
 * checks what reaches the template, its records and the room being played. The usual path is
 * LoadGame, an edit on Room_Data, then Command_GotoRoom and CarryOutSwitch, after which
 * g_pCurrentRoom is a live copy that later template edits leave alone. Tests that call built-ins
 * set the version globals to 2 and register their group first, and the RoomOps fixture puts those
 * globals and the screen size back. Window size, layer movement and tile colour are checked on
 * plain values or local rooms.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "world/object/Function_ResourceObject.h"
#include "room/RoomImageFixture.h"
#include "code/Code_Function.h"
#include "base/RunFlags.h"
#include "code/GameHeader.h"
#include "graphics/GR_Device.h"
#include "host/DisplayAdapters.h"
#include "world/object/Instance.h"
#include "run/Builtin_Order.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Command.h"
#include "world/room/Room_Main.h"
#include "support/BuiltinCall.h"
#include "support/ErrorTrap.h"

namespace {

// The primary screen's size, which bounds a room's window.
int ScreenWidth() {
    int width = 0, height = 0;
    Host_PrimaryScreenSize(&width, &height);
    return width;
}
int ScreenHeight() {
    int width = 0, height = 0;
    Host_PrimaryScreenSize(&width, &height);
    return height;
}

class RoomOps : public RoomImage {
protected:
    void SetUp() override {
        RoomImage::SetUp();
        m_savedMajor = g_GameHeader.majorVersion;
        m_savedVersion2 = g_IsVersion2;
        // Entering a room changes the screen size, so it is saved here and put back in TearDown.
        GR_GetScreenSize(&m_savedWidth, &m_savedHeight);
        // Starts from an empty function table, so a test finds just the built-ins it registers
        // itself after setting the version.
        Function_Free();
    }
    void TearDown() override {
        Function_Free();
        g_GameHeader.majorVersion = m_savedMajor;
        g_IsVersion2 = m_savedVersion2;
        GR_SetScreenSize(m_savedWidth, m_savedHeight);
        RoomImage::TearDown();
    }
    // Converts the result to a number and frees it before returning, so this suits built-ins that
    // answer with numbers; tests that need an array or a string use CallBuiltin and free the value
    // themselves.
    static double Real(const char* name, std::vector<double> numbers) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        RValue result = CallBuiltin(name, values);
        double number = RValueToReal(result);
        FreeRValue(result);
        return number;
    }
private:
    uint32_t m_savedMajor = 0;
    bool m_savedVersion2 = false;
    int m_savedWidth = 0, m_savedHeight = 0;
};

}  // namespace

TEST_F(RoomOps, AnAddedInstanceRecordIsBuiltTheNextTimeTheRoomIsEntered) {
    LoadGame();
    g_GameHeader.majorVersion = 2;
    g_IsVersion2 = true;
    RegisterBuiltinGroup("Resource..");
    CRoom* third = Room_Data(2);
    ASSERT_EQ(third->instanceRecords->Count(), 1u);
    uint32_t before = g_LastInstanceID;
    // The position is cut to whole pixels: 7.9 is stored as 7, where rounding would give 8. The id
    // is the next after g_LastInstanceID.
    double id = Real("room_instance_add", {2, 7.9, 8.2, kKeeper});
    EXPECT_EQ(id, before + 1.0);
    EXPECT_EQ(Real("room_instance_add", {9, 1, 1, kKeeper}), -1);  // no such room

    ASSERT_EQ(third->instanceRecords->Count(), 2u);
    const RoomInstanceRecord& added = *third->instanceRecords->items[1];
    EXPECT_EQ(added.x, 7);
    EXPECT_EQ(added.y, 8);
    EXPECT_EQ(added.objectIndex, kKeeper);
    EXPECT_EQ(added.colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(added.xscale, 1.0f);
    EXPECT_EQ(added.creationCode, -1);
    EXPECT_EQ(added.preCreateCode, -1);

    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);
    CarryOutSwitch();
    // Create events run in record order: the room's own record first.
    std::vector<int32_t> created;
    for (const RoomRun& run : Runs())
        if (run.type == EVENT_CREATE) created.push_back(run.id);
    EXPECT_EQ(created, (std::vector<int32_t>{kThirdBall, (int32_t)id}));
    CInstance* made = Instance_FindById((int32_t)id);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->x, 7);
    // The record's 0xFFFFFFFF splits in two: the top byte 255 becomes alpha 1.0, the low 24 bits
    // the blend colour.
    EXPECT_FLOAT_EQ(made->image_alpha, 1.0f);
    EXPECT_EQ(made->image_blend, 0xFFFFFF);
}

TEST_F(RoomOps, AddingToARoomWithoutRecordsMakesTheListAndADuplicateKeepsIt) {
    RoomRecord bare;
    bare.name = "bare";
    LoadGame({bare}, {0});
    CRoom* room = Room_Data(0);
    // A room loaded without instances has no list at all, not an empty one, so code must test the
    // pointer before counting.
    EXPECT_FALSE(room->instanceRecords);
    int32_t id = room->AddInstance(3, 4, kBall);
    ASSERT_TRUE(room->instanceRecords);
    EXPECT_EQ(room->instanceRecords->Count(), 1u);
    int32_t copy = Room_Duplicate(0);
    ASSERT_TRUE(Room_Data(copy)->instanceRecords);
    ASSERT_EQ(Room_Data(copy)->instanceRecords->Count(), 1u);
    EXPECT_EQ(Room_Data(copy)->instanceRecords->items[0]->id, id);
    room->ClearInstances();  // leaves the records
    EXPECT_EQ(room->instanceRecords->Count(), 1u);
}

TEST_F(RoomOps, AddingARecordLeavesALiveCopysListAlone) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);
    CarryOutSwitch();
    // Taken before the add: the live room's list has to stay at 1 entry while the template's grows
    // to 2, so AddTile must not append to a list the live room still holds.
    auto shared = g_pCurrentRoom->tileRecords;
    Room_Data(2)->AddTile(0, 0, 0, 16, 16, 0, 0, 0, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(shared->Count(), 1u);
    EXPECT_EQ(Room_Data(2)->tileRecords->Count(), 2u);
}

TEST_F(RoomOps, TileRecordsTakeTheNextTileIdAndClearEmptiesThem) {
    LoadGame();
    CRoom* third = Room_Data(2);
    uint32_t before = g_LastTileID;
    // The integers differ from one another, so a swapped pair of fields fails one of the checks
    // below.
    int32_t id = third->AddTile(5, 1, 2, 30, 40, 50, 60, 70, 2.0f, 3.0f, 0x7FFFFFFF);
    EXPECT_EQ(id, (int32_t)before + 1);
    ASSERT_EQ(third->tileRecords->Count(), 2u);
    const RoomTileRecord& tile = *third->tileRecords->items[1];
    EXPECT_EQ(tile.background, 5);
    EXPECT_EQ(tile.left, 1);
    EXPECT_EQ(tile.top, 2);
    EXPECT_EQ(tile.width, 30);
    EXPECT_EQ(tile.height, 40);
    EXPECT_EQ(tile.x, 50);
    EXPECT_EQ(tile.y, 60);
    EXPECT_EQ(tile.depth, 70);
    EXPECT_FLOAT_EQ(tile.yscale, 3.0f);
    EXPECT_EQ(tile.colour, 0x7FFFFFFFu);

    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);
    CarryOutSwitch();
    ASSERT_EQ(g_pCurrentRoom->tileCount, 2);
    EXPECT_EQ(g_pCurrentRoom->tiles[1].id, id);
    EXPECT_FLOAT_EQ(g_pCurrentRoom->tiles[1].alpha, 127.0f / 255.0f);

    g_GameHeader.majorVersion = 2;
    g_IsVersion2 = true;
    RegisterBuiltinGroup("Resource..");
    Real("room_tile_clear", {2});
    EXPECT_EQ(third->tileRecords->Count(), 0u);
    EXPECT_EQ(g_pCurrentRoom->tileCount, 2);  // the live copy keeps its tiles
}

TEST_F(RoomOps, TileAddWithoutTheBackgroundReportsAndAddsNothing) {
    LoadGame();
    g_GameHeader.majorVersion = 2;
    g_IsVersion2 = true;
    RegisterBuiltinGroup("Resource..");
    ErrorTrap trap;
    // Both calls name background 40, which is not there; the tile count staying at 1 shows that no
    // half-made record is left behind.
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"room_tile_add", {2, 40, 0, 0, 16, 16, 0, 0, 0}},
        {"room_tile_add_ext", {2, 40, 0, 0, 16, 16, 0, 0, 0, 1, 1, 0.5}},
    };
    for (const Case& c : cases) {
        trap.Reset();
        EXPECT_EQ(Real(c.name, c.args), -1) << c.name;
        EXPECT_TRUE(trap.Says("Background does not exist.")) << c.name;
        EXPECT_EQ(Room_Data(2)->tileRecords->Count(), 1u);
    }
}

TEST_F(RoomOps, SettersReachTheRoomAndItsSlots) {
    LoadGame();
    g_GameHeader.majorVersion = 2;
    g_IsVersion2 = true;
    RegisterBuiltinGroup("Resource..");
    CRoom* room = Room_Data(0);
    Real("room_set_width", {0, 900});
    Real("room_set_background_colour", {0, 0x112233, 0});
    // After the room, the slot, two flags and index 4 come the position, then htiled 0 and vtiled
    // 1, then hspeed 3; the scale is not among the arguments and reads 1.
    Real("room_set_background", {0, 0, 1, 1, 4, 10, 20, 0, 1, 3, 4, 0.5});
    Real("room_set_background", {0, 8, 1, 1, 4, 10, 20, 0, 1, 3, 4, 0.5});  // no slot 8
    Real("room_set_viewport", {0, 1, 1, 5, 6, 70, 80});
    Real("room_set_camera", {0, 1, 12});
    EXPECT_EQ(room->width, 900);
    EXPECT_EQ(room->colour, 0x112233u);
    EXPECT_EQ(room->showColour, 0);
    EXPECT_EQ(room->backgrounds[0].index, 4);
    EXPECT_FLOAT_EQ(room->backgrounds[0].hspeed, 3);
    EXPECT_FLOAT_EQ(room->backgrounds[0].xscale, 1);
    EXPECT_EQ(room->backgrounds[0].vtiled, 1);
    EXPECT_EQ(room->backgrounds[0].htiled, 0);
    EXPECT_EQ(room->views[1].wport, 70);
    EXPECT_EQ(Real("room_get_camera", {0, 1}), 12);
    EXPECT_EQ(Real("room_get_camera", {7, 1}), -1);

    RValue port = CallBuiltin("room_get_viewport", {R(0), R(1)});
    // A room that does not exist still yields an array, so the caller gets the same kind of value
    // either way.
    RValue missing = CallBuiltin("room_get_viewport", {R(9), R(1)});
    EXPECT_EQ(port.Kind(), (uint32_t)VALUE_ARRAY);
    EXPECT_EQ(missing.Kind(), (uint32_t)VALUE_ARRAY);
    FreeRValue(port);
    FreeRValue(missing);

    std::vector<RValue> caption = {R(0), S("Hello")};
    CallBuiltin("room_set_caption", caption);
    EXPECT_STREQ(room->caption, "Hello");
    RValue name = CallBuiltin("room_get_name", {R(1)});
    EXPECT_STREQ(name.str->text, "second");
    FreeRValue(name);
}

TEST_F(RoomOps, TheWindowFitsTheRoomOrItsVisibleViewPorts) {
    struct Port {
        bool visible;
        int32_t x, y, w, h;
    };
    // A port reaches to its position plus its size. In the third case that is 100 + 200 = 300
    // across and 90 + 10 = 100 down, taken from different ports.
    struct Case {
        const char* what;
        bool viewsEnabled;
        std::vector<Port> ports;
        int width, height;
    } cases[] = {
        {"the room's size without views", false, {{true, 0, 0, 1024, 768}}, 300, 200},
        {"one visible port", true, {{true, 0, 0, 1024, 768}}, 1024, 768},
        {"the furthest edges of the visible ports", true, {{true, 100, 0, 200, 50}, {true, 0, 90, 50, 10}}, 300, 100},
        {"invisible ports count for nothing", true, {{false, 0, 0, 500, 500}, {true, 0, 0, 20, 30}}, 20, 30},
        {"no visible port leaves 8 by 8", true, {{false, 0, 0, 500, 500}}, 8, 8},
        {"larger than any screen", false, {}, 100000, 100000},
    };
    for (const Case& c : cases) {
        CRoom room;
        // 100000 marks the oversized case; the other cases use a 300 x 200 room, so an answer that
        // ignored the ports would stand out.
        room.width = c.width == 100000 ? 100000 : 300;
        room.height = c.height == 100000 ? 100000 : 200;
        room.viewsEnabled = c.viewsEnabled;
        for (size_t i = 0; i < c.ports.size(); ++i) {
            room.views[i].visible = c.ports[i].visible;
            room.views[i].xport = c.ports[i].x;
            room.views[i].yport = c.ports[i].y;
            room.views[i].wport = c.ports[i].w;
            room.views[i].hport = c.ports[i].h;
        }
        int width = 0, height = 0;
        Room_WindowSize(room, &width, &height);
        // The table holds sizes before the screen limit, so they are cut here to whatever screen
        // the test runs on.
        EXPECT_EQ(width, std::min(c.width, ScreenWidth())) << c.what;
        EXPECT_EQ(height, std::min(c.height, ScreenHeight())) << c.what;
    }
}

TEST_F(RoomOps, EnteringARoomSetsTheScreenToItsWindowSize) {
    LoadGame();
    ASSERT_TRUE(StartFirstRoom());
    Command_GotoRoom(2);  // views enabled, one visible port 800 wide
    CarryOutSwitch();
    int width = 0, height = 0;
    GR_GetScreenSize(&width, &height);
    int expectedWidth = 0, expectedHeight = 0;
    Room_WindowSize(*g_pCurrentRoom, &expectedWidth, &expectedHeight);
    // The line above asks the function under test, so 800 pins its answer to the port's own width.
    EXPECT_EQ(expectedWidth, std::min(800, ScreenWidth()));
    EXPECT_EQ(width, expectedWidth);
    EXPECT_EQ(height, expectedHeight);
}

TEST_F(RoomOps, LayersMoveByTheirSpeedsEachStepInVersionTwoDataOnly) {
    const bool savedVersion2 = g_IsVersion2;
    for (bool version2 : {false, true}) {
        g_IsVersion2 = version2;
        CRoom room;
        CLayer* moving = Layer_Create(&room, 0, "moving");
        moving->hspeed = 2;
        moving->vspeed = -0.5f;
        room.UpdateLayers();
        room.UpdateLayers();
        // Two updates at speeds 2 and -0.5 give 4 and -1; without version two data the layer stays
        // at 0.
        EXPECT_FLOAT_EQ(moving->x, version2 ? 4 : 0);
        EXPECT_FLOAT_EQ(moving->y, version2 ? -1 : 0);
    }
    g_IsVersion2 = savedVersion2;
}

TEST_F(RoomOps, TileAlphaIsHeldToOneAndTruncated) {
    // Alpha 0.5 gives 127.5, cut to 127 or 0x7F, where rounding would give 0x80. Values outside 0
    // to 1 are held to the ends, so 2 acts as 1 and -3 as 0.
    struct Case {
        double alpha;
        uint32_t colour;
    } cases[] = {{2, 0xFFFFFFFFu}, {1, 0xFFFFFFFFu}, {0.5, 0x7FFFFFFFu}, {0, 0x00FFFFFFu}, {-3, 0x00FFFFFFu}};
    for (const Case& c : cases) EXPECT_EQ(Room_TileColour(c.alpha), c.colour) << c.alpha;
}
