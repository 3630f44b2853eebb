// Skeleton sprites: the skeleton data a sprite holds (read from the game
// image or from files), the skeleton state of one instance showing it with
// its frame-based timing, animation, skin, attachment and bone control, its
// drawing and the bounds and shape tests collisions ask.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sprite/skeleton/Skeleton.h"

class CInstance;
class CSprite;
class CSkeletonInstance;
struct PixelBox;

// What skeletons ask of the instances, which live above them; the
// application installs it.
struct SkeletonHooks {
    // The instance being drawn or tested, null outside.
    CInstance* (*currentInstance)() = nullptr;
    // The instance's skeleton state, made on first use; null when its sprite
    // is no skeleton sprite.
    CSkeletonInstance* (*skeletonOf)(CInstance* instance) = nullptr;
    // Runs the instance's event of type other with the subtype.
    void (*performOtherEvent)(CInstance* instance, int32_t subtype) = nullptr;
};
extern SkeletonHooks g_SkeletonHooks;

// Event subtypes (type other) of the skeleton: the pose is about to be
// finished, and an animation keyed an event (event_data holds its map).
constexpr int32_t EVENT_OTHER_ANIMATION_UPDATE = 58;
constexpr int32_t EVENT_OTHER_ANIMATION_EVENT = 59;

// Shared with the skeleton states made from it, so that a sprite deleted or
// replaced under live instances leaves their skeletons whole.
struct SkeletonSpriteData {
    std::shared_ptr<skel::Atlas> atlas;
    std::shared_ptr<skel::SkeletonData> skeletonData;
    bool IsValid() const { return atlas && skeletonData; }
    // The data first, then the atlas with its page textures.
    void Free();
};

// The frames per second that frame arithmetic uses: the game speed of
// version-2 data, else the room's speed, else 30.
int32_t Skeleton_FramesPerSecond();

// Reads a SPRT skeleton payload: the scrambled JSON text (jsonLength
// bytes), the scrambled atlas text and the page image (PNG) that every page
// of the atlas shows, stored as width x height. The texts are unscrambled in
// a copy, so the image stays as it was.
bool Skeleton_LoadFromChunk(SkeletonSpriteData& data, const uint8_t* payload, uint32_t jsonLength,
                            uint32_t atlasLength, uint32_t imageLength, int32_t width, int32_t height);
// folder/name.json with folder/name.atlas beside it, its page images from the
// save area or else the game's files; prints what it read.
bool Skeleton_LoadFromJsonFile(SkeletonSpriteData& data, const char* path);
bool Skeleton_LoadFromFiles(SkeletonSpriteData& data, const char* name, const char* folder);

// Deletes a skeleton state its instance lets go of; while a pose runs
// scripts it is only marked and deleted when the outermost pose ends.
void Skeleton_Retire(CSkeletonInstance* skeleton);

// ds_list fillers of the list built-ins.
void Skeleton_ListAnimations(const skel::SkeletonData& data, int32_t list);
void Skeleton_ListSkins(const skel::SkeletonData& data, int32_t list);
void Skeleton_ListSlots(const skel::SkeletonData& data, int32_t list);

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(const SkeletonSpriteData* spriteData);
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;
    virtual ~CSkeletonInstance() { Free(); }

    bool Create(const skel::SkeletonData* data);
    void Free();
    void CopyFrom(const CSkeletonInstance& other);
    bool HasSkeleton() const { return skeleton != nullptr; }
    const skel::SkeletonData* Data() const { return skeletonData; }

    // Advances the tracks to the frame and places the skeleton; with an
    // instance its animation-update event runs before the world transforms.
    void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);

    void SetAnimation(const char* name);
    void SetTrackAnimation(const char* name, int32_t track);
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float seconds);
    int32_t GetTrackFrames(int32_t track) const;
    float GetTrackFrame(int32_t track) const;
    void SetTrackFrame(int32_t track, int32_t frame);
    std::string GetTrackAnimationName(int32_t track) const;
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;

    void SetSkin(const char* name);
    std::string GetSkinName() const;

    void SetAttachment(const char* slot, const char* name, bool madeOnly);
    std::string GetSlotAttachmentName(const char* slot) const;
    bool FindAttachment(const char* slot, const char* name) const;
    bool CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t frame, float xorigin,
                                    float yorigin, float xscale, float yscale, float angle);
    void CreateAttachment(const char* name, const char* pageName, int32_t texture, int32_t width, int32_t height,
                          float u, float v, float u2, float v2, float x, float y, float xscale, float yscale,
                          float angle);

    // Bone maps (ds_map handles); false for a missing bone or map.
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // Drawing as posed, tinted by the script colour and alpha.
    void Draw(uint32_t colour, float alpha) const;
    void DrawBounds() const;

    // Bounds: false while the bounds hold no polygon.
    bool GetBoundingBox(PixelBox& box, int32_t frame, float x, float y, float xscale, float yscale, float angle);
    bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
    int32_t GetBoundsCount();
    bool GetBounds(int32_t index, std::string& name, std::vector<float>& points);

    // Shape tests against the bounding polygons posed at (frame, x, y,
    // scales, angle), in room coordinates.
    struct Placement {
        int32_t frame;
        float x, y, xscale, yscale, angle;
    };
    bool ContainsPoint(const Placement& at, float px, float py);
    bool CollideLine(const Placement& at, float x1, float y1, float x2, float y2);
    bool CollideRectangle(const Placement& at, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const Placement& at, float left, float top, float right, float bottom);
    bool CollideSkeleton(const Placement& at, CSkeletonInstance& other, const Placement& otherAt);
    bool CollideMask(const Placement& at, const CSprite* sprite, const PixelBox& box, const Placement& otherAt);

    // Keeps skeletons retired meanwhile alive until the outermost guard ends.
    struct RetireGuard {
        RetireGuard();
        ~RetireGuard();
        RetireGuard(const RetireGuard&) = delete;
        RetireGuard& operator=(const RetireGuard&) = delete;
    };
    // Set once the owner let go of the skeleton while a pose was running.
    bool retired = false;

    int32_t frame = 0;
    bool drawCollision = false;
    bool repose = false;
    float rootScaleX = 1, rootScaleY = 1;
    std::vector<std::unique_ptr<skel::RegionAttachment>> madeAttachments;
    std::vector<std::unique_ptr<skel::Atlas>> madeAtlases;
    std::unique_ptr<skel::Skeleton> skeleton;
    std::unique_ptr<skel::SkeletonBounds> bounds;
    const skel::Animation* currentAnimation = nullptr;
    std::unique_ptr<skel::AnimationState> state;
    std::unique_ptr<skel::AnimationStateData> stateData;
    const skel::SkeletonData* skeletonData = nullptr;

private:
    // The sprite's data and atlas, kept while this state shows them.
    std::shared_ptr<const skel::SkeletonData> m_heldData;
    std::shared_ptr<const skel::Atlas> m_heldAtlas;

    void SetFirstAnimation();
    void OnAnimationEvent(int32_t track, skel::EventKind kind, const skel::Event* event);
};

// ---- Drawing (the skeleton built-ins and sprite drawing) ----

void Skeleton_DrawSprite(const SkeletonSpriteData& data, int32_t frame, float x, float y, float xscale, float yscale,
                         float angle, uint32_t colour, float alpha);
void Skeleton_DrawAnimation(const SkeletonSpriteData& data, const char* animation, const char* skin, int32_t frame,
                            float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                            CInstance* instance);
void Skeleton_DrawTime(const SkeletonSpriteData& data, const char* animation, const char* skin, float seconds,
                       float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
void Skeleton_DrawInstance(const SkeletonSpriteData& data, const CSkeletonInstance& source, const char* animation,
                           const char* skin, float frame, float x, float y, float xscale, float yscale, float angle,
                           uint32_t colour, float alpha);
void Skeleton_DrawCollision(const SkeletonSpriteData& data, const char* animation, int32_t frame, float x, float y,
                            float xscale, float yscale, float angle);
