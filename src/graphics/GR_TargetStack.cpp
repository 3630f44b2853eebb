/*
 * Tracks which texture records the device draws to, and saves and restores them as a stack.
 * s_current mirrors the device's stages, with null for the back buffer or an empty stage. A push
 * copies it together with references to the device's surfaces; a pop sets those on the device
 * again and gives the references back. Setting and popping both send out the batched drawing
 * first, so that it lands on the old target.
 */
#include "graphics/GR_TargetStack.h"

#include "graphics/GR_Device.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

namespace {

struct TargetLevel {
    // References taken by a push and released by the matching pop; the records beside them are
    // plain pointers that GR_D3D_ForgetTarget can clear.
    gpu::Surface* surfaces[TARGET_STAGES];
    GR_DeviceTexture* records[TARGET_STAGES];
    gpu::Surface* depthStencil;
};

TargetLevel s_levels[TARGET_STACK_LEVELS];
int s_depth = 0;
GR_DeviceTexture* s_current[TARGET_STAGES];

int StageCount() {
    int count = g_DeviceState.maxRenderTargets;
    // A device reporting 0 targets still gets stage 0, and one reporting 8 is held to the 4 the
    // arrays have room for.
    return count < 1 ? 1 : count > TARGET_STAGES ? TARGET_STAGES : count;
}

// A record that becomes a target again will be drawn to: its texture must
// exist and be resolved before it is next sampled.
void MarkDrawnTo(GR_DeviceTexture* record) {
    if (!record) return;
    if (g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    record->flags |= DEVICE_TEXTURE_NEEDS_RESOLVE;
}

}  // namespace

bool GR_D3D_PushTargets() {
    if (s_depth >= TARGET_STACK_LEVELS) return false;
    TargetLevel& level = s_levels[s_depth];
    gpu::Device* device = g_pD3DDevice;
    for (int stage = 0; stage < TARGET_STAGES; ++stage) {
        level.surfaces[stage] = nullptr;
        level.records[stage] = nullptr;
        if (stage >= StageCount()) continue;
        // A failed query leaves null, so the pop has no reference to release for that stage.
        if (device && gpu::Failed(device->GetRenderTarget(uint32_t(stage), &level.surfaces[stage])))
            level.surfaces[stage] = nullptr;
        level.records[stage] = s_current[stage];
    }
    level.depthStencil = nullptr;
    if (device && gpu::Failed(device->GetDepthStencilSurface(&level.depthStencil))) level.depthStencil = nullptr;
    ++s_depth;
    return true;
}

bool GR_D3D_PopTargets() {
    gpu::Device* device = g_pD3DDevice;
    if (!device || s_depth == 0) return false;
    GraphicsFlush();
    TargetLevel& level = s_levels[--s_depth];
    bool result = true;
    // A stage the device refuses does not end the loop, so the remaining stages are still restored
    // and their references released.
    for (int stage = 0; stage < StageCount(); ++stage) {
        // Stage 0 always has a target; the others may be empty.
        if (level.surfaces[stage] || stage > 0)
            if (gpu::Failed(device->SetRenderTarget(uint32_t(stage), level.surfaces[stage]))) result = false;
        if (level.surfaces[stage]) level.surfaces[stage]->Release();
        level.surfaces[stage] = nullptr;
        s_current[stage] = level.records[stage];
        level.records[stage] = nullptr;
        MarkDrawnTo(s_current[stage]);
    }
    device->SetDepthStencilSurface(level.depthStencil);
    if (level.depthStencil) level.depthStencil->Release();
    level.depthStencil = nullptr;
    return result;
}

bool GR_D3D_PopAllTargets() {
    // The early return also ends the loop when there is no device, since a pop then leaves s_depth
    // as it is.
    while (s_depth > 0)
        if (!GR_D3D_PopTargets()) return false;
    return true;
}

int GR_D3D_TargetDepth() { return s_depth; }

bool GR_D3D_SetRenderTarget(int stage, GR_DeviceTexture* record) {
    gpu::Device* device = g_pD3DDevice;
    if (!device) return false;
    GraphicsFlush();
    // Comes before the check of record->surface, which may be null until the texture is made on
    // demand.
    if (record && g_CreateTexturesOnDemand) DeviceTexture_Ensure(record);
    if (stage < 0 || stage >= StageCount()) return false;
    if (!record) {
        if (stage == 0) return false;
        s_current[stage] = nullptr;
        return !gpu::Failed(device->SetRenderTarget(uint32_t(stage), nullptr));
    }
    // A record whose device objects could not be made has nothing to draw to.
    if (!record->surface) return false;
    gpu::DeviceResult result = device->SetRenderTarget(uint32_t(stage), record->surface);
    // Only stage 0 brings a depth-stencil surface along; the other stages leave the current one in
    // place.
    if (stage == 0 && !gpu::Failed(result)) result = device->SetDepthStencilSurface(record->depthStencil);
    s_current[stage] = record;
    record->flags |= DEVICE_TEXTURE_NEEDS_RESOLVE;
    return !gpu::Failed(result);
}

GR_DeviceTexture* GR_D3D_CurrentTarget(int stage) {
    return stage >= 0 && stage < TARGET_STAGES ? s_current[stage] : nullptr;
}

bool GR_D3D_TargetStackHolds(const GR_DeviceTexture* record) {
    if (!record) return false;
    // Only levels in use are searched. s_current is not, so a caller that also cares about the
    // live targets asks GR_D3D_CurrentTarget.
    for (int level = 0; level < s_depth; ++level)
        for (GR_DeviceTexture* saved : s_levels[level].records)
            if (saved == record) return true;
    return false;
}

void GR_D3D_ForgetTarget(const GR_DeviceTexture* record) {
    if (!record) return;
    for (GR_DeviceTexture*& current : s_current)
        if (current == record) current = nullptr;
    // Only the record pointers are cleared; the surface references of a saved level stay until its
    // pop releases them.
    for (int level = 0; level < s_depth; ++level)
        for (GR_DeviceTexture*& saved : s_levels[level].records)
            if (saved == record) saved = nullptr;
}
