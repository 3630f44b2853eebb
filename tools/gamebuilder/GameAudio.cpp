#include "GameAudio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "GameTables.h"
#include "imagewriter/WaveWriter.h"

namespace {

constexpr int32_t kRate = 22050;
constexpr uint32_t kStreamSerial = 0x4B564E45;  // fixed, so every build writes the same pages

// The same noise every build.
class Noise {
public:
    double Next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return double(m_state >> 11) / double(1ull << 53) * 2 - 1;
    }

private:
    uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

double Smooth(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

// Attack, then a fall to silence at the end.
double Envelope(double t, double length, double attack) {
    return Smooth(t / attack) * std::pow(std::max(0.0, 1 - t / length), 1.5);
}

std::vector<int16_t> ToPcm(const std::vector<float>& samples) {
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = int16_t(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32000.0f));
    return pcm;
}

// A sound of `count` samples: each from its time, the sound's length, and
// noise smoothed by a one-pole filter of the given pull.
template <class Sample>
std::vector<float> Render(size_t count, double pull, Sample sample) {
    std::vector<float> out(count);
    Noise noise;
    double low = 0;
    const double length = double(count) / kRate;
    for (size_t i = 0; i < count; ++i) {
        low += pull * (noise.Next() - low);
        out[i] = float(sample(double(i) / kRate, length, low));
    }
    return out;
}

// A wet "ptoo": a puff of noise and a falling whistle.
std::vector<float> SpitOut(size_t count) {
    double phase = 0;
    return Render(count, 0.25, [&](double t, double length, double low) {
        phase += 2 * M_PI * (900 * std::exp(-t * 2.2) + 180) / kRate;
        const double puff = low * std::exp(-t * 30) * 1.4;
        return (puff + 0.5 * std::sin(phase) * Envelope(t, length, 0.02)) * 0.8;
    });
}

// A slurp: a rising, wobbling sweep through breathy noise.
std::vector<float> SpitIn(size_t count) {
    double phase = 0;
    return Render(count, 0.1, [&](double t, double length, double low) {
        phase += 2 * M_PI * (250 + 850 * (t / length) + 40 * std::sin(t * 2 * M_PI * 14)) / kRate;
        return (0.45 * std::sin(phase) + 0.6 * low) * Envelope(t, length, 0.05);
    });
}

// A voiced sound at a gliding pitch: harmonics shaped by a vowel's formants.
std::vector<float> Voice(double seconds, double fromHz, double toHz, double formant1, double formant2) {
    const size_t count = size_t(seconds * kRate);
    std::vector<float> out(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double f0 = fromHz + (toHz - fromHz) * (t / seconds) + 3 * std::sin(t * 2 * M_PI * 5.5);
        phase += 2 * M_PI * f0 / kRate;
        double sum = 0;
        for (int h = 1; h <= 12; ++h) {
            const double f = f0 * h;
            const double weight = std::exp(-std::pow((f - formant1) / 180, 2)) +
                                  0.6 * std::exp(-std::pow((f - formant2) / 260, 2)) + 0.15 / h;
            sum += weight * std::sin(phase * h);
        }
        out[i] = float(0.3 * sum * Envelope(t, seconds, 0.06));
    }
    return out;
}

// Plucked note that falls silent within its length.
double Pluck(double t, double length, double frequency) {
    if (t < 0 || t >= length) return 0;
    const double fade = std::pow(1 - t / length, 2) * std::exp(-t * 3) * Smooth(t / 0.005);
    return fade * (std::sin(2 * M_PI * frequency * t) + 0.3 * std::sin(4 * M_PI * frequency * t));
}

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Thirty-two seconds at 120 beats a minute: four chords of two bars each,
// played twice, with bass, a pentatonic tune and a pad. Every note ends
// inside its slot and every pad tone makes whole cycles over the loop, so
// the end leads into the start without a step.
std::vector<float> Music() {
    const double loop = game_tables::kMusicSeconds, beat = 0.5, chordLength = 4.0;
    const size_t count = size_t(loop * kRate);
    // C, A minor, F, G as semitones from A4 (root, third, fifth).
    const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};
    const int scale[] = {-9, -7, -5, -2, 0, 3, 5, 7};
    const int tune[16] = {4, 5, 6, 4, 3, 4, 2, 1, 2, 3, 5, 4, 3, 2, 1, 0};
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const int chord = int(t / chordLength) % 4;
        double sample = 0;
        // Bass on every beat.
        const double beatStart = std::floor(t / beat) * beat;
        sample += 0.35 * Pluck(t - beatStart, beat * 0.95, NoteHz(chords[chord][0] - 24));
        // The tune on eighth notes, resting on every fourth.
        const int eighth = int(t / (beat / 2));
        if (eighth % 4 != 3) {
            const int note = scale[(tune[eighth % 16] + chord * 2) % 8];
            sample += 0.22 * Pluck(t - eighth * beat / 2, beat / 2 * 0.95, NoteHz(note + 12));
        }
        // The pad: each chord fades in and out over half a second either
        // side of its span, counted round the loop.
        for (int k = 0; k < 8; ++k) {
            double local = std::fmod(t - k * chordLength + loop, loop);
            if (local > loop - 0.5) local -= loop;
            if (local < -0.5 || local > chordLength + 0.5) continue;
            const double window = Smooth((local + 0.5) / 1.0) * Smooth((chordLength + 0.5 - local) / 1.0);
            for (int tone = 0; tone < 3; ++tone) {
                // Whole cycles over the loop: the frequency in steps of 1/loop.
                const double frequency = std::round(NoteHz(chords[k % 4][tone]) * loop) / loop;
                sample += 0.07 * window * std::sin(2 * M_PI * frequency * t);
            }
        }
        out[i] = float(sample * 0.8);
    }
    return out;
}

bool WritePages(ogg_stream_state* stream, std::vector<uint8_t>* out, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        out->insert(out->end(), page.header, page.header + page.header_len);
        out->insert(out->end(), page.body, page.body + page.body_len);
    }
    return true;
}

// With a padding length, a comment of that many characters (and a second
// one of the shift text when it is not empty).
// The channels are planar: one array of frames samples each.
std::vector<uint8_t> Encode(const std::vector<const float*>& channels, size_t frames, int32_t rate, float quality,
                            const char* shift, int32_t padding = -1) {
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (channels.empty() || vorbis_encode_init_vbr(&info, int(channels.size()), rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    if (padding >= 0) vorbis_comment_add_tag(&comment, "PADDING", std::string(size_t(padding), '.').c_str());
    if (shift[0] != '\0') vorbis_comment_add_tag(&comment, "SHIFT", shift);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(kStreamSerial));
    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    WritePages(&stream, &out, true);
    constexpr size_t kChunk = 4096;
    for (size_t at = 0;; at += kChunk) {
        const size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
        if (n > 0) {
            float** input = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t c = 0; c < channels.size(); ++c) std::copy(channels[c] + at, channels[c] + at + n, input[c]);
        }
        vorbis_analysis_wrote(&dsp, int(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                WritePages(&stream, &out, false);
            }
        }
        if (n == 0) break;
    }
    WritePages(&stream, &out, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbisChannels(const std::vector<std::vector<float>>& channels, int32_t rate,
                                             float quality) {
    std::vector<const float*> planes;
    for (const std::vector<float>& channel : channels) {
        if (channel.size() != channels[0].size()) return {};
        planes.push_back(channel.data());
    }
    return Encode(planes, channels.empty() ? 0 : channels[0].size(), rate, quality, "");
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int32_t rate, float quality,
                                     uint32_t exactBytes) {
    const std::vector<const float*> mono = {samples.data()};
    auto encode = [&](const char* shift, int32_t padding) {
        return Encode(mono, samples.size(), rate, quality, shift, padding);
    };
    std::vector<uint8_t> plain = encode("", -1);
    if (exactBytes == 0 || plain.size() == exactBytes) return plain;
    if (plain.empty() || plain.size() > exactBytes) return {};
    // A comment pads the file; its size grows with the comment's length, by
    // one more byte of page lacing every 255, so a lacing step can jump over
    // the length wanted: a second, short comment then shifts the steps.
    for (const char* shift : {"", "A", "AB", "ABC"}) {
        int32_t low = 0, high = int32_t(exactBytes - plain.size());
        while (low < high) {
            const int32_t middle = (low + high) / 2;
            if (encode(shift, middle).size() < exactBytes) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        std::vector<uint8_t> padded = encode(shift, low);
        if (padded.size() == exactBytes) return padded;
    }
    return {};
}

GameAudio MakeGameAudio() {
    using game_tables::kSounds;
    GameAudio audio;
    // The WAVE entries: 44 bytes of head, then 16-bit samples.
    audio.entries.push_back(WriteWave(ToPcm(SpitOut((kSounds[1].entryBytes - 44) / 2)), kRate));
    audio.entries.push_back(WriteWave(ToPcm(SpitIn((kSounds[2].entryBytes - 44) / 2)), kRate));
    // The Ogg entries: an "mmm" and an "uhh", made shorter until they fit.
    struct Spoken {
        double seconds, fromHz, toHz, formant1, formant2;
        uint32_t bytes;
    };
    const Spoken spoken[] = {{0.9, 170, 200, 300, 900, kSounds[3].entryBytes},
                             {0.8, 160, 110, 600, 1150, kSounds[4].entryBytes}};
    for (const Spoken& s : spoken) {
        std::vector<uint8_t> file;
        for (double seconds = s.seconds; file.empty() && seconds > 0.1; seconds *= 0.9)
            file = EncodeOggVorbis(Voice(seconds, s.fromHz, s.toHz, s.formant1, s.formant2), kRate, 0.3f, s.bytes);
        audio.entries.push_back(std::move(file));
    }
    audio.music = EncodeOggVorbis(Music(), kRate, 0.3f);
    return audio;
}
