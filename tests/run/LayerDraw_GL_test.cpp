// A written room with a layer of each kind drawn through its layers on the
// GL device against a reference picture, and a large tilemap that sends only
// its visible cells to the device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "room/RoomImageFixture.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/record/RecordingDevice.h"
#include "graphics/Camera.h"
#include "world/room/Layer_Draw.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Draw.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/GLTestDevice.h"
#include "support/ReferencePicture.h"

namespace {

// The view and back buffer size behind the counts below: 96 / 8 is 12 columns and 64 / 8 is 8 rows
// of tiles, and a view that takes in its far edge meets one more of each, 13 by 9.
constexpr uint32_t kWidth = 96, kHeight = 64;
const std::string kReference = std::string(KORVANE_TEST_DATA) + "/room/data/layers.png";

// ARGB colours of the pictures.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu, kCyan = 0xFF00FFFFu, kOrange = 0xFFFF8000u, kPurple = 0xFF8000FFu,
                   kYellow = 0xFFFFFF00u, kTeal = 0xFF008080u;

// The page: a 16 x 16 sprite of four quadrants at (0, 0), and at (16, 0) a
// tile set of four 8 x 8 tiles in a row: empty, magenta, cyan, and one of
// four quadrants that shows its orientation.
std::vector<uint32_t> Page() {
    // Zero is fully transparent, so whatever is not written below stays empty, including the first
    // tile and the strip under the tile set.
    std::vector<uint32_t> page(48 * 16, 0);
    auto at = [&](int x, int y) -> uint32_t& { return page[size_t(y) * 48 + x]; };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) at(x, y) = y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The tile set starts at x 16 and tile n at 16 + 8 * n. The loop starts at tile 1 (x
            // 24 to 31), which leaves tile 0 transparent.
            at(16 + 8 + x, y) = kMagenta;
            at(16 + 16 + x, y) = kCyan;
            at(16 + 24 + x, y) = y < 4 ? (x < 4 ? kOrange : kPurple) : (x < 4 ? kYellow : kTeal);
        }
    return page;
}

// One window and device serve the whole suite. Each test resets the device and puts a recorder in
// front of it, so the same draws both reach the back buffer for Pixels() and are logged for
// CellsDrawn() and DrawnDepths().
class LayerDrawOnGL : public RoomImage {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("layers", kWidth, kHeight, &s_window, &s_device); }

    void SetUp() override {
        RoomImage::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test draws on a device
        // that did not open.
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kWidth, kHeight)), gpu::kOk);
        m_recorder = std::make_unique<gpu::RecordingDevice>(s_device, GLTestParameters(kWidth, kHeight));
        StartGraphicsOnDevice(m_recorder.get(), kWidth, kHeight);
        // With no camera transform, a room position is the same pixel in the picture, which lets
        // the tests check coordinates directly.
        UseIdentityWorld(kWidth, kHeight);
        g_DrawAlpha = 255;
        g_DrawColour = 0xFFFFFFFFu;

        const std::vector<uint32_t> page = Page();
        const int16_t pageId = int16_t(GR_Texture_Create(48, 16, page.data(), uint32_t(page.size() * 4)));
        // Both entries name the same texture: the sprite is its pixels 0 to 15 both ways, the tile
        // set the 32 x 8 block starting at x 16.
        m_spriteEntry = TexturePageEntry{0, 0, 16, 16, 0, 0, 16, 16, 16, 16, pageId};
        m_tilesetEntry = TexturePageEntry{16, 0, 32, 8, 0, 0, 32, 8, 32, 8, pageId};
        m_sprite = Sprite_CreateEmpty();
        CSprite* sprite = Sprite_Data(m_sprite);
        sprite->width = sprite->height = 16;
        sprite->frameCount = 1;
        // The sprite holds the address of a fixture member, which is why TearDown empties this
        // list before the sprites are reset.
        sprite->pageEntries = {&m_spriteEntry};
        sprite->ComputeCullRadius();
        m_tileset = Background_NewSlot();
        CBackground* tileset = Background_Data(m_tileset);
        tileset->width = 32;
        tileset->height = 8;
        tileset->pageEntry = &m_tilesetEntry;
        tileset->tileWidth = tileset->tileHeight = 8;
        tileset->tileColumns = 4;
        tileset->framesPerTile = 1;
        tileset->tileCount = 4;
        // The table maps each index to itself, so cell value n shows tile n, with one frame per
        // tile.
        tileset->tileIds = reinterpret_cast<const uint8_t*>(kTileIds);

        g_IsVersion2 = true;
        g_CameraManager.Clear();
        // The scene stays open for the whole test and is closed in TearDown. Clearing to opaque
        // black makes a pixel that nothing covered differ from the fill colour.
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }

    void TearDown() override {
        // Triangles may still be waiting in the batch; they have to go to the device before its
        // scene ends.
        GraphicsFlush();
        s_device->EndScene();
        Sprite_Data(m_sprite)->pageEntries.clear();
        Sprite_Init();
        Background_Free();
        StopGraphicsOnDevice();
        // The graphics code was given this recorder as a plain pointer, so it is stopped before
        // the recorder is freed.
        m_recorder.reset();
        g_CameraManager.Clear();
        g_CameraManager.DestroyScriptInstance();
        g_IsVersion2 = false;
        RoomImage::TearDown();
    }

    // Writes an object showing the sprite and the room, loads them and
    // enters the room.
    void EnterRoom(const RoomRecord& room) {
        // The only object in the chunk, hence index 0, which is the object number that the tests
        // pass to Place.
        ObjectRecord shown;
        shown.name = "shown";
        shown.spriteWord = uint32_t(m_sprite);
        m_owned = std::make_unique<ImageWriter>();
        WriteChunk_OBJT(*m_owned, {shown}, 17);
        WriteChunk_ROOM(*m_owned, {room});
        Install(*m_owned);
        uint32_t length = 0;
        const uint8_t* objects = Payload("OBJT", &length);
        ASSERT_TRUE(Object_Load(objects, length));
        const uint8_t* payload = Payload("ROOM", &length);
        ASSERT_TRUE(Room_Load(payload, length, g_LoadedImage.data));
        // The order holds only room 0, so starting the first room enters the one just loaded.
        SetOrder({0});
        ASSERT_TRUE(StartFirstRoom());
        ASSERT_NE(g_pCurrentRoom, nullptr);
    }

    std::vector<uint32_t> Pixels() {
        // Without the flush, the last batched triangles would be missing from the pixels read
        // back.
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kWidth, kHeight);
    }

    // Cells (two triangles each) of the draws on the tile set's texture.
    size_t CellsDrawn() const {
        // Every draw logged since the last ClearLog is summed, whatever its texture, so the count
        // means cells only while nothing but quads is drawn. For example, 13 * 9 = 117 cells
        // arrive as 702 vertices.
        size_t vertices = 0;
        for (const auto& draw : m_recorder->Draws()) vertices += draw.vertexCount;
        return vertices / 6;
    }

    static inline const uint32_t kTileIds[4] = {0, 1, 2, 3};
    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    std::unique_ptr<gpu::RecordingDevice> m_recorder;
    TexturePageEntry m_spriteEntry{}, m_tilesetEntry{};
    int32_t m_sprite = -1, m_tileset = -1;
};

// The kinds used in these tests are 1 for a background, 2 for instances, 3 for tiles and sprites,
// and 4 for a tilemap. Other fields keep their defaults until the test sets them.
RoomLayerRecord Layer(int32_t id, int32_t kind, int32_t depth) {
    RoomLayerRecord layer;
    layer.id = id;
    layer.kind = kind;
    layer.depth = depth;
    return layer;
}

TEST_F(LayerDrawOnGL, ARoomWithALayerOfEachKindDrawsItsReferencePicture) {
    RoomRecord room;
    room.name = "layers";
    room.format = 2;
    room.width = kWidth;
    room.height = kHeight;
    room.instances = {Place(0, 100001, 48, 24)};

    RoomLayerRecord fill = Layer(1, 1, 400);  // no sprite: fills the view
    fill.background.colour = 0xFF302010u;     // alpha 255, blend 0x102030
    RoomLayerRecord strip = Layer(2, 1, 300);  // the sprite tiled along the bottom
    strip.y = 48;
    strip.background.sprite = m_sprite;
    strip.background.htiled = true;
    RoomLayerRecord tiles = Layer(3, 4, 200);
    tiles.x = 8;
    tiles.y = 8;
    tiles.tileset = m_tileset;
    tiles.tilemapWidth = 4;
    tiles.tilemapHeight = 2;
    // Cells go row by row, four to a row. From the offset (8, 8), the second row starts at y 16,
    // and its last cell covers x 32 to 39.
    tiles.cells = {1, 2, 3, 3 | TILE_MIRROR, 0, 3 | TILE_FLIP, 3 | TILE_ROTATE, 2 | 0x80000000u};
    RoomLayerRecord assets = Layer(4, 3, 100);
    RoomTilePlacement tile;  // the sprite's top left quadrant
    // The tile names the sprite, not the tile set, and its source corner is left at the default,
    // so 8 x 8 pixels come from the sprite's red quadrant.
    tile.background = m_sprite;
    tile.x = 48;
    tile.y = 8;
    tile.width = tile.height = 8;
    assets.tiles = {tile};
    RoomLayerSpriteRecord sprite;
    sprite.sprite = m_sprite;
    sprite.x = 64;
    sprite.y = 0;
    sprite.colour = 0x80FFFFFFu;  // half transparent over the fill
    assets.sprites = {sprite};
    RoomLayerRecord instances = Layer(5, 2, 0);
    instances.instanceIds = {100001};
    // A larger depth is drawn earlier, so the fill at 400 goes under everything and the instances
    // at 0 go on top.
    room.layers = {fill, strip, tiles, assets, instances};
    EnterRoom(room);

    DrawRoomLayers(g_pCurrentRoom, RoomRect{0, 0, int32_t(kWidth), int32_t(kHeight)});
    const std::vector<uint32_t> px = Pixels();
    auto at = [&](int x, int y) { return px[size_t(y) * kWidth + x] & 0xFFFFFF; };
    // A few pixels told by hand, then the whole picture.
    EXPECT_EQ(at(1, 1), 0x102030u) << "the fill";
    EXPECT_EQ(at(9, 9), kMagenta & 0xFFFFFF) << "cell (0, 0) at the layer's offset";
    EXPECT_EQ(at(33, 9), kPurple & 0xFFFFFF) << "a mirrored cell shows its right half on the left";
    EXPECT_EQ(at(25, 9), kOrange & 0xFFFFFF);
    EXPECT_EQ(at(9, 17), 0x102030u) << "cell index 0 draws nothing";
    EXPECT_EQ(at(17, 17), kYellow & 0xFFFFFF) << "a flipped cell shows its bottom half on top";
    EXPECT_EQ(at(39, 17), kCyan & 0xFFFFFF) << "bit 31 is masked off";
    EXPECT_EQ(at(49, 9), kRed & 0xFFFFFF) << "the tile element";
    EXPECT_EQ(at(49, 25), kRed & 0xFFFFFF) << "the instance's sprite";
    EXPECT_EQ(at(1, 49), kRed & 0xFFFFFF) << "the tiled strip";
    EXPECT_EQ(at(17, 49), kRed & 0xFFFFFF) << "the strip repeats";
    // The rotated cell and the half transparent sprite have no pixel check above; only this
    // comparison covers them.
    ExpectMatchesReference(px, kWidth, kHeight, kReference);
}

TEST_F(LayerDrawOnGL, ALargeTilemapSendsOnlyTheCellsTheViewMeets) {
    RoomRecord room;
    room.name = "big";
    room.format = 2;
    RoomLayerRecord tiles = Layer(1, 4, 0);
    tiles.tileset = m_tileset;
    tiles.tilemapWidth = tiles.tilemapHeight = 1000;
    tiles.cells.assign(1000 * 1000, 2);
    room.layers = {tiles};
    EnterRoom(room);
    CLayer* layer = Layer_FindById(g_pCurrentRoom, 1);
    ASSERT_NE(layer, nullptr);

    // Worked through for x = -7960: the view starts at 7960 inside the map, which is column 995,
    // and would reach column 1007, but the map ends at 999, so 5 columns remain. For x = 90 the
    // view reaches only 6 pixels into the map, which is column 0 alone.
    struct Case {
        float x, y;
        size_t cells;
    } cases[] = {
        {0, 0, 13 * 9},           // columns 0..12 (x to 96 inclusive), rows 0..8
        {-3, -5, 13 * 9},         // the view meets columns 0..12 and rows 0..8
        {-4000, -4000, 13 * 9},   // deep inside
        {-7960, -7960, 5 * 5},    // the map's last cells: 995..999
        {90, 60, 1 * 1},          // one cell in the corner
        {97, 0, 0},               // past the right edge
    };
    for (const Case& c : cases) {
        layer->x = c.x;
        layer->y = c.y;
        // The log is emptied before each draw and the batch flushed after it, so each count
        // belongs to one offset.
        m_recorder->ClearLog();
        DrawRoomLayers(g_pCurrentRoom, RoomRect{0, 0, int32_t(kWidth), int32_t(kHeight)});
        GraphicsFlush();
        EXPECT_EQ(CellsDrawn(), c.cells) << c.x << "," << c.y;
    }
    // At a fractional offset the cells that show by part of a pixel still go:
    // from x 0.5 the view 8..95 meets columns 0 (to 8.5) through 11.
    layer->x = 0.5f;
    layer->y = 0;
    m_recorder->ClearLog();
    DrawRoomLayers(g_pCurrentRoom, RoomRect{8, 0, 95, int32_t(kHeight)});
    GraphicsFlush();
    // Cutting the offset 0.5 down to 0 would start the range at column 1 and give 11 columns,
    // losing the half pixel of column 0 that still shows.
    EXPECT_EQ(CellsDrawn(), 12u * 9u);
    // The tile cull places a tile element where it is drawn: at the layer offset.
    CLayer* assets = Layer_Create(g_pCurrentRoom, -10, "assets");
    auto* tile = static_cast<CLayerTileElement*>(Layer_NewElement(eLayerElement_Tile));
    tile->sprite = m_sprite;
    tile->visible = true;
    tile->x = 200;
    tile->width = tile->height = 8;
    Layer_AddElement(g_pCurrentRoom, assets, tile, true);
    // With the million-cell tilemap hidden, the tile element is the only quad that can be counted.
    layer->visible = false;
    // At offset 0 the tile covers x 200 to 207, beyond the view's 96; at -180 it covers 20 to 27
    // and is drawn. A cull that ignored the layer offset would drop it both times.
    for (float offset : {0.0f, -180.0f}) {
        assets->x = offset;
        m_recorder->ClearLog();
        DrawRoomLayers(g_pCurrentRoom, RoomRect{0, 0, int32_t(kWidth), int32_t(kHeight)});
        GraphicsFlush();
        EXPECT_EQ(CellsDrawn(), offset == 0 ? 0u : 1u) << "tile at 200 on a layer at " << offset;
    }
}

}  // namespace

namespace {

// The z of every vertex the device was given.
std::vector<float> DrawnDepths(const gpu::RecordingDevice& device) {
    std::vector<float> out;
    for (const auto& draw : device.Draws())
        for (uint32_t v = 0; v < draw.vertexCount; ++v) {
            float z;
            // The z follows two 4-byte floats, hence byte 8 of each vertex. Copying the bytes
            // avoids reading a float through a pointer that may not be aligned.
            std::memcpy(&z, draw.vertices.data() + size_t(v) * draw.stride + 8, 4);
            out.push_back(z);
        }
    return out;
}

TEST_F(LayerDrawOnGL, ForcedDepthOverridesEveryLayersDepthAndADeactivatedInstanceEndsItsLayer) {
    RoomRecord room;
    room.name = "depths";
    room.format = 2;
    room.instances = {Place(0, 100001, 0, 0), Place(0, 100002, 20, 0)};
    RoomLayerRecord near = Layer(1, 2, 10);
    near.instanceIds = {100001, 100002};
    RoomLayerRecord far = Layer(2, 3, 90);
    RoomLayerSpriteRecord sprite;
    sprite.sprite = m_sprite;
    far.sprites = {sprite};
    room.layers = {near, far};
    EnterRoom(room);
    const RoomRect view{0, 0, int32_t(kWidth), int32_t(kHeight)};

    m_recorder->ClearLog();
    DrawRoomLayers(g_pCurrentRoom, view);
    // Each quad is 6 vertices: the sprite on the layer at 90 comes first, then the two instances
    // at 10 with 12 between them.
    std::vector<float> deepestFirst(6, 90.0f);
    deepestFirst.insert(deepestFirst.end(), 12, 10.0f);
    EXPECT_EQ(DrawnDepths(*m_recorder), deepestFirst);

    g_LayerState.forcedDepthOn = true;
    g_LayerState.forcedDepth = 77;
    m_recorder->ClearLog();
    DrawRoomLayers(g_pCurrentRoom, view);
    // The switch is global, so it is turned off again before the next draw, which expects the
    // layers' own depths.
    g_LayerState.forcedDepthOn = false;
    EXPECT_EQ(DrawnDepths(*m_recorder), std::vector<float>(18, 77.0f));

    // The first instance element's instance deactivated in place: nothing
    // after it on that layer is drawn.
    auto* first = static_cast<CLayerInstanceElement*>(Layer_FindById(g_pCurrentRoom, 1)->elements.first);
    // The flag is set directly because SetDeactivated would also move the element to the end of
    // its layer. Left in first place, it hides both instances, and only the far sprite's 6
    // vertices remain.
    first->instance->deactivated = 1;
    m_recorder->ClearLog();
    DrawRoomLayers(g_pCurrentRoom, view);
    EXPECT_EQ(DrawnDepths(*m_recorder), std::vector<float>(6, 90.0f));
    first->instance->deactivated = 0;
}

}  // namespace
