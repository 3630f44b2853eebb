// A written game run by the program plays two sine tracks in one sync group
// through OpenAL Soft's wave-file output: both sound, and once the game
// sets one track's gain to zero only the other's frequency is left. The
// output is written as the mixer's clock runs, and a loaded machine may
// leave stretches of it silent while the streams wait to be fed: the test
// reads the file as it grows and tells the game when to mute and when to
// stop, once enough of each part was heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OggTestFiles.h"
#include "support/WaveSamples.h"
#include "support/WrittenGame.h"

namespace {

constexpr int32_t kRate = 44100;
// 50 ms windows of both tracks before the mute, and of the low one alone
// after it, that the game runs for.
constexpr size_t kBothWindows = 15, kLowOnlyWindows = 20;

std::string Num(double d) { return "push.d " + std::to_string(d) + "\nconv.d.v\n"; }
std::string Var(const std::string& name) { return "push.v self " + name + "\n"; }
std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string code;
    for (auto a = args.rbegin(); a != args.rend(); ++a) code += *a;
    return code + "call.i " + name + " " + std::to_string(args.size()) + "\n";
}
std::string Discard(const std::string& call) { return call + "popz.v\n"; }
std::string Store(const std::string& value, const std::string& name) { return value + "pop.v.v self " + name + "\n"; }

std::string PlayerCreate() {
    return Store(Call("audio_create_sync_group", {Num(1)}), "group") +
           PrintLine("added", {Call("audio_play_in_sync_group", {Var("group"), Num(0), Num(0), Num(0)}),
                               Call("audio_play_in_sync_group", {Var("group"), Num(1), Num(0), Num(0)})}) +
           Discard(Call("audio_start_sync_group", {Var("group")})) + Store(Num(0), "steps") + Store(Num(0), "muted");
}

// Branches to the label unless the file of the name is in the game's folder.
std::string UnlessFile(const std::string& name, const std::string& label) {
    return "push.s \"" + name + "\"\nconv.s.v\ncall.i file_exists 1\npush.d 0.5\nset.d.v gt\nbf " + label + "\n";
}

// Mutes the high track once the file "mute" is there, stops once "stop" is;
// three minutes of steps end a run that is never told.
std::string PlayerStep() {
    return "push.v self muted\npush.d 0\nset.d.v eq\nbf unmuted\n" + UnlessFile("mute", "unmuted") +
           Discard(Call("audio_sound_gain", {Num(1), Num(0), Num(0)})) + Store(Num(1), "muted") + "unmuted:\n" +
           UnlessFile("stop", "going") +
           PrintLine("playing", {Call("audio_sync_group_is_playing", {Var("group")}),
                                 Call("audio_sync_group_get_track_pos", {Var("group")})}) +
           Discard(Call("audio_destroy_sync_group", {Var("group")})) +
           PrintLine("after", {Call("audio_sync_group_get_track_pos", {Var("group")})}) + "call.i game_end 0\npopz.v\n" +
           "going:\n" + CountStepsAndEndAt(60 * 180, PrintLine("timeout", {}));
}

// The 50 ms windows of the mix (the tones are at 0.8 of full scale before
// mixing) where both tracks sound and where the low one sounds alone.
struct Windows {
    size_t both = 0, lowOnly = 0, lastBoth = 0, firstLowOnly = SIZE_MAX;
};

Windows CountWindows(const std::vector<int16_t>& samples) {
    const size_t window = kRate / 20;
    Windows counted;
    for (size_t start = 0, n = 0; start + window <= samples.size(); start += window, ++n) {
        double low = ToneAmplitude(samples, start, window, kOggMono.frequency, kRate);
        double high = ToneAmplitude(samples, start, window, kOggMonoHigh.frequency, kRate);
        if (low > 3000 && high > 3000) {
            ++counted.both;
            counted.lastBoth = n;
        } else if (low > 3000 && high < 30) {
            ++counted.lowOnly;
            if (counted.firstLowOnly == SIZE_MAX) counted.firstLowOnly = n;
        }
    }
    return counted;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Ogg file padded to whole words, so the chunks written after it stay
// aligned (the decoder passes over the padding).
std::vector<uint8_t> ReadPaddedOgg(const char* name) {
    std::vector<uint8_t> bytes = ReadFile(std::string(KORVANE_OGG_DIR) + "/" + name);
    bytes.resize((bytes.size() + 3) & ~(size_t)3, 0);
    return bytes;
}

std::vector<uint8_t> SyncGame() {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, WRITTEN_AUDIO_ENGINE);
    std::vector<SoundRecord> sounds(2);
    const char* names[] = {"sndLow", "sndHigh"};
    for (int i = 0; i < 2; ++i) {
        sounds[i].name = names[i];
        sounds[i].flags = 102;  // compressed, streamed from memory
        sounds[i].extension = ".ogg";
        sounds[i].audioIndex = i;
    }
    WriteChunk_SOND(w, sounds);
    WriteChunk_AGRP(w, {"audiogroup_default"});
    WriteChunk_AUDO(w, {ReadPaddedOgg(kOggMono.name), ReadPaddedOgg(kOggMonoHigh.name)});
    RoomRecord room;
    room.name = "rmSync";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    const std::vector<ScriptedObject> objects = {{"oPlayer", false, {{0, 0, PlayerCreate()}, {3, 0, PlayerStep()}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(WrittenSyncGroup, BothTracksSoundAndAMutedTrackLeavesTheMix) {
    GameFolder folder;
    std::ofstream(folder / "alsoft.conf") << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
                                          << "\n[wave]\nfile = " << (folder / "out.wav").string() << "\n";
    // Reads the mix as it is written (the data chunk's size is filled in
    // at the end: until then it runs to the file's end), for two minutes
    // at the most.
    std::thread listener([&folder] {
        bool muted = false;
        for (int wait = 0; wait < 2400; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const Windows heard = CountWindows(ReadWaveSamples((folder / "out.wav").string()));
            if (!muted && heard.both >= kBothWindows) {
                std::ofstream(folder / "mute").put('\n');
                muted = true;
            }
            if (muted && heard.lowOnly >= kLowOnlyWindows) break;
        }
        std::ofstream(folder / "stop").put('\n');
    });
    const auto run = folder.Run(SyncGame(), "", "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + (folder / "alsoft.conf").string() + "'");
    listener.join();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("added 0 1\n"), std::string::npos) << run.output;
    const auto playing = PrintedRows(run.output, "playing");
    ASSERT_EQ(playing.size(), 1u) << run.output;
    EXPECT_EQ(playing[0][0], "1");
    EXPECT_GT(std::stod(playing[0][1]), 1.0);  // over 1.75 s heard, the two queued chunks ahead
    EXPECT_NE(run.output.find("after -1\n"), std::string::npos) << run.output;

    const Windows heard = CountWindows(ReadWaveSamples((folder / "out.wav").string()));
    EXPECT_GE(heard.both, kBothWindows) << "both tracks for three quarters of a second";
    EXPECT_GE(heard.lowOnly, kLowOnlyWindows) << "the low track alone after the mute";
    EXPECT_LT(heard.lastBoth, heard.firstLowOnly);
}

}  // namespace
