// A square glyph sheet of chosen characters, rendered through FreeType and
// packed in rows one line high: white pixels with the coverage as alpha.
// Each glyph record spans its line from the top, as the font drawing reads it.
#pragma once
#include <cstdint>
#include <string>

#include "imagewriter/ImageWriter.h"

// False when the font cannot be read or the characters do not fit.
bool RenderFontSheet(const std::string& fontPath, uint32_t pixelSize, const std::u16string& characters,
                     uint32_t sheetSize, GlyphSheet* sheet);
