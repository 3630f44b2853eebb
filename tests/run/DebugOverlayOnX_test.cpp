// The debug overlay of a game run by the real program: its frame-rate
// summary at shut-down, and under Xvfb its bars, frame-rate line and menu,
// opened and closed by taps.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/PythonPeer.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using script::Call;
using script::Do;

constexpr int kWidth = 320, kHeight = 240;

// A window of the room's size on a room holding one instance of one object
// with the given create and step code.
struct OneInstanceGame {
    int width, height;
    const char* object;
    const char* room;
    std::string create, step;
    int speed = RoomRecord{}.speed;
    bool audio = false;  // the audio engine on
    std::vector<SpriteRecord> sprites = {};  // the object shows sprite 0 when given
    std::vector<RoomInstancePlacement> placed = {{0, 0, 0, 100001}};
};

std::vector<uint8_t> Written(const OneInstanceGame& shape) {
    WrittenGame game;
    game.header.windowWidth = shape.width;
    game.header.windowHeight = shape.height;
    if (shape.audio) {
        game.options = OptionsRecord{};
        game.options->flags = 0x4;
    }
    game.sprites = shape.sprites;
    WrittenObject object;
    object.record.name = shape.object;
    if (!shape.sprites.empty()) object.record.spriteWord = 0;
    object.record.visible = shape.sprites.empty();  // the sprites are masks only
    object.events = {{0, 0, shape.create}, {3, 0, shape.step}};
    game.objects = {object};
    RoomRecord room;
    room.name = shape.room;
    room.width = shape.width;
    room.height = shape.height;
    room.speed = shape.speed;
    room.instances = shape.placed;
    game.rooms = {room};
    game.header.lastInstanceId = shape.placed.back().id;
    return game.Write();
}

std::string EndOnRightClick() {
    return Call("mouse_check_button_released", {"2"}) + "push.d 0.5\nset.d.v gt\nbf stay\n" + Do("game_end", {}) +
           "stay:\n";
}

// Prints "released" for each release of the left button the game sees (the
// overlay reads the same input each frame).
std::string ReportLeftReleases() {
    return Call("mouse_check_button_released", {"1"}) + "push.d 0.5\nset.d.v gt\nbf unreleased\n" +
           PrintLine("released", {}) + "unreleased:\n";
}

// A room at 60 steps a second whose one object turns the overlay on and
// ends the game after `lastStep` steps, or (lastStep 0) on a right click,
// reporting its left clicks.
std::vector<uint8_t> OverlayGame(int lastStep) {
    return Written({.width = kWidth,
                    .height = kHeight,
                    .object = "oShower",
                    .room = "rmOverlay",
                    .create = "push.d 0\npop.v.d self steps\n" + Do("show_debug_overlay", {"1"}),
                    .step = lastStep > 0 ? CountStepsAndEndAt(lastStep) : ReportLeftReleases() + EndOnRightClick(),
                    .speed = 60});
}

// The three numbers after the summary's heading (the release console's
// lines go to the -debugoutput file).
std::vector<std::string> Summary(const std::string& output) {
    const std::string heading = "minFPS, maxFPS, avgFPS\n";
    const size_t at = output.rfind(heading);
    if (at == std::string::npos) return {};
    std::stringstream numbers(output.substr(at + heading.size()));
    std::string line;
    std::getline(numbers, line);
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field.substr(field.find_first_not_of(' ')));
    return fields;
}

// A game that ends before any frame is counted (in its first frame, or
// within the warm-up) has no rates to show: zeros, not the extremes the
// minimum and maximum start from.
TEST(DebugOverlay, ASummaryBeforeTheCountingStartsShowsZeros) {
    for (int lastStep : {1, 20}) {
        SCOPED_TRACE(lastStep);
        GameFolder folder;
        const GameFolder::Result run = folder.Run(OverlayGame(lastStep), "-debugoutput release.txt");
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
        const std::string printed = folder.Read("release.txt");
        EXPECT_EQ(Summary(printed), (std::vector<std::string>{"0", "0", "0"})) << printed;
    }
}

TEST(DebugOverlay, ASummaryAfterAHundredFramesHoldsTheirRates) {
    GameFolder folder;
    const GameFolder::Result run = folder.Run(OverlayGame(140), "-debugoutput release.txt");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    const std::string printed = folder.Read("release.txt");
    const std::vector<std::string> fields = Summary(printed);
    ASSERT_EQ(fields.size(), 3u) << printed;
    const int minimum = std::stoi(fields[0]), maximum = std::stoi(fields[1]), average = std::stoi(fields[2]);
    EXPECT_GT(minimum, 0);
    EXPECT_LE(minimum, maximum);
    EXPECT_GE(average, minimum / 2);  // the first pass halves the start value's share
    EXPECT_LE(average, maximum);
}

int CountNear(Display* display, int left, int top, int x0, int y0, int width, int height, uint32_t colour) {
    int count = 0;
    for (int y = y0; y < y0 + height; ++y)
        for (int x = x0; x < x0 + width; ++x) count += xrun::Near(xrun::ScreenPixel(display, left + x, top + y), colour);
    return count;
}

void Click(Display* display, int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

int Count(const std::string& text, const std::string& word) {
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

// A left click the game has seen: its release is reported before the next.
void ClickSeen(const GameFolder& folder, Display* display, int x, int y) {
    const int before = Count(folder.Read("out.txt"), "released\n");
    Click(display, x, y);
    xrun::WaitFor([&] { return Count(folder.Read("out.txt"), "released\n") > before; });
}

// Cells of the 10 x 10 grid that open the menu, in order.
const std::pair<int, int> kOpenTaps[] = {{0, 0}, {9, 0}, {0, 9}, {9, 9}, {0, 0}, {9, 0}, {0, 9}};
// Cells that unlock the menu's switches, in order.
const std::pair<int, int> kUnlockTaps[] = {{9, 9}, {0, 9}, {9, 0}, {0, 0}, {9, 9}, {0, 9}, {9, 0}, {0, 0}};

TEST(DebugOverlayOnX, ShowsItsBarsAndLineAndItsMenuOpensSwitchesAndClosesByTaps) {
    if (xrun::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    constexpr uint32_t kWhite = 0xFFFFFF, kRoom = 0xC0C0C0, kBand = 0x303030;
    bool bars = false, line = false, opened = false, switchedOff = false, closed = false;
    GameFolder folder;
    const xrun::RunResult run = xrun::RunOnX(
        folder, OverlayGame(0),
        [&](Display* display, int left, int top) {
            // Ticks at a half and three quarters of the width above the bars
            // (the line covers the first), and a marker's bar from the left
            // edge at y 15.
            bars = xrun::ShowsAt(display, left, top, {{kWidth / 2, 9}, {kWidth * 3 / 4, 9}}, kWhite) &&
                   !xrun::Near(xrun::ScreenPixel(display, left + 2, top + 15), kRoom);
            line = CountNear(display, left, top, 0, 0, 60, 14, kWhite) > 10;
            if (!bars || !line) return false;
            for (const auto& [cellX, cellY] : kOpenTaps)
                ClickSeen(folder, display, left + cellX * 32 + 16, top + cellY * 24 + 12);
            opened = xrun::WaitFor([&] { return xrun::ShowsAt(display, left, top, {{kWidth / 2, 90}}, kBand); });
            // Unlocked, the FPS switch turns the bars and ticks off.
            for (const auto& [cellX, cellY] : kUnlockTaps)
                ClickSeen(folder, display, left + cellX * 32 + 16, top + cellY * 24 + 12);
            ClickSeen(folder, display, left + 40, top + 18);
            switchedOff = xrun::WaitFor([&] {
                return !xrun::ShowsAt(display, left, top, {{kWidth / 2, 9}}, kWhite) &&
                       !xrun::ShowsAt(display, left, top, {{kWidth * 3 / 4, 9}}, kWhite);
            });
            ClickSeen(folder, display, left + kWidth - 50, top + 88);  // CLOSE
            closed = xrun::WaitFor([&] { return xrun::ShowsAt(display, left, top, {{kWidth / 2, 90}}, kRoom); });
            Click(display, left + 100, top + 150, 3);  // ends the game
            return true;
        },
        kWidth, kHeight);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(bars) << "no timing bars";
    EXPECT_TRUE(line) << "no frame-rate line";
    EXPECT_TRUE(opened) << "the taps did not open the menu";
    EXPECT_TRUE(switchedOff) << "the unlocked FPS switch left the bars on";
    EXPECT_TRUE(closed) << "CLOSE did not close the menu";
}

// A wide room (the table's bars start far right) that loops a silent buffer
// sound and shows only the audio source table; a right click ends it.
constexpr int kAudioWidth = 600, kAudioHeight = 200;
std::vector<uint8_t> AudioTableGame() {
    const std::string create = script::Set("self.data", "buffer_create", {"32000", "0", "1"}) +
                               script::Set("self.sound", "audio_create_buffer_sound",
                                           {"self.data", "4", "16000", "0", "32000", "0"}) +
                               script::Set("self.voice", "audio_play_sound", {"self.sound", "0", "1"}) +
                               Do("audio_debug", {"1"}) +
                               PrintLine("sound", {script::Push("self.sound"), script::Push("self.voice")});
    return Written({.width = kAudioWidth,
                    .height = kAudioHeight,
                    .object = "oPlayer",
                    .room = "rmAudioTable",
                    .create = create,
                    .step = EndOnRightClick(),
                    .audio = true});
}

TEST(DebugOverlayOnX, ThePlayingSourceHasARowWithItsQueuedBufferBar) {
    if (xrun::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    constexpr uint32_t kWhite = 0xFFFFFF;
    int texts = 0, bar = 0, above = 0;
    GameFolder folder;
    const xrun::RunResult run = xrun::RunOnX(
        folder, AudioTableGame(),
        [&](Display* display, int left, int top) {
            // The row appears once the sound plays: its text and its bar,
            // which a loaded machine may draw on different frames.
            xrun::WaitFor([&] {
                texts = CountNear(display, left, top, 8, 98, 60, 12, kWhite);
                bar = CountNear(display, left, top, 150, 101, 450, 6, kWhite);
                above = CountNear(display, left, top, 0, 0, kAudioWidth, 90, kWhite);
                return texts > 10 && bar > 300;
            });
            Click(display, left + 100, top + 150, 3);
            return true;
        },
        kAudioWidth, kAudioHeight);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(texts, 10) << "no source row: " << run.output;
    EXPECT_GT(bar, 300) << "no bar for the queued buffer";
    EXPECT_EQ(above, 0) << "the audio flag alone shows neither bars nor the frame-rate line";
}

// Picking while paused: kvdebug pauses the game (nothing picked yet), a
// click on the second of two 32 x 32 boxes picks it, a click beside both picks none, and the game
// runs on once kvdebug lets it go (a right click then ends it). The shell
// feeds kvdebug its commands as the clicks are made.
TEST(DebuggerPickOnX, AClickWhilePausedPicksTheInstanceUnderThePointer) {
    if (xrun::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    const int port = FreePort();
    const SpriteRecord box{.name = "sBox", .width = 32, .height = 32, .bboxRight = 31, .bboxBottom = 31,
                           .precise = false, .pageEntryOffsets = {0}, .masks = {std::vector<uint8_t>(32 * 32, 1)}};
    const std::vector<uint8_t> image = Written({.width = kWidth,
                                                .height = kHeight,
                                                .object = "oBox",
                                                .room = "rmBoxes",
                                                .create = "",
                                                .step = EndOnRightClick(),
                                                .speed = 60,
                                                .sprites = {box},
                                                .placed = {{40, 40, 0, 100001}, {200, 100, 0, 100002}}});
    // The first pick's answer shows the pause has been taken.
    const std::string commands = "{ echo pause; echo pick; until grep -q picked kvdebug.txt; do sleep 0.1; done; "
                                 "touch paused; until [ -f clicked1 ]; do sleep 0.1; done; "
                                 "sleep 0.5; echo pick; sleep 0.5; touch picked1; until [ -f clicked2 ]; do sleep 0.1; "
                                 "done; sleep 0.5; echo pick; echo continue; sleep 0.5; touch done; }";
    const std::string kvdebug = "cd '" + folder.Path().string() + "' && " + commands + " | " +
                                KvdebugOnceListening(port, ">kvdebug.txt 2>&1") + " &";
    ASSERT_EQ(std::system(kvdebug.c_str()), 0);
    auto waitForFile = [&](const char* name) {
        for (int tries = 0; tries < 300 && !std::filesystem::exists(folder / name); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::filesystem::exists(folder / name);
    };
    bool steps = false;
    const xrun::RunResult run = xrun::RunOnX(
        folder, image,
        [&](Display* display, int left, int top) {
            steps = waitForFile("paused");
            Click(display, left + 216, top + 116);
            std::ofstream(folder / "clicked1");
            steps = steps && waitForFile("picked1");
            Click(display, left + 120, top + 200);
            std::ofstream(folder / "clicked2");
            steps = steps && waitForFile("done");
            Click(display, left + 100, top + 150, 3);
            return true;
        },
        kWidth, kHeight, {"-debugger", std::to_string(port)});
    const std::string session = folder.Read("kvdebug.txt");
    EXPECT_TRUE(steps) << session;
    EXPECT_EQ(run.exitCode, 0) << run.output << session;
    EXPECT_EQ(session, "picked nothing\npicked instance 100002\npicked nothing\n") << run.output;
}

}  // namespace

namespace {

// A game that puts UTF-8 text on the clipboard, reads it back, then empties
// the clipboard with an empty text.
std::vector<uint8_t> ClipboardGame() {
    WrittenGame game;
    game.header.windowWidth = kWidth;
    game.header.windowHeight = kHeight;
    WrittenObject user;
    user.record.name = "oClipboard";
    const std::string text = "\"h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80\"";
    const std::string code = Do("clipboard_set_text", {text}) +
                             PrintLine("clip", {Call("clipboard_has_text", {}), Call("clipboard_get_text", {})}) +
                             Do("clipboard_set_text", {"\"\""}) +
                             PrintLine("empty", {Call("clipboard_has_text", {}), Call("string_length",
                                                                                     {Call("clipboard_get_text", {})})});
    user.events = {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, CountStepsAndEndAt(3, code)}};
    game.objects = {user};
    RoomRecord room;
    room.name = "rmClipboard";
    room.width = kWidth;
    room.height = kHeight;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.header.lastInstanceId = 100001;
    return game.Write();
}

TEST(ClipboardOnX, TextRoundTripsAsUtf8AndAnEmptyTextEmptiesIt) {
    if (xrun::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    const xrun::RunResult run =
        xrun::RunOnX(folder, ClipboardGame(), [](Display*, int, int) { return true; }, kWidth, kHeight);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("clip 1 h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x98\x80\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("empty 0 0\n"), std::string::npos) << run.output;
}

}  // namespace
