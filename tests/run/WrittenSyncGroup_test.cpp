// A written game run by the program plays two sine tracks in one sync group
// through OpenAL Soft's wave-file output: both sound, and once the game
// sets one track's gain to zero only the other's frequency is left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OggTestFiles.h"
#include "support/WaveSamples.h"
#include "support/WrittenGame.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int kMuteStep = 45, kLastStep = 150;  // of a 60-step room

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
           Discard(Call("audio_start_sync_group", {Var("group")})) + Store(Num(0), "steps");
}

std::string PlayerStep() {
    return "push.v self steps\npush.d " + std::to_string(kMuteStep) + "\nset.d.v eq\nbf unmuted\n" +
           Discard(Call("audio_sound_gain", {Num(1), Num(0), Num(0)})) + "unmuted:\n" +
           CountStepsAndEndAt(kLastStep,
                              PrintLine("playing", {Call("audio_sync_group_is_playing", {Var("group")}),
                                                    Call("audio_sync_group_get_track_pos", {Var("group")})}) +
                                  Discard(Call("audio_destroy_sync_group", {Var("group")})) +
                                  PrintLine("after", {Call("audio_sync_group_get_track_pos", {Var("group")})}));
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
    const auto run = folder.Run(SyncGame(), "", "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + (folder / "alsoft.conf").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("added 0 1\n"), std::string::npos) << run.output;
    const auto playing = PrintedRows(run.output, "playing");
    ASSERT_EQ(playing.size(), 1u) << run.output;
    EXPECT_EQ(playing[0][0], "1");
    EXPECT_GT(std::stod(playing[0][1]), 1.0);  // 2.5 s of steps, the two queued chunks ahead
    EXPECT_NE(run.output.find("after -1\n"), std::string::npos) << run.output;

    const std::vector<int16_t> samples = ReadWaveSamples((folder / "out.wav").string());
    // 50 ms windows; the tones are at 0.8 of full scale before mixing.
    const size_t window = kRate / 20;
    size_t both = 0, lowOnly = 0, lastBoth = 0, firstLowOnly = SIZE_MAX;
    for (size_t start = 0, n = 0; start + window <= samples.size(); start += window, ++n) {
        double low = ToneAmplitude(samples, start, window, kOggMono.frequency, kRate);
        double high = ToneAmplitude(samples, start, window, kOggMonoHigh.frequency, kRate);
        if (low > 3000 && high > 3000) {
            ++both;
            lastBoth = n;
        } else if (low > 3000 && high < 30) {
            ++lowOnly;
            if (firstLowOnly == SIZE_MAX) firstLowOnly = n;
        }
    }
    EXPECT_GE(both, 10u) << "both tracks for half a second";
    EXPECT_GE(lowOnly, 8u) << "the low track alone after the mute";
    EXPECT_LT(lastBoth, firstLowOnly);
}

}  // namespace
