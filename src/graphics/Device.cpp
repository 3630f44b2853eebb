#include "graphics/Device.h"

namespace {
bool s_textureInterpolation = false;
}

// No device exists yet: no reset can be pending, no frame is drawn and there
// is nothing to free.
void GR_D3D_ApplyPendingReset() {}
void BuiltinImages_Register(const void* blob) {}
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
