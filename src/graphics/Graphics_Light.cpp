/*
 * Keeps the lighting a game defines in g_Light and passes it on to the device. Each Light_
 * definition fills the shader table, notes what the device is given and then calls its GR_D3D_
 * counterpart, which does nothing without a device. Light_Resend replays those notes after a
 * device reset. A directional light is kept in two senses: the table points towards the light,
 * sentDirection the way the light travels.
 */
#include "graphics/Graphics_Light.h"

#include <cmath>

#include "graphics/GR_Device.h"
#include "graphics/RenderState.h"
#include "host/gpu/Device.h"

LightRun g_Light;

namespace {

// One unsigned comparison covers both ends: -1 becomes 4294967295 and fails.
bool ValidIndex(int32_t index) { return uint32_t(index) < uint32_t(LIGHT_COUNT); }

void StoreColour(int32_t index, int32_t colour) {
    // Red is in the lowest byte, so colour 0x0000FF is stored as 1, 0, 0, 1.
    for (int i = 0; i < 3; ++i) g_Light.table.colour[index][i] = float((uint32_t(colour) >> (8 * i)) & 255) / 255.0f;
    g_Light.table.colour[index][3] = 1.0f;
}

void SetVector(float (&v)[4], float x, float y, float z, float w) {
    v[0] = x, v[1] = y, v[2] = z, v[3] = w;
}

gpu::ColorValue DiffuseOf(uint32_t colour) {
    return {float(colour & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f, float((colour >> 16) & 255) / 255.0f,
            0.0f};
}

// The top byte is forced to 255; DiffuseOf reads the lower three and ignores it.
uint32_t OpaqueColour(int32_t colour) { return uint32_t(colour) | 0xFF000000u; }

}  // namespace

bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
    if (!ValidIndex(index)) return false;
    // Scales the direction to length 1: (0, 0, 2) has s = 0.5, the device gets (0, 0, 1) and the
    // table (0, 0, -1).
    float s = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    dx *= s, dy *= s, dz *= s;
    SetVector(g_Light.table.direction[index], -dx, -dy, -dz, 1.0f);
    // Clears what a point light defined earlier at this index left behind. The enabled entry is
    // not touched, so redefining a light keeps it on or off.
    SetVector(g_Light.table.positionRange[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    g_Light.table.kind[index] = LIGHT_DIRECTIONAL;
    g_Light.sent[index] = true;
    g_Light.sentDirection[index][0] = dx, g_Light.sentDirection[index][1] = dy, g_Light.sentDirection[index][2] = dz;
    g_Light.sentColour[index] = OpaqueColour(colour);
    GR_D3D_SetDirectionalLight(index, dx, dy, dz, g_Light.sentColour[index]);
    return true;
}

bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
    if (!ValidIndex(index)) return false;
    // The position is stored just as it is sent, so Light_Resend reads it back from the table and
    // no second copy is needed.
    SetVector(g_Light.table.positionRange[index], x, y, z, range);
    SetVector(g_Light.table.direction[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    g_Light.table.kind[index] = LIGHT_POINT;
    g_Light.sent[index] = true;
    g_Light.sentColour[index] = OpaqueColour(colour);
    GR_D3D_SetPointLight(index, x, y, z, range, g_Light.sentColour[index]);
    return true;
}

bool Light_Enable(int32_t index, bool enable) {
    if (!ValidIndex(index)) return false;
    g_Light.table.enabled[index] = enable ? 1.0f : 0.0f;
    GR_D3D_EnableLight(index, enable);
    return true;
}

void Light_DefineAmbient(int32_t colour) {
    g_Light.ambientColour = colour;
    // A flag is needed because the starting value -1 could also be a colour given by a script.
    g_Light.ambientSent = true;
    GR_D3D_SetAmbientLight(colour);
}

void Light_SetLighting(bool on) {
    g_Light.enabled = on;
    GR_SetLighting(on);
}

void Light_Resend() {
    if (g_Light.ambientSent) GR_D3D_SetAmbientLight(g_Light.ambientColour);
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        // Entries not yet defined hold zeros, which are not to be sent as lights.
        if (!g_Light.sent[i]) continue;
        const float* p = g_Light.table.positionRange[i];
        if (g_Light.table.kind[i] == LIGHT_POINT)
            GR_D3D_SetPointLight(i, p[0], p[1], p[2], p[3], g_Light.sentColour[i]);
        else
            GR_D3D_SetDirectionalLight(i, g_Light.sentDirection[i][0], g_Light.sentDirection[i][1], g_Light.sentDirection[i][2],
                                       g_Light.sentColour[i]);
        GR_D3D_EnableLight(i, g_Light.table.enabled[i] != 0.0f);
    }
}

// Resets the record alone; the device is not told.
void Light_Reset() { g_Light = LightRun{}; }

void GR_D3D_SetAmbientLight(int32_t colour) {
    gpu::Device* device = g_pD3DDevice;
    if (!device) return;
    gpu::Material material;
    // A white material leaves the light colours unscaled, and the black emissive part adds no
    // light of its own.
    material.diffuse = material.ambient = material.specular = {1, 1, 1, 1};
    material.emissive = {0, 0, 0, 0};
    material.power = 1;
    device->SetMaterial(material);
    // Device order: red and blue exchanged, the other two bytes kept.
    uint32_t c = uint32_t(colour);
    // For example 0x00112233 becomes 0x00332211.
    uint32_t argb = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
    device->SetRenderState(gpu::RenderState::Ambient, argb);
}

void GR_D3D_SetDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour) {
    if (!g_pD3DDevice) return;
    gpu::Light light;
    light.type = gpu::LightType::Directional;
    light.diffuse = DiffuseOf(colour);
    light.direction[0] = dx, light.direction[1] = dy, light.direction[2] = dz;
    // The index is made unsigned before the modulo, so -1 lands on light 7 and the result stays
    // within 0 to 7.
    g_pD3DDevice->SetLight(uint32_t(index) % LIGHT_COUNT, light);
}

void GR_D3D_SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (!g_pD3DDevice) return;
    gpu::Light light;
    light.type = gpu::LightType::Point;
    light.diffuse = DiffuseOf(colour);
    light.direction[0] = light.direction[1] = light.direction[2] = 0;
    light.position[0] = x, light.position[1] = y, light.position[2] = z;
    light.range = range;
    light.attenuation0 = 1;
    // In the fixed-function formula these two terms divide the light by 1 + distance / range,
    // which halves it at the full range. A range of 0 or less drops the distance term instead of
    // dividing by zero.
    light.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
    g_pD3DDevice->SetLight(uint32_t(index) % LIGHT_COUNT, light);
}

void GR_D3D_EnableLight(int32_t index, bool enable) {
    if (g_pD3DDevice) g_pD3DDevice->LightEnable(uint32_t(index) % LIGHT_COUNT, enable);
}
