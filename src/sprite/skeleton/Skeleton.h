// The skeleton-animation layer: skeleton data read from the skeleton JSON
// text and its atlas text, skeletons posed from that data (bones with setup
// pose and shear, slots, skins and attachments), animations applied on
// tracks that mix into each other, and the bounding polygons of a pose.
// World space is y-down: the root bone's y axis is turned over when posing.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

// A whole count (frames, loops) from a number a skeleton file or a script
// gave: rounded toward zero and kept within +-2^30, so that the sum of two
// still fits 32 bits; NaN counts 0.
inline int32_t WholeCount(double value) {
    constexpr double kMost = double(1 << 30);
    if (!(value == value)) return 0;
    return int32_t(value < -kMost ? -kMost : value > kMost ? kMost : value);
}

struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
};

// ---- Atlas ----

struct AtlasPage {
    std::string name;
    int32_t width = 0, height = 0;
    int32_t texture = -1;  // the page's texture id
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    float offsetX = 0, offsetY = 0;
    int32_t originalWidth = 0, originalHeight = 0;
    bool rotate = false;
};

// Makes and frees a page's texture; the atlas calls them for each page.
struct PageTextures {
    std::function<void(AtlasPage&)> create;
    std::function<void(AtlasPage&)> dispose;
};

class Atlas {
public:
    Atlas() = default;
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    ~Atlas();

    // Reads the atlas text; null when it names no page.
    static std::unique_ptr<Atlas> FromText(const char* text, size_t length, const PageTextures& textures);
    AtlasPage& AddPage(const std::string& name);
    AtlasRegion& AddRegion(const std::string& name, AtlasPage& page);
    AtlasRegion* FindRegion(const std::string& name) const;

    std::vector<std::unique_ptr<AtlasPage>> pages;
    std::vector<std::unique_ptr<AtlasRegion>> regions;
    PageTextures textures;
};

// ---- Data ----

struct BoneData {
    int32_t index = 0;
    std::string name;
    BoneData* parent = nullptr;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SlotData {
    int32_t index = 0;
    std::string name;
    BoneData* bone = nullptr;
    Colour colour;
    std::string attachmentName;  // empty: none at setup
};

enum class AttachmentType { Region = 0, BoundingBox = 1, Mesh = 2 };

struct Bone;
struct Slot;
class Skeleton;

struct Attachment {
    Attachment(AttachmentType kind, std::string attachmentName) : type(kind), name(std::move(attachmentName)) {}
    virtual ~Attachment() = default;
    AttachmentType type;
    std::string name;
};

struct RegionAttachment : Attachment {
    explicit RegionAttachment(std::string attachmentName) : Attachment(AttachmentType::Region, std::move(attachmentName)) {}
    std::string path;
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 32, height = 32;
    Colour colour;
    AtlasRegion* region = nullptr;
    float offset[8] = {};  // bottom-left, top-left, top-right, bottom-right in bone space
    float uvs[8] = {};

    // Places the region's corners in its bone's space from the fields above.
    void UpdateOffset();
    // The four corners in world space (eight floats).
    void ComputeWorldVertices(const Bone& bone, float* out) const;
};

// Vertices in bone space: plain (two floats each, of the slot's bone) or
// weighted (per vertex: count, then count x {bone index, x, y, weight}).
struct VertexAttachment : Attachment {
    using Attachment::Attachment;
    std::vector<int32_t> bones;
    std::vector<float> vertices;
    int32_t worldVerticesLength = 0;
    // worldVerticesLength floats; weights naming no bone of the skeleton
    // add nothing.
    void ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const;
};

struct MeshAttachment : VertexAttachment {
    explicit MeshAttachment(std::string attachmentName) : VertexAttachment(AttachmentType::Mesh, std::move(attachmentName)) {}
    std::string path;
    std::vector<float> regionUVs, uvs;
    std::vector<uint16_t> triangles;
    Colour colour;
    AtlasRegion* region = nullptr;
    void UpdateUVs();
};

struct BoundingBoxAttachment : VertexAttachment {
    explicit BoundingBoxAttachment(std::string attachmentName)
        : VertexAttachment(AttachmentType::BoundingBox, std::move(attachmentName)) {}
};

class Skin {
public:
    explicit Skin(std::string skinName) : name(std::move(skinName)) {}
    void Add(int32_t slot, const std::string& key, std::unique_ptr<Attachment> attachment);
    Attachment* Get(int32_t slot, const std::string& key) const;
    std::string name;
    std::map<std::pair<int32_t, std::string>, std::unique_ptr<Attachment>> attachments;
};

struct EventData {
    std::string name;
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
};

// How a keyed value moves from one key to the next.
struct Curve {
    enum Kind { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The eased share (0 .. 1) of the way at the share t of the time.
    float Ease(float t) const;
};

class Timeline {
public:
    virtual ~Timeline() = default;
    // Moves the pose toward the timeline's value at time by alpha (1: onto
    // it); events keyed in (lastTime, time] are added to events.
    virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events,
                       float alpha) const = 0;
    virtual float Duration() const = 0;
};

class Animation {
public:
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<Timeline>> timelines;
    // Applies every timeline; with loop the times wrap into the duration.
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events,
               float alpha) const;
};

class SkeletonData {
public:
    std::vector<std::unique_ptr<BoneData>> bones;
    std::vector<std::unique_ptr<SlotData>> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;

    BoneData* FindBone(const std::string& name) const;
    SlotData* FindSlot(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    EventData* FindEvent(const std::string& name) const;
    Animation* FindAnimation(const std::string& name) const;
};

// Reads skeleton data from its JSON text, resolving region and mesh paths in
// the atlas. Null on failure, with the reason in error. Constraints and
// timelines this layer does not pose (deform, draw order, constraints) are
// passed over; skipped says whether any was.
std::unique_ptr<SkeletonData> ReadSkeletonJson(const char* text, size_t length, Atlas* atlas, std::string& error,
                                               bool* skipped = nullptr);

// ---- Posed skeletons ----

struct Bone {
    const BoneData* data = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float appliedRotation = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float worldSignX = 1, worldSignY = 1;

    void SetToSetupPose();
    // World angle of the bone's x and y axes, in degrees.
    float WorldRotationX() const;
    float WorldRotationY() const;
};

struct Slot {
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Colour colour;
    Attachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& skeletonData);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& data;
    std::vector<std::unique_ptr<Bone>> bones;  // parents before children
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> drawOrder;
    Skin* skin = nullptr;
    Colour colour;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;

    Bone* Root() const { return bones.empty() ? nullptr : bones[0].get(); }
    void UpdateWorldTransform();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // False when no skin has the name (the skin stays).
    bool SetSkin(const std::string& name);
    void SetSkin(Skin* newSkin);
    Bone* FindBone(const std::string& name) const;
    Slot* FindSlot(const std::string& name) const;
    int32_t FindSlotIndex(const std::string& name) const;
    // The attachment of the name for the slot in the current skin, else in
    // the default skin.
    Attachment* GetAttachment(int32_t slot, const std::string& name) const;
};

// ---- Tracks and mixing ----

enum class EventKind { Start = 0, End = 1, Complete = 2, Event = 3 };

struct TrackEntry {
    int32_t index = 0;
    const Animation* animation = nullptr;
    bool loop = false;
    float time = 0, lastTime = -1;
    // The entry mixed out of while this one mixes in.
    std::unique_ptr<TrackEntry> mixingFrom;
    float mixTime = 0, mixDuration = 0;
};

class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& skeletonData) : data(skeletonData) {}
    const SkeletonData& data;
    float defaultMix = 0;
    // Seconds of mixing from one animation to another.
    std::map<std::pair<const Animation*, const Animation*>, float> mixes;
    // False when a name matches no animation.
    bool SetMix(const std::string& from, const std::string& to, float seconds);
    void SetMix(const Animation* from, const Animation* to, float seconds) { mixes[{from, to}] = seconds; }
    float GetMix(const Animation* from, const Animation* to) const;
};

class AnimationState {
public:
    explicit AnimationState(const AnimationStateData& stateData) : data(stateData) {}
    const AnimationStateData& data;
    // Listener (track index, kind, event or null, loop count).
    std::function<void(int32_t, EventKind, const Event*, int32_t)> listener;
    std::vector<std::unique_ptr<TrackEntry>> tracks;

    TrackEntry* SetAnimation(int32_t track, const Animation* animation, bool loop);
    void ClearTrack(int32_t track);
    TrackEntry* Track(int32_t track) const;
    int32_t TrackCount() const { return (int32_t)tracks.size(); }
    // Moves every track's time by delta seconds (backwards when negative).
    void Update(float delta);
    // Poses the skeleton from the tracks, lowest first, and reports events.
    void Apply(Skeleton& skeleton);
};

// ---- Bounds ----

struct BoundsPolygon {
    const BoundingBoxAttachment* box = nullptr;
    std::vector<float> vertices;  // x, y pairs in world space
};

class SkeletonBounds {
public:
    std::vector<BoundsPolygon> polygons;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Takes the world polygons of every visible bounding box; with the box
    // the enclosing minimum and maximum as well.
    void Update(const Skeleton& skeleton, bool withBox);
    bool ContainsPoint(float x, float y) const;
    bool IntersectsSegment(float x1, float y1, float x2, float y2) const;
};

bool PolygonContainsPoint(const std::vector<float>& polygon, float x, float y);
bool PolygonIntersectsSegment(const std::vector<float>& polygon, float x1, float y1, float x2, float y2);

}  // namespace skel
