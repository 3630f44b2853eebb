// Encodes the Ogg Vorbis test files into the folder given: tones, with a
// slow rise and fall of level so the encoder has something to work at.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "OggTestFiles.h"

namespace {

void WritePage(FILE* out, const ogg_page& page) {
    fwrite(page.header, 1, page.header_len, out);
    fwrite(page.body, 1, page.body_len, out);
}

bool Encode(const OggTestFile& file, const std::string& path) {
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, file.channels, file.rate, 0.4f) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261214);
    ogg_packet header, commentPacket, codebook;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebook);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page)) WritePage(out, page);

    const int64_t chunk = 4096;
    for (int64_t at = 0;; at += chunk) {
        int64_t count = file.frames - at < chunk ? file.frames - at : chunk;
        if (count > 0) {
            float** input = vorbis_analysis_buffer(&dsp, (int)count);
            for (int64_t i = 0; i < count; ++i) {
                double t = (double)(at + i) / file.rate;
                double level = 0.3 + 0.2 * std::sin(2 * M_PI * 0.5 * t);
                for (int c = 0; c < file.channels; ++c) {
                    input[c][i] = (float)(level * std::sin(2 * M_PI * file.frequency * (c + 1) * t));
                }
            }
        }
        vorbis_analysis_wrote(&dsp, count > 0 ? (int)count : 0);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) WritePage(out, page);
            }
        }
        if (count <= 0) break;
    }
    while (ogg_stream_flush(&stream, &page)) WritePage(out, page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return fclose(out) == 0;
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
