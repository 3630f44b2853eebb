// A written game on the older sound layer run by the program, its mix
// recorded by OpenAL Soft's wave-file output: an MP3 piece beside the game
// (made by lame from a tone) plays as music until sound_stop silences it,
// then an effect from the image's own WAVE data plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imagewriter/WaveWriter.h"
#include "support/ScriptCalls.h"
#include "support/WaveSamples.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;

// The rate serves three ends: the tone encoded to MP3, the frequency OpenAL Soft is told to mix
// at, and the arithmetic that cuts the recording into windows. The mix and the analysis must
// agree, or the tones would be measured at the wrong pitch.
constexpr int32_t kRate = 44100;
constexpr double kMusicHz = 660.0, kEffectHz = 440.0;
// At 60 steps a second the stop falls at 0.75 s, the effect at 1.25 s and the end at 2 s, leaving
// half a second of silence between the two sounds.
constexpr int kStopStep = 45, kEffectStep = 75, kLastStep = 120;  // of a 60-step room
// Indices into the sound records of LegacySoundGame, kept as text because they are pasted into the
// script as arguments.
constexpr const char* kMusic = "0", *kEffect = "1";

// Wraps the code so that it is jumped over unless `steps` equals the step. The label carries the
// number (45 gives `notStep45`), so two blocks for the same step in one event would clash.
std::string AtStep(int step, const std::string& code) {
    const std::string label = "notStep" + std::to_string(step);
    return "push.v self steps\npush.d " + std::to_string(step) + "\nset.d.v eq\nbf " + label + "\n" + code + label +
           ":\n";
}

// `steps` is set here because PlayerStep compares it from its first run on.
std::string PlayerCreate() {
    return Do("sound_play", {kMusic}) +
           PrintLine("opened", {Call("MCI_command", {"\"status MediaFile1 mode\""}),
                                Call("sound_isplaying", {kMusic})}) +
           PrintLine("cd", {Call("cd_present", {}), Call("cd_number", {}), Call("cd_track_position", {})}) +
           "push.d 0\nconv.d.v\npop.v.v self steps\n";
}

// Both queries around sound_stop run within one step, so the stop must show in the answers at
// once, not a step later.
std::string PlayerStep() {
    return AtStep(kStopStep, PrintLine("before", {Call("sound_isplaying", {kMusic})}) + Do("sound_stop", {kMusic}) +
                                 PrintLine("after", {Call("sound_isplaying", {kMusic}),
                                                     Call("MCI_command", {"\"status MediaFile1 mode\""})})) +
           AtStep(kEffectStep, Do("sound_play", {kEffect}) + PrintLine("effect", {Call("sound_isplaying", {kEffect})})) +
           CountStepsAndEndAt(kLastStep);
}

std::vector<uint8_t> LegacySoundGame() {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, 0);  // the older sound layer
    std::vector<SoundRecord> sounds(2);
    sounds[0].name = "sndMusic";
    sounds[0].flags = 1;  // music
    sounds[0].extension = ".mp3";
    sounds[0].fileName = "music.mp3";
    sounds[1].name = "sndBlip";
    sounds[1].flags = 0;
    sounds[1].fileName = "blip.wav";
    // Points at the single entry of the AUDO chunk below; the music record names a file beside the
    // game instead.
    sounds[1].audioIndex = 0;
    WriteChunk_SOND(w, sounds);
    WriteChunk_AUDO(w, {WriteToneWave(kEffectHz, 0.4, 22050, 16000)});
    RoomRecord room;
    room.name = "rmMusic";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    const std::vector<ScriptedObject> objects = {{"oPlayer", false, {{0, 0, PlayerCreate()}, {3, 0, PlayerStep()}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

TEST(WrittenLegacySound, Mp3MusicIsHeardUntilSoundStopThenTheEffectPlays) {
    GameFolder folder;
    // Twelve seconds of tone, longer than the game runs, made into an MP3.
    const std::vector<uint8_t> tone = WriteToneWave(kMusicHz, 12.0, kRate, 16000);
    folder.Write("tone.wav", tone);
    // Changing into the game's folder first puts music.mp3 where the sound record's bare file name
    // is looked for.
    const std::string encode = "cd '" + folder.Path().string() + "' && lame --quiet -b 128 tone.wav music.mp3";
    ASSERT_EQ(std::system(encode.c_str()), 0) << "lame (scripts/install-deps installs it) made no MP3";
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // the game starts.
    std::ofstream(folder / "alsoft.conf") << "[general]\nchannels = mono\nsample-type = int16\nfrequency = " << kRate
                                          << "\n[wave]\nfile = " << (folder / "out.wav").string() << "\n";
    const auto run =
        folder.Run(LegacySoundGame(), "", "ALSOFT_DRIVERS=wave ALSOFT_CONF='" + (folder / "alsoft.conf").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("opened playing 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("cd 0 0 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("before 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("after 0 \n"), std::string::npos) << "stopped and closed: no device answers\n"
                                                               << run.output;
    EXPECT_NE(run.output.find("effect 1\n"), std::string::npos) << run.output;

    const std::vector<int16_t> samples = ReadWaveSamples((folder / "out.wav").string());
    // 2205 samples, which hold 33 whole cycles of 660 Hz and 22 of 440 Hz, so neither tone is cut
    // mid-cycle at a window's edge.
    const size_t window = kRate / 20;  // 50 ms
    // SIZE_MAX means not heard yet, since window 0 is a valid first.
    size_t music = 0, firstMusic = SIZE_MAX, lastMusic = 0, effect = 0, firstEffect = SIZE_MAX;
    for (size_t start = 0, n = 0; start + window <= samples.size(); start += window, ++n) {
        if (ToneAmplitude(samples, start, window, kMusicHz, kRate) > 3000) {
            ++music;
            firstMusic = std::min(firstMusic, n);
            lastMusic = n;
        }
        if (ToneAmplitude(samples, start, window, kEffectHz, kRate) > 3000) {
            ++effect;
            if (firstEffect == SIZE_MAX) firstEffect = n;
        }
    }
    // The piece sounds for the 45 steps before the stop (0.75 s, longer on a
    // loaded machine), never after it, and the effect follows.
    EXPECT_GE(music, 10u) << "the piece was heard";
    // Music in windows 0 to 14 spans 15 and may miss two of them. With none heard the unsigned
    // span wraps round to 2 and passes, so the count above must catch that case.
    EXPECT_LE(lastMusic + 1 - firstMusic, music + 2) << "one stretch, without gaps";
    EXPECT_GE(effect, 4u) << "the effect was heard";
    EXPECT_LT(lastMusic, firstEffect) << "sound_stop silenced the piece before the effect";
    // The last music window must lie more than ten windows, half a second, before the recording's
    // end.
    EXPECT_LT(lastMusic + 10, samples.size() / window) << "silence to the end of the run";
}

}  // namespace
