// Texture, UV and text built-ins, and the result builders other built-ins
// share. The graphic group's registrar enters the built-ins.
#pragma once

#include <cstdint>

#include "base/Builtin.h"

struct RValue;

// The result becomes an array of one row holding count reals.
void CreateRealArray(RValue& result, int count, const double* values);

// One element of a mixed array: the text when given, else the number.
struct MixedArrayItem {
    double number;
    const char* text;
};
// The result becomes an array of one row holding count numbers and strings
// (copies of the texts).
void CreateMixedArray(RValue& result, int count, const MixedArrayItem* items);

// The text form of any value in a new allocator block (MEM_FREE) sized to
// the text; startSize is what the buffer starts at.
char* ValueToText(const RValue& value, int startSize);

// Typed entries of draw_set_font and draw_set_halign for compiled scripts.
void DrawSetFont(int32_t font);
void DrawSetHalign(int32_t alignment);

// The texture, UV and text block of the graphic group.
void RegisterTextureRows();

BUILTIN_ROUTINE(F_SpriteGetUVs);
BUILTIN_ROUTINE(F_BackgroundGetUVs);
BUILTIN_ROUTINE(F_FontGetUVs);
BUILTIN_ROUTINE(F_SpriteGetTexture);
BUILTIN_ROUTINE(F_BackgroundGetTexture);
BUILTIN_ROUTINE(F_FontGetTexture);
BUILTIN_ROUTINE(F_TextureExists);
BUILTIN_ROUTINE(F_TextureGetWidth);
BUILTIN_ROUTINE(F_TextureGetHeight);
BUILTIN_ROUTINE(F_TexturePreload);
BUILTIN_ROUTINE(F_TextureSetPriority);
BUILTIN_ROUTINE(F_TextureGlobalScale);
BUILTIN_ROUTINE(F_TextureGetUVs);
BUILTIN_ROUTINE(F_DrawSetFont);
BUILTIN_ROUTINE(F_DrawSetHalign);
BUILTIN_ROUTINE(F_DrawSetValign);
BUILTIN_ROUTINE(F_StringWidth);
BUILTIN_ROUTINE(F_StringHeight);
BUILTIN_ROUTINE(F_StringWidthExt);
BUILTIN_ROUTINE(F_StringHeightExt);
BUILTIN_ROUTINE(F_DrawText);
BUILTIN_ROUTINE(F_DrawTextExt);
BUILTIN_ROUTINE(F_DrawTextTransformed);
BUILTIN_ROUTINE(F_DrawTextExtTransformed);
BUILTIN_ROUTINE(F_DrawTextColour);
BUILTIN_ROUTINE(F_DrawTextTransformedColour);
BUILTIN_ROUTINE(F_DrawTextExtColour);
BUILTIN_ROUTINE(F_DrawTextExtTransformedColour);
