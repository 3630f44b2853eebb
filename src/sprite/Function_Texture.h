// Texture, UV and text built-ins, and the result builders other built-ins
// share.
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

void F_SpriteGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TexturePreload(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetPriority(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGlobalScale(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetFont(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetHalign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetValign(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringWidthExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StringHeightExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawText(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextTransformed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtTransformed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextTransformedColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTextExtTransformedColour(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
