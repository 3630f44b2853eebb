// The older sound layer on OpenAL Soft's null output: samples played on four
// sources in turn, fades counted in frames, and the command strings its music
// and the CD rows send to the media service (recorded by a scripted service,
// or answered by the built-in one, whose drive holds no disc).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/Option.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/MediaCommands.h"
#include "imagewriter/WaveWriter.h"
#include "io/LoadSave.h"
#include "sound/Audio_Main.h"
#include "sound/BuiltinTables.h"
#include "sound/SoundHardware.h"
#include "sound/Sound_Main.h"
#include "support/BuiltinCall.h"
#include "support/ConsoleCapture.h"
#include "support/ErrorTrap.h"
#include "support/GameSpeedScope.h"
#include "support/Patience.h"
#include "support/TempGameFolders.h"

namespace {

// Records every command; answers those it was given, fails the rest that
// begin with "status" and accepts everything else.
class ScriptedMedia : public audio::MediaCommands {
public:
    // Commands match on their exact text. The answer is cut to size - 1 characters plus the
    // terminator, and a command without a script gets an empty one. An unscripted "status" also
    // returns kMediaNotReady, while an unscripted "open" or "play" returns 0 and so counts as
    // done.
    int32_t Send(const char* command, char* answer, int32_t size) override {
        commands.push_back(command);
        auto found = answers.find(command);
        std::string text = found != answers.end() ? found->second : "";
        if (answer && size > 0) snprintf(answer, (size_t)size, "%s", text.c_str());
        return found == answers.end() && std::string(command).rfind("status", 0) == 0 ? audio::kMediaNotReady : 0;
    }
    void ErrorText(int32_t error, char* text, int32_t size) override { snprintf(text, (size_t)size, "E%d", error); }

    std::vector<std::string> commands;
    std::map<std::string, std::string> answers;
};

class LegacySound : public TempGameFolders {
protected:
    void SetUp() override {
        TempGameFolders::SetUp();
        // The final 0 keeps a driver already chosen in the environment. The variable has to be set
        // before Sound_StartHardware, since the library reads its settings when it starts.
        setenv("ALSOFT_DRIVERS", "null", 0);
        g_SoundOff = false;
        g_Options.newAudio = false;
        g_IsVersion2 = false;
        m_speed.OlderRoom(60);
        Sound_StartHardware();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // device.
        ASSERT_TRUE(audio::Device().HasContext());
        Function_Free();
        RegisterTables({SoundLegacyBuiltinRows, SoundBuiltinRows});
    }
    void TearDown() override {
        // The scripted service is a member of this fixture, so it is detached first: the clean-up
        // calls below then neither reach it nor leave a pointer to it behind.
        audio::SetMedia(nullptr);
        Sound_ClearTable();
        Sound_End();
        Function_Free();
        g_AudioHooks = AudioHooks();
        TempGameFolders::TearDown();
    }

    // A sound added from a file of the game's folder; its index.
    int32_t AddSound(const std::string& file, int32_t kind, const std::vector<uint8_t>& bytes = {1}) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before Sound_Add looks for the file. The single default byte is enough for the music
        // tests, which check only the commands sent.
        std::ofstream(game + "/" + file, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        const int32_t index = Sound_Add(file.c_str(), kind, false);
        EXPECT_GE(index, 0) << file;
        return index;
    }
    int32_t AddTone(const char* file) { return AddSound(file, 0, WriteToneWave(440.0, 1.0)); }

    static double Number(const char* name, std::vector<double> numbers = {}) {
        std::vector<RValue> values;
        for (double d : numbers) values.push_back(RValue::Real(d));
        RValue result = CallBuiltin(name, values);
        const double value = result.val;
        FreeRValue(result);
        return value;
    }
    static void Do(const char* name, std::vector<double> numbers = {}) { Number(name, numbers); }

    // Commands sent by the calls, from a scripted service.
    std::vector<std::string> Recorded(const std::function<void()>& calls) {
        // Only the old commands are cleared; the scripted answers stay from one call to the next.
        // Afterwards the built-in service is back in place, so anything a test does outside
        // Recorded is answered by that one and leaves no trace in the list.
        media.commands.clear();
        audio::SetMedia(&media);
        calls();
        audio::SetMedia(nullptr);
        return media.commands;
    }

    ScriptedMedia media;
    GameSpeedScope m_speed;
};

using Commands = std::vector<std::string>;

TEST_F(LegacySound, FifthPlayRestartsTheSourceThatStartedFirst) {
    const int32_t tone = AddTone("tone.wav");
    Do("sound_play", {double(tone)});
    // The sample is looked up through the handle that the sound's data holds, and only after a
    // play.
    SoundSample* sample = Sound_HandleSample(Sound_Data(tone)->handle);
    ASSERT_NE(sample, nullptr);
    // The mixer has played some of it (it runs late on a busy machine).
    int32_t firstOffset = 0;
    patience::Eventually([&] {
        firstOffset = audio::Device().QuerySource(sample->sources[0], audio::SourceQuery::SampleOffset);
        return firstOffset > 0;
    });
    // The last offset check asks for less than this value, which could not hold if it were 0.
    EXPECT_GT(firstOffset, 0);
    for (int play = 2; play <= 4; ++play) Do("sound_play", {double(tone)});
    for (uint32_t source : sample->sources)
        EXPECT_EQ(audio::Device().GetSourceState(source), audio::SourceState::Playing);
    // Four plays have used sources 0 to 3 and the index has wrapped round to 0, the source that
    // started first.
    EXPECT_EQ(sample->nextSource, 0);
    Do("sound_play", {double(tone)});
    EXPECT_EQ(sample->nextSource, 1);
    // Source 0 was well into the tone, so a smaller offset now means that it began again from the
    // start.
    EXPECT_LT(audio::Device().QuerySource(sample->sources[0], audio::SourceQuery::SampleOffset), firstOffset);
    EXPECT_EQ(Number("sound_isplaying", {double(tone)}), 1.0);
    Do("sound_stop", {double(tone)});
    EXPECT_EQ(Number("sound_isplaying", {double(tone)}), 0.0);
}

// A fade of the given milliseconds at roomSpeed and the number of frames it should be spread over.
struct FadeCase {
    int32_t roomSpeed;
    double milliseconds;
    int32_t frames;
};

TEST_F(LegacySound, FadesRunOverWholeFramesOfTheRoomSpeed) {
    // The counts fit a frame length in whole milliseconds: at 60 frames a second 1000 / 60 gives
    // 16, and 1000 / 16 gives 62, not 60. At 30 the frame is 33 ms and the fade 30 frames. A fade
    // shorter than one frame, such as 10 ms at 60, still takes one.
    const FadeCase cases[] = {{60, 1000, 62}, {60, 0, 1}, {60, 10, 1}, {30, 1000, 30}, {1000, 500, 500}};
    const int32_t tone = AddTone("tone.wav");
    for (const FadeCase& c : cases) {
        m_speed.OlderRoom(c.roomSpeed);
        // The previous row left this same sample faded to 0, so each row first brings it back to
        // full volume.
        Do("sound_volume", {double(tone), 1.0});
        SoundTick();
        SoundSample* sample = Sound_HandleSample(Sound_Data(tone)->handle);
        ASSERT_NE(sample, nullptr);
        ASSERT_FLOAT_EQ(sample->volume, 1.0f);
        Do("sound_fade", {double(tone), 0.0, c.milliseconds});
        EXPECT_EQ(sample->fadeFrames, c.frames) << c.milliseconds << " ms at " << c.roomSpeed;
        // Runs all frames but the last. The fade is linear from 1 to 0, so one step is left: 1 /
        // 62, about 0.016, in the first row. For a fade of one frame the loop does not run and the
        // volume is still 1.
        for (int frame = 1; frame < c.frames; ++frame) SoundTick();
        EXPECT_NEAR(sample->volume, 1.0f / (float)c.frames, 1e-4) << c.milliseconds;
        SoundTick();
        SoundTick();  // past the end the volume stays at the target, within 0 ... 1
        EXPECT_NEAR(sample->volume, 0.0f, 1e-5);
        EXPECT_EQ(sample->fadeFrames, 0);
        // The sample's current volume and the volume stored with the sound are separate: a fade
        // moves the first, while sound_volume sets the second.
        EXPECT_EQ(Sound_Data(tone)->volume, 1.0) << "sound_fade leaves the stored volume";
    }
    Do("sound_volume", {double(tone), 0.25});
    EXPECT_EQ(Sound_Data(tone)->volume, 0.25) << "sound_volume keeps it for later plays";
}

TEST_F(LegacySound, MusicSendsItsCommandsAndStopsOnlyByItsOwnName) {
    const int32_t music = AddSound("music.mp3", 1);
    const int32_t other = AddSound("other.mp3", 1);
    // sound_isplaying takes its answer from this mode. Without the script the status would fail.
    media.answers["status MediaFile1 mode"] = "playing";
    const std::string open = "open \"" + game + "/music.mp3\" type mpegvideo alias MediaFile1";
    // A looped piece differs by the word "repeat" after play. The volume goes out last, with full
    // volume written as 1000.
    EXPECT_EQ(Recorded([&] { Do("sound_loop", {double(music)}); }),
              (Commands{open, "set MediaFile1 time format milliseconds", "set MediaFile1 seek exactly on",
                        "play MediaFile1 repeat", "setaudio MediaFile1 volume to 1000"}));
    EXPECT_EQ(Recorded([&] { EXPECT_EQ(Number("sound_isplaying", {double(music)}), 1.0); }),
              (Commands{"status MediaFile1 mode"}));
    // Not even a status is sent: the sound is compared with the piece last started before the
    // service is involved.
    EXPECT_EQ(Recorded([&] { Do("sound_stop", {double(other)}); }), Commands{}) << "not the piece last started";
    // The whole order counts: the mode is asked first, then the piece is rewound, stopped and
    // closed.
    EXPECT_EQ(Recorded([&] { Do("sound_stop", {double(music)}); }),
              (Commands{"status MediaFile1 mode", "seek MediaFile1 to start", "stop MediaFile1", "close MediaFile1"}));
    // Once the piece is closed the answer comes without asking the service.
    EXPECT_EQ(Recorded([&] { EXPECT_EQ(Number("sound_isplaying", {double(music)}), 0.0); }), Commands{});
}

TEST_F(LegacySound, MidiNamesPlayTheMp3OfTheSameName) {
    const std::string names[] = {"tune.mid", "tune.midi"};
    for (const std::string& name : names) {
        // The sound is added with kind 0, as the tones are, so it is the file name that sends it
        // to the media service.
        const int32_t sound = AddSound(name, 0);
        const Commands sent = Recorded([&] { Do("sound_play", {double(sound)}); });
        ASSERT_GE(sent.size(), 4u);
        // Only the open and the play are compared; entries 1 and 2 are the two settings sent
        // between them. The .mp3 is never written here, as the scripted service accepts any open.
        EXPECT_EQ(sent[0], "open \"" + game + "/tune.mp3\" type mpegvideo alias MediaFile1") << name;
        EXPECT_EQ(sent[3], "play MediaFile1") << name;
        // The piece is stopped before the next name is played, so that the next list starts with
        // its own open.
        Recorded([&] { Do("sound_stop_all"); });
    }
}

TEST_F(LegacySound, AFinishedPieceIsClosedAtTheNextFrame) {
    const int32_t music = AddSound("music.mp3", 1);
    Recorded([&] { Do("sound_play", {double(music)}); });
    // Changed only after the play, so the piece starts normally and the next frame finds it
    // finished.
    media.answers["status MediaFile1 mode"] = "stopped";
    const Commands sent = Recorded([] { SoundTick(); });
    // At least the status query that found the end and the close that follows from it.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), "close MediaFile1");
    EXPECT_EQ(Recorded([] { SoundTick(); }), Commands{}) << "nothing open any more";
}

TEST_F(LegacySound, AFileNameHoldingAQuoteIsRefused) {
    const int32_t sound = AddSound("a\"b.mp3", 1);
    ReleaseConsoleCapture printed;
    // The open command puts the path between quotes, so a quote inside the name would end the path
    // early. Adding the sound works; the play is what refuses it, before any command is sent.
    EXPECT_EQ(Recorded([&] { Do("sound_play", {double(sound)}); }), Commands{});
    EXPECT_NE(printed.Text().find("error opening mp3 file"), std::string::npos) << printed.Text();
}

TEST_F(LegacySound, MusicVolumeIsClampedToOneThousandth) {
    const int32_t music = AddSound("music.mp3", 1);
    // The frames below ask for the mode, and a piece that is no longer playing would be closed
    // there, before the second volume.
    media.answers["status MediaFile1 mode"] = "playing";
    Recorded([&] { Do("sound_play", {double(music)}); });
    // Volumes are held to 0 ... 1 and scaled by 1000, so 3.0 sends 1000 and -2.0 sends 0. Each
    // command goes out at the call itself; the frame after it adds only the status query.
    const Commands sent = Recorded([&] {
        Do("sound_volume", {double(music), 3.0});
        SoundTick();
        Do("sound_volume", {double(music), -2.0});
        SoundTick();
    });
    EXPECT_EQ(sent, (Commands{"setaudio MediaFile1 volume to 1000", "status MediaFile1 mode",
                              "setaudio MediaFile1 volume to 0", "status MediaFile1 mode"}));
}

TEST_F(LegacySound, MissingSoundsAreReportedExceptByIsPlaying) {
    ErrorTrap errors;
    // No sound has been added, so index 7 is missing. The query has to come first, while the trap
    // can still show that it raised nothing.
    EXPECT_EQ(Number("sound_isplaying", {7}), 0.0);
    EXPECT_FALSE(errors.Raised());
    Do("sound_play", {7});
    EXPECT_TRUE(errors.Says("Sound does not exist."));
}

TEST_F(LegacySound, DiscardGivesTheSampleBackAndThePlayLoadsANewHandle) {
    const int32_t tone = AddTone("tone.wav");
    Do("sound_play", {double(tone)});
    const int32_t first = Sound_Data(tone)->handle;
    // Read before the discard, because the sample that holds the buffer's name is gone afterwards.
    const uint32_t buffer = Sound_HandleSample(first)->buffer;
    Sound_Data(tone)->Discard();
    EXPECT_EQ(Sound_HandleSample(first), nullptr);
    EXPECT_FALSE(audio::Device().IsBuffer(buffer));
    Do("sound_play", {double(tone)});
    // The new handle is greater than the discarded one, not the same number again, so the old
    // handle does not find the new sample.
    EXPECT_GT(Sound_Data(tone)->handle, first);
    EXPECT_NE(Sound_HandleSample(Sound_Data(tone)->handle), nullptr);
}

// ---- CD rows against a scripted drive ----

class ScriptedCd : public LegacySound {
protected:
    void SetUp() override {
        LegacySound::SetUp();
        // Replaces the whole map. The position reads as track, minutes, seconds and frames: track
        // 2 at 3:45 and 10 frames.
        media.answers = {{"status cdaudio media present", "true"},
                         {"status cdaudio number of tracks", "10"},
                         {"status cdaudio position", "02:03:45:10"},
                         {"status cdaudio mode", "stopped"}};
    }
};

// One built-in call with the exact commands it should send. A row whose result is NAN is checked
// for its commands alone.
struct CdCase {
    const char* name;
    std::vector<double> args;
    double result;  // NAN: no result
    Commands commands;
};

TEST_F(ScriptedCd, RowsSendTheirCommandsAndReadTheAnswers) {
    // The repeated opens and presence checks in the lists below are part of the test: the commands
    // must match one for one, in order.
    const std::string open = "open cdaudio", present = "status cdaudio media present",
                      tmsf = "set cdaudio time format tmsf wait";
    // The position 3:45 is (3 * 60 + 45) * 1000 = 225000 ms, with the frames dropped. Playing 3 to
    // 2 is an empty range, so no play is sent. 0 to 99 is held to the disc's 10 tracks: it starts
    // at 1 and needs no end. 2 to 4 ends at 5, the start of the track after the last one wanted.
    // 75500 ms within the current track 2 becomes 2:1:15, without the half second.
    const CdCase cases[] = {
        {"cd_track_position", {}, 225000, {open, tmsf, open, present, "status cdaudio position"}},
        {"cd_track", {}, 2, {open, tmsf, open, present, "status cdaudio position"}},
        {"cd_paused", {}, 1, {open, open, present, "status cdaudio mode"}},
        {"cd_playing", {}, 0, {open, open, present, "status cdaudio mode"}},
        {"cd_play", {3, 2}, NAN, {open, present, tmsf}},
        {"cd_play",
         {0, 99},
         NAN,
         {open, present, tmsf, open, open, present, "status cdaudio number of tracks", "play cdaudio from 1"}},
        {"cd_play",
         {2, 4},
         NAN,
         {open, present, tmsf, open, open, present, "status cdaudio number of tracks", "play cdaudio from 2 to 5"}},
        {"cd_set_track_position",
         {75500},
         NAN,
         {open, present, open, tmsf, open, present, "status cdaudio position", tmsf, open, open, present,
          "status cdaudio mode", "seek cdaudio to 2:1:15", "set cdaudio time format tmsf"}},
        {"cd_set_position",
         {4000},
         NAN,
         {open, present, "set cdaudio time format milliseconds wait", open, open, present, "status cdaudio mode",
          "seek cdaudio to 4000", "set cdaudio time format tmsf"}},
        {"cd_open_door", {}, NAN, {open, "set cdaudio door open"}},
        {"cd_init", {}, NAN, {"close cdaudio", open}},
    };
    for (const CdCase& c : cases) {
        double result = 0;
        const Commands sent = Recorded([&] {
            std::vector<RValue> values;
            for (double d : c.args) values.push_back(RValue::Real(d));
            RValue r = CallBuiltin(c.name, values);
            // A result that is not a real becomes NAN, so it cannot pass for a number such as the
            // 0 that cd_playing expects.
            result = r.Kind() == VALUE_REAL ? r.val : NAN;
            FreeRValue(r);
        });
        EXPECT_EQ(sent, c.commands) << c.name;
        if (!std::isnan(c.result)) { EXPECT_EQ(result, c.result) << c.name; }
    }
}

TEST_F(ScriptedCd, MciCommandAnswersAtMost255Characters) {
    // The 255 characters and their terminator fill 256 bytes, so the other 45 of the 300 are cut
    // off.
    media.answers["info long"] = std::string(300, 'x');
    RValue answer;
    Recorded([&] { answer = CallBuiltin("MCI_command", {RValue::String("info long")}); });
    // The kind is asserted first, since the text may be read only from a string result.
    ASSERT_EQ(answer.Kind(), (uint32_t)VALUE_STRING);
    EXPECT_EQ(std::string(answer.str->text), std::string(255, 'x'));
    FreeRValue(answer);
}

// ---- The built-in service: a drive without a disc ----

TEST_F(LegacySound, TheBuiltInDriveHasNoDisc) {
    const std::pair<const char*, double> rows[] = {
        {"cd_present", 0}, {"cd_number", 0},   {"cd_playing", 0},   {"cd_paused", 0},
        {"cd_track", 0},   {"cd_length", 0},   {"cd_position", 0},  {"cd_track_position", 0},
    };
    // Nothing here goes through Recorded, so the built-in service answers.
    Do("cd_init");
    for (const auto& [name, expected] : rows) EXPECT_EQ(Number(name), expected) << name;
    EXPECT_EQ(Number("cd_track_length", {1}), 0.0);
    struct Answer {
        const char* command;
        const char* text;
    };
    // The order matters: opening the door changes the mode from "not ready" to "open", so the same
    // question is asked before and after it. Failed commands come back from MCI_command as empty
    // text, just like a success that has nothing to say.
    const Answer answers[] = {{"status cdaudio media present", "false"},
                              {"status cdaudio mode", "not ready"},
                              {"status cdaudio number of tracks", ""},
                              {"set cdaudio door open", ""},
                              {"status cdaudio mode", "open"},
                              {"status nosuchdevice mode", ""},
                              {"frobnicate cdaudio", ""}};
    for (const Answer& a : answers) {
        RValue text = CallBuiltin("MCI_command", {RValue::String(a.command)});
        EXPECT_STREQ(text.str->text, a.text) << a.command;
        FreeRValue(text);
    }
    char answer[32];
    // The service is called directly, because its codes tell apart the failures that are all empty
    // text above.
    EXPECT_EQ(audio::Media().Send("status cdaudio number of tracks", answer, sizeof answer), audio::kMediaNotReady);
    EXPECT_EQ(audio::Media().Send("status nosuchdevice mode", answer, sizeof answer), audio::kMediaBadDevice);
    EXPECT_EQ(audio::Media().Send("frobnicate cdaudio", answer, sizeof answer), audio::kMediaUnknownCommand);
    EXPECT_EQ(audio::Media().Send("open \"missing.mp3\" type mpegvideo alias m", answer, sizeof answer),
              audio::kMediaFileNotFound);
}

// Fades count frames of the game speed; an older room's speed of -1 counts
// as no room, and one of 0 as it is.
TEST(FadeFrames, FollowTheGameSpeedWithTheirOwnAnswerWithoutARoom) {
    GameSpeedScope speed;
    EXPECT_EQ(Audio_FadeFramesPerSecond(), 30);
    // Only -1 means no room; other speeds, 0 and -3 included, are returned unchanged.
    for (int32_t roomSpeed : {45, 0, -3}) {
        speed.OlderRoom(roomSpeed);
        EXPECT_EQ(Audio_FadeFramesPerSecond(), roomSpeed);
    }
    speed.OlderRoom(-1);
    EXPECT_EQ(Audio_FadeFramesPerSecond(), 30);
    // The newer speed is a fraction cut to a whole number: 0.5 gives 0, not at least 1, and 75.9
    // gives 75.
    speed.Newer(0.5);
    EXPECT_EQ(Audio_FadeFramesPerSecond(), 0);
    speed.Newer(75.9);
    EXPECT_EQ(Audio_FadeFramesPerSecond(), 75);
}

}  // namespace
