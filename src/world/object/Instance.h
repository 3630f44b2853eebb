// A live instance of an object definition: every built-in field, its
// construction, copy, destruction and saved-game record.
#pragma once
#include <cstdint>

#include "code/ObjectBase.h"

class CCode;
class CInstance;
class CPhysicsObject;
class CRoom;
class CSkeletonInstance;
class IBuffer;
struct ObjectDef;
struct CollisionList;
struct RTreeNode;
struct InstanceList;

// Membership of one list of the collision index; a node on no list points
// to itself and has no owner.
struct CollisionLink {
    CInstance* instance;  // the instance holding the node
    CollisionLink* next;
    CollisionLink* previous;
    CollisionList* owner;
};

constexpr int32_t INSTANCE_ALARM_COUNT = 12;
constexpr uint32_t INSTANCE_DEFAULT_KIND = VALUE_UNSET;

// mouse_state bits 0-1: 1 pointer inside, 2 outside.
constexpr int32_t MOUSE_STATE_OUTSIDE = 2;

// The destroyed mark of an instance: a byte that also advances a
// process-wide count each time it is set, so a room can tell without a walk
// whether any instance may wait to be removed.
class DestroyedMark {
public:
    DestroyedMark() = default;
    DestroyedMark(const DestroyedMark& other) { *this = other.m_value; }
    DestroyedMark& operator=(uint8_t value) {
        m_value = value;
        if (value) ++s_marksSet;
        return *this;
    }
    DestroyedMark& operator=(const DestroyedMark& other) { return *this = other.m_value; }
    operator uint8_t() const { return m_value; }
    // How many times any instance has been marked.
    static uint64_t MarksSet() { return s_marksSet; }

private:
    uint8_t m_value = 0;
    static inline uint64_t s_marksSet = 0;
};

class CInstance : public ZZObjectBase {
public:
    CInstance(float x, float y, int id, int objectIndex, bool addToObjectLists);
    ~CInstance() override;

    // Instances start on a cache line, so the fields every step touches
    // share one line.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Takes the definition's flags, sprite, mask and depth; -1 binds to 0
    // without a definition.
    void BindObject(int objectIndex, bool addToObjectLists);
    // Copies another instance into this one (id included).
    void Assign(CInstance* other, bool addToObjectLists);

    // The saved-game record. ReadFromBuffer returns false, leaving the rest
    // unread, when the record claims more values than the buffer holds.
    void WriteToBuffer(IBuffer* buffer);
    bool ReadFromBuffer(IBuffer* buffer, bool addToObjectLists);

    void SetSpriteIndex(int sprite);
    // Recomputes the box from the collision sprite (the mask, else the
    // sprite), the scales, the angle and the position; with updateIndex the
    // collision index re-files the instance.
    void Compute_BoundingBox(bool updateIndex);
    // The box, then with precise the collision sprite's mask: whether the
    // shape meets the instance. No collision sprite, no hit.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);

    // Motion: speed and direction and their components kept in step.
    void ComputeHVSpeed();
    void ComputeSpeedDirection();
    void AddMotion(float direction, float length);
    // One step of friction, then gravity (inline: most instances have neither).
    void ApplyFrictionGravity() {
        if (friction != 0 || gravity != 0) ApplyFrictionGravityForces();
    }
    // Puts the instance on a path (path_start): speed in pixels per step at
    // speed factor 100, scale, orientation in degrees, relative to the
    // current position or absolute, and the end action 0-3.
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);
    // One step along the path; true asks for the end-of-path event.
    bool FollowPath();
    // Stores a changed position and queues the instance as moved.
    void SetPosition(float newX, float newY) {
        if (newX == x && newY == y) return;
        x = newX;
        y = newY;
        bbox_dirty = 1;
        MarkMoved();
    }
    // Motion setters: a changed speed or direction recomputes the components,
    // a changed component recomputes speed and direction.
    void SetSpeed(float value);
    void SetDirection(float value);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    // A changed scale, angle or mask dirties the bounding box.
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    void SetImageAngle(float value);
    void SetMaskIndex(int32_t mask);
    // Alarms 0-11; -1 outside (reads) or ignored (writes).
    int32_t GetAlarm(int32_t index) const;
    void SetAlarm(int32_t index, int32_t value);
    // Sets the flag at once; the room's lists follow at the next
    // UpdateActiveLists through the activation-change list.
    // With layers, the instance's element moves to the end of its layer when
    // deactivated and to the front when activated.
    void SetDeactivated(bool flag);
    // Path positions are kept within 0 to 1.
    void SetPathPosition(float value);
    void SetPathPositionPrevious(float value);
    void SetPathSpeed(float value);
    // Frames of the instance's sprite (of the skeleton's current animation
    // for a skeleton sprite); 0 without one.
    int GetImageNumber() const;
    // The skeleton state of a skeleton sprite, made on first use; null for
    // other sprites.
    CSkeletonInstance* GetSkeletonInstance();
    // The immediate half of an object change: the new object's settings now,
    // its lists at the next ApplyObjectChange.
    void ChangeObject(int32_t objectIndex);
    // Leaves the old object's lists for those of the object it was changed to.
    void ApplyObjectChange();
    // The body its object's physics settings describe, in the room's world;
    // nothing unless the object uses physics, the sprite exists and the room
    // has a world.
    void CreatePhysicsBody(CRoom* room);
    // Drops the body it has and makes the one its object describes now.
    void RecreatePhysicsBody(CRoom* room);

    // What every step reads or writes for every instance, in 64 bytes so a
    // walk of a room list touches as few cache lines per instance as it can:
    // the bookkeeping, the motion, and the drawing of an instance whose
    // object has no draw event.
    alignas(64) float x = 0;
    float y = 0;
    float xprevious = 0, yprevious = 0;
    float hspeed = 0, vspeed = 0;
    float friction = 0;
    float gravity = 0;
    float image_index = 0;
    float image_speed = 1;
    float path_position = 0;
    float path_positionprevious = 0;
    int32_t sprite_index = -1;
    int32_t path_index = -1;
    DestroyedMark destroyed;
    uint8_t deactivated = 0;
    uint8_t visible = 0;
    uint8_t timeline_running = 0;
    int32_t object_index = 0;  // an event pass checks it beside the marks
    CInstance* next = nullptr;
    uint64_t create_stamp = 0;
    CInstance* previous = nullptr;
    float depth = 0;
    float sort_depth = 0;

    uint8_t bbox_dirty = 0;
    uint8_t solid = 0;
    uint8_t persistent = 0;
    uint8_t destroy_started = 0;
    uint8_t carried_over = 0;
    uint8_t create_done = 0;
    int32_t id = 0;
    ObjectDef* object = nullptr;
    CPhysicsObject* physics_object = nullptr;
    CSkeletonInstance* skeleton = nullptr;
    float image_xscale = 1;
    float image_yscale = 1;
    float image_angle = 0;
    float image_alpha = 1;
    uint32_t image_blend = 0xFFFFFF;
    int32_t mask_index = -1;
    uint8_t precise_collision = 0;
    float xstart = 0, ystart = 0;
    float direction = 0;
    float speed = 0;
    float gravity_direction = 270;
    int32_t bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    // What a query reads of a candidate beside its box. The leaf of the
    // instance in the query index, -1 while it holds none.
    int32_t query_leaf = -1;
    // The instance list linking the instance and when it was linked, among
    // all links: with sort_depth, its place in a room's list.
    InstanceList* linked_list = nullptr;
    uint64_t linked_order = 0;
    // The object whose lists the instance joined last and when, among all
    // joins: its place in those lists.
    ObjectDef* listed_object = nullptr;
    uint64_t listed_order = 0;
    int32_t alarm[INSTANCE_ALARM_COUNT];
    float path_speed = 0;
    float path_scale = 1;
    float path_orientation = 0;
    int32_t path_endaction = 0;
    float path_start_x = 0, path_start_y = 0;  // set when a path starts
    int32_t timeline_index = -1;
    float timeline_previous = 0;
    float timeline_position = 0;
    float timeline_speed = 1;
    uint8_t timeline_loop = 0;
    uint8_t outside_room = 0;
    CCode* creation_code = nullptr;
    CCode* precreate_code = nullptr;
    ObjectDef* change_from = nullptr;
    uint8_t object_change_queued = 0;
    int32_t mouse_state = MOUSE_STATE_OUTSIDE;
    int32_t layer = -1;
    uint8_t on_layer = 0;
    int32_t collision_stamp = -1;
    // Its place among the instances searched from in the pass of its stamp.
    int32_t collision_order = -1;
    CollisionLink collision_links[3];
    // The leaf of the collision index holding the instance's entry; null
    // while the index holds none.
    RTreeNode* collision_leaf = nullptr;

private:
    void ApplyFrictionGravityForces();
    void MarkMoved();
    void LeaveObjectLists();
    void CopyPropertyMap(const CInstance* other);
    void AddBuiltinAccessors();
};

// The instance of an id from the instance map; null for a negative id or one
// no instance has.
CInstance* Instance_FindById(int32_t id);
// The instance whose drawing or collision test is running (the room drawing,
// draw_self); null otherwise. Skeleton drawing reads it.
extern CInstance* CurrentInstance;
// Shut-down: deletes every instance of the instance map and empties it.
void Instance_FreeAll();
// Instances constructed so far: while it stays the same over a pass, no
// instance can carry a stamp past the pass's.
extern uint64_t g_InstancesConstructed;
