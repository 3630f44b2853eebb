/*
 * Checks how window positions become room positions, and back, through room views and the
 * application surface's boxes. The fixture puts its own CRoom in g_pCurrentRoom; tests set the
 * client size with Client, lay out views with View and compare the mapped integers. The last test
 * sends real SDL motion events through PumpMessages and IO_Update, so the whole path from event to
 * room position is covered. All of it rests on globals, which SetUp and TearDown put back.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "base/RunFlags.h"
#include "host/Window.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "world/room/Room_Draw.h"
#include "window/Input.h"
#include "window/GameWindow.h"
#include "window/Window_View.h"

namespace {

class WindowViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Window = WindowState{};
        g_WindowSurface = WindowSurfaceGeometry{};
        Window_InitViewRects();
        m_savedRoom = g_pCurrentRoom;
        m_savedVersion2 = g_IsVersion2;
        // The flag is pinned to false so that the mappings do not depend on what an earlier test
        // left in it.
        g_IsVersion2 = false;
        g_pCurrentRoom = &m_room;
    }
    void TearDown() override {
        // m_room dies with the fixture, so the global pointer must go back to the saved room
        // before then.
        g_pCurrentRoom = m_savedRoom;
        g_IsVersion2 = m_savedVersion2;
        g_Window = WindowState{};
        g_WindowSurface = WindowSurfaceGeometry{};
        Window_InitViewRects();
    }
    void Client(int32_t w, int32_t h) {
        g_Window.initialClientWidth = w;
        g_Window.initialClientHeight = h;
    }
    // Room view v shows the view rectangle in the port rectangle, and is drawn this frame.
    void View(int v, float x, float y, float w, float h, int px, int py, int pw, int ph, float angle = 0,
              int surface = -1) {
        RoomView& view = m_room.views[v];
        view.visible = 1;
        view.xview = x;
        view.yview = y;
        view.wview = w;
        view.hview = h;
        view.xport = px;
        view.yport = py;
        view.wport = pw;
        view.hport = ph;
        view.angle = angle;
        view.surfaceId = surface;
        // The rectangle is passed on last, once the view's fields are all filled in.
        Room_TellViewRect(v, view);
    }
    static std::pair<int32_t, int32_t> ToRoom(int32_t x, int32_t y) {
        // A value no case expects, so an output left unwritten shows up as a mismatch.
        int32_t rx = -999, ry = -999;
        Window_ToRoom(x, y, rx, ry);
        return {rx, ry};
    }

    CRoom m_room;
    CRoom* m_savedRoom = nullptr;
    bool m_savedVersion2 = false;
};

TEST_F(WindowViewTest, WithoutViewsTheWindowScalesToTheRoom) {
    Client(1024, 768);
    m_room.width = 512;
    m_room.height = 384;
    // The client is twice the room in both directions: 100 * 512 / 1024 = 50 and 50 * 384 / 768 =
    // 25.
    EXPECT_EQ(ToRoom(100, 50), std::make_pair(50, 25));
    g_pCurrentRoom = nullptr;  // no room: the window position itself
    EXPECT_EQ(ToRoom(100, 50), std::make_pair(100, 50));
    EXPECT_EQ(Window_ViewAtPosition(100, 50), -1);
}

TEST_F(WindowViewTest, ViewsMapTheirPortsToTheirRectangles) {
    Client(400, 200);
    struct Case {
        const char* what;
        float angle;
        int32_t wx, wy, rx, ry;
    };
    const Case cases[] = {
        {"port centre, unrotated", 0, 200, 100, 150, 75},
        {"port centre, rotated 90 degrees", 90, 200, 100, 150, 75},
        {"port corner, unrotated", 0, 0, 0, 50, 25},
        {"port corner, rotated 90 degrees", 90, 0, 0, 200, -25},
    };
    // Port to view is a scale of one half, so the centre (200, 100) gives 50 + 100 = 150 and 25 +
    // 50 = 75 at either angle. The corner lies (-100, -50) from that centre in room units; turned
    // by 90 degrees this becomes (50, -100), giving (200, -25).
    for (const Case& c : cases) {
        View(0, 50, 25, 200, 100, 0, 0, 400, 200, c.angle);
        int32_t rx = -1, ry = -1;
        Window_ViewToRoom(0, c.wx, c.wy, rx, ry);
        EXPECT_EQ(rx, c.rx) << c.what;
        EXPECT_EQ(ry, c.ry) << c.what;
        int32_t wx = -1, wy = -1;
        Window_RoomToWindow(0, (float)rx, (float)ry, wx, wy);  // and back
        EXPECT_EQ(wx, c.wx) << c.what;
        EXPECT_EQ(wy, c.wy) << c.what;
    }
}

TEST_F(WindowViewTest, TheHighestScreenViewHoldingThePositionWins) {
    Client(400, 400);
    View(0, 0, 0, 400, 400, 0, 0, 400, 400);
    View(1, 1000, 1000, 200, 200, 0, 0, 200, 200);
    // Both ports hold (100, 100), and view 1 maps it to 1000 + 100 = 1100. At (300, 300) view 1
    // would give 1300, past its right edge of 1200, so view 0 answers.
    EXPECT_EQ(ToRoom(100, 100), std::make_pair(1100, 1100));
    EXPECT_EQ(Window_ViewAtPosition(100, 100), 1);
    // Outside view 1's room area only view 0 holds the position.
    EXPECT_EQ(ToRoom(300, 300), std::make_pair(300, 300));
    EXPECT_EQ(Window_ViewAtPosition(300, 300), 0);
    // A view drawn to a surface never answers for the mouse.
    View(1, 1000, 1000, 200, 200, 0, 0, 200, 200, 0, 5);
    EXPECT_EQ(ToRoom(100, 100), std::make_pair(100, 100));
}

TEST_F(WindowViewTest, TheAppSurfaceIsPillarOrLetterBoxedWhenItKeepsItsAspect) {
    struct Case {
        int32_t w, h;
        float sw, sh;
        int32_t x1, y1, x2, y2;
    };
    const Case cases[] = {
        {800, 600, 400, 400, 100, 0, 700, 600},  // pillar-boxed
        {600, 800, 400, 400, 0, 100, 600, 700},  // letter-boxed
        {800, 600, 800, 600, 0, 0, 800, 600},
    };
    g_WindowSurface.keepAspect = true;
    // The scale is the smaller of the two ratios. For 800 by 600 over 400 by 400 that is 1.5, so
    // the picture is 600 wide and the bars are (800 - 600) / 2 = 100 each.
    for (const Case& c : cases) {
        Client(c.w, c.h);
        g_WindowSurface.surfaceWidth = c.sw;
        g_WindowSurface.surfaceHeight = c.sh;
        int32_t x1, y1, x2, y2;
        Window_GetAppSurfaceRect(x1, y1, x2, y2);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y1, c.y1);
        EXPECT_EQ(x2, c.x2);
        EXPECT_EQ(y2, c.y2);
    }
    g_WindowSurface.keepAspect = false;
    int32_t x1, y1, x2, y2;
    Window_GetAppSurfaceRect(x1, y1, x2, y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 800);
}

TEST_F(WindowViewTest, InjectedMouseMotionGivesTheRoomPositionThroughTheBoxes) {
    ASSERT_TRUE(Host_VideoStart());
    // Events and messages left by earlier tests are dropped, and one latch is spent, before the
    // motion is injected.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Host_ClearMessages();
    IO_Update();
    Client(800, 600);
    g_WindowSurface.keepAspect = true;
    g_WindowSurface.surfaceWidth = 400;
    g_WindowSurface.surfaceHeight = 400;
    m_room.width = m_room.height = 400;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 400;
    motion.motion.y = 300;
    SDL_PushEvent(&motion);
    PumpMessages();
    IO_Update();
    // The box starts at x 100 with scale 1.5: (400 - 100) / 1.5 = 200, and 300 / 1.5 = 200 with no
    // bar above.
    EXPECT_EQ(Window_DeviceRoomX(0), 200);
    EXPECT_EQ(Window_DeviceRoomY(0), 200);

    // Two views side by side in the surface: the right one answers.
    View(0, 0, 0, 200, 400, 0, 0, 200, 400);
    View(1, 1000, 0, 200, 400, 200, 0, 200, 400);
    motion.motion.x = 550;  // surface x 300
    SDL_PushEvent(&motion);
    PumpMessages();
    IO_Update();
    // Surface x 300 lies 100 into view 1's port, which starts at 200, so the room x is 1000 + 100.
    // The event's y is still 300 from the first motion.
    EXPECT_EQ(Window_DeviceRoomX(0), 1100);
    EXPECT_EQ(Window_DeviceRoomY(0), 200);
}

}  // namespace
