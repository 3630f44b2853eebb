// Putting sprite frames on screen: frame selection, culling against the
// visible world box, and the textured-quad routine each form calls.
#include <cmath>

#include "base/Console.h"
#include "base/Profiler.h"
#include "graphics/DrawColour.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"

namespace {

constexpr float PI_SINGLE = 3.1415927f;

float Radians(float degrees) { return degrees * PI_SINGLE / 180.0f; }

const PixelBox& VisibleWorld() {
    // Brings the world bounds up to date before they are copied.
    GR_UpdateVisibleArea();
    // The returned reference is to one shared box, which the next call overwrites.
    static PixelBox box;
    box = PixelBox{g_Transform2D.worldLeft, g_Transform2D.worldTop, g_Transform2D.worldRight,
                   g_Transform2D.worldBottom};
    return box;
}

// Compares the radius with the distance past each side, which tests the square around the circle.
// With a box from 0 to 100, a circle at (-10, 50) passes with radius 10 and fails with 9. One at
// (-10, -10) with radius 10 also passes although the corner is 14.1 away, so the test errs towards
// drawing.
bool CircleInBox(const PixelBox& box, float x, float y, float r) {
    return r >= (float)box.top - y && r >= y - (float)box.bottom && r >= (float)box.left - x &&
           r >= x - (float)box.right;
}

}  // namespace

// Every drawing routine goes through this before it indexes a frame. With 4 frames, 9 becomes 1
// and -1 becomes 3. Without frames the value is left as it was.
bool CSprite::SelectFrame(int32_t* frame) const {
    if (frameCount <= 0) return false;
    int32_t f = *frame % frameCount;
    // The remainder takes the sign of the dividend in C++, so a negative frame needs one more step
    // up.
    if (f < 0) f += frameCount;
    *frame = f;
    return true;
}

// A frame outside the visible world box is still drawn through a camera
// that sees beyond it.
bool CSprite::FrameInView(float x, float y, float radius, bool cullIn3D) const {
    // Skeleton sprites are never culled, nor is anything under an orthographic projection.
    if (g_Transform2D.orthoProjection || type == SPRITE_TYPE_SKELETON) return true;
    if (cullIn3D && g_Transform2D.mode3D) return true;
    // The camera is asked only when the circle misses the visible box.
    return CircleInBox(VisibleWorld(), x, y, radius) || GR_CameraSeesBeyondTheView();
}

void CSprite::ReportDrawFailure() const {
    // An unnamed sprite has a null name, which must not reach %s.
    g_ReleaseConsole->Output("Error attempting to draw sprite %s\n", name ? name : "");
}

void CSprite::SpriteDraw(int32_t frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                         float alpha) const {
    ProfileScope section(PROFILE_SPRITE_DRAW);
    if (!SelectFrame(&frame)) return;
    // A turn about the origin does not change a corner's distance from it, so the angle plays no
    // part. The larger scale covers both axes, and the absolute value handles mirrored sprites:
    // radius 23 with scales -2 and 1 gives 46.
    float r = std::max(std::fabs((float)cullRadius * xscale), std::fabs((float)cullRadius * yscale));
    // The last argument turns culling off in 3D mode; SpriteDrawSimple passes false and is culled
    // there too.
    if (!FrameInView(x, y, r, true)) return;
    if (type == SPRITE_TYPE_VECTOR)
        return DrawVectorFrame(frame, (float)xorigin, (float)yorigin, x, y, xscale, yscale, angle, colour, alpha);
    if (type == SPRITE_TYPE_SKELETON) {
        if (skeleton) Skeleton_DrawSprite(*skeleton, frame, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (type != SPRITE_TYPE_BITMAP) return;
    bool drawn;
    // Page entries take precedence over texture ids. They are indexed without a size check, so the
    // list must hold one element for each of the frameCount frames.
    if (!pageEntries.empty()) {
        TexturePageEntry* entry = pageEntries[(size_t)frame];
        // A null entry counts as a failed draw and is reported.
        drawn = entry && GR_TPE_DrawExt(entry, (float)xorigin, (float)yorigin, x, y, xscale, yscale,
                                        Radians(angle), colour, alpha);
    } else {
        drawn = (size_t)frame < textures.size() &&
                GR_Texture_DrawExt(textures[(size_t)frame], (float)xorigin, (float)yorigin, x, y, xscale, yscale,
                                   Radians(angle), colour, alpha);
    }
    if (!drawn) ReportDrawFailure();
}

void CSprite::SpriteDrawSimple(int32_t frame, float x, float y) const {
    ProfileScope section(PROFILE_SPRITE_DRAW_SIMPLE);
    if (!SelectFrame(&frame)) return;
    if (!FrameInView(x, y, (float)cullRadius, false)) return;
    // The fixed arguments stand for unit scale, no rotation, white and full opacity.
    if (type == SPRITE_TYPE_VECTOR)
        return DrawVectorFrame(frame, (float)xorigin, (float)yorigin, x, y, 1, 1, 0, 0xFFFFFF, 1);
    if (type == SPRITE_TYPE_SKELETON) {
        if (skeleton) Skeleton_DrawSprite(*skeleton, frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    if (type != SPRITE_TYPE_BITMAP) return;
    // The simple calls take no origin, so it is subtracted here: x = 100 with an x origin of 16
    // draws from 84.
    float left = x - (float)xorigin, top = y - (float)yorigin;
    bool drawn;
    if (!pageEntries.empty()) {
        TexturePageEntry* entry = pageEntries[(size_t)frame];
        drawn = entry && GR_TPE_Draw(entry, left, top);
    } else {
        drawn = (size_t)frame < textures.size() && GR_Texture_Draw(textures[(size_t)frame], left, top);
    }
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour, float alpha) const {
    // The negated comparisons refuse NaN as well as zero and negative sizes, and the frame's own
    // size must be positive because it is divided by next.
    if (!(w > 0) || !(h > 0) || width <= 0 || height <= 0 || !SelectFrame(&frame)) return;
    // The scale that makes the whole frame fill the target: 64 over a width of 32 gives 2. The
    // origin is passed as 0, so (x, y) is the top left corner.
    float xs = w / (float)width, ys = h / (float)height;
    if (type == SPRITE_TYPE_VECTOR) return DrawVectorFrame(frame, 0, 0, x, y, xs, ys, 0, colour, alpha);
    if (type != SPRITE_TYPE_BITMAP) return;
    bool drawn;
    if (!pageEntries.empty()) {
        TexturePageEntry* entry = pageEntries[(size_t)frame];
        drawn = entry && GR_TPE_DrawExt(entry, 0, 0, x, y, xs, ys, 0, colour, alpha);
    } else {
        drawn = (size_t)frame < textures.size() &&
                GR_Texture_DrawExt(textures[(size_t)frame], 0, 0, x, y, xs, ys, 0, colour, alpha);
    }
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha) const {
    // There is no view test here, since the tiles may cover an area far from (x, y).
    if (!SelectFrame(&frame) || type != SPRITE_TYPE_BITMAP) return;
    bool drawn;
    if (!pageEntries.empty()) {
        TexturePageEntry* entry = pageEntries[(size_t)frame];
        drawn = entry && GR_TPE_DrawTiled(entry, (float)xorigin, (float)yorigin, x, y, xscale, yscale, tileX, tileY,
                                          areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
    } else {
        drawn = (size_t)frame < textures.size() &&
                GR_Texture_DrawTiled(textures[(size_t)frame], (float)xorigin, (float)yorigin, x, y, xscale, yscale,
                                     tileX, tileY, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
    }
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) const {
    // Works through page entries only: a sprite without them draws nothing and reports nothing,
    // while a null entry or a failed quad is reported.
    if (pageEntries.empty() || !SelectFrame(&frame)) return;
    const TexturePageEntry* entry = pageEntries[(size_t)frame];
    if (!entry || !GR_TPE_DrawQuad(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportDrawFailure();
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) const {
    if (type != SPRITE_TYPE_BITMAP || !SelectFrame(&frame)) return;
    bool drawn;
    if (!pageEntries.empty()) {
        const TexturePageEntry* entry = pageEntries[(size_t)frame];
        // The origin is not applied, and the 0 after the scales is the angle.
        drawn = entry && GR_TPE_DrawPart(entry, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    } else {
        drawn = (size_t)frame < textures.size() &&
                GR_Texture_DrawPart(textures[(size_t)frame], left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
    }
    if (!drawn) ReportDrawFailure();
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const {
    if (type != SPRITE_TYPE_BITMAP || !SelectFrame(&frame)) return;
    // The angle is converted once and a, in radians, is also what the quad routines below receive.
    float a = Radians(angle), c = std::cos(a), s = std::sin(a), m = std::max(xscale, yscale);
    if (!g_Transform2D.orthoProjection) {
        // Finds the middle of the turned frame from its top left corner at (x, y), with y pointing
        // down. For a 32 x 16 frame at scale 1 and 90 degrees, c is 0 and s is 1, so the middle is
        // (x + 8, y - 16).
        float cx = x + (c * (float)width * 0.5f + s * (float)height * 0.5f) * m;
        float cy = y - (s * (float)width * 0.5f - c * (float)height * 0.5f) * m;
        // Half the frame's diagonal times the larger scale, which reaches the corners at any
        // angle: the same 32 x 16 frame gives about 17.9. The scales are made positive so that
        // mirroring cannot yield a negative radius.
        float r = std::sqrt((float)width * (float)width + (float)height * (float)height) * 0.5f *
                  std::max(std::fabs(xscale), std::fabs(yscale));
        if (!CircleInBox(VisibleWorld(), cx, cy, r) && !GR_CameraSeesBeyondTheView()) return;
    }
    bool drawn;
    if (!pageEntries.empty()) {
        const TexturePageEntry* entry = pageEntries[(size_t)frame];
        drawn = entry && GR_TPE_DrawGeneral(entry, left, top, w, h, x, y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    } else {
        drawn = (size_t)frame < textures.size() && GR_Texture_DrawGeneral(textures[(size_t)frame], left, top, w, h, x,
                                                                          y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    }
    if (!drawn) ReportDrawFailure();
}
