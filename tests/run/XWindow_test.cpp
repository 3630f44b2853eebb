// The program carrying the built-in game, in a real window on an X server of
// its own (Xvfb): the title screen shows in the window, the full-screen
// toggle covers the whole screen with it and a second press brings the
// window back, and Quit ends the program with exit code 0. The screen is
// read from the server, the mouse driven through its test extension, and
// the test plays the window manager's part in switching to full screen.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/XServer.h"

namespace {

using namespace xrun;

constexpr int SCREEN_WIDTH = 1920, SCREEN_HEIGHT = 1080;  // twice the room: full screen scales by 2
constexpr int ROOM_WIDTH = 960, ROOM_HEIGHT = 540;

// The window manager's part of the full-screen protocol, which a bare X
// server lacks: a client asking (through _NET_WM_STATE) to add full screen
// has its window put over the whole screen, and asking to remove it, put
// back where it was. One that does not answer only notes the requests, as a
// bare server would ignore them.
class FullScreenManager {
public:
    explicit FullScreenManager(Display* display, bool answers = true) : m_display(display), m_answers(answers) {
        m_state = XInternAtom(display, "_NET_WM_STATE", False);
        m_fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    // Answers the requests that have arrived.
    void Serve() {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            const XClientMessageEvent& request = event.xclient;
            if (event.type != ClientMessage || request.message_type != m_state) continue;
            if (Atom(request.data.l[1]) != m_fullScreen && Atom(request.data.l[2]) != m_fullScreen) continue;
            const bool isFull = m_saved.window == request.window;
            const long action = request.data.l[0];  // 0 remove, 1 add, 2 toggle
            const bool full = action == 1 || (action == 2 && !isFull);
            requests += full ? 1 : 0;
            if (!m_answers) continue;
            if (full && !isFull) {
                XWindowAttributes attributes;
                XGetWindowAttributes(m_display, request.window, &attributes);
                m_saved = {request.window, attributes.x, attributes.y, attributes.width, attributes.height};
                XMoveResizeWindow(m_display, request.window, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
                XRaiseWindow(m_display, request.window);
            } else if (!full && isFull) {
                XMoveResizeWindow(m_display, request.window, m_saved.x, m_saved.y, m_saved.width, m_saved.height);
                m_saved = {};
            }
            XChangeProperty(m_display, request.window, m_state, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&m_fullScreen), full ? 1 : 0);
            XSync(m_display, False);
        }
    }

    int requests = 0;  // to add full screen

private:
    struct Placement {
        Window window = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    Display* m_display;
    bool m_answers;
    Atom m_state, m_fullScreen;
    Placement m_saved;
};

// The viewable top-level window of the room's size: its top-left corner on
// the screen (and the window itself).
bool FindGameWindow(Display* display, int* x, int* y, Window* window = nullptr) {
    return FindWindowOfSize(display, ROOM_WIDTH, ROOM_HEIGHT, x, y, window);
}

// Places on the title screen and the colours the title room draws there:
// the sky of the background at the top right, the cream of the how-to-play
// picture, and the plates of the music and full-screen toggles (green for
// on; the full-screen toggle shows its "on" picture while windowed).
struct Sample {
    const char* what;
    int x, y;
    uint32_t colour;
};
constexpr uint32_t SKY = 0x83D5FA, CREAM = 0xFFF8E1, ON_PLATE = 0x66BB6A, OFF_PLATE = 0x90A4AE;
const Sample TITLE[] = {{"sky", 940, 10, SKY},
                        {"how to play", 420, 240, CREAM},
                        {"music toggle", 38, 401, ON_PLATE},
                        {"full-screen toggle", 140, 401, ON_PLATE}};
constexpr int FULL_SCREEN_TOGGLE_X = 136 + 19, FULL_SCREEN_TOGGLE_Y = 382 + 19;
constexpr int START_X = 110, START_Y = 460, QUIT_X = 294, QUIT_Y = 460;
// The hunger bar's frame in the game room, left of its track.
constexpr int HUNGER_FRAME_X = 600, HUNGER_FRAME_Y = 515;
constexpr uint32_t HUNGER_FRAME = 0x263238;

// The samples that do not match, as "what: found colour" lines; the room's
// point (x, y) shows at (left + x * scale, top + y * scale).
std::string Mismatches(Display* display, const std::vector<Sample>& samples, int left, int top, int scale) {
    std::string out;
    for (const Sample& s : samples) {
        const uint32_t pixel = ScreenPixel(display, left + s.x * scale, top + s.y * scale);
        if (Near(pixel, s.colour)) continue;
        char line[96];
        snprintf(line, sizeof line, "%s: %06X, not %06X\n", s.what, pixel, s.colour);
        out += line;
    }
    return out;
}

// A click held for `hold`; a zero hold is what xdotool sends: the press and
// the release within a millisecond, between two steps of the game.
void Click(Display* display, int x, int y, std::chrono::milliseconds hold = std::chrono::milliseconds(200)) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the game sees the pointer arrive first
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(hold);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}
constexpr std::chrono::milliseconds QUICK{0};

// The game started on an X server of its own; the title screen shown in
// its window, at (left, top) on the screen.
class GameOnX : public ::testing::Test {
protected:
    // Skips the test when there is no Xvfb; false when the title never
    // showed (the test then says why).
    bool StartGame() {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) return false;
        if (!server.Start(xvfb, SCREEN_WIDTH, SCREEN_HEIGHT)) return false;
        display = server.connection;
        int xtestEvent, xtestError, major, minor;
        if (!XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) return false;
        // The sanitizer's leak check would judge the GL driver's own
        // allocations at exit; what is checked here is the exit code.
        game = Spawn(KORVANE_BINARY, {},
                     EnvironmentWith({{"DISPLAY", server.name},
                                      {"SDL_VIDEODRIVER", "x11"},
                                      {"ALSOFT_DRIVERS", "null"},
                                      {"ASAN_OPTIONS", "detect_leaks=0"}}));
        if (game <= 0) return false;
        return TitleInWindow();
    }
    ~GameOnX() override {
        if (game > 0 && waitpid(game, nullptr, WNOHANG) == 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
    }

    // Waits for the condition, answering full-screen requests meanwhile
    // when the test plays the window manager.
    bool Until(const std::function<bool()>& condition) {
        return WaitFor([&] {
            if (manager) manager->Serve();
            return condition();
        });
    }
    // The title screen in a window of the room's size; sets left and top.
    bool TitleInWindow() {
        return Until([&] {
            if (!FindGameWindow(display, &left, &top, &window)) return false;
            wrong = Mismatches(display, title, left, top, 1);
            return wrong.empty();
        });
    }
    int ExitCodeOfGame() {
        const int code = ExitCode(game);
        game = -1;
        return code;
    }

    XServer server;
    Display* display = nullptr;
    std::unique_ptr<FullScreenManager> manager;
    pid_t game = -1;
    const std::vector<Sample> title{std::begin(TITLE), std::end(TITLE)};
    int left = 0, top = 0;
    Window window = 0;
    std::string wrong;
};

TEST_F(GameOnX, ShowsTheTitleGoesFullScreenAndBackAndQuits) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    const bool shown = StartGame();
    manager = std::make_unique<FullScreenManager>(display);
    EXPECT_TRUE(shown) << "the title screen did not show in its window:\n" << wrong;

    if (shown) {
        // Full screen: the room fills the screen at twice its size, and the
        // toggle offers the way back.
        Click(display, left + FULL_SCREEN_TOGGLE_X, top + FULL_SCREEN_TOGGLE_Y);
        std::vector<Sample> full = title;
        full.back().colour = OFF_PLATE;
        full.push_back({"sky at the screen's corner", 2, 2, SKY});
        const bool covered = Until([&] {
            wrong = Mismatches(display, full, 0, 0, 2);
            return wrong.empty();
        });
        EXPECT_TRUE(covered) << "the full-screen title did not show:\n" << wrong;

        Click(display, FULL_SCREEN_TOGGLE_X * 2, FULL_SCREEN_TOGGLE_Y * 2);
        const bool back = Until([&] {
            if (!TitleInWindow()) return false;
            // Outside the window the screen is the server's again.
            return !Near(ScreenPixel(display, left - 2, top - 2), SKY);
        });
        EXPECT_TRUE(back) << "the window did not come back with the title screen:\n" << wrong;
    }

    FindGameWindow(display, &left, &top);
    Click(display, left + QUIT_X, top + QUIT_Y);
    EXPECT_EQ(ExitCodeOfGame(), 0);
}

// The window's title names the game, and a click whose press and release
// come within a millisecond (xdotool's) on Start starts it: the title's
// how-to-play picture gives way to the game room.
TEST_F(GameOnX, TheCaptionNamesTheGameAndAQuickClickOnStartStartsIt) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(StartGame()) << "the title screen did not show in its window:\n" << wrong;
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, window, &name) && name);
    EXPECT_STREQ(name, "Lizard Lunch");
    XFree(name);

    Click(display, left + START_X, top + START_Y, QUICK);
    const Sample howToPlay = title[1];
    const bool started = Until([&] {
        return !Near(ScreenPixel(display, left + howToPlay.x, top + howToPlay.y), howToPlay.colour) &&
               Near(ScreenPixel(display, left + HUNGER_FRAME_X, top + HUNGER_FRAME_Y), HUNGER_FRAME, 24);
    });
    EXPECT_TRUE(started) << "a quick click on Start did not start the game";
}

// Without a window manager a full-screen window keeps its size: the game
// draws into the window as it is and reads the mouse by it, so Quit, clicked
// where it shows, ends the game.
TEST_F(GameOnX, OnABareServerQuitStillWorksAfterTheSwitchToFullScreen) {
    if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    ASSERT_TRUE(StartGame()) << "the title screen did not show in its window:\n" << wrong;
    manager = std::make_unique<FullScreenManager>(display, false);
    Click(display, left + FULL_SCREEN_TOGGLE_X, top + FULL_SCREEN_TOGGLE_Y, QUICK);
    ASSERT_TRUE(Until([&] { return manager->requests > 0; })) << "the game did not ask for full screen";
    // Once asked, SDL waits a moment for a window manager and then puts the
    // pointer back where it last saw it; the click comes after that.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<Sample> switched = title;
    switched.back().colour = OFF_PLATE;
    const bool drawn = Until([&] {
        if (!FindGameWindow(display, &left, &top)) return false;
        wrong = Mismatches(display, switched, left, top, 1);
        return wrong.empty();
    });
    EXPECT_TRUE(drawn) << "the title did not show whole in the unchanged window:\n" << wrong;

    Click(display, left + QUIT_X, top + QUIT_Y, QUICK);
    EXPECT_EQ(ExitCodeOfGame(), 0);
}

}  // namespace
