// The clickable objects: oClickable, the parent of everything the mouse can
// press; oButton, a text button running the script its maker chose; and the
// music, sound-effects and full-screen toggles on oMasterControl's settings.
#include "game/CompiledBody.h"
#include "game/Game_Links.h"
#include "game/Game_Resources.h"
#include "game/Game_Routines.h"
#include "graphics/Function_Graphic.h"
#include "sprite/Function_SpriteDraw.h"
#include "sprite/Function_Texture.h"
#include "world/object/Collision_Query.h"

namespace {

using namespace game;

// Clicks and drawing meet in the settings kept on oMasterControl. A toggle's click event first
// flips its setting, then reads it back and acts on the new value, while its draw event reads the
// same setting to pick an icon. A text button instead keeps its script and caption in its own
// slots, filled in after its Create event has put defaults there. The shared call result is
// scratch space that holds nothing between events.
RValue s_callResult;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr int32_t FA_CENTER = 1;

// Without an oMasterControl instance the read gives undefined, which equals no number, so the
// answer is false for 0 and for 1 alike.
bool SettingEquals(int32_t setting, double value) {
    kvl::Local current;
    return kvl::EqualsNumber(kvl::GetSlotOnTarget(oMasterControl, setting, current), value);
}

// On exactly 1 the setting goes to 0; from anything else to 1.
void Toggle(int32_t setting) {
    // The old value is tested before the new one is written. Only 0 or 1 is stored, so repeated
    // clicks alternate between them.
    kvl::SetSlotOnTarget(oMasterControl, setting, kvl::Real(SettingEquals(setting, 1) ? 0 : 1));
}

void StopSound(CInstance* self, CInstance* other, int32_t sound) {
    RValue which = kvl::Real(sound);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_stop_sound, {&which});
}

// The caller picks the test: the music and sound buttons pass "equals 1", the full-screen button
// "equals 0". Whatever fails the test, undefined included, gets otherSprite.
void DrawIcon(CInstance* self, bool first, int32_t firstSprite, int32_t otherSprite) {
    DrawSprite(self, first ? firstSprite : otherSprite, -1, (float)kvl::BuiltinNumber(self, var::x),
               (float)kvl::BuiltinNumber(self, var::y));
}

}  // namespace

KVL_EVENT(oClickable_Create_0) {
    StackTraceRecord trace("kvl_Object_oClickable_Create_0", 0);
    trace.line = 1;
    // -4 matches none of the script indices 0 to 3. This overwrites earlier values, so a button's
    // maker must set the slots after this event has run.
    kvl::SetReal(kvl::Slot(self, clickFunction), -4);
    kvl::SetReal(kvl::Slot(self, clickFunction2), -4);
}

KVL_EVENT(oButton_Create_0) {
    StackTraceRecord trace("kvl_Object_oButton_Create_0", 0);
    trace.line = 1;
    // The parent's event sets both click slots to -4; the caption is this object's own addition.
    kvl::CallIgnoringResult(self, other, s_callResult, fn::event_inherited, {});
    trace.line = 2;
    kvl::SetString(kvl::Slot(self, buttonText), "no text set");
}

KVL_EVENT(oButton_Other_10) {
    StackTraceRecord trace("kvl_Object_oButton_Other_10", 0);
    trace.line = 1;
    RValue ignored;
    // The slot is read at the moment of the click, so a script assigned later takes effect. Only
    // clickFunction is run here, and its result is dropped.
    kvl::CallScript(self, other, ignored, kvl::Integer(kvl::Slot(self, clickFunction)), {});
}

KVL_EVENT(oButton_Draw_0) {
    StackTraceRecord trace("kvl_Object_oButton_Draw_0", 0);
    trace.line = 1;
    // Scale, angle and the 0.3 opacity are fixed, so turning the instance or changing its own
    // opacity doesn't alter the picture.
    DrawSpriteExt(self, (int32_t)kvl::BuiltinNumber(self, var::sprite_index), -1,
                  (float)kvl::BuiltinNumber(self, var::x), (float)kvl::BuiltinNumber(self, var::y), 1, 1, 0, WHITE,
                  0.3f);
}

KVL_EVENT(oButton_Draw_73) {
    StackTraceRecord trace("kvl_Object_oButton_Draw_73", 0);
    trace.line = 1;
    // Alignment, colour and font are drawing state rather than arguments of draw_text, so they
    // must be set before it, and they stay in force after this event.
    DrawSetHalign(FA_CENTER);
    RValue white = kvl::Real(16777215);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_set_colour, {&white});
    DrawSetFont(fNexa24);
    trace.line = 4;
    RValue x, y;
    kvl::GetBuiltin(self, var::x, x);
    kvl::GetBuiltin(self, var::y, y);
    // The caption sits 20 pixels above the button's position: a button at y 480 has its text at
    // 460.
    RValue above = kvl::Real(kvl::Number(y) - 20);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_text, {&x, &above, &kvl::Slot(self, buttonText)});
}

KVL_EVENT(oMusicButton_Other_10) {
    StackTraceRecord trace("kvl_Object_oMusicButton_Other_10", 0);
    trace.line = 1;
    Toggle(playMusic);
    trace.line = 2;
    kvl::Local music;
    // Read after the toggle, so this is the new setting: 0 stops the music, 1 starts it.
    kvl::GetSlotOnTarget(oMasterControl, playMusic, music);
    if (kvl::EqualsNumber(music, 0)) {
        StopSound(self, other, sndBGMusic);
    } else if (kvl::EqualsNumber(music, 1)) {
        RValue sound = kvl::Real(sndBGMusic);
        // Starting a sound that already plays would layer a second copy over it, hence the
        // question first. The answer is turned into a bool before the shared result is cleared.
        const bool playing = kvl::Truth(kvl::Call(self, other, s_callResult, fn::audio_is_playing, {&sound}));
        FreeAndClearRValue(s_callResult);
        if (!playing) {
            // With loop set to 1 the track repeats until something stops it, such as the branch
            // above.
            RValue priority = kvl::Real(0.1), loop = kvl::Real(1);
            kvl::CallIgnoringResult(self, other, s_callResult, fn::audio_play_sound, {&sound, &priority, &loop});
        }
    }
}

KVL_EVENT(oMusicButton_Draw_0) {
    StackTraceRecord trace("kvl_Object_oMusicButton_Draw_0", 0);
    trace.line = 1;
    DrawIcon(self, SettingEquals(playMusic, 1), sMusicOn, sMusicOff);
    trace.line = 2;
    // The icon has a fallback when oMasterControl is absent, but the text below prints the setting
    // itself and so needs the instance.
    if (!Instance_ExistsDirect(self, other, oMasterControl)) return;
    kvl::Local music;
    kvl::GetSlotOnTarget(oMasterControl, playMusic, music);
    kvl::Local text;
    kvl::Call(self, other, text, fn::string, {&music});
    RValue x, y;
    kvl::GetBuiltin(self, var::x, x);
    kvl::GetBuiltin(self, var::y, y);
    RValue above = kvl::Real(kvl::Number(y) - 40);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::draw_text, {&x, &above, &text});
}

KVL_EVENT(oSFXButton_Other_10) {
    StackTraceRecord trace("kvl_Object_oSFXButton_Other_10", 0);
    trace.line = 1;
    Toggle(playSFX);
    trace.line = 2;
    if (!SettingEquals(playSFX, 0)) return;
    // Effects already sounding are cut off when the setting turns to 0. The background music isn't
    // in the list and plays on; turning effects back on starts nothing.
    for (int32_t effect : {sndSpitOut, sndSpitIn, sndMmm, sndUhh}) StopSound(self, other, effect);
}

KVL_EVENT(oSFXButton_Draw_0) {
    StackTraceRecord trace("kvl_Object_oSFXButton_Draw_0", 0);
    trace.line = 1;
    DrawIcon(self, SettingEquals(playSFX, 1), sSFXOn, sSFXOff);
}

KVL_EVENT(oFullScreenButton_Other_10) {
    StackTraceRecord trace("kvl_Object_oFullScreenButton_Other_10", 0);
    trace.line = 1;
    Toggle(isFullScreen);
    trace.line = 2;
    // Reading the setting back after the toggle keeps window and setting in agreement. Anything
    // but 1 asks for windowed mode.
    RValue full = kvl::Real(SettingEquals(isFullScreen, 1) ? 1 : 0);
    kvl::CallIgnoringResult(self, other, s_callResult, fn::window_set_fullscreen, {&full});
}

KVL_EVENT(oFullScreenButton_Draw_0) {
    StackTraceRecord trace("kvl_Object_oFullScreenButton_Draw_0", 0);
    trace.line = 1;
    // The icon offers the other mode: "on" while windowed.
    DrawIcon(self, SettingEquals(isFullScreen, 0), sFullScreenOn, sFullScreenOff);
}
