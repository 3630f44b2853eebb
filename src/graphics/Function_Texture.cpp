/*
 * Answers script calls about a texture's existence, size, UVs, preloading and priority, and sets
 * one global scale. HandleArg reads the argument, and the id-only routines pass it through IdOf,
 * so a missing or foreign value reaches the graphics layer as -1. F_TextureGetUVs alone follows
 * entry addresses, and returns its numbers through CreateRealArray.
 */
#include "graphics/Function_Texture.h"

#include "base/Error.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "code/Code_Function.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/TexturesM.h"

namespace {

// A texture id for the built-ins that take only ids; -1 for anything that
// is not one (an entry address never passes for an id).
int32_t IdOf(int64_t handle) { return handle >= 0 && handle < GR_Texture_Count() ? int32_t(handle) : -1; }

// The value stays 64 bits wide so that an entry address is not cut short before IdOf or the UV
// lookup judges it.
int64_t HandleArg(int argc, RValue* args, int i) { return i < argc ? int64_t(ZZGetPtrOrInt(args, i)) : -1; }

BUILTIN_ROUTINE(F_TextureExists) { SetReal(result, GR_Texture_Exists(IdOf(HandleArg(argc, args, 0))) ? 1.0 : 0.0); }

BUILTIN_ROUTINE(F_TextureGetWidth) { SetReal(result, GR_Texture_GetWidth(IdOf(HandleArg(argc, args, 0)))); }

BUILTIN_ROUTINE(F_TextureGetHeight) { SetReal(result, GR_Texture_GetHeight(IdOf(HandleArg(argc, args, 0)))); }

BUILTIN_ROUTINE(F_TexturePreload) { GR_Texture_Preload(IdOf(HandleArg(argc, args, 0))); }

BUILTIN_ROUTINE(F_TextureSetPriority) {
    GR_Texture_SetPriority(IdOf(HandleArg(argc, args, 0)), uint32_t(ArgInt32(argc, args, 1)));
}

BUILTIN_ROUTINE(F_TextureGetUVs) {
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    int64_t handle = HandleArg(argc, args, 0);
    const TexturePageEntry* entry = GR_Texture_HandleIsId(handle) ? nullptr : GR_Texture_PageEntryFromHandle(handle);
    const GR_DeviceTexture* page = entry ? GR_Texture_Get(entry->textureId) : nullptr;
    // An id, or a page without a size, keeps the defaults, which span the whole page. A 128x64
    // entry at (64, 32) on a 256x256 page gives 0.25, 0.125, 0.75, 0.375.
    if (page && page->width > 0 && page->height > 0) {
        float kw = 1.0f / float(page->width), kh = 1.0f / float(page->height);
        uvs[0] = float(entry->sourceX) * kw;
        uvs[1] = float(entry->sourceY) * kh;
        uvs[2] = float(entry->sourceX + entry->targetWidth) * kw;
        uvs[3] = float(entry->sourceY + entry->targetHeight) * kh;
        uvs[4] = entry->targetX;
        uvs[5] = entry->targetY;
        // The share of the bounding size that the entry's source covers; a zero bound gives 0
        // instead of a division by zero.
        uvs[6] = entry->boundingWidth ? double(entry->sourceWidth) / entry->boundingWidth : 0.0;
        uvs[7] = entry->boundingHeight ? double(entry->sourceHeight) / entry->boundingHeight : 0.0;
    }
    CreateRealArray(result, 8, uvs);
}

BUILTIN_ROUTINE(F_TextureGlobalScale) {
    int32_t scale = ArgInt32(argc, args, 0);
    // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 6 & 5 is 4 and
    // is refused.
    if (scale < 1 || (scale & (scale - 1)) != 0) {
        // A scale the decoders would divide by never gets stored.
        ShowRuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)", true);
        return;
    }
    g_TextureGlobalScale = float(scale);
}

}  // namespace

void CreateRealArray(RValue& result, int count, const double* values) {
    // The old value is released before its fields are overwritten.
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    for (int i = count - 1; i >= 0; --i) {
        RValue value = RValue::Real(values[i]);
        ArraySetValue(result, value, i);
    }
}

void InitTextureFunctions() {
    Function_Add("texture_exists", F_TextureExists, 1, 1);
    Function_Add("texture_get_width", F_TextureGetWidth, 1, 1);
    Function_Add("texture_get_height", F_TextureGetHeight, 1, 1);
    Function_Add("texture_get_uvs", F_TextureGetUVs, 1, 1);
    Function_Add("texture_preload", F_TexturePreload, 1, 1);
    Function_Add("texture_set_priority", F_TextureSetPriority, 2, 1);
    Function_Add("texture_global_scale", F_TextureGlobalScale, 1, 1);
}
