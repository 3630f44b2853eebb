// Voices: choosing one for a new sound, starting, stopping, pausing and
// querying it, and its gain, pitch and track position.
#include <algorithm>
#include <cmath>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Buffer.h"
#include "sound/Audio_Group.h"
#include "sound/Audio_Main.h"
#include "sound/Audio_Ogg.h"

namespace {

// Lies far below ordinary priorities, so a voice that is fading out is the first that StealVoice
// takes.
constexpr float kSoftStopPriority = -1000000000.0f;
// About 1/256, the counterpart of the upper limit of 256. Audio_SoundPitch clamps to this range,
// so zero and negative pitches never reach the device.
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

audio::AudioDevice& Device() { return audio::Device(); }

bool IsOggSound(const CAudioAsset* sound) { return sound && sound->IsOgg(); }

audio::SourceState StateOf(const CSoundInstance* voice) { return Device().GetSourceState(Audio_Source(voice)); }

// Without an output every call fails alike; start-up said so once.
void ReportError(const char* format) {
    // `format` must hold exactly one integer conversion, for the error code. ReportErrorPlain
    // prints its text through "%s" and takes any text.
    if (int32_t error = Device().GetError(); error && Device().HasContext()) g_ReleaseConsole->Output(format, error);
}
void ReportErrorPlain(const char* text) {
    if (Device().GetError() != audio::kNoError && Device().HasContext()) g_ReleaseConsole->Output("%s", text);
}

// The voice of a play queue: the first not soft-stopping one playing it.
CSoundInstance* QueueVoice(int32_t queueId) {
    for (auto& voice : g_Audio.voices) {
        // A voice that is already fading out does not count, so a queue played again then looks
        // for another voice.
        if (voice->stopCountdown == 0 && voice->soundId == queueId) return voice.get();
    }
    return nullptr;
}

// A voice that may be taken for a new sound without stopping anything.
CSoundInstance* FreeVoice(bool newIsOgg) {
    for (auto& slot : g_Audio.voices) {
        CSoundInstance* voice = slot.get();
        // A queue that still has buffers to play keeps its voice.
        if (Audio_IsQueueId(voice->soundId) &&
            Device().QuerySource(Audio_Source(voice), audio::SourceQuery::BuffersQueued) > 0) {
            // This comes before the test of active, so even an inactive voice is kept while its
            // queue has buffers left.
            continue;
        }
        if (!voice->active) return voice;
        if (!voice->ogg) {
            audio::SourceState state = StateOf(voice);
            if (state == audio::SourceState::Stopped || state == audio::SourceState::Initial) {
                // An uncompressed sound that ran out is noticed only here, by its source's state.
                // Releasing it detaches the old buffer and the emitter before the record is used
                // again.
                Audio_ReleaseInstance(voice);
                return voice;
            }
        } else if (voice->stopped && voice->stopCountdown == 0 && newIsOgg) {
            // A stopped Ogg voice goes only to another Ogg sound. It has not been through
            // Audio_ReleaseInstance, so its emitter link must be cut here, or the emitter would go
            // on steering the new sound.
            if (voice->emitter) voice->emitter->RemoveVoice(voice);
            return voice;
        }
    }
    return nullptr;
}

CSoundInstance* NewVoice() {
    auto voice = std::make_unique<CSoundInstance>();
    voice->listenerMask = g_Audio.defaultListenerMask;
    // The index is the voice's place in the list, so it is read before the push. The list holds
    // pointers, and growing it leaves voices handed out earlier where they are.
    voice->sourceIndex = (int32_t)g_Audio.voices.size();
    g_Audio.voices.push_back(std::move(voice));
    return g_Audio.voices.back().get();
}

// The voice of lowest priority strictly below `priority` (the earlier slot
// between equals); an Ogg voice only for an Ogg sound.
CSoundInstance* StealVoice(float priority, bool newIsOgg) {
    CSoundInstance* candidate = nullptr;
    // The bar drops with each candidate found. For a new priority of 10 and voices of 12, 5, 3 and
    // 3, it falls to 5 and then 3, and the first 3 is taken. Equal priority is never enough to
    // steal.
    float threshold = priority;
    for (auto& voice : g_Audio.voices) {
        if (voice->priority < threshold && (!voice->ogg || newIsOgg)) {
            candidate = voice.get();
            threshold = voice->priority;
        }
    }
    // The stop is immediate because the caller gives the voice to a new sound at once. With no
    // candidate the result is null and the play is refused.
    if (candidate) Audio_StopInstance(candidate, true);
    return candidate;
}

// The parts of a new voice record every play sets.
void StartRecord(CSoundInstance* voice, int32_t soundId, bool loop, double priority) {
    // Each play gets a fresh id, so an id kept from an earlier sound does not reach the new one in
    // the same record.
    voice->voiceId = g_Audio.nextVoiceId++;
    voice->soundId = soundId;
    voice->loop = loop;
    voice->priority = (float)priority;
    voice->gain = 1.0f;
    // Ends a fade left over from the previous sound, which would otherwise go on changing the new
    // gain.
    voice->fadeFrames = 0;
    // A reused voice must not answer with the pitch of its previous sound.
    voice->pitch = 1.0f;
}

// The sound of a play, or null with the refusal reported. `groupResult` is
// what a sound of an unloaded group gives.
CAudioAsset* SoundToPlay(int32_t soundId, int32_t* result, int32_t groupResult) {
    // On a null return, `result` holds what the play function should hand back: 0 for an unknown
    // sound, the caller's own value for an unloaded group. Audio_PlaySimpleSound uses -1 there,
    // the other two use 0.
    CAudioAsset* sound = Audio_GetSound(soundId);
    if (!sound) {
        g_ReleaseConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        *result = 0;
        return nullptr;
    }
    if (!CAudioGroupTable::IsLoaded(sound->group)) {
        g_ReleaseConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        *result = groupResult;
        return nullptr;
    }
    return sound;
}

void ResolveStreamPath(CAudioAsset* sound) {
    // Runs once per streamed sound, as a path already known is kept. The local text is dropped
    // after the call.
    if (!sound->streamed || !sound->resolvedPath.empty()) return;
    char path[1024];
    Ogg_ResolvePath(sound, path, sizeof path);
}

// Applies `apply` to every voice of a sound id, or to the voice of a voice id.
template <typename Apply>
void ForVoicesOf(int32_t id, Apply apply) {
    // Ids below AUDIO_VOICE_BASE name a sound or a queue and may match several voices; the others
    // name one voice.
    if (id < AUDIO_VOICE_BASE) {
        for (auto& voice : g_Audio.voices) {
            if (voice->soundId == id) apply(voice.get());
        }
    } else {
        // The lookup may find nothing, so `apply` must accept null.
        apply(Audio_FindInstance(id));
    }
}

template <typename Test>
bool AnyVoiceOf(int32_t id, Test test) {
    // Here too the lookup may give null, which both tests used with it answer with false.
    if (id >= AUDIO_VOICE_BASE) return test(Audio_FindInstance(id));
    for (auto& voice : g_Audio.voices) {
        if (voice->soundId == id && test(voice.get())) return true;
    }
    return false;
}

// Pauses a playing voice or resumes a paused one.
void SetPaused(CSoundInstance* voice, bool pause) {
    // An inactive voice keeps its old soundId, so a loop over a sound's voices can reach it;
    // testing active leaves it alone.
    if (g_SoundOff || !voice || !voice->active || !Audio_GetSound(voice->soundId)) return;
    if (voice->ogg) {
        if (pause) {
            // Ogg voices are paused by the Ogg player, which is addressed by source index, and not
            // directly on the device.
            g_OggAudio.PauseSound(voice->sourceIndex);
        } else {
            g_OggAudio.ResumeSound(voice->sourceIndex);
        }
        return;
    }
    audio::SourceState from = pause ? audio::SourceState::Playing : audio::SourceState::Paused;
    // Acts only from the opposite state. Without this, resuming a sound that has ended would start
    // it again from the beginning.
    if (StateOf(voice) != from) return;
    if (pause) {
        Device().SourcePause(Audio_Source(voice));
    } else {
        Device().SourcePlay(Audio_Source(voice));
    }
    if (int32_t error = Device().GetError(); error && Device().HasContext()) {
        g_ReleaseConsole->Output(pause ? "Error pausing sound %d error code %d\n" : "Error resuming sound %d error code %d\n",
                                 voice->soundId, error);
    }
}

void PauseInstance(CSoundInstance* voice) { SetPaused(voice, true); }
void ResumeInstance(CSoundInstance* voice) { SetPaused(voice, false); }

// A voice may get a new gain only while it is in use, not fading out and has a source. Writing to
// one that is fading out would make it audible again.
bool WritableVoice(const CSoundInstance* voice) {
    return voice->active && !voice->SoftStopping() && voice->sourceIndex >= 0;
}

void ApplyInstanceGain(CSoundInstance* voice) { Audio_WriteVoiceGain(voice, Audio_EffectiveGain(voice)); }

// Sets a gain now (0 ms) or starts a fade towards it; false when nothing
// changes.
bool SetGainOrFade(float& current, float& step, int32_t& frames, float gain, int32_t milliseconds) {
    if (milliseconds != 0) {
        // The length in milliseconds becomes a number of updates. At 60 a second and 500 ms, an
        // update is 16 ms, which gives 31 steps; from 1 to 0 each is about -0.032. The lower
        // limits of 1 prevent division by zero and give very short fades one step.
        int32_t fps = std::max(Audio_FadeFramesPerSecond(), 1);
        int32_t perFrame = std::max(1000 / fps, 1);
        int32_t count = std::max(milliseconds / perFrame, 1);
        step = (gain - current) / (float)count;
        frames = count;
        // False here means the caller writes nothing to the device yet; only the step and the
        // count are recorded.
        return false;
    }
    // An equal gain is skipped only when no fade is running. Otherwise it still has to cancel the
    // fade.
    if (gain == current && frames == 0) return false;
    current = gain;
    frames = 0;
    return true;
}

// A field of the sound of a sound id, or of the voice of a voice id; `none`
// when there is neither.
float SoundOrVoiceValue(int32_t id, float CAudioAsset::*soundField, float CSoundInstance::*voiceField, float none) {
    // The member pointers choose the field, so gain and pitch share one lookup.
    if (id < AUDIO_VOICE_BASE) {
        const CAudioAsset* sound = Audio_GetSound(id);
        return sound ? sound->*soundField : none;
    }
    const CSoundInstance* voice = Audio_FindInstance(id);
    return voice ? voice->*voiceField : none;
}

// The voice whose position a track-position query reads.
CSoundInstance* TrackVoice(int32_t id) {
    if (id >= AUDIO_VOICE_BASE) return Audio_FindInstance(id);
    if (Audio_IsQueueId(id)) return QueueVoice(id);
    // A plain sound id may have many voices and so names no single position; Audio_GetTrackPos
    // answers those before coming here.
    return nullptr;
}

float OggTrackPos(CSoundInstance* voice, CAudioAsset* sound) {
    if (voice->stopped) return 0.0f;
    // The rate may not be known until the headers are read, and the sum below divides by it.
    if (sound->sampleRate < 1) EnsureOggInfo(sound);
    int32_t sampleOffset = Device().QuerySource(Audio_Source(voice), audio::SourceQuery::SampleOffset);
    Audio_CheckError("Audio_GetTrackPos");
    SOggChannel* channel = g_OggAudio.FindChannel(voice->sourceIndex, voice->syncGroup);
    // A sound without a known rate or channel count has no position to give.
    if (!channel || sound->sampleRate < 1 || sound->channels < 1) return 0.0f;
    // Sample frames in one chunk, at two bytes a sample.
    int32_t samplesPerBuffer = OGG_CHUNK_BYTES / (sound->channels * 2);
    // Finished chunks plus the offset into the queue give the frames played since the start or
    // last seek. With 4096 frames a chunk, 10 done and an offset of 1024 at 44100 Hz, that is
    // 41984 frames or about 0.95 s, and the seek point is added.
    float position = (float)((double)samplesPerBuffer * channel->buffersDone + sampleOffset) / sound->sampleRate +
                     channel->seekSeconds;
    // The count goes on past the end. In a sound of 60 s, 65 becomes 5 when looping and stays at
    // 60 when not.
    if (position > sound->length) position = voice->loop ? std::fmod(position, sound->length) : sound->length;
    return position;
}

}  // namespace

// Tries the cheapest way first: the queue's own voice, a free one, a new one below the limit, and
// last a stolen one. Null means the sound is off or no voice has a lower priority. The caller must
// fill the record afterwards.
CSoundInstance* Audio_AllocateInstance(int32_t soundId, double priority) {
    if (g_SoundOff) return nullptr;
    bool newIsOgg = IsOggSound(Audio_GetSound(soundId));
    if (Audio_IsQueueId(soundId)) {
        // A queue keeps to one voice, because its buffers are queued on that voice's source.
        if (CSoundInstance* voice = QueueVoice(soundId)) return voice;
    }
    if (CSoundInstance* voice = FreeVoice(newIsOgg)) return voice;
    if ((int32_t)g_Audio.voices.size() < g_Audio.voiceLimit) return NewVoice();
    return StealVoice((float)priority, newIsOgg);
}

// Starts a voice whose source has already been set up by the caller. The record is marked active
// only if something really started, so a sound without a buffer leaves it as it was.
bool Audio_PlayOnSource(CAudioAsset* sound, CSoundInstance* voice) {
    if (g_SoundOff) return false;
    uint32_t source = Audio_Source(voice);
    bool started = false;
    if (sound->isQueue) {
        // A queue's buffers are already on the source, so none is attached here.
        Device().SourcePlay(source);
        started = true;
    } else if (sound->IsOgg()) {
        ResolveStreamPath(sound);
        // The Ogg player gets the loop flag and the start offset itself, as it feeds the source in
        // chunks. -1 for the group means an ordinary voice.
        started = g_OggAudio.PlaySound(voice->sourceIndex, sound, voice->loop, sound->startOffset, -1) != -1;
    } else if (sound->alBuffer >= 1) {
        Device().SetSourceInt(source, audio::SourceInt::Buffer, sound->alBuffer);
        ReportErrorPlain("Error setting sample buffer\n");
        Device().SetSourceInt(source, audio::SourceInt::Looping, voice->loop);
        if (sound->startOffset > 0.0f) {
            // Set after the buffer, since an offset refers to the attached buffer, and before the
            // play, so the beginning is not heard.
            Device().SetSourceFloat(source, audio::SourceFloat::SecOffset, sound->startOffset);
            Audio_CheckError("set track position offset failed");
        }
        Device().SourcePlay(source);
        started = true;
    }
    if (started) {
        voice->stopped = 0;
        voice->ogg = sound->IsOgg();
        voice->active = 1;
    }
    return started;
}

// Plays without a position. Gain, pitch and place are written to the source before it starts, so
// nothing of the voice's previous sound is heard.
int32_t Audio_PlaySimpleSound(int32_t soundId, double priority, double loop) {
    if (!Audio_IsEnabled()) return -1;
    int32_t refused = 0;
    CAudioAsset* sound = SoundToPlay(soundId, &refused, -1);
    if (!sound) return refused;
    CSoundInstance* voice = Audio_AllocateInstance(soundId, priority);
    if (!voice) return -1;
    uint32_t source = Audio_Source(voice);
    // The allocation gives a queue its own voice back, so a queue that is already playing is
    // caught here before its record is reset.
    if (Audio_IsQueueId(soundId) && Device().GetSourceState(source) == audio::SourceState::Playing) return -1;
    ReportError("Error before playing sample %d\n");
    StartRecord(voice, soundId, loop >= 1, priority);
    voice->listenerMask = g_Audio.defaultListenerMask;
    Device().SetSourceFloat(source, audio::SourceFloat::MaxDistance, g_Audio.plainMaxDistance);
    Audio_WriteVoiceGain(voice, sound->gain);
    Device().SetSourceFloat(source, audio::SourceFloat::Pitch, sound->pitch);
    // Position zero relative to the listener puts the sound at the listener, so it is neither
    // panned nor weakened by distance. A reused source may still hold the position of a placed
    // sound.
    Device().SetSourceInt(source, audio::SourceInt::SourceRelative, 1);
    Device().SetSourceVector(source, audio::SourceVector::Position, 0, 0, 0);
    Device().SetSourceVector(source, audio::SourceVector::Velocity, 0, 0, 0);
    Audio_PlayOnSource(sound, voice);
    ReportError("Error playing simple sound %d\n");
    return voice->voiceId;
}

// Plays at a fixed point with its own falloff values and no emitter, so nothing moves the sound
// later through an emitter.
int32_t Audio_PlaySoundAt(int32_t soundId, double x, double y, double z, double falloffReference,
                          double falloffMaximum, double falloffFactor, double loop, double priority) {
    if (!Audio_IsEnabled()) return -1;
    int32_t refused = 0;
    CAudioAsset* sound = SoundToPlay(soundId, &refused, 0);
    if (!sound) return refused;
    CSoundInstance* voice = Audio_AllocateInstance(soundId, priority);
    if (!voice) return -1;
    StartRecord(voice, soundId, loop > 0, priority);
    voice->listenerMask = g_Audio.defaultListenerMask;
    uint32_t source = Audio_Source(voice);
    ReportErrorPlain("Error prior to playing sample\n");
    // The coordinates below are world coordinates; a source last used for a simple sound would
    // otherwise take them as relative to the listener.
    Device().SetSourceInt(source, audio::SourceInt::SourceRelative, 0);
    Audio_WriteVoiceGain(voice, sound->gain);
    Device().SetSourceFloat(source, audio::SourceFloat::Pitch, sound->pitch);
    ReportErrorPlain("Error setting sample buffer\n");
    Device().SetSourceFloat(source, audio::SourceFloat::MaxDistance, (float)falloffMaximum);
    ReportErrorPlain("Error playing sample\n");
    Device().SetSourceFloat(source, audio::SourceFloat::ReferenceDistance, (float)falloffReference);
    Device().SetSourceFloat(source, audio::SourceFloat::RolloffFactor, (float)falloffFactor);
    Device().SetSourceVector(source, audio::SourceVector::Position, (float)x, (float)y, (float)z);
    Device().SetSourceVector(source, audio::SourceVector::Velocity, 0, 0, 0);
    ReportErrorPlain("Error updating sample position\n");
    Audio_PlayOnSource(sound, voice);
    return voice->voiceId;
}

int32_t Audio_PlaySound(int32_t emitterIndex, int32_t soundId, double loop, double priority) {
    if (!Audio_IsEnabled()) return -1;
    ReportError("Error prior to playing sample 2 %d\n");
    // The index is checked before the lookup, and a slot inside the list may still be empty, hence
    // the null test below.
    if (emitterIndex < 0 || (size_t)emitterIndex >= g_Audio.emitters.size()) return -1;
    CAudioEmitter* emitter = g_Audio.emitters[emitterIndex].get();
    if (!emitter || !emitter->active) {
        g_ReleaseConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", emitterIndex);
        return -1;
    }
    int32_t refused = 0;
    CAudioAsset* sound = SoundToPlay(soundId, &refused, 0);
    if (!sound) return refused;
    CSoundInstance* voice = Audio_AllocateInstance(soundId, priority);
    if (!voice) return -1;
    StartRecord(voice, soundId, loop > 0, priority);
    // Joins the voice to the emitter until Audio_ReleaseInstance or FreeVoice removes it. Through
    // this link Audio_SoundPitch finds the emitter's pitch.
    emitter->AddVoice(voice);
    uint32_t source = Audio_Source(voice);
    ReportError("Error prior to playing sample %d\n");
    Device().SetSourceInt(source, audio::SourceInt::SourceRelative, 0);
    Device().SetSourceFloat(source, audio::SourceFloat::MaxDistance, emitter->falloffMaximum);
    // Sound and emitter gains multiply, so 0.5 and 0.8 give 0.4. The pitch is combined the same
    // way.
    Audio_WriteVoiceGain(voice, sound->gain * emitter->gain);
    Device().SetSourceFloat(source, audio::SourceFloat::Pitch, emitter->pitch * sound->pitch);
    Device().SetSourceFloat(source, audio::SourceFloat::ReferenceDistance, emitter->falloffReference);
    Device().SetSourceFloat(source, audio::SourceFloat::RolloffFactor, emitter->falloffFactor);
    Device().SetSourceVector(source, audio::SourceVector::Position, emitter->x, emitter->y, emitter->z);
    Device().SetSourceVector(source, audio::SourceVector::Velocity, emitter->vx, emitter->vy, emitter->vz);
    Audio_PlayOnSource(sound, voice);
    ReportError("Error playing sample %d\n");
    return voice->voiceId;
}

// A soft stop silences the voice and marks it as stopping, but leaves its source running. An
// immediate stop ends it at once.
void Audio_StopInstance(CSoundInstance* voice, bool immediate) {
    if (g_SoundOff || !voice) return;
    // An inactive voice has nothing to stop, except a queue's, whose source may still hold
    // buffers.
    if (!voice->active && !Audio_IsQueueId(voice->soundId)) return;
    if (!immediate) {
        // A second soft stop changes nothing, so repeated calls cannot start the countdown over.
        if (voice->stopCountdown != 0) return;
        voice->stopCountdown = 1;
        voice->gain = 0.0f;
        // Makes the silent voice the first to be stolen when a new sound needs one.
        voice->priority = kSoftStopPriority;
        Audio_WriteVoiceGain(voice, 0.0f);
        return;
    }
    voice->stopped = 1;
    const CAudioAsset* sound = Audio_GetSound(voice->soundId);
    // The sound decides how to stop while it exists. If it has been removed, the voice's own flag
    // from its last start is used.
    if (sound ? sound->IsOgg() : voice->ogg) {
        // The voice is not released here. It keeps its stopped mark, by which FreeVoice later
        // finds it for another Ogg sound.
        g_OggAudio.StopSound(voice->sourceIndex);
        return;
    }
    Device().SourceStop(Audio_Source(voice));
    if (int32_t error = Device().GetError(); error && Device().HasContext()) {
        g_ReleaseConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, error);
    }
    Audio_ReleaseInstance(voice);
}

// Returns a voice to the free state. soundId is left as it was, so code that looks voices up by
// sound must test active as well.
void Audio_ReleaseInstance(CSoundInstance* voice) {
    voice->active = 0;
    voice->stopCountdown = 0;
    voice->stopped = 0;
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    // Queued buffers come off the source before its buffer is set to none.
    Audio_UnqueueProcessed(voice, voice->soundId, true);
    Device().SetSourceInt(Audio_Source(voice), audio::SourceInt::Buffer, 0);
}

void Audio_StopSound(int32_t id) {
    if (!Audio_IsEnabled()) return;
    if (id >= AUDIO_VOICE_BASE) {
        // The stop is soft, as for a sound id below. An unknown voice id gives null, which
        // Audio_StopInstance ignores.
        Audio_StopInstance(Audio_FindInstance(id), false);
        return;
    }
    for (auto& voice : g_Audio.voices) {
        // Voices already stopped are passed over, so an Ogg voice waiting for reuse is not put
        // into a soft stop.
        if (voice->soundId == id && !voice->stopped) Audio_StopInstance(voice.get(), false);
    }
}

void Audio_StopAll(bool immediate) {
    if (!Audio_IsEnabled()) return;
    for (auto& voice : g_Audio.voices) Audio_StopInstance(voice.get(), immediate);
}

void Audio_PauseSound(int32_t id) {
    if (Audio_IsEnabled()) ForVoicesOf(id, PauseInstance);
}

void Audio_ResumeSound(int32_t id) {
    if (Audio_IsEnabled()) ForVoicesOf(id, ResumeInstance);
}

void Audio_PauseAll() {
    if (!Audio_IsEnabled()) return;
    for (auto& voice : g_Audio.voices) PauseInstance(voice.get());
}

void Audio_ResumeAll() {
    if (!Audio_IsEnabled()) return;
    for (auto& voice : g_Audio.voices) ResumeInstance(voice.get());
}

// Paused counts as playing here. An Ogg voice is judged by active alone, because its source can
// run dry for a moment between chunks.
bool Audio_InstanceIsPlaying(CSoundInstance* voice) {
    if (!voice || !voice->active) return false;
    if (voice->ogg) return true;
    audio::SourceState state = StateOf(voice);
    return state == audio::SourceState::Playing || state == audio::SourceState::Paused;
}

bool Audio_InstanceIsPaused(CSoundInstance* voice) {
    // Asks the source itself, for Ogg voices too.
    return voice && voice->active && StateOf(voice) == audio::SourceState::Paused;
}

bool Audio_IsPlaying(int32_t id) { return Audio_IsEnabled() && AnyVoiceOf(id, Audio_InstanceIsPlaying); }

bool Audio_IsPaused(int32_t id) { return Audio_IsEnabled() && AnyVoiceOf(id, Audio_InstanceIsPaused); }

bool Audio_Exists(int32_t id) {
    if (!Audio_IsEnabled()) return false;
    // A voice exists only while it plays or is paused; a sound exists as long as its slot is
    // filled.
    if (id >= AUDIO_VOICE_BASE) return Audio_InstanceIsPlaying(Audio_FindInstance(id));
    return id >= 0 && (size_t)id < g_Audio.assets.size() && g_Audio.assets[id];
}

int32_t Audio_GetType(int32_t id) {
    if (!Audio_IsEnabled()) return -1;
    const CAudioAsset* sound = Audio_GetSound(id);
    if (!sound) return -1;
    // 1 for a streamed sound, 0 for any other, and -1 above when there is no such sound or no
    // audio.
    return sound->streamed ? 1 : 0;
}

void Audio_SoundGain(int32_t id, double gainValue, int32_t milliseconds) {
    if (!Audio_IsEnabled()) return;
    float gain = gainValue < 0.0 ? 0.0f : (float)gainValue;
    if (id < AUDIO_VOICE_BASE) {
        CAudioAsset* sound = Audio_GetSound(id);
        // Changes the sound's own gain, which also holds for later plays. When a fade starts, this
        // returns without touching the voices.
        if (!sound || !SetGainOrFade(sound->gain, sound->gainStep, sound->fadeFrames, gain, milliseconds)) return;
        for (auto& voice : g_Audio.voices) {
            // Audio_EffectiveGain works out the gain anew for each voice, so a voice's own gain is
            // not overwritten by that of the sound.
            if (voice->soundId == id && WritableVoice(voice.get())) ApplyInstanceGain(voice.get());
        }
        return;
    }
    CSoundInstance* voice = Audio_FindInstance(id);
    if (!voice || !SetGainOrFade(voice->gain, voice->gainStep, voice->fadeFrames, gain, milliseconds)) return;
    if (WritableVoice(voice)) ApplyInstanceGain(voice);
}

float Audio_SoundGetGain(int32_t id) {
    // An id that names nothing has gain 0, while the pitch query below gives 1, the neutral value.
    return g_Options.newAudio ? SoundOrVoiceValue(id, &CAudioAsset::gain, &CSoundInstance::gain, 0.0f) : 0.0f;
}

void Audio_SoundPitch(int32_t id, double pitchValue) {
    if (!Audio_IsEnabled()) return;
    // Clamped before it is stored, so the sound's record and the source hold the same limits: 0
    // becomes 0.0039 and 1000 becomes 256.
    float pitch = std::clamp((float)pitchValue, kMinPitch, kMaxPitch);
    if (id < AUDIO_VOICE_BASE) {
        if (CAudioAsset* sound = Audio_GetSound(id)) sound->pitch = pitch;
        for (auto& voice : g_Audio.voices) {
            // Released voices keep their soundId, and their source may be waiting for another
            // sound, so only active ones are changed.
            if (voice->soundId != id || !voice->active || voice->SoftStopping()) continue;
            // The source holds the product of both pitches, so the emitter's share must be
            // multiplied in again; without an emitter it is 1.
            float emitterPitch = voice->emitter ? voice->emitter->pitch : 1.0f;
            Device().SetSourceFloat(Audio_Source(voice.get()), audio::SourceFloat::Pitch, pitch * emitterPitch);
        }
        return;
    }
    CSoundInstance* voice = Audio_FindInstance(id);
    if (!voice) return;
    voice->pitch = pitch;
    if (voice->sourceIndex >= 0) Device().SetSourceFloat(Audio_Source(voice), audio::SourceFloat::Pitch, pitch);
}

float Audio_SoundGetPitch(int32_t id) {
    return g_Options.newAudio ? SoundOrVoiceValue(id, &CAudioAsset::pitch, &CSoundInstance::pitch, 1.0f) : 1.0f;
}

float Audio_GetTrackPos(int32_t id) {
    if (id >= 0 && id < AUDIO_VOICE_BASE && !Audio_IsQueueId(id)) {
        const CAudioAsset* sound = Audio_GetSound(id);
        // For a sound this is where its next play will start, not where a voice is now.
        return sound ? sound->startOffset : 0.0f;
    }
    CSoundInstance* voice = TrackVoice(id);
    CAudioAsset* sound = voice ? Audio_GetSound(voice->soundId) : nullptr;
    if (!sound) return 0.0f;
    // The device holds an uncompressed sound whole and knows its position in seconds. For Ogg it
    // knows only the queued chunks, so OggTrackPos counts them.
    if (!sound->IsOgg()) return Device().GetSourceFloat(Audio_Source(voice), audio::SourceFloat::SecOffset);
    return OggTrackPos(voice, sound);
}

void Audio_SetTrackPos(int32_t id, double secondsValue) {
    float seconds = secondsValue < 0.0 ? 0.0f : (float)secondsValue;
    if (id >= AUDIO_VOICE_BASE) {
        CSoundInstance* voice = Audio_FindInstance(id);
        if (!voice) return;
        if (IsOggSound(Audio_GetSound(voice->soundId))) {
            // The Ogg player has to move its decoder, so the seek goes through it rather than to
            // the source.
            g_OggAudio.SetTrackPosition(voice->sourceIndex, seconds);
        } else if (Audio_InstanceIsPlaying(voice)) {
            // Only a playing or paused voice is moved.
            Device().SetSourceFloat(Audio_Source(voice), audio::SourceFloat::SecOffset, seconds);
            Audio_CheckError("Set track position failed");
        }
        return;
    }
    if (Audio_IsQueueId(id)) {
        g_ReleaseConsole->Output("Error: audio_sound_set_track_position not supported on sound queues.\n");
        return;
    }
    if (id < 0) return;
    CAudioAsset* sound = Audio_GetSound(id);
    // Used by the next play; voices already sounding keep their place. A position at or past the
    // end is ignored and the old offset stays.
    if (sound && seconds < Audio_SoundLength(id)) sound->startOffset = seconds;
}

int32_t Audio_CreateSyncGroup(bool looping) {
    int32_t group = g_OggAudio.CreateSyncGroup(looping);
    Audio_CheckError("Audio_CreateSyncGroup");
    return group;
}

// Adds a sound to a group rather than to a voice. It returns -1 for an unknown or uncompressed
// sound or an unloaded audio group, because the group's worker can mix only what it decodes from
// Ogg.
int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId) {
    if (!Audio_IsEnabled()) return -1;
    CAudioAsset* sound = Audio_GetSound(soundId);
    if (!sound) {
        g_ReleaseConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOgg()) {
        g_ReleaseConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!CAudioGroupTable::IsLoaded(sound->group)) {
        g_ReleaseConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->group);
        return -1;
    }
    ResolveStreamPath(sound);
    // -1 stands for no voice: the sound is heard through the group's own source. Looping is a
    // matter of the group, so the loop flag is false here.
    return g_OggAudio.PlaySound(-1, sound, false, 0.0f, group);
}
