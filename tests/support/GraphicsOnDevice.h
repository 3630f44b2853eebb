// A hidden GL device for the drawing tests and benchmarks, and the graphics
// subsystem put on a device: started before the drawing, stopped after it.
// Needs no test framework.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GR_Device.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/Window.h"
#include "host/gpu/gl/GLDevice.h"

inline gpu::PresentParameters GLTestParameters(uint32_t width, uint32_t height) {
    gpu::PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    return params;
}

// A hidden offscreen window of that size with a GL device over it; null (the
// window too when it could not be made) when no device can be made.
inline std::unique_ptr<gpu::Device> OpenHiddenGLDevice(const char* title, uint32_t width, uint32_t height,
                                                       HostWindow** window, std::string* error = nullptr) {
    Host_UseOffscreenVideo();
    *window = Host_CreateWindow(title, int(width), int(height), true);
    if (!*window) return nullptr;
    return gpu::CreateGLDevice(*window, GLTestParameters(width, height), error);
}

// count opaque texels, each its own colour.
inline std::vector<uint32_t> DistinctTexels(size_t count) {
    std::vector<uint32_t> texels(count);
    for (size_t i = 0; i < count; ++i) texels[i] = 0xFF000000u | ((uint32_t(i) * 2654435761u) >> 8);
    return texels;
}

enum class WhiteTexture { Make, Leave };

// Puts the graphics subsystem on device for a width x height target: the
// white texture (unless left out), default render states, and a pixel
// viewport and view over the whole target.
inline void StartGraphicsOnDevice(gpu::Device* device, uint32_t width, uint32_t height,
                                  WhiteTexture white = WhiteTexture::Make) {
    g_pD3DDevice = device;
    if (white == WhiteTexture::Make) {
        const uint32_t texel = 0xFFFFFFFFu;
        g_DeviceState.whiteTextureId = GR_Texture_Create(1, 1, &texel, 4);
        g_DeviceState.whiteTexture = GR_Texture_Get(g_DeviceState.whiteTextureId);
    }
    RenderStateManager::Init();
    GR_ApplyDefaultRenderState();
    GR_SetViewport(0, 0, int(width), int(height));
    GR_SetView(0, 0, float(width), float(height), 0);
}

// No world transform, and the whole target the visible area that drawing
// culls against.
inline void UseIdentityWorld(uint32_t width, uint32_t height) {
    float identity[16];
    Matrix_Identity(identity);
    GR_D3D_SetTransform(TRANSFORM_WORLD, identity);
    GR_SetVisibleArea(0, 0, float(width), float(height), 0);
}

// Takes the graphics subsystem off the device; freeOwn runs after the batch
// is gone and before every texture is freed (for what holds textures of its
// own).
template <class FreeOwn>
void StopGraphicsOnDevice(FreeOwn freeOwn) {
    GR_D3D_SetTexture(0, nullptr);
    GR_FreeBatchBuffers();
    freeOwn();
    GR_Texture_FreeAll();
    g_DeviceState.whiteTextureId = -1;
    g_DeviceState.whiteTexture = nullptr;
    g_pD3DDevice = nullptr;
}
inline void StopGraphicsOnDevice() {
    StopGraphicsOnDevice([] {});
}
