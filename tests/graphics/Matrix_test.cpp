/*
 * Checks the matrix builders by sending points through their results, then the frustum, the script
 * matrix stack and the device transform state built on them. Points are row vectors, so in a
 * product the left matrix applies first and the translation sits in elements 12 to 14. The plain
 * tests need no device, while those on TransformTest run over the recording device of
 * GraphicsTest. The script stack, the world stack and the 2D state are program-wide, so tests
 * clear or reset them around their own use.
 */
#include "GraphicsFixture.h"

#include <cmath>

#include "base/RunFlags.h"
#include "graphics/Matrix.h"
#include "graphics/Transform2D.h"

using namespace graphics_test;

namespace {

// Multiplies the row vector (x, y, z, 1) by m. The fourth component is neither returned nor
// divided by, so a perspective matrix gives x, y and z as they are before the divide.
void Apply(const float* m, float x, float y, float z, float* out) {
    out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    out[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

void ExpectPoint(const float* m, float x, float y, float z, float ex, float ey, float ez) {
    float p[3];
    Apply(m, x, y, z, p);
    EXPECT_NEAR(p[0], ex, 1e-5f);
    EXPECT_NEAR(p[1], ey, 1e-5f);
    EXPECT_NEAR(p[2], ez, 1e-5f);
}

// The comparison is exact, so a guard passes only if it writes a true identity and not a nearly
// equal matrix.
bool IsIdentity(const float* m) {
    float id[16];
    Matrix_Identity(id);
    return std::equal(m, m + 16, id);
}

TEST(Matrices, RotationConventions) {
    float m[16];
    Matrix_BuildRotationZ(m, 90);
    // A positive angle about z takes +x to -y here, while the axis builder below takes +x to +y
    // for the same 90 degrees about +z. The two run in opposite senses, so one can't replace the
    // other without negating the angle.
    ExpectPoint(m, 1, 0, 0, 0, -1, 0);
    float axis[3] = {0, 0, 2};
    Matrix_BuildRotationAxis(m, axis, 90);
    ExpectPoint(m, 1, 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(axis[2], 1.0f);  // normalised in place
    Matrix_BuildRotationX(m, 90);
    ExpectPoint(m, 0, 1, 0, 0, 0, -1);
    Matrix_BuildRotationY(m, 90);
    ExpectPoint(m, 1, 0, 0, 0, 0, 1);
}

TEST(Matrices, ProjectionBuildersAndTheirGuards) {
    float m[16];
    // Each of these inputs would lead to a division by zero: equal near and far planes, a zero
    // field of view, a zero aspect and a zero width. The builders answer with identity instead.
    Matrix_BuildPerspectiveFov(m, 1.0f, 1.0f, 5, 5);
    EXPECT_TRUE(IsIdentity(m));
    Matrix_BuildPerspectiveFov(m, 0, 1.0f, 1, 10);
    EXPECT_TRUE(IsIdentity(m));
    Matrix_BuildPerspectiveFov(m, 1.0f, 0, 1, 10);
    EXPECT_TRUE(IsIdentity(m));
    Matrix_BuildOrtho(m, 0, 2, 0, 1);
    EXPECT_TRUE(IsIdentity(m));
    // The volume is centred on the axis, so a width of 200 and a height of 100 put the corner at
    // (100, 50), which maps to (1, 1).
    Matrix_BuildOrtho(m, 200, 100, 1, 11);
    ExpectPoint(m, 100, 50, 1, 1, 1, 0);    // near plane: depth 0
    ExpectPoint(m, -100, -50, 11, -1, -1, 1);  // far plane: depth 1
    Matrix_BuildPerspective(m, 2, 2, 1, 10);
    float p[3];
    Apply(m, 1, 1, 1, p);  // w = z = 1
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    // m[11] is 1 and m[15] is 0, so w equals the incoming z. At the far plane w is 10, and the
    // depth after the divide is p[2] / 10 = 1.
    Apply(m, 0, 0, 10, p);
    EXPECT_FLOAT_EQ(p[2] / 10.0f, 1.0f);
    EXPECT_EQ(m[11], 1.0f);
    EXPECT_EQ(m[15], 0.0f);
}

TEST(Matrices, LookAtAndMultiplyOrder) {
    float view[16];
    // The up vector has length 2 on purpose. If the builder used it without normalising, the point
    // (1, 1, 0) below would not keep its x and y of 1.
    float eye[3] = {0, 0, -10}, target[3] = {0, 0, 0}, up[3] = {0, 2, 0};
    Matrix_BuildLookAt(view, eye, target, up);
    ExpectPoint(view, 0, 0, 0, 0, 0, 10);
    ExpectPoint(view, 1, 1, 0, 1, 1, 10);
    EXPECT_EQ(up[1], 2.0f);  // the caller's up is left alone
    float a[16], b[16], ab[16];
    Matrix_BuildTranslation(a, 5, 0, 0);
    Matrix_BuildRotationZ(b, 90);
    Matrix_Multiply(ab, a, b);  // translate first, then rotate
    // The origin moves to (5, 0, 0) first and the rotation then takes it to (0, -5, 0). The other
    // order would leave it at (5, 0, 0).
    ExpectPoint(ab, 0, 0, 0, 0, -5, 0);
}

TEST(Matrices, BuildTransformMatchesItsProductForm) {
    float m[16];
    Matrix_BuildTransform(m, 0, 0, 0, 0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(IsIdentity(m));
    const float toRadians = 3.14159265f / 180.0f;
    // matrix_build passes its degree angles negated.
    Matrix_BuildTransform(m, 5, 0, 0, 0, 0, -90 * toRadians, 1, 1, 1);
    // The point turns from (1, 0, 0) to (0, -1, 0), as Matrix_BuildRotationZ does for +90, and
    // then moves by 5 in x.
    ExpectPoint(m, 1, 0, 0, 5, -1, 0);
    float rx[16], ry[16], rz[16], s[16], t[16], p1[16], p2[16], p3[16], p4[16];
    Matrix_BuildRotationX(rx, 30);
    Matrix_BuildRotationY(ry, 40);
    Matrix_BuildRotationZ(rz, 50);
    Matrix_BuildScaling(s, 2, 3, 4);
    Matrix_BuildTranslation(t, 7, 8, 9);
    // The one-call form equals this product, read left to right: y rotation, x rotation, z
    // rotation, scaling, translation. The scaling comes after the rotations, so it stretches along
    // the fixed axes and not along the turned ones.
    Matrix_Multiply(p1, ry, rx);
    Matrix_Multiply(p2, p1, rz);
    Matrix_Multiply(p3, p2, s);
    Matrix_Multiply(p4, p3, t);
    Matrix_BuildTransform(m, 7, 8, 9, -30 * toRadians, -40 * toRadians, -50 * toRadians, 2, 3, 4);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], p4[i], 1e-5f) << i;
}

TEST(Matrices, InvertAndASingularMatrix) {
    float m[16], inverse[16], product[16];
    Matrix_BuildTransform(m, 3, 4, 5, 0.3f, 0.2f, 0.1f, 2, 2, 2);
    // Matrix_Invert works in place, so the original is kept in m for the product.
    std::copy(m, m + 16, inverse);
    ASSERT_TRUE(Matrix_Invert(inverse));
    Matrix_Multiply(product, m, inverse);
    float id[16];
    Matrix_Identity(id);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product[i], id[i], 1e-5f) << i;
    float singular[16];
    // A y scale of 0 makes the determinant 0. On failure the function returns false and leaves its
    // argument as it was, which the copy proves.
    Matrix_BuildScaling(singular, 1, 0, 1);
    float copy[16];
    std::copy(singular, singular + 16, copy);
    EXPECT_FALSE(Matrix_Invert(singular));
    EXPECT_TRUE(std::equal(singular, singular + 16, copy));
}

TEST(Matrices, FrustumFromAnOrthographicProjection) {
    float projection[16];
    // The visible box runs from -1 to 1 in x and y and from 0 to 1 in z. A sphere of radius 1 at x
    // = 3 reaches only to x = 2 and is out, while one at x = 2 just touches the side at x = 1.
    Matrix_BuildOrtho(projection, 2, 2, 0, 1);
    Frustum_FromMatrix(projection);
    EXPECT_TRUE(Frustum_SphereInside(0, 0, 0.5f, 0));
    EXPECT_FALSE(Frustum_SphereInside(3, 0, 0.5f, 1));
    EXPECT_TRUE(Frustum_SphereInside(2, 0, 0.5f, 1));  // touching counts as inside
}

TEST(Matrices, TheScriptMatrixStack) {
    MatrixStack_Clear();
    // Index 0 is the bottom entry, there before any push. Fifty pushes bring top to 50, and one
    // more is refused without moving it.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(MatrixStack_Push(nullptr)) << i;
    EXPECT_FALSE(MatrixStack_Push(nullptr));
    EXPECT_EQ(g_MatrixStack.top, 50);
    MatrixStack_Clear();
    float t[16];
    Matrix_BuildTranslation(t, 1, 2, 3);
    MatrixStack_Set(t);
    float r[16];
    Matrix_BuildRotationZ(r, 90);
    ASSERT_TRUE(MatrixStack_Push(r));  // r applies first
    // The rotation takes (1, 0, 0) to (0, -1, 0), then the translation by (1, 2, 3) gives (1, 1,
    // 3).
    ExpectPoint(MatrixStack_Top(), 1, 0, 0, 1, 1, 3);
    EXPECT_FALSE(MatrixStack_IsEmpty());
    MatrixStack_Pop();
    MatrixStack_Pop();  // below the bottom: identity again
    EXPECT_EQ(g_MatrixStack.top, 0);
    EXPECT_TRUE(IsIdentity(MatrixStack_Top()));
    EXPECT_TRUE(MatrixStack_IsEmpty());
}

class TransformTest : public GraphicsTest {};

TEST_F(TransformTest, TheHalfPixelOffsetIsAppliedToEachStoreNotAccumulated) {
    GR_SetViewport(0, 0, 200, 100);
    float projection[16];
    Matrix_BuildOrtho(projection, 200, -100, 1, 100);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    float first[16], second[16];
    GR_D3D_GetTransform(TRANSFORM_PROJECTION, first);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    GR_D3D_GetTransform(TRANSFORM_PROJECTION, second);
    EXPECT_TRUE(std::equal(first, first + 16, second));
    // Clip space is 2 units wide, so half a pixel of a 200-wide viewport is 1/200. In y it is
    // 1/100 for the height of 100, with the opposite sign.
    EXPECT_FLOAT_EQ(first[12], projection[12] - 1.0f / 200);
    EXPECT_FLOAT_EQ(first[13], projection[13] + 1.0f / 100);
    // The flag counts at the moment a projection is set. Turning it on again before the read does
    // not shift the matrix already stored.
    HalfPixelOffset = false;
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, projection);
    HalfPixelOffset = true;
    GR_D3D_GetTransform(TRANSFORM_PROJECTION, second);
    EXPECT_EQ(second[12], projection[12]);
}

// Only the world is set here, and both products must follow from it. The comparison is exact, so
// the expected matrices are multiplied in the order world, view, projection.
TEST_F(TransformTest, SettingTheWorldDerivesItsProducts) {
    float world[16], view[16], projection[16], wv[16], wvp[16], expected[16];
    Matrix_BuildTranslation(world, 3, 4, 0);
    GR_D3D_SetTransform(TRANSFORM_WORLD, world);
    GR_D3D_GetTransform(TRANSFORM_VIEW, view);
    GR_D3D_GetTransform(TRANSFORM_PROJECTION, projection);
    GR_D3D_GetTransform(TRANSFORM_WORLD_VIEW, wv);
    GR_D3D_GetTransform(TRANSFORM_WORLD_VIEW_PROJECTION, wvp);
    Matrix_Multiply(expected, world, view);
    EXPECT_TRUE(std::equal(wv, wv + 16, expected));
    float full[16];
    Matrix_Multiply(full, expected, projection);
    EXPECT_TRUE(std::equal(wvp, wvp + 16, full));
}

TEST_F(TransformTest, TheVisibleAreaOfAView) {
    // At 90 degrees the 640 by 480 view turns about its centre (320, 240) and covers 480 by 640: x
    // from 80 to 560, y from -80 to 560. The expected left edge is 79, one below the exact 80.
    struct Case {
        float angle;
        int left, top, right, bottom;
    } const cases[] = {{0, 0, 0, 640, 480}, {90, 79, -80, 560, 560}};
    for (const Case& c : cases) {
        GR_SetVisibleArea(0, 0, 640, 480, c.angle);
        EXPECT_EQ(g_Transform2D.visibleLeft, c.left) << c.angle;
        EXPECT_EQ(g_Transform2D.visibleTop, c.top) << c.angle;
        EXPECT_EQ(g_Transform2D.visibleRight, c.right) << c.angle;
        EXPECT_EQ(g_Transform2D.visibleBottom, c.bottom) << c.angle;
    }
    // The world box maps the rectangle through the inverse world matrix.
    GR_SetVisibleArea(0, 0, 640, 480, 0);
    // With the world moved by (100, 50), view x = 0 shows world x = -100 and view x = 640 shows
    // 540.
    GR_Transform_SetTranslation(100, 50, 0);
    GR_UpdateVisibleArea();
    EXPECT_EQ(g_Transform2D.worldLeft, -100);
    EXPECT_EQ(g_Transform2D.worldTop, -50);
    EXPECT_EQ(g_Transform2D.worldRight, 540);
    GR_Transform_SetScaling(0, 0, 1);  // singular: the world itself is used
    GR_UpdateVisibleArea();
    EXPECT_EQ(g_Transform2D.worldRight, 0);
    GR_Transform_SetIdentity();
}

TEST_F(TransformTest, TheWorldStackHoldsFiftyOneLevels) {
    GR_TransformStack_Clear();
    EXPECT_TRUE(GR_TransformStack_Empty());
    EXPECT_FALSE(GR_TransformStack_Pop());
    EXPECT_FALSE(GR_TransformStack_Top());
    EXPECT_FALSE(GR_TransformStack_Discard());
    // The pushes store translations 0 to 50. The refused push leaves the last entry in place, so
    // the pop gives back 50.
    for (int i = 0; i < 51; ++i) {
        GR_Transform_SetTranslation(float(i), 0, 0);
        ASSERT_TRUE(GR_TransformStack_Push()) << i;
    }
    EXPECT_FALSE(GR_TransformStack_Push());
    ASSERT_TRUE(GR_TransformStack_Pop());
    EXPECT_EQ(g_Transforms.matrices[TRANSFORM_WORLD].m[12], 50.0f);
    GR_TransformStack_Clear();
    GR_Transform_SetTranslation(7, 0, 0);
    GR_TransformStack_Push();
    GR_Transform_SetIdentity();
    // Top copies the entry into the world without removing it. That is why the stack is not empty
    // afterwards and the later pop finds the 7 again.
    ASSERT_TRUE(GR_TransformStack_Top());
    EXPECT_EQ(g_Transforms.matrices[TRANSFORM_WORLD].m[12], 7.0f);
    EXPECT_FALSE(GR_TransformStack_Empty());
    GR_Transform_AddRotationZ(90);  // applies after the translation
    float x = 0, y = 0, z = 0;
    // The origin goes to (7, 0, 0) by the translation and then to (0, -7, 0) by the added
    // rotation.
    GR_TransformVertex(&x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-5);
    EXPECT_NEAR(y, -7, 1e-5);
    ASSERT_TRUE(GR_TransformStack_Pop());
    EXPECT_EQ(g_Transforms.matrices[TRANSFORM_WORLD].m[12], 7.0f);
    GR_Transform_SetIdentity();
}

TEST_F(TransformTest, TwoDimensionalDepth) {
    g_IsVersion2 = false;
    // Outside 3D mode a requested depth is stored as 0. In 3D mode it is kept but limited to the
    // range -16000 to 16000.
    GR_SetDepth(20000);
    EXPECT_EQ(g_Transform2D.depth, 0.0f);
    GR_Set3DMode(true);
    GR_SetDepth(20000);
    EXPECT_EQ(g_Transform2D.depth, 16000.0f);
    GR_SetDepth(-20000);
    EXPECT_EQ(g_Transform2D.depth, -16000.0f);
    GR_Set3DMode(false);
    GR_SetDepth(0);
}

}  // namespace
