// Built-in groups of drawing, 3D, shaders, vertex formats and vertex buffers.
#pragma once
#include <cstdint>
#include <span>

#include "base/Builtin.h"

// The window's room-to-window mapping; the application installs it.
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

// screen_save: the whole client area as a PNG file.
void Command_SaveScreen(const char* fileName);

// Typed entry of draw_set_blend_mode for compiled scripts.
void DrawSetBlendMode(int32_t mode);

// The texture sampler switches (texture_set_interpolation and its kin).
void F_TextureSetInterpolation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolationExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetBlending(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeatExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets the 3D state a new game starts with (for version 2: white, identity matrices).
void Graphics3D_PrepareForGame();
