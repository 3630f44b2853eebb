// Lights: one ambient colour and eight lights, directional or point, kept
// in a table that shader uniforms are filled from and sent to the device as
// fixed-function lights, material and ambient colour.
#pragma once
#include <cstdint>

constexpr int LIGHT_COUNT = 8;
constexpr uint32_t LIGHT_DIRECTIONAL = 0;
constexpr uint32_t LIGHT_POINT = 1;

// Each array runs over the eight lights back to back, so that it goes to a
// shader as eight four-vectors.
struct LightTable {
    uint32_t kind[LIGHT_COUNT];
    float direction[LIGHT_COUNT][4];      // towards the light, w 1; zero for point lights
    float positionRange[LIGHT_COUNT][4];  // x, y, z, range; zero for directional lights
    float colour[LIGHT_COUNT][4];         // red, green, blue, 1
    float enabled[LIGHT_COUNT];           // 1.0 or 0.0
};
// The lighting a game set up, and what the device was last sent of it, so
// that a device reset can send it again.
struct LightRun {
    LightTable table = {};
    int32_t ambientColour = -1;  // the script colour last given to the ambient built-in
    bool enabled = false;
    bool ambientSent = false;
    bool sent[LIGHT_COUNT] = {};
    float sentDirection[LIGHT_COUNT][3] = {};
    uint32_t sentColour[LIGHT_COUNT] = {};
};
extern LightRun g_Light;

// The definitions; false (nothing changed) for an index outside 0..7.
bool Light_DefineDirection(int32_t index, float dx, float dy, float dz, int32_t colour);
bool Light_DefinePoint(int32_t index, float x, float y, float z, float range, int32_t colour);
bool Light_Enable(int32_t index, bool enable);
void Light_DefineAmbient(int32_t colour);
void Light_SetLighting(bool on);
// Everything defined so far to the device again (after a reset).
void Light_Resend();
// Back to the state at start (the run's end).
void Light_Reset();

// Device side (the index taken modulo 8).
void GR_D3D_SetAmbientLight(int32_t colour);
void GR_D3D_SetDirectionalLight(int32_t index, float dx, float dy, float dz, uint32_t colour);
void GR_D3D_SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour);
void GR_D3D_EnableLight(int32_t index, bool enable);
