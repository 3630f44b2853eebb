// PNG through libpng: every colour type and depth becomes 8-bit B, G, R, A.
#include "host/gpu/image/ImageDecoders.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace gpu {

namespace {

// Serves as both read cursor and error context, so ReadBytes and OnError reach the same object.
// message outlives the jump and is read at the return point.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[128];
};

// libpng has no short reads: the callback fills length bytes or raises an error, which jumps away
// and does not reach the memcpy.
void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "file is truncated");
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

// snprintf cuts the text to 127 characters and a terminator. An error callback may not return to
// libpng, so it ends in the jump.
void OnError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        *error = "not a PNG";
        return false;
    }
    // The cursor starts past the 8 signature bytes tested above, and png_set_sig_bytes tells
    // libpng that they are gone. The two must change together.
    PngSource source{data, size, 8, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either creation failed; png_destroy_read_struct accepts a null png.
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "PNG reader cannot be made";
        return false;
    }
    // Everything the decode allocates lives in the image or in rows, whose
    // storage exists before the error return point.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = std::string("damaged PNG: ") + source.message;
        return false;
    }
    // Makes png_read_info reject a wider or taller image, before any pixel memory is made.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_read_fn(png, &source, ReadBytes);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    image->kind = ImageFileFormat::Png;
    image->width = width;
    image->height = height;
    image->format = Format::A8R8G8B8;
    image->levelCount = 1;
    if (headerOnly) {
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }

    // 16-bit samples keep their high byte; everything becomes B, G, R, A.
    if (depth == 16) png_set_strip_16(png);
    // Palette, low-depth grey and tRNS are widened so that each colour type ends as 8-bit colour,
    // with alpha where the file has some.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds opaque alpha where the file gave none: RGB goes from 3 to 4 bytes, while RGBA stays at
    // 4.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows point straight into the level, width x 4 bytes apart, so longer rows would write
    // past its end. The error lands at the return point above.
    if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row size");

    MakeOneLevel(image, size_t(width) * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->levels[0].data() + size_t(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads through the closing chunk, so a file cut off after its pixels is refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace gpu
