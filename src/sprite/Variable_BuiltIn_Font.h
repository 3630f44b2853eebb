// The font row of the global built-in variables.
#pragma once

// font_texture_page_size.
void Variable_BuiltIn_RegisterFontRows();
