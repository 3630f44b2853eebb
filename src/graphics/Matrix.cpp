/*
 * Builds, multiplies and inverts 4x4 matrices and keeps three pieces of shared state: the device
 * transforms, the frustum planes and the script matrix stack. The builders write into the caller's
 * array and touch none of that state. GR_D3D_SetTransform is the path to the device: it flushes,
 * stores one matrix, derives the two products, then passes the change on to the device, the fog
 * range and the shaders, in that order. Frustum_FromMatrix has to fill the planes before
 * Frustum_SphereInside can give a useful answer. The stack stands apart and sets no transform.
 */
#include "graphics/Shader_Main.h"
#include "graphics/Matrix.h"

#include <cmath>
#include <cstring>

#include "graphics/GR_Device.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

// Starts as zeros, not identity, so the combined product stays zero until view, projection and
// world have each been stored.
TransformBlock g_Transforms;
bool HalfPixelOffset = true;
float PrimitiveOffset[2] = {0.0f, 0.0f};
// Placeholder planes until Frustum_FromMatrix runs: a sphere at (1, 1, 1) gets -299997 plus its
// radius and is rejected.
float FrustumPlanes[6][4] = {
    {-99999.0f, -99999.0f, -99999.0f, 0}, {-99999.0f, -99999.0f, -99999.0f, 0},
    {-99999.0f, -99999.0f, -99999.0f, 0}, {-99999.0f, -99999.0f, -99999.0f, 0},
    {-99999.0f, -99999.0f, -99999.0f, 0}, {-99999.0f, -99999.0f, -99999.0f, 0},
};
MatrixStack g_MatrixStack;

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

void Zero(float* out) { std::memset(out, 0, 16 * sizeof(float)); }

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// out must be a separate array, because a and b are still read after out[0] is written.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

void Matrix_Identity(float* out) {
    Zero(out);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// Each element is row r of a times column c of b. Writing into a or b would change values that
// later elements still need.
void Matrix_Multiply(float* out, const float* a, const float* b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = a[r * 4 + 0] * b[0 + c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] +
                             a[r * 4 + 3] * b[12 + c];
}

// Row 1 is where the y axis goes: at 90 degrees it is (0, 0, -1), so +y turns to -z.
void Matrix_BuildRotationX(float* out, float degrees) {
    float a = degrees * kDegreesToRadians, c = cosf(a), s = sinf(a);
    Matrix_Identity(out);
    out[5] = c;
    out[6] = -s;
    out[9] = s;
    out[10] = c;
}

// At 90 degrees row 0 is (0, 0, 1), so +x turns to +z.
void Matrix_BuildRotationY(float* out, float degrees) {
    float a = degrees * kDegreesToRadians, c = cosf(a), s = sinf(a);
    Matrix_Identity(out);
    out[0] = c;
    out[2] = s;
    out[8] = -s;
    out[10] = c;
}

// At 90 degrees row 0 is (0, -1, 0), so +x turns to -y.
void Matrix_BuildRotationZ(float* out, float degrees) {
    float a = degrees * kDegreesToRadians, c = cosf(a), s = sinf(a);
    Matrix_Identity(out);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
}

// With axis (0, 0, 1) and 90 degrees, row 0 is (0, 1, 0): +x turns to +y, where
// Matrix_BuildRotationZ gives -y. The axis needs a length above zero.
void Matrix_BuildRotationAxis(float* out, float* axis, float degrees) {
    Vector_Normalize(axis, axis);
    float a = degrees * kDegreesToRadians, c = cosf(a), s = sinf(a), t = 1.0f - c;
    float x = axis[0], y = axis[1], z = axis[2];
    Matrix_Identity(out);
    out[0] = t * x * x + c;
    out[1] = t * x * y + s * z;
    out[2] = t * x * z - s * y;
    out[4] = t * x * y - s * z;
    out[5] = t * y * y + c;
    out[6] = t * y * z + s * x;
    out[8] = t * x * z + s * y;
    out[9] = t * y * z - s * x;
    out[10] = t * z * z + c;
}

void Vector_Normalize(const float* source, float* destination) {
    // Worked out before the first write, so source and destination may be the same array. A zero
    // vector has no direction and yields NaN.
    float scale = 1.0f / sqrtf(source[0] * source[0] + source[1] * source[1] + source[2] * source[2]);
    destination[0] = source[0] * scale;
    destination[1] = source[1] * scale;
    destination[2] = source[2] * scale;
}

// Left-handed view: an eye at (0, 0, -10) looking at the origin with y up gives unit axes and a z
// translation of 10, so the origin lands 10 in front. The eye must differ from the target, and up
// must not be parallel to the line between them.
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up) {
    float f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    Vector_Normalize(f, f);
    float u0[3];
    Vector_Normalize(up, u0);
    float r[3], u[3];
    Cross(u0, f, r);
    Vector_Normalize(r, r);
    // Rebuilt from the other two axes, so the three stay perpendicular even when the given up
    // leans towards the target.
    Cross(f, r, u);
    Vector_Normalize(u, u);
    float rows[16] = {r[0], u[0], f[0], 0, r[1], u[1], f[1], 0, r[2], u[2], f[2], 0,
                      -Dot(r, eye), -Dot(u, eye), -Dot(f, eye), 1};
    std::memcpy(out, rows, sizeof rows);
}

void Matrix_BuildPerspectiveFov(float* out, float fov, float aspect, float n, float f) {
    Matrix_Identity(out);
    // Values that would divide by zero leave the identity in out.
    if (fov == 0.0f || aspect == 0.0f || n == f) return;
    float y = 1.0f / tanf(fov / 2.0f);
    out[0] = y / aspect;
    out[5] = y;
    out[10] = f / (f - n);
    // Depth runs from 0 at n to 1 at f: with n = 1 and f = 2, z = 2 gives 2 x 2 - 2 = 2, divided
    // by w = z = 2 makes 1.
    out[11] = 1.0f;
    out[14] = -n * f / (f - n);
    out[15] = 0.0f;
}

void Matrix_BuildPerspective(float* out, float w, float h, float n, float f) {
    Matrix_Identity(out);
    if (w == 0.0f || h == 0.0f || n == f) return;
    // w and h measure the view at the near plane: x = w / 2 at z = n gives n, and dividing by w =
    // n puts it on the edge at 1.
    out[0] = 2.0f * n / w;
    out[5] = 2.0f * n / h;
    out[10] = f / (f - n);
    out[11] = 1.0f;
    out[14] = -n * f / (f - n);
    out[15] = 0.0f;
}

void Matrix_BuildOrtho(float* out, float w, float h, float n, float f) {
    Matrix_Identity(out);
    if (w == 0.0f || h == 0.0f || n == f) return;
    out[0] = 2.0f / w;
    out[5] = 2.0f / h;
    // Maps n to 0 and f to 1 with no divide by depth: for n = 1 and f = 3, z = 3 gives 1.5 - 0.5 =
    // 1.
    out[10] = 1.0f / (f - n);
    out[14] = n / (n - f);
}

void Matrix_BuildTransform(float* out, float x, float y, float z, float ax, float ay, float az, float sx,
                           float sy, float sz) {
    float sa = sinf(ax), ca = cosf(ax), sb = sinf(ay), cb = cosf(ay), sc = sinf(az), cc = cosf(az);
    // Only elements 3, 7 and 11 rely on this; the rest are assigned below. Each scale factor
    // multiplies a whole column, which makes the scale apply after the rotation.
    Zero(out);
    out[0] = (cc * cb - sb * sa * sc) * sx;
    out[4] = -sc * ca * sx;
    out[8] = (sa * sc * cb + cc * sb) * sx;
    out[12] = x;
    out[1] = (sb * sa * cc + sc * cb) * sy;
    out[5] = cc * ca * sy;
    out[9] = (sc * sb - sa * cc * cb) * sy;
    out[13] = y;
    out[2] = -sb * ca * sz;
    out[6] = sa * sz;
    out[10] = cb * ca * sz;
    out[14] = z;
    out[15] = 1.0f;
}

void Matrix_BuildTranslation(float* out, float x, float y, float z) {
    Matrix_Identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

void Matrix_BuildScaling(float* out, float x, float y, float z) {
    Matrix_Identity(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
}

bool Matrix_Invert(float* m) {
    // The copy lets m be overwritten in place, and doubles keep the long sums of products from
    // losing precision.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing the cofactors. Rounding to float before the test also
    // refuses tiny determinants: a scale of 1e-16 on three axes gives 1e-48, which becomes 0.
    float determinant = float(a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12]);
    if (determinant == 0.0f) return false;
    float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i) m[i] = float(inv[i] * scale);
    return true;
}

// ---------------------------------------------------------------------------

void GR_D3D_GetTransform(int index, float* out) {
    if (index < 0 || index > 4) return;
    std::memcpy(out, g_Transforms.matrices[index].m, 16 * sizeof(float));
}

void GR_D3D_SetTransform(int index, const float* matrix) {
    gpu::Device* device = g_pD3DDevice;
    // Without a device nothing is stored either. The two products are readable through
    // GR_D3D_GetTransform but cannot be set.
    if (!device || index < 0 || index > 2) return;
    // Must come before the stored matrix changes, so whatever the flush submits still uses the old
    // transforms.
    GraphicsFlush();
    float* stored = g_Transforms.matrices[index].m;
    std::memmove(stored, matrix, 16 * sizeof(float));
    if (index == TRANSFORM_PROJECTION && HalfPixelOffset) {
        const gpu::Viewport& viewport = GR_CurrentViewport();
        double w = viewport.width ? viewport.width : 1, h = viewport.height ? viewport.height : 1;
        // The viewport spans 2 clip units, so half a pixel is 1 / w: 0.00125 at a width of 800.
        // The stored matrix keeps the shift, so reading it back and storing it again shifts it
        // once more.
        stored[12] = float(stored[12] - 1.0 / w);
        stored[13] = float(stored[13] + 1.0 / h);
        PrimitiveOffset[0] = PrimitiveOffset[1] = 1.0f;
    }
    float* world = g_Transforms.matrices[TRANSFORM_WORLD].m;
    // World x view has to be ready first, as the next product is built from it.
    Matrix_Multiply(g_Transforms.matrices[TRANSFORM_WORLD_VIEW].m, world, g_Transforms.matrices[TRANSFORM_VIEW].m);
    Matrix_Multiply(g_Transforms.matrices[TRANSFORM_WORLD_VIEW_PROJECTION].m,
                    g_Transforms.matrices[TRANSFORM_WORLD_VIEW].m, g_Transforms.matrices[TRANSFORM_PROJECTION].m);
    gpu::Matrix out;
    std::memcpy(out.m, stored, sizeof out.m);
    static const gpu::TransformType kTypes[3] = {gpu::TransformType::View, gpu::TransformType::Projection,
                                                 gpu::TransformType::World};
    device->SetTransform(kTypes[index], out);
    // Under an orthographic projection the fog distances are fractions of its near to far range,
    // so a new projection needs them worked out again.
    if (index == TRANSFORM_PROJECTION) GR_ApplyFogRange();
    Shader_SendTransforms();
}

// A row vector times column j gives clip coordinate j, so each plane is a sum or difference of
// columns. With the identity the left plane is (1, 0, 0, 1), inside where x >= -1.
void Frustum_FromMatrix(const float* m) {
    auto column = [m](int j, float* out) {
        out[0] = m[j];
        out[1] = m[4 + j];
        out[2] = m[8 + j];
        out[3] = m[12 + j];
    };
    float c0[4], c1[4], c2[4], c3[4];
    column(0, c0);
    column(1, c1);
    column(2, c2);
    column(3, c3);
    for (int i = 0; i < 4; ++i) {
        FrustumPlanes[0][i] = c3[i] + c0[i];
        FrustumPlanes[1][i] = c3[i] - c0[i];
        FrustumPlanes[2][i] = c3[i] - c1[i];
        FrustumPlanes[3][i] = c3[i] + c1[i];
        // Clip depth starts at 0 rather than -w, so the near plane is the z column alone.
        FrustumPlanes[4][i] = c2[i];
        FrustumPlanes[5][i] = c3[i] - c2[i];
    }
    for (auto& plane : FrustumPlanes) {
        // Unit normals turn the plane equation into a true distance, which Frustum_SphereInside
        // can compare with a radius.
        float scale = 1.0f / sqrtf(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (float& v : plane) v *= scale;
    }
}

// Rejects only a sphere wholly behind one plane, so one that straddles a plane passes. For the
// plane x + 1 >= 0, x = -3 gives -2: radius 1 fails, radius 2 passes.
bool Frustum_SphereInside(float x, float y, float z, float radius) {
    for (const auto& p : FrustumPlanes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] + radius < 0) return false;
    return true;
}

// ---------------------------------------------------------------------------

bool MatrixStack_Raise() {
    if (g_MatrixStack.top >= MATRIX_STACK_LEVELS - 1) return false;
    ++g_MatrixStack.top;
    return true;
}

bool MatrixStack_Push(const float* m) {
    if (!MatrixStack_Raise()) return false;
    float* level = g_MatrixStack.levels[g_MatrixStack.top].m;
    const float* below = g_MatrixStack.levels[g_MatrixStack.top - 1].m;
    // m applies before everything already on the stack, and the level below stays as it was for
    // the matching pop.
    if (m) Matrix_Multiply(level, m, below);
    else std::memcpy(level, below, 16 * sizeof(float));
    return true;
}

void MatrixStack_Pop() {
    // Popping the bottom level resets it to the identity instead of leaving a negative index.
    if (--g_MatrixStack.top < 0) {
        Matrix_Identity(g_MatrixStack.levels[0].m);
        g_MatrixStack.top = 0;
    }
}

void MatrixStack_Set(const float* m) { std::memcpy(g_MatrixStack.levels[g_MatrixStack.top].m, m, 16 * sizeof(float)); }

void MatrixStack_Clear() {
    Matrix_Identity(g_MatrixStack.levels[0].m);
    g_MatrixStack.top = 0;
}

const float* MatrixStack_Top() { return g_MatrixStack.levels[g_MatrixStack.top].m; }

// Level 0 still holds a usable matrix when this is true.
bool MatrixStack_IsEmpty() { return g_MatrixStack.top == 0; }
