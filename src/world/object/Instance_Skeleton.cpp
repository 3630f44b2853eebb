// An instance's skeleton state, and what the instance collision routines ask
// of it: the box of the posed bounding polygons and the shape tests.
#include "world/object/Instance_Skeleton.h"

#include <cmath>

#include "world/object/Instance.h"
#include "sprite/SkeletonInstance.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

// Creates the skeleton on first use and keeps it in the instance. Returns null for other sprite
// types, even if the instance still holds a skeleton.
CSkeletonInstance* CInstance::GetSkeletonInstance() {
    const CSprite* sprite = Sprite_Data(sprite_index);
    if (!sprite || sprite->type != SPRITE_TYPE_SKELETON) return nullptr;
    if (!skeleton) skeleton = new CSkeletonInstance(sprite->skeleton);
    return skeleton;
}

namespace {

// Marks the instance as the one the skeleton's events reach for a scope.
struct CurrentScope {
    CInstance* outer;
    // The old value is stored before the body replaces it, so nested scopes unwind in order.
    explicit CurrentScope(CInstance* instance) : outer(CurrentInstance) { CurrentInstance = instance; }
    ~CurrentScope() { CurrentInstance = outer; }
    // A copy would restore CurrentInstance a second time.
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
};

}  // namespace

// Rounding affects the position alone and takes halves to even, so 10.5 becomes 10. The frame is
// cut towards zero.
CSkeletonInstance::Placement SkeletonPlacement(const CInstance* instance, bool rounded) {
    auto position = [rounded](float v) { return rounded ? std::nearbyint(v) : v; };
    return CSkeletonInstance::Placement{(int32_t)std::trunc(instance->image_index), position(instance->x),
                                        position(instance->y), instance->image_xscale, instance->image_yscale,
                                        instance->image_angle};
}

void SkeletonRefresh(CInstance* instance) {
    if (!instance->skeleton) return;
    const CurrentScope scope(instance);
    // Declared after the scope and so released before it, while CurrentInstance is still this
    // instance.
    const CSkeletonInstance::RetireGuard guard;
    const CSkeletonInstance::Placement at = SkeletonPlacement(instance, false);
    PixelBox box{};
    // On failure the old box and bbox_dirty stay as they were.
    if (instance->skeleton->GetBoundingBox(box, at.frame, at.x, at.y, at.xscale, at.yscale, at.angle)) {
        instance->bbox_left = box.left, instance->bbox_top = box.top;
        instance->bbox_right = box.right, instance->bbox_bottom = box.bottom;
        instance->bbox_dirty = 0;
        instance->precise_collision = 1;
    }
}

bool SkeletonTest(CInstance* instance, const std::function<bool(CSkeletonInstance&)>& test) {
    if (!instance->skeleton) return false;
    const CurrentScope scope(instance);
    const CSkeletonInstance::RetireGuard guard;
    return test(*instance->skeleton);
}

// False when a has no skeleton, even if b has one, so the order of the arguments matters.
bool SkeletonAgainst(CInstance* a, CInstance* b) {
    return SkeletonTest(a, [&](CSkeletonInstance& skeleton) {
        const CSkeletonInstance::Placement at = SkeletonPlacement(a, false);
        if (b->skeleton) return skeleton.CollideSkeleton(at, *b->skeleton, SkeletonPlacement(b, false));
        // A mask_index of 0 or more takes the place of b's sprite.
        const CSprite* sprite = Sprite_Data(b->mask_index >= 0 ? b->mask_index : b->sprite_index);
        // Uses b's stored box without recomputing it, so it must be up to date before the call.
        return skeleton.CollideMask(at, sprite, PixelBox{b->bbox_left, b->bbox_top, b->bbox_right, b->bbox_bottom},
                                    SkeletonPlacement(b, true));
    });
}
