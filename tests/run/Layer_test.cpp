// Layers and their elements: pools, ids, depth order, the dynamic layer
// rules, instances on layers, and room layers built, copied, started,
// ended, saved and loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/IBuffer.h"
#include "base/Timing.h"
#include "world/object/Instance.h"
#include "graphics/Camera.h"
#include "world/room/Layer_Main.h"
#include "room/RoomImageFixture.h"
#include "world/room/Room_Command.h"
#include "run/Run_Room.h"
#include "support/ConsoleCapture.h"

namespace {

// Element ids of a layer in list order.
std::vector<int32_t> Ids(const CLayer* layer) {
    std::vector<int32_t> out;
    for (const CLayerElement* e = layer->elements.first; e; e = e->next) out.push_back(e->id);
    return out;
}

// Instance ids held by a layer's instance elements, in list order.
std::vector<int32_t> InstanceIds(const CLayer* layer) {
    std::vector<int32_t> out;
    // The type is checked before the cast, since a layer's list mixes element types and only
    // instance elements have an instance id.
    for (const CLayerElement* e = layer->elements.first; e; e = e->next)
        if (e->type == eLayerElement_Instance) out.push_back(static_cast<const CLayerInstanceElement*>(e)->instanceId);
    return out;
}

// Reads the layers in list order without sorting, so a test that expects ascending values is
// checking the list itself.
std::vector<int32_t> Depths(const CRoom* room) {
    std::vector<int32_t> out;
    for (const CLayer* l = room->layers.first; l; l = l->next) out.push_back(l->depth);
    return out;
}

// Returns the layers themselves, which tells apart layers of equal depth where Depths() would show
// the same numbers.
std::vector<CLayer*> LayerOrder(const CRoom* room) {
    std::vector<CLayer*> out;
    for (CLayer* l = room->layers.first; l; l = l->next) out.push_back(l);
    return out;
}

// Gives each test a bare room of its own, outside the loaded game's rooms, to which layers and
// instances are added by hand. Tests that need loaded or started rooms call LoadGame again with
// their own records.
class Layers : public RoomImage {
protected:
    void SetUp() override {
        RoomImage::SetUp();
        // The version flag is global; it is set before the game is loaded and cleared again once
        // the base fixture has been torn down.
        g_IsVersion2 = true;
        g_CameraManager.Clear();
        LoadGame();
        m_room = std::make_unique<CRoom>();
    }
    void TearDown() override {
        // The room is freed first, while what the base fixture set up is still there.
        m_room.reset();
        g_LayerState.targetRoom = -1;
        RoomImage::TearDown();
        g_IsVersion2 = false;
    }
    CLayerSpriteElement* AddSprite(CLayer* layer) {
        // An element is made in two steps: it is taken from the pool of its type, and then linked
        // to a layer, which is when it gets its id. New elements go to the front of the list, so
        // the sprite added last is the first one walked.
        auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
        Layer_AddElement(m_room.get(), layer, e, true);
        return e;
    }
    // An instance of the ball at a depth, in the room's list and the id map.
    CInstance* Instance(int32_t id, float depth) {
        auto* instance = new CInstance(0, 0, id, kBall, true);
        // The depth has to be set before the insertion, which sorts by it. The instance is on no
        // layer yet; the test puts it on one with Layer_AddInstance or Layer_PlaceInstance.
        instance->depth = depth;
        m_room->activeInstances.InsertByDepth(instance);
        g_InstanceMap.Insert(id, instance);
        return instance;
    }

    std::unique_ptr<CRoom> m_room;
};

TEST_F(Layers, AFreedElementIsTheNextTakenAndItsIdIsNeverUsedAgain) {
    CRoom* room = m_room.get();
    CLayer* layer = Layer_Create(room, 0, "things");
    CLayerSpriteElement* first = AddSprite(layer);
    // A value other than the initial one, so that the check on the element taken next can show
    // that it was reset.
    first->x = 42;
    const int32_t firstId = first->id;
    // The pointer goes back to the pool here, so only the id read beforehand is used to look the
    // element up.
    Layer_RemoveElement(room, firstId, false, false);
    EXPECT_EQ(Layer_FindElement(room, firstId, nullptr), nullptr);

    CLayerSpriteElement* second = AddSprite(layer);
    EXPECT_EQ(second, first) << "the pool hands back the item returned last";
    EXPECT_EQ(second->x, 0) << "with its initial values";
    EXPECT_GT(second->id, firstId);

    // Ids keep rising in another room too.
    CRoom other;
    CLayer* elsewhere = Layer_Create(&other, 0, nullptr);
    auto* third = static_cast<CLayerSpriteElement*>(Layer_NewElement(eLayerElement_Sprite));
    // The id comes from one counter shared by the rooms, not from a count kept in each room.
    EXPECT_GT(Layer_AddElement(&other, elsewhere, third, true), second->id);

    // A destroyed layer is the next layer taken.
    const int32_t layerId = layer->id;
    Layer_Destroy(room, layerId);
    EXPECT_EQ(Layer_FindById(room, layerId), nullptr);
    // The new layer is at the same address as the destroyed one, though it was asked for with
    // another depth and no name.
    EXPECT_EQ(Layer_Create(room, 3, nullptr), layer);
}

TEST_F(Layers, LayersKeepAscendingDepthAndAnEqualDepthGoesAfterTheOthers) {
    CRoom* room = m_room.get();
    CLayer* a = Layer_Create(room, 100, "a");
    CLayer* b = Layer_Create(room, -50, "b");
    CLayer* c = Layer_Create(room, 100, "c");
    CLayer* d = Layer_Create(room, 0, "D");
    // Only the depth decides the order, not the order of creation: -50, 0, then the two at 100,
    // with the older one first.
    EXPECT_EQ(LayerOrder(room), (std::vector<CLayer*>{b, d, a, c}));
    // With false, the first layer at that depth is found whatever its sort; with true, only a
    // dynamic layer counts.
    EXPECT_EQ(Layer_FindAtDepth(room, 100, false), a);
    EXPECT_EQ(Layer_FindAtDepth(room, 100, true), nullptr) << "neither is dynamic";
    EXPECT_EQ(Layer_FindByName(room, "d"), d) << "names compare without case";
    EXPECT_EQ(Layer_FindByName(room, "e"), nullptr);
    EXPECT_EQ(Layer_FindById(room, c->id), c);

    // Deeper: after every layer of the new depth; shallower: before them.
    Layer_SetDepth(room, b, 100, true);
    EXPECT_EQ(LayerOrder(room), (std::vector<CLayer*>{d, a, c, b}));
    // The detour over 200 makes the return to 100 a move to a shallower depth, so the layer lands
    // before the others at 100. A move up from 0 would have put it behind them.
    Layer_SetDepth(room, d, 200, true);
    Layer_SetDepth(room, d, 100, true);
    EXPECT_EQ(LayerOrder(room), (std::vector<CLayer*>{d, a, c, b}));
    Layer_SetDepth(room, a, -10, true);
    EXPECT_EQ(LayerOrder(room), (std::vector<CLayer*>{a, d, c, b}));
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{-10, 100, 100, 100}));
}

TEST_F(Layers, RunTimeLayerIdsStandAboveEveryIdReadFromARoom) {
    RoomRecord room;
    room.name = "layered";
    room.format = 2;
    RoomLayerRecord high, low, odd;
    high.id = 900;
    high.kind = 1;
    low.id = 7;
    low.kind = 2;
    odd.id = 950;
    odd.kind = 5;  // no elements, but it counts
    odd.depth = 40;
    // The largest id is neither on the first layer nor on one with elements, so the maximum has to
    // be taken over all the records.
    room.layers = {high, low, odd};
    LoadGame({room}, {0});
    EXPECT_GE(g_LayerState.maxRoomLayerId, 950);
    CRoom* loaded = Room_Data(0);
    ASSERT_NE(Layer_FindById(loaded, 950), nullptr);
    EXPECT_EQ(Layer_FindById(loaded, 950)->elements.count, 0);
    CLayer* made = Layer_Create(m_room.get(), 0, nullptr);
    // The layer is made in a room that was not loaded from the records, yet its id is still above
    // theirs: the limit holds for all rooms, not just the one that was read.
    EXPECT_GT(made->id, 950);
    // A dynamic layer draws its id from the same counter as a layer made by Layer_Create.
    EXPECT_EQ(Layer_CreateAtDepth(m_room.get(), 5)->id, made->id + 1);
}

TEST_F(Layers, AnInstanceAloneOnItsDynamicLayerMovesItAndMergesOnlyWhenMovingDeeper) {
    CRoom* room = m_room.get();
    CInstance* mover = Instance(100001, 10);
    CInstance* resident = Instance(100002, 20);
    // No layer exists yet, so placing each instance makes a dynamic layer at its depth: one at 10
    // and one at 20.
    Layer_PlaceInstance(room, mover);
    Layer_PlaceInstance(room, resident);
    CLayer* moverLayer = Layer_FindById(room, mover->layer);
    CLayer* residentLayer = Layer_FindById(room, resident->layer);
    ASSERT_TRUE(moverLayer && residentLayer);
    EXPECT_TRUE(moverLayer->dynamic);
    EXPECT_NE(moverLayer, residentLayer);
    // Kept because the merge ends this layer, after which its pointer must not be read.
    const int32_t moverLayerId = moverLayer->id;

    // Deeper onto an existing dynamic depth: the two merge.
    mover->depth = 20;
    // The caller changes the depth first and then reports it. Moving from 10 to 20 is deeper and a
    // dynamic layer is already there, so the mover joins it and its own emptied layer is removed.
    Layer_InstanceDepthChanged(room, mover);
    EXPECT_EQ(mover->layer, residentLayer->id);
    EXPECT_EQ(Layer_FindById(room, moverLayerId), nullptr);
    EXPECT_EQ(room->layers.count, 1);
    // The instance that joins goes behind the resident, unlike one added with Layer_AddInstance,
    // which goes to the front.
    EXPECT_EQ(InstanceIds(residentLayer), (std::vector<int32_t>{100002, 100001}));

    // Shallower onto a dynamic depth: a new layer, and the two coexist.
    CInstance* shallow = Instance(100003, 30);
    Layer_PlaceInstance(room, shallow);
    CLayer* shallowLayer = Layer_FindById(room, shallow->layer);
    // From 30 to 20 is shallower, so this time the layer already at 20 is not joined, and two
    // dynamic layers share the depth.
    shallow->depth = 20;
    Layer_InstanceDepthChanged(room, shallow);
    EXPECT_EQ(room->layers.count, 2);
    // The layer that moved stands before the resident's, following the same rule as
    // Layer_SetDepth: coming from deeper, it goes ahead of its equals.
    EXPECT_EQ(LayerOrder(room), (std::vector<CLayer*>{shallowLayer, residentLayer}));
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{20, 20}));
}

TEST_F(Layers, LeavingANamedLayerLandsOnTheDynamicLayerAndTheLastToLeaveADynamicLayerEndsIt) {
    CRoom* room = m_room.get();
    CLayer* named = Layer_Create(room, 5, "named");
    CInstance* instance = Instance(100001, 0);
    Layer_AddInstance(room, named, instance);
    EXPECT_EQ(instance->depth, 5) << "a layer gives its depth";
    instance->depth = 60;
    // The named layer keeps its own depth of 5. The instance leaves it for a dynamic layer at 60,
    // made here because there was none.
    Layer_InstanceDepthChanged(room, instance);
    CLayer* dynamic = Layer_FindById(room, instance->layer);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_TRUE(dynamic->dynamic);
    EXPECT_EQ(dynamic->depth, 60);
    EXPECT_EQ(named->elements.count, 0);
    EXPECT_NE(Layer_FindById(room, named->id), nullptr) << "a named layer stays empty";

    const int32_t dynamicId = dynamic->id;
    // It was the only instance on the dynamic layer, so removing it ends that layer too. The id is
    // read beforehand for the lookup that follows.
    Layer_RemoveInstance(room, instance);
    EXPECT_EQ(Layer_FindById(room, dynamicId), nullptr);
    // A layer id of -1 together with a cleared flag marks an instance that is on no layer.
    EXPECT_EQ(instance->layer, -1);
    EXPECT_FALSE(instance->on_layer);
}

TEST_F(Layers, IntegrityProblemsAreReportedAndChangeNothing) {
    CRoom* room = m_room.get();
    CLayer* one = Layer_Create(room, 0, "one");
    CLayer* two = Layer_Create(room, 1, "two");
    CInstance* instance = Instance(100001, 0);
    Layer_AddInstance(room, one, instance);
    {
        // The capture lasts until the end of the block, so each block sees only its own message.
        ReleaseConsoleCapture console;
        instance->on_layer = 0;  // as if it had slipped off
        // The flag says the instance is on no layer, but its element is still on the first one.
        // The add notices that, reports it and leaves the second layer alone.
        Layer_AddInstance(room, two, instance);
        EXPECT_EQ(console.Text(), "Attempting to add instance 100001 multiple times to a layer");
        instance->on_layer = 1;
    }
    {
        ReleaseConsoleCapture console;
        // Now the flag is right but the layer id is wrong. Removal looks on the layer the instance
        // names, does not find it there, and leaves the real element and the flag as they were.
        instance->layer = two->id;
        Layer_RemoveInstance(room, instance);
        EXPECT_EQ(console.Text(),
                  "Layer system integrity compromised, instance 100001 not on layer " + std::to_string(two->id) + "\n");
        EXPECT_TRUE(instance->on_layer);
        EXPECT_EQ(one->elements.count, 1);
    }
}

TEST_F(Layers, ADeactivatedInstanceStandsLastAndComesFirstWhenActivated) {
    CRoom* room = m_room.get();
    // SetDeactivated is not told which room to work on, so the test's room has to be the current
    // one while it runs.
    g_pCurrentRoom = room;
    CLayer* layer = Layer_Create(room, 0, "crowd");
    CInstance* a = Instance(100001, 0);
    CInstance* b = Instance(100002, 0);
    Layer_AddInstance(room, layer, a);
    Layer_AddInstance(room, layer, b);
    // With the sprite in front, the order is sprite, b, a. Deactivating b gives sprite, a, b, and
    // activating it gives b, sprite, a, so both moves can be told from staying in place.
    AddSprite(layer);
    ASSERT_EQ(InstanceIds(layer), (std::vector<int32_t>{100002, 100001}));
    b->SetDeactivated(true);
    EXPECT_EQ(layer->elements.last->type, eLayerElement_Instance);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->elements.last)->instance, b);
    b->SetDeactivated(false);
    EXPECT_EQ(static_cast<CLayerInstanceElement*>(layer->elements.first)->instance, b);
    // The fixture frees this room in TearDown, so the global must not go on pointing to it.
    g_pCurrentRoom = nullptr;
}

TEST_F(Layers, DestroyingALayerDestroysItsInstancesWithTheirEvents) {
    CRoom* room = m_room.get();
    g_pCurrentRoom = room;
    CLayer* layer = Layer_Create(room, 0, "doomed");
    CInstance* instance = Instance(100001, 0);
    Layer_AddInstance(room, layer, instance);
    AddSprite(layer);
    // Forgets the events run so far, so that the cleanup event found below can only come from
    // destroying the layer.
    ClearRuns();
    Layer_Destroy(room, layer->id);
    // The instance is marked as destroyed but can still be read at this point.
    EXPECT_TRUE(instance->destroyed);
    EXPECT_TRUE(RanEvent(100001, EVENT_CLEANUP, 0));
    EXPECT_EQ(room->layers.count, 0);
    // Both the instance's element and the sprite's have left the room's map, not just the layer's
    // own list.
    EXPECT_EQ(room->elementMap.m_count, 0);
    g_pCurrentRoom = nullptr;
}

// A room with an instances layer (ids 1, 2, 3), an assets layer (two tiles,
// two sprites), a background, a tilemap and a nameless empty layer.
RoomRecord LayeredRoom() {
    // The depths are given out of order (100, 50, 200, 150, -5) so that loading has to sort them,
    // and each list has two or more entries so that a reversal shows.
    RoomRecord room;
    room.name = "layered";
    room.format = 2;
    room.instances = {Place(kBall, 1, 10, 10), Place(kBall, 2), Place(kBall, 3)};
    RoomLayerRecord instances;
    instances.name = "Instances";
    instances.id = 11;
    instances.kind = 2;
    instances.depth = 100;
    instances.instanceIds = {1, 2, 3};
    RoomLayerRecord assets;
    assets.name = "Assets";
    assets.id = 12;
    assets.kind = 3;
    assets.depth = 50;
    RoomTilePlacement tile;
    tile.x = 1;
    tile.colour = 0x80FFFFFFu;
    assets.tiles = {tile, tile};
    RoomLayerSpriteRecord sprite;
    sprite.name = "first sprite";
    sprite.x = 7;
    assets.sprites = {sprite, sprite};
    assets.sprites[1].name = "second sprite";
    RoomLayerRecord background;
    background.name = "Backdrop";
    background.id = 13;
    background.kind = 1;
    background.depth = 200;
    background.background.colour = 0x80123456u;
    RoomLayerRecord tiles;
    tiles.name = "Tiles";
    tiles.id = 14;
    tiles.kind = 4;
    tiles.depth = 150;
    tiles.tileset = 0;
    tiles.tilemapWidth = 3;
    tiles.tilemapHeight = 2;
    // 3 * 2 cells with rising values, so the last one, cells[5] = 6, shows that the whole map was
    // read.
    tiles.cells = {1, 2, 3, 4, 5, 6};
    RoomLayerRecord empty;
    // This layer has neither a name nor a kind set; it checks that such a layer is still built and
    // that its name is null rather than empty text.
    empty.id = 15;
    empty.depth = -5;
    room.layers = {instances, assets, background, tiles, empty};
    return room;
}

TEST_F(Layers, ATemplateHoldsItsRecordsReversedAndTheLiveRoomInRecordOrder) {
    LoadGame({LayeredRoom()}, {0});
    CRoom* layered = Room_Data(0);
    EXPECT_EQ(Depths(layered), (std::vector<int32_t>{-5, 50, 100, 150, 200}));
    CLayer* instances = Layer_FindByName(layered, "instances");
    ASSERT_NE(instances, nullptr);
    // Loading links each record at the front of the list, so the last one read stands first.
    EXPECT_EQ(InstanceIds(instances), (std::vector<int32_t>{3, 2, 1}));
    CLayer* assets = Layer_FindById(layered, 12);
    std::vector<int32_t> kinds;
    for (const CLayerElement* e = assets->elements.first; e; e = e->next) kinds.push_back(e->type);
    // The tiles are read before the sprites, so linking at the front leaves the sprites ahead of
    // them.
    EXPECT_EQ(kinds, (std::vector<int32_t>{eLayerElement_Sprite, eLayerElement_Sprite, eLayerElement_Tile,
                                           eLayerElement_Tile}));
    EXPECT_STREQ(assets->elements.first->name, "second sprite");
    auto* tile = static_cast<CLayerTileElement*>(assets->elements.last);
    // The top byte of the colour 0x80FFFFFF is 128, which becomes the alpha on a scale of 255.
    EXPECT_FLOAT_EQ(tile->alpha, 128 / 255.0f);
    EXPECT_TRUE(tile->visible);
    auto* backdrop = static_cast<CLayerBackgroundElement*>(Layer_FindById(layered, 13)->elements.first);
    // The low 24 bits of 0x80123456 become the blend; the top byte is not part of it.
    EXPECT_EQ(backdrop->record->blend, 0x123456);
    EXPECT_STREQ(backdrop->name, "Backdrop");
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_FindById(layered, 14)->elements.first);
    ASSERT_EQ(tilemap->width * tilemap->height, 6);
    EXPECT_EQ(tilemap->cells[5], 6u);
    EXPECT_EQ(Layer_FindById(layered, 15)->name, nullptr);

    ASSERT_TRUE(StartFirstRoom());
    CRoom* live = g_pCurrentRoom;
    CLayer* liveInstances = Layer_FindById(live, 11);
    // The live room is a copy of the template. Copying links at the front once more, which turns
    // the reversed list back into record order.
    EXPECT_EQ(InstanceIds(liveInstances), (std::vector<int32_t>{1, 2, 3}));
    // The template's ids read backwards are the live room's ids read forwards: every instance
    // element kept its id while its place changed.
    EXPECT_EQ(Ids(liveInstances), (std::vector<int32_t>{Ids(instances)[2], Ids(instances)[1], Ids(instances)[0]}))
        << "a copy keeps the element ids";
    for (int32_t id : {1, 2, 3}) {
        CInstance* instance = g_InstanceMap.Find(id);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->layer, 11);
        EXPECT_TRUE(instance->on_layer);
        // The placement sets no depth; the instance took it from its layer when the room started.
        EXPECT_EQ(instance->depth, 100);
    }
    auto* liveTilemap = static_cast<CLayerTilemapElement*>(Layer_FindById(live, 14)->elements.first);
    // Two different arrays with equal contents, so changing a cell in the live room leaves the
    // template as it was.
    EXPECT_NE(liveTilemap->cells, tilemap->cells) << "a copy owns its cells";
    EXPECT_EQ(liveTilemap->cells[5], 6u);
    EXPECT_NE(g_LayerState.layerScriptInstance, nullptr);
}

TEST_F(Layers, RoomEndUnlinksEveryElementAndACopyDropsTheMask) {
    LoadGame({LayeredRoom()}, {0});
    ASSERT_TRUE(StartFirstRoom());
    CRoom* live = g_pCurrentRoom;
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_FindById(live, 14)->elements.first);
    // Any value other than the default serves here; the copy is expected to have the default mask
    // instead of this one.
    tilemap->mask = 0xFF;
    CRoom copy;
    Layer_CopyRoomLayers(&copy, live);
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(Layer_FindById(&copy, 14)->elements.first)->mask, 0x7FFFFFFFu);

    // Ending the room takes the instances off their layers, but the elements stay in the lists,
    // which is why the loop below can still walk them and find each one unlinked.
    Layer_RoomEnd(live);
    CInstance* instance = g_InstanceMap.Find(1);
    EXPECT_FALSE(instance->on_layer);
    EXPECT_EQ(instance->layer, -1);
    for (CLayer* l = live->layers.first; l; l = l->next)
        for (CLayerElement* e = l->elements.first; e; e = e->next) EXPECT_FALSE(e->linked);
    EXPECT_EQ(g_LayerState.layerScriptInstance, nullptr);
}

TEST_F(Layers, ALayerComesBackFromASavedGameWithItsMaskDynamicFlagAndNoSpriteFrame) {
    CRoom* room = m_room.get();
    // Made by depth alone, the layer is dynamic and nameless, two properties that have to survive
    // being saved.
    CLayer* layer = Layer_CreateAtDepth(room, 7);
    layer->x = 3.5f;
    auto* sprite = AddSprite(layer);
    sprite->imageIndex = 2;
    sprite->x = 9;
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_NewElement(eLayerElement_Tilemap));
    tilemap->width = 2;
    tilemap->height = 1;
    // The first cell has a flag bit set above its index 5, so the check after loading covers the
    // whole 32 bits and not only the index.
    static uint32_t cells[2] = {0x10000005u, 7};
    tilemap->cells = cells;
    tilemap->mask = 0xFFF;
    Layer_AddElement(room, layer, tilemap, true);
    auto* background = static_cast<CLayerBackgroundElement*>(Layer_NewElement(eLayerElement_Background));
    background->record->sprite = 4;
    background->record->alpha = 0.5f;
    Layer_AddElement(room, layer, background, true);

    // It starts at 16 bytes, less than the layer needs, and grows as the data is written.
    Buffer_Standard buffer(16, buffer_grow, 1);
    Layer_SaveLayer(&buffer, layer);
    // Writing leaves the position at the end; reading has to start from the beginning.
    buffer.Seek(0, 0);
    CRoom restored;
    Layer_LoadLayer(&restored, &buffer);
    // The layer comes back under its saved id, in contrast to its elements, which are given new
    // ones.
    CLayer* back = Layer_FindById(&restored, layer->id);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->dynamic);
    EXPECT_EQ(back->name, nullptr) << "a nameless layer comes back nameless";
    EXPECT_EQ(back->x, 3.5f);
    ASSERT_EQ(back->elements.count, 3);
    // Groups are read background, tilemap, sprite, each linked at the front.
    auto* s = static_cast<CLayerSpriteElement*>(back->elements.first);
    ASSERT_EQ(s->type, eLayerElement_Sprite);
    EXPECT_EQ(s->x, 9);
    EXPECT_EQ(s->imageIndex, 2) << "the animation goes on from its saved frame";
    auto* t = static_cast<CLayerTilemapElement*>(s->next);
    ASSERT_EQ(t->type, eLayerElement_Tilemap);
    EXPECT_EQ(t->mask, 0xFFFu);
    EXPECT_EQ(t->cells[0], 0x10000005u);
    EXPECT_EQ(t->cells[1], 7u);
    auto* b = static_cast<CLayerBackgroundElement*>(t->next);
    EXPECT_EQ(b->record->sprite, 4);
    EXPECT_EQ(b->record->alpha, 0.5f);
    EXPECT_GT(s->id, sprite->id) << "elements read take new ids";
    tilemap->cells = nullptr;  // the static cells are not the element's to free
}

TEST_F(Layers, ASavedTilemapLargerThanItsBufferIsNotAllocated) {
    Buffer_Standard buffer(16, buffer_grow, 1);
    // Writes one value as the given type through the buffer's scratch value. The calls below spell
    // out a saved layer by hand and must keep the order in which Layer_LoadLayer reads it.
    auto put = [&](int type, double v) {
        buffer.scratch = RValue::Real(v);
        buffer.Write(type, &buffer.scratch);
    };
    put(buffer_s32, 5);
    buffer.WriteString("huge");
    for (int32_t v : {0}) put(buffer_s32, v);
    for (float f : {0.f, 0.f, 0.f, 0.f}) put(buffer_f32, f);
    for (int32_t v : {1, 0, -1, -1, -1}) put(buffer_s32, v);
    put(buffer_s32, 0);  // backgrounds
    put(buffer_s32, 1);  // one tilemap
    put(buffer_s32, 0);
    buffer.WriteString("map");
    put(buffer_f32, 0);
    put(buffer_f32, 0);
    // The size claims 100000 * 100000 = 10,000,000,000 cells of 4 bytes each, more than a 32-bit
    // count can hold, while the buffer ends a few bytes later without a single cell.
    put(buffer_s32, 100000);
    put(buffer_s32, 100000);
    put(buffer_f32, 0);
    buffer.Seek(0, 0);
    CRoom restored;
    Layer_LoadLayer(&restored, &buffer);
    CLayer* layer = Layer_FindById(&restored, 5);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->elements.count, 1);
    auto* t = static_cast<CLayerTilemapElement*>(layer->elements.first);
    // The tilemap is still made and linked, but with no cells and an empty size, so code that
    // loops over width and height touches nothing.
    EXPECT_EQ(t->cells, nullptr);
    EXPECT_EQ(t->width * t->height, 0);
}

TEST_F(Layers, SpriteElementsAnimateAtTheGameSpeedAndStopAtADeactivatedInstance) {
    CRoom* room = m_room.get();
    const double savedFps = g_FrameTiming.gameSpeed.GetFPS();
    // An image speed of 30 at 60 steps a second advances 30 / 60 = 0.5 frames for each
    // UpdateLayers call. The rate is global, so the old one is put back at the end.
    g_FrameTiming.gameSpeed.SetFPS(60);
    CLayer* layer = Layer_Create(room, 0, "moving");
    layer->hspeed = 2;
    CLayerSpriteElement* behind = AddSprite(layer);
    CInstance* sleeper = Instance(100001, 0);
    Layer_AddInstance(room, layer, sleeper);
    CLayerSpriteElement* front = AddSprite(layer);
    front->imageSpeed = behind->imageSpeed = 30;
    front->sprite = behind->sprite = -1;  // no sprite: no wrap
    // The sleeper stands between the two sprites but is still active, so both of them advance, and
    // the layer moves right by its hspeed of 2.
    room->UpdateLayers();
    EXPECT_FLOAT_EQ(front->imageIndex, 0.5f);
    EXPECT_FLOAT_EQ(behind->imageIndex, 0.5f);
    EXPECT_EQ(layer->x, 2);
    sleeper->deactivated = 1;
    g_pCurrentRoom = room;
    // The flag was set directly, so the reordering that goes with it is asked for here, with the
    // room made current for the call.
    Layer_UpdateInstanceActivation(room, sleeper);
    g_pCurrentRoom = nullptr;
    // Now: front, behind, then the sleeper last; move the sleeper ahead of
    // `behind` to see the walk stop there.
    Layer_SendElementToEnd(layer, behind);
    // The list is now front, sleeper, behind. The walk advances the front sprite from 0.5 to 1.0
    // and stops at the sleeper, so the one behind stays at 0.5.
    room->UpdateLayers();
    EXPECT_FLOAT_EQ(front->imageIndex, 1.0f);
    EXPECT_FLOAT_EQ(behind->imageIndex, 0.5f) << "after the deactivated instance nothing animates";
    g_FrameTiming.gameSpeed.SetFPS(savedFps);
}

}  // namespace

namespace {

TEST_F(Layers, AKeptRoomEnteredAgainPutsItsInstancesBackOnTheirLayersOnce) {
    std::vector<RoomRecord> rooms = ThreeRooms();
    // The shared rooms are changed to the layered format before loading.
    for (RoomRecord& r : rooms) r.format = 2;
    LoadGame(rooms);
    ASSERT_TRUE(StartFirstRoom());
    // The command only asks for the change of room; CarryOutSwitch then performs it.
    Command_GotoRoom(1);  // "second" is persistent
    CarryOutSwitch();
    CRoom* kept = g_pCurrentRoom;
    CInstance* ball = g_InstanceMap.Find(kSecondBall);
    ASSERT_NE(ball, nullptr);
    ASSERT_TRUE(ball->on_layer);
    // Counted on the first visit, so that an instance put back twice, or a layer made anew on each
    // entry, shows as a larger number later.
    const int32_t layers = kept->layers.count;
    const int32_t elements = kept->elementMap.m_count;

    Command_GotoRoom(2);
    CarryOutSwitch();
    EXPECT_FALSE(ball->on_layer) << "a kept room's instances leave their layers while it waits";
    Command_GotoRoom(1);
    CarryOutSwitch();
    // The persistent room returns as the same object instead of being built again from its
    // template.
    ASSERT_EQ(g_pCurrentRoom, kept);
    EXPECT_TRUE(ball->on_layer);
    // The layer id on the instance has to name a layer that really exists in this room, not one
    // left over from before it was put aside.
    EXPECT_NE(Layer_FindById(kept, ball->layer), nullptr);
    EXPECT_EQ(kept->layers.count, layers);
    EXPECT_EQ(kept->elementMap.m_count, elements);
}

}  // namespace
