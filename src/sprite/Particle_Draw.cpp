// Drawing particle systems: each particle through its type's sprite, an
// embedded image that replaces its shape, or one of the 14 shape textures;
// and the depth questions the room drawing interleaves systems with.
#include <cmath>

#include "graphics/GR_DeviceTextures.h"
#include "graphics/Graphics_Image.h"
#include "graphics/Graphics_Quad.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/RenderState.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "sprite/Particle_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr const char* kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel", "pt_shape_disk",   "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};
// Half the side of a built-in shape image. Quads are built around their centre, so a scale of 1
// draws the shape at its own pixel size.
constexpr float kHalfShape = BUILTIN_IMAGE_SHAPE_SIDE / 2.0f;
constexpr float kSameDepth = 0.01f;
constexpr double kDegToRad = M_PI / 180.0;

GR_DeviceTexture* g_ShapeTextures[PARTICLE_SHAPE_COUNT] = {};
// The shapes' textures are made when a particle of the shape is first drawn:
// making them builds the built-in image table, which most games never need.
bool s_shapeTexturesWanted = false;
const TexturePageEntry* g_ShapeImages[PARTICLE_SHAPE_COUNT] = {};

// Triangle wave for t from 0 to 4: 0 gives -1, 1 gives 0, 2 gives 1 and 3 gives 0 again, so a
// wiggle swings equally to both sides.
float Triangle(float t) { return (t > 2.0f ? 4.0f - t : t) - 1.0f; }

// Switches between additive and normal blending only where the particles
// change, and knows what it last set.
class BlendSwitch {
public:
    // The switch starts by assuming that normal blending is in force. The destructor restores it,
    // so the next system's switch can assume the same.
    void Want(bool additive) {
        if (additive == m_additive) return;
        m_additive = additive;
        GR_SetBlendMode(additive ? BLEND_MODE_ADD : BLEND_MODE_NORMAL);
    }
    ~BlendSwitch() { GR_SetBlendMode(BLEND_MODE_NORMAL); }

private:
    bool m_additive = false;
};

// Particle colours keep red in the low byte, while the vertex has blue there, so the two trade
// places. Colour 0x0000FF at alpha 0.5 becomes 0x80FF0000. Alphas outside 0 to 1 are clamped.
uint32_t VertexColour(uint32_t colour, float alpha) {
    const long a = std::lround(double(alpha) * 255.0);
    const uint32_t byte = uint32_t(a < 0 ? 0 : a > 255 ? 255 : a);
    return byte << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

void ShapeQuad(const GR_DeviceTexture* texture, float x, float y, float sx, float sy, float angle, uint32_t argb) {
    auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, texture, FVF_TEXTURED_VERTEX, 6));
    // Only the centre snaps to whole pixels; the corner offsets keep their fractions.
    const float cx = std::nearbyint(x), cy = std::nearbyint(y);
    const float hx = kHalfShape * sx, hy = kHalfShape * sy;
    float corners[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    if (std::fabs(angle) >= 0.0001f) {
        const float c = float(std::cos(angle * kDegToRad)), s = float(std::sin(angle * kDegToRad));
        for (auto& corner : corners) {
            const float u = corner[0], w = corner[1];
            // Turns anticlockwise on a screen whose y grows downwards: at 90 degrees the offset
            // (1, 0) becomes (0, -1), above the centre.
            corner[0] = u * c + w * s;
            corner[1] = -u * s + w * c;
        }
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
    const float z = g_Transform2D.depth;
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = BatchVertex{cx + corners[k][0], cy + corners[k][1], z, argb, kU[k], kV[k]};
    }
}

// Stretched animation runs once over the life: age 10 of 20 with 8 frames gives 4, plus the
// starting frame, and is not wrapped here. Otherwise one frame passes per update, modulo the
// count, which the caller has checked to be above 0. The 64-bit product cannot overflow.
int32_t SpriteFrame(const CParticle& p, const CParticleType& t, int32_t frameCount) {
    if (t.animate && t.stretch && p.life > 0) return int32_t(int64_t(p.age) * frameCount / p.life + p.frame);
    if (t.animate) return int32_t((int64_t(p.frame) + p.age) % frameCount);
    return p.frame;
}

// The shape must already be in range. The result is null while textures are not wanted, and the
// caller then skips the particle.
const GR_DeviceTexture* ShapeTexture(int32_t shape) {
    if (!g_ShapeTextures[shape] && s_shapeTexturesWanted)
        g_ShapeTextures[shape] = GR_D3D_CreateBuiltinTexture(BUILTIN_IMAGE_SHAPE_FIRST + shape);
    return g_ShapeTextures[shape];
}

// Draws one particle; false stops the system's drawing.
bool DrawParticle(const CParticleSystem& s, const CParticle& p, BlendSwitch& blend) {
    // A life below 1 ends the drawing of the whole system, whereas a destroyed type skips just
    // this particle.
    if (p.life < 1) return false;
    const CParticleType* t = ParticleType_Data(p.type);
    if (!t) return true;
    const CSprite* sprite = Sprite_Exists(t->sprite) ? Sprite_Data(t->sprite) : nullptr;
    const TexturePageEntry* image = nullptr;
    const GR_DeviceTexture* texture = nullptr;
    if (!sprite) {
        if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT) return false;
        image = g_ShapeImages[t->shape];
        texture = ShapeTexture(t->shape);
        if (!image && !texture) return true;
    }
    int32_t frame = 0;
    if (sprite) {
        if (sprite->frameCount <= 0) return false;
        frame = SpriteFrame(p, *t, sprite->frameCount);
    }
    // The wave repeats every 16 updates, and p.random shifts its start so that particles of equal
    // age need not swing together.
    float angle = p.angle + Triangle(float((int64_t(p.age) + 2 * p.random) % 16) * 0.25f) * t->orientationWiggle;
    if (t->orientationRelative) angle += p.direction;
    const float size = p.size + Triangle(float((int64_t(p.age) + p.random) % 16) * 0.25f) * t->sizeWiggle;
    blend.Want(t->additive);
    const float x = p.x + s.x, y = p.y + s.y, sx = t->xscale * size, sy = t->yscale * size;
    if (sprite)
        sprite->SpriteDraw(frame, x, y, sx, sy, angle, p.colour, p.alpha);
    else if (image)
        GR_TPE_DrawExt(const_cast<TexturePageEntry*>(image), kHalfShape, kHalfShape, x, y, sx, sy,
                       float(angle * kDegToRad), p.colour, p.alpha);
    else
        ShapeQuad(texture, x, y, sx, sy, angle, VertexColour(p.colour, p.alpha));
    return true;
}

void DrawRange(const CParticleSystem& s, int64_t first, int64_t end, int64_t step) {
    BlendSwitch blend;  // leaves normal blending however the drawing ends
    // The end is exclusive in both directions: three particles drawn backwards run 2, 1, 0 and
    // stop at -1, which is why the indices are signed.
    for (int64_t i = first; i != end; i += step)
        if (!DrawParticle(s, s.particles[size_t(i)], blend)) return;
}

}  // namespace

void Particle_CreateTextures() { s_shapeTexturesWanted = true; }

void Particle_FreeTextures() {
    // Cleared first, or a later draw would make the textures again.
    s_shapeTexturesWanted = false;
    for (GR_DeviceTexture*& texture : g_ShapeTextures) {
        if (texture) GR_D3D_FreeTexture(texture);
        texture = nullptr;
    }
    // The entries belong to the embedded images, so they are forgotten, not freed.
    for (const TexturePageEntry*& image : g_ShapeImages) image = nullptr;
}

// An embedded image found here takes precedence over the built-in texture of its shape. A name
// without an image leaves null, which selects the texture.
void Particle_FindShapeImages() {
    for (int32_t shape = 0; shape < PARTICLE_SHAPE_COUNT; ++shape) {
        const EmbeddedImage* image = EmbeddedImage_Find(kShapeNames[shape], true);
        g_ShapeImages[shape] = image ? image->entry : nullptr;
    }
}

void ParticleSystem_Draw(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    const int64_t count = int64_t(s->particles.size());
    if (count == 0) {
        // Leaves the same blending behind as a system that had particles.
        GR_SetBlendMode(BLEND_MODE_NORMAL);
        return;
    }
    if (s->oldToNew)
        DrawRange(*s, 0, count, 1);
    else
        DrawRange(*s, count - 1, -1, -1);
}

void ParticleSystem_DrawElement(int32_t system) {
    const CParticleSystem* s = ParticleSystem_Data(system);
    if (s && s->automaticDraw) ParticleSystem_Draw(system);
}

// Answers PARTICLE_NO_DEPTH when no system draws automatically.
float ParticleSystem_MaxDepth() {
    float best = PARTICLE_NO_DEPTH;
    for (int32_t i = 0, n = ParticleSystem_TableSize(); i < n; ++i) {
        const CParticleSystem* s = ParticleSystem_Data(i);
        if (s && s->automaticDraw && s->depth > best) best = s->depth;
    }
    return best;
}

// Strictly below, so passing in the last answer steps on to the next depth.
float ParticleSystem_MaxDepthBelow(float depth) {
    float best = PARTICLE_NO_DEPTH;
    for (int32_t i = 0, n = ParticleSystem_TableSize(); i < n; ++i) {
        const CParticleSystem* s = ParticleSystem_Data(i);
        if (s && s->automaticDraw && s->depth < depth && s->depth > best) best = s->depth;
    }
    return best;
}

// Systems sharing a depth are drawn in table order.
void ParticleSystem_DrawAtDepth(float depth) {
    for (int32_t i = 0, n = ParticleSystem_TableSize(); i < n; ++i) {
        const CParticleSystem* s = ParticleSystem_Data(i);
        if (s && s->automaticDraw && std::fabs(s->depth - depth) < kSameDepth) ParticleSystem_Draw(i);
    }
}
