// A written room of version-2 data with two views drawn on the GL device:
// each view's camera shows its part of the room in its own port.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "room/RoomImageFixture.h"
#include "base/ImageReader.h"
#include "code/EventState.h"
#include "graphics/GR_Device.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/image/ImageDecoders.h"
#include "world/object/Instance.h"
#include "graphics/Camera.h"
#include "world/room/Room_Draw.h"
#include "support/GLTestDevice.h"
#include "support/ReferencePicture.h"

namespace {

constexpr uint32_t kWidth = 128, kHeight = 64;
constexpr int32_t kSquare = 0;
// Squares in room units: one in each view and one across the seam.
constexpr int32_t kRedSquare = 100001, kGreenSquare = 100002, kBlueSquare = 100003;

const std::string kReference = std::string(KORVANE_TEST_DATA) + "/room/data/two_views.png";

uint32_t SquareColour(int32_t id) {
    return id == kRedSquare ? 0x0000FFu : id == kGreenSquare ? 0x00FF00u : 0xFF0000u;  // BGR
}

class CameraViewsOnGL : public RoomImage {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("camera views", kWidth, kHeight, &s_window, &s_device); }

    void SetUp() override {
        RoomImage::SetUp();
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kWidth, kHeight)), gpu::kOk);
        g_pD3DDevice = s_device;
        g_DeviceState.backBufferWidth = kWidth;
        g_DeviceState.backBufferHeight = kHeight;
        const uint32_t white = 0xFFFFFFFFu;
        g_DeviceState.whiteTextureId = GR_Texture_Create(1, 1, &white, 4);
        g_DeviceState.whiteTexture = GR_Texture_Get(g_DeviceState.whiteTextureId);
        RenderStateManager::Init();
        GR_ApplyDefaultRenderState();
        g_DrawAlpha = 255;
        g_DrawColour = 0xFFFFFFFFu;
        m_savedSwitches = g_AppSurfaceSwitches;
        g_AppSurfaceSwitches.requested = g_AppSurfaceSwitches.applied = false;
        g_IsVersion2 = true;
        g_CameraManager.Clear();
        Camera_CreateDefault();
        // Each square draws itself, 32 room units on a side, in its colour.
        s_action = [](int, CInstance* self, CInstance*) {
            if (g_CurrentEvent.type != EVENT_DRAW) return;
            GR_Draw_RectangleColor(self->x, self->y, self->x + 31, self->y + 31, SquareColour(self->id),
                                   SquareColour(self->id), SquareColour(self->id), SquareColour(self->id), false);
        };
    }

    void TearDown() override {
        GraphicsFlush();
        StopGraphicsOnDevice();
        g_DeviceState.backBufferWidth = g_DeviceState.backBufferHeight = 0;
        g_AppSurfaceSwitches = m_savedSwitches;
        g_CameraManager.Clear();
        g_CameraManager.DestroyScriptInstance();  // the room is never ended
        g_DefaultCameraId = -1;
        g_IsVersion2 = false;
        RoomImage::TearDown();
    }

    // A 256 x 128 room: view 0 shows its left half in the left port, view 1
    // its right half in the right port, each at half size.
    void LoadTwoViewRoom() {
        ObjectRecord square;
        square.name = "square";
        square.typeCount = 15;
        square.events = {{EVENT_DRAW, 0, kBallEvents}};
        RoomRecord room;
        room.name = "views";
        room.width = 256;
        room.height = 128;
        room.colour = 0x404040;
        room.flags = 0x1;
        for (int v = 0; v < 2; ++v) {
            RoomViewRecord& view = room.views[v];
            view.visible = true;
            view.xview = 128 * v;
            view.yview = 0;
            view.wview = view.hview = 128;
            view.xport = 64 * v;
            view.yport = 0;
            view.wport = view.hport = 64;
        }
        room.instances = {Place(kSquare, kRedSquare, 16, 16), Place(kSquare, kGreenSquare, 160, 64),
                          Place(kSquare, kBlueSquare, 112, 96)};
        m_owned = std::make_unique<ImageWriter>();
        WriteChunk_OBJT(*m_owned, {square}, 17);
        WriteChunk_ROOM(*m_owned, {room});
        Install(*m_owned);
        uint32_t length = 0;
        const uint8_t* objects = Payload("OBJT", &length);
        ASSERT_TRUE(Object_Load(objects, length)) << Chunk_LastFailure();
        const uint8_t* rooms = Payload("ROOM", &length);
        ASSERT_TRUE(Room_Load(rooms, length, g_LoadedImage.data)) << Chunk_LastFailure();
        SetOrder({0});
    }

    std::vector<uint32_t> BackBufferPixels() {
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kWidth, kHeight);
    }

    AppSurfaceSwitches m_savedSwitches;
    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
};

uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) {
    return pixels[size_t(y) * kWidth + x] & 0xFFFFFFu;
}

TEST_F(CameraViewsOnGL, TwoViewsDrawTheirCamerasIntoTheirPorts) {
    LoadTwoViewRoom();
    ASSERT_TRUE(StartFirstRoom());
    CRoom* room = g_pCurrentRoom;
    ASSERT_NE(room, nullptr);
    // The view records' own rectangles no longer decide what is shown.
    room->views[1].xview = 0;
    room->views[0].yview = 64;
    ASSERT_NE(g_CameraManager.GetCamera(room->views[0].cameraId), nullptr);
    ASSERT_NE(g_CameraManager.GetCamera(room->views[1].cameraId), nullptr);

    GR_D3D_BeginFrame();
    s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    DrawRoom();
    const std::vector<uint32_t> pixels = BackBufferPixels();
    GR_D3D_EndFrame();
    EXPECT_EQ(g_CameraManager.GetActiveCamera(), nullptr);  // cleared after each view

    // Spot checks in window pixels (A8R8G8B8 as RGB): the red square at
    // room (16, 16) lies at (8..24) in the left port, the green one at room
    // (160, 64) at (80..96, 32..48) in the right port, and the blue one is
    // cut by the seam between the ports.
    EXPECT_EQ(At(pixels, 15, 15), 0xFF0000u);
    EXPECT_EQ(At(pixels, 88, 40), 0x00FF00u);
    EXPECT_EQ(At(pixels, 60, 55), 0x0000FFu);
    EXPECT_EQ(At(pixels, 67, 55), 0x0000FFu);
    EXPECT_EQ(At(pixels, 40, 40), 0x404040u);
    EXPECT_EQ(At(pixels, 120, 10), 0x404040u);

    ExpectMatchesReference(pixels, kWidth, kHeight, kReference);
}

}  // namespace
