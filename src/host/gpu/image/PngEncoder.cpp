/*
 * Encodes rows of 8-bit RGBA as a PNG through libpng, giving the bytes to the caller's sink as
 * they are made. EncodePng creates the writer, then runs output set-up, header, rows and end in
 * that order, each under Guarded, and returns the stage it reached. A sink that returns false
 * raises a libpng error, whose jump brings control back to Guarded.
 */
#include "host/gpu/image/PngEncoder.h"

#include <png.h>

#include <csetjmp>

namespace gpu {

namespace {

struct PngTarget {
    PngSink sink;
    void* context;
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t length) {
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    // png_error does not return: it goes through OnError to the setjmp of the running step.
    if (!target->sink(target->context, bytes, length)) png_error(png, "write failed");
}

void FlushBytes(png_structp) {}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// Each step runs under its own error return point, so a failure names the
// step that failed. Kept out of line: setjmp needs a frame of its own.
template <class Step>
__attribute__((noinline)) bool Guarded(png_structp png, Step step) {
    // Returns a second time, with 1, when the step jumps; the rest of the step is then skipped.
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

}  // namespace

PngWriteStage EncodePng(const uint8_t* const* rows, uint32_t width, uint32_t height, PngSink sink,
                        void* context) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png) return PngWriteStage::CreateWrite;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return PngWriteStage::CreateInfo;
    }
    PngTarget target{sink, context};
    // stage is set to a step's name before the step runs, so a failure leaves it there: a sink
    // that refuses during png_write_image gives Bytes. Done is set only after png_write_end has
    // succeeded.
    PngWriteStage stage = PngWriteStage::InitIo;
    if (Guarded(png, [&] { png_set_write_fn(png, &target, WriteBytes, FlushBytes); })) {
        stage = PngWriteStage::Header;
        if (Guarded(png, [&] {
                png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                png_write_info(png, info);
            })) {
            stage = PngWriteStage::Bytes;
            if (Guarded(png, [&] { png_write_image(png, const_cast<png_bytepp>(rows)); })) {
                stage = PngWriteStage::End;
                if (Guarded(png, [&] { png_write_end(png, nullptr); })) stage = PngWriteStage::Done;
            }
        }
    }
    png_destroy_write_struct(&png, &info);
    return stage;
}

}  // namespace gpu
