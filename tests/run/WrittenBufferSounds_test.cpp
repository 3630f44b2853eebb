// A written game run by the program reaches the buffer-sound, play-queue
// and recorder built-ins through the registry: the refusals a game meets
// without data or devices, a queue made and freed twice, and a queue of two
// tones loaded into buffers that plays through OpenAL Soft's wave output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/ScriptCalls.h"
#include "support/WaveSamples.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Push;
using script::Set;

// Item types and buffer ids are passed as text because the script helpers build assembly source
// from strings. The buffer-sound game creates no buffer at all, so id 7 names none there.
constexpr const char* kBufferS16 = "4";
constexpr const char* kNoBuffer = "7";

std::string ControlCreate() {
    // Both of these calls name a buffer that was never created, and both are expected to print -1.
    // The queue itself is real, so its first free prints 1 and the repeated free prints 0. The
    // recorder calls use the device count as an index, which is one past the last recorder, then
    // the count plus one, and finally stop recorder 0 without having started it.
    return PrintLine("refused", {Call("audio_create_buffer_sound", {kNoBuffer, kBufferS16, "16000", "0", "0", "0"})}) +
           Set("self.queue", "audio_create_play_queue", {kBufferS16, "16000", "1"}) +
           PrintLine("queue", {script::Push("self.queue"), Call("audio_queue_sound", {"self.queue", kNoBuffer, "0", "0"}),
                               Call("audio_free_play_queue", {"self.queue"}),
                               Call("audio_free_play_queue", {"self.queue"})}) +
           Set("self.recorders", "audio_get_recorder_count", {}) +
           PrintLine("recorder", {Call("audio_get_recorder_info", {"self.recorders"}),
                                  Call("audio_start_recording", {script::Push("self.recorders") + "push.d 1\nconv.d.v\nadd.v.v\n"}),
                                  Call("audio_stop_recording", {"0"})}) +
           "call.i game_end 0\npopz.v\n";
}

// A one-room game of the objects with the audio engine on; its one instance
// is of the first object.
std::vector<uint8_t> AudioGame(const std::vector<ScriptedObject>& objects, RoomRecord room,
                               const std::map<std::string, int32_t>& scopes = {}) {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, WRITTEN_AUDIO_ENGINE);
    // The room is taken by value, so this replaces any instances the caller set without changing
    // the caller's copy. The fields are x, y, object index and instance id, so index 0 selects the
    // first entry of the objects.
    room.instances = {{0, 0, 0, 100001}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, scopes);
}

std::vector<uint8_t> BufferSoundGame() {
    RoomRecord room;
    room.name = "rmSounds";
    return AudioGame({{"oControl", false, {{0, 0, ControlCreate()}}}}, room);
}

TEST(WrittenBufferSounds, TheBuiltInsAnswerAGameWithoutDataOrDevices) {
    GameFolder folder;
    // The null driver gives OpenAL Soft an output that plays to nothing, so the run does not
    // depend on the machine's sound hardware.
    const GameFolder::Result run = folder.Run(BufferSoundGame(), "", "ALSOFT_DRIVERS=null");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_NE(run.output.find("refused -1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("queue 200000 -1 1 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("recorder -1 -1 -1\n"), std::string::npos) << run.output;
}

// ---- A stream destroyed twice ----

// A stream made and played at creation, destroyed twice in that step; the
// third step, after the audio layer's ticks, destroys it once more.
std::vector<uint8_t> StreamGame() {
    // Both destroy calls sit in one Create event, so no audio tick can run between them. The steps
    // variable must be zeroed here, before the first Step event counts with it.
    const std::string create = Set("self.stream", "audio_create_stream", {"\"tone.ogg\""}) +
                               script::Do("audio_play_sound", {"self.stream", "1", "0"}) +
                               PrintLine("destroyed", {Push("self.stream"), Call("audio_destroy_stream", {"self.stream"}),
                                                       Call("audio_destroy_stream", {"self.stream"})}) +
                               "push.d 0\npop.v.d self steps\n";
    const std::string step = CountStepsAndEndAt(
        3, PrintLine("later", {Call("audio_destroy_stream", {"self.stream"})}));
    RoomRecord room;
    room.name = "rmStream";
    return AudioGame({{"oStream", false, {{0, 0, create}, {3, 0, step}}}}, room);
}

TEST(WrittenBufferSounds, ASecondStreamDestroyInOneStepAnswersOneUntilTheTickFreesIt) {
    GameFolder folder;
    // The sound file is copied under the name that the script passes to audio_create_stream, and
    // it is opened in binary so that its bytes arrive unchanged.
    std::ifstream in(std::string(KORVANE_OGG_DIR) + "/tone_mono.ogg", std::ios::binary);
    folder.Write("tone.ogg", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    const GameFolder::Result run = folder.Run(StreamGame(), "", "ALSOFT_DRIVERS=null");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    // Comparing the whole list of rows also checks that the line was printed exactly once. The
    // second 1 shows that the id is still accepted within the step, and the -1 below shows that it
    // is gone by the third.
    EXPECT_EQ(PrintedRows(run.output, "destroyed"), (std::vector<std::vector<std::string>>{{"300000", "1", "1"}}))
        << run.output;
    EXPECT_EQ(PrintedRows(run.output, "later"), (std::vector<std::vector<std::string>>{{"-1"}})) << run.output;
}

// ---- Recording from a device that claims too much ----

std::vector<uint8_t> RecordingGame() {
    auto found = [](const char* key) { return Call("ds_map_find_value", {"self.async_load", std::string("\"") + key + "\""}); };
    const std::string create = Set("self.recorders", "audio_get_recorder_count", {}) +
                               Set("self.recorder", "audio_start_recording", {"0"}) +
                               PrintLine("recording", {Push("self.recorders"), Push("self.recorder")}) +
                               "push.d 0\npop.v.d self steps\n";
    // Recording runs from the Create event until the fourth step stops it, so several steps can
    // pass with the device being read.
    const std::string step =
        CountStepsAndEndAt(4, script::Do("audio_stop_recording", {"self.recorder"}));
    // The handler prints the buffer's size before deleting it, since the size can no longer be
    // asked for afterwards. Each event's buffer is deleted in its own handler, so they don't pile
    // up during the run.
    const std::string recorded =
        PrintLine("recorded", {found("data_len"), Call("buffer_get_size", {found("buffer_id")})}) +
        script::Do("buffer_delete", {found("buffer_id")});
    RoomRecord room;
    room.name = "rmRecord";
    // The handler reads self.async_load, and this entry gives that name built-in scope in the
    // written game.
    return AudioGame({{"oRecord", false, {{0, 0, create}, {3, 0, step}, {7, 73, recorded}}}}, room,
                     {{"async_load", WRITTEN_BUILTIN}});
}

TEST(WrittenBufferSounds, ARecordingReadIsCappedAtTheRingTheDeviceWasOpenedWith) {
    GameFolder folder;
    // The preloaded library stands in front of OpenAL's capture functions. AddressSanitizer stops
    // a program at startup when another library is loaded ahead of its runtime, so that check is
    // turned off for this run.
    const GameFolder::Result run =
        folder.Run(RecordingGame(), "",
                   std::string("ALSOFT_DRIVERS=null LD_PRELOAD='") + KORVANE_BOASTING_CAPTURE +
                       "' ASAN_OPTIONS=verify_asan_link_order=0");
    EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
    EXPECT_EQ(PrintedRows(run.output, "recording"), (std::vector<std::vector<std::string>>{{"1", "0"}})) << run.output;
    // Each frame reads at most the 32000 samples of the ring, two bytes each.
    const auto rows = PrintedRows(run.output, "recorded");
    // Without this the loop below would pass on an empty list, and a run that recorded nothing
    // would look correct.
    ASSERT_FALSE(rows.empty()) << run.output << run.errors;
    for (const auto& row : rows) EXPECT_EQ(row, (std::vector<std::string>{"64000", "64000"})) << run.output;
    // The device was read a whole ring at a time (the last read's event may
    // come after the game ended).
    const size_t said = run.errors.find("boasting capture gave ");
    ASSERT_NE(said, std::string::npos) << run.errors;
    // The offset 22 is the length of the searched text including its final space, so the substring
    // begins at the number. Change both together.
    const long long taken = std::stoll(run.errors.substr(said + 22));
    EXPECT_EQ(taken % 32000, 0) << taken;
    // With three printed rows, for example, the device must have given between 96000 and 128000
    // samples.
    EXPECT_GE(taken, 32000LL * (long long)rows.size()) << taken;
    EXPECT_LE(taken, 32000LL * ((long long)rows.size() + 1)) << taken;
}

// ---- A queue of two tones, played ----

constexpr int32_t kToneRate = 16000, kMixRate = 44100;
// A 50 ms window holds whole cycles of both tones, 50 at 1000 Hz and 75 at 1500 Hz, so measuring
// one tone picks up almost nothing of the other.
constexpr double kLow = 1000, kHigh = 1500;

// Half a second of a sine as s16 mono bytes at 16 kHz.
std::vector<uint8_t> ToneBytes(double frequency) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kToneRate / 2; ++i) {
        // The peak of 20000 stays inside the 16-bit range. At 1000 Hz a cycle is 16 samples, so i
        // = 4 is the crest: 20000, or 0x4E20, stored low byte first as 20 4E.
        const auto sample = (int16_t)std::lround(20000 * std::sin(2 * M_PI * frequency * i / kToneRate));
        bytes.push_back(uint8_t(sample & 0xFF));
        bytes.push_back(uint8_t((uint16_t)sample >> 8));
    }
    return bytes;
}

std::string Found(const char* key) {
    return Call("ds_map_find_value", {"self.async_load", std::string("\"") + key + "\""});
}

std::string QueueCreate() {
    // Both tones are queued before the queue is played, low first, and that order is what the test
    // later hears. The spare queue is never played, so its buffers can come back only through the
    // free.
    return Set("self.low", "buffer_load", {"\"low.raw\""}) + Set("self.high", "buffer_load", {"\"high.raw\""}) +
           Set("self.queue", "audio_create_play_queue", {kBufferS16, "16000", "0"}) +
           Do("audio_queue_sound", {"self.queue", "self.low", "0", "0"}) +
           Do("audio_queue_sound", {"self.queue", "self.high", "0", "0"}) +
           Do("audio_play_sound", {"self.queue", "0", "0"}) +
           // A second queue freed with its two buffers still queued.
           Set("self.a", "buffer_create", {"3200", "0", "1"}) + Set("self.b", "buffer_create", {"3200", "0", "1"}) +
           Set("self.spare", "audio_create_play_queue", {kBufferS16, "16000", "0"}) +
           Do("audio_queue_sound", {"self.spare", "self.a", "0", "0"}) +
           Do("audio_queue_sound", {"self.spare", "self.b", "0", "0"}) +
           PrintLine("ids", {Push("self.queue"), Push("self.low"), Push("self.high"), Push("self.spare"),
                             Push("self.a"), Push("self.b"), Call("audio_free_play_queue", {"self.spare"}),
                             Call("audio_free_play_queue", {"self.spare"})}) +
           "push.d 0\npop.v.d self steps\n";
}

std::vector<uint8_t> QueueGame() {
    // At 60 steps a second, 90 steps last about 1.5 seconds. The two tones take one second
    // together, which leaves time for their last playback event before the game ends.
    const std::vector<ScriptedObject> objects = {
        {"oPlayer",
         false,
         {{0, 0, QueueCreate()},
          {3, 0, CountStepsAndEndAt(90)},
          {7, 74, PrintLine("played", {Found("queue_id"), Found("buffer_id"), Found("queue_shutdown")})}}},
    };
    RoomRecord room;
    room.name = "rmQueue";
    room.speed = 60;
    return AudioGame(objects, room, {{"async_load", WRITTEN_BUILTIN}});
}

TEST(WrittenBufferSounds, AQueueOfTwoLoadedTonesPlaysThemInOrderAndReportsEach) {
    GameFolder folder;
    folder.Write("low.raw", ToneBytes(kLow));
    folder.Write("high.raw", ToneBytes(kHigh));
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before the game starts. Mono 16-bit output at kMixRate matches what the sample
    // analysis below assumes.
    std::ofstream(folder / "alsoft.conf") << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kMixRate
                                          << "\n[wave]\nfile = " << (folder / "out.wav").string() << "\n";
    const auto run =
        folder.Run(QueueGame(), "", "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + (folder / "alsoft.conf").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const auto ids = PrintedRows(run.output, "ids");
    ASSERT_EQ(ids.size(), 1u) << run.output;
    // The row must have all eight values before they are indexed below.
    ASSERT_EQ(ids[0].size(), 8u);
    const std::string queue = ids[0][0], low = ids[0][1], high = ids[0][2], spare = ids[0][3], a = ids[0][4],
                      b = ids[0][5];
    EXPECT_EQ(ids[0][6], "1");
    EXPECT_EQ(ids[0][7], "0");  // already freed

    // The freed queue's two buffers first (shut down), then each tone once played.
    const std::vector<std::vector<std::string>> expected = {
        {spare, a, "1"}, {spare, b, "1"}, {queue, low, "0"}, {queue, high, "0"}};
    // The ids are taken from the game's own output, so this checks which buffer each event
    // reports, and in what order, without fixing the id numbers.
    EXPECT_EQ(PrintedRows(run.output, "played"), expected) << run.output;

    const std::vector<int16_t> samples = ReadWaveSamples((folder / "out.wav").string());
    // This is 2205 samples, or 50 ms, so each half-second tone spans about ten windows.
    const size_t window = kMixRate / 20;
    size_t lowWindows = 0, highWindows = 0, lastLow = 0, firstHigh = SIZE_MAX;
    for (size_t start = 0, n = 0; start + window <= samples.size(); start += window, ++n) {
        const double lowLevel = ToneAmplitude(samples, start, window, kLow, kMixRate);
        const double highLevel = ToneAmplitude(samples, start, window, kHigh, kMixRate);
        // A window counts only when one tone is strong and the other nearly absent. Silence, and a
        // window that straddles the change from one tone to the other, count for neither.
        if (lowLevel > 3000 && highLevel < 300) {
            ++lowWindows;
            lastLow = n;
        } else if (highLevel > 3000 && lowLevel < 300) {
            ++highWindows;
            firstHigh = std::min(firstHigh, n);
        }
    }
    // Seven of about ten windows leaves room for those lost at a tone's edges. The high count also
    // matters to the last check, because firstHigh stays at SIZE_MAX when no high window is found
    // and the comparison would then pass.
    EXPECT_GE(lowWindows, 7u) << "the low tone for most of its half second";
    EXPECT_GE(highWindows, 7u) << "then the high one";
    // No low window may follow a high one, so tones that were swapped or interleaved fail here.
    EXPECT_LT(lastLow, firstHigh);
}

}  // namespace
