// The title screen's mouths and tongues, and the menu toggles' edges: the
// music never doubles, the effects toggle leaves the music alone, a setting
// that is neither 0 nor 1 shows the off icons, and without the master
// control there is no value line. The game runs in this process (GameRun.h).
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "GameRun.h"
#include "base/RunFlags.h"
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "sound/Audio_Main.h"
#include "support/Patience.h"

namespace {

CInstance* First(int32_t object) {
    std::vector<CInstance*> found = InstancesOf(object);
    return found.empty() ? nullptr : found[0];
}

RValue& Setting(int32_t slot) { return kvl::Slot(First(game::oMasterControl), slot); }

// How the setting reads to a toggle: "0", "1" or "other".
std::string SettingText(int32_t slot) {
    RValue& value = Setting(slot);
    if (kvl::EqualsNumber(value, 0)) return "0";
    if (kvl::EqualsNumber(value, 1)) return "1";
    return "other";
}

// Voices of the sound that play on (not fading out after a stop).
int Copies(int32_t sound) {
    int count = 0;
    for (const auto& voice : g_Audio.voices)
        if (voice->soundId == sound && Audio_InstanceIsPlaying(voice.get()) && !voice->SoftStopping()) ++count;
    return count;
}

// ---- Mouths and tongues ----

// The second click comes while the first mouth still opens, and late enough
// that the second mouth is still opening when the first tongue arrives: that
// tongue runs Start and takes both mouths with it; the second never launches.
TEST(TitleScreen, TwoClicksMakeTwoMouthsAndTheFirstTongueToArriveRemovesBoth) {
    GameRun run;
    size_t mostMouths = 0;
    std::set<int32_t> tongues;
    int mouthsLeftByTheHit = -1, tonguesLeftByTheHit = -1;
    run.atFrameEnd = [&](int frame) {
        if (frame == 5 || frame == 20) PushMouse(110, 460, true);  // Start
        if (frame == 6 || frame == 21) PushMouse(110, 460, false);
        if (g_CurrentRoomIndex == game::gameRoom) game_end();
    };
    run.afterStep = [&] {
        if (g_CurrentRoomIndex != game::titleScreen) return;
        mostMouths = std::max(mostMouths, InstancesOf(game::oTitleMouth).size());
        for (CInstance* tongue : InstancesOf(game::oTitleTongue)) tongues.insert(tongue->id);
        if (g_PendingRoomRequest == game::gameRoom && mouthsLeftByTheHit < 0) {
            mouthsLeftByTheHit = (int)InstancesOf(game::oTitleMouth).size();
            tonguesLeftByTheHit = (int)InstancesOf(game::oTitleTongue).size();
        }
    };
    EXPECT_EQ(run.Run(300), 0);
    EXPECT_EQ(mostMouths, 2u);
    EXPECT_EQ(tongues.size(), 1u);
    EXPECT_EQ(mouthsLeftByTheHit, 0);
    EXPECT_EQ(tonguesLeftByTheHit, 0);
    EXPECT_EQ(run.roomsVisited, (std::vector<int32_t>{game::titleScreen, game::gameRoom}));
}

// ---- Music and effects ----

// Each press on the music toggle from a setting, and what follows: the
// setting, the copies of the music playing a few frames later, and the
// voices started by the press.
TEST(MenuToggles, MusicOnNeverStartsASecondCopy) {
    struct Press {
        const char* from;  // "0", "1" or a string
        std::string setting;
        int copies;
        int32_t newVoices;
    };
    const Press presses[] = {
        {"0", "1", 1, 0},      // on while the music from game start plays
        {"text", "1", 1, 0},   // the same from a string
        {"1", "0", 0, 0},      // off stops it
        {"0", "1", 1, 1},      // on while silent starts one copy
    };
    GameRun run;
    std::vector<Press> seen;
    int copiesAtStart = -1;
    size_t next = 0;
    int32_t voicesBefore = 0;
    run.atFrameEnd = [&](int frame) {
        if (frame == 3) copiesAtStart = Copies(game::sndBGMusic);
        if (frame < 3 || frame % 10 != 3) return;
        if (next > 0) seen.back().copies = Copies(game::sndBGMusic);
        if (next == std::size(presses)) return game_end();
        const Press& press = presses[next++];
        if (press.from[0] == '0' || press.from[0] == '1') kvl::SetReal(Setting(game::playMusic), press.from[0] - '0');
        else kvl::SetString(Setting(game::playMusic), press.from);
        voicesBefore = g_Audio.nextVoiceId;
        PressClickable(First(game::oMusicButton));
        seen.push_back({press.from, SettingText(game::playMusic), -1, g_Audio.nextVoiceId - voicesBefore});
    };
    EXPECT_EQ(run.Run(100), 0);
    EXPECT_EQ(copiesAtStart, 1);  // started at game start, from the music file beside the program
    ASSERT_EQ(seen.size(), std::size(presses));
    for (size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k].setting, presses[k].setting) << "press " << k;
        EXPECT_EQ(seen[k].copies, presses[k].copies) << "press " << k;
        EXPECT_EQ(seen[k].newVoices, presses[k].newVoices) << "press " << k;
    }
}

// Effects off stops the four effect sounds playing then, not the music;
// effects on plays nothing.
TEST(MenuToggles, EffectsOffStopsTheFourEffectsAndLeavesTheMusic) {
    const int32_t effects[] = {game::sndSpitOut, game::sndSpitIn, game::sndMmm, game::sndUhh};
    GameRun run;
    std::vector<int> effectsBefore, effectsAfterOff, effectsAfterOn;
    int musicAfterOff = -1;
    int32_t voicesStartedByOn = -1;
    std::string settingAfterOff, settingAfterOn;
    auto count = [&] {
        std::vector<int> copies;
        for (int32_t sound : effects) copies.push_back(Copies(sound));
        return copies;
    };
    const std::vector<int> allPlaying{1, 1, 1, 1}, nonePlaying{0, 0, 0, 0};
    // The frames run as fast as the machine lets them, and the voices are
    // the audio device's: each stage waits for its whole condition, frame
    // after frame, up to the patience's time-out.
    enum { START, PLAYING, STOPPED, ON, DONE } stage = START;
    auto deadline = std::chrono::steady_clock::now();
    auto waited = [&] { return std::chrono::steady_clock::now() >= deadline; };
    run.atFrameEnd = [&](int frame) {
        if (stage == START && frame >= 3) {
            for (int32_t sound : effects) Audio_PlaySimpleSound(sound, 0.5, 1);  // looping: still playing later
            deadline = std::chrono::steady_clock::now() + patience::kPatience;
            stage = PLAYING;
        } else if (stage == PLAYING) {
            effectsBefore = count();
            if (effectsBefore != allPlaying && !waited()) return;
            PressClickable(First(game::oSFXButton));
            settingAfterOff = SettingText(game::playSFX);
            deadline = std::chrono::steady_clock::now() + patience::kPatience;
            stage = STOPPED;
        } else if (stage == STOPPED) {
            effectsAfterOff = count();
            musicAfterOff = Copies(game::sndBGMusic);
            if ((effectsAfterOff != nonePlaying || musicAfterOff != 1) && !waited()) return;
            const int32_t voicesBefore = g_Audio.nextVoiceId;
            PressClickable(First(game::oSFXButton));
            voicesStartedByOn = g_Audio.nextVoiceId - voicesBefore;
            settingAfterOn = SettingText(game::playSFX);
            stage = ON;
        } else if (stage == ON) {
            // A press that started an effect made its voice at once (counted
            // above); the frame after shows none playing either.
            effectsAfterOn = count();
            stage = DONE;
            game_end();
        }
    };
    // The stages' time-outs bound the run, not a count of frames.
    EXPECT_EQ(run.Run(std::numeric_limits<int>::max()), 0);
    EXPECT_EQ(stage, DONE) << "the run ended early";
    EXPECT_EQ(effectsBefore, allPlaying);
    EXPECT_EQ(settingAfterOff, "0");
    EXPECT_EQ(effectsAfterOff, nonePlaying);
    EXPECT_EQ(musicAfterOff, 1);
    EXPECT_EQ(settingAfterOn, "1");
    EXPECT_EQ(voicesStartedByOn, 0);
    EXPECT_EQ(effectsAfterOn, nonePlaying);
}

// ---- Icons and the value line ----

struct Toggle {
    int32_t object;
    int32_t setting;
};
const Toggle TOGGLES[] = {{game::oMusicButton, game::playMusic},
                          {game::oSFXButton, game::playSFX},
                          {game::oFullScreenButton, game::isFullScreen}};
constexpr int ICON = 38;

// The three icons as drawn in this frame, at the places the title screen
// puts the toggles.
std::vector<std::vector<uint32_t>> Icons() {
    std::vector<std::vector<uint32_t>> icons;
    for (int x : {34, 85, 136}) icons.push_back(FramePixels(x, 382, ICON, ICON));
    return icons;
}

// Where the music toggle writes its setting, above its icon.
std::vector<uint32_t> ValueLine() { return FramePixels(34 - 24, 382 - 44, 48, 42); }

// The frame after each change is read: icons with the settings on (1, 1, 0),
// off (0, 0, 1), holding strings, and with the master control gone; the
// value line with the master control, without it, and without the music
// toggle either. A setting holding a string reads as off, and so does a
// setting of no master control; the value line goes with the master control.
TEST(MenuToggles, StringSettingsAndAMissingMasterShowTheOffIconsAndNoValueLine) {
    using Icons3 = std::vector<std::vector<uint32_t>>;
    Icons3 on, off, strings, noMaster;
    std::vector<uint32_t> lineWithMaster, lineWithoutMaster, lineWithoutButton;
    std::vector<std::string> pressedFromString;
    GameRun run;
    auto setAll = [&](double music, double effects, double full) {
        kvl::SetReal(Setting(game::playMusic), music);
        kvl::SetReal(Setting(game::playSFX), effects);
        kvl::SetReal(Setting(game::isFullScreen), full);
    };
    run.atFrameEnd = [&](int frame) {
        switch (frame) {
        case 2: setAll(1, 1, 0); break;
        case 3:
            on = Icons();
            lineWithMaster = ValueLine();
            setAll(0, 0, 1);
            break;
        case 4:
            off = Icons();
            for (const Toggle& toggle : TOGGLES) kvl::SetString(Setting(toggle.setting), "on");
            break;
        case 5:
            strings = Icons();
            {
                CInstance* master = First(game::oMasterControl);
                Instance_DestroyDirect(master, master, 0, nullptr);
            }
            break;
        case 6: {
            noMaster = Icons();
            lineWithoutMaster = ValueLine();
            CInstance* music = First(game::oMusicButton);
            Instance_DestroyDirect(music, music, 0, nullptr);
            break;
        }
        case 7:
            lineWithoutButton = ValueLine();
            game_end();
            break;
        }
    };
    EXPECT_EQ(run.Run(100), 0);
    ASSERT_EQ(on.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(on[k].size(), size_t(ICON * ICON)) << "no frame read back";
        EXPECT_TRUE(on[k] != off[k]) << "toggle " << k << ": the same picture on and off";
        EXPECT_TRUE(strings[k] == off[k]) << "toggle " << k << ": a string setting does not show the off picture";
        EXPECT_TRUE(noMaster[k] == off[k]) << "toggle " << k << ": no master control does not show the off picture";
    }
    EXPECT_FALSE(lineWithoutButton.empty());
    EXPECT_TRUE(lineWithMaster != lineWithoutButton) << "no value line with the master control";
    EXPECT_TRUE(lineWithoutMaster == lineWithoutButton) << "a value line without the master control";
}

}  // namespace
