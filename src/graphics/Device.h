// The graphics device.
#pragma once
#include <cstdint>

// Before a modal dialog: shows a still hidden main window and, in full
// screen, leaves full screen and resets the device.
void GR_D3D_ApplyPendingReset();

// Starts the device for the window at the size, with the header's option
// flags; false when it cannot start.
struct HostWindow;
bool GR_D3D_Init(HostWindow* window, int width, int height, uint32_t optionFlags);
// Textures are made when first used rather than at load.
extern bool g_CreateTexturesOnDemand;
// The anti-aliasing levels the display offered when the device was made.
extern int32_t g_DisplayAALevels;

// Primitive circles are drawn with 24 segments.
void GR_InitCirclePrecision();
// Opens a frame; End_Frame ends it and, when asked, presents it.
void Start_Frame();
void End_Frame(bool present);
bool GR_GetTextureInterpolation();
void GR_SetTextureInterpolation(bool linear);
// Deletes every vertex format.
void VertexFormat_FreeAll();
// Frees the device's default texture, surfaces and buffers.
void GR_Shutdown();

class RenderStateManager {
public:
    // Every render state is written to the device again at its next use.
    static void MarkAllDirty();
    // Render states back to their defaults, state stack emptied.
    static void Init();
};

// A pending window size is applied to the window and the back buffer.
void GR_ApplyWindowSize();
// Resets the device for the current window mode and size; false on failure.
bool GR_ResetDisplay();
