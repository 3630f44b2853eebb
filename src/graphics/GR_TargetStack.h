// The stack of render targets that surfaces push and pop; the frame end and
// device resets unwind it.
#pragma once

struct GR_DeviceTexture;

constexpr int TARGET_STACK_LEVELS = 8;
constexpr int TARGET_STAGES = 4;

// Saves the targets of every stage and the depth-stencil surface; false when
// the stack is full.
bool GR_D3D_PushTargets();
// Restores the level below; false without a device or with an empty stack.
bool GR_D3D_PopTargets();
// Pops every level.
bool GR_D3D_PopAllTargets();
int GR_D3D_TargetDepth();
// Makes the record the render target of a stage (stage 0 also takes its
// depth-stencil surface); false without device or when the device refuses.
bool GR_D3D_SetRenderTarget(int stage, GR_DeviceTexture* record);
// The current target record of a stage (null: the back buffer).
GR_DeviceTexture* GR_D3D_CurrentTarget(int stage);
