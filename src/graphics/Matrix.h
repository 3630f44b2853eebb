// 4x4 single-precision matrices: 16 floats row by row, points as row vectors
// on the left (translation in m[12..14]); in a product A x B, A applies
// first. The device transforms (view, projection, world and their products)
// change only through GR_D3D_SetTransform.
#pragma once
#include <cstdint>

struct Matrix4 {
    float m[16];
};

void Matrix_Identity(float* out);
// out = a x b; out must not be a or b.
void Matrix_Multiply(float* out, const float* a, const float* b);
void Matrix_BuildRotationX(float* out, float degrees);
void Matrix_BuildRotationY(float* out, float degrees);
void Matrix_BuildRotationZ(float* out, float degrees);
// Turns the other way from the three axis builders; the axis is normalised
// in place.
void Matrix_BuildRotationAxis(float* out, float* axis, float degrees);
void Matrix_BuildLookAt(float* out, const float* eye, const float* target, const float* up);
void Matrix_BuildPerspectiveFov(float* out, float fovRadians, float aspect, float nearZ, float farZ);
void Matrix_BuildPerspective(float* out, float width, float height, float nearZ, float farZ);
void Matrix_BuildOrtho(float* out, float width, float height, float nearZ, float farZ);
// Rotation about y, then x, then z (radians), then scale, then translation.
void Matrix_BuildTransform(float* out, float x, float y, float z, float ax, float ay, float az, float sx,
                           float sy, float sz);
void Matrix_BuildTranslation(float* out, float x, float y, float z);
void Matrix_BuildScaling(float* out, float x, float y, float z);
void Vector_Normalize(const float* source, float* destination);
// Inverts in place; false (m unchanged) for a singular matrix.
bool Matrix_Invert(float* m);

enum TransformIndex : int {
    TRANSFORM_VIEW = 0,
    TRANSFORM_PROJECTION = 1,
    TRANSFORM_WORLD = 2,
    TRANSFORM_WORLD_VIEW = 3,
    TRANSFORM_WORLD_VIEW_PROJECTION = 4,
};

struct TransformBlock {
    Matrix4 matrices[5];
};
extern TransformBlock g_Transforms;
// A projection stored while this is on moves by half a viewport pixel.
extern bool HalfPixelOffset;
// The offset primitives add to their coordinates (set with the projection).
extern float PrimitiveOffset[2];

void GR_D3D_GetTransform(int index, float* out);
// Stores view (0), projection (1) or world (2), derives the products and
// hands the matrix to the device.
void GR_D3D_SetTransform(int index, const float* matrix);

// The planes left, right, top, bottom, near, far (a, b, c, d: inside when
// a x + b y + c z + d >= 0).
extern float FrustumPlanes[6][4];
void Frustum_FromMatrix(const float* m);
bool Frustum_SphereInside(float x, float y, float z, float radius);

// The script matrix stack: 51 levels, the top index starting at 0.
constexpr int MATRIX_STACK_LEVELS = 51;
struct MatrixStack {
    Matrix4 levels[MATRIX_STACK_LEVELS];
    int top;
};
extern MatrixStack g_MatrixStack;
// Raises the top (false, nothing changed, when full); the new level holds
// the one below it, or m x it. A push whose argument is refused still
// raises the top (MatrixStack_Raise): that level keeps what it last held.
bool MatrixStack_Push(const float* m);
bool MatrixStack_Raise();
void MatrixStack_Pop();
void MatrixStack_Set(const float* m);
void MatrixStack_Clear();
const float* MatrixStack_Top();
bool MatrixStack_IsEmpty();
