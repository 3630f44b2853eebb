// The drawing built-ins of state, clears, shapes, the script-built primitive,
// screen capture and pixel reading.
#include "graphics/Function_Graphic.h"

#include <cmath>

#include "base/Builtin.h"
#include "base/MemoryManager.h"
#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/GR_Device.h"
#include "graphics/Function_Colour.h"
#include "graphics/Function_Surface.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Colour.h"
#include "graphics/Graphics_Primitive.h"
#include "graphics/RenderState.h"
#include "graphics/Camera.h"
#include "graphics/Buffer_Vertex.h"
#include "graphics/VertexFormat.h"

// Shared by the whole program. PixelAt reads roomToWindow from it at each call and does without
// the conversion while that hook is null.
GraphicFunctionHooks g_GraphicFunctionHooks;

// Visible outside this unit, unlike the handler F_DrawSetBlendMode, which calls it so that both
// take the same route.
void DrawSetBlendMode(int32_t mode) { GR_SetBlendMode(mode); }

// Cuts a rectangle to the client area. A rectangle wholly outside comes back with a width or
// height of 0 or less, so the caller must test the size before using it, as F_ScreenSavePart does.
ScreenRect ClipToClient(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t clientWidth = g_DeviceState.clientWidth, clientHeight = g_DeviceState.clientHeight;
    // The size is reduced while x is still negative, and only then is x set to 0: x -10 with width
    // 100 becomes x 0 with width 90. Swapping the two steps would leave the width uncut.
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    // Runs after the left edge has been moved, since it needs the final x. In a client 640 wide, x
    // 600 with width 100 leaves 40, and x 700 leaves -60.
    if (x + width > clientWidth) width = clientWidth - x;
    if (y + height > clientHeight) height = clientHeight - y;
    return ScreenRect{x, y, width, height};
}

namespace {

// Serves as both corner sizes in the forms where the script passes none.
constexpr float kRoundRectCorner = 10.0f;

float F(int argc, RValue* args, int i) { return ArgFloat(argc, args, i); }
// Goes through a signed 32-bit value, so a script's -1 arrives as 0xFFFFFFFF.
uint32_t C(int argc, RValue* args, int i) { return uint32_t(ArgInt32(argc, args, i)); }
// ZZGetBool is not told the argument count, so the index is tested first. An argument that was
// left out reads as false.
bool B(int argc, RValue* args, int i) { return i < argc && ZZGetBool(args, i); }

// ---- Drawing state ----

void F_DrawSetColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The value is passed on whole, top byte included; the mask is applied when the colour is read
    // back.
    GR_SetColor(C(argc, args, 0));
}
void F_DrawGetColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Drops the top byte, so the script gets a plain 24-bit colour.
    SetReal(result, GR_GetColor() & 0xFFFFFFu);
}
void F_DrawSetAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetAlpha(F(argc, args, 0));
}
void F_DrawGetAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_GetAlpha());
}
void F_DrawSetBlendMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawSetBlendMode(ArgInt32(argc, args, 0));
}
void F_DrawSetBlendModeExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The two factors go through as raw numbers, with no translation from script constants here.
    GR_SetBlendFactors(C(argc, args, 0), C(argc, args, 1));
}
void F_DrawSetColourWriteEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Because B reads a missing argument as false, a channel that is left out has its writing
    // turned off.
    GR_SetColourWriteEnable(B(argc, args, 0), B(argc, args, 1), B(argc, args, 2), B(argc, args, 3));
}
void F_DrawSetAlphaTest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetAlphaTest(B(argc, args, 0));
}
void F_DrawGetAlphaTest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The state is handed to the script as the number 1 or 0.
    SetReal(result, GR_GetAlphaTest() ? 1.0 : 0.0);
}
void F_DrawSetAlphaTestRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetAlphaTestRef(C(argc, args, 0));
}
void F_DrawGetAlphaTestRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, double(GR_GetAlphaTestRef()));
}
void F_DrawSetCirclePrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetCirclePrecision(ArgInt32(argc, args, 0));
}

// ---- Clears and shapes ----

void F_DrawClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Fills the top byte so that the clear is opaque whatever the script had there: 0x0000FF
    // becomes 0xFF0000FF.
    GR_Clear(C(argc, args, 0) | 0xFF000000u);
}
void F_DrawClearAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Here the alpha comes from the script as a separate float, so the colour is passed on without
    // a forced top byte.
    GR_ClearAlpha(C(argc, args, 0), F(argc, args, 1));
}
void F_DrawPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Point(F(argc, args, 0), F(argc, args, 1));
}
void F_DrawPointColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_PointColor(F(argc, args, 0), F(argc, args, 1), C(argc, args, 2));
}
void F_DrawLine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Line(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3));
}
void F_DrawLineWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_LineWidth(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4));
}
void F_DrawLineColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Arguments 0 to 3 are the two end points, and 4 and 5 the two colours.
    GR_Draw_LineColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), C(argc, args, 4),
                      C(argc, args, 5));
}
void F_DrawLineWidthColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The width sits at 4, ahead of the colours, so their indices are one higher than in
    // F_DrawLineColour.
    GR_Draw_LineWidthColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                           C(argc, args, 5), C(argc, args, 6));
}
void F_DrawRectangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The flag comes last and goes through B, so a call without it counts as false.
    GR_Draw_Rectangle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), B(argc, args, 4));
}
void F_DrawRectangleColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Four colours take 4 to 7 and push the flag to 8.
    GR_Draw_RectangleColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), C(argc, args, 4),
                           C(argc, args, 5), C(argc, args, 6), C(argc, args, 7), B(argc, args, 8));
}
void F_DrawRoundRect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_RoundRect(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), kRoundRectCorner,
                      kRoundRectCorner, B(argc, args, 4));
}
// The outline flag of the extended form is any real above 0, not the bool
// getter's above 0.5.
void F_DrawRoundRectExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Corner sizes come from arguments 4 and 5. A flag of 0.3 counts as set here, while the same
    // value given to F_DrawRoundRect does not.
    GR_Draw_RoundRect(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                      F(argc, args, 5), ArgReal(argc, args, 6) > 0.0);
}
void F_DrawRoundRectColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_RoundRectColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), kRoundRectCorner,
                           kRoundRectCorner, C(argc, args, 4), C(argc, args, 5), B(argc, args, 6));
}
void F_DrawRoundRectColourExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // This form reads its flag through B again, so the above-0 rule of F_DrawRoundRectExt does not
    // hold here. Two corner sizes at 4 and 5 move the colours to 6 and 7.
    GR_Draw_RoundRectColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                           F(argc, args, 5), C(argc, args, 6), C(argc, args, 7), B(argc, args, 8));
}
void F_DrawTriangle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Arguments 0 to 5 are three x, y pairs, one for each corner.
    GR_Draw_Triangle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                     F(argc, args, 5), B(argc, args, 6));
}
void F_DrawTriangleColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Three colours follow the three corner pairs, which puts the flag at 9.
    GR_Draw_TriangleColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                          F(argc, args, 5), C(argc, args, 6), C(argc, args, 7), C(argc, args, 8), B(argc, args, 9));
}
void F_DrawCircle(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Circle(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), B(argc, args, 3));
}
void F_DrawCircleColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Centre and radius take 0 to 2, then come two colours and the flag.
    GR_Draw_CircleColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), C(argc, args, 3), C(argc, args, 4),
                        B(argc, args, 5));
}
void F_DrawEllipse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Ellipse(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), B(argc, args, 4));
}
void F_DrawEllipseColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_EllipseColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), C(argc, args, 4),
                         C(argc, args, 5), B(argc, args, 6));
}
void F_DrawArrow(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Arrow(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4));
}
void F_DrawButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Draw_Button(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), B(argc, args, 4));
}
void F_DrawHealthbar(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Kept in locals because each colour is used twice below: once as itself and once in the
    // blend.
    uint32_t minimum = C(argc, args, 6), maximum = C(argc, args, 7);
    // The script gives just the two end colours; the middle one is an even blend of them, placed
    // between the two in the call. Argument 8 is read as an integer, unlike the two flags after
    // it.
    GR_Draw_Healthbar(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                      C(argc, args, 5), minimum, GR_MergeColor(minimum, maximum, 0.5f), maximum,
                      ArgInt32(argc, args, 8), B(argc, args, 9), B(argc, args, 10));
}

// ---- The script-built primitive ----

void F_DrawPrimitiveBegin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The -1 stands for no texture. A script is expected to call begin, then the vertex calls,
    // then end; these handlers keep nothing in between, so the primitive lives wholly behind the
    // GR_Primitive functions.
    GR_Primitive_Begin(ArgInt32(argc, args, 0), -1);
}
void F_DrawPrimitiveBeginTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A texture can arrive as a pointer or as an integer, so it is read by the getter that takes
    // both and widened to 64 bits. That getter is not told the argument count, hence the test;
    // without argument 1 this acts like F_DrawPrimitiveBegin.
    GR_Primitive_Begin(ArgInt32(argc, args, 0), argc > 1 ? int64_t(ZZGetPtrOrInt(args, 1)) : -1);
}
void F_DrawPrimitiveEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Primitive_End();
}
void F_DrawVertex(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Primitive_Vertex(F(argc, args, 0), F(argc, args, 1));
}
void F_DrawVertexColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The colour is an integer but the alpha after it is a float, so the two need different
    // getters.
    GR_Primitive_VertexColor(F(argc, args, 0), F(argc, args, 1), C(argc, args, 2), F(argc, args, 3));
}
void F_DrawVertexTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Primitive_VertexTexture(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3));
}
void F_DrawVertexTextureColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Position takes 0 and 1, texture coordinates 2 and 3, then colour and alpha.
    GR_Primitive_VertexTextureColor(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2), F(argc, args, 3),
                                    C(argc, args, 4), F(argc, args, 5));
}

// ---- Screen capture and pixel reading ----

// Writes a rectangle of the current target as an opaque PNG file.
void SaveScreenRect(const char* fileName, int x, int y, int width, int height) {
    // Passed by address, so the read may change them. The steps after it must use these values and
    // not width and height, because they describe the block that came back.
    int readWidth = width, readHeight = height;
    uint8_t* pixels = GR_D3D_GetBackBufferPixels(g_DeviceState.clientWidth, g_DeviceState.clientHeight, x, y,
                                                 &readWidth, &readHeight);
    // A failed read ends the call with no file written and no report.
    if (!pixels) return;
    // Works in place on the block just read; without it the target's own alpha would end up in the
    // picture.
    Image_SetOpaque(pixels, readWidth, readHeight);
    // Also in place: red and blue trade places before the pixels go to the PNG writer.
    Image_SwapRedBlue(pixels, readWidth, readHeight);
    write_png_file(fileName, pixels, readWidth, readHeight);
    // The block belongs to this function once the read succeeds, and this is the one exit that
    // holds it. A new early return above would have to free it as well.
    MEM_FREE(pixels);
}

void F_ScreenSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Takes the same route as a capture asked for by other code, so both give the same picture.
    Command_SaveScreen(ArgString(argc, args, 0));
}

void F_ScreenSavePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The file name is argument 0, so the rectangle starts at 1. Clipping makes a partly visible
    // rectangle save its visible part.
    ScreenRect r = ClipToClient(ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), ArgInt32(argc, args, 3),
                                ArgInt32(argc, args, 4));
    // Catches the 0 or negative sizes ClipToClient gives for a rectangle outside the client area;
    // no file is written then.
    if (r.width < 1 || r.height < 1) return;
    SaveScreenRect(ArgString(argc, args, 0), r.x, r.y, r.width, r.height);
}

uint32_t PixelAt(int argc, RValue* args) {
    float x = F(argc, args, 0), y = F(argc, args, 1);
    // Rounded to the nearest pixel, with halves going away from zero: 2.5 reads pixel 3. These
    // values stand when no hook is set, which treats room and window positions as the same.
    int32_t windowX = int32_t(std::lround(x)), windowY = int32_t(std::lround(y));
    // The hook is given the current view and the unrounded position, so the conversion does not
    // start from values that have lost their fraction.
    if (g_GraphicFunctionHooks.roomToWindow) g_GraphicFunctionHooks.roomToWindow(g_ViewCurrent, x, y, windowX, windowY);
    return GR_GetScreenPixel(windowX, windowY);
}

void F_DrawGetPixelExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Returns all 32 bits. The value is unsigned, so a pixel of 0xFF0000FF reaches the script as
    // 4278190335 and not as a negative number.
    SetReal(result, double(PixelAt(argc, args)));
}
void F_DrawGetPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Same read with the top byte removed: 0xFF0000FF gives 255.
    SetReal(result, double(PixelAt(argc, args) & 0xFFFFFFu));
}

}  // namespace

void Command_SaveScreen(const char* fileName) {
    // The rectangle is the client area itself, so it does not go through ClipToClient.
    SaveScreenRect(fileName, 0, 0, g_DeviceState.clientWidth, g_DeviceState.clientHeight);
}

// The texture sampler switches.
void F_TextureSetInterpolation(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // This and the four handlers after it stand outside the unnamed namespace, so other units can
    // link to them.
    GR_SetTextureInterpolation(B(argc, args, 0));
}
void F_TextureSetInterpolationExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The stage number comes first and moves the switch to argument 1; the plain form has the
    // switch at 0.
    GR_SetTextureInterpolationStage(ArgInt32(argc, args, 0), B(argc, args, 1));
}
void F_TextureSetBlending(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetTextureBlending(B(argc, args, 0));
}
void F_TextureSetRepeat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_SetTextureRepeat(B(argc, args, 0));
}
void F_TextureSetRepeatExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Same layout as the interpolation form: stage at 0, switch at 1.
    GR_SetTextureRepeatStage(ArgInt32(argc, args, 0), B(argc, args, 1));
}

// Gives the table that binds script names to the handlers above. Both spellings of a colour name
// point at one handler, so a change to a handler reaches both, but a change to an argument count
// has to be made in both rows.
std::span<const BuiltinRow> GraphicBuiltinRows() {
    // Static, since the span returned refers to this array after the call ends. The count in a row
    // must cover the highest index its handler reads: draw_healthbar reads 0 to 10 and so has 11.
    static const BuiltinRow rows[] = {
        {"screen_save", F_ScreenSave, 1, 1},
        {"screen_save_part", F_ScreenSavePart, 5, 1},
        {"draw_getpixel", F_DrawGetPixel, 2, 1},
        {"draw_getpixel_ext", F_DrawGetPixelExt, 2, 1},
        {"draw_set_color", F_DrawSetColour, 1, 1},
        {"draw_set_colour", F_DrawSetColour, 1, 1},
        {"draw_set_alpha", F_DrawSetAlpha, 1, 1},
        {"draw_get_color", F_DrawGetColour, 0, 1},
        {"draw_get_colour", F_DrawGetColour, 0, 1},
        {"draw_get_alpha", F_DrawGetAlpha, 0, 1},
        {"draw_set_blend_mode", F_DrawSetBlendMode, 1, 1},
        {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2, 1},
        {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4, 1},
        {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4, 1},
        {"draw_set_alpha_test", F_DrawSetAlphaTest, 1, 1},
        {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRef, 1, 1},
        {"draw_get_alpha_test", F_DrawGetAlphaTest, 0, 1},
        {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRef, 0, 1},
        {"draw_clear", F_DrawClear, 1, 1},
        {"draw_clear_alpha", F_DrawClearAlpha, 2, 1},
        {"draw_point", F_DrawPoint, 2, 1},
        {"draw_line", F_DrawLine, 4, 1},
        {"draw_line_width", F_DrawLineWidth, 5, 1},
        {"draw_rectangle", F_DrawRectangle, 5, 1},
        {"draw_roundrect", F_DrawRoundRect, 5, 1},
        {"draw_roundrect_ext", F_DrawRoundRectExt, 7, 1},
        {"draw_triangle", F_DrawTriangle, 7, 1},
        {"draw_circle", F_DrawCircle, 4, 1},
        {"draw_ellipse", F_DrawEllipse, 5, 1},
        {"draw_arrow", F_DrawArrow, 5, 1},
        {"draw_button", F_DrawButton, 5, 1},
        {"draw_healthbar", F_DrawHealthbar, 11, 1},
        {"draw_point_color", F_DrawPointColour, 3, 1},
        {"draw_point_colour", F_DrawPointColour, 3, 1},
        {"draw_line_color", F_DrawLineColour, 6, 1},
        {"draw_line_colour", F_DrawLineColour, 6, 1},
        {"draw_line_width_color", F_DrawLineWidthColour, 7, 1},
        {"draw_line_width_colour", F_DrawLineWidthColour, 7, 1},
        {"draw_rectangle_color", F_DrawRectangleColour, 9, 1},
        {"draw_rectangle_colour", F_DrawRectangleColour, 9, 1},
        {"draw_roundrect_color", F_DrawRoundRectColour, 7, 1},
        {"draw_roundrect_colour", F_DrawRoundRectColour, 7, 1},
        {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9, 1},
        {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9, 1},
        {"draw_triangle_color", F_DrawTriangleColour, 10, 1},
        {"draw_triangle_colour", F_DrawTriangleColour, 10, 1},
        {"draw_circle_color", F_DrawCircleColour, 6, 1},
        {"draw_circle_colour", F_DrawCircleColour, 6, 1},
        {"draw_ellipse_color", F_DrawEllipseColour, 7, 1},
        {"draw_ellipse_colour", F_DrawEllipseColour, 7, 1},
        {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1, 1},
        {"draw_primitive_begin", F_DrawPrimitiveBegin, 1, 1},
        {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, 1},
        {"draw_primitive_end", F_DrawPrimitiveEnd, 0, 1},
        {"draw_vertex", F_DrawVertex, 2, 1},
        {"draw_vertex_color", F_DrawVertexColour, 4, 1},
        {"draw_vertex_colour", F_DrawVertexColour, 4, 1},
        {"draw_vertex_texture", F_DrawVertexTexture, 4, 1},
        {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6, 1},
        {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, 1},
        {"texture_set_interpolation", F_TextureSetInterpolation, 1, 1},
        {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2, 1},
        {"texture_set_blending", F_TextureSetBlending, 1, 1},
        {"texture_set_repeat", F_TextureSetRepeat, 1, 1},
        {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2, 1},
    };
    return rows;
}
