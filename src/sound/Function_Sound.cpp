// The sound group of the built-in registry. The audio_* rows convert their
// arguments and call one engine operation each; every one but
// audio_stop_recording returns at once, leaving its result alone, while
// sound is off ("-noaudio"). The older layer's rows come first
// (Function_SoundLegacy.cpp).

#include "base/Console.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/Code_Function.h"
#include "code/Option.h"
#include "sound/Audio_Buffer.h"
#include "sound/Audio_Emitter.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Main.h"
#include "sound/Audio_Ogg.h"
#include "sound/BuiltinTables.h"

namespace {

// The two panel flags are separate bits, yet the debug rows below assign g_DebugOverlayFlags as a
// whole instead of adding a bit, so switching on one panel switches off the other and drops
// whatever else was set there.
constexpr int32_t kOverlayAudioPanel = 16;
constexpr int32_t kOverlaySyncGroupPanel = 32;

using Args = RValue*;

// These short forms take a zero-based argument index and pass argc on with it, so the getter knows
// how many arguments the script really supplied. Which one a handler picks decides the type the
// engine receives.
double Real(int argc, Args args, int i) { return ArgReal(argc, args, i); }
int32_t Int(int argc, Args args, int i) { return ArgInt32(argc, args, i); }
float Float(int argc, Args args, int i) { return ArgFloat(argc, args, i); }
uint32_t Mask(int argc, Args args, int i) { return ArgUint32(argc, args, i); }
// Truth values go back to the script as the reals 1.0 and 0.0, not as a separate boolean kind.
void SetBool(RValue& result, bool value) { SetReal(result, value ? 1.0 : 0.0); }
// The result becomes a real; its value stays as the caller set it.
void MarkReal(RValue& result) {
    // A result that is already real holds nothing to release, so both its kind and its value can
    // stay.
    if (result.Kind() == VALUE_REAL) return;
    // The value is copied out before FreeRValue and written back after it, so it survives whatever
    // the release does to the fields. The release has to come before the kind changes, because
    // afterwards the old kind, and with it what there was to free, would be forgotten.
    double keep = result.val;
    FreeRValue(result);
    result.kind = VALUE_REAL;
    result.val = keep;
}

// ---- The audio engine ----

void F_AudioListenerPosition(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // The guard stands before any argument is read, so with sound off the arguments are not even
    // converted and the engine is not touched. New rows should keep this order.
    if (g_SoundOff) return;
    // This older form has no listener argument and is fixed to listener 0, which moves every
    // script argument down by one. A call with (10, 20, 0) does the same as
    // audio_listener_set_position with (0, 10, 20, 0).
    Audio_ListenerPosition(0, Real(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2));
}
// The two CInstance pointers are left unnamed because no handler here uses them; they are present
// so that every handler has the one signature the table stores.
void F_AudioListenerVelocity(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_ListenerVelocity(0, Real(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2));
}
void F_AudioListenerOrientation(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Six reals go through in script order for listener 0. They all have the same type, so the
    // compiler would not notice two of them changing places.
    Audio_ListenerOrientation(0, Real(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3),
                              Real(argc, args, 4), Real(argc, args, 5));
}
void F_AudioEmitterPosition(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The emitter id is read as an integer and the coordinates as reals, starting at argument 1.
    // Nothing is written to result, so the script sees whatever the caller had put there.
    Audio_EmitterPosition(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3));
}
void F_AudioEmitterVelocity(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_EmitterVelocity(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3));
}
void F_AudioSystem(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Two separate states meet here: g_SoundOff is the run flag, while Audio_IsEnabled reports on
    // the engine itself. The row can therefore answer 0.0 with the flag clear, and with the flag
    // set it gives no answer of its own.
    SetReal(result, Audio_IsEnabled() ? 1.0 : 0.0);
}
void F_AudioEmitterCreate(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The new emitter's number is what a script later passes as argument 0 to the other
    // audio_emitter_ rows, up to audio_emitter_free.
    SetReal(result, Audio_CreateEmitter());
}
void F_AudioEmitterFree(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_FreeEmitter(Int(argc, args, 0));
}
void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_PlaySimpleSound(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2)));
}
void F_AudioPlaySoundOn(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The first two arguments are both integers and go on in script order, so swapping them would
    // still compile. The row without an emitter calls Audio_PlaySimpleSound instead of this
    // function.
    SetReal(result, Audio_PlaySound(Int(argc, args, 0), Int(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3)));
}
void F_AudioPlaySoundAt(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Arguments 1 to 8 are all reals, so only their position tells them apart. C++ does not fix
    // the order in which call arguments are evaluated, so if several of them cannot be converted,
    // which one is met first is not defined.
    SetReal(result, Audio_PlaySoundAt(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3),
                                      Real(argc, args, 4), Real(argc, args, 5), Real(argc, args, 6),
                                      Real(argc, args, 7), Real(argc, args, 8)));
}
void F_AudioFalloffSetModel(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The model is set without an emitter or listener id, so it is a setting of the engine as a
    // whole; the distances of a single emitter go through audio_emitter_falloff.
    Audio_SetFalloffModel(Int(argc, args, 0));
}
void F_AudioStopSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_StopSound(Int(argc, args, 0));
}
void F_AudioPauseSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_PauseSound(Int(argc, args, 0));
}
void F_AudioResumeSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_ResumeSound(Int(argc, args, 0));
}
void F_AudioPauseAll(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The engine call takes no id, so this reaches beyond any one sound; audio_pause_sound is the
    // row for a single one.
    Audio_PauseAll();
}
void F_AudioResumeAll(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_ResumeAll();
}
void F_AudioIsPlaying(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, Audio_IsPlaying(Int(argc, args, 0)));
}
void F_AudioIsPaused(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, Audio_IsPaused(Int(argc, args, 0)));
}
void F_AudioExists(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, Audio_Exists(Int(argc, args, 0)));
}
void F_AudioMasterGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The older form of audio_set_master_gain, fixed to listener 0: a call with 0.5 matches the
    // newer row called with (0, 0.5).
    Audio_SetMasterGain(0, Real(argc, args, 0));
}
void F_AudioEmitterExists(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, Audio_EmitterExists(Int(argc, args, 0)));
}
void F_AudioGetType(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetType(Int(argc, args, 0)));
}
void F_AudioEmitterGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_EmitterGain(Int(argc, args, 0), Real(argc, args, 1));
}
void F_AudioEmitterPitch(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_EmitterPitch(Int(argc, args, 0), Real(argc, args, 1));
}
void F_AudioEmitterFalloff(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The three distances follow the emitter id in the order the script gave them. They belong to
    // this emitter, unlike the model chosen by audio_falloff_set_model.
    Audio_EmitterFalloff(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3));
}
void F_AudioChannelNum(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_SetChannelCount(Int(argc, args, 0));
}

// The music rows of an earlier engine only say so.
template <const char* Line>
void F_AudioDeprecated(RValue&, CInstance*, CInstance*, int, Args) {
    // The message is passed as data to "%s", so a percent sign in it would be printed and not
    // taken as a format. The arguments are ignored and the result is left as it was, with sound on
    // or off.
    if (!g_SoundOff) g_ReleaseConsole->Output("%s", Line);
}
// These are named arrays because a string literal cannot be a template argument, while an array
// with static storage can. Each one gives F_AudioDeprecated its own instance, so the function
// needs no lookup to know which row was called.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";
void F_AudioMusicIsPlaying(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // This row cannot use the F_AudioDeprecated template because it has an answer to give. After
    // the message it reports 0.0, so a script that waits for music to end sees it as not playing.
    g_ReleaseConsole->Output("audio_music_is_playing :: deprecated function\n");
    SetReal(result, 0.0);
}

void F_AudioSoundGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The gain is narrowed to a float and the third argument reaches the engine as a whole number,
    // so a fraction given there cannot get through.
    Audio_SoundGain(Int(argc, args, 0), Float(argc, args, 1), Int(argc, args, 2));
}
void F_AudioSoundPitch(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_SoundPitch(Int(argc, args, 0), Float(argc, args, 1));
}
void F_AudioStopAll(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The flag is fixed to false here; a script has no way to choose it.
    Audio_StopAll(false);
}
void F_AudioSoundLength(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_SoundLength(Int(argc, args, 0)));
}

// The emitter getters, one field each.
template <float AudioEmitterView::*Field>
void F_AudioEmitterGet(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // The template parameter is a pointer to a member, so each instance reads its own field from
    // the view that Audio_EmitterGet returns for the id. Only float fields fit. Widening to a real
    // keeps the float's rounding: a stored 0.1 reads back as about 0.100000001490116, so scripts
    // should not compare it for equality with 0.1.
    if (!g_SoundOff) SetReal(result, Audio_EmitterGet(Int(argc, args, 0)).*Field);
}

void F_AudioListenerSetPosition(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The listener index comes first here, so the coordinates start at argument 1. The engine call
    // is the same one that audio_listener_position makes with index 0, so both rows work on the
    // same state.
    Audio_ListenerPosition(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3));
}
void F_AudioListenerSetVelocity(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_ListenerVelocity(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3));
}
void F_AudioListenerSetOrientation(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Seven arguments: the listener index, then the same six reals that audio_listener_orientation
    // takes from argument 0 on.
    Audio_ListenerOrientation(Int(argc, args, 0), Real(argc, args, 1), Real(argc, args, 2), Real(argc, args, 3),
                              Real(argc, args, 4), Real(argc, args, 5), Real(argc, args, 6));
}
void F_AudioListenerGetData(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetListenerData(Int(argc, args, 0)));
}
void F_AudioSetMasterGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Both gain setters end in this engine call. A change made through audio_master_gain therefore
    // shows up here as a change to listener 0.
    Audio_SetMasterGain(Int(argc, args, 0), Real(argc, args, 1));
}
void F_AudioGetMasterGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetMasterGain(Int(argc, args, 0)));
}
void F_AudioSoundGetGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_SoundGetGain(Int(argc, args, 0)));
}
void F_AudioSoundGetPitch(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_SoundGetPitch(Int(argc, args, 0)));
}
void F_AudioGetName(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    ZZCreateString(result, Audio_GetName(Int(argc, args, 0)));
}
void F_AudioSoundSetTrackPosition(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The position is passed as a float, which holds about seven significant digits: 1234.56789
    // arrives as roughly 1234.56787.
    Audio_SetTrackPos(Int(argc, args, 0), Float(argc, args, 1));
}
void F_AudioSoundGetTrackPosition(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetTrackPos(Int(argc, args, 0)));
}

void F_AudioGroupLoad(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Loading, unloading and the queries about a group go to CAudioGroupTable, whereas stopping a
    // group and setting its gain go to the Audio_ functions. A change to how groups are identified
    // has to suit both.
    SetBool(result, CAudioGroupTable::Load(Int(argc, args, 0)));
}
void F_AudioGroupUnload(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, CAudioGroupTable::Unload(Int(argc, args, 0)));
}
void F_AudioGroupIsLoaded(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetBool(result, CAudioGroupTable::IsLoaded(Int(argc, args, 0)));
}
void F_AudioGroupLoadProgress(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, CAudioGroupTable::GetProgress(Int(argc, args, 0)));
}
void F_AudioGroupName(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    const char* name = CAudioGroupTable::GetName(Int(argc, args, 0));
    // The table can return null for a name. It is replaced by an empty string, so the script gets
    // a string in either case and ZZCreateString is not handed a null pointer from here.
    ZZCreateString(result, name ? name : "");
}
void F_AudioGroupStopAll(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_StopGroup(Int(argc, args, 0));
}
void F_AudioGroupSetGain(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Takes the same types as audio_sound_gain, a float gain and then a whole number, but argument
    // 0 is a group and not a sound.
    Audio_GroupSetGain(Int(argc, args, 0), Float(argc, args, 1), Int(argc, args, 2));
}

void F_AudioCreateBufferSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // All six arguments are integers, so their order is the only thing that gives them meaning; it
    // has to stay in step with the parameters of Audio_CreateBufferSound.
    SetReal(result, Audio_CreateBufferSound(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2),
                                            Int(argc, args, 3), Int(argc, args, 4), Int(argc, args, 5)));
}
void F_AudioFreeBufferSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Unlike audio_emitter_free, this row hands the engine's number back, so a script can look at
    // the outcome of the release.
    SetReal(result, Audio_FreeBufferSound(Int(argc, args, 0)));
}
void F_AudioCreatePlayQueue(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The number returned here identifies the queue in audio_queue_sound and
    // audio_free_play_queue, so creating it has to come first and freeing it last.
    SetReal(result, Audio_CreatePlayQueue(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2)));
}
void F_AudioFreePlayQueue(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_FreePlayQueue(Int(argc, args, 0)));
}
void F_AudioQueueSound(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_QueueSound(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2), Int(argc, args, 3)));
}
void F_AudioStartRecording(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_StartRecording(Int(argc, args, 0)));
}
// Runs while sound is off too.
void F_AudioStopRecording(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // With no guard in front, the result is written in every case, and Audio_StopRecording has to
    // cope with a call made while sound is off, when audio_start_recording has started nothing.
    SetReal(result, Audio_StopRecording(Int(argc, args, 0)));
}
void F_AudioGetRecorderCount(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetRecorderCount());
}
void F_AudioGetRecorderInfo(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetRecorderInfo(Int(argc, args, 0)));
}

void F_AudioSoundGetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_SoundGetListenerMask(Int(argc, args, 0)));
}
void F_AudioSoundSetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // The mask is read as unsigned because all 32 bits count. Bit 31 alone is 2147483648, one more
    // than the largest int32_t, so the Int getter would be the wrong one. A mask of 5 has bits 0
    // and 2 set.
    if (g_SoundOff) return;
    Audio_SoundSetListenerMask(Int(argc, args, 0), Mask(argc, args, 1));
}
void F_AudioEmitterGetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The mask is part of the same emitter view as the float getters use, but it has its own
    // handler because that template takes only float fields. A real holds every 32-bit integer
    // exactly, so no bit is lost on the way to the script.
    SetReal(result, Audio_EmitterGet(Int(argc, args, 0)).listenerMask);
}
void F_AudioEmitterSetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    Audio_EmitterSetListenerMask(Int(argc, args, 0), Mask(argc, args, 1));
}
void F_AudioGetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetListenerMask());
}
void F_AudioSetListenerMask(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // No id is taken here, so the mask is argument 0; the sound and emitter forms carry theirs in
    // argument 1.
    Audio_SetListenerMask(Mask(argc, args, 0));
}
void F_AudioGetListenerInfo(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetListenerInfo(Int(argc, args, 0)));
}
void F_AudioGetListenerCount(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_GetListenerCount());
}

// Destroy, start, pause, resume and stop go straight to the Ogg layer.
template <void (COggAudio::*Request)(int32_t)>
void F_AudioSyncGroupRequest(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    // One body serves five rows, with the COggAudio method chosen by the template parameter. A
    // method fits only if it takes one int32_t and returns nothing, so a request that has an
    // answer needs a handler of its own.
    if (g_SoundOff) return;
    (g_OggAudio.*Request)(Int(argc, args, 0));
    // The request returns nothing, so only the kind of the result is settled and its number
    // remains the caller's. It tells the script nothing about whether the request worked. While
    // sound is off even the kind stays unchanged.
    MarkReal(result);
}

void F_AudioCreateSyncGroup(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The flag counts as set from 1.0 upwards: 1 and 2 give true, while 0, 0.5 and -1 give false.
    SetReal(result, Audio_CreateSyncGroup(Real(argc, args, 0) >= 1.0));
}
void F_AudioPlayInSyncGroup(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_PlayInSyncGroup(Int(argc, args, 0), Int(argc, args, 1)));
}
void F_AudioSyncGroupGetTrackPos(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Asks the Ogg layer directly, and needs its own handler because the position has to be
    // written to the result.
    SetReal(result, g_OggAudio.SyncGroupTrackPosition(Int(argc, args, 0)));
}
void F_AudioSyncGroupDebug(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Converted once and kept, so the overlay flag and the Ogg layer are certain to act on the
    // same group number.
    int32_t group = Int(argc, args, 0);
    // Only -1 hides the panel; group 0 counts as a real group and shows it. After audio_debug(1)
    // the flags are 16, a call here with 3 makes them 32, and a call with -1 then makes them 0,
    // with the audio panel gone too.
    g_DebugOverlayFlags = group != -1 ? kOverlaySyncGroupPanel : 0;
    // The Ogg layer is told about -1 as well, so it does not keep an old group selected once the
    // panel is hidden.
    g_OggAudio.SetDebugGroup(group);
    MarkReal(result);
}
void F_AudioSyncGroupIsPlaying(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The order of the two tests matters: while the engine is not enabled the Ogg layer is not
    // asked and the argument is not read, and the script gets 0.0.
    SetBool(result, Audio_IsEnabled() && g_OggAudio.SyncGroupIsPlaying(Int(argc, args, 0)));
}
void F_AudioCreateStream(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // The one handler in this group that reads a string argument. The number it returns is what
    // audio_destroy_stream expects.
    SetReal(result, Audio_CreateStream(ArgString(argc, args, 0)));
}
void F_AudioDestroyStream(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    SetReal(result, Audio_DestroyStream(Int(argc, args, 0)));
}
void F_AudioDebug(RValue& result, CInstance*, CInstance*, int argc, Args args) {
    if (g_SoundOff) return;
    // Uses the same threshold as audio_create_sync_group, so 0.5 switches the panel off. Zero
    // clears the entire flag word, which also hides a sync group panel that was showing, although
    // the Ogg layer keeps its debug group.
    g_DebugOverlayFlags = Real(argc, args, 0) >= 1.0 ? kOverlayAudioPanel : 0;
    MarkReal(result);
}

}  // namespace

// The array is static because the returned span only points at it; a plain local array would be
// gone by the time the caller read the rows.
std::span<const BuiltinRow> SoundBuiltinRows() {
    // A row starts with the name scripts use, so changing it breaks their calls, followed by the
    // handler and the argument count. For example audio_play_sound_at has 9 and its handler reads
    // arguments 0 to 8. When a handler starts to read one more argument, its count has to grow
    // with it.
    static const BuiltinRow rows[] = {
        {"audio_listener_position", F_AudioListenerPosition, 3, 1},
        {"audio_listener_velocity", F_AudioListenerVelocity, 3, 1},
        {"audio_listener_orientation", F_AudioListenerOrientation, 6, 1},
        {"audio_emitter_position", F_AudioEmitterPosition, 4, 1},
        {"audio_emitter_velocity", F_AudioEmitterVelocity, 4, 1},
        {"audio_system", F_AudioSystem, 0, 1},
        {"audio_emitter_create", F_AudioEmitterCreate, 0, 1},
        {"audio_emitter_free", F_AudioEmitterFree, 1, 1},
        {"audio_play_sound", F_AudioPlaySound, 3, 1},
        {"audio_play_sound_on", F_AudioPlaySoundOn, 4, 1},
        {"audio_play_sound_at", F_AudioPlaySoundAt, 9, 1},
        {"audio_falloff_set_model", F_AudioFalloffSetModel, 1, 1},
        {"audio_stop_sound", F_AudioStopSound, 1, 1},
        {"audio_pause_sound", F_AudioPauseSound, 1, 1},
        {"audio_resume_sound", F_AudioResumeSound, 1, 1},
        {"audio_pause_all", F_AudioPauseAll, 0, 1},
        {"audio_resume_all", F_AudioResumeAll, 0, 1},
        {"audio_is_playing", F_AudioIsPlaying, 1, 1},
        {"audio_is_paused", F_AudioIsPaused, 1, 1},
        {"audio_exists", F_AudioExists, 1, 1},
        {"audio_master_gain", F_AudioMasterGain, 1, 1},
        {"audio_emitter_exists", F_AudioEmitterExists, 1, 1},
        {"audio_get_type", F_AudioGetType, 1, 1},
        {"audio_emitter_gain", F_AudioEmitterGain, 2, 1},
        {"audio_emitter_pitch", F_AudioEmitterPitch, 2, 1},
        {"audio_emitter_falloff", F_AudioEmitterFalloff, 4, 1},
        {"audio_channel_num", F_AudioChannelNum, 1, 1},
        {"audio_play_music", F_AudioDeprecated<kPlayMusic>, 2, 0},
        {"audio_stop_music", F_AudioDeprecated<kStopMusic>, 0, 1},
        {"audio_pause_music", F_AudioDeprecated<kPauseMusic>, 0, 1},
        {"audio_resume_music", F_AudioDeprecated<kResumeMusic>, 0, 1},
        {"audio_music_is_playing", F_AudioMusicIsPlaying, 0, 1},
        {"audio_music_gain", F_AudioDeprecated<kMusicGain>, 2, 1},
        {"audio_sound_gain", F_AudioSoundGain, 3, 1},
        {"audio_sound_pitch", F_AudioSoundPitch, 2, 1},
        {"audio_stop_all", F_AudioStopAll, 0, 1},
        {"audio_sound_length", F_AudioSoundLength, 1, 1},
        {"audio_emitter_get_gain", F_AudioEmitterGet<&AudioEmitterView::gain>, 1, 1},
        {"audio_emitter_get_pitch", F_AudioEmitterGet<&AudioEmitterView::pitch>, 1, 1},
        {"audio_emitter_get_x", F_AudioEmitterGet<&AudioEmitterView::x>, 1, 1},
        {"audio_emitter_get_y", F_AudioEmitterGet<&AudioEmitterView::y>, 1, 1},
        {"audio_emitter_get_z", F_AudioEmitterGet<&AudioEmitterView::z>, 1, 1},
        {"audio_emitter_get_vx", F_AudioEmitterGet<&AudioEmitterView::vx>, 1, 1},
        {"audio_emitter_get_vy", F_AudioEmitterGet<&AudioEmitterView::vy>, 1, 1},
        {"audio_emitter_get_vz", F_AudioEmitterGet<&AudioEmitterView::vz>, 1, 1},
        {"audio_listener_set_position", F_AudioListenerSetPosition, 4, 1},
        {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4, 1},
        {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7, 1},
        {"audio_listener_get_data", F_AudioListenerGetData, 1, 1},
        {"audio_set_master_gain", F_AudioSetMasterGain, 2, 1},
        {"audio_get_master_gain", F_AudioGetMasterGain, 1, 1},
        {"audio_sound_get_gain", F_AudioSoundGetGain, 1, 1},
        {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1, 1},
        {"audio_get_name", F_AudioGetName, 1, 1},
        {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2, 1},
        {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1, 1},
        {"audio_group_load", F_AudioGroupLoad, 1, 0},
        {"audio_group_unload", F_AudioGroupUnload, 1, 0},
        {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1, 0},
        {"audio_group_load_progress", F_AudioGroupLoadProgress, 1, 0},
        {"audio_group_name", F_AudioGroupName, 1, 0},
        {"audio_group_stop_all", F_AudioGroupStopAll, 1, 0},
        {"audio_group_set_gain", F_AudioGroupSetGain, 3, 0},
        {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6, 0},
        {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1, 0},
        {"audio_create_play_queue", F_AudioCreatePlayQueue, 3, 0},
        {"audio_free_play_queue", F_AudioFreePlayQueue, 1, 0},
        {"audio_queue_sound", F_AudioQueueSound, 4, 0},
        {"audio_start_recording", F_AudioStartRecording, 1, 0},
        {"audio_stop_recording", F_AudioStopRecording, 1, 0},
        {"audio_get_recorder_count", F_AudioGetRecorderCount, 0, 0},
        {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1, 0},
        {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1, 1},
        {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2, 1},
        {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1, 1},
        {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2, 1},
        {"audio_get_listener_mask", F_AudioGetListenerMask, 0, 1},
        {"audio_set_listener_mask", F_AudioSetListenerMask, 1, 1},
        {"audio_get_listener_info", F_AudioGetListenerInfo, 1, 1},
        {"audio_get_listener_count", F_AudioGetListenerCount, 0, 1},
        {"audio_create_sync_group", F_AudioCreateSyncGroup, 1, 0},
        {"audio_destroy_sync_group", F_AudioSyncGroupRequest<&COggAudio::DestroySyncGroup>, 1, 0},
        {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4, 0},
        {"audio_start_sync_group", F_AudioSyncGroupRequest<&COggAudio::StartSyncGroup>, 1, 0},
        {"audio_pause_sync_group", F_AudioSyncGroupRequest<&COggAudio::PauseSyncGroup>, 1, 0},
        {"audio_resume_sync_group", F_AudioSyncGroupRequest<&COggAudio::ResumeSyncGroup>, 1, 0},
        {"audio_stop_sync_group", F_AudioSyncGroupRequest<&COggAudio::StopSyncGroup>, 1, 0},
        {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1, 0},
        {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1, 0},
        {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1, 0},
        {"audio_create_stream", F_AudioCreateStream, 1, 0},
        {"audio_destroy_stream", F_AudioDestroyStream, 1, 0},
        {"audio_debug", F_AudioDebug, 1, 0},
    };
    // The span takes its length from the array type, so a new row needs no separate count to be
    // kept up to date.
    return rows;
}
