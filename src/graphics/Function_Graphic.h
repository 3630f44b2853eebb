// Built-in groups of drawing, 3D, shaders, vertex formats and vertex buffers.
#pragma once
#include <cstdint>

// The window's room-to-window mapping (draw_getpixel); the application
// installs it.
struct GraphicFunctionHooks {
    // Room position to window pixel through a view's slot; only rounds when
    // the slot is free or its view has no size.
    void (*roomToWindow)(int32_t view, float roomX, float roomY, int32_t& windowX, int32_t& windowY) = nullptr;
};
extern GraphicFunctionHooks g_GraphicFunctionHooks;

// A rectangle of the window's client area (screen_save_part): a negative
// corner shortens the size, and what lies past the client size is cut off.
struct ScreenRect {
    int32_t x, y, width, height;
};
ScreenRect ClipToClient(int32_t x, int32_t y, int32_t width, int32_t height);

// Typed entry of draw_set_blend_mode for compiled scripts.
void DrawSetBlendMode(int32_t mode);

// Enters the graphic group's 300 built-ins into the registry, in order.
void InitGraphicFunctions();
// Enters the group's built-ins into the registry.
void Init3DFunctions();
// Enters the group's built-ins into the registry.
void InitShaderFunctions();
// Enters the group's built-ins into the registry.
void InitVertexFormatFunctions();
// Enters the group's built-ins into the registry.
void InitVertexBufferFunctions();
