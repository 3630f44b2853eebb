#include "graphics/Device.h"

int32_t g_DisplayAALevels = 0;
bool g_CreateTexturesOnDemand = false;

namespace {
bool s_textureInterpolation = false;
}

// Drawing runs through no device yet; starting one always succeeds.
bool GR_D3D_Init(HostWindow*, int, int, uint32_t) { return true; }

// No device exists yet: no reset can be pending, no frame is drawn and there
// is nothing to free.
void GR_D3D_ApplyPendingReset() {}
void GR_InitCirclePrecision() {}
void Start_Frame() {}
void End_Frame(bool present) {}
bool GR_GetTextureInterpolation() { return s_textureInterpolation; }
void GR_SetTextureInterpolation(bool linear) { s_textureInterpolation = linear; }
void VertexFormat_FreeAll() {}
void GR_Shutdown() {}
void RenderStateManager::Init() {}

// No device exists yet, so there is no state to rewrite or size to apply.
void RenderStateManager::MarkAllDirty() {}
void GR_ApplyWindowSize() {}
bool GR_ResetDisplay() { return true; }
