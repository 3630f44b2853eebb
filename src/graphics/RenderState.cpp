/*
 * Records render and sampler states in tables and sends the device only those marked as changed.
 * Setters such as GR_SetBlendFactors end in Record, which compares the new value with what the
 * device was last given and keeps the dirty marks. Flush passes the marked values to
 * GR_D3D_SetRenderState and GR_D3D_SetSamplerState, which translate them into gpu enums, and then
 * copies them to the device tables. PushStates and PopStates work on the requested values alone.
 * g_DrawSettings keeps the settings from which states are derived again later, such as the fog
 * distances when the projection changes.
 */
#include "graphics/RenderState.h"

#include <cstring>

#include "base/Console.h"
#include "base/IBuffer.h"
#include "base/RValue.h"
#include "graphics/GR_Device.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "host/gpu/Device.h"

GR_DrawSettings g_DrawSettings;

namespace {

// States are 32-bit words, so a float travels as its bit pattern: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Requested values are what callers asked for; device values are what Flush last sent. The sampler
// tables are flat, one run of SAMPLER_STATES_PER_STAGE entries for each stage.
struct StateTables {
    uint32_t requestedRender[RENDER_STATE_COUNT];
    uint32_t deviceRender[RENDER_STATE_COUNT];
    uint32_t requestedSampler[SAMPLER_STATE_COUNT];
    uint32_t deviceSampler[SAMPLER_STATE_COUNT];
    // Bit id belongs to render state id, so RENDER_STATE_COUNT has to stay below 64.
    uint64_t renderDirty;
    // Each flag is exactly 0 or 1, because Record does arithmetic with it.
    uint8_t samplerDirty[SAMPLER_STATE_COUNT];
    // Must equal the number of flags set above; Flush skips the samplers when it is 0.
    int samplerDirtyCount;
    struct Level {
        uint32_t render[RENDER_STATE_COUNT];
        uint32_t sampler[SAMPLER_STATE_COUNT];
    } stack[RENDER_STATE_STACK_DEPTH];
};
StateTables s_tables;

// These are recorded numbers, before the translation in GR_D3D_SetRenderState. The blend pair 5
// and 6 is the one GR_SetBlendMode falls back to, and 15 enables all four colour channels.
uint32_t DefaultRenderValue(int id) {
    switch (id) {
    case RS_FILLMODE: return 3;
    case RS_SHADEMODE: return 2;
    case RS_ZWRITEENABLE: return 1;
    case RS_SRCBLEND: return 5;
    case RS_DESTBLEND: return 6;
    case RS_ZFUNC: return 4;
    case RS_ALPHAFUNC: return 5;
    case RS_ALPHABLENDENABLE: return 1;
    case RS_FOGTABLEMODE: return 1;
    case RS_FOGEND: return FloatBits(1.0f);
    case RS_FOGVERTEXMODE: return 3;
    case RS_COLORWRITEENABLE: return 15;
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS: return 1;
    case RS_STENCILFUNC: return 8;
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK: return 0xFFFFFFFFu;
    case RS_SRCBLENDALPHA: return 5;
    case RS_DESTBLENDALPHA: return 6;
    default: return 0;
    }
}

// Address states default to 0, which the device side turns into Wrap, while the repeat setting
// starts off. GR_ApplyDefaultRenderState brings the two together by recording the setting.
uint32_t DefaultSamplerValue(int state) {
    switch (state) {
    case SS_MAGFILTER:
    case SS_MINFILTER:
    case SS_MIPFILTER: return 1;
    case SS_MAXMIP: return FloatBits(16.0f);
    case SS_MAXANISO: return 16;
    case SS_MIPENABLE: return 2;
    default: return 0;
    }
}

// Fills the settings only and records no state. Interpolation on agrees with the filter default of
// 1.
void ResetDrawSettings() {
    for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) {
        g_DrawSettings.interpolation[stage] = 1;
        g_DrawSettings.repeat[stage] = 0;
    }
    g_DrawSettings.hidden = true;
    g_DrawSettings.perspective = true;
    g_DrawSettings.fogEnabled = false;
    g_DrawSettings.fogColour = 0;
    g_DrawSettings.fogStart = 0.0f;
    g_DrawSettings.fogEnd = 1.0f;
}

// Sets itself up before anything can record a state.
struct StaticInit {
    // Statics in one file are constructed in order of definition, so this object has to stay below
    // g_DrawSettings and s_tables, which Init fills.
    StaticInit() { RenderStateManager::Init(); }
} s_staticInit;

}  // namespace

// Both tables get the defaults although the device has not been given them, which is why
// everything is marked dirty as well.
void RenderStateManager::Init() {
    for (int id = 0; id < RENDER_STATE_COUNT; ++id)
        s_tables.requestedRender[id] = s_tables.deviceRender[id] = DefaultRenderValue(id);
    for (int i = 0; i < SAMPLER_STATE_COUNT; ++i) {
        s_tables.requestedSampler[i] = s_tables.deviceSampler[i] =
            DefaultSamplerValue(i % SAMPLER_STATES_PER_STAGE);
        s_tables.samplerDirty[i] = 1;
    }
    // One bit for each state: a count of 3 would give binary 111.
    s_tables.renderDirty = (uint64_t(1) << RENDER_STATE_COUNT) - 1;
    s_tables.samplerDirtyCount = SAMPLER_STATE_COUNT;
    std::memset(s_tables.stack, 0, sizeof(s_tables.stack));
    // Bit 0 also stands for the samplers, so this word answers whether anything is pending, not
    // which state it is.
    s_anyDirty = s_tables.renderDirty | 1;
    s_stackDepth = 0;
    ResetDrawSettings();
}

void RenderStateManager::Record(uint32_t* requested, const uint32_t* device, int index,
                                uint32_t value, bool sampler) {
    // An unchanged request keeps its mark as it is, so a state marked by Init or MarkAllDirty
    // still gets sent.
    if (requested[index] == value) return;
    // The comparison is with the device, not the previous request: going from 1 to 0 and back to 1
    // between flushes clears the mark and costs no device call.
    bool dirty = device[index] != value;
    if (sampler) {
        uint8_t& flag = s_tables.samplerDirty[index];
        // Adds the change in the flag: +1 when it becomes set, -1 when it is cleared, 0 when it
        // stays.
        s_tables.samplerDirtyCount += int(dirty) - int(flag);
        flag = dirty;
    } else {
        uint64_t bit = uint64_t(1) << index;
        s_tables.renderDirty = dirty ? (s_tables.renderDirty | bit) : (s_tables.renderDirty & ~bit);
    }
    requested[index] = value;
    s_anyDirty = s_tables.renderDirty | uint64_t(s_tables.samplerDirtyCount != 0);
}

void RenderStateManager::SetRenderState(int id, uint32_t value) {
    if (id < 0 || id >= RENDER_STATE_COUNT) return;
    Record(s_tables.requestedRender, s_tables.deviceRender, id, value, false);
}

void RenderStateManager::SetSamplerState(int stage, int state, uint32_t value) {
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT || state < 0 || state >= SAMPLER_STATES_PER_STAGE) return;
    // Stage 2, state 3 lies at 2 x SAMPLER_STATES_PER_STAGE + 3; Flush undoes this with a division
    // and a remainder.
    Record(s_tables.requestedSampler, s_tables.deviceSampler, stage * SAMPLER_STATES_PER_STAGE + state,
           value, true);
}

// Answers with the requested value, which the device may not have yet. An unknown id gives 0, the
// same as a state recorded as 0.
uint32_t RenderStateManager::GetRenderState(int id) {
    return id >= 0 && id < RENDER_STATE_COUNT ? s_tables.requestedRender[id] : 0;
}

uint32_t RenderStateManager::GetSamplerState(int stage, int state) {
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT || state < 0 || state >= SAMPLER_STATES_PER_STAGE) return 0;
    return s_tables.requestedSampler[stage * SAMPLER_STATES_PER_STAGE + state];
}

void RenderStateManager::PushStates() {
    // When the stack is full nothing is saved and the depth stays, so callers must keep within
    // RENDER_STATE_STACK_DEPTH nested pushes.
    if (s_stackDepth >= RENDER_STATE_STACK_DEPTH) {
        g_ReleaseConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    StateTables::Level& level = s_tables.stack[s_stackDepth++];
    // Saves requested values, including those not flushed yet, so a push needs no flush before it.
    std::memcpy(level.render, s_tables.requestedRender, sizeof(level.render));
    std::memcpy(level.sampler, s_tables.requestedSampler, sizeof(level.sampler));
}

void RenderStateManager::PopStates() {
    if (s_stackDepth > 0) {
        --s_stackDepth;
    } else {
        g_ReleaseConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    }
    const StateTables::Level& level = s_tables.stack[s_stackDepth];
    // Goes through the normal recording path, so only values that differ from the device get
    // marked, and nothing reaches the device until the next Flush.
    for (int id = 0; id < RENDER_STATE_COUNT; ++id) SetRenderState(id, level.render[id]);
    // The saved index is already flat, so Record is called directly instead of splitting it into
    // stage and state.
    for (int i = 0; i < SAMPLER_STATE_COUNT; ++i)
        Record(s_tables.requestedSampler, s_tables.deviceSampler, i, level.sampler[i], true);
}

void RenderStateManager::Flush() {
    if (s_tables.renderDirty) {
        for (int id = 0; id < RENDER_STATE_COUNT; ++id) {
            if (!(s_tables.renderDirty & (uint64_t(1) << id))) continue;
            GR_D3D_SetRenderState(id, s_tables.requestedRender[id]);
            // The value counts as sent even when there was no device to take it; MarkAllDirty is
            // the way to have render states sent again.
            s_tables.deviceRender[id] = s_tables.requestedRender[id];
        }
        s_tables.renderDirty = 0;
    }
    if (s_tables.samplerDirtyCount) {
        for (int i = 0; i < SAMPLER_STATE_COUNT; ++i) {
            if (!s_tables.samplerDirty[i]) continue;
            GR_D3D_SetSamplerState(i / SAMPLER_STATES_PER_STAGE, i % SAMPLER_STATES_PER_STAGE,
                                   s_tables.requestedSampler[i]);
            s_tables.deviceSampler[i] = s_tables.requestedSampler[i];
            s_tables.samplerDirty[i] = 0;
        }
        s_tables.samplerDirtyCount = 0;
    }
    s_anyDirty = 0;
}

void RenderStateManager::MarkAllDirty() {
    // Marks the render states without comparing the tables, so Flush repeats values that it
    // believes the device already has.
    s_tables.renderDirty = (uint64_t(1) << RENDER_STATE_COUNT) - 1;
    for (int state = 0; state < SAMPLER_STATES_PER_STAGE; ++state) {
        // Counts only flags that were clear, which keeps the count equal to the number of set
        // flags.
        if (!s_tables.samplerDirty[state]) ++s_tables.samplerDirtyCount;
        s_tables.samplerDirty[state] = 1;
    }
    s_anyDirty = s_tables.renderDirty;
    Flush();
}

// Starts at id 1, so the count returned is one less than RENDER_STATE_COUNT. A double holds any
// 32-bit value exactly, and float states such as the fog range go out as their bit patterns.
int RenderStateManager::WriteRenderStates(IBuffer* buffer) {
    for (int id = 1; id < RENDER_STATE_COUNT; ++id) {
        RValue value;
        value.kind = VALUE_REAL;
        value.val = double(s_tables.requestedRender[id]);
        buffer->Write(buffer_u32, &value);
    }
    return RENDER_STATE_COUNT - 1;
}

// ---------------------------------------------------------------------------
// Device side.

namespace {

// These helpers keep any number a caller records inside the range of the device enum: a blend
// value of 0 or 18 becomes 1, while 2 to 17 pass unchanged.
uint32_t BlendValue(uint32_t v) { return v >= 2 && v <= 17 ? v : 1; }
uint32_t CompareValue(uint32_t v) { return v >= 1 && v <= 7 ? v : 8; }
uint32_t FogModeValue(uint32_t v) { return v <= 2 ? v : 3; }
uint32_t StencilOpValue(uint32_t v) { return v >= 2 && v <= 8 ? v : 1; }

}  // namespace

// Takes recorded numbers and calls the device at once, without touching the tables. Calling it
// outside Flush would leave the device table out of step.
void GR_D3D_SetRenderState(int id, uint32_t value) {
    gpu::Device* device = g_pD3DDevice;
    if (!device) return;
    using gpu::RenderState;
    RenderState state;
    switch (id) {
    case RS_ZENABLE: state = RenderState::ZEnable; break;
    case RS_FILLMODE:
        state = RenderState::FillMode;
        value = value == 1 ? uint32_t(gpu::FillMode::Point)
              : value == 2 ? uint32_t(gpu::FillMode::Wireframe) : uint32_t(gpu::FillMode::Solid);
        break;
    case RS_SHADEMODE:
        state = RenderState::ShadeMode;
        value = value == 1 ? uint32_t(gpu::ShadeMode::Flat) : uint32_t(gpu::ShadeMode::Gouraud);
        break;
    case RS_ZWRITEENABLE: state = RenderState::ZWriteEnable; break;
    case RS_ALPHATESTENABLE: state = RenderState::AlphaTestEnable; break;
    case RS_SRCBLEND: state = RenderState::SrcBlend; value = BlendValue(value); break;
    case RS_DESTBLEND: state = RenderState::DestBlend; value = BlendValue(value); break;
    case RS_CULLMODE:
        state = RenderState::CullMode;
        // GR_SetCulling records 2 for on, which selects CounterClockwise here; 0 and unknown
        // values switch culling off.
        value = value == 1 ? uint32_t(gpu::Cull::Clockwise)
              : value == 2 ? uint32_t(gpu::Cull::CounterClockwise) : uint32_t(gpu::Cull::None);
        break;
    case RS_ZFUNC: state = RenderState::ZFunc; value = CompareValue(value); break;
    case RS_ALPHAREF: state = RenderState::AlphaRef; break;
    case RS_ALPHAFUNC: state = RenderState::AlphaFunc; value = CompareValue(value); break;
    case RS_ALPHABLENDENABLE: state = RenderState::AlphaBlendEnable; break;
    case RS_FOGENABLE: state = RenderState::FogEnable; break;
    case RS_FOGCOLOR: state = RenderState::FogColor; break;
    case RS_FOGTABLEMODE: state = RenderState::FogTableMode; value = FogModeValue(value); break;
    case RS_FOGSTART: state = RenderState::FogStart; break;
    case RS_FOGEND: state = RenderState::FogEnd; break;
    case RS_RANGEFOGENABLE: state = RenderState::RangeFogEnable; break;
    case RS_LIGHTING: state = RenderState::Lighting; break;
    case RS_FOGVERTEXMODE: state = RenderState::FogVertexMode; value = FogModeValue(value); break;
    case RS_COLORWRITEENABLE: state = RenderState::ColorWriteEnable; value &= 15; break;
    case RS_STENCILENABLE: state = RenderState::StencilEnable; break;
    case RS_STENCILFAIL: state = RenderState::StencilFail; value = StencilOpValue(value); break;
    case RS_STENCILZFAIL: state = RenderState::StencilZFail; value = StencilOpValue(value); break;
    case RS_STENCILPASS: state = RenderState::StencilPass; value = StencilOpValue(value); break;
    case RS_STENCILFUNC: state = RenderState::StencilFunc; value = CompareValue(value); break;
    case RS_STENCILREF: state = RenderState::StencilRef; break;
    case RS_STENCILMASK: state = RenderState::StencilMask; break;
    case RS_STENCILWRITEMASK: state = RenderState::StencilWriteMask; break;
    // RS_SRCBLENDALPHA and RS_DESTBLENDALPHA are among the states that stop here.
    default: return;  // recorded only
    }
    device->SetRenderState(state, value);
}

void GR_D3D_SetSamplerState(int stage, int state, uint32_t value) {
    gpu::Device* device = g_pD3DDevice;
    if (!device || stage < 0 || stage >= SAMPLER_STAGE_COUNT) return;
    using gpu::SamplerState;
    auto filter = [](uint32_t v) {
        return uint32_t(v == 1 ? gpu::TextureFilter::Linear : gpu::TextureFilter::Point);
    };
    // Zero means Wrap, so turning repeat on records 0 and turning it off records 1, the reverse of
    // the filter setting.
    auto address = [](uint32_t v) {
        return uint32_t(v == 0 ? gpu::TextureAddress::Wrap : gpu::TextureAddress::Clamp);
    };
    switch (state) {
    case SS_MAGFILTER: device->SetSamplerState(stage, SamplerState::MagFilter, filter(value)); break;
    case SS_MINFILTER: device->SetSamplerState(stage, SamplerState::MinFilter, filter(value)); break;
    case SS_ADDRESSU: device->SetSamplerState(stage, SamplerState::AddressU, address(value)); break;
    case SS_ADDRESSV: device->SetSamplerState(stage, SamplerState::AddressV, address(value)); break;
    default: break;  // mip and anisotropy settings are recorded only
    }
}

// Set on the device directly, so PushStates does not save it and Flush does not send it again;
// GR_ApplyDefaultRenderState has to call this each time.
void GR_D3D_EnableNormalizeNormals() {
    if (g_pD3DDevice) g_pD3DDevice->SetRenderState(gpu::RenderState::NormalizeNormals, 1);
}

// ---------------------------------------------------------------------------
// Drawing settings.

void GR_SetBlendFactors(uint32_t source, uint32_t destination) {
    // Colour and alpha get the same pair, so reading back the alpha factors always matches the
    // last call here.
    RenderStateManager::SetRenderState(RS_SRCBLEND, source);
    RenderStateManager::SetRenderState(RS_DESTBLEND, destination);
    RenderStateManager::SetRenderState(RS_SRCBLENDALPHA, source);
    RenderStateManager::SetRenderState(RS_DESTBLENDALPHA, destination);
}

void GR_SetBlendMode(int mode) {
    switch (mode) {
    case BLEND_MODE_ADD: GR_SetBlendFactors(5, 2); break;
    case BLEND_MODE_MAX: GR_SetBlendFactors(5, 4); break;
    case BLEND_MODE_SUBTRACT: GR_SetBlendFactors(1, 4); break;
    // Any unlisted mode gets the same pair as the table defaults.
    default: GR_SetBlendFactors(5, 6); break;
    }
}

void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha) {
    // One bit for each channel: red and alpha alone give 1 + 8 = 9.
    RenderStateManager::SetRenderState(RS_COLORWRITEENABLE,
                                       (red ? 1 : 0) | (green ? 2 : 0) | (blue ? 4 : 0) | (alpha ? 8 : 0));
}

void GR_SetCulling(bool on) { RenderStateManager::SetRenderState(RS_CULLMODE, on ? 2 : 0); }

void GR_SetHidden(bool on) {
    g_DrawSettings.hidden = on;
    // Depth testing needs both the setting and 3D mode. The setting is kept separately so that
    // GR_ApplyDefaultRenderState can combine it with the mode again.
    RenderStateManager::SetRenderState(RS_ZENABLE, GR_Get3DMode() && on ? 1 : 0);
}

void GR_SetPerspective(bool on) { g_DrawSettings.perspective = on; }
void GR_SetLighting(bool on) { RenderStateManager::SetRenderState(RS_LIGHTING, on ? 1 : 0); }
void GR_SetShading(bool smooth) { RenderStateManager::SetRenderState(RS_SHADEMODE, smooth ? 2 : 1); }
void GR_SetZWrite(bool on) { RenderStateManager::SetRenderState(RS_ZWRITEENABLE, on ? 1 : 0); }

void GR_SetAlphaTest(bool on) {
    // Without a device the request is dropped, not recorded for later.
    if (g_pD3DDevice) RenderStateManager::SetRenderState(RS_ALPHATESTENABLE, on ? 1 : 0);
}

bool GR_GetAlphaTest() { return RenderStateManager::GetRenderState(RS_ALPHATESTENABLE) != 0; }
void GR_SetAlphaTestRef(uint32_t value) { RenderStateManager::SetRenderState(RS_ALPHAREF, value); }
uint32_t GR_GetAlphaTestRef() { return RenderStateManager::GetRenderState(RS_ALPHAREF); }

void GR_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end) {
    g_DrawSettings.fogEnabled = enable;
    // Swaps the red and blue bytes and makes alpha opaque: 0x0000FF becomes 0xFFFF0000. The
    // settings are stored before the enable test, so disabled fog keeps its colour and distances.
    g_DrawSettings.fogColour =
        0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    g_DrawSettings.fogStart = float(start);
    g_DrawSettings.fogEnd = float(end);
    int mode = GR_D3D_GetFogMode();
    if (!enable) {
        RenderStateManager::SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    RenderStateManager::SetRenderState(RS_FOGENABLE, 1);
    if (mode == FOG_MODE_TABLE) {
        RenderStateManager::SetRenderState(RS_FOGTABLEMODE, 3);
    } else if (mode == FOG_MODE_VERTEX) {
        RenderStateManager::SetRenderState(RS_FOGVERTEXMODE, 3);
        // Range fog is requested only for vertex fog; the table path leaves the state as it was.
        RenderStateManager::SetRenderState(RS_RANGEFOGENABLE, 1);
    } else {
        // With neither fog mode available the setting is cleared too, so a later
        // GR_ApplyDefaultRenderState does not ask for fog again.
        g_DrawSettings.fogEnabled = false;
        RenderStateManager::SetRenderState(RS_FOGENABLE, 0);
        return;
    }
    RenderStateManager::SetRenderState(RS_FOGCOLOR, g_DrawSettings.fogColour);
    GR_ApplyFogRange();
}

// In an orthographic view distances become fractions of the depth range: near 100, far 1100 and
// start 350 give 250 / 1000 = 0.25. g_Transform2D must therefore describe the new projection
// before GR_D3D_SetTransform stores it, with near and far different.
void GR_ApplyFogRange() {
    float start = g_DrawSettings.fogStart, end = g_DrawSettings.fogEnd;
    if (g_Transform2D.orthographic) {
        double nearZ = g_Transform2D.nearZ, farZ = g_Transform2D.farZ;
        start = float((start - nearZ) / (farZ - nearZ));
        end = float((end - nearZ) / (farZ - nearZ));
    }
    RenderStateManager::SetRenderState(RS_FOGSTART, FloatBits(start));
    RenderStateManager::SetRenderState(RS_FOGEND, FloatBits(end));
}

void GR_SetTextureInterpolationStage(int stage, bool linear) {
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT) return;
    g_DrawSettings.interpolation[stage] = linear;
    // Magnifying and minifying share one setting; the mip filter is left alone.
    RenderStateManager::SetSamplerState(stage, SS_MAGFILTER, linear ? 1 : 0);
    RenderStateManager::SetSamplerState(stage, SS_MINFILTER, linear ? 1 : 0);
}

void GR_SetTextureInterpolation(bool linear) {
    for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) GR_SetTextureInterpolationStage(stage, linear);
}

// Stage 0 answers for all stages, even if another was set on its own.
bool GR_GetTextureInterpolation() { return g_DrawSettings.interpolation[0] != 0; }

void GR_SetTextureRepeatStage(int stage, bool repeat) {
    if (stage < 0 || stage >= SAMPLER_STAGE_COUNT) return;
    g_DrawSettings.repeat[stage] = repeat;
    RenderStateManager::SetSamplerState(stage, SS_ADDRESSU, repeat ? 0 : 1);
    RenderStateManager::SetSamplerState(stage, SS_ADDRESSV, repeat ? 0 : 1);
}

void GR_SetTextureRepeat(bool repeat) {
    for (int stage = 0; stage < SAMPLER_STAGE_COUNT; ++stage) GR_SetTextureRepeatStage(stage, repeat);
}

bool GR_GetTextureRepeat() { return g_DrawSettings.repeat[0] != 0; }

void GR_SetTextureBlending(bool on) {
    // Stage operations are set by a direct call instead of being recorded, so pending drawing is
    // flushed before they change.
    GraphicsFlush();
    GR_D3D_SetTextureStageOps(on);
}

// Rebuilds the states from g_DrawSettings: everything is recorded first, and MarkAllDirty comes
// last because its Flush is what sends the result.
void GR_ApplyDefaultRenderState() {
    if (!g_pD3DDevice) return;
    g_BatchState.baseTextureStage = 0;
    GR_D3D_EnableNormalizeNormals();
    RenderStateManager::SetRenderState(RS_ALPHABLENDENABLE, 1);
    RenderStateManager::SetRenderState(RS_ZENABLE, GR_Get3DMode() && g_DrawSettings.hidden ? 1 : 0);
    // The stored device colour goes back as the script colour it came from.
    uint32_t device = g_DrawSettings.fogColour;
    // GR_SetFog swaps red and blue itself, so the swap is undone here: 0xFFFF0000 goes back to
    // 0x0000FF. Passing the stored colour would exchange the two channels on each call.
    uint32_t script = ((device >> 16) & 0xFF) | (device & 0xFF00) | ((device & 0xFF) << 16);
    // The distances came from 16-bit integers or the defaults 0 and 1, so the casts lose nothing.
    GR_SetFog(g_DrawSettings.fogEnabled, script, int16_t(int(g_DrawSettings.fogStart)),
              int16_t(int(g_DrawSettings.fogEnd)));
    GR_D3D_SetTexture(0, nullptr);
    GR_SetTextureInterpolation(g_TextureInterpolationOption);
    GraphicsFlush();
    GR_D3D_SetTextureStageOps(true);
    // The setting of stage 0 is spread to all stages, replacing any that was set separately.
    GR_SetTextureRepeat(g_DrawSettings.repeat[0] != 0);
    RenderStateManager::MarkAllDirty();
}
