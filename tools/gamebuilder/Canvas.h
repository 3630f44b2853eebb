// A small painter for the game's art: an RGBA canvas with antialiased shapes
// (4 x 4 samples a pixel), gradients through paint functions, text through
// FreeType, and "over" compositing. Pixels are 0xAARRGGBB, straight alpha.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB with an alpha of 0..1.
Rgba Colour(uint32_t rgb, double alpha = 1.0);
Rgba Mix(const Rgba& a, const Rgba& b, double t);

struct Point {
    double x = 0, y = 0;
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int32_t width, int32_t height);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    uint32_t Pixel(int32_t x, int32_t y) const { return m_pixels[size_t(y) * m_width + x]; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    // Drawing stays inside this rectangle (inclusive corners); the whole
    // canvas at start.
    void Clip(int32_t left, int32_t top, int32_t right, int32_t bottom);

    // Paints every pixel whose samples fall inside the shape, weighted by
    // the share of samples inside. `paint` gives the colour at a point.
    using Inside = std::function<bool(double x, double y)>;
    using Paint = std::function<Rgba(double x, double y)>;
    void Fill(double left, double top, double right, double bottom, const Inside& inside, const Paint& paint);
    void Fill(double left, double top, double right, double bottom, const Inside& inside, const Rgba& colour);

    void Rect(double x0, double y0, double x1, double y1, const Rgba& colour);
    void RoundRect(double x0, double y0, double x1, double y1, double radius, const Rgba& colour);
    void RoundRect(double x0, double y0, double x1, double y1, double radius, const Paint& paint);
    void Ellipse(double cx, double cy, double rx, double ry, const Rgba& colour);
    void Ellipse(double cx, double cy, double rx, double ry, const Paint& paint);
    void Circle(double cx, double cy, double r, const Rgba& colour) { Ellipse(cx, cy, r, r, colour); }
    void Ring(double cx, double cy, double r, double width, const Rgba& colour);
    void Polygon(const std::vector<Point>& points, const Rgba& colour);
    void Polygon(const std::vector<Point>& points, const Paint& paint);
    // A straight stroke with round ends.
    void Line(double x0, double y0, double x1, double y1, double width, const Rgba& colour);

    // Text in the font file at a pixel size, its baseline's left end at
    // (x, y); returns the advance. Centred variant: the middle of the ink.
    double Text(const std::string& fontPath, double pixelSize, double x, double y, const std::string& text,
                const Rgba& colour);
    void TextCentred(const std::string& fontPath, double pixelSize, double cx, double baseline,
                     const std::string& text, const Rgba& colour);
    static double TextWidth(const std::string& fontPath, double pixelSize, const std::string& text);

    // Places another canvas with its top-left corner at (x, y).
    void Draw(const Canvas& source, int32_t x, int32_t y);
    // Straight copy of a canvas into this one, no blending.
    void Copy(const Canvas& source, int32_t x, int32_t y);

    // Blends a colour with a coverage of 0..1 over the pixel.
    void Blend(int32_t x, int32_t y, const Rgba& colour, double coverage);

private:
    int32_t m_width = 0, m_height = 0;
    int32_t m_clipLeft = 0, m_clipTop = 0, m_clipRight = -1, m_clipBottom = -1;
    std::vector<uint32_t> m_pixels;
};

// A PNG file of the canvas (8-bit RGBA), the same bytes every time.
std::vector<uint8_t> EncodePng(const Canvas& canvas);

// The font the builder renders text and glyph sheets from (DejaVu, shipped by
// Debian's fonts-dejavu-core), bold or book.
std::string GameFontPath(bool bold);
