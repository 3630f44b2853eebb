// One frame of the room drawing against the recording device: the order of
// the passes and the device calls between them, depth order, views and port
// scales, the application surface placement and the GUI transform.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/MemoryManager.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/GR_Surface.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "world/object/Event.h"
#include "world/object/InstanceList.h"
#include "object/ObjectImageFixture.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"
#include "support/ErrorTrap.h"

namespace {

using graphics_test::Factory;
using graphics_test::RecordingFactory;

constexpr int32_t kPre = 76, kBegin = 72, kDraw = 0, kEnd = 73, kPost = 77, kGuiBegin = 74, kGui = 64,
                  kGuiEnd = 75;

// One event run as the frame saw it: the event number, the instance, and
// how many device calls and draws had been made by then (so a call at a
// position at or past `calls` came after the run).
struct Seen {
    int32_t number;
    int32_t id;
    size_t calls;
    size_t draws;
    RoomRect visible;
};

class RoomDraw : public ObjectImage {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        ObjectImage::SetUp();
        RoomDraw_Reset();
        Host_UseOffscreenVideo();
        Factory() = graphics_test::FactoryLog{};
        GR_SetDeviceFactory(RecordingFactory);
        g_DeviceOptions = GR_DeviceOptions{};
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        m_device = Factory().made;
        ASSERT_NE(m_device, nullptr);
        std::vector<ObjectEventRecord> events;
        for (int32_t n : {kPre, kBegin, kDraw, kEnd, kPost, kGuiBegin, kGui, kGuiEnd}) events.push_back(On(8, n, 0));
        // Object 0 has every draw event; object 1 only the GUI pass.
        ASSERT_TRUE(LoadObjects({Obj("drawer", -1, events), Obj("gui", -1, {On(8, kGui, 0)})}));
        g_bodyAction = [this](int, CInstance* self, CInstance*) {
            GraphicsFlush();
            const GR_Transform2DState& t = g_Transform2D;
            m_seen.push_back({g_runs.back().number, self->id, m_device->Calls().size(), m_device->Draws().size(),
                              RoomRect{t.visibleLeft, t.visibleTop, t.visibleRight, t.visibleBottom}});
            if (m_action) m_action(self);
        };
        m_room = std::make_unique<CRoom>();
        m_room->showColour = 1;
        m_room->colour = 0x123456;
        g_pCurrentRoom = m_room.get();
    }
    void TearDown() override {
        if (g_FrameDepth == 1) End_Frame(false);
        m_room.reset();
        g_pCurrentRoom = nullptr;
        g_InstanceMap.Clear(INSTANCE_KEEP);
        RoomDraw_Reset();
        Background_Free();
        GR_Texture_FreeAll();
        GR_Shutdown();
        GR_SetDeviceFactory(nullptr);
        g_SyncState = GR_SyncState{};
        ObjectImage::TearDown();
    }

    CInstance* Add(int32_t object, float depth) {
        CInstance* i = m_room->CreateInstanceDepth(0, 0, int32_t(depth), object);
        i->visible = 1;
        return i;
    }

    void Frame() {
        Start_Frame();
        m_device->ClearLog();
        m_seen.clear();
        DrawRoom();
        GraphicsFlush();
    }

    // The ids seen in one event, in order.
    std::vector<int32_t> IdsIn(int32_t number) const {
        std::vector<int32_t> ids;
        for (const Seen& s : m_seen)
            if (s.number == number) ids.push_back(s.id);
        return ids;
    }
    std::vector<int32_t> Numbers() const {
        std::vector<int32_t> numbers;
        for (const Seen& s : m_seen)
            if (numbers.empty() || numbers.back() != s.number) numbers.push_back(s.number);
        return numbers;
    }
    const Seen& First(int32_t number) const {
        for (const Seen& s : m_seen)
            if (s.number == number) return s;
        static const Seen none{};
        ADD_FAILURE() << "no run of " << number;
        return none;
    }
    const Seen& Last(int32_t number) const {
        const Seen* last = nullptr;
        for (const Seen& s : m_seen)
            if (s.number == number) last = &s;
        if (!last) ADD_FAILURE() << "no run of " << number;
        static const Seen none{};
        return last ? *last : none;
    }
    // Positions of the calls of that name.
    std::vector<size_t> CallsNamed(const std::string& name) const {
        std::vector<size_t> at;
        for (size_t i = 0; i < m_device->Calls().size(); ++i)
            if (m_device->Calls()[i].name == name) at.push_back(i);
        return at;
    }
    // The x, y corners of a recorded draw's vertices.
    static std::vector<std::pair<float, float>> Corners(const gpu::RecordingDevice::DrawRecord& draw) {
        std::vector<std::pair<float, float>> out;
        for (uint32_t i = 0; i < draw.vertexCount; ++i) {
            float xy[2];
            std::memcpy(xy, draw.vertices.data() + size_t(i) * draw.stride, 8);
            out.push_back({xy[0], xy[1]});
        }
        return out;
    }

    gpu::RecordingDevice* m_device = nullptr;
    std::unique_ptr<CRoom> m_room;
    std::vector<Seen> m_seen;
    std::function<void(CInstance*)> m_action;
};

TEST_F(RoomDraw, OneFrameRunsThePassesInOrderAroundTheApplicationSurface) {
    CInstance* a = Add(0, 10);
    CInstance* b = Add(0, 10);  // same depth, inserted later: drawn first
    CInstance* c = Add(0, -5);
    Add(1, 0)->visible = 1;     // has the GUI event only
    Frame();

    EXPECT_EQ(Numbers(), (std::vector<int32_t>{kPre, kBegin, kDraw, kEnd, kPost, kGuiBegin, kGui, kGuiEnd}));
    const std::vector<int32_t> order{b->id, a->id, c->id};
    for (int32_t n : {kPre, kBegin, kDraw, kEnd, kPost, kGuiBegin, kGuiEnd}) EXPECT_EQ(IdsIn(n), order) << n;
    EXPECT_EQ(IdsIn(kGui).size(), 4u);

    // The room goes into the application surface between pre-draw and draw
    // begin, cleared with the room colour, and comes back before post-draw.
    std::vector<size_t> targets;
    for (size_t at : CallsNamed("SetRenderTarget"))
        if (m_device->Calls()[at].args[0] == 0) targets.push_back(at);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_GE(targets[0], Last(kPre).calls);
    EXPECT_LT(targets[0], First(kBegin).calls);
    EXPECT_GE(targets[1], Last(kEnd).calls);
    EXPECT_LT(targets[1], First(kPost).calls);
    std::vector<size_t> clears = CallsNamed("Clear");
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_GT(clears[0], targets[0]);
    EXPECT_LT(clears[0], First(kBegin).calls);
    EXPECT_EQ(m_device->Calls()[clears[0]].args[1], 0xFF563412u);  // ARGB of the room colour

    // The application surface, of the back buffer's size and drawn with no
    // state that changes a pixel, is copied whole onto it after post-draw
    // and before the GUI; nothing is drawn.
    EXPECT_EQ(m_device->Draws().size(), 0u);
    const std::vector<size_t> copies = CallsNamed("StretchRect");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_GT(copies[0], Last(kPost).calls);
    EXPECT_LT(copies[0], First(kGuiBegin).calls);
    EXPECT_EQ(m_device->Calls()[copies[0]].args[1], m_device->Calls()[targets[1]].args[1]);  // the back buffer
    EXPECT_NE(g_ApplicationSurface.id, APPLICATION_SURFACE_NONE);
    EXPECT_EQ(GR_Surface_GetWidth(g_ApplicationSurface.id), kWidth);
}

// The draw pass goes from the deepest instance to the shallowest as a walk
// that reads the next one before each draw: an instance a draw event adds
// ahead of the walk is drawn in that pass, one added behind it is not. The
// same holds for the first frame and for a later one over a list that kept
// its shape.
TEST_F(RoomDraw, ADrawEventAddingInstancesSeesThoseAheadOfTheDrawPass) {
    for (bool earlierFrame : {false, true}) {
        CInstance* a = Add(0, 10);
        CInstance* b = Add(0, 5);
        CInstance* c = Add(0, 0);
        Add(1, 3)->visible = 0;  // not drawn, and no draw event
        g_AppSurfaceSwitches.requested = false;
        if (earlierFrame) {
            Frame();
            ASSERT_EQ(IdsIn(kDraw), (std::vector<int32_t>{a->id, b->id, c->id}));
        }
        CInstance* behind = nullptr;
        CInstance* ahead = nullptr;
        m_action = [&](CInstance* self) {
            if (g_runs.back().number != kDraw || self != b || ahead) return;
            behind = Add(0, 20);
            ahead = Add(0, -5);
        };
        Frame();
        m_action = nullptr;
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(IdsIn(kDraw), (std::vector<int32_t>{a->id, b->id, c->id, ahead->id})) << earlierFrame;
        Frame();
        EXPECT_EQ(IdsIn(kDraw), (std::vector<int32_t>{behind->id, a->id, b->id, c->id, ahead->id})) << earlierFrame;
        // A fresh room for the next case, as the fixture leaves one.
        m_room.reset();
        g_InstanceMap.Clear(INSTANCE_KEEP);
        m_room = std::make_unique<CRoom>();
        g_pCurrentRoom = m_room.get();
    }
}

TEST_F(RoomDraw, WithoutTheApplicationSurfaceTheRoomDrawsToTheBackBuffer) {
    Add(0, 0);
    g_AppSurfaceSwitches.requested = false;
    Frame();
    EXPECT_TRUE(CallsNamed("SetRenderTarget").empty());
    EXPECT_TRUE(m_device->Draws().empty());
    EXPECT_EQ(g_ApplicationSurface.id, APPLICATION_SURFACE_NONE);
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{kPre, kBegin, kDraw, kEnd, kPost, kGuiBegin, kGui, kGuiEnd}));
}

TEST_F(RoomDraw, TilesAndInstancesMergeByDepth) {
    const uint32_t white = 0xFFFFFFFFu;
    CBackground* background = Background_Data(Background_NewSlot());
    background->texture = GR_Texture_Create(1, 1, &white, 4);
    background->width = background->height = 1;
    g_AppSurfaceSwitches.requested = false;
    CInstance* i = Add(0, 10);
    // Tiles deeper than, equal to and above the instance, given out of order.
    const float depths[] = {10, 11, 9};
    m_room->tileCount = 3;
    m_room->tiles = static_cast<RoomTile*>(MEM_ALLOC(sizeof(RoomTile) * 3));
    for (int k = 0; k < 3; ++k)
        m_room->tiles[k] = RoomTile{float(k), 0, 0, 0, 0, 1, 1, depths[k], k, 1, 1, 0xFFFFFF, 1, 1};
    m_room->tileCapacity = 3;
    Frame();
    // Sorted deep to shallow, stable: 11, 10, 9.
    EXPECT_EQ(m_room->tiles[0].id, 1);
    EXPECT_EQ(m_room->tiles[1].id, 0);
    EXPECT_EQ(m_room->tiles[2].id, 2);
    // The tile at 11 is underneath the instance at 10; the one at 10 above it.
    ASSERT_EQ(IdsIn(kDraw), std::vector<int32_t>{i->id});
    EXPECT_EQ(First(kDraw).draws, 1u);
    EXPECT_EQ(Last(kEnd).draws, 2u);  // both later tiles in one batch
}

TEST_F(RoomDraw, ViewsSetThePortScalesAndTheViewport) {
    Add(0, 0);
    g_ApplicationSurface.width = 1920;
    g_ApplicationSurface.height = 1080;
    m_room->viewsEnabled = 1;
    for (int v = 0; v < 2; ++v) {
        RoomView& view = m_room->views[v];
        view.visible = 1;
        view.xport = 480 * v;
        view.yport = 0;
        view.wport = 480;
        view.hport = 270;
    }
    RoomView& second = m_room->views[1];
    second.xview = 100;
    second.yview = 50;
    second.wview = 200;
    second.hview = 100;
    Frame();
    EXPECT_FLOAT_EQ(g_PortScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_PortScaleY, 4.0f);
    // Each view draws the room once, through its scaled port.
    EXPECT_EQ(IdsIn(kBegin).size(), 2u);
    // The second view's passes see its rectangle as the visible area.
    const RoomRect area = Last(kBegin).visible;
    EXPECT_EQ(area.left, 99);
    EXPECT_EQ(area.top, 49);
    EXPECT_EQ(area.right, 300);
    EXPECT_EQ(area.bottom, 150);
    bool secondPort = false;
    for (size_t at : CallsNamed("SetViewport")) {
        const std::vector<uint64_t>& args = m_device->Calls()[at].args;
        if (args[0] == 960 && args[1] == 0 && args[2] == 960 && args[3] == 1080) secondPort = true;
    }
    EXPECT_TRUE(secondPort);
}

TEST_F(RoomDraw, ViewsEnabledWithNoneVisibleSkipTheRoomPasses) {
    Add(0, 0);
    m_room->viewsEnabled = 1;
    Frame();
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{kPre, kPost, kGuiBegin, kGui, kGuiEnd}));
    EXPECT_LT(g_PortScaleX, 0.0f);
    EXPECT_LT(g_PortScaleY, 0.0f);
}

TEST_F(RoomDraw, AFollowingViewKeepsItsTargetInsideTheBorders) {
    struct Case {
        int32_t hborder, hspeed;
        float targetX, startX;
        float expected;
    };
    const Case cases[] = {
        {320, -1, 1000, 0, 680},   // the border is half the view: centred
        {32, -1, 5000, 0, 1360},   // beyond the room: the room's right edge
        {32, 0, 1000, 0, 0},       // no horizontal speed: it stays
        {32, 10, 1000, 0, 10},     // limited to its speed
        {32, -1, 300, 100, 100},   // inside the borders: it stays
        {32, -1, 50, 100, 18},     // past the left border
    };
    m_room->width = 2000;
    m_room->height = 480;
    m_room->viewsEnabled = 1;
    CInstance* target = Add(0, 0);
    for (const Case& c : cases) {
        RoomView& view = m_room->views[0];
        view = RoomView{};
        view.visible = 1;
        view.object = target->id;
        view.hborder = c.hborder;
        view.hspeed = c.hspeed;
        view.xview = c.startX;
        target->x = c.targetX;
        target->bbox_dirty = 1;
        UpdateRoomViews();
        EXPECT_FLOAT_EQ(view.xview, c.expected) << c.hborder << " " << c.hspeed << " " << c.targetX;
    }
}

TEST_F(RoomDraw, AnUnbalancedSurfaceStackEndsTheFrameAfterPostDraw) {
    ErrorTrap trap;
    Add(0, 0);
    const int32_t surface = GR_Surface_Create(16, 16, -1);
    m_action = [&](CInstance*) {
        if (g_runs.back().number == kDraw) GR_Surface_SetTarget(0, surface);
    };
    Frame();
    EXPECT_TRUE(trap.Says("Unbalanced surface stack. You MUST use surface_reset_target() for each set."));
    EXPECT_EQ(Numbers(), (std::vector<int32_t>{kPre, kBegin, kDraw, kEnd, kPost}));
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    GR_Surface_Free(surface, false);
}

TEST(AppSurfacePlacement, KeepAspectLettersOrPillarsTheSurface) {
    struct Case {
        float sw, sh, w, h;
        bool keep;
        float rect[4];
    };
    const Case cases[] = {
        {1024, 768, 1920, 1080, true, {240, 0, 1440, 1080}},
        {1920, 1080, 1024, 768, true, {0, 96, 1024, 576}},
        {1280, 720, 1920, 1080, true, {0, 0, 1920, 1080}},
        {1024, 768, 1920, 1080, false, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        float rect[4];
        AppSurfaceTargetRect(c.sw, c.sh, 0, 0, c.w, c.h, c.keep, rect);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(rect[k], c.rect[k]) << c.sw << "x" << c.sh << " " << k;
    }
}

// A window position through the GUI inverse.
std::pair<float, float> ToGui(const GuiTransform& t, float x, float y) {
    const float* m = t.inverse;
    return {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
}

TEST(GuiTransform, TheGuiSizeScalesOntoTheApplicationSurfaceRectangle) {
    GuiSettings gui;
    gui.width = 480;
    gui.height = 270;
    // A 1920 x 1080 rectangle filling the window: scale 4.
    GuiTransform t = ComputeGUITransform(1920, 1080, 1920, 1080, gui);
    EXPECT_FLOAT_EQ(t.scaleX, 4.0f);
    EXPECT_FLOAT_EQ(t.scaleY, 4.0f);
    EXPECT_EQ(ToGui(t, 0, 0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(ToGui(t, 1920, 1080), std::make_pair(480.0f, 270.0f));
    // GUI (0, 0) through the view matrix lands on the rectangle's corner
    // (centred coordinates).
    EXPECT_FLOAT_EQ(t.matrix[12], -960.0f);
    EXPECT_FLOAT_EQ(t.matrix[13], -540.0f);
    // A pillar-boxed 1440 x 1080 rectangle: GUI (0, 0) is at window (240, 0).
    t = ComputeGUITransform(1920, 1080, 1440, 1080, gui);
    EXPECT_FLOAT_EQ(t.scaleX, 3.0f);
    EXPECT_EQ(ToGui(t, 240, 0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(ToGui(t, 1680, 1080), std::make_pair(480.0f, 270.0f));
    // No GUI size: one GUI pixel to a window pixel.
    t = ComputeGUITransform(1920, 1080, 1920, 1080, GuiSettings{});
    EXPECT_FLOAT_EQ(t.scaleX, 1.0f);
    EXPECT_EQ(ToGui(t, 100, 50), std::make_pair(100.0f, 50.0f));
}

TEST(GuiTransform, MaximiseTakesItsScalesAndOffsets) {
    GuiSettings gui;
    gui.maximise = true;
    gui.maximiseScaleX = 2;
    gui.maximiseScaleY = 3;
    gui.maximiseOffsetX = 10;
    GuiTransform t = ComputeGUITransform(800, 600, 640, 480, gui);
    EXPECT_FLOAT_EQ(t.offsetX, -390.0f);
    EXPECT_FLOAT_EQ(t.offsetY, -300.0f);
    EXPECT_EQ(ToGui(t, 10, 0), std::make_pair(0.0f, 0.0f));
}

}  // namespace
