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

// The graphic group's own blocks, which the group's registrar enters in
// order between the window's, the texture and text, and the sprite drawing
// blocks: the drawing and colour rows (draw_path's routine given), then the
// tile (the rooms' own, given) and surface rows (the skeleton rows follow
// them).
void RegisterDrawingRows(TRoutine drawPath);
void RegisterTileAndSurfaceRows(std::span<const BuiltinRow> tileRows);
// The texture sampler switches (texture_set_interpolation and its kin).
void F_TextureSetInterpolation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolationExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetBlending(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeatExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Enters the group's built-ins into the registry.
void Init3DFunctions();
// Enters the group's built-ins into the registry.
void InitShaderFunctions();
// Enters the group's built-ins into the registry.
void InitVertexFormatFunctions();
// Enters the group's built-ins into the registry.
void InitVertexBufferFunctions();
