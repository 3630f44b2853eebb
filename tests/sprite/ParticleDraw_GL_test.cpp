// Particle systems drawn on the GL device with the built-in shape textures,
// read back: blending switched per type and left normal, a shape outside
// the fourteen ending a system's drawing, and the depth queries.
#include <gtest/gtest.h>

#include "graphics/Graphics_Image.h"
#include "graphics/RenderState.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"
#include "support/GLTestDevice.h"

namespace {

// Draws particle systems into a 64 x 64 GL target and checks single pixels read back from it.
// SetUp resets the shared device, sets an identity world so that particle positions are pixel
// positions, makes the shape textures and opens the scene; TearDown flushes and closes the scene
// before it frees them. Tests create types and systems, place particles, draw, and then call
// Pixels(), which flushes first. Particle colours have red in the low byte, while pixels read back
// have it in the high one, so a particle of 0x0000FF is seen as 0xFF0000.
constexpr uint32_t kSide = 64;
constexpr int32_t kSquare = 2;

class ParticlesOnGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("particles", kSide, kSide, &s_window, &s_device); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kSide, kSide)), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        UseIdentityWorld(kSide, kSide);
        GR_RegisterBuiltinImages(GR_BuiltinImageTable());
        // Leaves no system over from an earlier test; the depth test relies on this when it
        // expects -1e9 at its start.
        Particle_Reset();
        Particle_CreateTextures();
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        GraphicsFlush();
        s_device->EndScene();
        Particle_Reset();
        StopGraphicsOnDevice([] { Particle_FreeTextures(); });
    }
    std::vector<uint32_t> Pixels() {
        // Particles may still be waiting in the batch, and reading without a flush would miss
        // them.
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kSide);
    }
    // Drops the alpha byte, so results compare as plain 0xRRGGBB.
    static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * kSide + x] & 0xFFFFFF; }
    static bool BlendIsNormal() {
        // Checked after a draw, because blending left additive would change whatever is drawn
        // next.
        return RenderStateManager::GetRenderState(RS_SRCBLEND) == 5 &&
               RenderStateManager::GetRenderState(RS_DESTBLEND) == 6;
    }
    // A 16 x 16 square type of that colour.
    static int32_t Square(uint32_t colour, float alpha, bool additive) {
        int32_t type = ParticleType_Create();
        ParticleType_Shape(type, kSquare);
        // Equal bounds leave nothing to chance: 0.25 gives 16 pixels each time. The zeros keep the
        // size constant as the particle ages.
        ParticleType_Size(type, 0.25f, 0.25f, 0, 0);
        ParticleType_Color1(type, colour);
        ParticleType_Alpha1(type, alpha);
        ParticleType_Blend(type, additive);
        return type;
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
};

TEST_F(ParticlesOnGL, BlendingFollowsEachParticlesTypeAndEndsNormal) {
    int32_t system = ParticleSystem_Create(-1, true);
    // Traced as (red, green, blue): red added gives (255, 0, 0), green at half gives (127, 127,
    // 0), blue added gives (127, 127, 255). Had green been added, red would stay 255; had blue
    // been blended normally, red and green would be 0.
    ParticleSystem_CreateParticles(system, 16, 16, Square(0x0000FF, 1, true), 1);
    ParticleSystem_CreateParticles(system, 16, 16, Square(0x00FF00, 0.5f, false), 1);
    ParticleSystem_CreateParticles(system, 16, 16, Square(0xFF0000, 1, true), 1);
    ParticleSystem_Draw(system);
    // The last particle is additive, so the drawing itself must put normal blending back at its
    // end.
    EXPECT_TRUE(BlendIsNormal());
    const uint32_t pixel = At(Pixels(), 16, 16);
    // Red added, then green over it at half, then blue added.
    EXPECT_NEAR(int(pixel >> 16 & 0xFF), 127, 2);
    EXPECT_NEAR(int(pixel >> 8 & 0xFF), 127, 2);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);
}

TEST_F(ParticlesOnGL, AShapeOutsideTheFourteenStopsItsSystemAndLeavesNormalBlending) {
    int32_t system = ParticleSystem_Create(-1, true), beyond = ParticleType_Create();
    // Shapes run from 0 to 13, so 14 is the first one outside.
    ParticleType_Shape(beyond, 14);
    // Particles are drawn oldest first by default. The additive one comes before the bad shape, so
    // the early end happens while additive blending is still switched on.
    ParticleSystem_CreateParticles(system, 10, 10, Square(0x0000FF, 1, true), 1);
    ParticleSystem_CreateParticles(system, 30, 30, beyond, 1);
    ParticleSystem_CreateParticles(system, 50, 50, Square(0x00FF00, 1, false), 1);
    ParticleSystem_Draw(system);
    EXPECT_TRUE(BlendIsNormal());
    std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(At(px, 10, 10), 0xFF0000u);
    // The third particle is valid but comes after the bad shape, so its place stays black.
    EXPECT_EQ(At(px, 50, 50), 0u);
}

TEST_F(ParticlesOnGL, NewestFirstDrawsTheOldestOnTop) {
    int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 20, 20, Square(0x0000FF, 1, false), 1);
    ParticleSystem_CreateParticles(system, 20, 20, Square(0x00FF00, 1, false), 1);
    // False means newest first: green is drawn, then the older red covers it.
    ParticleSystem_DrawOrder(system, false);
    // The system's position is added to its particles: 20 + 20 and 20 + 10 put the square's centre
    // at (40, 30). It covers about 32 to 48 across, so (20, 20) stays black.
    ParticleSystem_Position(system, 20, 10);
    ParticleSystem_Draw(system);
    std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(At(px, 40, 30), 0xFF0000u);
    EXPECT_EQ(At(px, 20, 20), 0u);
}

TEST_F(ParticlesOnGL, SystemsWithinAHundredthOfADepthAreDrawnTogether) {
    // With no systems the answer is -1e9, which also ends the walk down the depths below.
    EXPECT_EQ(ParticleSystem_MaxDepth(), -1e9f);
    int32_t near = ParticleSystem_Create(-1, true), exact = ParticleSystem_Create(-1, true);
    int32_t hidden = ParticleSystem_Create(-1, true), deeper = ParticleSystem_Create(-1, true);
    // Against a drawing depth of 10, this one is 0.004 away and is drawn; the deeper one is 0.02
    // away and is not.
    ParticleSystem_Depth(near, 10.004f);
    ParticleSystem_Depth(exact, 10.0f);
    ParticleSystem_Depth(hidden, 10.0f);
    // It has exactly the drawn depth, so nothing but this switch can keep it off the screen.
    ParticleSystem_AutomaticDraw(hidden, false);
    ParticleSystem_Depth(deeper, 10.02f);
    int32_t red = Square(0x0000FF, 1, false);
    ParticleSystem_CreateParticles(near, 10, 10, red, 1);
    ParticleSystem_CreateParticles(exact, 30, 30, red, 1);
    ParticleSystem_CreateParticles(hidden, 50, 10, red, 1);
    ParticleSystem_CreateParticles(deeper, 50, 50, red, 1);
    ParticleSystem_DrawAtDepth(10.0f);
    std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(At(px, 10, 10), 0xFF0000u);
    EXPECT_EQ(At(px, 30, 30), 0xFF0000u);
    EXPECT_EQ(At(px, 50, 10), 0u);
    EXPECT_EQ(At(px, 50, 50), 0u);
    EXPECT_EQ(ParticleSystem_MaxDepth(), 10.02f);
    // The next depth must be strictly lower, so feeding each result back in walks 10.02, 10.004,
    // 10 and then -1e9. A result equal to its input would never end such a loop.
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(10.02f), 10.004f);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(10.004f), 10.0f);
    EXPECT_EQ(ParticleSystem_MaxDepthBelow(10.0f), -1e9f);
}

// A sprite of two 8 x 8 frames, red then green, centred.
TEST_F(ParticlesOnGL, SpriteParticlesPickTheirFrameByAgeAnimateAndStretch) {
    std::vector<uint32_t> page(16 * 8);
    // The left 8 columns of each row are red and the right 8 green, one frame each.
    for (size_t i = 0; i < page.size(); ++i) page[i] = i % 16 < 8 ? 0xFFFF0000u : 0xFF00FF00u;
    const int16_t texture = int16_t(GR_Texture_Create(16, 8, page.data(), uint32_t(page.size() * 4)));
    TexturePageEntry frames[2] = {{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, texture}, {8, 0, 8, 8, 0, 0, 8, 8, 8, 8, texture}};
    const int sprite = Sprite_CreateEmpty();
    CSprite* s = Sprite_Data(sprite);
    s->width = s->height = 8;
    // An origin in the middle makes the sprite cover its particle's position, which is the pixel
    // checked.
    s->xorigin = s->yorigin = 4;
    s->frameCount = 2;
    s->pageEntries = {&frames[0], &frames[1]};
    // Worked out from the size and origin, so it comes after both are set.
    s->ComputeCullRadius();
    struct Case {
        bool animate, stretch;
        uint32_t colour;  // at age 2 of a life of 4
    };
    // At age 2 of 4, stretching two frames over the life gives frame 2 * 2 / 4 = 1, green. Without
    // stretching the frame moves on once per update and wraps, 2 mod 2 = 0, red. Without animation
    // it stays at frame 0.
    const Case cases[] = {{true, true, 0x00FF00}, {true, false, 0xFF0000}, {false, false, 0xFF0000}};
    int32_t system = ParticleSystem_Create(-1, true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        int32_t type = ParticleType_Create();
        ParticleType_Sprite(type, sprite, cases[i].animate, cases[i].stretch, false);
        ParticleType_Life(type, 4, 4);
        // Spaced 20 apart, the 8-pixel sprites do not touch, so each pixel checked belongs to one
        // case.
        ParticleSystem_CreateParticles(system, 10 + 20 * float(i), 10, type, 1);
    }
    // Two updates bring the particles to age 2, still short of their life of 4.
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    ParticleSystem_Draw(system);
    std::vector<uint32_t> px = Pixels();
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(At(px, 10 + 20 * int(i), 10), cases[i].colour) << i;
    // The sprite points at the local frames array, so it has to let go of it before the test
    // returns.
    s->pageEntries.clear();
    Sprite_Init();
}

}  // namespace
