// The hand-made skeleton loaded from a scrambled SPRT payload and drawn on
// the GL device, read back: the square region shows its page quarters one
// texel to a pixel, the half-transparent red-tinted mesh blends over it,
// and the script colour tints every vertex.
#include <gtest/gtest.h>

#include <cstring>

#include "support/GLTestDevice.h"
#include "graphics/GR_Device.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/VertexBatch.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/skeleton/SkeletonScramble.h"
#include "support/SkeletonFixture.h"

namespace {

constexpr uint32_t kSide = 64;

std::vector<uint8_t> Payload(std::string* json, std::string* atlas, const std::vector<uint8_t>& png) {
    std::vector<uint8_t> bytes;
    for (std::string* text : {json, atlas}) {
        skel::ScrambleText(reinterpret_cast<uint8_t*>(text->data()), text->size());
        bytes.insert(bytes.end(), text->begin(), text->end());
    }
    bytes.insert(bytes.end(), png.begin(), png.end());
    return bytes;
}

class SkeletonOnGL : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenGLTestDevice("skeletons", kSide, kSide, &s_window, &s_device); }
    void SetUp() override {
        ASSERT_NE(s_device, nullptr);
        ASSERT_EQ(s_device->Reset(GLTestParameters(kSide, kSide)), gpu::kOk);
        StartGraphicsOnDevice(s_device, kSide, kSide);
        UseIdentityWorld(kSide, kSide);
        std::string json = fixture::kSkeletonJson, atlas = fixture::kSkeletonAtlas;
        const std::vector<uint8_t> png = fixture::SkeletonPagePng();
        ASSERT_FALSE(png.empty());
        const std::vector<uint8_t> payload = Payload(&json, &atlas, png);
        ASSERT_TRUE(Skeleton_LoadFromChunk(m_data, payload.data(), (uint32_t)json.size(), (uint32_t)atlas.size(),
                                           (uint32_t)png.size(), 64, 64));
        s_device->BeginScene();
        s_device->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override {
        GraphicsFlush();
        s_device->EndScene();
        StopGraphicsOnDevice([this] { m_data.Free(); });
    }
    std::vector<uint32_t> Pixels() {
        GraphicsFlush();
        return ReadGLBackBuffer(s_device, kSide, kSide);
    }

    static inline HostWindow* s_window = nullptr;
    static inline gpu::Device* s_device = nullptr;
    SkeletonSpriteData m_data;
};

TEST_F(SkeletonOnGL, TheRegionReadsBackAsItsPageQuarters) {
    ASSERT_TRUE(m_data.IsValid());
    ASSERT_GE(m_data.atlas->pages[0]->texture, 0);
    CSkeletonInstance s(&m_data);
    s.SetAttachment("hand", nullptr, false);
    s.Pose(0, 32, 32, 1, 1, 0, nullptr);
    s.Draw(0xFFFFFF, 1);
    const std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < int(kSide); ++y)
        for (int x = 0; x < int(kSide); ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            const uint32_t expected = inside ? fixture::SkeletonPageTexel(x - 16, y - 16) : 0;
            ASSERT_EQ(px[size_t(y) * kSide + x] & 0xFFFFFF, expected) << x << "," << y;
        }
}

TEST_F(SkeletonOnGL, TheTintedMeshBlendsOverTheRegionAndTheColourTints) {
    CSkeletonInstance s(&m_data);
    s.Pose(0, 32, 32, 1, 1, 0, nullptr);
    s.Draw(0x00FFFF, 1);  // yellow: the blue channel is taken away
    const std::vector<uint32_t> px = Pixels();
    auto at = [&](int x, int y) { return px[size_t(y) * kSide + x] & 0xFFFFFF; };
    // The mesh (42, 32), (42, 22), (32, 32): yellow times half-transparent
    // red over the green quarter.
    const uint32_t blended = at(40, 29);
    EXPECT_NEAR(int(blended >> 16), 128, 3);
    EXPECT_NEAR(int((blended >> 8) & 255), 127, 3);
    EXPECT_EQ(blended & 255, 0u);
    EXPECT_EQ(at(40, 20), 0x00FF00u);  // outside the mesh: the green quarter
    EXPECT_EQ(at(40, 40), 0xFFFF00u);  // white tinted yellow
    EXPECT_EQ(at(20, 40), 0x000000u);  // blue tinted away
}

}  // namespace
