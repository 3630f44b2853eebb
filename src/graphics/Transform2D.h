// The spatial set-up of 2D drawing: viewport, the view rectangle and the
// view and projection built from it, 3D mode and the 2D depth, the visible
// area sprites are culled against, and the world-matrix stack.
#pragma once
#include <cstdint>

#include "graphics/Matrix.h"

namespace gpu {
struct Viewport;
}

constexpr int WORLD_STACK_LEVELS = 51;

struct GR_Transform2DState {
    bool mode3D = false;
    float depth = 0.0f;            // z of 2D primitives, sprites and text
    bool orthographic = true;      // the last projection built here is orthographic
    float nearZ = 1.0f, farZ = 32000.0f;
    bool orthoProjection = false;  // set by GR_SetProjectionOrtho: sprites are not culled
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0, viewAngle = 0;
    int32_t visibleLeft = 0, visibleTop = 0, visibleRight = 0, visibleBottom = 0;
    int32_t worldLeft = 0, worldTop = 0, worldRight = 0, worldBottom = 0;
    bool worldStale = true;
    Matrix4 worldStack[WORLD_STACK_LEVELS] = {};  // d3d_transform_stack_*
    int worldStackTop = -1;
};
extern GR_Transform2DState g_Transform2D;
// The run's end: the next game starts with no view, 2D and an empty stack.
void GR_Transform2D_Reset();

bool GR_Set3DMode(bool on);
bool GR_Get3DMode();
void GR_SetDepth(float depth);
void GR_SetViewport(int x, int y, int width, int height);
// The viewport the device has (the half-pixel offset is measured in it).
const gpu::Viewport& GR_CurrentViewport();
// Sets the viewport on the device (depth range 0..1).
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_SetView(float x, float y, float width, float height, float angle);
// Records the view area and sets the visible area from it, leaving the
// device transforms alone (a camera sets those itself).
void GR_SetCurrentViewArea(float x, float y, float width, float height, float angle);
void GR_SetVisibleArea(float x, float y, float width, float height, float angle);
void GR_InvalidateVisibleArea();
void GR_UpdateVisibleArea();
void GR_SetLookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz);
void GR_SetProjectionExt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                         float uz, float angle, float aspect, float nearZ, float farZ);
void GR_SetProjectionOrtho(float x, float y, float width, float height, float angle);
void GR_SetProjectionPerspective(float x, float y, float width, float height, float angle);

void GR_Transform_SetIdentity();
void GR_Transform_SetTranslation(float x, float y, float z);
void GR_Transform_SetScaling(float x, float y, float z);
void GR_Transform_SetRotationX(float angle);
void GR_Transform_SetRotationY(float angle);
void GR_Transform_SetRotationZ(float angle);
void GR_Transform_SetRotationAxis(float x, float y, float z, float angle);
void GR_Transform_AddTranslation(float x, float y, float z);
void GR_Transform_AddScaling(float x, float y, float z);
void GR_Transform_AddRotationX(float angle);
void GR_Transform_AddRotationY(float angle);
void GR_Transform_AddRotationZ(float angle);
void GR_Transform_AddRotationAxis(float x, float y, float z, float angle);
void GR_TransformStack_Clear();
bool GR_TransformStack_Empty();
bool GR_TransformStack_Push();
bool GR_TransformStack_Pop();
bool GR_TransformStack_Top();
bool GR_TransformStack_Discard();
// The point through the world matrix.
void GR_TransformVertex(float* x, float* y, float* z);
