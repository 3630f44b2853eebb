// Image bytes in memory made into device textures, the PNG, JPEG and GIF
// decoders that hand out plain 32-bit pixels (0xAARRGGBB words, rows top
// first), and the table of images built into the program.
#pragma once

#include <cstdint>
#include <vector>

struct GR_DeviceTexture;
struct GR_ImageInfo;

// A "RAW " block, a PNG, JPEG, BMP, GIF or DDS file made into a texture
// record, or null. A "RAW " block is converted in place. format is the
// engine format code wanted (0: the file's own).
GR_DeviceTexture* GR_D3D_CreateTextureFromData(uint8_t* data, uint32_t size, GR_ImageInfo* info,
                                               int32_t format);

// The built-in image table: u32 count, then per image a u32 size and a u32
// offset from the table's start.
void GR_RegisterBuiltinImages(const uint8_t* table);
// The table made by build(), on a thread of its own from now on so that the
// first image asked for (a first text in the debug font) does not wait for it.
void GR_RegisterBuiltinImagesOnDemand(const uint8_t* (*build)());
// Waits for that thread (at shutdown).
void GR_WaitForBuiltinImages();
GR_DeviceTexture* GR_D3D_CreateBuiltinTexture(int32_t index);
bool GR_IsBuiltinImageData(const void* address);
// The program's own table: particle shapes 1-14 ("RAW " blocks, 64 x 64),
// the debug font sheet 15 (a 256 x 128 DXT5 DDS file) and the splash 16 (a
// 1024 x 1024 PNG).
const uint8_t* GR_BuiltinImageTable();
constexpr int32_t BUILTIN_IMAGE_SHAPE_FIRST = 1;
constexpr int32_t BUILTIN_IMAGE_SHAPE_COUNT = 14;
constexpr int32_t BUILTIN_IMAGE_SHAPE_SIDE = 64;
constexpr int32_t BUILTIN_IMAGE_FONT = 15;
constexpr int32_t BUILTIN_IMAGE_SPLASH = 16;
constexpr int32_t BUILTIN_IMAGE_COUNT = 17;
constexpr int32_t BUILTIN_SPLASH_SIDE = 1024;

// Where each character of the debug font lies on the font sheet, in texels.
struct BuiltinGlyph {
    uint8_t x, y, width, height;
};
constexpr int32_t BUILTIN_FONT_FIRST = 32;
constexpr int32_t BUILTIN_FONT_LAST = 136;
// BUILTIN_FONT_LAST - BUILTIN_FONT_FIRST + 1 glyphs, character 32 first.
const BuiltinGlyph* GR_BuiltinFontGlyphs();
// The encoded files of images 15 and 16, drawn on each call.
std::vector<uint8_t> GR_DrawBuiltinFontSheet();
// Gives the built-in font to the host's text-entry window.
void GR_LendBuiltinFontToDialogs();
std::vector<uint8_t> GR_DrawBuiltinSplash();

// The most pixels one decoded image may hold: those of a texture of 8192 x
// 8192 (256 MB decoded), the largest every device of its kind takes; the
// bitmaps, frames, textures and masks made from an image multiply it.
constexpr uint64_t kMaxImagePixels = 8192ull * 8192ull;
// Whether an image of this size may be decoded: no side beyond the largest
// texture the device takes, no more than kMaxImagePixels. The decoders below
// read the header first and refuse a larger image before expanding it.
bool Image_SizeAllowed(uint32_t width, uint32_t height);

// Decodes into the one PNG reader state; the pixels stay valid until
// FreePNGReader or the next decode. Null with width and height -1 on failure.
uint32_t* LoadPNGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
bool GetPNGSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool scaled);
void FreePNGReader();
// Pixels in an allocator block the caller frees, or null.
uint32_t* LoadJPEGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
uint32_t* LoadGIFFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
