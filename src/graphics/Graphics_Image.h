// Image bytes in memory made into device textures, the PNG, JPEG and GIF
// decoders that hand out plain 32-bit pixels (0xAARRGGBB words, rows top
// first), and the table of images built into the program.
#pragma once

#include <cstdint>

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
GR_DeviceTexture* GR_D3D_CreateBuiltinTexture(int32_t index);
bool GR_IsBuiltinImageData(const void* address);
// The program's own table: particle shapes 1-14 ("RAW " blocks, 64 x 64).
const uint8_t* GR_BuiltinImageTable();
constexpr int32_t BUILTIN_IMAGE_SHAPE_FIRST = 1;
constexpr int32_t BUILTIN_IMAGE_SHAPE_COUNT = 14;
constexpr int32_t BUILTIN_IMAGE_SHAPE_SIDE = 64;
// The default font's glyph image (256 x 128), when the table has it.
constexpr int32_t BUILTIN_IMAGE_DEFAULT_FONT = 15;

// Decodes into the one PNG reader state; the pixels stay valid until
// FreePNGReader or the next decode. Null with width and height -1 on failure.
uint32_t* LoadPNGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
bool GetPNGSize(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool scaled);
void FreePNGReader();
// Pixels in an allocator block the caller frees, or null.
uint32_t* LoadJPEGFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
uint32_t* LoadGIFFromMemory(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
