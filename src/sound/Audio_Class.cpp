/*
 * Deletes the output buffer a sound record owns when the record is destroyed.
 */
#include "sound/Audio_Class.h"

#include "host/audio/AudioDevice.h"

CAudioAsset::~CAudioAsset() {
    if (alBuffer > 0 && audio::Device().IsBuffer((uint32_t)alBuffer)) audio::Device().DeleteBuffer((uint32_t)alBuffer);
    alBuffer = -1;
    queueVoice = nullptr;
}
