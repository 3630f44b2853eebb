// Colours: script colours hold red in bits 0-7, green 8-15 and blue 16-23;
// vertex colours are 0xAARRGGBB. Conversions, merges and the HSV model.
#pragma once

#include <cstdint>

uint32_t ColorToBatchARGB(uint32_t colour, uint32_t alpha);
// Alpha 0..1 as a byte: clamped, times 255, truncated (NaN gives 0).
uint32_t AlphaToByte(float alpha);
uint32_t ReplaceAlphaByte(uint32_t argb, uint32_t alpha);
uint32_t GR_MakeColor(uint8_t red, uint8_t green, uint8_t blue);
// Per channel round(c1 x (1 - amount) + c2 x amount), low 8 bits kept; the
// first form takes 1 - amount in single precision.
uint32_t GR_MergeColor(uint32_t colour1, uint32_t colour2, float amount);
uint32_t GR_MergeColorCopy(uint32_t colour1, uint32_t colour2, float amount);

// Three bytes: HSV records hold hue, saturation, value in bytes 0, 1, 2;
// RGB records blue, green, red.
struct ColourRecord {
    uint8_t bytes[3];
};
ColourRecord HSVRecord_Make(uint8_t hue, uint8_t saturation, uint8_t value);
// Colour 0xRRGGBB (red in bits 16-23) to hue, saturation, value.
ColourRecord RGBToHSV(uint32_t rgb);
ColourRecord HSVToRGB(ColourRecord hsv);
ColourRecord ColorToHSV(uint32_t colour);
uint32_t HSVToColor(ColourRecord hsv);
