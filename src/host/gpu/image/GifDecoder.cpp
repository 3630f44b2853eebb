// GIF through giflib: the first image only, placed on the logical screen.
// Its own colour map is used when it has one, else the global one; the
// transparent index comes from its graphics control block. Screen pixels the
// image does not cover, and indices past the colour map, stay transparent.
#include "host/gpu/image/ImageDecoders.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace gpu {

namespace {

// Cursor over the caller's bytes, handed to giflib as its user data. position never passes size,
// so the subtraction in ReadBytes cannot wrap.
struct GifSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// giflib's read callback. A request past the end is answered with the bytes that are left, and
// giflib takes the short count as a read failure: with 10 bytes left, a request for 255 copies 10
// and returns 10.
int ReadBytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    size_t left = source->size - source->position;
    size_t count = length < 0 ? 0 : std::min(size_t(length), left);
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
    return int(count);
}

// The transparent index of an image's graphics control block, -1 for none.
int TransparentIndex(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        // Bit 0 of the block's first byte says whether the index in its fourth byte counts;
        // without it the byte is ignored and the search goes on.
        if (block.Function == GRAPHICS_EXT_FUNC_CODE && block.ByteCount == 4 && (block.Bytes[0] & 1))
            return block.Bytes[3];
    }
    return -1;
}

// Closes the decoder on each return after the open, the early ones included; the null file of a
// failed open is skipped.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int ignored = 0;
        if (gif) DGifCloseFile(gif, &ignored);
    }
};

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, bool headerOnly, DecodedImage* image,
               std::string* error) {
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0) {
        *error = "not a GIF";
        return false;
    }
    GifSource source{data, size, 0};
    int code = 0;
    // DGifOpen already reads the signature and the screen descriptor, so the size checks and a
    // headerOnly call need no image data.
    GifCloser file{DGifOpen(&source, ReadBytes, &code)};
    if (!file.gif) {
        *error = std::string("damaged GIF: ") + (GifErrorString(code) ? GifErrorString(code) : "?");
        return false;
    }
    GifFileType* gif = file.gif;
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || uint32_t(gif->SWidth) > kMaxImageSide ||
        uint32_t(gif->SHeight) > kMaxImageSide) {
        *error = "GIF screen size out of range";
        return false;
    }
    image->kind = ImageFileFormat::Gif;
    image->width = uint32_t(gif->SWidth);
    image->height = uint32_t(gif->SHeight);
    image->format = Format::A8R8G8B8;
    image->levelCount = 1;
    if (headerOnly) return true;

    // Reads the whole file, so damage in a later image refuses it too, although the first alone is
    // drawn.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        *error = std::string("damaged GIF: ") + (GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "?");
        return false;
    }
    const SavedImage& first = gif->SavedImages[0];
    const ColorMapObject* colours = first.ImageDesc.ColorMap ? first.ImageDesc.ColorMap : gif->SColorMap;
    if (!colours || !colours->Colors || !first.RasterBits) {
        *error = "GIF without a colour map";
        return false;
    }
    int transparent = TransparentIndex(first);
    const GifImageDesc& desc = first.ImageDesc;
    MakeOneLevel(image, size_t(image->width) * image->height * 4);
    uint8_t* out = image->levels[0].data();
    for (int y = 0; y < desc.Height; ++y) {
        // The image may stick out of the screen, and such pixels are dropped before out is
        // indexed. On a screen 10 wide, an image at Left 8 with Width 4 keeps columns 8 and 9.
        int screenY = desc.Top + y;
        if (screenY < 0 || screenY >= gif->SHeight) continue;
        for (int x = 0; x < desc.Width; ++x) {
            int screenX = desc.Left + x;
            if (screenX < 0 || screenX >= gif->SWidth) continue;
            int index = first.RasterBits[size_t(y) * desc.Width + x];
            // An index equal to the colour count is already past the map: 4 colours allow 0 to 3.
            // Without a transparent index the value is -1, which no raster byte equals.
            if (index == transparent || index >= colours->ColorCount) continue;
            const GifColorType& c = colours->Colors[index];
            uint8_t* pixel = out + (size_t(screenY) * image->width + screenX) * 4;
            pixel[0] = c.Blue;
            pixel[1] = c.Green;
            pixel[2] = c.Red;
            pixel[3] = 255;
        }
    }
    return true;
}

}  // namespace gpu
