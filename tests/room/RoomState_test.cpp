// A room's saved-game record written and read back into a fresh room, and
// records that end early or claim more than the buffer holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "world/object/InstanceList.h"
#include "object/ObjectImageFixture.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "support/ErrorTrap.h"

namespace {

// Flattens a slot to a list of doubles so that one EXPECT_EQ compares the whole record and prints
// both sides when they differ. A member that is not listed here goes unchecked.
std::vector<double> Fields(const RoomBackground& s) {
    return {double(s.visible), double(s.foreground), double(s.index), s.x, s.y, double(s.htiled), double(s.vtiled),
            s.hspeed, s.vspeed, s.xscale, s.yscale, double(s.blend), s.alpha};
}
std::vector<double> Fields(const RoomTile& t) {
    return {t.x, t.y, double(t.background), double(t.left), double(t.top), double(t.width), double(t.height),
            t.depth, double(t.id), t.xscale, t.yscale, double(t.blend), t.alpha, double(t.visible)};
}

// m_source is filled and written, and m_copy or a local room is read back. All of them share
// g_InstanceMap and g_pCurrentRoom, so the tests empty the map between the write and the read.
class RoomState : public ObjectImage {
protected:
    void SetUp() override {
        ObjectImage::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("thing", -1), Obj("other", -1)}));
        m_source = std::make_unique<CRoom>();
        g_pCurrentRoom = m_source.get();
    }
    void TearDown() override {
        // The copy goes first. The current-room pointer then names the source while that is
        // destroyed, and is null before the base fixture tears down.
        m_copy.reset();
        g_pCurrentRoom = m_source.get();
        m_source.reset();
        g_pCurrentRoom = nullptr;
        g_InstanceMap.Clear(INSTANCE_KEEP);
        ObjectImage::TearDown();
    }

    // A room with settings, slots, two tiles, a layer and instances in both lists.
    void Fill() {
        CRoom& r = *m_source;
        r.width = 1234;
        r.height = 567;
        r.speed = 45;
        r.persistent = 1;
        r.colour = 0xABCDEF;
        r.showColour = 0;
        // Six bytes hold the five characters and the terminating zero.
        r.codeText = static_cast<char*>(MEM_ALLOC(6));
        std::memcpy(r.codeText, "x = 1", 6);
        // Slot 3 rather than 0, with mostly different values, so a slot or a member read from the
        // wrong place shows in the comparison.
        r.backgrounds[3] = RoomBackground{1, 1, 7, 1.5f, -2.5f, 0, 1, 0.25f, -1, 2, 3, 0x112233, 0.5f};
        r.viewsEnabled = 1;
        RoomView& v = r.views[5];
        v.visible = 1;
        // The fractions show that views are written as whole numbers: 10.75 comes back as 10,
        // where rounding would give 11.
        v.xview = 10.75f;
        v.wview = 320.5f;
        v.xport = 4;
        v.angle = 12.5f;
        v.object = 3;
        v.surfaceId = 2;
        r.tileCount = r.tileCapacity = 2;
        r.tiles = static_cast<RoomTile*>(MEM_ALLOC_CLEAR(sizeof(RoomTile) * 2));
        r.tiles[0] = RoomTile{1, 2, 3, 4, 5, 6, 7, 8, 10000005, 1, 2, 0x445566, 0.75f, 1};
        r.tiles[1] = RoomTile{-1, -2, 0, 0, 0, 16, 16, -3, 10000009, 1, 1, 0xFFFFFF, 1, 0};
        CLayer* layer = Layer_NewLayer();
        layer->id = 42;
        layer->depth = 100;
        layer->name = const_cast<char*>("Things");
        layer->x = 3;
        Layer_Insert(&r, layer);
        // m_first is the deeper of the two by its own depth, 5 against -5, and also by that of its
        // layer, 100. The read-back test therefore expects it at the tail of the active list.
        m_first = r.CreateInstanceDepth(10, 20, 5, 0);
        m_second = r.CreateInstanceDepth(30, 40, -5, 1);
        Layer_AddInstance(&r, layer, m_first);
        CInstance* asleep = r.CreateInstance(1, 2, 0);
        // The flag is set first, then UpdateActivation sorts the lists by it. This gives the
        // record its one inactive instance beside two active ones.
        asleep->SetDeactivated(true);
        r.UpdateActivation();
    }

    // One position serves both writing and reading, so each test sets it back to 0 between
    // SaveState and LoadState.
    IBuffer m_buffer{256, buffer_grow, 1};
    std::unique_ptr<CRoom> m_source;
    std::unique_ptr<CRoom> m_copy;
    CInstance* m_first = nullptr;
    CInstance* m_second = nullptr;
};

TEST_F(RoomState, ARoomReadsBackAsItWasWritten) {
    Fill();
    m_source->SaveState(&m_buffer);
    // Compared with the position after loading: a reader that takes one value too many or too few
    // ends somewhere else, even if the fields look right.
    const int32_t written = m_buffer.position;
    // The copy replaces the source in the map, as a loaded game does.
    const int32_t firstId = m_first->id, secondId = m_second->id;
    // With the map empty, a later lookup of firstId can only find the instance that LoadState
    // made, not the source's.
    g_InstanceMap.Clear(INSTANCE_KEEP);
    // Taken after Fill, to show that loading tiles with ids of their own does not move the
    // counter.
    const uint32_t tileCounter = g_LastTileID;

    m_buffer.position = 0;
    m_copy = std::make_unique<CRoom>();
    g_pCurrentRoom = m_copy.get();
    // The second argument says whether the instances enter the map: true here, false in the test
    // of a room that is not current.
    ASSERT_TRUE(m_copy->LoadState(&m_buffer, true));
    EXPECT_EQ(m_buffer.position, written);

    const CRoom& c = *m_copy;
    EXPECT_EQ(c.caption, nullptr);
    EXPECT_STREQ(c.codeText, "x = 1");
    EXPECT_EQ(c.width, 1234);
    EXPECT_EQ(c.height, 567);
    EXPECT_EQ(c.speed, 45);
    EXPECT_EQ(c.persistent, 1);
    EXPECT_EQ(c.colour, 0xABCDEFu);
    EXPECT_EQ(c.showColour, 0);
    EXPECT_EQ(Fields(c.backgrounds[3]), Fields(m_source->backgrounds[3]));
    EXPECT_EQ(c.viewsEnabled, 1);
    EXPECT_EQ(c.views[5].xview, 10.0f);  // whole numbers only
    EXPECT_EQ(c.views[5].wview, 320.0f);
    EXPECT_EQ(c.views[5].xport, 4);
    EXPECT_EQ(c.views[5].angle, 12.5f);
    EXPECT_EQ(c.views[5].surfaceId, 2);
    ASSERT_EQ(c.tileCount, 2);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(Fields(c.tiles[k]), Fields(m_source->tiles[k])) << k;
    EXPECT_EQ(g_LastTileID, tileCounter);

    ASSERT_EQ(c.layers.count, 1);
    EXPECT_EQ(c.layers.first->id, 42);
    EXPECT_STREQ(c.layers.first->name, "Things");
    EXPECT_EQ(c.layers.first->x, 3.0f);

    ASSERT_EQ(c.activeInstances.count, 2);
    ASSERT_EQ(c.inactiveInstances.count, 1);
    // Deepest last, as in the source; both entered in the map.
    EXPECT_EQ(c.activeInstances.head->id, secondId);
    EXPECT_EQ(c.activeInstances.tail->id, firstId);
    EXPECT_EQ(Instance_FindById(firstId), c.activeInstances.tail);
    EXPECT_EQ(c.activeInstances.tail->x, 10.0f);
    EXPECT_EQ(c.activeInstances.tail->layer, 42);
    EXPECT_TRUE(c.inactiveInstances.head->deactivated);
}

TEST_F(RoomState, ARoomThatIsNotCurrentKeepsItsInstancesOutOfTheMap) {
    Fill();
    m_source->SaveState(&m_buffer);
    g_InstanceMap.Clear(INSTANCE_KEEP);
    m_buffer.position = 0;
    m_copy = std::make_unique<CRoom>();
    ASSERT_TRUE(m_copy->LoadState(&m_buffer, false));
    EXPECT_EQ(m_copy->activeInstances.count, 2);
    EXPECT_EQ(g_InstanceMap.Count(), 0);
}

TEST_F(RoomState, ARecordCutShortOrClaimingTooMuchIsRefused) {
    Fill();
    m_source->SaveState(&m_buffer);
    const int32_t written = m_buffer.position;
    g_InstanceMap.Clear(INSTANCE_KEEP);
    // Every cut ends in a refusal, never a crash.
    for (int32_t cut : {4, written / 3, written / 2, written - 4}) {
        // The buffer has exactly `cut` bytes and cannot grow, so a read past the cut cannot find
        // the rest of the record. The last cut, written - 4, lacks just the final four bytes.
        IBuffer shorter(cut, buffer_fixed, 1);
        std::memcpy(shorter.data, m_buffer.data, size_t(cut));
        // memcpy goes around the buffer's own writing, so the filled length is set by hand.
        shorter.used = cut;
        CRoom room;
        EXPECT_FALSE(room.LoadState(&shorter, false)) << cut;
    }
    // A tile count far beyond the bytes present.
    IBuffer header(512, buffer_grow, 1);
    // A room without tiles, layers or instances ends in four zero counts of four bytes each, which
    // puts the tile count 16 bytes before the end.
    CRoom empty;
    empty.SaveState(&header);
    // The record ends with the tile, layer, active and inactive counts.
    const int32_t tileCountAt = header.position - 4 * 4;
    // Little-endian 0x7FFFFFFF, the largest positive int32_t: a check for negative counts alone
    // would let it through.
    std::memcpy(header.data + tileCountAt, "\xff\xff\xff\x7f", 4);
    header.position = 0;
    CRoom room;
    EXPECT_FALSE(room.LoadState(&header, false));
    // The refused count must not stay in the room, which would then claim tiles it does not have.
    EXPECT_EQ(room.tileCount, 0);
}

TEST_F(RoomState, ARoomWithAPhysicsWorldReportsTheErrorAndIsStillWritten) {
    ErrorTrap trap;
    m_source->physicsWorldEnabled = 1;
    m_source->SaveState(&m_buffer);
    EXPECT_TRUE(trap.Says("ERROR: game_save unavailable for rooms using physics"));
    m_buffer.position = 0;
    CRoom room;
    // The error is only reported: the record is still complete enough to load.
    EXPECT_TRUE(room.LoadState(&m_buffer, false));
}

}  // namespace
