/*
 * Makes and edits images of 32-bit pixels with alpha in the top byte, stored row by row without
 * padding. Images come from a solid colour, a gradient, part of another image or a bitmap, and can
 * go back out as a bitmap. Each maker obtains its pixels through Allocate, which sets the size,
 * byte count and valid flag together; the editing steps do nothing on an image that is not valid.
 * Background removal clears alpha, spreads edge colours and may then soften the edges, in that
 * order.
 */
#include "graphics/Graphics_Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/Console.h"
#include "base/MemoryManager.h"
#include "graphics/TBitmap.h"

namespace {

// Swaps the lowest and third bytes and makes the pixel opaque: 0x112233 becomes 0xFF332211.
uint32_t PixelOfColour(uint32_t colour) {
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

bool Transparent(uint32_t pixel) { return (pixel >> 24) == 0; }

}  // namespace

// Blends each of the three low bytes on its own and leaves the top byte 0. Bytes 100 and 200 at t
// = 0.25 give 125; the clamp keeps a t outside 0 to 1 from spilling into the next byte.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double a = double((colour1 >> shift) & 255), b = double((colour2 >> shift) & 255);
        double c = std::nearbyint(a * (1.0 - t) + b * t);
        out |= uint32_t(std::clamp(c, 0.0, 255.0)) << shift;
    }
    return out;
}

uint64_t Bitmap32_ByteSize(int64_t width, int64_t height) {
    // Zero means the size cannot be made. The sides are checked before they are multiplied; 3 x 2
    // pixels give 24 bytes.
    if (width <= 0 || height <= 0 || width > kBitmap32MaxSide || height > kBitmap32MaxSide) return 0;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    return bytes <= kBitmap32MaxBytes ? bytes : 0;
}

bool CBitmap32::Allocate(int32_t width, int32_t height) {
    // The old pixels go first, so after a failure the image is empty and does not keep its former
    // contents.
    Release();
    const uint64_t bytes = Bitmap32_ByteSize(width, height);
    // Cleared memory makes every pixel start as 0, fully transparent, which the default case of
    // Gradient builds on.
    void* pixels = bytes ? MEM_ALLOC_CLEAR(size_t(bytes)) : nullptr;
    if (!pixels) {
        g_ReleaseConsole->Output("An image of %d x %d pixels is too large to make\n", width, height);
        m_width = m_height = 0;
        return false;
    }
    m_width = width;
    m_height = height;
    m_byteSize = uint32_t(bytes);
    m_pixels = static_cast<uint32_t*>(pixels);
    m_valid = true;
    return true;
}

// Leaves the width and height as they were, so code must go by m_valid and not by the size.
void CBitmap32::Release() {
    MEM_FREE(m_pixels);
    m_pixels = nullptr;
    m_valid = false;
    m_byteSize = 0;
}

CBitmap32::~CBitmap32() { Release(); }

CBitmap32::CBitmap32(const CBitmap32& other) { Assign(other); }

void CBitmap32::Assign(const CBitmap32& other) {
    Release();
    // An invalid source still passes on its size, but no pixels.
    m_width = other.m_width;
    m_height = other.m_height;
    if (!other.m_valid || !Allocate(other.m_width, other.m_height)) return;
    std::memcpy(m_pixels, other.m_pixels, other.m_byteSize);
}

CBitmap32 CBitmap32::CopyRect(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height) {
    CBitmap32 out;
    // A rectangle that is empty or reaches outside the source gives an empty image; it is not
    // clipped. The sums are made in 64 bits so that a large x plus width cannot wrap.
    if (!source.m_valid || x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > source.m_width ||
        int64_t(y) + height > source.m_height)
        return out;
    if (!out.Allocate(width, height)) return out;
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(out.m_pixels + size_t(row) * width, source.m_pixels + size_t(y + row) * source.m_width + x,
                    size_t(width) * 4);
    return out;
}

CBitmap32 CBitmap32::Solid(int32_t width, int32_t height, uint32_t colour) {
    CBitmap32 out;
    // Sizes below 1 are raised to 1, so a request of 0 x 0 makes a single pixel.
    if (!out.Allocate(std::max(width, 1), std::max(height, 1))) return out;
    std::fill_n(out.m_pixels, size_t(out.m_width) * out.m_height, PixelOfColour(colour));
    return out;
}

CBitmap32 CBitmap32::Gradient(int32_t w, int32_t h, uint32_t c1, uint32_t c2, int32_t kind) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    CBitmap32 out;
    if (!out.Allocate(w, h)) return out;
    uint32_t* p = out.m_pixels;
    // Distance from the nearest edge to the middle; at least 0.5, since both sides are at least 1,
    // so dividing by it is fine.
    double half = std::min(w, h) * 0.5;
    auto put = [&](int32_t x, int32_t y, double t) { p[size_t(y) * w + x] = PixelOfColour(Colour_Lerp(c1, c2, t)); };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            switch (kind) {
                // Divides by the width, not the width less one: 4 columns get 0, 0.25, 0.5 and
                // 0.75, so the second colour itself is not reached.
                case 0: put(x, y, double(x) / w); break;
                case 1: put(x, y, double(y) / h); break;
                // Grows from 0 at the border with the distance to the nearest edge: in a 4 x 4
                // image the border gets 0 and the inner pixels 1 / 2 = 0.5.
                case 2: put(x, y, std::min({x, w - 1 - x, y, h - 1 - y}) / half); break;
                // Fills with the first colour, which stays in the corners outside the ellipses
                // drawn below.
                case 3: put(x, y, 0.0); break;
                // Rises to the middle and falls again: 4 columns get 0, 0.5, 0.5 and 0. The next
                // case does the same for rows.
                case 4: put(x, y, std::min(x, w - 1 - x) / (w * 0.5)); break;
                case 5: put(x, y, std::min(y, h - 1 - y) / (h * 0.5)); break;
                // The pixel is still 0 from the allocation, so an unknown kind gives opaque black.
                default: p[size_t(y) * w + x] |= 0xFF000000u; break;
            }
        }
    if (kind == 3) {
        // Ellipses are painted from the largest inwards, each over the one before, so the order
        // matters. Since k stays below half the shorter side, both radii stay above 0. At 4 x 4, k
        // = 0 has radius 2 and t = 0, and k = 1 has radius 1 and t = 0.5.
        for (int32_t k = 0; k < half; ++k) {
            double rx = (w - 2.0 * k) / 2, ry = (h - 2.0 * k) / 2;
            for (int32_t y = k; y < h - k; ++y)
                for (int32_t x = k; x < w - k; ++x) {
                    double ex = (x - w / 2.0) / rx, ey = (y - h / 2.0) / ry;
                    if (ex * ex + ey * ey <= 1.0) put(x, y, k / half);
                }
        }
    }
    return out;
}

void CBitmap32::Finish(bool transparent, bool smooth) {
    // Smoothing depends on the transparent pixels made here, so smooth has no effect by itself.
    if (!transparent) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

CBitmap32 CBitmap32::FromBitmapOpaque(IBitmap* bitmap, bool transparent, bool smooth) {
    CBitmap32 out;
    if (!bitmap) return out;
    int32_t format = bitmap->GetFormat();
    if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) return out;
    int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight(), stride = 0;
    if (width <= 0 || height <= 0) return out;
    uint8_t* pixels = bitmap->Lock(0, nullptr, &stride);
    int32_t bytes = format == BITMAP_FORMAT_24 ? 3 : 4;
    if (!out.Allocate(width, height)) return out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* in = pixels + ptrdiff_t(y) * stride + ptrdiff_t(x) * bytes;
            // The source's fourth byte, if it has one, is ignored and every pixel starts out
            // opaque.
            out.m_pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
        }
    bitmap->Unlock();
    out.Finish(transparent, smooth);
    return out;
}

CBitmap32 CBitmap32::FromBitmapAlpha(IBitmap* bitmap, bool transparent, bool smooth) {
    CBitmap32 out;
    if (!bitmap || bitmap->GetFormat() != BITMAP_FORMAT_32) return out;
    TBitmap copy;
    IBitmap* source = bitmap;
    // When the bitmap reports a data size, the pixels are read from a copy, which lives until this
    // function returns.
    if (bitmap->GetDataSize() != 0) {
        copy.CopyFrom(bitmap);
        source = &copy;
    }
    int32_t width = source->GetWidth(), height = source->GetHeight(), stride = 0;
    if (width <= 0 || height <= 0) return out;
    if (!out.Allocate(width, height)) return out;
    uint8_t* pixels = source->Lock(0, nullptr, &stride);
    // Rows are copied one at a time because the source's stride may differ from width x 4; the
    // alpha bytes come along unchanged.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(out.m_pixels + size_t(y) * width, pixels + ptrdiff_t(y) * stride, size_t(width) * 4);
    source->Unlock();
    out.Finish(transparent, smooth);
    return out;
}

CBitmap32 CBitmap32::FromBitmap(IBitmap* bitmap, bool transparent, bool smooth) {
    if (!bitmap) return CBitmap32();
    int32_t format = bitmap->GetFormat();
    if (format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32)
        return FromBitmapOpaque(bitmap, transparent, smooth);
    // Other formats are first copied into a TBitmap; if that is not a 24 or 32-bit one either, the
    // result is an empty image.
    TBitmap copy;
    copy.CopyFrom(bitmap);
    return FromBitmapOpaque(&copy, transparent, smooth);
}

void CBitmap32::Resize(int32_t width, int32_t height) {
    if (!m_valid || width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    const uint64_t bytes = Bitmap32_ByteSize(width, height);
    auto* resized = bytes ? static_cast<uint32_t*>(MEM_ALLOC(size_t(bytes))) : nullptr;
    // The old image is untouched up to here, so a size that is too large leaves it usable.
    if (!resized) {
        g_ReleaseConsole->Output("An image of %d x %d pixels is too large to make\n", width, height);
        return;
    }
    // Takes the nearest source pixel at or before each position, without blending: from 4 columns
    // to 2, columns 0 and 2 are kept. The old size is needed throughout, so the fields change only
    // after the loop.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            resized[size_t(y) * width + x] =
                m_pixels[size_t(int64_t(y) * m_height / height) * m_width + size_t(int64_t(x) * m_width / width)];
    MEM_FREE(m_pixels);
    m_pixels = resized;
    m_width = width;
    m_height = height;
    m_byteSize = uint32_t(bytes);
}

int32_t* CBitmap32::GetOpaqueBounds() const {
    // The block passes to the caller, who has to release it. An invalid image gives four zeros.
    auto* bounds = static_cast<int32_t*>(MEM_ALLOC_CLEAR(4 * sizeof(int32_t)));
    if (!m_valid || m_width <= 0 || m_height <= 0) return bounds;
    // Starts inside out, so the first visible pixel sets all four sides. With none, it stays so:
    // an 8 x 8 image gives 7, 7, 0, 0. Right and bottom are inclusive.
    int32_t left = m_width - 1, top = m_height - 1, right = 0, bottom = 0;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x)
            if (!Transparent(m_pixels[size_t(y) * m_width + x])) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    bounds[0] = left;
    bounds[1] = top;
    bounds[2] = right;
    bounds[3] = bottom;
    return bounds;
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other) {
    if (!m_valid || !other || !other->m_valid) return;
    // Only the area both images share changes; the rest keeps its alpha.
    int32_t width = std::min(m_width, other->m_width), height = std::min(m_height, other->m_height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& pixel = m_pixels[size_t(y) * m_width + x];
            uint32_t o = other->m_pixels[size_t(y) * other->m_width + x];
            uint32_t brightness = (((o >> 16) & 255) + ((o >> 8) & 255) + (o & 255)) / 3;
            // Alpha can only go down. With bytes 30, 60 and 90 the brightness is 60, so alpha 255
            // becomes 60 and alpha 40 stays 40. The other image's own alpha plays no part.
            uint32_t alpha = std::min(pixel >> 24, brightness);
            pixel = (pixel & 0x00FFFFFFu) | alpha << 24;
        }
}

void CBitmap32::RemoveBackground() {
    if (!m_valid || m_width <= 0 || m_height <= 0) return;
    // The first pixel of the last row names the background colour. Every pixel of that colour is
    // cleared, also inside the picture, and alpha is left out of the comparison.
    uint32_t key = m_pixels[size_t(m_height - 1) * m_width] & 0x00FFFFFFu;
    for (size_t i = 0; i < size_t(m_width) * m_height; ++i)
        if ((m_pixels[i] & 0x00FFFFFFu) == key) m_pixels[i] &= 0x00FFFFFFu;
    // Cleared pixels still hold the background colour, which would show as a fringe when the image
    // is sampled with blending.
    BleedColours();
}

void CBitmap32::BleedColours() {
    if (!m_valid) return;
    static const int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            uint32_t& pixel = m_pixels[size_t(y) * m_width + x];
            if (!Transparent(pixel)) continue;
            // The first visible neighbour wins, in the order left, right, above, below.
            for (const auto& step : kSteps) {
                int32_t nx = x + step[0], ny = y + step[1];
                if (nx < 0 || ny < 0 || nx >= m_width || ny >= m_height) continue;
                uint32_t neighbour = m_pixels[size_t(ny) * m_width + nx];
                if (Transparent(neighbour)) continue;
                // Alpha stays 0, so a filled pixel does not count as visible for the next one and
                // colours spread by one pixel only, even though the image is changed in place.
                pixel = neighbour & 0x00FFFFFFu;
                break;
            }
        }
}

void CBitmap32::SmoothEdges() {
    if (!m_valid) return;
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            if (!Transparent(m_pixels[size_t(y) * m_width + x])) continue;
            // Every transparent pixel takes 32 off the alpha of its neighbours, with the block cut
            // off at the image border. An opaque pixel beside 3 transparent ones ends at 255 - 96
            // = 159.
            for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_height - 1); ++ny)
                for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_width - 1); ++nx) {
                    uint32_t& p = m_pixels[size_t(ny) * m_width + nx];
                    uint32_t alpha = p >> 24;
                    // Alpha below 32 is left alone. Starting from 255 the lowest result is 31, so
                    // an opaque pixel does not become transparent and wear down its own
                    // neighbours.
                    if (alpha >= 32) p = (p & 0x00FFFFFFu) | (alpha - 32) << 24;
                }
        }
}

TBitmap* CBitmap32::ToBitmap() const {
    // An invalid image gives null, so callers must check before using the result.
    if (!m_valid) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    int32_t stride = 0;
    uint8_t* out = bitmap->Lock(0, nullptr, &stride);
    for (int32_t y = 0; y < m_height; ++y)
        for (int32_t x = 0; x < m_width; ++x) {
            uint32_t p = m_pixels[size_t(y) * m_width + x];
            // Rows are placed by the bitmap's own stride, which may differ from width x 4.
            uint8_t* o = out + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4;
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = uint8_t(p >> 24);
        }
    bitmap->Unlock();
    return bitmap;
}
