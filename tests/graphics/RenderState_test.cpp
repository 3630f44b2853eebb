/*
 * Tests how graphics state travels from the drawing calls to the device. Calls such as GR_SetFog
 * and GR_SetBlendMode change values held by RenderStateManager, where they can be read back at
 * once; Flush then sends the device what differs. The manager keeps the engine's own numbering
 * while the device's call log shows translated values, so one state can have two numbers. Tests
 * that read the log clear it first, so that earlier calls do not count.
 */
#include "GraphicsFixture.h"

#include <cstring>

#include "graphics/Transform2D.h"

using namespace graphics_test;

namespace {

class RenderStateTest : public GraphicsTest {};

TEST_F(RenderStateTest, AFlushWritesOnlyWhatDiffersFromTheDevice) {
    // State still pending from set-up is sent first and then dropped from the log; otherwise it
    // would turn up among the expected calls.
    RenderStateManager::Flush();
    device_->ClearLog();
    RenderStateManager::SetRenderState(RS_ALPHAREF, 40);
    RenderStateManager::SetRenderState(RS_ALPHAREF, 0);  // back to what the device has
    RenderStateManager::SetRenderState(RS_CULLMODE, 2);
    RenderStateManager::SetSamplerState(3, SS_ADDRESSU, 0);  // clamp by default
    RenderStateManager::SetSamplerState(3, SS_MIPBIAS, 7);  // recorded, never sent
    EXPECT_NE(RenderStateManager::AnyDirty(), 0u);
    RenderStateManager::Flush();
    EXPECT_EQ(RenderStateManager::AnyDirty(), 0u);
    std::vector<std::string> calls;
    for (const auto& call : device_->Calls()) calls.push_back(call.Text());
    // The list is compared whole, so it also proves what is absent: RS_ALPHAREF went to 40 and
    // back to 0, and the comparison is made at the flush, not at each write. Render states come
    // before sampler states.
    const std::vector<std::string> expected = {
        "SetRenderState(" + std::to_string(uint32_t(gpu::RenderState::CullMode)) + ", " +
            std::to_string(uint32_t(gpu::Cull::CounterClockwise)) + ")",
        "SetSamplerState(3, " + std::to_string(uint32_t(gpu::SamplerState::AddressU)) + ", " +
            std::to_string(uint32_t(gpu::TextureAddress::Wrap)) + ")",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(RenderStateManager::GetSamplerState(3, SS_MIPBIAS), 7u);
    // Reading an id of 36 or a sampler stage of 8 gives 0 instead of reaching outside the tables.
    EXPECT_EQ(RenderStateManager::GetRenderState(36), 0u);
    EXPECT_EQ(RenderStateManager::GetSamplerState(8, 0), 0u);
}

TEST_F(RenderStateTest, ValuesAreTranslatedForTheDevice) {
    struct Case {
        int id;
        uint32_t value;
        gpu::RenderState state;
        uint32_t sent;
    } const cases[] = {
        {RS_SRCBLEND, 17, gpu::RenderState::SrcBlend, 17},   {RS_SRCBLEND, 18, gpu::RenderState::SrcBlend, 1},
        {RS_DESTBLEND, 0, gpu::RenderState::DestBlend, 1},   {RS_ZFUNC, 9, gpu::RenderState::ZFunc, 8},
        {RS_FILLMODE, 2, gpu::RenderState::FillMode, 2},     {RS_FILLMODE, 7, gpu::RenderState::FillMode, 3},
        {RS_CULLMODE, 1, gpu::RenderState::CullMode, 2},     {RS_CULLMODE, 5, gpu::RenderState::CullMode, 1},
        {RS_STENCILPASS, 9, gpu::RenderState::StencilPass, 1},
        {RS_FOGTABLEMODE, 7, gpu::RenderState::FogTableMode, 3},
        {RS_COLORWRITEENABLE, 0x1F, gpu::RenderState::ColorWriteEnable, 15},
    };
    for (const Case& c : cases) {
        device_->ClearLog();
        // This call goes to the device at once, without a flush, so exactly one call is expected
        // for each case.
        GR_D3D_SetRenderState(c.id, c.value);
        auto calls = CallsNamed("SetRenderState");
        ASSERT_EQ(calls.size(), 1u) << c.id;
        EXPECT_EQ(calls[0].args[0], uint32_t(c.state)) << c.id;
        EXPECT_EQ(calls[0].args[1], c.sent) << c.id << " " << c.value;
    }
    device_->ClearLog();
    // These ids have no state on the device to go to and must make no call at all.
    for (int id : {0, 14, 19, 22, 33, 34, 35}) GR_D3D_SetRenderState(id, 1);
    EXPECT_TRUE(device_->Calls().empty());
}

TEST_F(RenderStateTest, TheStateStackOverflowsAndUnderflowsWithItsMessages) {
    ConsoleCapture console(g_ReleaseConsole);
    // Fills the stack to its limit of 32, saving the values 1 to 32 in that order.
    for (int i = 0; i < 32; ++i) {
        RenderStateManager::SetRenderState(RS_ALPHAREF, uint32_t(i + 1));
        RenderStateManager::PushStates();
    }
    RenderStateManager::SetRenderState(RS_ALPHAREF, 100);
    // The 33rd push is refused: it prints the message, leaves the depth at 32 and does not save
    // the 100. The next pop therefore brings back 32.
    RenderStateManager::PushStates();
    EXPECT_EQ(console.Text(), "GPU state stack has run out of space\n");
    EXPECT_EQ(RenderStateManager::StackDepth(), 32);
    RenderStateManager::PopStates();
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ALPHAREF), 32u);
    // Together with the pop above this makes 32, which empties the stack and ends at the first
    // saved value, 1.
    for (int i = 0; i < 31; ++i) RenderStateManager::PopStates();
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ALPHAREF), 1u);
    RenderStateManager::SetRenderState(RS_ALPHAREF, 77);
    RenderStateManager::PopStates();  // empty: level 0 again
    EXPECT_EQ(console.Text(),
              "GPU state stack has run out of space\nAttempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ALPHAREF), 1u);
}

TEST_F(RenderStateTest, FogWithoutDeviceSupportEndsDisabled) {
    // Without any raster capability the request for fog is overruled, in the stored setting as
    // well as in the render state.
    g_DeviceState.caps.rasterCaps = 0;
    GR_SetFog(true, 0x0000FF, 10, 20);
    EXPECT_FALSE(g_DrawSettings.fogEnabled);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FOGENABLE), 0u);
}

TEST_F(RenderStateTest, ReapplyingTheDefaultsKeepsTheFogColour) {
    GR_SetFog(true, 0x3020FF, 10, 20);  // red FF, green 20, blue 30
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FOGCOLOR), 0xFFFF2030u);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FOGTABLEMODE), 3u);
    GR_ApplyDefaultRenderState();
    // The second pass shows that applying the defaults is repeatable: neither the colour's byte
    // order nor the enabled flag drifts.
    GR_ApplyDefaultRenderState();
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_FOGCOLOR), 0xFFFF2030u);
    EXPECT_TRUE(g_DrawSettings.fogEnabled);
}

TEST_F(RenderStateTest, FogRangeFollowsTheProjection) {
    GR_SetFog(true, 0, 100, 200);
    float start, end;
    uint32_t bits = RenderStateManager::GetRenderState(RS_FOGSTART);
    // The fog range is stored as the bit pattern of a float in a 32-bit integer, so it is copied
    // back and not converted.
    std::memcpy(&start, &bits, 4);
    bits = RenderStateManager::GetRenderState(RS_FOGEND);
    std::memcpy(&end, &bits, 4);
    ASSERT_TRUE(g_Transform2D.orthographic);  // the 2D view of start-up
    // An orthographic view expects fog distances as a fraction of the depth range 1 to 32000: 100
    // becomes 99 / 31999, about 0.0031.
    EXPECT_FLOAT_EQ(start, float((100.0 - 1) / (32000.0 - 1)));
    EXPECT_FLOAT_EQ(end, float((200.0 - 1) / (32000.0 - 1)));
    // Changing to a perspective view rewrites the range without another GR_SetFog, and now as
    // plain distance, so the start reads 100.
    GR_SetProjectionExt(0, 0, -10, 0, 0, 0, 0, 1, 0, 60, 1.33f, 1, 1000);
    bits = RenderStateManager::GetRenderState(RS_FOGSTART);
    std::memcpy(&start, &bits, 4);
    EXPECT_EQ(start, 100.0f);
}

TEST_F(RenderStateTest, BlendModesAndDrawingSettings) {
    struct Case {
        int mode;
        uint32_t source, destination;
    } const cases[] = {{BLEND_MODE_ADD, 5, 2}, {BLEND_MODE_MAX, 5, 4}, {BLEND_MODE_SUBTRACT, 1, 4}, {7, 5, 6}};
    for (const Case& c : cases) {
        GR_SetBlendMode(c.mode);
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLEND), c.source);
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLEND), c.destination);
        // Setting a mode also sets the alpha factors to the same pair, so separate ones from an
        // earlier call do not survive.
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_SRCBLENDALPHA), c.source);
        EXPECT_EQ(RenderStateManager::GetRenderState(RS_DESTBLENDALPHA), c.destination);
    }
    GR_SetColourWriteEnable(true, false, true, false);
    // Red is bit 0, green bit 1, blue bit 2 and alpha bit 3, so red and blue give 1 + 4 = 5.
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_COLORWRITEENABLE), 5u);
    // The setting is remembered while 3D mode is off and takes effect when the mode is switched
    // on, with no second call.
    GR_SetHidden(true);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZENABLE), 0u);  // not in 3D mode
    GR_Set3DMode(true);
    EXPECT_EQ(RenderStateManager::GetRenderState(RS_ZENABLE), 1u);
    GR_Set3DMode(false);
    GR_SetTextureInterpolationStage(2, false);
    EXPECT_EQ(RenderStateManager::GetSamplerState(2, SS_MINFILTER), 0u);
    GR_SetTextureInterpolationStage(8, false);  // no such stage
}

}  // namespace
