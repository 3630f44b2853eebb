/*
 * Serves the texture, UV and text built-ins: arguments arrive as an RValue array, are unpacked by
 * small helpers, and go on to the GR_Texture and GR_Text routines or to sprite, background and
 * font data. A texture handle travels as one 64-bit number that is either a texture id or the
 * address of a page entry; the UV routines take both, while the size, existence, preload and
 * priority routines narrow it to an id first. Font and alignment are not passed to the draw and
 * measure calls, so a script sets them beforehand. Text arguments become temporary allocator
 * blocks that live for one such call. The table at the end ties script names to these functions.
 */
#include "sprite/Function_Texture.h"

#include <cmath>
#include <cstring>

#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/Text.h"
#include "code/Code_Function.h"
#include "sprite/BuiltinTables.h"
#include "sprite/Font_Draw.h"
#include "graphics/Function_Graphic.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/GR_DeviceTextures.h"
#include "sprite/Background_Main.h"
#include "sprite/Font_Class.h"
#include "sprite/Font_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/SpriteHooks.h"
#include "sprite/Sprite_Main.h"

namespace {

// The size text buffers start at before they shrink to their text.
constexpr int kTextStartSize = 1024;

// A texture id for the built-ins that take only ids; -1 for anything that
// is not one (an entry address never passes for an id).
int32_t IdOf(int64_t handle) { return handle >= 0 && handle < GR_Texture_Count() ? int32_t(handle) : -1; }

// Kept at 64 bits so that an entry address survives whole; a missing argument reads as -1, which
// IdOf also gives for a non-id.
int64_t HandleArg(int argc, RValue* args, int i) { return i < argc ? int64_t(ZZGetPtrOrInt(args, i)) : -1; }

// The old value is released before its fields are overwritten, or what it held would be lost. Ids
// and entry addresses share the pointer field, so the kind alone does not tell which of the two a
// script holds.
void SetHandle(RValue& result, int64_t handle) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_PTR;
    result.ptr = reinterpret_cast<void*>(static_cast<intptr_t>(handle));
}

// The UVs of a handle: those of a page entry the runtime handed out, else
// the whole texture.
void SetUVs(RValue& result, int64_t handle, int count) {
    // Defaults for a plain id or an unresolved handle: left, top, right, bottom of the whole
    // texture, then zero offsets and full-size ratios.
    double uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TexturePageEntry* entry = GR_Texture_HandleIsId(handle) ? nullptr : GR_Texture_PageEntryFromHandle(handle);
    const GR_DeviceTexture* page = entry ? GR_Texture_Get(entry->textureId) : nullptr;
    // The size test keeps the reciprocals below from dividing by zero; an entry whose page is
    // missing or empty falls back to the defaults.
    if (page && page->width > 0 && page->height > 0) {
        // On a page 1024 wide, an entry with sourceX 256 and targetWidth 128 gets a left edge of
        // 256/1024 = 0.25 and a right edge of 384/1024 = 0.375.
        float kw = 1.0f / float(page->width), kh = 1.0f / float(page->height);
        uvs[0] = float(entry->sourceX) * kw;
        uvs[1] = float(entry->sourceY) * kh;
        uvs[2] = float(entry->sourceX + entry->targetWidth) * kw;
        uvs[3] = float(entry->sourceY + entry->targetHeight) * kh;
        // The offsets stay in pixels, unlike the four edges before them, which are fractions of
        // the page.
        uvs[4] = entry->targetX;
        uvs[5] = entry->targetY;
        // Share of the bounding size the entry covers: sourceWidth 60 in a boundingWidth of 80
        // gives 0.75. A zero bounding size gives 0 instead of a division by zero.
        uvs[6] = entry->boundingWidth ? double(entry->sourceWidth) / entry->boundingWidth : 0.0;
        uvs[7] = entry->boundingHeight ? double(entry->sourceHeight) / entry->boundingHeight : 0.0;
    }
    // A count of 4 hands out just the edges, 8 adds offsets and ratios; more than 8 would read
    // past the array.
    CreateRealArray(result, count, uvs);
}

// A negative subimage names the calling instance's frame, rounded down.
int32_t FrameArg(CInstance* self, int argc, RValue* args, int i) {
    // An instance frame of 2.75 gives 2. Without a calling instance a negative number is passed on
    // as it is, so the texture lookup has to cope with it.
    int32_t frame = ArgInt32(argc, args, i);
    if (frame < 0 && self) frame = int32_t(std::floor(InstanceFrame(self)));
    return frame;
}

// ---- Texture text of drawn values: copies freed after use ----

struct DrawnText {
    // Takes a value of any kind, and a missing argument as a default RValue. Used as a temporary
    // inside a call, it frees its block only at the end of the full expression, so the pointer
    // holds until the draw returns. Copying is deleted because two owners would free the same
    // block.
    char* text;
    explicit DrawnText(int argc, RValue* args, int i) : text(ValueToText(i < argc ? args[i] : RValue{}, kTextStartSize)) {}
    ~DrawnText() { MEM_FREE(text); }
    DrawnText(const DrawnText&) = delete;
    DrawnText& operator=(const DrawnText&) = delete;
};

// The measuring counterpart of DrawnText: it duplicates the string argument instead of converting
// a value of any kind. Callers go through get(), which turns a null block into an empty string.
struct MeasuredText {
    char* text;
    explicit MeasuredText(int argc, RValue* args, int i) : text(DuplicateString(ArgString(argc, args, i))) {}
    ~MeasuredText() { MEM_FREE(text); }
    MeasuredText(const MeasuredText&) = delete;
    MeasuredText& operator=(const MeasuredText&) = delete;
    const char* get() const { return text ? text : ""; }
};

}  // namespace

// ---- Textures ----

void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A missing sprite leaves the result untouched, while the two unsupported types also set it to
    // -1. The type tests come before GetTexture, so only other types reach it.
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 0));
    if (!sprite) return ShowRuntimeError("Trying to get texture from non-existing sprite.", false);
    if (sprite->type == SPRITE_TYPE_VECTOR) {
        ShowRuntimeError("sprite_get_texture: not supported for vector sprites", false);
        return SetReal(result, -1);
    }
    if (sprite->type == SPRITE_TYPE_SKELETON) {
        ShowRuntimeError("sprite_get_texture: not supported for skeleton based sprites", false);
        return SetReal(result, -1);
    }
    // With a negative subimage this follows the animation of the calling instance.
    SetHandle(result, sprite->GetTexture(FrameArg(self, argc, args, 1)));
}

// Backgrounds have no subimage, so the index is the one argument read; on a missing background the
// result stays as it came in.
void F_BackgroundGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CBackground* background = Background_Data(ArgInt32(argc, args, 0));
    if (!background) return ShowRuntimeError("Trying to get texture from non-existing background.", false);
    SetHandle(result, background->GetTexture());
}

// Hands out the handle of the font's texture as a pointer value, in the same form as the sprite
// and background versions.
void F_FontGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = Font_Data(ArgInt32(argc, args, 0));
    if (!font) return ShowRuntimeError("trying to get texture from non-existing font", false);
    SetHandle(result, font->GetTexture());
}

void F_SpriteGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CSprite* sprite = Sprite_Data(ArgInt32(argc, args, 0));
    if (!sprite) return ShowRuntimeError("Trying to get texture from non-existing sprite.", false);
    // This turns away every type but bitmap, so skeleton sprites end here too, and the result is
    // left unset rather than made -1.
    if (sprite->type != SPRITE_TYPE_BITMAP)
        return ShowRuntimeError("sprite_get_uvs: not supported for vector sprites", false);
    SetUVs(result, sprite->GetTexture(FrameArg(self, argc, args, 1)), 8);
}

// Same eight values as for a sprite: edges, pixel offsets, then size ratios.
void F_BackgroundGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CBackground* background = Background_Data(ArgInt32(argc, args, 0));
    if (!background) return ShowRuntimeError("Trying to get texture from non-existing background.", false);
    SetUVs(result, background->GetTexture(), 8);
}

// Fonts return only the four edges, so a script must not index the offsets or ratios that the
// sprite and background versions add.
void F_FontGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const CFontKV* font = Font_Data(ArgInt32(argc, args, 0));
    if (!font) return ShowRuntimeError("trying to get texture from non-existing font", false);
    SetUVs(result, font->GetTexture(), 4);
}

// The handle is passed on without IdOf, because narrowing would turn an entry address into -1 and
// lose its place on the page.
void F_TextureGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetUVs(result, HandleArg(argc, args, 0), 8);
}

// An entry address becomes -1 in IdOf, so the question put to the texture layer is about id -1,
// not about the page the entry lies on. The same holds for the size, preload and priority routines
// below.
void F_TextureExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Texture_Exists(IdOf(HandleArg(argc, args, 0))) ? 1.0 : 0.0);
}

void F_TextureGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Texture_GetWidth(IdOf(HandleArg(argc, args, 0))));
}

void F_TextureGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Texture_GetHeight(IdOf(HandleArg(argc, args, 0))));
}

void F_TexturePreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    GR_Texture_Preload(IdOf(HandleArg(argc, args, 0)));
}

void F_TextureSetPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The cast wraps negative priorities: -1 arrives as 4294967295.
    GR_Texture_SetPriority(IdOf(HandleArg(argc, args, 0)), uint32_t(ArgInt32(argc, args, 1)));
}

void F_TextureGlobalScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    int32_t scale = ArgInt32(argc, args, 0);
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0 and
    // passes, 6 & 5 is 4 and fails. The first test is needed as well, since 0 & -1 is also 0.
    if (scale < 1 || (scale & (scale - 1)) != 0) {
        // A scale the decoders would divide by never gets stored, also when
        // the game goes on after the error.
        ShowRuntimeError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)", true);
        return;
    }
    // The conversion is exact, as a float holds any power of two in the int32 range.
    g_TextureGlobalScale = float(scale);
}

// ---- Text ----

void DrawSetFont(int32_t font) { GR_Text_SetFont(font); }
// Both this typed entry and the script built-in end in the same setter, so compiled scripts and
// table calls change the same alignment.
void DrawSetHalign(int32_t alignment) { GR_Text_SetHalign(alignment); }

void F_DrawSetFont(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawSetFont(ArgInt32(argc, args, 0));
}
void F_DrawSetHalign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawSetHalign(ArgInt32(argc, args, 0));
}
void F_DrawSetValign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Vertical alignment has no typed entry, so this goes straight to the text layer.
    GR_Text_SetValign(ArgInt32(argc, args, 0));
}

void F_StringWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The two -1 values stand where the ext form passes the script's separation and width. The
    // temporary text is freed after the measuring call returns.
    SetReal(result, GR_Text_Width(MeasuredText(argc, args, 0).get(), -1, -1));
}
void F_StringHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, GR_Text_Height(MeasuredText(argc, args, 0).get(), -1, -1));
}
void F_StringWidthExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Argument 1 is the line separation and argument 2 the width, in the order the draw routines
    // use too.
    SetReal(result, GR_Text_Width(MeasuredText(argc, args, 0).get(), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)));
}
void F_StringHeightExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result,
            GR_Text_Height(MeasuredText(argc, args, 0).get(), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2)));
}

void F_DrawText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Position comes first and the text third, a layout shared by all the draw_text forms;
    // DrawTextColoured relies on it.
    GR_Text_Draw(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), DrawnText(argc, args, 2).text, -1, -1);
}
void F_DrawTextExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Separation and width follow the text directly, which pushes any scale, angle or colours two
    // places further back.
    GR_Text_Draw(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), DrawnText(argc, args, 2).text,
                 ArgInt32(argc, args, 3), ArgInt32(argc, args, 4));
}
void F_DrawTextTransformed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without separation and width, the x scale, y scale and angle sit at arguments 3 to 5.
    GR_Text_DrawTransformed(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), DrawnText(argc, args, 2).text, -1, -1,
                            ArgFloat(argc, args, 3), ArgFloat(argc, args, 4), ArgFloat(argc, args, 5));
}
void F_DrawTextExtTransformed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Here 3 and 4 are separation and width, so the scales and angle move to 5 to 7.
    GR_Text_DrawTransformed(ArgFloat(argc, args, 0), ArgFloat(argc, args, 1), DrawnText(argc, args, 2).text,
                            ArgInt32(argc, args, 3), ArgInt32(argc, args, 4), ArgFloat(argc, args, 5),
                            ArgFloat(argc, args, 6), ArgFloat(argc, args, 7));
}

namespace {

// Colours 1-4 and the alpha from argument `first` on.
void DrawTextColoured(int argc, RValue* args, int32_t separation, int32_t width, int first, bool transformed,
                      float xscale, float yscale, float angle) {
    // With first = 3 the colours are arguments 3 to 6 and the alpha is 7, which makes the eight
    // arguments of draw_text_colour. A wrong first would shift colours and alpha together.
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = uint32_t(ArgInt32(argc, args, first + i));
    float alpha = ArgFloat(argc, args, first + 4);
    // A named object, not a temporary, so that the block outlives whichever of the two draw calls
    // runs and is freed on return.
    DrawnText text(argc, args, 2);
    float x = ArgFloat(argc, args, 0), y = ArgFloat(argc, args, 1);
    // The untransformed branch ignores the scales and angle; its callers fill them with 1, 1 and
    // 0.
    if (transformed)
        GR_Text_DrawTransformedColor(x, y, text.text, separation, width, xscale, yscale, angle, c[0], c[1], c[2], c[3],
                                     alpha);
    else
        GR_Text_DrawColor(x, y, text.text, separation, width, c[0], c[1], c[2], c[3], alpha);
}

}  // namespace

// No optional block precedes the colours, so they start right after the text.
void F_DrawTextColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTextColoured(argc, args, -1, -1, 3, false, 1, 1, 0);
}
// Separation and width take 3 and 4, so the colours start at 5 and the alpha is argument 9.
void F_DrawTextExtColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTextColoured(argc, args, ArgInt32(argc, args, 3), ArgInt32(argc, args, 4), 5, false, 1, 1, 0);
}
// Scales and angle take 3 to 5, so the colours start at 6 and the alpha is argument 10.
void F_DrawTextTransformedColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTextColoured(argc, args, -1, -1, 6, true, ArgFloat(argc, args, 3), ArgFloat(argc, args, 4),
                     ArgFloat(argc, args, 5));
}
// Both optional blocks are present: 3 and 4, then 5 to 7. The colours start at 8 and the alpha is
// argument 12, the last of thirteen.
void F_DrawTextExtTransformedColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    DrawTextColoured(argc, args, ArgInt32(argc, args, 3), ArgInt32(argc, args, 4), 8, true, ArgFloat(argc, args, 5),
                     ArgFloat(argc, args, 6), ArgFloat(argc, args, 7));
}

// ---- Shared result builders ----

void CreateRealArray(RValue& result, int count, const double* values) {
    // Any earlier value is released first, and the result must be a valid array before the loop
    // stores into it. A count of 0 leaves a new array with no elements set.
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    // The last element first, so the row grows once.
    for (int i = count - 1; i >= 0; --i) ArraySetValue(result, RValue::Real(values[i]), i);
}

// The old result is released before the items are read, so no item text may point into a string it
// held.
void CreateMixedArray(RValue& result, int count, const MixedArrayItem* items) {
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.arr = RefDynamicArray_New(&result);
    for (int i = count - 1; i >= 0; --i) {
        RValue value = RValue::Real(items[i].number);
        // A non-null text replaces the number, even when it is empty; only a null text keeps the
        // number.
        if (items[i].text) ZZCreateString(value, items[i].text);
        ArraySetValue(result, value, i);
        // The local value still has its own hold on a string after the store, so it is released on
        // each turn or the strings would leak.
        FreeRValue(value);
    }
}

// A start size of zero or less is raised to 1, so there is room for the terminator written before
// the conversion.
char* ValueToText(const RValue& value, int startSize) {
    int capacity = startSize > 0 ? startSize : 1;
    char* start = static_cast<char*>(MEM_ALLOC(size_t(capacity)));
    start[0] = '\0';
    char* pos = start;
    // The conversion advances pos past the text, so the length must be taken from pos and start
    // after this call, not from the start size or an earlier copy of either pointer.
    RValueToString(pos, start, capacity, value);
    *pos = '\0';
    size_t length = size_t(pos - start);
    // Shrinks the block to the text and its terminator: "score" in a 1024-byte buffer ends as 6
    // bytes. The caller owns the result.
    return static_cast<char*>(MEM_REALLOC(start, length + 1));
}

std::span<const BuiltinRow> TextureBuiltinRows() {
    // Static storage keeps the returned span valid after the function ends. The color and colour
    // spellings share one function, so both names need a row. For the coloured forms the first
    // number has to agree with the index of the alpha argument, for example 13 where the alpha is
    // argument 12.
    static const BuiltinRow rows[] = {
        {"sprite_get_uvs", F_SpriteGetUVs, 2, 1},
        {"background_get_uvs", F_BackgroundGetUVs, 2, 1},
        {"font_get_uvs", F_FontGetUVs, 2, 1},
        {"sprite_get_texture", F_SpriteGetTexture, 2, 1},
        {"background_get_texture", F_BackgroundGetTexture, 1, 1},
        {"font_get_texture", F_FontGetTexture, 1, 1},
        {"texture_exists", F_TextureExists, 1, 1},
        {"texture_get_width", F_TextureGetWidth, 1, 1},
        {"texture_get_height", F_TextureGetHeight, 1, 1},
        {"texture_preload", F_TexturePreload, 1, 1},
        {"texture_set_priority", F_TextureSetPriority, 2, 1},
        {"texture_global_scale", F_TextureGlobalScale, 1, 1},
        {"texture_get_uvs", F_TextureGetUVs, 1, 1},
        {"draw_set_font", F_DrawSetFont, 1, 1},
        {"draw_set_halign", F_DrawSetHalign, 1, 1},
        {"draw_set_valign", F_DrawSetValign, 1, 1},
        {"string_width", F_StringWidth, 1, 1},
        {"string_height", F_StringHeight, 1, 1},
        {"string_width_ext", F_StringWidthExt, 3, 1},
        {"string_height_ext", F_StringHeightExt, 3, 1},
        {"draw_text", F_DrawText, 3, 1},
        {"draw_text_ext", F_DrawTextExt, 5, 1},
        {"draw_text_transformed", F_DrawTextTransformed, 6, 1},
        {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8, 1},
        {"draw_text_color", F_DrawTextColour, 8, 1},
        {"draw_text_colour", F_DrawTextColour, 8, 1},
        {"draw_text_transformed_color", F_DrawTextTransformedColour, 11, 1},
        {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11, 1},
        {"draw_text_ext_color", F_DrawTextExtColour, 10, 1},
        {"draw_text_ext_colour", F_DrawTextExtColour, 10, 1},
        {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, 1},
        {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, 1},
    };
    return rows;
}
