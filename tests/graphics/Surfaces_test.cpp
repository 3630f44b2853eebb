// Surfaces over the recording device: ids, the nesting of targets with their
// viewports and views, the limits of the two stacks, freeing, resolving and
// the surface built-ins' checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "base/RValue.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/Function_Surface.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_TargetStack.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "graphics/Transform2D.h"
#include "support/ErrorTrap.h"

namespace {

using graphics_test::GraphicsTest;

// Starts a test with the viewport and view covering the whole target and with no application
// surface, so that what a reset restores can be compared with known values.
class Surfaces : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        GR_SetViewport(0, 0, kWidth, kHeight);
        GR_SetView(0, 0, kWidth, kHeight, 0);
        // This global outlives a test. A leftover id could match a new surface, which an unforced
        // free would then refuse to remove.
        g_ApplicationSurface = ApplicationSurface{};
    }
    void TearDown() override {
        // Surfaces go first, while the graphics system and its device, which the base class takes
        // down, still exist.
        GR_Surface_FreeAll();
        g_ApplicationSurface = ApplicationSurface{};
        GraphicsTest::TearDown();
    }

    static GR_DeviceTexture* RecordOf(int32_t id) { return GR_Texture_Get(GR_Surface_GetTexture(id)); }

    static void ExpectViewportAndView(int width, int height) {
        const GR_Transform2DState& t = g_Transform2D;
        EXPECT_EQ(t.viewportWidth, width);
        EXPECT_EQ(t.viewportHeight, height);
        EXPECT_EQ(t.viewWidth, float(width));
        EXPECT_EQ(t.viewHeight, float(height));
    }

    // Calls a built-in with numbers only. The result starts at -99, and that is also the answer
    // for a result that is not a real, so -99 means the built-in gave no number, as after a raised
    // error.
    static double Call(const char* name, std::vector<double> values) {
        int index = -1;
        if (!Function_Find(name, &index)) {
            RegisterBuiltins(SurfaceBuiltinRows());
            EXPECT_TRUE(Function_Find(name, &index)) << name;
        }
        std::vector<RValue> args;
        for (double v : values) args.push_back(RValue::Real(v));
        std::vector<RValue*> pointers;
        // Pointers are taken in a second pass because push_back may move the elements of args and
        // leave earlier pointers dangling.
        for (RValue& a : args) pointers.push_back(&a);
        RValue result = RValue::Real(-99);
        Function_CallByIndex(nullptr, nullptr, result, int(args.size()), index, pointers.data());
        return result.kind == VALUE_REAL ? result.val : -99;
    }

    ErrorTrap errors_;
};

TEST_F(Surfaces, FreedIdsAreNeverHandedOutAgain) {
    int32_t first = GR_Surface_Create(8, 8, -1);
    int32_t ids[3] = {first, GR_Surface_Create(8, 8, -1), GR_Surface_Create(8, 8, -1)};
    EXPECT_EQ(ids[1], first + 1);
    EXPECT_EQ(ids[2], first + 2);
    GR_Surface_Free(ids[1], false);
    EXPECT_FALSE(GR_Surface_Exists(ids[1]));
    // The freed id was first + 1, yet the next surface gets first + 3. A stale id held by a game
    // therefore never names another surface.
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), first + 3);
    // Queries on a freed id answer -1 instead of failing.
    EXPECT_EQ(GR_Surface_GetWidth(ids[1]), -1);
    EXPECT_EQ(GR_Surface_GetTexture(ids[1]), -1);
}

TEST_F(Surfaces, NestedTargetsRestoreViewportViewAndStage) {
    int32_t outer = GR_Surface_Create(64, 32, -1), inner = GR_Surface_Create(16, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, outer));
    ExpectViewportAndView(64, 32);
    ASSERT_TRUE(GR_Surface_SetTarget(0, inner));
    ExpectViewportAndView(16, 8);
    // A set has to reach three places: the viewport and view, the stage's surface id and the
    // device target. The resets below are checked against the same three.
    EXPECT_EQ(GR_D3D_CurrentTarget(0), RecordOf(inner));

    EXPECT_TRUE(GR_Surface_ResetTarget());
    ExpectViewportAndView(64, 32);
    EXPECT_EQ(GR_Surface_StageSurface(0), outer);
    EXPECT_EQ(GR_D3D_CurrentTarget(0), RecordOf(outer));

    EXPECT_TRUE(GR_Surface_ResetTarget());
    ExpectViewportAndView(kWidth, kHeight);
    // With the last level gone, -1 as the surface and null as the record both stand for the back
    // buffer.
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
    EXPECT_EQ(GR_D3D_CurrentTarget(0), nullptr);
}

TEST_F(Surfaces, ResetWithoutSetAnswersFalseAndKeepsTheBackBuffer) {
    EXPECT_FALSE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
    EXPECT_EQ(GR_D3D_CurrentTarget(0), nullptr);
}

TEST_F(Surfaces, TheNinthNestedSetIsRefusedWithItsMessage) {
    int32_t id = GR_Surface_Create(4, 4, -1);
    // The same surface is set over and over, and still takes a level each time: the limit counts
    // sets, not different surfaces.
    for (int level = 0; level < TARGET_STACK_LEVELS; ++level) ASSERT_TRUE(GR_Surface_SetTarget(0, id)) << level;
    // Filling the stack to its limit is allowed; only the set after that raises the error.
    EXPECT_FALSE(errors_.Raised());
    EXPECT_FALSE(GR_Surface_SetTarget(0, id));
    EXPECT_TRUE(errors_.Says(
        "surface stack is full - ensure surface_reset_target() is called for each surface_set_target()."));
}

TEST_F(Surfaces, TheFrameEndUnwindsBothStacks) {
    int32_t id = GR_Surface_Create(4, 4, -1);
    ASSERT_TRUE(Start_Frame());
    // Five sets without a reset, as a game that forgets them would leave behind.
    for (int level = 0; level < 5; ++level) ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    End_Frame(false);
    EXPECT_EQ(GR_D3D_TargetDepth(), 0);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
    ASSERT_TRUE(Start_Frame());
    // Filling the stack to its full depth again shows that no level was lost to the previous
    // frame.
    for (int level = 0; level < TARGET_STACK_LEVELS; ++level) EXPECT_TRUE(GR_Surface_SetTarget(0, id)) << level;
}

// The game is told, and the surface is gone for it at once; its texture
// stays whole while a pushed level restores it, and goes after the resets.
TEST_F(Surfaces, FreeingASurfaceSavedOnTheStackRemovesItAndKeepsItsTextureUntilTheResets) {
    int32_t below = GR_Surface_Create(8, 8, -1), above = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, below));
    ASSERT_TRUE(GR_Surface_SetTarget(0, above));
    // The record and texture id are fetched before the free, because afterwards the surface id no
    // longer leads to them.
    GR_DeviceTexture* record = RecordOf(below);
    const int32_t texture = GR_Surface_GetTexture(below);
    GR_Surface_Free(below, false);
    EXPECT_TRUE(errors_.Says("Cannot free this surface - call surface_reset_target before calling surface_free"));
    EXPECT_FALSE(GR_Surface_Exists(below));
    ASSERT_EQ(GR_Texture_Get(texture), record);
    EXPECT_NE(record->texture, nullptr);

    // Pops the level of the second surface and makes the first one's record the target again,
    // although its surface id is already gone. Releasing the texture earlier would leave this
    // reset with nothing to bind.
    EXPECT_TRUE(GR_Surface_ResetTarget());
    EXPECT_EQ(GR_D3D_CurrentTarget(0), record);
    EXPECT_NE(record->texture, nullptr);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    // The second reset leaves the record for the back buffer, and with no level needing it the
    // texture is released.
    EXPECT_EQ(GR_Texture_Get(texture), nullptr);
    EXPECT_FALSE(GR_Surface_Exists(below));
    EXPECT_TRUE(GR_Surface_Exists(above));
}

// Unlike a surface saved further down, the one currently set can be freed without an error: the
// free does the missing reset itself, so both the stage and the target depth are back at their
// start.
TEST_F(Surfaces, FreeingTheCurrentTargetResetsItFirst) {
    int32_t id = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    GR_Surface_Free(id, false);
    EXPECT_FALSE(errors_.Raised());
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
    EXPECT_EQ(GR_D3D_TargetDepth(), 0);
}

TEST_F(Surfaces, TheApplicationSurfaceGoesOnlyWhenForcedOrWithTheDisplay) {
    int32_t id = GR_Surface_Create(32, 16, -1);
    g_ApplicationSurface.id = id;
    // With false as the second argument the free passes over the application surface without
    // removing it.
    GR_Surface_Free(id, false);
    EXPECT_TRUE(GR_Surface_Exists(id));
    ASSERT_TRUE(GR_Surface_Resize(id, 48, 24));
    EXPECT_EQ(GR_Surface_GetWidth(id), 48);
    // The resize also updates the size kept in g_ApplicationSurface, not only the surface itself.
    EXPECT_EQ(g_ApplicationSurface.height, 24);
    GR_Surface_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(g_ApplicationSurface.id, APPLICATION_SURFACE_NONE);
}

TEST_F(Surfaces, FreeingEveryTextureTakesTheSurfacesAlong) {
    int32_t id = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    // The textures are freed while one of them is the target, so the target has to be unwound too,
    // or the stack would keep pointing at a freed record.
    GR_Texture_FreeAll();
    EXPECT_FALSE(GR_Surface_Exists(id));
    EXPECT_EQ(GR_D3D_TargetDepth(), 0);
    EXPECT_EQ(GR_Surface_StageSurface(0), -1);
}

TEST_F(Surfaces, AResizeKeepsTheIdWithANewTarget) {
    int32_t id = GR_Surface_Create(10, 10, -1);
    ASSERT_TRUE(GR_Surface_Resize(id, 30, 20));
    EXPECT_EQ(GR_Surface_GetWidth(id), 30);
    EXPECT_EQ(GR_Surface_GetHeight(id), 20);
    // The record is looked up again after the resize; one fetched before it need not be the
    // surface's any more.
    ASSERT_NE(RecordOf(id), nullptr);
    // 30 is not rounded up to 32, the next power of two.
    EXPECT_EQ(RecordOf(id)->width, 30);  // render targets keep their size
    EXPECT_FALSE(GR_Surface_Resize(id + 100, 5, 5));
}

TEST_F(Surfaces, ADrawnTargetIsResolvedOnceWhenBound) {
    // Multisampled targets draw into a surface of their own.
    g_DeviceState.multisample = 2;
    int32_t id = GR_Surface_Create(16, 16, -1);
    g_DeviceState.multisample = 0;
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    // Clears away the calls made by the set and reset, so that only copies caused by binding are
    // counted.
    device_->ClearLog();
    GR_D3D_SetTexture(0, RecordOf(id));
    // The first bind copies the drawn surface into the texture and clears the needs-resolve flag.
    // The second finds the flag clear and copies nothing.
    GR_D3D_SetTexture(0, RecordOf(id));
    EXPECT_EQ(CallsNamed("StretchRect").size(), 1u);
    EXPECT_FALSE(RecordOf(id)->flags & DEVICE_TEXTURE_NEEDS_RESOLVE);
}

TEST_F(Surfaces, WithoutMultisamplingTheTextureIsDrawnToDirectly) {
    int32_t id = GR_Surface_Create(16, 16, -1);
    // No separate surface was made to draw into, so there is nothing to copy when the texture is
    // bound later.
    EXPECT_TRUE(CallsNamed("CreateRenderTarget").empty());
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    ASSERT_TRUE(GR_Surface_ResetTarget());
    GR_D3D_SetTexture(0, RecordOf(id));
    EXPECT_TRUE(CallsNamed("StretchRect").empty());
    EXPECT_FALSE(RecordOf(id)->flags & DEVICE_TEXTURE_NEEDS_RESOLVE);
}

TEST_F(Surfaces, FlushingWithoutMakingOnDemandKeepsTheDeviceTexture) {
    int32_t id = GR_Surface_Create(16, 16, -1);
    GR_DeviceTexture* record = RecordOf(id);
    gpu::Texture* texture = record->texture;
    GR_D3D_FlushTexture(record);
    // The pointer itself is compared, so a null texture or one at another address fails.
    EXPECT_EQ(record->texture, texture);
}

TEST_F(Surfaces, FlushingOnDemandForgetsTheRecordAsATarget) {
    int32_t id = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(GR_Surface_SetTarget(0, id));
    g_CreateTexturesOnDemand = true;
    GR_D3D_FlushTexture(RecordOf(id));
    // Switched off straight after the flush, as this is a global that later tests share.
    g_CreateTexturesOnDemand = false;
    EXPECT_EQ(RecordOf(id)->texture, nullptr);
    // The surface was never reset, but a record without a device texture cannot stay the target.
    EXPECT_EQ(GR_D3D_CurrentTarget(0), nullptr);
}

TEST(TextureSizes, RoundToPowersOfTwoWithinTheLargestSide) {
    struct Case {
        int32_t value, largest, expected;
    } cases[] = {{1, 4096, 1}, {3, 4096, 4}, {10, 4096, 16}, {100, 4096, 128}, {60, 4096, 64},
                 {4096, 4096, 4096}, {5000, 4096, 4096}, {4097, 8192, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(GR_D3D_RoundTextureSize(c.value, c.largest), c.expected) << c.value << " within " << c.largest;
}

TEST_F(Surfaces, BuiltinsCheckSizesIdsAndTheApplicationSurface) {
    int32_t id = int32_t(Call("surface_create", {20, 10}));
    ASSERT_TRUE(GR_Surface_Exists(id));

    struct Case {
        double width, height;
        bool valid;
    } sizes[] = {{0, 10, false}, {8193, 10, false}, {10, -1, false}, {8192, 1, true}, {1, 8192, true}, {1, 1, true}};
    for (const Case& c : sizes) {
        // Without this, an error from a refused size would still be there for the next case.
        errors_.Reset();
        double answer = Call("surface_resize", {double(id), c.width, c.height});
        EXPECT_EQ(errors_.Says("Invalid surface dimensions"), !c.valid) << c.width << "x" << c.height;
        // A refused size raises an error and leaves the result at the -99 that Call put there.
        EXPECT_EQ(answer, c.valid ? 1 : -99) << c.width << "x" << c.height;
    }
    // The last accepted case was 1 x 1.
    EXPECT_EQ(GR_Surface_GetWidth(id), 1);

    errors_.Reset();
    Call("surface_resize", {double(id + 50), 4, 4});
    EXPECT_TRUE(errors_.Says("Surface does not exist"));

    // From here on the same surface counts as the application surface, so resizing and freeing it
    // take another path.
    g_ApplicationSurface = ApplicationSurface{id, 1, 1};
    // The built-in answers 1 but only notes the wanted size, unlike GR_Surface_Resize, which
    // changes the surface at once.
    EXPECT_EQ(Call("surface_resize", {double(id), 300, 200}), 1);
    EXPECT_TRUE(g_ApplicationSurface.pendingResize);
    EXPECT_EQ(g_ApplicationSurface.pendingWidth, 300);
    EXPECT_EQ(GR_Surface_GetWidth(id), 1);  // applied by the next room drawing
    Call("surface_free", {double(id)});
    EXPECT_TRUE(GR_Surface_Exists(id));
    g_ApplicationSurface = ApplicationSurface{};

    errors_.Reset();
    // Call passes numbers only, so the first argument is the character code of x. The built-in
    // refuses with -1 and its message.
    EXPECT_EQ(Call("surface_create_ext", {"x"[0], 4, 4}), -1);
    EXPECT_TRUE(errors_.Says("surface_create_ext() not supported"));
    errors_.Reset();
    Call("draw_surface", {double(id + 50), 0, 0});
    EXPECT_TRUE(errors_.Says("Trying to use non-existing surface."));
}

}  // namespace
