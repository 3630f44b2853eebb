/*
 * Opens, ticks and closes the one audio output and keeps the older layer's samples behind integer
 * handles. Sound_StartHardware clears what an earlier run left, opens the device and only then
 * hands the object to the engine; SoundTick advances both layers each frame, and Sound_End winds
 * them down through Quit. A handle is an index into s_handles. The play, stop and query calls
 * first decide by file name whether a sound is music, and otherwise go to the handle's sample.
 * Samples must be freed while the device is still open.
 */
#include "sound/SoundHardware.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Console.h"
#include "base/ImageReader.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "code/Option.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/MediaCommands.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Music.h"
#include "sound/WaveLayout.h"

SoundHardware* g_pSoundHardware = nullptr;

namespace {

// Set by Init even when the device did not open, so that Quit still ends the engine and the music.
// Quit clears it, which makes a second call skip that work.
bool s_initialised = false;
// A device that failed to open must not be closed.
bool s_outputOpen = false;
// The name of the music file now open ("" when none).
std::string s_musicName;

// Kind 1 marks music, whose volume goes to the music player and not to a sample. The sample is
// null after a release, a failed load or a load without data. Destroying it frees only the memory,
// so its device sources and buffer must first go back through SoundHardware::Free.
struct SoundHandle {
    int32_t kind = 0;
    std::unique_ptr<SoundSample> sample;
};
// Handles are never given back, so every load takes a new one.
std::vector<SoundHandle> s_handles;
// The file name of the sound last started as music ("" when none).
std::string s_currentMusic;

audio::AudioDevice& Device() { return audio::Device(); }

// The comparison respects case, and the length test keeps the pointer from starting before the
// text.
bool EndsWith(const char* text, const char* tail) {
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Answers null for -1, the mark of a sound not loaded, and for numbers past the end. The pointer
// goes into the vector, so it must not be kept across a Sound_AllocHandle, which may move the
// entries.
SoundHandle* HandleAt(int32_t handle) {
    return handle >= 0 && (size_t)handle < s_handles.size() ? &s_handles[(size_t)handle] : nullptr;
}

}  // namespace

// ---- Start, tick and end ----

void SoundHardware::Init() {
    if (g_SoundOff) return;
    s_initialised = true;
    s_musicName.clear();
    s_outputOpen = Device().Open();
    if (s_outputOpen) return CheckErrors();
    // The game runs on silent: its sound calls fail as they would with a
    // device that refused them, and nothing about sound is said again.
    Device().GetError();
    Device().GetLoaderError();
    g_ReleaseConsole->Output("No sound device was found: the game runs without sound\n");
}

void SoundHardware::CheckErrors() {
    audio::AudioDevice& device = Device();
    if (int32_t error = device.GetError()) g_ReleaseConsole->Output("AL Error : %08x(%d)\n", error, error);
    if (const char* text = device.GetLoaderError()) g_ReleaseConsole->Output("ALUT Error : %s\n", text);
}

void SoundHardware::Quit() {
    // Stands before the guard because Sound_StartOpeningOutput may have begun an opening that Init
    // never took over.
    Device().DropUnclaimedOpening();
    if (g_SoundOff || !s_initialised) return;
    Audio_Quit();
    Music_Stop();
    // Every piece and sample goes back while the output still exists.
    audio::Media_CloseAll();
    // Freeing samples calls the device, so this has to come before Close.
    Sound_ClearHandles();
    if (s_outputOpen) Device().Close();
    s_outputOpen = false;
    s_initialised = false;
}

void SoundHardware::Tick() {
    // A game on the audio engine has no sounds of this layer; the engine's
    // own tick checks the output.
    if (g_SoundOff || g_Options.newAudio) return;
    Audio_CheckError("SoundHardware::Tick");
    audio::AudioDevice& device = Device();
    for (SoundHandle& entry : s_handles) {
        SoundSample* sample = entry.sample.get();
        // Music handles and released ones have no sample, and a finished fade has no frames left.
        if (!sample || sample->fadeFrames <= 0) continue;
        // The step is added once a frame, so rounding can carry the sum slightly past an end; the
        // clamp keeps it within 0 to 1.
        sample->volume = std::clamp(sample->volume + sample->volumeStep, 0.0f, 1.0f);
        --sample->fadeFrames;
        // Only playing sources get the new gain here. An idle one receives the sample's volume
        // when Play next picks it.
        for (uint32_t source : sample->sources)
            if (device.GetSourceState(source) == audio::SourceState::Playing)
                device.SetSourceFloat(source, audio::SourceFloat::Gain, sample->volume * masterVolume);
    }
    Music_Tick();
}

void Sound_StartOpeningOutput() {
    if (!g_SoundOff) Device().StartOpening();
}

void Sound_StartHardware() {
    // A restart of the game in the same process makes a new object.
    delete g_pSoundHardware;
    // The new object starts with master volume 1, so a value set in an earlier run does not carry
    // over.
    g_pSoundHardware = new SoundHardware();
    // Numbering starts again at 0 after this, so a handle kept from before would point at another
    // sound's entry. Sounds must be loaded after this call.
    Sound_ClearHandles();
    Music_Reset();
    SoundHardware::Init();
    Audio_Init(g_pSoundHardware);
}

void SoundTick() {
    if (g_SoundOff) return;
    ProfileScope section(PROFILE_SOUND_TICK);
    if (g_pSoundHardware) g_pSoundHardware->Tick();
    Audio_Tick();
}

bool Sound_End() {
    SoundHardware::Quit();
    return true;
}

// ---- Samples ----

std::unique_ptr<SoundSample> SoundHardware::Load(const uint8_t* bytes, int32_t length) {
    if (g_SoundOff) return nullptr;
    // A length of zero or less is passed on as 0, so a negative number never turns into a huge
    // unsigned size.
    if (const char* problem = WaveProblem(bytes, length > 0 ? uint64_t(length) : 0)) {
        g_ReleaseConsole->Output("Sound is not loaded: %s\n", problem);
        return nullptr;
    }
    // Both flags are needed: before Init has run, s_outputOpen is false as well but says nothing
    // about the device.
    if (s_initialised && !s_outputOpen) return nullptr;  // no device holds it; start-up said so once
    audio::AudioDevice& device = Device();
    const uint32_t buffer = device.CreateBufferFromWave(bytes, length);
    int32_t code = 0;
    if (const char* text = device.GetLoaderError(&code)) {
        g_ReleaseConsole->Output("ALUT error on load %08x(%d) : %s\n", code, code, text);
        return nullptr;
    }
    // A pending error or the buffer number 0 both count as failure. A buffer that was made in
    // spite of an error is given back here, as no sample will own it.
    if (const int32_t error = device.GetError(); error || buffer == 0) {
        g_ReleaseConsole->Output("AL error on load %08x(%d)\n", error, error);
        if (buffer) device.DeleteBuffer(buffer);
        return nullptr;
    }
    auto sample = std::make_unique<SoundSample>();
    sample->buffer = buffer;
    // All four sources are attached to the same buffer, so overlapping plays share one copy of the
    // sound data.
    device.GenSources(SoundSample::kSources, sample->sources);
    CheckErrors();
    for (uint32_t source : sample->sources) {
        device.SetSourceInt(source, audio::SourceInt::Buffer, (int32_t)buffer);
        CheckErrors();
    }
    return sample;
}

// Stops and detaches each source first, since OpenAL refuses to delete a buffer that a source
// still uses. The SoundSample object itself stays with the caller, who must drop it afterwards,
// because its numbers are no longer valid.
void SoundHardware::Free(SoundSample* sample) {
    if (!sample || g_SoundOff) return;
    audio::AudioDevice& device = Device();
    for (uint32_t source : sample->sources) {
        device.SourceStop(source);
        device.SetSourceInt(source, audio::SourceInt::Buffer, 0);
    }
    device.DeleteSources(SoundSample::kSources, sample->sources);
    device.DeleteBuffer(sample->buffer);
    CheckErrors();
}

void SoundHardware::Play(SoundSample* sample, bool loop) {
    if (!sample || g_SoundOff) return;
    audio::AudioDevice& device = Device();
    const uint32_t source = sample->sources[sample->nextSource];
    // Turns through the sources as 0, 1, 2, 3 and back to 0 without asking whether the next one is
    // still busy; starting a playing source begins it again.
    sample->nextSource = (sample->nextSource + 1) % SoundSample::kSources;
    device.SetSourceFloat(source, audio::SourceFloat::Gain, sample->volume * masterVolume);
    CheckErrors();
    device.SetSourceInt(source, audio::SourceInt::Looping, loop ? 1 : 0);
    CheckErrors();
    device.SourcePlay(source);
    CheckErrors();
}

void SoundHardware::Stop(SoundSample* sample) {
    if (!sample || g_SoundOff) return;
    for (uint32_t source : sample->sources) Device().SourceStop(source);
}

// One sounding source out of the four is enough, so overlapping plays count as playing until the
// last has ended.
bool SoundHardware::Playing(const SoundSample* sample) {
    if (!sample || g_SoundOff) return false;
    for (uint32_t source : sample->sources)
        if (Device().GetSourceState(source) == audio::SourceState::Playing) return true;
    return false;
}

// Turns the time into frames with whole-number division. At 50 frames per second a frame is 20 ms,
// so 500 ms gives 25 frames, and a fade from 1 to 0 takes steps of -0.04. At 30 it is 33 ms and 15
// frames. A speed of 0 counts as one frame per second.
void SoundHardware::SetVolume(SoundSample* sample, float volume, int32_t milliseconds) {
    if (g_SoundOff) return;
    const int32_t fps = Audio_FadeFramesPerSecond();
    const int32_t msPerFrame = std::max(1, fps > 0 ? 1000 / fps : 1000);
    const int32_t frames = std::max(1, milliseconds / msPerFrame);
    if (!sample) {
        Music_StartFade(volume, frames);
        return;
    }
    // The step is measured from the present volume, so a new fade replaces one under way without a
    // jump.
    sample->volumeStep = (volume - sample->volume) / (float)frames;
    sample->fadeFrames = frames;
}

// ---- Music ----

void SoundHardware::StopMusic() {
    if (g_SoundOff) return;
    s_musicName.clear();
    Music_Stop();
}

bool SoundHardware::PlayingMP3() { return !g_SoundOff && Music_IsPlaying(); }

void SoundHardware::PlayMP3(const char* file, bool loop) {
    if (g_SoundOff) return;
    // StopMusic clears the name, so the new one has to be stored after it.
    if (!s_musicName.empty()) StopMusic();
    s_musicName = file;
    Music_Play(file, loop);
}

void SoundHardware::PlayMIDI(const char* file, bool loop) {
    if (g_SoundOff) return;
    // A MIDI piece plays from the MP3 file of the same name: ".mid" and
    // ".midi" alike become ".mp3".
    std::string name = file;
    // Only the last dot counts: "a.b.mid" becomes "a.b.mp3", and a name without a dot just gets
    // the ending added.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    PlayMP3((name + ".mp3").c_str(), loop);
}

// ---- Handles ----

int32_t Sound_AllocHandle(int32_t kind) {
    SoundHandle entry;
    entry.kind = kind == 3 ? 1 : kind;
    s_handles.push_back(std::move(entry));
    return (int32_t)s_handles.size() - 1;
}

// The handle is returned even when nothing was loaded or the decoding failed. The caller then
// holds a number that is not negative, so CSound::GetSoundId does not try the load again on each
// use.
int32_t Sound_LoadFromData(const uint8_t* entry, int32_t kind) {
    const int32_t handle = Sound_AllocHandle(kind);
    if (s_handles[(size_t)handle].kind != 1 && entry)
        s_handles[(size_t)handle].sample = SoundHardware::Load(entry + 4, (int32_t)LoadU32(entry));
    return handle;
}

int32_t Sound_LoadFromStream(const std::vector<uint8_t>& bytes, int32_t kind) {
    const int32_t handle = Sound_AllocHandle(kind);
    s_handles[(size_t)handle].sample = SoundHardware::Load(bytes.data(), (int32_t)bytes.size());
    return handle;
}

// Bad handles and repeated releases do nothing, so callers may pass -1.
void Sound_ReleaseHandle(int32_t handle) {
    SoundHandle* entry = HandleAt(handle);
    if (!entry || !entry->sample) return;
    SoundHardware::Free(entry->sample.get());
    entry->sample.reset();
}

void Sound_ClearHandles() {
    for (int32_t i = 0; i < (int32_t)s_handles.size(); ++i) Sound_ReleaseHandle(i);
    s_handles.clear();
    s_currentMusic.clear();
}

SoundSample* Sound_HandleSample(int32_t handle) {
    SoundHandle* entry = HandleAt(handle);
    return entry ? entry->sample.get() : nullptr;
}

void Sound_PlayHandle(const char* fileName, int32_t handle, bool loop) {
    if (g_SoundOff) return;
    const char* name = fileName ? fileName : "";
    if (EndsWith(name, ".mp3")) {
        // Keeps the sound's own name, for a MIDI piece the ".mid" one and not the ".mp3" that is
        // opened, because stop and query compare it with the sound's file name.
        s_currentMusic = name;
        SoundHardware::PlayMP3(name, loop);
    } else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) {
        s_currentMusic = name;
        SoundHardware::PlayMIDI(name, loop);
    } else if (SoundHandle* entry = HandleAt(handle); entry && g_pSoundHardware) {
        g_pSoundHardware->Play(entry->sample.get(), loop);
    }
}

void Sound_StopHandle(const char* fileName, int32_t handle) {
    if (g_SoundOff) return;
    // The name is compared first, so a sound that is the current music is stopped as music
    // whatever its handle holds. Other sounds fall through to their sample.
    if (!s_currentMusic.empty() && fileName && s_currentMusic == fileName) {
        SoundHardware::StopMusic();
        s_currentMusic.clear();
    } else if (SoundHandle* entry = HandleAt(handle)) {
        SoundHardware::Stop(entry->sample.get());
    }
}

bool Sound_IsPlayingHandle(const char* fileName, int32_t handle) {
    if (g_SoundOff) return false;
    if (!s_currentMusic.empty() && fileName && s_currentMusic == fileName) return SoundHardware::PlayingMP3();
    SoundHandle* entry = HandleAt(handle);
    return entry && SoundHardware::Playing(entry->sample.get());
}

void Sound_StopAllHandles() {
    if (g_SoundOff) return;
    for (SoundHandle& entry : s_handles) SoundHardware::Stop(entry.sample.get());
    SoundHardware::StopMusic();
}

void Sound_SetHandleVolume(int32_t handle, double volume, int32_t milliseconds) {
    if (g_SoundOff) return;
    SoundHandle* entry = HandleAt(handle);
    if (!entry) return;
    // There is one music player, so a fade on any music handle acts on the piece now playing,
    // whichever sound started it.
    if (entry->kind == 1)
        SoundHardware::SetVolume(nullptr, (float)volume, milliseconds);
    else if (entry->sample)
        SoundHardware::SetVolume(entry->sample.get(), (float)volume, milliseconds);
}

void Sound_SetMasterVolume(float volume) {
    if (g_pSoundHardware) g_pSoundHardware->SetMasterVolume(volume);
}
