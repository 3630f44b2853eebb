// A written game image's room drawn on the GL device through the whole frame
// (application surface, background colour, a tiled background, three sprite
// instances by depth) reads back as the reference picture data/room_frame.png,
// which data/room_frame.py works out from the same scene.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "graphics/GR_Device.h"
#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"
#include "host/gpu/image/ImageDecoders.h"
#include "host/gpu/image/PngEncoder.h"
#include "code/ObjectBase.h"
#include "world/object/InstanceList.h"
#include "world/object/Object_Lists.h"
#include "world/object/Object_Main.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "run/GameImageFixture.h"
#include "sprite/Background_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/GLTestDevice.h"
#include "support/ReferencePicture.h"

namespace {

// One number sizes the window, the device, the room and the comparison, and the reference picture
// must be 64 x 64 too, so a change here needs a new picture.
constexpr uint32_t kSide = 64;
constexpr uint32_t kPageWidth = 32, kPageHeight = 16;

// PagePng hands its png vector to the encoder as the context pointer, and each call appends at the
// end, so output that comes in several pieces stays in order.
bool AppendBytes(void* context, const uint8_t* bytes, size_t size) {
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), bytes,
                                                        bytes + size);
    return true;
}

// The texture page: the 12 x 12 sprite (white, magenta top-left 4 x 4) at
// (0, 0) and the 8 x 8 background (orange and teal quadrants, the rest
// clear) at (16, 0).
std::vector<uint8_t> PagePng() {
    // The zero fill gives alpha 0 everywhere, and put then writes alpha 255, so a texel that is
    // never put stays clear and lets what lies behind it show through.
    std::vector<uint8_t> rgba(kPageWidth * kPageHeight * 4, 0);
    auto put = [&](uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &rgba[(y * kPageWidth + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    for (uint32_t v = 0; v < 12; ++v)
        for (uint32_t u = 0; u < 12; ++u) u < 4 && v < 4 ? put(u, v, 255, 0, 255) : put(u, v, 255, 255, 255);
    for (uint32_t v = 0; v < 8; ++v)
        for (uint32_t u = 0; u < 8; ++u) {
            if (u < 4 && v < 4) put(16 + u, v, 255, 128, 0);
            if (u >= 4 && v >= 4) put(16 + u, v, 0, 128, 128);
        }
    // These pointers lead into rgba, which therefore must not grow or go away before EncodePng
    // returns.
    std::vector<const uint8_t*> rows;
    for (uint32_t y = 0; y < kPageHeight; ++y) rows.push_back(&rgba[y * kPageWidth * 4]);
    std::vector<uint8_t> png;
    EXPECT_EQ(gpu::EncodePng(rows.data(), kPageWidth, kPageHeight, AppendBytes, &png), gpu::PngWriteStage::Done);
    return png;
}

// The second value is always 0, so this describes only squares along the page's top edge:
// Region(16, 8) gives 16, 0, 8, 8, 0, 0, 8, 8, 8, 8.
TexturePageRecord Region(uint16_t x, uint16_t size) {
    TexturePageRecord r;
    const uint16_t fields[10] = {x, 0, size, size, 0, 0, size, size, size, size};
    std::memcpy(r.fields, fields, sizeof fields);
    return r;
}

std::unique_ptr<gpu::Device> MakeGLDevice(HostWindow* window, const gpu::PresentParameters& params,
                                          std::string* error) {
    return gpu::CreateGLDevice(window, params, error);
}

class RoomFrameOnGL : public ImageLoadTest {
protected:
    void SetUp() override {
        ImageLoadTest::SetUp();
        RoomDraw_Reset();
        // Offscreen video is chosen before the window exists, and the factory is set before
        // GR_D3D_Init, which builds the device through it.
        Host_UseOffscreenVideo();
        m_window = Host_CreateWindow("room frame", int(kSide), int(kSide), true);
        ASSERT_NE(m_window, nullptr);
        g_DeviceOptions = GR_DeviceOptions{};
        GR_SetDeviceFactory(MakeGLDevice);
        ASSERT_TRUE(GR_D3D_Init(m_window, int(kSide), int(kSide), 0));
    }
    void TearDown() override {
        // A test that stops in mid-frame leaves the depth at 1; the frame is closed here while the
        // room and the device still exist.
        if (g_FrameDepth == 1) End_Frame(false);
        m_live.reset();
        g_pCurrentRoom = nullptr;
        g_InstanceMap.Clear(INSTANCE_KEEP);
        RoomDraw_Reset();
        Background_Free();
        Room_Free();
        Object_Free();
        ObjectLists_Free();
        FreeObjectBasePool();
        Sprite_Free();
        ImageLoadTest::TearDown();
        // The device goes after the sprites and backgrounds that were drawn with it, and the
        // window goes last because the device was made on it.
        GR_Shutdown();
        GR_SetDeviceFactory(nullptr);
        if (m_window) Host_DestroyWindow(m_window);
    }

    // The back buffer as 0xAARRGGBB words.
    std::vector<uint32_t> BackBuffer() { return ReadGLBackBuffer(g_pD3DDevice, kSide); }

    HostWindow* m_window = nullptr;
    // Owns the live room; g_pCurrentRoom only borrows it, so TearDown has to null that pointer by
    // hand.
    std::unique_ptr<CRoom> m_live;
};

TEST_F(RoomFrameOnGL, AWrittenRoomReadsBackAsTheReferencePicture) {
    ImageWriter w;
    HeaderRecord header;
    header.bytecodeVersion = 15;
    WriteChunk_GEN8(w, header);
    // The sprite records below need the entry offsets this returns, so the TPAG chunk is written
    // before SPRT: entries[0] is the 12 x 12 region, entries[1] the 8 x 8 one.
    std::vector<uint32_t> entries = WriteChunk_TPAG(w, {Region(0, 12), Region(16, 8)});
    WriteChunk_TXTR(w, {{0, 0, PagePng()}}, false);
    SpriteRecord square;
    square.name = "square";
    square.width = square.height = 12;
    square.bboxRight = square.bboxBottom = 11;
    square.pageEntryOffsets = {entries[0]};
    SpriteRecord tileFrame;
    tileFrame.name = "tile";
    tileFrame.width = tileFrame.height = 8;
    tileFrame.bboxRight = tileFrame.bboxBottom = 7;
    tileFrame.pageEntryOffsets = {entries[1]};
    WriteChunk_SPRT(w, {square, tileFrame}, false);
    std::vector<ObjectRecord> objects(3);
    const char* names[] = {"deep", "middle", "shallow"};
    // Greater depth is drawn earlier: 10 goes down first and -10 ends on top.
    const int32_t depths[] = {10, 0, -10};
    for (int k = 0; k < 3; ++k) {
        objects[k].name = names[k];
        objects[k].spriteWord = 0;
        objects[k].depth = depths[k];
    }
    WriteChunk_OBJT(w, objects, 15);
    RoomRecord room;
    room.name = "frame";
    room.width = room.height = int32_t(kSide);
    room.colour = 0x204060;
    room.backgrounds[0].visible = true;
    room.backgrounds[0].index = 0;
    // The offset is no multiple of the 8-pixel tile, so tiles start at x 3, 11, 19 and a wrong
    // starting point shows in the picture.
    room.backgrounds[0].x = 3;
    room.backgrounds[0].y = 5;
    RoomInstancePlacement shallow;  // placed first, drawn last
    shallow.objectIndex = 2, shallow.id = 100003, shallow.x = 30, shallow.y = 30, shallow.xscale = 2;
    RoomInstancePlacement deep;
    deep.objectIndex = 0, deep.id = 100001, deep.x = 8, deep.y = 8;
    // Middle lies 6 pixels right of and below deep, so the two 12-pixel squares share a 6 x 6 area
    // where a wrong depth order would show.
    RoomInstancePlacement middle;
    middle.objectIndex = 1, middle.id = 100002, middle.x = 14, middle.y = 14, middle.colour = 0xFF00FF00u;
    room.instances = {shallow, deep, middle};
    WriteChunk_ROOM(w, {room});
    ASSERT_TRUE(Load(w.Finish())) << Released();

    // The background table is not read from the image yet: background 0
    // shows the tile's region of the page.
    const CSprite* tileSprite = Sprite_Data(1);
    ASSERT_NE(tileSprite, nullptr);
    CBackground* background = Background_Data(Background_NewSlot());
    background->pageEntry = tileSprite->pageEntries[0];
    background->width = background->height = 8;

    m_live = std::make_unique<CRoom>();
    g_pCurrentRoom = m_live.get();
    // Passing true makes the instances as well, which the count of 3 confirms; the frame would
    // otherwise have no objects to draw.
    m_live->Assign(Room_Data(0), true);
    ASSERT_EQ(m_live->activeInstances.count, 3);

    Start_Frame();
    DrawRoom();
    End_Frame(false);
    std::vector<uint32_t> drawn = BackBuffer();

    // The reference is worked out apart from this runtime: never rewritten
    // from what it draws.
    uint32_t width = 0, height = 0;
    const std::vector<uint32_t> want =
        ReadReferencePng(std::string(KORVANE_TEST_DATA) + "/room/data/room_frame.png", &width, &height);
    // Both sizes begin at 0, so if the reader sets neither, the test stops here before any pixel
    // is compared.
    ASSERT_EQ(width, kSide);
    ASSERT_EQ(height, kSide);
    ExpectMatchesPicture(drawn, want, kSide, kSide, 1, AlphaChannel::Compared);
}

}  // namespace
