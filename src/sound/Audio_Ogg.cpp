#include "sound/Audio_Ogg.h"

#include "sound/Audio_Class.h"
#include "sound/Audio_Main.h"

COggAudio g_OggAudio;

void COggAudio::Init(int32_t threads, int32_t sourceCount) {
    threadCount = threads;
    channelCapacity = threads > 0 ? sourceCount - sourceCount % threads : 0;
}

// Without stream threads nothing can be started.
int32_t COggAudio::PlaySound(int32_t, CAudioAsset*, bool, float, int32_t) { return -1; }
void COggAudio::StopSound(int32_t) {}
void COggAudio::PauseSound(int32_t) {}
void COggAudio::ResumeSound(int32_t) {}
void COggAudio::SetTrackPosition(int32_t, double) {}
SOggChannel* COggAudio::FindChannel(int32_t, int32_t) { return nullptr; }

// No channel is busy, so every Ogg voice still marked active is released.
void COggAudio::Tick(std::vector<std::unique_ptr<CSoundInstance>>& voices) {
    for (auto& voice : voices) {
        if (voice && voice->active && voice->ogg) Audio_ReleaseInstance(voice.get());
    }
}

void COggAudio::Shutdown() {}
void COggAudio::DrawSyncDebug() {}

uint32_t DecompressOgg(CAudioAsset*) { return 0; }
void EnsureOggInfo(CAudioAsset*) {}
