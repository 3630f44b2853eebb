#include "graphics/GR_Texture.h"

#include "graphics/Device.h"
#include "host/gpu/Device.h"

// Texture ids get device textures once the texture table makes them.
GR_DeviceTexture* GR_Texture_Get(int) { return nullptr; }
uint8_t* GR_D3D_GetSurfacePixels(GR_DeviceTexture*, int, int, int, int) { return nullptr; }
void GR_D3D_SetSurfacePixels(const uint8_t*, GR_DeviceTexture*, int, int, int, int) {}

void GR_D3D_SetTexture(int stage, const GR_DeviceTexture* texture) {
    if (!g_pD3DDevice || stage < 0) return;
    g_pD3DDevice->SetTexture(uint32_t(stage), texture ? texture->texture : nullptr);
}

void GR_D3D_SetTextureStageOps(bool textured) {
    gpu::Device* device = g_pD3DDevice;
    if (!device) return;
    using gpu::TextureStageState;
    uint32_t op = uint32_t(textured ? gpu::TextureOp::Modulate : gpu::TextureOp::SelectArg1);
    uint32_t first = uint32_t(gpu::TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorOp, op);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, first);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(gpu::TextureArg::Diffuse));
    device->SetTextureStageState(0, TextureStageState::AlphaOp, op);
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, first);
    device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(gpu::TextureArg::Diffuse));
}
