// The device side of every texture: one GR_DeviceTexture record per texture,
// made at once or (with "CreateTexturesOnDemand") on first use, with a
// system-memory copy of its pixels for uploads.
#pragma once

#include <cstdint>

#include "host/gpu/Device.h"


// Engine format codes.
constexpr int32_t TEXTURE_FORMAT_UNKNOWN = 0;
constexpr int32_t TEXTURE_FORMAT_DXT5 = 5;
constexpr int32_t TEXTURE_FORMAT_ARGB = 6;
constexpr int32_t TEXTURE_FORMAT_ARGB4444 = 11;

// Record flags.
constexpr uint32_t DEVICE_TEXTURE_NEEDS_RESOLVE = 0x1;
constexpr uint32_t DEVICE_TEXTURE_DEFAULT_POOL = 0x10000;
constexpr uint32_t DEVICE_TEXTURE_MANAGED_POOL = 0x20000;

// Creation flags of GR_D3D_CreateTexture.
constexpr uint32_t CREATE_TEXTURE_RENDER_TARGET = 2;
constexpr uint32_t CREATE_TEXTURE_SPECIAL = 8;

struct GR_DeviceTexture {
    int32_t format = 0;
    int32_t width = 0, height = 0;  // the device texture's size
    int32_t mipLevels = 0;
    uint32_t flags = 0;
    gpu::Texture* texture = nullptr;
    gpu::Surface* surface = nullptr;       // drawn to as a render target
    gpu::Surface* depthStencil = nullptr;  // render targets only
    uint8_t* pixelBlock = nullptr;         // allocation behind pixels
    uint8_t* pixels = nullptr;             // 16-byte aligned copy of the pixels, or null
    bool pixelsOnFirstWrite = false;       // the copy is made when first written (render targets)
    uint8_t* sourceData = nullptr;         // image made into the texture on demand
    uint32_t sourceSize = 0;
    bool ownsSource = false;             // sourceData is an allocator block freed with the record
    uint8_t* opacityCells = nullptr;     // DeviceTexture_OpacityCells' map, once asked for
    GR_DeviceTexture* next = nullptr;
    // Unique to this record in the process (from 1): a record made where a
    // freed one lay has the same address but not the same generation.
    uint64_t generation = 0;
};
using DeviceTexture = GR_DeviceTexture;

// What a creator reports of the image it made a texture of.
struct GR_ImageInfo {
    uint32_t width = 0, height = 0;
    uint32_t depth = 0;      // bits per pixel for pixel data, depth for files
    uint32_t mipLevels = 0;  // 0 for pixel data
    int32_t format = 0;      // engine format code
    int32_t resourceKind = -1;
    int32_t fileKind = 0;
};

// Layer state.
extern gpu::Pool g_TexturePool;
extern bool g_CompressTextures;     // "-compresstextures"
extern float g_TextureGlobalScale;  // 1 unless changed by the drawing built-ins

gpu::Format GR_D3D_DeviceFormat(int32_t format);
int32_t GR_D3D_MaxTextureSize();
// The smallest power of two not below value, capped at the largest size.
int32_t GR_D3D_RoundTextureSize(int32_t value, int32_t largest);

GR_DeviceTexture* GR_D3D_CreateTexture(int32_t width, int32_t height, uint32_t flags, int32_t format);
GR_DeviceTexture* GR_D3D_CreateTextureFromPixels(const uint32_t* pixels, int32_t width, int32_t height,
                                                 GR_ImageInfo* info);
// A record (not linked, no texture) that the image decoding fills.
GR_DeviceTexture* DeviceTexture_NewRecord(int32_t width, int32_t height, int32_t mipLevels, int32_t format);
void SetupD3DTexture(GR_DeviceTexture* record);
void DeviceTexture_Ensure(GR_DeviceTexture* record);
GR_DeviceTexture* GR_D3D_PrefetchTexture(GR_DeviceTexture* record);
bool DeviceTexture_Upload(GR_DeviceTexture* record, int32_t level, int32_t width, int32_t height,
                          const void* pixels);
// Copies a rectangle of 32-bit pixels (source: the whole image, rows of
// sourcePitch bytes) into the record's pixel copy and level 0 of its texture.
bool DeviceTexture_UploadRect(GR_DeviceTexture* record, int32_t x, int32_t y, int32_t width, int32_t height,
                              const void* source, int32_t sourcePitch);
// gpu::SummariseOpacity of the texture's pixels in cells of OPACITY_CELL
// pixels (as many across as the record's width needs). Made when first
// asked and dropped when the pixels are written; null for render targets and
// textures the device cannot tell of.
constexpr int32_t OPACITY_CELL = int32_t(gpu::kOpacityCell);
const uint8_t* DeviceTexture_OpacityCells(GR_DeviceTexture* record);

// Binds a texture (none: null) to a sampler stage, making it first when it
// is made on demand and resolving a render target drawn to since.
void GR_D3D_SetTexture(int stage, const GR_DeviceTexture* record);
// Stage 0 modulates texture by vertex colour when textured, else passes the
// vertex colour on.
void GR_D3D_SetTextureStageOps(bool textured);
void GR_D3D_FlushTexture(GR_DeviceTexture* record);
void GR_D3D_FreeTexture(GR_DeviceTexture* record);
void DeviceTexture_Preload(GR_DeviceTexture* record);
void DeviceTexture_SetPriority(GR_DeviceTexture* record, uint32_t priority);
void DeviceTexture_Resolve(GR_DeviceTexture* record);
// The newest record first; every record made and not yet freed.
GR_DeviceTexture* GR_D3D_TextureList();
// Texture switches counted by GR_D3D_SetTexture (the debug overlay reads it).
extern uint32_t g_TextureSwitches;
