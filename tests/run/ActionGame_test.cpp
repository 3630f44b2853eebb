// A game made of drag-and-drop actions, run by the real program through its
// three rooms: a ball moves and bounces off a wall, score, lives and health
// change between the rooms, a sound plays, and the last room draws two
// health bars whose colours show on the screen under Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WrittenGameOnX.h"

namespace {

using script::Call;
using script::Do;

constexpr int kRoomWidth = 320, kRoomHeight = 240;
// These are indexes into the object list in ActionGame, so both must keep the same order. The
// action arguments there also name the ball as a literal "0".
enum : int32_t { O_BALL, O_WALL, O_FIRST, O_SECOND, O_THIRD };
constexpr uint32_t kBoxSprite = 0;  // the ball and the wall are 8 x 8 boxes

// Each value is an expression that becomes its own push. The game then prints the tag and the
// values on one line, such as "room1 0 3 1", which ExpectTrace looks for.
std::string Print(const std::string& tag, const std::vector<std::string>& values) {
    std::vector<std::string> pushes;
    for (const std::string& value : values) pushes.push_back(script::Push(value));
    return PrintLine(tag, pushes);
}

// Starts the count of steps that AtStep keeps.
const std::string kStepsFromZero = "push.d 0\npop.v.d self steps\n";

// Counts the instance's steps and runs the code at step n.
std::string AtStep(int n, const std::string& code) {
    // The test is for equality, so the code runs on one step only and not on those after it. The
    // instance must have run kStepsFromZero in its create event. The label is the same in each
    // call, so use this once per event body.
    return "push.v self steps\npush.d 1\nadd.d.v\npop.v.v self steps\npush.v self steps\npush.d " +
           std::to_string(n) + "\nset.d.v eq\nbf notYet\n" + code + "notYet:\n";
}

// One second of a 440 Hz tone, 16-bit mono.
std::vector<uint8_t> ToneWave() {
    // As many samples as the rate gives one second: 22050 samples, 44100 data bytes.
    constexpr uint32_t kRate = 22050;
    std::vector<int16_t> samples(kRate);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(8000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> wave(44 + dataBytes);
    // The values are copied in the machine's byte order, which matches the little-endian WAVE
    // format only on a little-endian host.
    auto put32 = [&](size_t at, uint32_t v) { memcpy(&wave[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { memcpy(&wave[at], &v, 2); };
    memcpy(&wave[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + 44100 - 8 = 44136.
    put32(4, 36 + dataBytes);
    memcpy(&wave[8], "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 is plain PCM; the next field is the channel count.
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    // Bytes per second: 22050 samples of 2 bytes each, for one channel.
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(&wave[36], "data", 4);
    put32(40, dataBytes);
    memcpy(&wave[44], samples.data(), dataBytes);
    return wave;
}

// Bars of the last room: grey back with the red-yellow-green bar, and no
// back with bar index 12 (red).
constexpr int kBarLeft = 20, kBarRight = 120;
constexpr int kShadedTop = 20, kShadedBottom = 40, kPlainTop = 60, kPlainBottom = 80;
// Where the bars are read: their middles, in the filled half and in the back.
constexpr int kShadedY = (kShadedTop + kShadedBottom) / 2, kPlainY = (kPlainTop + kPlainBottom) / 2;
// At health 50 the fill of a bar from 20 to 120 ends at x = 70. The two points, 40 and 100, lie 30
// pixels to either side, well clear of that edge.
constexpr int kFilledX = kBarLeft + 20, kEmptyX = kBarRight - 20;

// The last room ends the game after `lastStep` steps.
std::vector<uint8_t> ActionGame(int lastStep) {
    ImageWriter w;
    HeaderRecord header;
    // The same version goes to FinishWrittenGame below, so the header and the code agree.
    header.bytecodeVersion = 16;
    // The highest id placed in the three rooms; raise it when adding an instance with a higher
    // one.
    header.lastInstanceId = 100005;
    header.roomOrder = {0, 1, 2};
    header.windowWidth = kRoomWidth;
    header.windowHeight = kRoomHeight;
    WriteChunk_GEN8(w, header);
    OptionsRecord options;
    options.flags = 0x4;  // the audio engine
    WriteChunk_OPTN(w, options);
    // The box edges are inclusive, so 8 pixels run from 0 to 7, and the mask has one byte for each
    // of the 64 pixels.
    WriteChunk_SPRT(w,
                    {{.name = "sBox", .width = 8, .height = 8, .bboxRight = 7, .bboxBottom = 7, .precise = false,
                      .pageEntryOffsets = {0}, .masks = {std::vector<uint8_t>(64, 1)}}},
                    false);
    SoundRecord tone;
    tone.name = "sndTone";
    tone.audioIndex = 0;
    WriteChunk_SOND(w, {tone});
    WriteChunk_AGRP(w, {"audiogroup_default"});
    WriteChunk_AUDO(w, {ToneWave()});

    // The sound starts before the print asks whether it is playing, which gives the final 1 in
    // "room1 0 3 1".
    const std::string first =
        kStepsFromZero + Do("action_set_score", {"0"}) + Do("action_set_life", {"3"}) + Do("action_sound", {"0", "0"}) +
        Print("room1", {"self.score", "self.lives", Call("action_if_sound", {"0"})});
    // While the relative switch is on, the score action adds: 0 + 10 = 10. It is switched off
    // again so that later actions set absolute values.
    const std::string toSecond = Do("action_set_relative", {"1"}) + Do("action_set_score", {"10"}) +
                                 Do("action_set_relative", {"0"}) + Do("action_next_room", {});
    // Lives go from 3 to 2 by the relative -1. The count of balls is 1, the one created here,
    // since the first room's ball is not persistent.
    const std::string second = kStepsFromZero + Do("action_set_relative", {"1"}) + Do("action_create_object", {"0", "10", "20"}) +
                               Do("action_set_life", {"-1"}) + Do("action_set_relative", {"0"}) +
                               Print("room2", {"self.score", "self.lives", Call("instance_number", {"0"})});
    const std::string bars =
        Do("action_draw_health", {std::to_string(kBarLeft), std::to_string(kShadedTop), std::to_string(kBarRight),
                                  std::to_string(kShadedBottom), "2", "0"}) +
        Do("action_draw_health", {std::to_string(kBarLeft), std::to_string(kPlainTop), std::to_string(kBarRight),
                                  std::to_string(kPlainBottom), "0", "12"});
    // The ball's right side starts 32 pixels from the wall, eight steps at speed 4. It has
    // therefore turned back before the room changes at step 12, and its event at the room's end
    // prints -4.
    std::vector<ScriptedObject> objects = {
        {"oBall",
         false,
         {{0, 0, Do("action_move", {"\"000001000\"", "4"})},
          {3, 0, Do("action_bounce", {"0", "0"})},
          {7, 5, Print("ball", {"self.hspeed"})}},
         kBoxSprite},
        {"oWall", false, {}, kBoxSprite, true},
        {"oFirst", false, {{0, 0, first}, {3, 0, AtStep(12, toSecond)}}},
        {"oSecond", false, {{0, 0, second}, {3, 0, AtStep(3, Do("action_next_room", {}))}}},
        {"oThird",
         true,
         {{0, 0,
           kStepsFromZero + Do("action_set_health", {"50"}) + Print("room3", {"self.score", "self.lives", "self.health"})},
          {3, 0, AtStep(lastStep, Do("action_end_game", {}))},
          {8, 0, bars}}},
    };
    // No colour is set, so the rooms keep the record's default, which the screen test expects as
    // kRoomColour.
    const auto room = [](const char* name, std::vector<RoomInstancePlacement> instances) {
        RoomRecord r;
        r.name = name;
        r.width = kRoomWidth;
        r.height = kRoomHeight;
        r.instances = std::move(instances);
        return r;
    };
    const std::vector<RoomRecord> rooms = {
        room("rmFirst", {{100, 100, O_BALL, 100001}, {140, 100, O_WALL, 100002}, {0, 0, O_FIRST, 100003}}),
        room("rmSecond", {{50, 50, O_SECOND, 100004}}),
        room("rmThird", {{0, 0, O_THIRD, 100005}}),
    };
    // The built-in variables that the code names are declared here; `steps` is an ordinary
    // instance variable and is not listed.
    return FinishWrittenGame(w, header.bytecodeVersion, objects, rooms,
                             {{"score", WRITTEN_BUILTIN}, {"lives", WRITTEN_BUILTIN}, {"health", WRITTEN_BUILTIN},
                              {"hspeed", WRITTEN_BUILTIN}});
}

const std::vector<std::string> kTrace = {"room1 0 3 1", "ball -4", "room2 10 2 1", "room3 10 2 50"};

// Each search starts after the line found before it, so the order counts, but other lines may
// stand between, such as one from the second room's ball. The newline in the search keeps "room2
// 10 2 1" from matching a longer last number.
void ExpectTrace(const std::string& output) {
    size_t at = 0;
    for (const std::string& line : kTrace) {
        const size_t found = output.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << output;
        at = found + line.size();
    }
}

TEST(ActionGame, PlaysItsThreeRoomsHeadless) {
    GameFolder folder;
    // OpenAL's null driver lets the sound count as playing on a machine without an audio device.
    const GameFolder::Result run = folder.Run(ActionGame(5), "", "ALSOFT_DRIVERS=null");
    ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
    ExpectTrace(run.output);
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

TEST(ActionGame, HealthBarsShowTheirTablesColours) {
    if (xrun::FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs it)";
    GameFolder folder;
    constexpr uint32_t kYellow = 0xFFFF00, kGrey = 0x808080, kRed = 0xFF0000, kRoomColour = 0xC0C0C0;
    // The last room runs for 90 steps here instead of 5, to leave time for the bars to be seen on
    // the screen.
    const xrun::RunResult run = xrun::RunOnX(
        folder, ActionGame(90),
        [&](Display* display, int left, int top) {
            // Health 50: the left half is filled, the right shows the back.
            return xrun::ShowsAt(display, left, top, {{kFilledX, kShadedY}}, kYellow) &&
                   xrun::ShowsAt(display, left, top, {{kEmptyX, kShadedY}}, kGrey) &&
                   xrun::ShowsAt(display, left, top, {{kFilledX, kPlainY}}, kRed) &&
                   xrun::ShowsAt(display, left, top, {{kEmptyX, kPlainY}}, kRoomColour);
        },
        kRoomWidth, kRoomHeight);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.shown) << "the bars did not show their colours";
    ExpectTrace(run.output);
}

}  // namespace
