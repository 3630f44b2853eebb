// The skeleton state of one instance: frame-based timing over the tracks,
// animations, skins, attachments (also ones made from sprite frames), bone
// maps and the animation events handed to the instance's scripts.
#include "sprite/SkeletonInstance.h"

#include <cmath>

#include "base/Console.h"
#include "base/DS_Map.h"
#include "base/DsMapBuilders.h"
#include "base/GameSpeed.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "base/Support_Data_Structures.h"
#include "base/Timing.h"
#include "code/EventState.h"
#include "graphics/Graphics_Texture.h"
#include "sound/Audio_Main.h"
#include "sprite/Sprite_Class.h"

// The callbacks link skeletons to the running instances. They may be unset, so the callers here
// and in the drawing code test them before use.
SkeletonHooks g_SkeletonHooks;

namespace {

constexpr const char* kMissingAnimation = "WARNING: Could not find animation \"%s\"\n";

int32_t FramesOf(float seconds) {
    return skel::WholeCount(double(seconds) * Skeleton_FramesPerSecond() + 0.5);
}

CInstance* CurrentSkeletonInstance() {
    return g_SkeletonHooks.currentInstance ? g_SkeletonHooks.currentInstance() : nullptr;
}

// Skeletons let go of while scripts run inside a pose are deleted once the
// outermost pose ends.
int32_t s_poseDepth = 0;
// Owns its entries until the outermost RetireGuard deletes them.
std::vector<CSkeletonInstance*> s_retired;

}  // namespace

// Guards nest: a drawing routine holds one while Pose takes another, so a count is kept rather
// than a flag.
CSkeletonInstance::RetireGuard::RetireGuard() { ++s_poseDepth; }
CSkeletonInstance::RetireGuard::~RetireGuard() {
    // An inner guard leaves the list alone, because code further out may still be using a retired
    // skeleton.
    if (--s_poseDepth > 0) return;
    std::vector<CSkeletonInstance*> retired;
    // The list is emptied before the deletions start, so a skeleton retired meanwhile goes into a
    // fresh list and not into the one being walked.
    retired.swap(s_retired);
    for (CSkeletonInstance* skeleton : retired) delete skeleton;
}

// Takes ownership of a skeleton made with new; null is ignored. Call it once for a skeleton, since
// a second entry in the list would delete it twice.
void Skeleton_Retire(CSkeletonInstance* skeleton) {
    if (!skeleton) return;
    if (s_poseDepth == 0) {
        delete skeleton;
        return;
    }
    // The flag tells code further up the call chain, such as Pose and the drawing routines, to
    // stop using the skeleton.
    skeleton->retired = true;
    s_retired.push_back(skeleton);
}

int32_t Skeleton_FramesPerSecond() { return TruncToInt32(GameSpeed_FramesPerSecondOrFallback()); }

// Null or empty sprite data leaves the object without a skeleton, a state the other methods check
// for. CopyFrom can fill it later.
CSkeletonInstance::CSkeletonInstance(const SkeletonSpriteData* spriteData) {
    if (!spriteData || !spriteData->skeletonData) return;
    // skeletonData is a plain pointer, so the data and its atlas are held here for as long as the
    // instance may use them.
    m_heldData = spriteData->skeletonData;
    m_heldAtlas = spriteData->atlas;
    Create(spriteData->skeletonData.get());
}

// Rebuilds everything from the data. With null data the old state is still freed and the result is
// false.
bool CSkeletonInstance::Create(const skel::SkeletonData* data) {
    Free();
    skeletonData = data;
    if (!data) return false;
    skeleton = std::make_unique<skel::Skeleton>(*data);
    // Pose overwrites the root's scale, so the setup values are saved now. Later scales are
    // multiplied by these and not by the result of the previous pose.
    if (const skel::Bone* root = skeleton->Root()) rootScaleX = root->scaleX, rootScaleY = root->scaleY;
    stateData = std::make_unique<skel::AnimationStateData>(*data);
    state = std::make_unique<skel::AnimationState>(*stateData);
    // The listener captures this, so the object must stay at its address while state exists.
    state->listener = [this](int32_t track, skel::EventKind kind, const skel::Event* event, int32_t) {
        OnAnimationEvent(track, kind, event);
    };
    // Needs state, which the lines above have just made.
    if (!data->animations.empty()) SetFirstAnimation();
    if (data->defaultSkin) skeleton->SetSkin(data->defaultSkin);
    skeleton->SetSlotsToSetupPose();
    bounds = std::make_unique<skel::SkeletonBounds>();
    return true;
}

// The order follows the references: state was built on stateData and goes before it, and the
// skeleton's slots may point to made attachments, so it goes before those. The held data and atlas
// stay.
void CSkeletonInstance::Free() {
    state.reset();
    stateData.reset();
    bounds.reset();
    skeleton.reset();
    madeAtlases.clear();
    madeAttachments.clear();
    currentAnimation = nullptr;
}

void CSkeletonInstance::SetFirstAnimation() {
    if (!skeletonData || skeletonData->animations.empty()) return;
    currentAnimation = skeletonData->animations[0].get();
    frame = 0;
    state->SetAnimation(0, currentAnimation, true);
}

// Builds a separate skeleton from the same data and brings it to the other's pose. Nothing in the
// copy points into the other, which may be freed first.
void CSkeletonInstance::CopyFrom(const CSkeletonInstance& other) {
    // The data is taken hold of before Create stores its plain pointer.
    m_heldData = other.m_heldData;
    m_heldAtlas = other.m_heldAtlas;
    if (!Create(other.skeletonData) || !other.skeleton) return;
    for (int32_t track = 0; track < other.state->TrackCount(); ++track) {
        const skel::TrackEntry* entry = other.state->Track(0);
        const skel::Animation* animation = entry && entry->animation ? entry->animation
                                           : skeletonData->animations.empty() ? nullptr
                                                                               : skeletonData->animations[0].get();
        if (animation) state->SetAnimation(0, animation, true);
    }
    const skel::Skin* otherSkin = other.skeleton->skin;
    // A nameless skin cannot be looked up by name, so the default skin stands in for it.
    if (otherSkin && otherSkin->name.empty()) skeleton->SetSkin(skeletonData->defaultSkin);
    else skeleton->SetSkin(otherSkin ? otherSkin->name : std::string());
    skeleton->SetSlotsToSetupPose();
    madeAttachments.clear();
    madeAtlases.clear();
    // Made attachments belong to their instance, so they are built anew from the region's values,
    // each with its own atlas. This has to come before the slots are filled, as SetAttachment
    // searches the new list.
    for (const auto& made : other.madeAttachments) {
        const skel::AtlasRegion* region = made->region;
        if (!region) continue;
        CreateAttachment(made->name.c_str(), region->page->name.c_str(), region->page->texture, region->width,
                         region->height, region->u, region->v, region->u2, region->v2, made->x, made->y,
                         made->scaleX, made->scaleY, made->rotation);
    }
    // Both skeletons come from the same data, so equal indexes mean the same slot.
    for (size_t i = 0; i < other.skeleton->slots.size() && i < skeleton->slots.size(); ++i) {
        const skel::Slot& theirs = *other.skeleton->slots[i];
        if (theirs.attachment)
            SetAttachment(theirs.data->name.c_str(), theirs.attachment->name.c_str(), false);
    }
    for (const auto& [pair, seconds] : other.stateData->mixes) stateData->SetMix(pair.first, pair.second, seconds);
    drawCollision = other.drawCollision;
    const skel::Bone* root = other.skeleton->Root();
    // A nonzero x now differs from the one given to Pose, which therefore does the full work
    // instead of taking the copy as unchanged.
    skeleton->x = -other.skeleton->x;
    Pose(other.frame, other.skeleton->x, other.skeleton->y, root ? root->scaleX : 1, root ? root->scaleY : 1,
         root ? root->rotation : 0, nullptr);
    // The pose is now current, so the next call with the same values may take the short way out.
    repose = false;
}

// Moves the animation from the last frame to toFrame, places the root bone, lets the instance's
// scripts adjust bones, and then computes world transforms and bounds. With the same values and no
// instance it returns early.
void CSkeletonInstance::Pose(int32_t toFrame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance) {
    if (!skeleton || retired) return;
    // Scripts run in here may retire this very skeleton. The guard delays the deletion until the
    // method, or an outer caller with its own guard, is done.
    const RetireGuard guard;
    skel::Bone* root = skeleton->Root();
    // The bone gets the size of the scale, and the sign goes to flipX and flipY. An xscale of -2
    // on a root scale of 1 gives scaleX 2 with flipX set.
    const float sx = std::fabs(xscale * rootScaleX), sy = std::fabs(yscale * rootScaleY);
    const bool unchanged = !repose && toFrame == frame && skeleton->x == x && skeleton->y == y && root &&
                           root->scaleX == sx && root->scaleY == sy && root->rotation == angle;
    if (!unchanged) {
        const skel::TrackEntry* track0 = state->Track(0);
        const int32_t n = GetTrackFrames(0);
        if (track0 && track0->animation && n > 0 && currentAnimation) {
            // Frames wrap at the length of track 0's animation: with n = 30, frame 31 is the same
            // as frame 1.
            int32_t f = toFrame % n;
            const int32_t p = frame % n;
            // From the last frame to the first is one step forward.
            if (p - f >= n - 1) f += n;
            // The step is the difference in frames as a share of the duration. With n = 30 and a
            // duration of 1 second, going from 29 to 0 makes f 30 and the step 1/30 second. Going
            // from 10 to 5 gives a negative step.
            state->Update((float)(f - p) / (float)n * currentAnimation->duration);
            state->Apply(*skeleton);
            if (retired) return;  // an event's script let go of this skeleton
        }
        frame = toFrame;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = xscale * rootScaleX < 0;
        skeleton->flipY = yscale * rootScaleY < 0;
        // Set after Apply, so the requested scale and angle replace whatever the animation may
        // have put on the root.
        if (root) root->scaleX = sx, root->scaleY = sy, root->rotation = angle;
        repose = false;
    } else if (!instance) {
        return;
    }
    // Sent before the world transforms are computed, so changes that scripts make with
    // SetBoneState show in this same pose.
    if (instance && g_SkeletonHooks.performOtherEvent)
        g_SkeletonHooks.performOtherEvent(instance, EVENT_OTHER_ANIMATION_UPDATE);
    if (retired) return;
    // The bounds are computed from the bones' world transforms, so this order must be kept.
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
}

// ---- Animations ----

void CSkeletonInstance::SetAnimation(const char* name) {
    if (!skeleton) return;
    if (!name) return SetFirstAnimation();
    if (const skel::Animation* animation = skeletonData->FindAnimation(name)) {
        // Pose measures its step from frame, so the count restarts along with the animation.
        frame = 0;
        currentAnimation = animation;
        state->SetAnimation(0, animation, true);
    }
}

void CSkeletonInstance::SetTrackAnimation(const char* name, int32_t track) {
    if (!skeleton || track < 0) return;
    const skel::Animation* animation = nullptr;
    // A null name has a meaning on track 0 only, where it picks the first animation; on other
    // tracks the call does nothing.
    if (name) animation = skeletonData->FindAnimation(name);
    else if (track == 0 && !skeletonData->animations.empty()) animation = skeletonData->animations[0].get();
    if (!animation) return;
    // Pose takes its timing from track 0, so the other tracks leave frame and currentAnimation
    // alone.
    if (track == 0) frame = 0, currentAnimation = animation;
    state->SetAnimation(track, animation, true);
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (state && track >= 0 && track < state->TrackCount()) state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float seconds) {
    if (stateData && from && to) stateData->SetMix(from, to, seconds);
}

int32_t CSkeletonInstance::GetTrackFrames(int32_t track) const {
    const skel::TrackEntry* entry = state ? state->Track(track) : nullptr;
    // An empty track has 0 frames. Pose relies on this to skip the animation step, where n is a
    // divisor.
    return entry && entry->animation ? FramesOf(entry->animation->duration) : 0;
}

float CSkeletonInstance::GetTrackFrame(int32_t track) const {
    const skel::TrackEntry* entry = state ? state->Track(track) : nullptr;
    const int32_t fps = Skeleton_FramesPerSecond();
    if (!entry || !entry->animation || fps < 1) return 0.0f;
    // Gives the position in frames, with its fraction, inside one run of the animation. At 30
    // frames per second and a duration of 2 seconds, a time of 2.5 hands WrapValue 75 with a
    // length of 60.
    return WrapValue(entry->time * (float)fps, entry->animation->duration * (float)fps);
}

void CSkeletonInstance::SetTrackFrame(int32_t track, int32_t toFrame) {
    skel::TrackEntry* entry = state ? state->Track(track) : nullptr;
    const int32_t fps = Skeleton_FramesPerSecond();
    if (!entry || !entry->animation || fps <= 0) return;
    // The reverse of GetTrackFrame: frame 45 at 30 frames per second becomes 1.5 seconds. The rate
    // was checked above because it is the divisor.
    entry->time = WrapValue((float)toFrame, entry->animation->duration * (float)fps) / (float)fps;
    // Moved along with time, so the jump does not count as time played.
    entry->lastTime = entry->time;
    // frame itself does not change here, so without this flag the next Pose could find everything
    // equal and return early.
    repose = true;
}

// An empty track gives an empty name, which Skeleton_DrawAnimation compares with the wanted one.
std::string CSkeletonInstance::GetTrackAnimationName(int32_t track) const {
    const skel::TrackEntry* entry = state ? state->Track(track) : nullptr;
    return entry && entry->animation ? entry->animation->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const skel::Animation* animation = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    // A null name is reported like an unknown one, with an empty text in the message, and both
    // return 0.
    if (!animation) {
        g_ReleaseConsole->Output(kMissingAnimation, name ? name : "");
        return 0;
    }
    return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const {
    const skel::Animation* animation = skeletonData && name ? skeletonData->FindAnimation(name) : nullptr;
    if (!animation) {
        g_ReleaseConsole->Output(kMissingAnimation, name ? name : "");
        return 0;
    }
    // Uses the same rounding as GetTrackFrames, so both give the same count for the same
    // animation.
    return FramesOf(animation->duration);
}

// ---- Skins and attachments ----

void CSkeletonInstance::SetSkin(const char* name) {
    if (!skeleton) return;
    if (name) skeleton->SetSkin(name);
    else if (skeletonData->defaultSkin) skeleton->SetSkin(skeletonData->defaultSkin);
    // This also drops attachments that were set by hand, so SetAttachment calls belong after
    // SetSkin.
    skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
    return skeleton && skeleton->skin ? skeleton->skin->name : std::string();
}

// Searches the current skin, then the other skins, then the made attachments, and takes the first
// match. A made attachment is therefore hidden by a skin's attachment of the same name in this
// slot.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool madeOnly) {
    skel::Slot* slot = skeleton && slotName ? skeleton->FindSlot(slotName) : nullptr;
    if (!slot) return;
    // A null name empties the slot, while a name that is not found leaves it as it was.
    if (!name) {
        slot->attachment = nullptr;
        return;
    }
    const int32_t index = slot->data->index;
    skel::Attachment* found = nullptr;
    if (!madeOnly) {
        if (skeleton->skin) found = skeleton->skin->Get(index, name);
        // The current skin was searched above and is passed over here. The !found in the condition
        // stops at the first hit.
        for (size_t i = 0; !found && i < skeletonData->skins.size(); ++i)
            if (skeletonData->skins[i].get() != skeleton->skin) found = skeletonData->skins[i]->Get(index, name);
    }
    // Made attachments are matched by name alone, so one can go into several slots. Of two with
    // the same name the earlier one is found.
    for (size_t i = 0; !found && i < madeAttachments.size(); ++i)
        if (madeAttachments[i]->name == name) found = madeAttachments[i].get();
    if (found) slot->attachment = found;
}

std::string CSkeletonInstance::GetSlotAttachmentName(const char* slotName) const {
    const skel::Slot* slot = skeleton && slotName ? skeleton->FindSlot(slotName) : nullptr;
    return slot && slot->attachment ? slot->attachment->name : std::string();
}

// Tells whether SetAttachment, with madeOnly off, would find the name for this slot. Skins are
// asked by slot index, while a made attachment matches for whichever slot is given.
bool CSkeletonInstance::FindAttachment(const char* slotName, const char* name) const {
    const skel::Slot* slot = skeleton && slotName && name ? skeleton->FindSlot(slotName) : nullptr;
    if (!slot) return false;
    for (const auto& skin : skeletonData->skins)
        if (skin->Get(slot->data->index, name)) return true;
    for (const auto& made : madeAttachments)
        if (made->name == name) return true;
    return false;
}

bool CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t spriteFrame,
                                                   float xorigin, float yorigin, float xscale, float yscale,
                                                   float angle) {
    if (!sprite || sprite->pageEntries.empty() || sprite->frameCount <= 0) {
        g_ThirdConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                               sprite && sprite->name ? sprite->name : "");
        return false;
    }
    // Frames past the end wrap: frame 7 of a sprite with 5 frames uses entry 2.
    const TexturePageEntry* entry = sprite->pageEntries[(size_t)(spriteFrame % sprite->frameCount)];
    const TextureEntry* page = entry ? GR_Texture_Entry(entry->textureId) : nullptr;
    // The page size is the divisor for the texture coordinates below.
    if (!page || page->width == 0 || page->height == 0) return false;
    // Held as floats so that the divisions keep their fraction: a sourceX of 64 on a page 256 wide
    // gives u = 0.25.
    const float w = page->width, h = page->height;
    CreateAttachment(name, sprite->name ? sprite->name : "", entry->textureId, entry->sourceWidth,
                     entry->sourceHeight, entry->sourceX / w, entry->sourceY / h,
                     (entry->sourceX + entry->sourceWidth) / w, (entry->sourceY + entry->sourceHeight) / h,
                     xorigin - entry->targetX, yorigin - entry->targetY, xscale, yscale, angle);
    return true;
}

// Wraps part of a texture in an atlas of one page and one region and makes a region attachment on
// it. The attachment goes into no slot yet; SetAttachment does that by name.
void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, int32_t texture, int32_t width,
                                         int32_t height, float u, float v, float u2, float v2, float x, float y,
                                         float xscale, float yscale, float angle) {
    auto atlas = std::make_unique<skel::Atlas>();
    skel::AtlasPage& page = atlas->AddPage(pageName ? pageName : "");
    page.texture = texture;
    page.width = (int32_t)GR_Texture_GetWidth(texture);
    page.height = (int32_t)GR_Texture_GetHeight(texture);
    skel::AtlasRegion& region = atlas->AddRegion(name ? name : "", page);
    region.width = region.originalWidth = width;
    region.height = region.originalHeight = height;
    region.u = u, region.v = v, region.u2 = u2, region.v2 = v2;
    auto attachment = std::make_unique<skel::RegionAttachment>(region.name);
    attachment->path = region.name;
    // A plain pointer into the atlas made above, which is why the atlas is kept in madeAtlases
    // alongside the attachment.
    attachment->region = &region;
    attachment->x = x, attachment->y = y;
    attachment->scaleX = xscale, attachment->scaleY = yscale;
    attachment->rotation = angle;
    attachment->width = (float)width, attachment->height = (float)height;
    // Comes after position, scale, rotation and size are set, since the offsets are worked out
    // from them.
    attachment->UpdateOffset();
    madeAttachments.push_back(std::move(attachment));
    madeAtlases.push_back(std::move(atlas));
}

// ---- Bones ----

namespace {

// A thin helper over a map that it does not own or lock. Its users hold a DsMutexLock for as long
// as they use it.
struct MapKeys {
    CDS_Map* map;
    void Number(const char* key, double value) const {
        RValue k = RValue::String(key), v = RValue::Real(value);
        map->Set(k, v);
    }
    void Text(const char* key, const std::string& value) const {
        RValue k = RValue::String(key), v = RValue::String(value.c_str());
        map->Set(k, v);
    }
    // Sets target from the key when present.
    void Read(const char* key, float& target) const {
        // A missing key leaves target as it was, so scripts can pass a map with just the values
        // they want to change.
        RValue k = RValue::String(key);
        if (DsMapElement* e = map->Find(k)) target = (float)RValueToReal(e->value);
    }
};

}  // namespace

// Writes the bone's setup values, not its current pose; GetBoneState gives that. Returns false if
// the bone or the map is not found.
bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t map) const {
    const skel::Bone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    if (!bone) return false;
    // Taken before the lookup, so the map cannot be destroyed on another thread between finding
    // and filling it.
    DsMutexLock lock;
    CDS_Map* target = g_Ds.maps.Get(map);
    if (!target) return false;
    const skel::BoneData& data = *bone->data;
    const MapKeys keys{target};
    keys.Number("length", data.length);
    keys.Number("x", data.x);
    keys.Number("y", data.y);
    keys.Number("angle", data.rotation);
    keys.Number("xscale", data.scaleX);
    keys.Number("yscale", data.scaleY);
    // The root has no parent, and then the key is not written.
    if (data.parent) keys.Text("parent", data.parent->name);
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t map) {
    skel::Bone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    if (!bone) return false;
    DsMutexLock lock;
    CDS_Map* source = g_Ds.maps.Get(map);
    if (!source) return false;
    // Setup values are shared by every instance of the data.
    auto& data = const_cast<skel::BoneData&>(*bone->data);
    const MapKeys keys{source};
    // The same keys as in GetBoneData except parent, so the hierarchy cannot be changed this way.
    keys.Read("length", data.length);
    keys.Read("x", data.x);
    keys.Read("y", data.y);
    keys.Read("angle", data.rotation);
    keys.Read("xscale", data.scaleX);
    keys.Read("yscale", data.scaleY);
    return true;
}

// Writes the bone's local values as they are now, together with the world values of the last
// UpdateWorldTransform.
bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t map) const {
    const skel::Bone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    if (!bone) return false;
    DsMutexLock lock;
    CDS_Map* target = g_Ds.maps.Get(map);
    if (!target) return false;
    const MapKeys keys{target};
    keys.Number("x", bone->x);
    keys.Number("y", bone->y);
    keys.Number("angle", bone->rotation);
    keys.Number("xscale", bone->scaleX);
    keys.Number("yscale", bone->scaleY);
    keys.Number("worldX", bone->worldX);
    keys.Number("worldY", bone->worldY);
    keys.Number("worldAngleX", bone->WorldRotationX());
    keys.Number("worldAngleY", bone->WorldRotationY());
    keys.Number("appliedAngle", bone->appliedRotation);
    keys.Number("worldSignX", bone->worldSignX);
    keys.Number("worldSignY", bone->worldSignY);
    // The name comes from the parent's data, since the posed bone refers to its setup data for it.
    if (bone->parent) keys.Text("parent", bone->parent->data->name);
    return true;
}

// Changes the local values only; the world values follow at the next UpdateWorldTransform. During
// the animation update event this happens within the same Pose.
bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t map) {
    skel::Bone* bone = skeleton && boneName ? skeleton->FindBone(boneName) : nullptr;
    if (!bone) return false;
    DsMutexLock lock;
    CDS_Map* source = g_Ds.maps.Get(map);
    if (!source) return false;
    const MapKeys keys{source};
    keys.Read("x", bone->x);
    keys.Read("y", bone->y);
    keys.Read("angle", bone->rotation);
    keys.Read("xscale", bone->scaleX);
    keys.Read("yscale", bone->scaleY);
    return true;
}

// ---- Events ----

// A keyed event reaches the scripts of the instance being drawn or tested
// as event_data, a map that lives for the event.
void CSkeletonInstance::OnAnimationEvent(int32_t track, skel::EventKind kind, const skel::Event* event) {
    // Other kinds of track notice, and events without data, are dropped.
    if (kind != skel::EventKind::Event || !event || !event->data) return;
    CInstance* instance = CurrentSkeletonInstance();
    // Checked before the map is created, so an early return leaves no map behind.
    if (!instance || !g_SkeletonHooks.performOtherEvent) return;
    const skel::EventData& data = *event->data;
    const int32_t map = DsMap_Create();
    DsMap_AddString(map, "name", data.name.c_str());
    DsMap_AddReal(map, "track", track);
    DsMap_AddReal(map, "integer", data.intValue);
    DsMap_AddReal(map, "float", data.floatValue);
    DsMap_AddString(map, "string", data.stringValue.c_str());
    // Set before the event runs, because the scripts find the map through it.
    g_EventData = map;
    // The scripts may retire this skeleton, so no member is used from here on.
    g_SkeletonHooks.performOtherEvent(instance, EVENT_OTHER_ANIMATION_EVENT);
    {
        // Locked only for the destruction and not while the scripts run.
        DsMutexLock lock;
        DestroyDsMap(map);
    }
    // The map is gone, so its id must not stay visible to later scripts.
    g_EventData = -1;
}
