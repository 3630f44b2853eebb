#include "sound/SoundHardware.h"

#include <cstring>

#include "base/Console.h"
#include "base/RunFlags.h"
#include "base/Profiler.h"
#include "host/audio/AudioDevice.h"
#include "sound/Audio_Main.h"
#include "sound/Sound_Main.h"

SoundHardware* g_pSoundHardware = nullptr;

namespace {

bool s_initialised = false;
// A device that failed to open must not be closed.
bool s_outputOpen = false;

}  // namespace

void SoundHardware::Init() {
    if (g_SoundOff) return;
    s_initialised = true;
    Sound_ClearMusicName();
    s_outputOpen = audio::Device().Open();
    CheckErrors();
}

void SoundHardware::CheckErrors() {
    audio::AudioDevice& device = audio::Device();
    if (int32_t error = device.GetError()) g_ReleaseConsole->Output("AL Error : %08x(%d)\n", error, error);
    if (const char* text = device.GetLoaderError()) g_ReleaseConsole->Output("ALUT Error : %s\n", text);
}

void SoundHardware::Quit() {
    if (g_SoundOff || !s_initialised) return;
    Audio_Quit();
    if (s_outputOpen) audio::Device().Close();
    s_outputOpen = false;
    Music_Stop();
    s_initialised = false;
}

void SoundHardware::Tick() {}

void Sound_StartHardware() {
    // A restart of the game in the same process makes a new object.
    delete g_pSoundHardware;
    g_pSoundHardware = new SoundHardware();
    SoundHardware::Init();
    Sound_ClearHandles();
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
