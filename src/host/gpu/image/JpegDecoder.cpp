// JPEG through libjpeg. Its errors come back here through a jump instead of
// ending the process; a file that ends early is refused too.
#include "host/gpu/image/ImageDecoders.h"

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

namespace gpu {

namespace {

// manager must stay the first member: libjpeg hands back a pointer to it in info->err, and the
// callbacks cast that pointer to the whole struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

// libjpeg requires that error_exit does not return. The text is formatted before the jump, while
// info still describes the error.
void OnFatal(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    longjmp(errors->jump, 1);
}

// Negative levels are warnings. When the bytes run out, the memory source warns with JWRN_JPEG_EOF
// and feeds an end marker, so the decode could finish with made-up rows; the flag lets DecodeJpeg
// refuse them. Other warnings are let through, and nothing is printed.
void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->truncated = true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
                std::string* error) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) {
        *error = "not a JPEG";
        return false;
    }
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatal;
    errors.manager.emit_message = OnMessage;
    // Declared before setjmp, so a jump out of libjpeg does not pass over its construction and its
    // storage is freed on return.
    std::vector<uint8_t> line;
    // setjmp gives 0 at first and 1 after OnFatal. info was zeroed, so destroying it also works
    // when jpeg_create_decompress itself fails.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        *error = std::string("damaged JPEG: ") + errors.message;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        *error = "JPEG without an image";
        return false;
    }
    if (info.image_width > kMaxImageSide || info.image_height > kMaxImageSide) {
        jpeg_destroy_decompress(&info);
        *error = "JPEG too large";
        return false;
    }
    image->kind = ImageFileFormat::Jpg;
    image->width = info.image_width;
    image->height = info.image_height;
    image->format = Format::A8R8G8B8;
    image->levelCount = 1;
    if (headerOnly) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    jpeg_start_decompress(&info);
    uint32_t width = info.output_width, height = info.output_height;
    int components = info.output_components;
    // The level is sized by the output and read by the size in image, so the two must agree.
    if ((components != 1 && components != 3 && components != 4) || width != image->width ||
        height != image->height) {
        jpeg_destroy_decompress(&info);
        *error = "JPEG of an unsupported colour layout";
        return false;
    }
    MakeOneLevel(image, size_t(width) * height * 4);
    line.resize(size_t(width) * components);
    while (info.output_scanline < height) {
        uint8_t* row = image->levels[0].data() + size_t(info.output_scanline) * width * 4;
        JSAMPROW lines[1] = {line.data()};
        // A stop here leaves output_scanline short of height, which the test after the loop
        // refuses.
        if (jpeg_read_scanlines(&info, lines, 1) != 1) break;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* in = &line[size_t(x) * components];
            uint8_t* out = row + size_t(x) * 4;
            if (components == 1) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            } else {
                // libjpeg gives R, G, B while the level is stored as B, G, R, A.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = components == 4 ? in[3] : 255;
            }
        }
    }
    bool complete = info.output_scanline == height && !errors.truncated;
    // Finishing reads on to the end marker and can itself run out of bytes, hence the second look
    // at truncated. It is skipped for an incomplete image, because libjpeg raises an error when
    // rows are still unread.
    if (complete) jpeg_finish_decompress(&info);
    complete = complete && !errors.truncated;
    jpeg_destroy_decompress(&info);
    if (!complete) {
        *error = "JPEG ends early";
        return false;
    }
    return true;
}

}  // namespace gpu
