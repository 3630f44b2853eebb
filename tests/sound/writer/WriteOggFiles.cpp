// Encodes the Ogg Vorbis test files into the folder given: tones, with a
// slow rise and fall of level so the encoder has something to work at.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "GameAudio.h"
#include "OggTestFiles.h"

namespace {

// Each channel a tone (the right one an octave up) whose level rises and falls.
std::vector<std::vector<float>> ToneSamples(const OggTestFile& file) {
    std::vector<std::vector<float>> channels(size_t(file.channels), std::vector<float>(size_t(file.frames)));
    for (int64_t i = 0; i < file.frames; ++i) {
        const double t = (double)i / file.rate;
        const double level = 0.3 + 0.2 * std::sin(2 * M_PI * 0.5 * t);
        for (int c = 0; c < file.channels; ++c)
            channels[size_t(c)][size_t(i)] = (float)(level * std::sin(2 * M_PI * file.frequency * (c + 1) * t));
    }
    return channels;
}

bool Encode(const OggTestFile& file, const std::string& path) {
    const std::vector<uint8_t> bytes = EncodeOggVorbisChannels(ToneSamples(file), file.rate, 0.4f);
    if (bytes.empty()) return false;
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    for (const OggTestFile& file : kOggTestFiles) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        if (!Encode(file, path)) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
