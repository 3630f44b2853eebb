// Clears of the bound render targets: the device's own clear, or, with
// manual clears on, a quad over the whole viewport drawn into each target.
#include "graphics/GR_Device.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

namespace {

// Exchanges the lowest and third bytes and leaves green and alpha alone: 0x80112233 becomes
// 0x80332211. Applying it twice gives the first value back.
uint32_t SwapRedBlue(uint32_t colour) {
    return (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

// The visible area is invalidated with each matrix stored, so it is not reused from the previous
// transform.
void StoreTransform(int index, const float* m) {
    GR_D3D_SetTransform(index, m);
    GR_InvalidateVisibleArea();
}

// The corners run from -1 to 1 and cover the viewport only while all three transforms are
// identity. The flush draws the quad at once, before the caller changes targets or states again.
void DrawClearQuad(uint32_t colour, float depth) {
    auto* v = static_cast<BatchVertexColour*>(GR_AllocVertices(PRIMITIVE_TRIANGLESTRIP, nullptr, FVF_COLOUR_VERTEX, 4));
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) v[i] = BatchVertexColour{corners[i][0], corners[i][1], depth, colour};
    GraphicsFlush();
}

void DrawnClear(gpu::Device* device, uint32_t colour, float depth, uint32_t flags) {
    gpu::Surface* targets[TARGET_STAGES] = {};
    int kept = 0;
    for (int slot = 0; slot < g_DeviceState.maxRenderTargets && slot < TARGET_STAGES; ++slot) {
        gpu::Surface* surface = nullptr;
        // Empty slots are skipped, so targets holds the bound surfaces without gaps.
        if (!gpu::Failed(device->GetRenderTarget(uint32_t(slot), &surface)) && surface) targets[kept++] = surface;
    }
    gpu::Surface* depthStencil = nullptr;
    if (gpu::Failed(device->GetDepthStencilSurface(&depthStencil))) depthStencil = nullptr;

    float saved[3][16];
    // The restore at the end indexes saved by TRANSFORM_ constant, so the three constants must be
    // 0 to 2.
    for (int i = 0; i < 3; ++i) GR_D3D_GetTransform(i, saved[i]);
    RenderStateManager::PushStates();
    RenderStateManager::SetRenderState(RS_ZENABLE, 1);
    RenderStateManager::SetRenderState(RS_ZFUNC, 8);
    RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, 0);
    RenderStateManager::SetRenderState(RS_ALPHATESTENABLE, 0);
    RenderStateManager::SetRenderState(RS_LIGHTING, 0);
    RenderStateManager::SetRenderState(RS_CULLMODE, 0);
    // The flags become write masks: bit 1 lets the quad write colour and bit 2 depth, so flags of
    // 2 leave the colour untouched.
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE, flags & 1 ? 15 : 0);
    RenderStateManager::SetRenderState(RS_ZWRITEENABLE, flags & 2 ? 1 : 0);
    HalfPixelOffset = false;
    float identity[16];
    Matrix_Identity(identity);
    StoreTransform(TRANSFORM_WORLD, identity);
    StoreTransform(TRANSFORM_VIEW, identity);
    StoreTransform(TRANSFORM_PROJECTION, identity);

    // With several targets, each takes a turn in slot 0 and gets its own quad. A single target is
    // drawn where it is already bound.
    if (kept > 1) {
        GR_D3D_PushTargets();
        for (int slot = 1; slot < kept; ++slot) device->SetRenderTarget(uint32_t(slot), nullptr);
    }
    for (int i = 0; i < kept; ++i) {
        if (kept > 1) {
            device->SetRenderTarget(0, targets[i]);
            // The depth buffer goes with the first target only, so its depth is written once.
            device->SetDepthStencilSurface(i == 0 ? depthStencil : nullptr);
        }
        DrawClearQuad(SwapRedBlue(colour), depth);
    }
    if (kept > 1) GR_D3D_PopTargets();
    // Releases the references taken by the Get calls above, once the targets are bound again.
    for (int i = 0; i < kept; ++i) targets[i]->Release();
    if (depthStencil) depthStencil->Release();

    RenderStateManager::PopStates();
    StoreTransform(TRANSFORM_WORLD, saved[TRANSFORM_WORLD]);
    StoreTransform(TRANSFORM_VIEW, saved[TRANSFORM_VIEW]);
    StoreTransform(TRANSFORM_PROJECTION, saved[TRANSFORM_PROJECTION]);
    HalfPixelOffset = true;
}

}  // namespace

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
    gpu::Device* device = g_pD3DDevice;
    flags &= 7;
    // Nothing happens without a device, without one of the three low flag bits, or when
    // g_FrameDepth is other than 1.
    if (!device || flags == 0 || g_FrameDepth != 1) return;
    // Vertices batched before the clear are drawn first; left waiting, they would appear on top of
    // the cleared target.
    GraphicsFlush();
    if (g_DeviceOptions.manualClears) DrawnClear(device, colour, depth, flags);
    else device->Clear(flags, SwapRedBlue(colour), 1.0f, 0);
    (void)stencil;
}
