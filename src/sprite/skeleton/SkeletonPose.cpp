// Posing: the data's lookups, skins, bones' world transforms (y-down: the
// root's y axis points down the screen unless the skeleton is flipped in y)
// and the world corners of region and vertex attachments.
#include <cmath>

#include "sprite/skeleton/Skeleton.h"

namespace skel {

namespace {

// Radians in one degree: multiply to enter the trigonometric functions, divide to come back from
// atan2.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

float CosDeg(float degrees) { return std::cos(degrees * kDegrees); }
float SinDeg(float degrees) { return std::sin(degrees * kDegrees); }
// Zero counts as positive, so a bone scaled to 0 keeps the sign +1 and does not wipe out the sign
// of its children.
float Sign(float value) { return value < 0 ? -1.0f : 1.0f; }

// Linear search in list order: with duplicate names the first wins. The list keeps ownership of
// the result, and a name that is not found gives null.
template <typename T>
T* FindNamed(const std::vector<std::unique_ptr<T>>& items, const std::string& name) {
    for (const auto& item : items)
        if (item->name == name) return item.get();
    return nullptr;
}

}  // namespace

BoneData* SkeletonData::FindBone(const std::string& name) const { return FindNamed(bones, name); }
SlotData* SkeletonData::FindSlot(const std::string& name) const { return FindNamed(slots, name); }
Skin* SkeletonData::FindSkin(const std::string& name) const { return FindNamed(skins, name); }
EventData* SkeletonData::FindEvent(const std::string& name) const { return FindNamed(events, name); }
Animation* SkeletonData::FindAnimation(const std::string& name) const { return FindNamed(animations, name); }

void Skin::Add(int32_t slot, const std::string& key, std::unique_ptr<Attachment> attachment) {
    // Adding under a slot and key already present destroys the attachment held there, so pointers
    // got from Get for that entry must be dropped first.
    attachments[{slot, key}] = std::move(attachment);
}

Attachment* Skin::Get(int32_t slot, const std::string& key) const {
    auto found = attachments.find({slot, key});
    return found == attachments.end() ? nullptr : found->second.get();
}

// ---- Attachments ----

void RegionAttachment::UpdateOffset() {
    // Without a region the earlier offset and uvs stay as they are.
    if (!region) return;
    // A region without a recorded original size counts as untrimmed: the attachment's own size
    // stands in and the ratio becomes 1.
    const float originalWidth = region->originalWidth > 0 ? (float)region->originalWidth : width;
    const float originalHeight = region->originalHeight > 0 ? (float)region->originalHeight : height;
    const float regionScaleX = width / originalWidth * scaleX, regionScaleY = height / originalHeight * scaleY;
    // The packed region may be a trimmed part of the original image, so its quad is inset by the
    // trim offset. With width 100, originalWidth 50, scaleX 1, offsetX 5 and a region 40 wide, the
    // ratio is 2, left is -50 + 10 = -40 and right is -40 + 80 = 40.
    const float left = -width / 2 * scaleX + region->offsetX * regionScaleX;
    const float bottom = -height / 2 * scaleY + region->offsetY * regionScaleY;
    const float right = left + (float)region->width * regionScaleX;
    const float top = bottom + (float)region->height * regionScaleY;
    const float c = CosDeg(rotation), s = SinDeg(rotation);
    // Corner order is bottom left, top left, top right, bottom right; the uvs below must keep the
    // same order.
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        // Rotates about the attachment's origin first and shifts by x, y afterwards; the other
        // order would swing the shift round as well.
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
    // A region stored turned a quarter clockwise on its page.
    const float turned[8] = {region->u, region->v, region->u2, region->v, region->u2, region->v2, region->u, region->v2};
    // v grows down the page, so the bottom corners take v2 and the top corners v.
    const float upright[8] = {region->u, region->v2, region->u, region->v, region->u2, region->v, region->u2, region->v2};
    for (int i = 0; i < 8; ++i) uvs[i] = region->rotate ? turned[i] : upright[i];
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out) const {
    // Takes the offsets of UpdateOffset through the bone's matrix; out must have room for 8
    // floats, and the bone's world transform must be up to date.
    for (int i = 0; i < 8; i += 2) {
        out[i] = bone.a * offset[i] + bone.b * offset[i + 1] + bone.worldX;
        out[i + 1] = bone.c * offset[i] + bone.d * offset[i + 1] + bone.worldY;
    }
}

void VertexAttachment::ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const {
    // An empty bones list means plain x, y pairs in the space of the slot's own bone.
    if (bones.empty()) {
        const Bone& bone = *slot.bone;
        // Stops at the shorter of the two lengths; entries of out beyond that are left untouched.
        for (int32_t i = 0; i + 1 < worldVerticesLength && (size_t)i + 1 < vertices.size(); i += 2) {
            out[i] = bone.a * vertices[i] + bone.b * vertices[i + 1] + bone.worldX;
            out[i + 1] = bone.c * vertices[i] + bone.d * vertices[i + 1] + bone.worldY;
        }
        return;
    }
    // Weighted layout: b walks bones, which holds a count and then that many bone indices per
    // vertex; v walks vertices in steps of x, y, weight. With bones {2, 0, 3, 1, 3} the first
    // vertex blends bones 0 and 3 and takes two triples, and the second follows bone 3 with one.
    size_t b = 0, v = 0;
    for (int32_t i = 0; i + 1 < worldVerticesLength; i += 2) {
        float wx = 0, wy = 0;
        const int32_t count = b < bones.size() ? bones[b++] : 0;
        for (int32_t k = 0; k < count && b < bones.size() && v + 2 < vertices.size(); ++k, ++b, v += 3) {
            const int32_t index = bones[b];
            // The loop header still advances b and v here, so a skipped influence does not put the
            // following ones out of step.
            if (index < 0 || (size_t)index >= skeleton.bones.size()) continue;
            const Bone& bone = *skeleton.bones[(size_t)index];
            const float vx = vertices[v], vy = vertices[v + 1], weight = vertices[v + 2];
            // The weights are not normalised: they must add up to 1 per vertex, or the point,
            // translation included, is scaled towards the world origin.
            wx += (bone.a * vx + bone.b * vy + bone.worldX) * weight;
            wy += (bone.c * vx + bone.d * vy + bone.worldY) * weight;
        }
        out[i] = wx;
        out[i + 1] = wy;
    }
}

void MeshAttachment::UpdateUVs() {
    // Sized before the region check, so uvs matches regionUVs in length even without a region.
    uvs.resize(regionUVs.size());
    if (!region) return;
    const float width = region->u2 - region->u, height = region->v2 - region->v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float x = regionUVs[i], y = regionUVs[i + 1];
        // On a turned region x runs along v and y runs backwards along u. With u 0.2, u2 0.6 and v
        // 0, the mesh point (0, 0) lands on u = 0.2 + 1 * 0.4 = 0.6, v = 0, the same page corner
        // that a region attachment gives its top left.
        uvs[i] = region->rotate ? region->u + (1 - y) * width : region->u + x * width;
        uvs[i + 1] = region->rotate ? region->v + x * height : region->v + y * height;
    }
}

// ---- Bones and the skeleton ----

void Bone::SetToSetupPose() {
    // Resets the local pose; the world matrix keeps its old values until the next
    // UpdateWorldTransform.
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY;
    shearX = data->shearX, shearY = data->shearY;
}

// The direction of the bone's world x axis (a, c) in degrees, from -180 to 180; the y axis below
// is (b, d).
float Bone::WorldRotationX() const { return std::atan2(c, a) / kDegrees; }
float Bone::WorldRotationY() const { return std::atan2(d, b) / kDegrees; }

Skeleton::Skeleton(const SkeletonData& skeletonData) : data(skeletonData) {
    for (const auto& boneData : data.bones) {
        auto bone = std::make_unique<Bone>();
        bone->data = boneData.get();
        // Reads a bone made earlier in this loop, so the data must list parents before their
        // children, and a bone's index must be its place in the list.
        if (boneData->parent) bone->parent = bones[(size_t)boneData->parent->index].get();
        bones.push_back(std::move(bone));
    }
    for (const auto& slotData : data.slots) {
        auto slot = std::make_unique<Slot>();
        slot->data = slotData.get();
        slot->bone = bones[(size_t)slotData->bone->index].get();
        drawOrder.push_back(slot.get());
        slots.push_back(std::move(slot));
    }
    // Sets local values and attachments; UpdateWorldTransform must run before world vertices are
    // asked for.
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
    // Parents stand before their children in bones, so one pass in order finds the parent's matrix
    // already computed.
    for (const auto& owned : bones) {
        Bone& bone = *owned;
        bone.appliedRotation = bone.rotation;
        // The y axis stands 90 degrees on from the x axis and has its own shear: a rotation of 30
        // without shear puts it at 120. la, lc form the local x axis and lb, ld the local y axis.
        const float rotationY = bone.rotation + 90 + bone.shearY;
        float la = CosDeg(bone.rotation + bone.shearX) * bone.scaleX, lb = CosDeg(rotationY) * bone.scaleY;
        float lc = SinDeg(bone.rotation + bone.shearX) * bone.scaleX, ld = SinDeg(rotationY) * bone.scaleY;
        const Bone* parent = bone.parent;
        if (!parent) {
            float bx = bone.x, by = bone.y;
            if (flipX) bx = -bx, la = -la, lb = -lb;
            // Turns the data's upward y into the screen's downward y; flipY cancels that. The
            // skeleton's own y is not negated: with bone y 10 and skeleton y 100, worldY is 90
            // unflipped and 110 flipped.
            if (!flipY) by = -by, lc = -lc, ld = -ld;  // y-down
            bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
            bone.worldX = bx + x;
            bone.worldY = by + y;
            // The signs follow scales and flips and leave out the y-down turn, so an unflipped
            // root with positive scales has +1 for both.
            bone.worldSignX = Sign(bone.scaleX) * (flipX ? -1.0f : 1.0f);
            bone.worldSignY = Sign(bone.scaleY) * (flipY ? -1.0f : 1.0f);
            continue;
        }
        // Children need no flip of their own, since the parent's matrix carries the root's.
        bone.worldX = parent->a * bone.x + parent->b * bone.y + parent->worldX;
        bone.worldY = parent->c * bone.x + parent->d * bone.y + parent->worldY;
        bone.a = parent->a * la + parent->b * lc;
        bone.b = parent->a * lb + parent->b * ld;
        bone.c = parent->c * la + parent->d * lc;
        bone.d = parent->c * lb + parent->d * ld;
        // Mirrorings multiply down the chain, so a negative scale under a negative scale gives +1
        // again.
        bone.worldSignX = parent->worldSignX * Sign(bone.scaleX);
        bone.worldSignY = parent->worldSignY * Sign(bone.scaleY);
    }
}

void Skeleton::SetBonesToSetupPose() {
    for (const auto& bone : bones) bone->SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    // Rebuilding from slots also undoes a changed draw order; the entries are borrowed pointers
    // into slots.
    drawOrder.clear();
    for (const auto& slot : slots) {
        drawOrder.push_back(slot.get());
        slot->colour = slot->data->colour;
        slot->attachment =
            slot->data->attachmentName.empty() ? nullptr : GetAttachment(slot->data->index, slot->data->attachmentName);
    }
}

bool Skeleton::SetSkin(const std::string& name) {
    Skin* found = data.FindSkin(name);
    if (!found) return false;
    SetSkin(found);
    return true;
}

// Slots showing an attachment of the old skin show the new skin's one of
// the same name; without an old skin the setup attachments are taken.
void Skeleton::SetSkin(Skin* newSkin) {
    // A null skin skips the loop: the slots keep what they show and later lookups use the default
    // skin.
    if (newSkin) {
        for (const auto& slot : slots) {
            const std::string& name = skin ? (slot->attachment ? slot->attachment->name : std::string())
                                           : slot->data->attachmentName;
            if (name.empty()) continue;
            // When the new skin has no attachment of that name, the slot keeps the one it has.
            if (Attachment* attachment = newSkin->Get(slot->data->index, name)) slot->attachment = attachment;
        }
    }
    // Set last, because the loop tells from the old skin which name to look up.
    skin = newSkin;
}

Bone* Skeleton::FindBone(const std::string& name) const {
    for (const auto& bone : bones)
        if (bone->data->name == name) return bone.get();
    return nullptr;
}

Slot* Skeleton::FindSlot(const std::string& name) const {
    for (const auto& slot : slots)
        if (slot->data->name == name) return slot.get();
    return nullptr;
}

int32_t Skeleton::FindSlotIndex(const std::string& name) const {
    const Slot* slot = FindSlot(name);
    return slot ? slot->data->index : -1;
}

Attachment* Skeleton::GetAttachment(int32_t slot, const std::string& name) const {
    // The current skin overrides the default one entry by entry, so it need hold just the
    // attachments that differ.
    if (skin)
        if (Attachment* attachment = skin->Get(slot, name)) return attachment;
    return data.defaultSkin ? data.defaultSkin->Get(slot, name) : nullptr;
}

}  // namespace skel
