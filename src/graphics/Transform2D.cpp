/*
 * Turns view rectangles, cameras and world transforms into matrices for GR_D3D_SetTransform, with
 * shared state in g_Transform2D. Setting a view area records a whole-number visible box, and
 * changes to the world, view or projection mark its world-space counterpart stale.
 * GR_UpdateVisibleArea recomputes that counterpart on demand through the inverse world matrix.
 * World setters replace the current matrix, adders multiply onto it, and a stack saves and
 * restores it. Points are row vectors, with translation in elements 12 to 14.
 */
#include "graphics/Transform2D.h"

#include <cmath>
#include <cstring>

#include "base/RunFlags.h"
#include "graphics/GR_Device.h"
#include "graphics/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

GR_Transform2DState g_Transform2D;

namespace {

gpu::Viewport s_viewport;

// The orthographic eye stands at z = -16000, so the plane z = 0 lies midway through this range and
// z from -15999 to 16000 falls between the two limits.
constexpr float kNear = 1.0f;
constexpr float kFar = 32000.0f;

// ByMode follows the 3D mode and the perspective setting; the other two force their projection
// whatever the mode.
enum class ViewBranch { ByMode, Orthographic, Perspective };

// Every world change in this code goes through here, because the world-space visible box depends
// on the inverse of this matrix and must be marked stale with it.
void SetWorld(const float* m) {
    GR_D3D_SetTransform(TRANSFORM_WORLD, m);
    GR_InvalidateVisibleArea();
}

// The view and projection showing a 2D rectangle.
void SetViewOfRectangle(float x, float y, float width, float height, float angle, ViewBranch branch) {
    float cx = x + width / 2, cy = y + height / 2;
    // Degrees to radians, negated: angle 0 gives the up vector (0, 1, 0), angle 90 gives (-1, 0,
    // 0), up to rounding.
    float a = -angle * 0.017453292f;
    float up[3] = {sinf(a), cosf(a), 0.0f};
    float target[3] = {cx, cy, 0.0f};
    bool perspective = branch == ViewBranch::Perspective ||
                       (branch == ViewBranch::ByMode && g_Transform2D.mode3D && g_DrawSettings.perspective);
    float view[16], projection[16];
    g_Transform2D.nearZ = kNear;
    g_Transform2D.farZ = kFar;
    if (perspective) {
        // The eye stands back by the view width so that the rectangle fills the view at z = 0. For
        // 640 x 360 the view is 1 x 0.5625 at distance 1, and 640 times that at distance 640.
        float eye[3] = {cx, cy, -width};
        Matrix_BuildLookAt(view, eye, target, up);
        g_Transform2D.orthographic = false;
        Matrix_BuildPerspective(projection, 1.0f, height / width, kNear, kFar);
    } else {
        float eye[3] = {cx, cy, -16000.0f};
        Matrix_BuildLookAt(view, eye, target, up);
        g_Transform2D.orthographic = true;
        // The negative height flips the vertical axis. Only a ByMode view in 3D mode keeps it
        // unflipped; a forced orthographic view is flipped in either mode.
        float h = branch == ViewBranch::ByMode && g_Transform2D.mode3D ? height : -height;
        Matrix_BuildOrtho(projection, width, h, kNear, kFar);
    }
    GR_D3D_SetTransform(TRANSFORM_VIEW, view);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    GR_InvalidateVisibleArea();
}

// Order matters: with a world that scales by 2, adding a translation of 10 takes x = 3 to 3 x 2 +
// 10 = 16, whereas the reverse product would give 26.
void AddToWorld(const float* m) {
    float product[16];
    Matrix_Multiply(product, g_Transforms.matrices[TRANSFORM_WORLD].m, m);
    SetWorld(product);
}

// The axis builder turns the other way from the x, y and z builders.
void RotationAxis(float* out, float x, float y, float z, float angle) {
    float axis[3] = {x, y, z};
    Matrix_BuildRotationAxis(out, axis, -angle);
}

// The world matrix becomes the built matrix, or the world times it (the new
// transform applies after the existing one).
template <class Build>
void SetWorldBuilt(Build build) {
    float m[16];
    build(m);
    SetWorld(m);
}
template <class Build>
void AddToWorldBuilt(Build build) {
    float m[16];
    build(m);
    AddToWorld(m);
}

}  // namespace

bool GR_Set3DMode(bool on) {
    if (on != g_Transform2D.mode3D) {
        // Flushed before the mode changes, so that vertices already batched are drawn under the
        // old settings. Asking for the current mode does nothing.
        GraphicsFlush();
        g_Transform2D.mode3D = on;
        GR_SetPerspective(on);
        GR_SetHidden(on);
    }
    return true;
}

bool GR_Get3DMode() { return g_Transform2D.mode3D; }

// Outside 3D mode the depth is forced to 0 unless g_IsVersion2 is set; otherwise it is clamped, so
// 20000 becomes 16000.
void GR_SetDepth(float depth) {
    if (!g_Transform2D.mode3D && !g_IsVersion2) {
        g_Transform2D.depth = 0.0f;
        return;
    }
    g_Transform2D.depth = depth < -16000.0f ? -16000.0f : depth > 16000.0f ? 16000.0f : depth;
}

const gpu::Viewport& GR_CurrentViewport() { return s_viewport; }

// Negative values become 0 before the unsigned cast, which would turn -5 into 4294967291. The
// viewport is remembered even when there is no device to receive it.
void GR_D3D_SetViewport(int x, int y, int width, int height) {
    s_viewport.x = uint32_t(x < 0 ? 0 : x);
    s_viewport.y = uint32_t(y < 0 ? 0 : y);
    s_viewport.width = uint32_t(width < 0 ? 0 : width);
    s_viewport.height = uint32_t(height < 0 ? 0 : height);
    s_viewport.minZ = 0.0f;
    s_viewport.maxZ = 1.0f;
    if (g_pD3DDevice) g_pD3DDevice->SetViewport(s_viewport);
}

// g_Transform2D keeps the values as given, while GR_CurrentViewport reports the clamped ones.
// Without a device neither is changed.
void GR_SetViewport(int x, int y, int width, int height) {
    if (!g_pD3DDevice) return;
    GraphicsFlush();
    g_Transform2D.viewportX = x;
    g_Transform2D.viewportY = y;
    g_Transform2D.viewportWidth = width;
    g_Transform2D.viewportHeight = height;
    GR_D3D_SetViewport(x, y, width, height);
}

// Records the area and its visible box but leaves the matrices alone; GR_SetView does both.
void GR_SetCurrentViewArea(float x, float y, float width, float height, float angle) {
    g_Transform2D.viewX = x;
    g_Transform2D.viewY = y;
    g_Transform2D.viewWidth = width;
    g_Transform2D.viewHeight = height;
    g_Transform2D.viewAngle = angle;
    GR_SetVisibleArea(x, y, width, height, angle);
}

void GR_SetView(float x, float y, float width, float height, float angle) {
    GR_SetCurrentViewArea(x, y, width, height, angle);
    SetViewOfRectangle(x, y, width, height, angle, ViewBranch::ByMode);
}

void GR_SetVisibleArea(float x, float y, float width, float height, float angle) {
    GR_Transform2DState& t = g_Transform2D;
    if (fabsf(angle) >= 0.001f) {
        float a = angle * 0.017453292f;
        // The box around the turned rectangle keeps the same centre. A 100 x 50 view at the origin
        // turned by 90 degrees spans about x 25 to 75 and y -25 to 75 before the casts.
        float s = fabsf(sinf(a)), k = fabsf(cosf(a));
        float rw = k * width + s * height, rh = s * width + k * height;
        t.visibleLeft = int32_t((width - rw) / 2 + x);
        t.visibleTop = int32_t((height - rh) / 2 + y);
        t.visibleRight = int32_t((rw + width) / 2 + x);
        t.visibleBottom = int32_t((rh + height) / 2 + y);
    } else {
        // The casts drop fractions toward zero, so the margins push each edge outward to a whole
        // number: x = 10.5 with width 20 gives 9 to 31.
        t.visibleLeft = int32_t(x - 0.999f);
        t.visibleTop = int32_t(y - 0.999f);
        t.visibleRight = int32_t(x + width + 0.999f);
        t.visibleBottom = int32_t(y + height + 0.999f);
    }
    t.worldStale = true;
}

void GR_InvalidateVisibleArea() { g_Transform2D.worldStale = true; }

// Maps the corners of the visible box back through the inverse world, at z = 0, and takes the
// bounds of the results. With a world that shifts x by 100, a box from 0 to 640 becomes -100 to
// 540. Call it before reading the world bounds, which are otherwise left over from the last
// update.
void GR_UpdateVisibleArea() {
    GR_Transform2DState& t = g_Transform2D;
    if (!t.worldStale) return;
    float m[16];
    std::memcpy(m, g_Transforms.matrices[TRANSFORM_WORLD].m, sizeof m);
    Matrix_Invert(m);  // a singular world keeps itself
    const float corners[4][2] = {{float(t.visibleLeft), float(t.visibleTop)},
                                 {float(t.visibleRight), float(t.visibleTop)},
                                 {float(t.visibleRight), float(t.visibleBottom)},
                                 {float(t.visibleLeft), float(t.visibleBottom)}};
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0], y = corners[i][1];
        int32_t X = int32_t(x * m[0] + y * m[4] + m[12]), Y = int32_t(x * m[1] + y * m[5] + m[13]);
        // The first corner seeds all four bounds, so nothing of the previous box remains.
        if (i == 0 || X < t.worldLeft) t.worldLeft = X;
        if (i == 0 || X > t.worldRight) t.worldRight = X;
        if (i == 0 || Y < t.worldTop) t.worldTop = Y;
        if (i == 0 || Y > t.worldBottom) t.worldBottom = Y;
    }
    t.worldStale = false;
}

void GR_SetLookAt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy, float uz) {
    float eye[3] = {ex, ey, ez}, target[3] = {tx, ty, tz}, up[3] = {ux, uy, uz}, view[16];
    Matrix_BuildLookAt(view, eye, target, up);
    GR_D3D_SetTransform(TRANSFORM_VIEW, view);
    GR_InvalidateVisibleArea();
}

void GR_SetProjectionExt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                         float uz, float angle, float aspect, float nearZ, float farZ) {
    GR_SetLookAt(ex, ey, ez, tx, ty, tz, ux, uy, uz);
    g_Transform2D.nearZ = nearZ;
    g_Transform2D.farZ = farZ;
    g_Transform2D.orthographic = false;
    float projection[16];
    // The field of view arrives in degrees: 60 becomes about 1.047 radians. The near and far
    // planes are the caller's, not the fixed pair used for rectangles.
    Matrix_BuildPerspectiveFov(projection, angle * 0.017453292f, aspect, nearZ, farZ);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    GR_InvalidateVisibleArea();
    g_Transform2D.orthoProjection = false;
}

// Replaces the view and projection matrices but not the recorded view area or visible box, which
// stay as GR_SetCurrentViewArea left them.
void GR_SetProjectionOrtho(float x, float y, float width, float height, float angle) {
    SetViewOfRectangle(x, y, width, height, angle, ViewBranch::Orthographic);
    g_Transform2D.orthoProjection = true;
}

void GR_SetProjectionPerspective(float x, float y, float width, float height, float angle) {
    SetViewOfRectangle(x, y, width, height, angle, ViewBranch::Perspective);
    g_Transform2D.orthoProjection = false;
}

// This and the setters below discard the current world matrix; push it first if it is needed
// again.
void GR_Transform_SetIdentity() {
    SetWorldBuilt([](float* m) { Matrix_Identity(m); });
}
void GR_Transform_SetTranslation(float x, float y, float z) {
    SetWorldBuilt([=](float* m) { Matrix_BuildTranslation(m, x, y, z); });
}
void GR_Transform_SetScaling(float x, float y, float z) {
    SetWorldBuilt([=](float* m) { Matrix_BuildScaling(m, x, y, z); });
}
void GR_Transform_SetRotationX(float angle) {
    SetWorldBuilt([=](float* m) { Matrix_BuildRotationX(m, angle); });
}
void GR_Transform_SetRotationY(float angle) {
    SetWorldBuilt([=](float* m) { Matrix_BuildRotationY(m, angle); });
}
void GR_Transform_SetRotationZ(float angle) {
    SetWorldBuilt([=](float* m) { Matrix_BuildRotationZ(m, angle); });
}
void GR_Transform_SetRotationAxis(float x, float y, float z, float angle) {
    SetWorldBuilt([=](float* m) { RotationAxis(m, x, y, z, angle); });
}
void GR_Transform_AddTranslation(float x, float y, float z) {
    AddToWorldBuilt([=](float* m) { Matrix_BuildTranslation(m, x, y, z); });
}
void GR_Transform_AddScaling(float x, float y, float z) {
    AddToWorldBuilt([=](float* m) { Matrix_BuildScaling(m, x, y, z); });
}
void GR_Transform_AddRotationX(float angle) {
    AddToWorldBuilt([=](float* m) { Matrix_BuildRotationX(m, angle); });
}
void GR_Transform_AddRotationY(float angle) {
    AddToWorldBuilt([=](float* m) { Matrix_BuildRotationY(m, angle); });
}
void GR_Transform_AddRotationZ(float angle) {
    AddToWorldBuilt([=](float* m) { Matrix_BuildRotationZ(m, angle); });
}
void GR_Transform_AddRotationAxis(float x, float y, float z, float angle) {
    AddToWorldBuilt([=](float* m) { RotationAxis(m, x, y, z, angle); });
}

// Restores the defaults of the whole state, the matrix stack included. The stored viewport and the
// current matrices live elsewhere and are untouched.
void GR_Transform2D_Reset() { g_Transform2D = GR_Transform2DState{}; }

// The top is the index of the last saved matrix, so -1 means empty; the old entries need no
// wiping.
void GR_TransformStack_Clear() { g_Transform2D.worldStackTop = -1; }
bool GR_TransformStack_Empty() { return g_Transform2D.worldStackTop < 0; }

// Saves a copy and leaves the current world in force. A full stack returns false and keeps its
// contents.
bool GR_TransformStack_Push() {
    if (g_Transform2D.worldStackTop >= WORLD_STACK_LEVELS - 1) return false;
    ++g_Transform2D.worldStackTop;
    g_Transform2D.worldStack[g_Transform2D.worldStackTop] = g_Transforms.matrices[TRANSFORM_WORLD];
    return true;
}

// Restores the saved matrix before lowering the index that locates it.
bool GR_TransformStack_Pop() {
    if (g_Transform2D.worldStackTop < 0) return false;
    SetWorld(g_Transform2D.worldStack[g_Transform2D.worldStackTop].m);
    --g_Transform2D.worldStackTop;
    return true;
}

// Restores without removing, so one saved matrix can be the starting point for several objects in
// turn.
bool GR_TransformStack_Top() {
    if (g_Transform2D.worldStackTop < 0) return false;
    SetWorld(g_Transform2D.worldStack[g_Transform2D.worldStackTop].m);
    return true;
}

// Drops the last saved matrix and leaves the current world as it is.
bool GR_TransformStack_Discard() {
    if (g_Transform2D.worldStackTop < 0) return false;
    --g_Transform2D.worldStackTop;
    return true;
}

void GR_TransformVertex(float* x, float* y, float* z) {
    const float* m = g_Transforms.matrices[TRANSFORM_WORLD].m;
    // All three inputs are read before any output is written, because the results go back into the
    // same variables. The fourth coordinate is taken as 1 and no division follows.
    double X = *x, Y = *y, Z = *z;
    *x = float(X * m[0] + Y * m[4] + Z * m[8] + m[12]);
    *y = float(X * m[1] + Y * m[5] + Z * m[9] + m[13]);
    *z = float(X * m[2] + Y * m[6] + Z * m[10] + m[14]);
}
