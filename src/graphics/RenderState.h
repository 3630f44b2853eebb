// Render and sampler state as the drawing code requests it. Requests are only
// recorded; the batch writes the states that differ from what the device
// holds at its next flush, so runs of primitives under one state cost no
// device calls.
#pragma once
#include <cstdint>

class IBuffer;

constexpr int RENDER_STATE_COUNT = 36;
constexpr int SAMPLER_STAGE_COUNT = 8;
constexpr int SAMPLER_STATES_PER_STAGE = 10;
constexpr int SAMPLER_STATE_COUNT = SAMPLER_STAGE_COUNT * SAMPLER_STATES_PER_STAGE;
constexpr int RENDER_STATE_STACK_DEPTH = 32;

// Engine render state numbers.
enum RenderStateId : int {
    RS_NONE = 0,
    RS_ZENABLE = 1,
    RS_FILLMODE = 2,
    RS_SHADEMODE = 3,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGTABLEMODE = 16,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_RANGEFOGENABLE = 20,
    RS_LIGHTING = 21,
    RS_FOGVERTEXMODE = 23,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

// Engine sampler state numbers, per stage.
enum SamplerStateId : int {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISO = 8,
    SS_MIPENABLE = 9,
};

class RenderStateManager {
public:
    // Defaults everywhere, everything dirty, stack emptied; also resets the
    // drawing settings kept beside the manager.
    static void Init();
    static void SetRenderState(int id, uint32_t value);
    static void SetSamplerState(int stage, int state, uint32_t value);
    // The requested value; 0 outside the tables.
    static uint32_t GetRenderState(int id);
    static uint32_t GetSamplerState(int stage, int state);
    static void PushStates();
    static void PopStates();
    // Writes every dirty state to the device.
    static void Flush();
    // Every render state and stage 0's sampler states are written again, now.
    static void MarkAllDirty();
    // The requested render states 1..35 as little-endian words; returns 35.
    static int WriteRenderStates(IBuffer* buffer);
    // Non-zero while any state waits to be written (the batch tests it).
    static uint64_t AnyDirty() { return s_anyDirty; }
    static int StackDepth() { return s_stackDepth; }

private:
    static void Record(uint32_t* requested, const uint32_t* device, int index, uint32_t value,
                       bool sampler);
    static inline uint64_t s_anyDirty = 0;
    static inline int s_stackDepth = 0;
};

// Device side of the tables: engine numbers and values to device states.
void GR_D3D_SetRenderState(int id, uint32_t value);
void GR_D3D_SetSamplerState(int stage, int state, uint32_t value);
void GR_D3D_EnableNormalizeNormals();

// Drawing settings kept beside the manager.
struct GR_DrawSettings {
    uint8_t interpolation[SAMPLER_STAGE_COUNT];
    uint8_t repeat[SAMPLER_STAGE_COUNT];
    bool hidden;
    bool perspective;
    bool fogEnabled;
    uint32_t fogColour;  // 0xAARRGGBB as the device takes it
    float fogStart;
    float fogEnd;
};
extern GR_DrawSettings g_DrawSettings;

// Blend modes of GR_SetBlendMode.
constexpr int BLEND_MODE_NORMAL = 0;
constexpr int BLEND_MODE_ADD = 1;
constexpr int BLEND_MODE_MAX = 2;
constexpr int BLEND_MODE_SUBTRACT = 3;

void GR_SetBlendMode(int mode);
void GR_SetBlendFactors(uint32_t source, uint32_t destination);
void GR_SetColourWriteEnable(bool red, bool green, bool blue, bool alpha);
void GR_SetCulling(bool on);
void GR_SetHidden(bool on);
void GR_SetPerspective(bool on);
void GR_SetLighting(bool on);
void GR_SetShading(bool smooth);
void GR_SetZWrite(bool on);
void GR_SetAlphaTest(bool on);
bool GR_GetAlphaTest();
void GR_SetAlphaTestRef(uint32_t value);
uint32_t GR_GetAlphaTestRef();
// Fog of d3d_set_fog: colour is a script colour, start and end whole units.
void GR_SetFog(bool enable, uint32_t colour, int16_t start, int16_t end);
// Fog start and end for the current projection.
void GR_ApplyFogRange();
void GR_SetTextureInterpolation(bool linear);
void GR_SetTextureInterpolationStage(int stage, bool linear);
bool GR_GetTextureInterpolation();
void GR_SetTextureRepeat(bool repeat);
void GR_SetTextureRepeatStage(int stage, bool repeat);
bool GR_GetTextureRepeat();
void GR_SetTextureBlending(bool on);
// The state every frame starts from after a device reset.
void GR_ApplyDefaultRenderState();
