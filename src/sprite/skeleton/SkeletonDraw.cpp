// Drawing posed skeletons (regions and meshes as textured triangles, tinted
// by slot, skeleton and script colour), the drawing routines of the skeleton
// built-ins with their temporary skeletons, the bounds, and the shape tests
// collisions ask of the bounding polygons.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/Graphics_Primitive.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Transform2D.h"
#include "graphics/VertexBatch.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"

namespace {

// A coordinate as a whole number the pixel walks can step over.
int64_t Whole(float value) {
    // std::clamp passes NaN through, and converting NaN to an integer is undefined, so it becomes
    // 0 here.
    if (std::isnan(value)) return 0;
    // The limits fit in 32 bits, so callers may narrow the result to int32_t. The cast drops the
    // fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    return (int64_t)std::clamp(value, -1.0e9f, 1.0e9f);
}

// The mask holds the result to eight bits, so a channel cannot spill into its neighbour when Draw
// shifts the four together.
uint32_t Channel(float value) { return (uint32_t)skel::WholeCount(double(value) * 255.0) & 255; }

// Atlas coordinates (0 .. 1 over the page image) on the device texture,
// which may be larger than the image.
struct PageMapping {
    // These defaults stand for a region with no page or no texture entry: a null texture, with the
    // coordinates passed on unscaled.
    const GR_DeviceTexture* texture = nullptr;
    float uScale = 1, vScale = 1;
};

PageMapping MappingOf(const skel::AtlasRegion* region) {
    const TextureEntry* entry = region && region->page ? GR_Texture_Entry(region->page->texture) : nullptr;
    if (!entry) return {};
    // The scale is the share of the device texture that the image covers. With a width of 100 and
    // a texelWidth of 1/128, uScale is about 0.78, so an atlas u of 1 lands at 0.78.
    return {entry->texture, entry->width * entry->texelWidth, entry->height * entry->texelHeight};
}

// The caller must have checked that the slot holds a region attachment, because the cast below
// does not test it.
void DrawRegion(const skel::Slot& slot, uint32_t argb) {
    const auto& region = static_cast<const skel::RegionAttachment&>(*slot.attachment);
    const PageMapping page = MappingOf(region.region);
    float corners[8];
    region.ComputeWorldVertices(*slot.bone, corners);
    auto* v = static_cast<BatchVertex*>(GR_AllocVertices(PRIMITIVE_TRIANGLELIST, page.texture, FVF_TEXTURED_VERTEX, 6));
    const float z = g_Transform2D.depth;
    // Two triangles, 1-2-3 and 3-0-1, share the diagonal between corners 1 and 3. The index is
    // doubled in the loop because corners and uvs hold x and y in pairs.
    static constexpr int kOrder[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i] * 2;
        v[i] = BatchVertex{corners[k], corners[k + 1], z, argb, region.uvs[k] * page.uScale, region.uvs[k + 1] * page.vScale};
    }
}

void DrawMesh(const skel::Skeleton& skeleton, const skel::Slot& slot, uint32_t argb) {
    const auto& mesh = static_cast<const skel::MeshAttachment&>(*slot.attachment);
    // Returns before reserving vertices, so no empty batch entry is asked for.
    if (mesh.triangles.empty()) return;
    const PageMapping page = MappingOf(mesh.region);
    // A negative length would become a huge size after the cast, so it is raised to 0 first.
    std::vector<float> world((size_t)std::max(mesh.worldVerticesLength, 0));
    mesh.ComputeWorldVertices(skeleton, slot, world.data());
    auto* v = static_cast<BatchVertex*>(
        GR_AllocVertices(PRIMITIVE_TRIANGLELIST, page.texture, FVF_TEXTURED_VERTEX, (int)mesh.triangles.size()));
    const float z = g_Transform2D.depth;
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        const size_t k = (size_t)mesh.triangles[i] * 2;
        // Testing k + 1 covers both halves of the pair, in the world positions as well as in the
        // texture coordinates.
        const bool inside = k + 1 < world.size() && k + 1 < mesh.uvs.size();
        // The vertices are already reserved, so an index out of range still has to write
        // something: a fully transparent vertex at the origin.
        v[i] = inside ? BatchVertex{world[k], world[k + 1], z, argb, mesh.uvs[k] * page.uScale, mesh.uvs[k + 1] * page.vScale}
                      : BatchVertex{0, 0, z, 0, 0, 0};
    }
}

// A temporary skeleton of the sprite's data for one drawing call.
struct Temporary {
    CSkeletonInstance skeleton;
    explicit Temporary(const SkeletonSpriteData& data) : skeleton(&data) {}
};

// A null name picks the first animation. An unknown name leaves the current one, which for a new
// Temporary is also the first. The frame is zeroed in both cases, so the next Pose steps forward
// from frame 0.
void AnimationOrFirst(CSkeletonInstance& s, const char* animation) {
    s.SetAnimation(animation);
    s.frame = 0;
}

}  // namespace

// Draws the pose as it stands, so Pose has to come first. Each channel is the product of slot
// colour, skeleton colour and the colour passed in.
void CSkeletonInstance::Draw(uint32_t colour, float alpha) const {
    if (!skeleton) return;
    // The colour argument has red in its lowest byte, while the vertices take alpha, red, green,
    // blue from the top byte down. A colour of 0x0000FF gives r = 1 and g = b = 0, which is pure
    // red.
    const float r = (float)(colour & 255) / 255.0f, g = (float)((colour >> 8) & 255) / 255.0f,
                b = (float)((colour >> 16) & 255) / 255.0f;
    const skel::Colour& tint = skeleton->colour;
    // Slots are taken in drawOrder rather than in slots order, so later entries are submitted
    // after, and thus over, earlier ones.
    for (const skel::Slot* slot : skeleton->drawOrder) {
        if (!slot->attachment) continue;
        const skel::Colour& c = slot->colour;
        const uint32_t argb = Channel(c.a * tint.a * alpha) << 24 | Channel(c.r * tint.r * r) << 16 |
                              Channel(c.g * tint.g * g) << 8 | Channel(c.b * tint.b * b);
        // Other attachment types, bounding boxes among them, draw nothing here; DrawBounds shows
        // those.
        if (slot->attachment->type == skel::AttachmentType::Region) DrawRegion(*slot, argb);
        else if (slot->attachment->type == skel::AttachmentType::Mesh) DrawMesh(*skeleton, *slot, argb);
    }
}

// Shows the box and polygons stored by the last bounds update and recomputes nothing, so the lines
// match the pose of that moment.
void CSkeletonInstance::DrawBounds() const {
    if (!bounds) return;
    const skel::SkeletonBounds& b = *bounds;
    GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
    GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
    GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
    GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
    for (const skel::BoundsPolygon& polygon : b.polygons) {
        const size_t n = polygon.vertices.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // The modulo joins the last vertex to the first: with four vertices, i = 3 gives j =
            // 0. SkeletonBounds::Update keeps no polygon without a point, so n is at least 1.
            const size_t j = (i + 1) % n;
            GR_Draw_Line(polygon.vertices[i * 2], polygon.vertices[i * 2 + 1], polygon.vertices[j * 2],
                         polygon.vertices[j * 2 + 1]);
        }
    }
}

// ---- The drawing routines ----

void Skeleton_DrawSprite(const SkeletonSpriteData& data, int32_t frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha) {
    // Either hook may be unset, which counts as there being no current instance or no skeleton of
    // its own.
    CInstance* instance = g_SkeletonHooks.currentInstance ? g_SkeletonHooks.currentInstance() : nullptr;
    CSkeletonInstance* own = instance && g_SkeletonHooks.skeletonOf ? g_SkeletonHooks.skeletonOf(instance) : nullptr;
    // The instance's skeleton is used only if it was built from the very same data object. If not,
    // it keeps its state and a temporary one is drawn below.
    if (own && own->Data() == data.skeletonData.get()) {
        // Pose can run scripts that retire this skeleton. The guard puts off the deletion, so
        // own->retired can still be read afterwards.
        const CSkeletonInstance::RetireGuard guard;
        own->Pose(frame, x, y, xscale, yscale, angle, instance);
        if (own->retired) return;
        own->Draw(colour, alpha);
        if (own->drawCollision) own->DrawBounds();
        return;
    }
    // Null names and a null instance ask for the first animation and the default skin on a
    // temporary skeleton.
    Skeleton_DrawAnimation(data, nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

// An instance's own skeleton draws only when it shows this sprite's data;
// others draw a temporary one.
void Skeleton_DrawAnimation(const SkeletonSpriteData& data, const char* animation, const char* skin, int32_t frame,
                            float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                            CInstance* instance) {
    if (!data.IsValid()) return;
    CSkeletonInstance* own = instance && g_SkeletonHooks.skeletonOf ? g_SkeletonHooks.skeletonOf(instance) : nullptr;
    if (own && own->Data() != data.skeletonData.get()) own = nullptr;
    // Declared at function level because s refers to it until the drawing is done.
    std::unique_ptr<Temporary> temporary;
    if (!own) temporary = std::make_unique<Temporary>(data);
    CSkeletonInstance& s = own ? *own : temporary->skeleton;
    const CSkeletonInstance::RetireGuard guard;
    if (animation) {
        // SetAnimation goes back to frame 0, so it is skipped when track 0 already plays this
        // animation and Pose can step on from the previous frame.
        if (s.GetTrackAnimationName(0) != animation) s.SetAnimation(animation);
    } else {
        // Without a name the first animation is started again at each call, also on an instance's
        // own skeleton.
        AnimationOrFirst(s, nullptr);
    }
    if (skin) {
        // SetSkin puts the slots back to their setup pose, so a skin that is already on is left
        // alone and the attachments set since then survive.
        if (s.GetSkinName() != skin) s.SetSkin(skin);
    } else {
        s.SetSkin(nullptr);
    }
    // The null instance means that no animation update event is sent for this pose.
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // A script run from an animation event may have retired the skeleton during Pose.
    if (s.HasSkeleton() && !s.retired) s.Draw(colour, alpha);
}

// Turns a time into a frame of the chosen animation and draws it with a temporary skeleton, so no
// instance's state moves.
void Skeleton_DrawTime(const SkeletonSpriteData& data, const char* animation, const char* skin, float seconds,
                       float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    if (!data.IsValid()) return;
    Temporary temporary(data);
    CSkeletonInstance& s = temporary.skeleton;
    const CSkeletonInstance::RetireGuard guard;
    AnimationOrFirst(s, animation);
    s.SetSkin(skin);
    // Read after the animation is chosen, since the count belongs to whatever track 0 now plays.
    const int32_t frames = s.GetTrackFrames(0);
    const float duration = s.currentAnimation ? s.currentAnimation->duration : 0.0f;
    // Seconds become a share of the duration and then frames, with a half added for rounding. With
    // a duration of 2 seconds and 60 frames, 0.5 seconds comes to 15.5 before WholeCount. A zero
    // duration would divide by zero, so it gives frame 0.
    const int32_t frame = duration > 0 ? skel::WholeCount(double(seconds) / duration * frames + 0.5) : 0;
    s.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    s.Draw(colour, alpha);
}

// Works on a copy, so the source keeps its own animation, skin and frame.
void Skeleton_DrawInstance(const SkeletonSpriteData& data, const CSkeletonInstance& source, const char* animation,
                           const char* skin, float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha) {
    if (!data.IsValid() || !source.HasSkeleton()) return;
    // Starts empty; CopyFrom gives it the source's data and builds the skeleton.
    CSkeletonInstance copy(nullptr);
    // Scripts run during the pose may retire the source. The guard keeps it in memory, so the
    // check after Pose and the walk over its slots can still read it.
    const CSkeletonInstance::RetireGuard guard;
    copy.CopyFrom(source);
    AnimationOrFirst(copy, animation);
    copy.SetSkin(skin);
    copy.Pose(skel::WholeCount(frame), x, y, xscale, yscale, angle, nullptr);
    if (source.retired || !copy.HasSkeleton()) return;
    // SetSkin above put the slots back to setup, so the attachments made at run time are put on
    // again. The true restricts the search to those: a name known only to a skin finds nothing and
    // leaves the slot as the chosen skin and animation set it.
    for (const auto& slot : source.skeleton->slots)
        if (slot->attachment) copy.SetAttachment(slot->data->name.c_str(), slot->attachment->name.c_str(), true);
    copy.Draw(colour, alpha);
}

// Names no skin, so the polygons come from the default skin that the constructor puts on, if the
// data has one.
void Skeleton_DrawCollision(const SkeletonSpriteData& data, const char* animation, int32_t frame, float x, float y,
                            float xscale, float yscale, float angle) {
    if (!data.IsValid()) return;
    Temporary temporary(data);
    const CSkeletonInstance::RetireGuard guard;
    temporary.skeleton.SetAnimation(animation);
    temporary.skeleton.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    temporary.skeleton.DrawBounds();
}

// ---- Bounds ----

bool CSkeletonInstance::GetBoundingBox(PixelBox& box, int32_t atFrame, float x, float y, float xscale, float yscale,
                                       float angle) {
    if (!bounds || bounds->polygons.empty()) return false;
    Pose(atFrame, x, y, xscale, yscale, angle, nullptr);
    if (retired) return false;
    // The added half rounds to the nearest whole number where Whole would cut: 10.6 becomes 11.1
    // and then 11, while 10.4 becomes 10.9 and then 10.
    box = PixelBox{(int32_t)Whole(bounds->minX + 0.5f), (int32_t)Whole(bounds->minY + 0.5f),
                   (int32_t)Whole(bounds->maxX + 0.5f), (int32_t)Whole(bounds->maxY + 0.5f)};
    return true;
}

bool CSkeletonInstance::GetMinMax(float* minX, float* minY, float* maxX, float* maxY) {
    if (!bounds || bounds->polygons.empty()) return false;
    // Brings the box up to date without moving the animation on. The bones come first because the
    // polygon vertices are computed from them.
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    *minX = bounds->minX, *minY = bounds->minY, *maxX = bounds->maxX, *maxY = bounds->maxY;
    return true;
}

int32_t CSkeletonInstance::GetBoundsCount() {
    if (!bounds) return 0;
    // The polygons are collected again so that attachments changed since the last pose count. The
    // box is not needed here and keeps its earlier limits.
    bounds->Update(*skeleton, false);
    return (int32_t)bounds->polygons.size();
}

// The index counts the collected polygons, not the slots, and so matches the number GetBoundsCount
// returns.
bool CSkeletonInstance::GetBounds(int32_t index, std::string& name, std::vector<float>& points) {
    if (!bounds || index < 0 || (size_t)index >= bounds->polygons.size()) return false;
    name = bounds->polygons[(size_t)index].box->name;
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
    // Update has rebuilt the list, which can now be shorter, so the index is checked a second
    // time. The name may already be set when this returns false.
    if ((size_t)index >= bounds->polygons.size()) return false;
    points = bounds->polygons[(size_t)index].vertices;
    return true;
}

// ---- Shape tests ----

namespace {

// Brings a skeleton to the given placement before a shape test. The null instance keeps the
// animation update event from being sent for a mere test.
bool Posed(CSkeletonInstance& s, const CSkeletonInstance::Placement& at) {
    if (!s.HasSkeleton()) return false;
    s.Pose(at.frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr);
    return !s.retired && s.bounds;
}

}  // namespace

bool CSkeletonInstance::ContainsPoint(const Placement& at, float px, float py) {
    // The order of the two operands matters: the polygons hold world positions and fit this
    // placement only once Posed has run.
    return Posed(*this, at) && bounds->ContainsPoint(px, py);
}

// Only edges count, so a line lying wholly inside a polygon does not collide.
bool CSkeletonInstance::CollideLine(const Placement& at, float x1, float y1, float x2, float y2) {
    return Posed(*this, at) && bounds->IntersectsSegment(x1, y1, x2, y2);
}

// The diagonal and the four sides: a rectangle wholly inside a polygon
// meets no edge and does not collide.
bool CSkeletonInstance::CollideRectangle(const Placement& at, float x1, float y1, float x2, float y2) {
    if (!Posed(*this, at)) return false;
    // The diagonal finds polygons that lie inside the rectangle and touch no side. In a rectangle
    // from 0 to 10, a square from 4 to 6 on both axes is met by the diagonal alone.
    const float segments[5][4] = {{x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    for (const auto& s : segments)
        if (bounds->IntersectsSegment(s[0], s[1], s[2], s[3])) return true;
    return false;
}

// Tests each edge of the other skeleton's polygons against the edges of this one's. A polygon
// wholly inside another shares no crossing and does not collide.
bool CSkeletonInstance::CollideSkeleton(const Placement& at, CSkeletonInstance& other, const Placement& otherAt) {
    if (!Posed(*this, at) || !Posed(other, otherAt)) return false;
    for (const skel::BoundsPolygon& polygon : other.bounds->polygons) {
        const size_t n = polygon.vertices.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            if (bounds->IntersectsSegment(polygon.vertices[i * 2], polygon.vertices[i * 2 + 1], polygon.vertices[j * 2],
                                          polygon.vertices[j * 2 + 1]))
                return true;
        }
    }
    return false;
}

// Every whole point of the overlap of the bounds box and the rectangle that
// lies in the ellipse of the rectangle is tested as a point.
bool CSkeletonInstance::CollideEllipse(const Placement& at, float left, float top, float right, float bottom) {
    if (!Posed(*this, at)) return false;
    const int64_t l = Whole(left), t = Whole(top), r = Whole(right), b = Whole(bottom);
    // Centre and radii are whole numbers too: a rectangle from 0 to 10 gives centre 5 and radius
    // 5.
    const int64_t cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
    // A rectangle less than two whole units wide or high has a radius of 0, which the ellipse test
    // would divide by.
    if (rx == 0 || ry == 0) return false;
    // The walk is limited to the overlap of the two boxes. If they do not overlap, the start lies
    // beyond the end and the loops do not run.
    const int64_t x0 = std::max(l, Whole(bounds->minX)), x1 = std::min(r, Whole(bounds->maxX));
    const int64_t y0 = std::max(t, Whole(bounds->minY)), y1 = std::min(b, Whole(bounds->maxY));
    for (int64_t py = y0; py <= y1; ++py)
        for (int64_t px = x0; px <= x1; ++px) {
            const double ex = (double)(px - cx) / (double)rx, ey = (double)(py - cy) / (double)ry;
            // With centre 5 and radius 5 both ways, the point (8,8) gives 0.36 + 0.36 = 0.72 and
            // lies inside, while (9,9) gives 1.28 and does not. This short test comes first and
            // saves the walk over the polygon edges.
            if (ex * ex + ey * ey <= 1.0 && bounds->ContainsPoint((float)px, (float)py)) return true;
        }
    return false;
}

bool CSkeletonInstance::CollideMask(const Placement& at, const CSprite* sprite, const PixelBox& box,
                                    const Placement& otherAt) {
    // The scales are divisors further down, so zero is turned away. Posed stands last, so the
    // skeleton is not posed for a test that cannot succeed.
    if (!sprite || sprite->frameCount <= 0 || otherAt.xscale == 0 || otherAt.yscale == 0 || !Posed(*this, at))
        return false;
    sprite->LoadMasksFromChunk();
    // Without a mask, each pixel inside the sprite's width and height counts as solid.
    const std::vector<uint8_t>* mask = sprite->MaskOf(otherAt.frame);
    // Only points in both the given box and the skeleton's bounds box can collide, so the walk
    // covers just their overlap.
    const int64_t x0 = std::max((int64_t)box.left, Whole(bounds->minX));
    const int64_t x1 = std::min((int64_t)box.right, Whole(bounds->maxX));
    const int64_t y0 = std::max((int64_t)box.top, Whole(bounds->minY));
    const int64_t y1 = std::min((int64_t)box.bottom, Whole(bounds->maxY));
    // The angle is negated because the loop goes backwards, from a point in the world to a pixel
    // of the sprite.
    const float radians = -otherAt.angle * 3.14159265f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    for (int64_t px = x0; px <= x1; ++px)
        for (int64_t py = y0; py <= y1; ++py) {
            const float dx = (float)px - otherAt.x, dy = (float)py - otherAt.y;
            // Undoes the sprite's placement: subtract the position, turn back, divide by the
            // scale, add the origin. At angle 0 with x 100, xscale 2 and xorigin 8, a px of 110
            // gives 10 / 2 + 8 = 13. At angle 90, a dy of -4 with dx 0 turns into about 4 along
            // the sprite's own x axis.
            const int32_t u = (int32_t)((c * dx + s * dy) / otherAt.xscale + (float)sprite->xorigin);
            const int32_t v = (int32_t)((c * dy - s * dx) / otherAt.yscale + (float)sprite->yorigin);
            // Has to come before the mask lookup, which is given only pixels inside the sprite.
            if (u < 0 || v < 0 || u >= sprite->width || v >= sprite->height) continue;
            if (mask && !sprite->MaskSolid(*mask, u, v)) continue;
            // The polygon test walks over edges, so it is left until the pixel is known to be
            // solid.
            if (bounds->ContainsPoint((float)px, (float)py)) return true;
        }
    return false;
}
