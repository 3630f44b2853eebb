// The render targets of the device's stages and the stack of them that
// surfaces push and pop; the frame end and device resets unwind it.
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
// Makes a record the render target of a stage (stage 0 takes its
// depth-stencil surface too); false when the device refuses or the stage is
// not one the device has. A null record empties a stage above 0.
bool GR_D3D_SetRenderTarget(int stage, GR_DeviceTexture* record);
// The current target record of a stage (null: the back buffer).
GR_DeviceTexture* GR_D3D_CurrentTarget(int stage);
// True when a level of the stack holds the record as a saved target.
bool GR_D3D_TargetStackHolds(const GR_DeviceTexture* record);
// Forgets the record as a current or saved target (its device objects are
// about to go).
void GR_D3D_ForgetTarget(const GR_DeviceTexture* record);
