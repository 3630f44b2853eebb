// The audio engine on OpenAL Soft's null output with sounds made of the Ogg
// files the build encodes (tests/sound/writer).
#pragma once
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "OggTestFiles.h"
#include "sound/AudioFixture.h"
#include "sound/Audio_Ogg.h"

inline std::string OggPath(const OggTestFile& file) { return std::string(KORVANE_OGG_DIR) + "/" + file.name; }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OggEngineTest : public AudioEngineTest {
protected:
    // Adds an asset holding the file's Ogg bytes (compressed: every play
    // streams) or naming the file (streamed from it); its sound id.
    int32_t AddOggSound(const OggTestFile& file, bool fromFile = false) {
        auto sound = std::make_unique<CAudioAsset>();
        sound->fileName = file.name;
        if (fromFile) {
            sound->streamed = 1;
            sound->resolvedPath = OggPath(file);
        } else {
            auto& bytes = m_files.emplace_back(ReadBytes(OggPath(file)));
            sound->compressed = 1;
            sound->compressedData = bytes.data();
            sound->compressedLength = (uint32_t)bytes.size();
        }
        sound->length = -1.0f;
        g_Audio.assets.push_back(std::move(sound));
        g_Audio.assetNames.emplace_back(file.name);
        return (int32_t)g_Audio.assets.size() - 1;
    }

    // Runs game frames until the voice stops playing; false when it still
    // plays after the tests' patience.
    static bool PlaysUntilQuiet(int32_t voiceId) {
        return TickUntil([voiceId] { return !Audio_IsPlaying(voiceId); });
    }

    static void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            usleep(16000);
            SoundTick();
        }
    }

    // Ticks until the stream thread has started the voice's source (the
    // thread is slow to be scheduled on a loaded machine).
    static void RunFramesUntilStarted(int32_t voiceId) {
        TickUntil([voiceId] { return SourceStateOf(voiceId) != audio::SourceState::Initial; });
    }

    std::list<std::vector<uint8_t>> m_files;  // never moved: sounds point into them
};
