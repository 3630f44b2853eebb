// Pixels back from the device and into it: rectangles of the current render
// target, of surfaces and of managed textures read into plain 32-bit pixel
// buffers (rows top first, width x 4 bytes apart, bytes B, G, R, A), pixel
// buffers written into surfaces, copies between render targets, surface
// pixels as bitmaps, and pixel buffers written as PNG files.
#pragma once
#include <cstdint>

#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"

class TBitmap;

// A rectangle of the current stage-0 target (the back buffer, or the surface
// set as target), clipped to the limits and to the target; width and height
// come back clipped. A new allocator block, or null.
uint8_t* GR_D3D_GetBackBufferPixels(int limitWidth, int limitHeight, int x, int y, int* width, int* height);
// A new allocator block (released with MemFree) of width x height pixels;
// the part outside the texture reads as zero. Null when nothing can be read.
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture* texture, int x, int y, int width, int height);
uint8_t* GR_D3D_GetTexturePixels(GR_DeviceTexture* texture, int x, int y, int width, int height);
void GR_D3D_SetSurfacePixels(const uint8_t* pixels, GR_DeviceTexture* texture, int x, int y, int width,
                             int height);
// Copies a rectangle of one render target onto another, clipped to both.
void GR_D3D_CopySurfaceRect(GR_DeviceTexture* destination, int x, int y, GR_DeviceTexture* source, int sourceX,
                            int sourceY, int width, int height);
// The rectangle of a surface as a new 32-bit bitmap; outside the surface the
// pixels are zero. Null for an unknown surface.
TBitmap* GR_Surface_GrabBitmap(int32_t surfaceId, int x, int y, int width, int height);
// A rectangle of what is drawn (the visible area) as a new 32-bit bitmap;
// a start left of or above the area moves to 0 keeping the size. Null when
// nothing of it lies inside.
TBitmap* GR_GrabScreenBitmap(int x, int y, int width, int height);

// Exchanges the first and third byte of every pixel (device order to PNG
// order and back).
void Image_SwapRedBlue(uint8_t* pixels, int width, int height);
// Sets the alpha byte of every pixel to 255.
void Image_SetOpaque(uint8_t* pixels, int width, int height);
// Writes red, green, blue, alpha pixels as a PNG file of the save area;
// false when nothing was written.
bool write_png_file(const char* fileName, const uint8_t* pixels, int width, int height);
// The same for 0xAARRGGBB words (a CBitmap32's pixels).
bool Image_SavePixelsPng(const char* fileName, const uint32_t* pixels, int width, int height);
