/*
 * Paints into a grid of 32-bit pixels held in memory and encodes the result as PNG bytes. Each
 * shape method builds a test for whether a point lies inside it and passes that to Fill, which
 * samples the test and hands Blend a coverage per pixel. Text and Draw also end in Blend, so
 * clipping and compositing are decided in one place, while Copy writes pixels directly. Text needs
 * a FreeType face, which comes from one process-wide cache shared by all canvases.
 */
#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <map>

namespace {

// Fill tests kSamples * kSamples points in a pixel, so an edge can take 16 steps of coverage above
// zero; its cost grows with the square of this number.
constexpr int kSamples = 4;  // per axis

// Rounds to the nearest step and pins overshoot to the ends: 0.5 gives 127.5, which rounds to 128,
// and 1.2 gives 255.
uint8_t Channel(double v) { return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

// One FreeType library and face per font file, open for the builder's run.
class FontFaces {
public:
    // Faces belong to the library, so they are released before it. An entry can be null after a
    // failed load.
    ~FontFaces() {
        for (auto& [path, face] : m_faces) FT_Done_Face(face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    // Opens the font on first use and sets its size on every call, since all sizes of a font share
    // one face. The result is borrowed, and its size holds only until the next call for the same
    // path. Returns null when the library, the file or the size fails.
    FT_Face Face(const std::string& path, double pixelSize) {
        if (!m_library && FT_Init_FreeType(&m_library)) return nullptr;
        FT_Face& face = m_faces[path];
        // The map entry is created before loading, so a failed load leaves a null there and the
        // next call tries the file again.
        if (!face && FT_New_Face(m_library, path.c_str(), 0, &face)) {
            face = nullptr;
            return nullptr;
        }
        // Sizes are in 1/64 point. At 72 dpi a point equals a pixel, so pixelSize 22 is passed as
        // 1408.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixelSize * 64), 72, 72)) return nullptr;
        return face;
    }

private:
    FT_Library m_library = nullptr;
    std::map<std::string, FT_Face> m_faces;
};

// Built on the first request for text and destroyed at program exit, which is when the fonts are
// closed.
FontFaces& Faces() {
    static FontFaces faces;
    return faces;
}

}  // namespace

// Bits above the lowest 24 are ignored. 0xFFC107 becomes r 1.0, g 193/255 and b 7/255.
Rgba Colour(uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

// Interpolates alpha along with the colour. Because t is clamped, callers may pass a ramp that
// runs below 0 or above 1 and get a flat end colour there.
Rgba Mix(const Rgba& a, const Rgba& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Starts fully transparent. The clip corners are inclusive, hence the minus one; a width or height
// of 0 gives an empty clip, and Blend then rejects every pixel.
Canvas::Canvas(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_clipRight(width - 1), m_clipBottom(height - 1),
      m_pixels(size_t(width) * size_t(height), 0) {}

// Replaces the earlier clip rather than narrowing it, and trims the request to the canvas. Blend
// relies on that trimming, because the clip test is its only bounds check before it indexes
// m_pixels.
void Canvas::Clip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_clipLeft = std::max(0, left);
    m_clipTop = std::max(0, top);
    m_clipRight = std::min(m_width - 1, right);
    m_clipBottom = std::min(m_height - 1, bottom);
}

void Canvas::Blend(int32_t x, int32_t y, const Rgba& colour, double coverage) {
    if (x < m_clipLeft || x > m_clipRight || y < m_clipTop || y > m_clipBottom) return;
    // Negative or oversized alpha from a paint function is caught here, so gradients may overshoot
    // at their edges.
    const double a = std::clamp(colour.a * coverage, 0.0, 1.0);
    if (a <= 0) return;
    uint32_t& pixel = m_pixels[size_t(y) * m_width + x];
    const double da = (pixel >> 24) / 255.0;
    // "Over" with straight alpha: colours are weighted by alpha, summed, then divided by the new
    // alpha. Half-opaque red on an empty pixel gives outA 0.5 and red 1 * 0.5 / 0.5 = 1, stored as
    // 0x80FF0000, so the colour does not darken.
    const double outA = a + da * (1 - a);
    auto channel = [&](int shift, double src) {
        const double dst = ((pixel >> shift) & 0xFF) / 255.0;
        return outA > 0 ? (src * a + dst * da * (1 - a)) / outA : 0.0;
    };
    // All three channels are computed before the pixel is written, since the lambda reads the old
    // value through the reference.
    const double r = channel(16, colour.r), g = channel(8, colour.g), b = channel(0, colour.b);
    pixel = uint32_t(Channel(outA)) << 24 | uint32_t(Channel(r)) << 16 | uint32_t(Channel(g)) << 8 | Channel(b);
}

// The box only limits which pixels are scanned, so a box smaller than the shape crops it. Rounding
// outward makes sure partly covered border pixels are visited; those with no hit are left
// untouched.
void Canvas::Fill(double left, double top, double right, double bottom, const Inside& inside, const Paint& paint) {
    const int32_t x0 = std::max<int32_t>(m_clipLeft, int32_t(std::floor(left)));
    const int32_t y0 = std::max<int32_t>(m_clipTop, int32_t(std::floor(top)));
    const int32_t x1 = std::min<int32_t>(m_clipRight, int32_t(std::ceil(right)));
    const int32_t y1 = std::min<int32_t>(m_clipBottom, int32_t(std::ceil(bottom)));
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on each axis. A rectangle
            // starting at x 0.5 catches the last two columns of pixel 0, 8 of 16 samples, for a
            // coverage of 0.5.
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    hits += inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples) ? 1 : 0;
            // The colour is taken once, at the pixel's centre, which may lie just outside the
            // shape; paint functions must give a usable value there.
            if (hits > 0) Blend(x, y, paint(x + 0.5, y + 0.5), double(hits) / (kSamples * kSamples));
        }
}

void Canvas::Fill(double left, double top, double right, double bottom, const Inside& inside, const Rgba& colour) {
    Fill(left, top, right, bottom, inside, [colour](double, double) { return colour; });
}

void Canvas::Rect(double x0, double y0, double x1, double y1, const Rgba& colour) {
    // The right and bottom edges are excluded, so two rectangles sharing an edge never both claim
    // a sample.
    Fill(x0, y0, x1, y1, [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, colour);
}

void Canvas::RoundRect(double x0, double y0, double x1, double y1, double radius, const Paint& paint) {
    auto inside = [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // Finds the nearest point of the rectangle shrunk by the radius and measures the distance
        // to it, which rounds only the corners. The radius must not exceed half the shorter side,
        // or std::clamp receives crossed limits.
        const double cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
    Fill(x0, y0, x1, y1, inside, paint);
}

void Canvas::RoundRect(double x0, double y0, double x1, double y1, double radius, const Rgba& colour) {
    RoundRect(x0, y0, x1, y1, radius, [colour](double, double) { return colour; });
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, const Paint& paint) {
    auto inside = [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    Fill(cx - rx, cy - ry, cx + rx, cy + ry, inside, paint);
}

void Canvas::Ellipse(double cx, double cy, double rx, double ry, const Rgba& colour) {
    Ellipse(cx, cy, rx, ry, [colour](double, double) { return colour; });
}

// The band lies inward from r, so r is the outer edge and the shape never reaches past it.
void Canvas::Ring(double cx, double cy, double r, double width, const Rgba& colour) {
    auto inside = [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - width;
    };
    Fill(cx - r, cy - r, cx + r, cy + r, inside, colour);
}

void Canvas::Polygon(const std::vector<Point>& points, const Paint& paint) {
    // Fewer than three points enclose nothing, and the early return also protects points[0] below.
    if (points.size() < 3) return;
    double left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const Point& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // Even-odd rule.
    auto inside = [&points](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            // Counts the edges crossed to the right of the sample. The first test holds only when
            // the ends lie on different sides of y, so b.y - a.y cannot be zero in the division.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    Fill(left, top, right, bottom, inside, paint);
}

void Canvas::Polygon(const std::vector<Point>& points, const Rgba& colour) {
    Polygon(points, [colour](double, double) { return colour; });
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, const Rgba& colour) {
    const double dx = x1 - x0, dy = y1 - y0, lengthSquared = dx * dx + dy * dy, r = width / 2;
    auto inside = [=](double x, double y) {
        // Projects the sample onto the segment and clamps to its ends; measuring the distance from
        // there is what rounds the caps. A line of zero length keeps t at 0 and becomes a disc.
        double t = lengthSquared > 0 ? ((x - x0) * dx + (y - y0) * dy) / lengthSquared : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= r * r;
    };
    Fill(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, inside, colour);
}

double Canvas::Text(const std::string& fontPath, double pixelSize, double x, double y, const std::string& text,
                    const Rgba& colour) {
    FT_Face face = Faces().Face(fontPath, pixelSize);
    if (!face) return 0;
    double pen = x;
    // Each byte is used as one character code, so a multi-byte UTF-8 character would come out as
    // several glyphs. A glyph that fails to load is skipped without moving the pen.
    for (unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Only the glyph's position is rounded. The pen keeps its fraction, so rounding errors do
        // not add up along the string.
        const int32_t left = int32_t(std::lround(pen)) + slot->bitmap_left;
        // FreeType measures bitmap_top upward from the baseline while canvas rows grow downward,
        // hence the subtraction.
        const int32_t top = int32_t(std::lround(y)) - slot->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row)
            for (uint32_t col = 0; col < bitmap.width; ++col) {
                const uint8_t coverage = bitmap.buffer[ptrdiff_t(row) * bitmap.pitch + col];
                if (coverage) Blend(left + int32_t(col), top + int32_t(row), colour, coverage / 255.0);
            }
        pen += slot->advance.x / 64.0;
    }
    return pen - x;
}

// Adds up the same advances as Text but without rendering, so the result matches what Text
// returns. An unreadable font gives 0.
double Canvas::TextWidth(const std::string& fontPath, double pixelSize, const std::string& text) {
    FT_Face face = Faces().Face(fontPath, pixelSize);
    if (!face) return 0;
    double width = 0;
    for (unsigned char c : text)
        if (!FT_Load_Char(face, c, FT_LOAD_DEFAULT)) width += face->glyph->advance.x / 64.0;
    return width;
}

void Canvas::TextCentred(const std::string& fontPath, double pixelSize, double cx, double baseline,
                         const std::string& text, const Rgba& colour) {
    // Centres the sum of the advances, which includes the blank space beside the outer glyphs.
    Text(fontPath, pixelSize, cx - TextWidth(fontPath, pixelSize, text) / 2, baseline, text, colour);
}

void Canvas::Draw(const Canvas& source, int32_t x, int32_t y) {
    for (int32_t sy = 0; sy < source.m_height; ++sy)
        for (int32_t sx = 0; sx < source.m_width; ++sx) {
            const uint32_t p = source.Pixel(sx, sy);
            // Goes through Blend, so the clip and the source's alpha apply and transparent source
            // pixels change nothing.
            if (p >> 24) Blend(x + sx, y + sy, Colour(p & 0xFFFFFF, (p >> 24) / 255.0), 1.0);
        }
}

// Overwrites alpha as well, so transparent source pixels erase what was here. The clip rectangle
// is not consulted; only the canvas bounds are.
void Canvas::Copy(const Canvas& source, int32_t x, int32_t y) {
    for (int32_t sy = 0; sy < source.m_height; ++sy) {
        if (y + sy < 0 || y + sy >= m_height) continue;
        for (int32_t sx = 0; sx < source.m_width; ++sx) {
            if (x + sx < 0 || x + sx >= m_width) continue;
            m_pixels[size_t(y + sy) * m_width + size_t(x + sx)] = source.Pixel(sx, sy);
        }
    }
}

std::vector<uint8_t> EncodePng(const Canvas& canvas) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    std::vector<uint8_t> row(size_t(canvas.Width()) * 4);
    // libpng reports errors by jumping back here. The row buffer is built before this point so
    // that no constructor is jumped over, and a failure returns an empty vector instead of a
    // partial file. A canvas of zero size ends here too, as libpng refuses it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* sink = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            sink->insert(sink->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, uint32_t(canvas.Width()), uint32_t(canvas.Height()), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int32_t y = 0; y < canvas.Height(); ++y) {
        for (int32_t x = 0; x < canvas.Width(); ++x) {
            const uint32_t p = canvas.Pixel(x, y);
            // PNG wants the bytes in the order R, G, B, A whatever the machine's byte order:
            // 0x80FF0000 is written as FF 00 00 80.
            row[size_t(x) * 4 + 0] = uint8_t(p >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(p);
            row[size_t(x) * 4 + 3] = uint8_t(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string GameFontPath(bool bold) {
    return bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
                : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
