/*
 * Converts, blends and packs colours held in two layouts: one with red in the lowest byte, as
 * GR_MakeColor builds it, and one with red in bits 16 to 23, as batches and RGBToHSV take it.
 * ColorToHSV and HSVToColor wrap the HSV pair for the first layout. The functions keep no state,
 * and hue, saturation and value each travel as one byte, so a round trip can lose precision.
 */
#include "graphics/Graphics_Colour.h"

#include <cmath>

#include "base/RValue.h"


uint32_t ColorToBatchARGB(uint32_t colour, uint32_t alpha) {
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

uint32_t AlphaToByte(float alpha) {
    // Written as a negated test because NaN fails every comparison and must not reach the integer
    // cast.
    if (!(alpha > 0.0f)) return 0;  // NaN too
    if (alpha > 1.0f) alpha = 1.0f;
    // Truncates, so 0.5 gives 127.
    return uint32_t(alpha * 255.0f);
}

uint32_t ReplaceAlphaByte(uint32_t argb, uint32_t alpha) { return (argb & 0xFFFFFF) | alpha << 24; }

uint32_t GR_MakeColor(uint8_t red, uint8_t green, uint8_t blue) { return (uint32_t(blue) * 256 + green) * 256 + red; }

namespace {

// Weights each channel separately and leaves the top byte 0. Results are masked, not clamped:
// blending 0 and 255 with amount 2 gives 510, stored as 254.
uint32_t Merge(uint32_t c1, uint32_t c2, double keep, double amount) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double value = double((c1 >> shift) & 255) * keep + double((c2 >> shift) & 255) * amount;
        int64_t whole = TruncToInt64(std::nearbyint(value));
        out |= (uint32_t(whole) & 255) << shift;
    }
    return out;
}

uint8_t ToByte(float x) {
    float v = std::trunc(x * 255.0f + 0.5f);
    return uint8_t(!(v > 0) ? 0 : v > 255 ? 255 : v);  // NaN gives 0
}

}  // namespace

uint32_t GR_MergeColor(uint32_t colour1, uint32_t colour2, float amount) {
    // The subtraction is done in float here and in double in GR_MergeColorCopy, so the two can
    // round a channel differently.
    return Merge(colour1, colour2, double(1.0f - amount), double(amount));
}

uint32_t GR_MergeColorCopy(uint32_t colour1, uint32_t colour2, float amount) {
    return Merge(colour1, colour2, 1.0 - double(amount), double(amount));
}

ColourRecord HSVRecord_Make(uint8_t hue, uint8_t saturation, uint8_t value) { return {{hue, saturation, value}}; }

ColourRecord RGBToHSV(uint32_t rgb) {
    float r = float((rgb >> 16) & 255) / 255.0f, g = float((rgb >> 8) & 255) / 255.0f, b = float(rgb & 255) / 255.0f;
    float max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    float saturation = 0.0f, hue = 0.0f;
    // Black would divide by zero here, and greys would below; both keep hue 0.
    if (max != 0.0f) {
        float d = max - min;
        saturation = d / max;
        if (saturation != 0.0f) {
            if (r == max) hue = (g - b) * 60.0f / d;
            else if (g == max) hue = (b - r) * 60.0f / d + 120.0f;
            else hue = (r - g) * 60.0f / d + 240.0f;
            // Red with more blue than green lands below zero: 0xFF0080 gives about -30, which
            // becomes 330 and is stored as 234.
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    return {{ToByte(hue / 360.0f), ToByte(saturation), ToByte(max)}};
}

ColourRecord HSVToRGB(ColourRecord hsv) {
    float h = float(hsv.bytes[0]) * 360.0f / 255.0f;
    // Byte 255 means a full turn, the same as 0; without this i would be 6 and fall into the last
    // sector.
    if (h == 360.0f) h = 0.0f;
    float s = float(hsv.bytes[1]) / 255.0f, v = float(hsv.bytes[2]) / 255.0f;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        int i = int(h / 60.0f);
        float f = h / 60.0f - float(i);
        float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (i) {
            case 0: red = v, green = t, blue = p; break;
            case 1: red = q, green = v, blue = p; break;
            case 2: red = p, green = v, blue = t; break;
            case 3: red = p, green = q, blue = v; break;
            case 4: red = t, green = p, blue = v; break;
            default: red = v, green = p, blue = q; break;
        }
    }
    return {{ToByte(blue), ToByte(green), ToByte(red)}};
}

ColourRecord ColorToHSV(uint32_t colour) {
    return RGBToHSV((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}

uint32_t HSVToColor(ColourRecord hsv) {
    ColourRecord rgb = HSVToRGB(hsv);
    return uint32_t(rgb.bytes[0]) << 16 | uint32_t(rgb.bytes[1]) << 8 | rgb.bytes[2];
}
