#include "graphics/Graphics_Light.h"

#include <cmath>

#include "graphics/GR_Device.h"
#include "graphics/RenderState.h"
#include "host/gpu/Device.h"

LightTable g_Lights = {};
int32_t g_AmbientColour = -1;
bool g_LightingEnabled = false;

namespace {

// What the device was last sent, so that a reset can send it again.
bool s_ambientDefined = false;
bool s_defined[LIGHT_COUNT] = {};
float s_deviceDirection[LIGHT_COUNT][3] = {};
uint32_t s_deviceColour[LIGHT_COUNT] = {};

bool ValidIndex(int32_t index) { return uint32_t(index) < uint32_t(LIGHT_COUNT); }

void StoreColour(int32_t index, int32_t colour) {
    for (int i = 0; i < 3; ++i) g_Lights.colour[index][i] = float((uint32_t(colour) >> (8 * i)) & 255) / 255.0f;
    g_Lights.colour[index][3] = 1.0f;
}

void SetVector(float (&v)[4], float x, float y, float z, float w) {
    v[0] = x, v[1] = y, v[2] = z, v[3] = w;
}

gpu::ColorValue DiffuseOf(uint32_t colour) {
    return {float(colour & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f, float((colour >> 16) & 255) / 255.0f,
            0.0f};
}

uint32_t OpaqueColour(int32_t colour) { return uint32_t(colour) | 0xFF000000u; }

}  // namespace

bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour) {
    if (!ValidIndex(index)) return false;
    float s = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    dx *= s, dy *= s, dz *= s;
    SetVector(g_Lights.direction[index], -dx, -dy, -dz, 1.0f);
    SetVector(g_Lights.positionRange[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    g_Lights.kind[index] = LIGHT_DIRECTIONAL;
    s_defined[index] = true;
    s_deviceDirection[index][0] = dx, s_deviceDirection[index][1] = dy, s_deviceDirection[index][2] = dz;
    s_deviceColour[index] = OpaqueColour(colour);
    GR_D3D_SetDirectionalLight(index, dx, dy, dz, s_deviceColour[index]);
    return true;
}

bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour) {
    if (!ValidIndex(index)) return false;
    SetVector(g_Lights.positionRange[index], x, y, z, range);
    SetVector(g_Lights.direction[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    g_Lights.kind[index] = LIGHT_POINT;
    s_defined[index] = true;
    s_deviceColour[index] = OpaqueColour(colour);
    GR_D3D_SetPointLight(index, x, y, z, range, s_deviceColour[index]);
    return true;
}

bool Light_Enable(int32_t index, bool enable) {
    if (!ValidIndex(index)) return false;
    g_Lights.enabled[index] = enable ? 1.0f : 0.0f;
    GR_D3D_EnableLight(index, enable);
    return true;
}

void Light_DefineAmbient(int32_t colour) {
    g_AmbientColour = colour;
    s_ambientDefined = true;
    GR_D3D_SetAmbientLight(colour);
}

void Light_SetLighting(bool on) {
    g_LightingEnabled = on;
    GR_SetLighting(on);
}

void Light_Resend() {
    if (s_ambientDefined) GR_D3D_SetAmbientLight(g_AmbientColour);
    for (int i = 0; i < LIGHT_COUNT; ++i) {
        if (!s_defined[i]) continue;
        const float* p = g_Lights.positionRange[i];
        if (g_Lights.kind[i] == LIGHT_POINT)
            GR_D3D_SetPointLight(i, p[0], p[1], p[2], p[3], s_deviceColour[i]);
        else
            GR_D3D_SetDirectionalLight(i, s_deviceDirection[i][0], s_deviceDirection[i][1], s_deviceDirection[i][2],
                                       s_deviceColour[i]);
        GR_D3D_EnableLight(i, g_Lights.enabled[i] != 0.0f);
    }
}

void Light_Reset() {
    g_Lights = LightTable{};
    g_AmbientColour = -1;
    g_LightingEnabled = false;
    s_ambientDefined = false;
    for (bool& d : s_defined) d = false;
}

void GR_D3D_SetAmbientLight(int32_t colour) {
    gpu::Device* device = g_pD3DDevice;
    if (!device) return;
    gpu::Material material;
    material.diffuse = material.ambient = material.specular = {1, 1, 1, 1};
    material.emissive = {0, 0, 0, 0};
    material.power = 1;
    device->SetMaterial(material);
    // Device order: red and blue exchanged, the other two bytes kept.
    uint32_t c = uint32_t(colour);
    uint32_t argb = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
    device->SetRenderState(gpu::RenderState::Ambient, argb);
}

void GR_D3D_SetDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour) {
    if (!g_pD3DDevice) return;
    gpu::Light light;
    light.type = gpu::LightType::Directional;
    light.diffuse = DiffuseOf(colour);
    light.direction[0] = dx, light.direction[1] = dy, light.direction[2] = dz;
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
    light.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
    g_pD3DDevice->SetLight(uint32_t(index) % LIGHT_COUNT, light);
}

void GR_D3D_EnableLight(int32_t index, bool enable) {
    if (g_pD3DDevice) g_pD3DDevice->LightEnable(uint32_t(index) % LIGHT_COUNT, enable);
}
