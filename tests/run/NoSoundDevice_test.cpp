// A game on a machine without a usable sound device, run by the real
// program: it says so once and runs on silent, with no OpenAL error lines
// frame after frame in its log. OpenAL Soft opens nothing when the only
// driver it is allowed is one it does not have.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imagewriter/WaveWriter.h"
#include "support/ScriptCalls.h"
#include "support/WrittenGame.h"

namespace {

using script::Call;
using script::Do;
using script::Set;

constexpr const char* kNoDevice = "No sound device was found: the game runs without sound\n";
constexpr int kSteps = 60;

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A game of 60 steps that makes a buffer sound from a small buffer in its
// first step and prints the id it got (-1: refused).
std::vector<uint8_t> SixtySteps(bool audioEngine) {
    WrittenGame game;
    if (audioEngine) {
        game.options = OptionsRecord{};
        game.options->flags = 0x4;
    }
    const std::string makeSound =
        Set("self.samples", "buffer_create", {"64", "0", "1"}) +
        PrintLine("sound", {Call("audio_create_buffer_sound", {"self.samples", "4", "16000", "0", "32", "0"})});
    WrittenObject player;
    player.record.name = "oPlayer";
    player.events = {{0, 0, "push.d 0\npop.v.d self steps\n"},
                     {3, 0, (audioEngine ? OnFirstStep(makeSound) : "") + CountStepsAndEndAt(kSteps)}};
    game.objects = {player};
    RoomRecord room;
    room.name = "rmQuiet";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    game.rooms = {room};
    game.UseSmallRooms();
    return game.Write();
}

TEST(NoSoundDevice, TheGameSaysSoOnceAndRunsOnSilent) {
    struct Case {
        const char* what;
        bool audioEngine;
        const char* drivers;
        size_t noDeviceLines;
    };
    const Case cases[] = {
        {"the older sound layer, no device", false, "absent", 1},
        {"the audio engine, no device", true, "absent", 1},
        {"the audio engine on OpenAL Soft's null output", true, "null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        const GameFolder::Result run =
            folder.Run(SixtySteps(c.audioEngine), "-debugoutput release.txt", std::string("ALSOFT_DRIVERS=") + c.drivers);
        ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
        const std::string log = folder.Read("release.txt");
        EXPECT_EQ(Count(log, kNoDevice), c.noDeviceLines) << log;
        // The frame's checkpoints say nothing; the game's own refused call
        // may say why, once.
        for (const char* checkpoint : {"(Audio_Tick Start)", "(Audio_Tick End)", "(SoundHardware::Tick)"})
            EXPECT_EQ(Count(log, checkpoint), 0u) << log;
        EXPECT_LE(Count(log, "OpenAL error"), 1u) << log;
        if (!c.audioEngine) continue;
        const std::vector<double> sounds = PrintedNumbers(run.output, "sound");
        ASSERT_EQ(sounds.size(), 1u) << run.output;
        if (c.noDeviceLines) {
            EXPECT_EQ(sounds[0], -1) << "no sound is made without a device";
        } else {
            EXPECT_GE(sounds[0], 100000) << "a buffer sound's id";
        }
    }
}

// A game that plays a sound of its own every tenth of its 60 steps, on the
// audio engine or on the older sound layer.
std::vector<uint8_t> PlayingGame(bool audioEngine) {
    ImageWriter w;
    const HeaderRecord header = WriteOneRoomGameHead(w, audioEngine ? 0x4 : 0);
    std::vector<SoundRecord> sounds(1);
    sounds[0].name = "sndBlip";
    sounds[0].fileName = "blip.wav";
    sounds[0].audioIndex = 0;
    WriteChunk_SOND(w, sounds);
    WriteChunk_AUDO(w, {WriteToneWave(440.0, 0.2, 22050, 16000)});
    RoomRecord room;
    room.name = "rmPlaying";
    room.speed = 60;
    room.instances = {{0, 0, 0, 100001}};
    const std::string play = audioEngine ? Do("audio_play_sound", {"0", "0", "0"}) : Do("sound_play", {"0"});
    const std::string everyTenth = "push.v self steps\npush.d 10\nmod.d.v\npush.d 0\nset.d.v eq\nbf quiet\n" + play +
                                   PrintLine("played", {}) + "quiet:\n";
    const std::vector<ScriptedObject> objects = {
        {"oPlayer", false, {{0, 0, "push.d 0\npop.v.d self steps\n"}, {3, 0, everyTenth + CountStepsAndEndAt(kSteps)}}}};
    return FinishWrittenGame(w, header.bytecodeVersion, objects, {room}, {});
}

// The lines of the texts that could be about sound or its errors; every
// text must end its last line.
std::multiset<std::string> SoundLines(const std::vector<std::string>& texts) {
    std::multiset<std::string> lines;
    for (const std::string& text : texts) {
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "a line without its end:\n" << text;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
            for (const char* word : {"rror", "AL ", "ALUT", "OpenAL", "sound", "audio"})
                if (line.find(word) != std::string::npos) {
                    lines.insert(line + "\n");
                    break;
                }
    }
    return lines;
}

// With no sound device a game says so in one line and then nothing more
// about sound, however many sounds it plays: against the same game on
// OpenAL Soft's null output, that line is all it adds (no device errors at
// start, none for each sound), and every line ends.
TEST(NoSoundDevice, OneLineThenSilenceWhateverTheGamePlays) {
    for (bool audioEngine : {true, false}) {
        SCOPED_TRACE(audioEngine ? "the audio engine" : "the older sound layer");
        std::multiset<std::string> lines[2];
        for (int absent : {0, 1}) {
            GameFolder folder;
            const GameFolder::Result run = folder.Run(PlayingGame(audioEngine), "-debugoutput release.txt",
                                                      absent ? "ALSOFT_DRIVERS=absent" : "ALSOFT_DRIVERS=null");
            ASSERT_EQ(run.exitCode, 0) << run.errors << run.output;
            EXPECT_EQ(Count(run.output, "played\n"), 6u) << run.output;
            lines[absent] = SoundLines({run.output, folder.Read("release.txt"), run.errors});
        }
        for (const std::string& line : lines[0]) {
            const auto found = lines[1].find(line);
            if (found != lines[1].end()) lines[1].erase(found);
        }
        EXPECT_EQ(lines[1], std::multiset<std::string>{kNoDevice});
    }
}

}  // namespace
