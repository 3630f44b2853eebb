/*
 * Exposes the font module's texture page size as the built-in variable font_texture_page_size: the
 * registered getter and setter pass straight through to that module, and no copy is kept here.
 */
#include "sprite/Variable_BuiltIn_Font.h"

#include "code/Variable_BuiltIn.h"
#include "sprite/Font_Main.h"

namespace {

bool Get_font_texture_page_size(CInstance*, int32_t, RValue& out) {
    FreeRValue(out);
    out = RValue::Int64(Font_TexturePageSize());
    return true;
}
// The low 32 bits of the value as a 64-bit integer.
bool Set_font_texture_page_size(CInstance*, int32_t, RValue& value) {
    // 4294967297 (2^32 + 1) therefore sets 1.
    Font_SetTexturePageSize((int32_t)(uint32_t)(uint64_t)RValueToInt64(value));
    return true;
}

}  // namespace

void Variable_BuiltIn_RegisterFontRows() {
    Variable_BuiltIn_Add("font_texture_page_size", Get_font_texture_page_size, Set_font_texture_page_size);
}
