/*
 * Connects the surface built-ins to the GR_Surface and GR_D3D calls: making, resizing and freeing
 * surfaces, choosing the render target, drawing, saving, reading pixels and copying. Scripts name
 * surfaces by id; pixel reads and copies first turn that id into a device texture record. Drawing,
 * saving, reading and copying report an id that names no surface and then do nothing. The
 * application surface is special: a resize of it is only noted as pending in shared state. Buffers
 * from pixel reads belong to the caller here and are freed after use.
 */
#include "graphics/Function_Surface.h"

#include "base/Error.h"
#include "base/LayerHooks.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/BuiltinTables.h"
#include "graphics/DrawColour.h"
#include "graphics/GR_Surface.h"
#include "graphics/GR_ReadBack.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/RenderState.h"
#include "graphics/RoomExtent.h"

namespace {

// No tint, for the plain forms that take no colour argument.
constexpr uint32_t kWhite = 0xFFFFFF;
// Largest width or height, in pixels, that surface_resize accepts.
constexpr int32_t kLargestSide = 8192;

// Brings the global draw alpha from 0 to 255 down to 0 to 1, for the plain forms that take no
// alpha argument.
float CurrentAlpha() { return float(g_DrawAlpha) / 255.0f; }

// False, after the report, for an id that names no surface.
bool CheckSurface(int32_t id) {
    // A true result is what lets the caller go on; on false the error is already out, so callers
    // just return.
    if (GR_Surface_Exists(id)) return true;
    ShowRuntimeError("Trying to use non-existing surface.", false);
    return false;
}

// Two steps: the surface id gives its texture id, and that gives the device record which pixel
// reads and copies work on.
GR_DeviceTexture* RecordOf(int32_t id) { return GR_Texture_Get(GR_Surface_GetTexture(id)); }

// Reads a rectangle of a surface and writes it as a PNG file; nothing when
// the read fails.
void SaveRectangle(int32_t id, const char* fileName, int x, int y, int width, int height) {
    // The buffer is allocated for this call and must be released with MEM_FREE on every path once
    // it is not null.
    uint8_t* pixels = GR_D3D_GetSurfacePixels(RecordOf(id), x, y, width, height);
    if (!pixels) return;
    // The surface's bytes come blue first, while the PNG file wants red first; without the swap
    // red and blue would trade places in the file.
    Image_SwapRedBlue(pixels, width, height);
    write_png_file(fileName, pixels, width, height);
    MEM_FREE(pixels);
}

// The pixel as alpha << 24 | blue << 16 | green << 8 | red; 0 when nothing
// can be read.
double PixelOf(int32_t id, int x, int y) {
    // Reads a rectangle of a single pixel, so each call is a full read back from the device; a
    // script looping over many pixels pays for that each time.
    uint8_t* pixel = GR_D3D_GetSurfacePixels(RecordOf(id), x, y, 1, 1);
    if (!pixel) return 0;
    // The bytes lie in the order blue, green, red, alpha. Bytes 10, 20, 30, FF (hex) give
    // FF102030. The casts to uint32_t keep the shift by 24 out of the sign bit, and a double holds
    // the full 32-bit value exactly.
    uint32_t value = uint32_t(pixel[3]) << 24 | uint32_t(pixel[0]) << 16 | uint32_t(pixel[1]) << 8 | pixel[2];
    MEM_FREE(pixel);
    return double(value);
}

// The destination is made the render target for the copy and the render states are saved around
// it. The steps are undone in reverse order, so each push needs its pop and each set target its
// reset. Both ids must have been checked by the caller.
void Copy(int32_t destination, int x, int y, int32_t source, int sourceX, int sourceY, int width, int height) {
    GR_Surface_SetTarget(0, destination);
    RenderStateManager::PushStates();
    GR_D3D_CopySurfaceRect(RecordOf(destination), x, y, RecordOf(source), sourceX, sourceY, width, height);
    RenderStateManager::PopStates();
    GR_Surface_ResetTarget();
}

// The area tiled surfaces cover: the whole current room.
void RoomArea(float* width, float* height) {
    *width = *height = 0.0f;
    // Both sizes were set to 0 first, so they are defined even if this call leaves them alone.
    CurrentRoomSize(*width, *height);
}

// The debugger's tag for a surface made at the size asked for.
int32_t TagCreated(int32_t width, int32_t height, int32_t id) {
    // Hands the id straight back, so the creating built-ins can tag and return in one expression.
    // The surface is made while the arguments are evaluated, so the tag carries the id that was
    // really given.
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_SURFACE, "Create %ix%i surface (id %i)", width, height, id);
    return id;
}

// The new id is the result, whatever the create call gives; the size is not checked here, unlike
// in surface_resize.
void F_SurfaceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t width = ArgInt32(argc, args, 0), height = ArgInt32(argc, args, 1);
    SetReal(result, TagCreated(width, height, GR_Surface_Create(width, height, -1)));
}

// As surface_create, with the script's third argument handed on as the last one of the create
// call.
void F_SurfaceCreateSpecial(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t width = ArgInt32(argc, args, 0), height = ArgInt32(argc, args, 1);
    SetReal(result, TagCreated(width, height, GR_Surface_CreateSpecial(width, height, -1, ArgInt32(argc, args, 2))));
}

// Kept under its name so that a call gives a clear error and -1 instead of an unknown function.
void F_SurfaceCreateExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ShowRuntimeError("surface_create_ext() not supported", false);
    SetReal(result, -1);
}

void F_SurfaceResize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0), width = ArgInt32(argc, args, 1), height = ArgInt32(argc, args, 2);
    // Both sides must be 1 to 8192. This test comes first, so a bad size is reported even when the
    // id is bad too.
    if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide) {
        ShowRuntimeError("Invalid surface dimensions", false);
        return;
    }
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_SURFACE, "Resize surface to %ix%i (id %i)", width, height, id);
    // The application surface is not resized on the spot: the size is stored with a pending flag,
    // and the script gets 1 at once. This branch comes before the existence test, so the request
    // is kept even while that surface does not exist.
    if (id == g_ApplicationSurface.id) {
        g_ApplicationSurface.pendingWidth = width;
        g_ApplicationSurface.pendingHeight = height;
        g_ApplicationSurface.pendingResize = true;
        SetReal(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        ShowRuntimeError("Surface does not exist", false);
        return;
    }
    // A result is set only on success; the failing paths leave it as it came in.
    if (GR_Surface_Resize(id, width, height)) SetReal(result, 1);
}

// Asks without reporting, so scripts can test an id before using it.
void F_SurfaceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_Exists(ArgInt32(argc, args, 0)) ? 1 : 0);
}

void F_SurfaceFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t id = ArgInt32(argc, args, 0);
    // Tagged before the free, and also for an id that names no surface.
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_SURFACE, "Free surface (id %i)", id);
    GR_Surface_Free(id, false);
}

// The id goes to the lookup unchecked, so no error is reported here for a bad one.
void F_SurfaceGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_GetWidth(ArgInt32(argc, args, 0)));
}

void F_SurfaceGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_GetHeight(ArgInt32(argc, args, 0)));
}

// Gives the texture id wrapped as a pointer value rather than a real, or the real -1 when the
// surface does not exist.
void F_SurfaceGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (!GR_Surface_Exists(id)) {
        SetReal(result, -1);
        return;
    }
    // The result is overwritten as a whole below, so whatever it holds has to be released first.
    FreeRValue(result);
    result = RValue::Ptr(reinterpret_cast<void*>(intptr_t(GR_Surface_GetTexture(id))));
}

// Uses target slot 0; the result is 1 when the target was set and 0 when not, so a script can
// notice a failure.
void F_SurfaceSetTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_SetTarget(0, ArgInt32(argc, args, 0)) ? 1 : 0);
}

// The slot comes first and the surface id second, so the id is argument 1 here and not argument 0.
void F_SurfaceSetTargetExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_SetTarget(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1)) ? 1 : 0);
}

// Gives 0 when the reset call reports failure.
void F_SurfaceResetTarget(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Surface_ResetTarget() ? 1 : 0);
}

// The simplest form: only a position, with no scale, colour or alpha passed on.
void F_DrawSurface(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id)) GR_Surface_Draw(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2));
}

// After the position come two scales, the angle, the colour at argument 6 and the alpha at 7.
void F_DrawSurfaceExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawExt(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                           ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgUint32(argc, args, 6),
                           ArgFloat(argc, args, 7));
}

// Arguments 1 to 6 are read as in the _ext form; scale 1, white and the current draw alpha take
// the place of its arguments 7 to 10.
void F_DrawSurfacePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawPart(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                            ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6), 1, 1, kWhite,
                            CurrentAlpha());
}

void F_DrawSurfacePartExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawPart(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                            ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6),
                            ArgFloat(argc, args, 7), ArgFloat(argc, args, 8), ArgUint32(argc, args, 9),
                            ArgFloat(argc, args, 10));
}

// Nine numbers at arguments 1 to 9, then the four corner colours at 10 to 13 and the alpha at 14:
// the same layout as draw_sprite_general, shifted down by one because there is no subimage.
void F_DrawSurfaceGeneral(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawGeneral(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                               ArgFloat(argc, args, 4), ArgFloat(argc, args, 5), ArgFloat(argc, args, 6),
                               ArgFloat(argc, args, 7), ArgFloat(argc, args, 8), ArgFloat(argc, args, 9),
                               ArgUint32(argc, args, 10), ArgUint32(argc, args, 11), ArgUint32(argc, args, 12),
                               ArgUint32(argc, args, 13), ArgFloat(argc, args, 14));
}

// Position and size come from arguments 1 to 4; colour and alpha are the defaults, which the _ext
// form reads from 5 and 6.
void F_DrawSurfaceStretched(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawStretched(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                                 ArgFloat(argc, args, 4), kWhite, CurrentAlpha());
}

void F_DrawSurfaceStretchedExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id))
        GR_Surface_DrawStretched(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                                 ArgFloat(argc, args, 4), ArgUint32(argc, args, 5), ArgFloat(argc, args, 6));
}

// Repeats the surface in both directions over the room, from 0, 0 to the room's size, at scale 1.
void F_DrawSurfaceTiled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (!CheckSurface(id)) return;
    float width, height;
    RoomArea(&width, &height);
    GR_Surface_DrawTiled(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), 1, 1, true, true, 0, 0, width, height,
                         kWhite, CurrentAlpha());
}

// As draw_surface_tiled, with the scales at arguments 3 and 4, the colour at 5 and the alpha at 6.
void F_DrawSurfaceTiledExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (!CheckSurface(id)) return;
    float width, height;
    RoomArea(&width, &height);
    GR_Surface_DrawTiled(id, ArgFloat(argc, args, 1), ArgFloat(argc, args, 2), ArgFloat(argc, args, 3),
                         ArgFloat(argc, args, 4), true, true, 0, 0, width, height, ArgUint32(argc, args, 5),
                         ArgFloat(argc, args, 6));
}

void F_SurfaceSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    const char* fileName = ArgString(argc, args, 1);
    // The id is checked before the size is asked for, as the rectangle is the whole surface.
    if (CheckSurface(id)) SaveRectangle(id, fileName, 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

// Arguments 2 to 5 are the x, y, width and height of the rectangle, passed on to the read without
// clipping here.
void F_SurfaceSavePart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    const char* fileName = ArgString(argc, args, 1);
    if (CheckSurface(id))
        SaveRectangle(id, fileName, ArgInt32(argc, args, 2), ArgInt32(argc, args, 3), ArgInt32(argc, args, 4),
                      ArgInt32(argc, args, 5));
}

// Keeps the alpha in the top 8 bits. A bad id reports an error and leaves the result untouched.
void F_SurfaceGetPixelExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    if (CheckSurface(id)) SetReal(result, PixelOf(id, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)));
}

void F_SurfaceGetPixel(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t id = ArgInt32(argc, args, 0);
    // Same read with the alpha masked off: FF102030 (hex) becomes 102030, which is 1056816. The
    // value goes back to an integer first, because a double cannot be masked.
    if (CheckSurface(id))
        SetReal(result, double(uint32_t(PixelOf(id, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2))) & 0xFFFFFF));
}

void F_SurfaceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t destination = ArgInt32(argc, args, 0), source = ArgInt32(argc, args, 3);
    // Both ids are checked before Copy touches the render target. If the destination is bad, only
    // that is reported, as the second test is then skipped.
    if (!CheckSurface(destination) || !CheckSurface(source)) return;
    // The whole source, from its corner 0, 0 and at its full size.
    Copy(destination, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), source, 0, 0, GR_Surface_GetWidth(source),
         GR_Surface_GetHeight(source));
}

void F_SurfaceCopyPart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t destination = ArgInt32(argc, args, 0), source = ArgInt32(argc, args, 3);
    if (!CheckSurface(destination) || !CheckSurface(source)) return;
    // The source corner is at arguments 4 and 5 and the size at 6 and 7; the size is used for both
    // sides, so a copy never scales.
    Copy(destination, ArgInt32(argc, args, 1), ArgInt32(argc, args, 2), source, ArgInt32(argc, args, 4),
         ArgInt32(argc, args, 5), ArgInt32(argc, args, 6), ArgInt32(argc, args, 7));
}

// Only stores a global switch; a call without arguments turns it off.
void F_ShaderEnableCornerId(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_CornerIdFlag = argc > 0 && ZZGetBool(args, 0);
}

}  // namespace

// Typed forms of surface_set_target and surface_reset_target, on slot 0. Each successful set
// should be paired with a reset.
bool SurfaceSetTarget(int32_t id) { return GR_Surface_SetTarget(0, id); }
void SurfaceResetTarget() { GR_Surface_ResetTarget(); }

// Lists the built-ins for the registry; the span stays valid after the return because the table is
// static.
std::span<const BuiltinRow> SurfaceBuiltinRows() {
    // Each row holds the name, the routine and the argument count. The count has to cover the
    // highest index the routine reads: draw_surface_general reads up to index 14 and has 15.
    static const BuiltinRow rows[] = {
        {"shader_enable_corner_id", F_ShaderEnableCornerId, 1, 1},
        {"surface_create", F_SurfaceCreate, 2, 1},
        {"surface_create_ext", F_SurfaceCreateExt, 3, 1},
        {"surface_create_special", F_SurfaceCreateSpecial, 3, 1},
        {"surface_resize", F_SurfaceResize, 3, 1},
        {"surface_free", F_SurfaceFree, 1, 1},
        {"surface_exists", F_SurfaceExists, 1, 1},
        {"surface_get_width", F_SurfaceGetWidth, 1, 1},
        {"surface_get_height", F_SurfaceGetHeight, 1, 1},
        {"surface_get_texture", F_SurfaceGetTexture, 1, 1},
        {"surface_set_target", F_SurfaceSetTarget, 1, 1},
        {"surface_set_target_ext", F_SurfaceSetTargetExt, 2, 1},
        {"surface_reset_target", F_SurfaceResetTarget, 0, 1},
        {"draw_surface", F_DrawSurface, 3, 1},
        {"draw_surface_ext", F_DrawSurfaceExt, 8, 1},
        {"draw_surface_stretched", F_DrawSurfaceStretched, 5, 1},
        {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7, 1},
        {"draw_surface_part", F_DrawSurfacePart, 7, 1},
        {"draw_surface_part_ext", F_DrawSurfacePartExt, 11, 1},
        {"draw_surface_general", F_DrawSurfaceGeneral, 15, 1},
        {"draw_surface_tiled", F_DrawSurfaceTiled, 3, 1},
        {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7, 1},
        {"surface_save", F_SurfaceSave, 2, 1},
        {"surface_save_part", F_SurfaceSavePart, 6, 1},
        {"surface_getpixel", F_SurfaceGetPixel, 3, 1},
        {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3, 1},
        {"surface_copy", F_SurfaceCopy, 4, 1},
        {"surface_copy_part", F_SurfaceCopyPart, 8, 1},
    };
    return rows;
}
