/*
 * Writes live instances for the remote debugger as one flat run of untagged values, so a value is
 * known by its place alone. The ids in a request are looked up in turn, and an instance that is
 * found goes through a single writer: built-in values first, then sprite measures, physics and
 * timeline, and last its own variables. The sprite and physics helpers write zeros when there is
 * no sprite or body, which keeps the later offsets fixed. Nothing is kept here between calls.
 */
#include "debug/Debug_Instance.h"

#include <box2d/box2d.h>

#include "base/IBuffer.h"
#include "code/CodeHooks.h"
#include "debug/Debug_Values.h"
#include "world/object/Instance.h"
#include "world/physics/PhysicsObject.h"
#include "world/physics/Variable_BuiltIn_Physics.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

constexpr float PI_SINGLE = 3.1415927410125732f;
// Must equal the number of four-byte writes WritePhysics makes for a real body; a field added
// there needs this count and DEBUG_INSTANCE_FIELDS raised with it.
constexpr int32_t PHYSICS_FIELDS = 18;

// A bool takes a whole word, so that it fills one field of the record like any number.
void Flag(IBuffer* reply, bool on) { reply->WriteUInt32(on ? 1 : 0); }

// A sprite measure times a scale, worked in double precision.
float Scaled(int32_t measure, float scale) { return (float)((double)measure * (double)scale); }

void WriteSpriteMeasures(IBuffer* reply, const CInstance* instance) {
    // An instance without a valid sprite still fills its four fields, with 0.
    const CSprite* sprite = Sprite_Exists(instance->sprite_index) ? Sprite_Data(instance->sprite_index) : nullptr;
    if (!sprite) {
        for (int i = 0; i < 4; ++i) reply->WriteFloat(0);
        return;
    }
    // The sign of the scale is kept: a sprite 32 wide with its origin at 16 and an x scale of -2
    // gives -64 and -32.
    reply->WriteFloat(Scaled(sprite->width, instance->image_xscale));
    reply->WriteFloat(Scaled(sprite->height, instance->image_yscale));
    reply->WriteFloat(Scaled(sprite->xorigin, instance->image_xscale));
    reply->WriteFloat(Scaled(sprite->yorigin, instance->image_yscale));
}

// A physics variable in room units, as a script reads it: 0 while the room
// has no world.
float RoomUnits(bool (*read)(CInstance*, int32_t, RValue&), CInstance* instance) {
    // The getter's own success flag decides: when it returns false, 0 is written whatever it left
    // in the value.
    RValue value = RValue::Real(0);
    if (!read(instance, ARRAY_INDEX_WHOLE, value)) return 0;
    return (float)RValueToReal(value);
}

// Single precision throughout: PI_SINGLE itself gives 180, half of it 90.
float Degrees(float radians) { return radians * 180.0f / PI_SINGLE; }

void WritePhysics(IBuffer* reply, CInstance* instance) {
    const b2Body* body = instance->physics_object ? instance->physics_object->body : nullptr;
    // Zero words serve for both kinds of field here, since a float of 0 has all bits clear just as
    // a cleared flag does.
    if (!body) {
        for (int i = 0; i < PHYSICS_FIELDS; ++i) reply->WriteUInt32(0);
        return;
    }
    Flag(reply, body->IsEnabled());
    Flag(reply, body->IsFixedRotation());
    reply->WriteFloat(Degrees(body->GetAngularVelocity()));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsLinearVelocityX, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsLinearVelocityY, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsSpeedX, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsSpeedY, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsPositionX, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsPositionY, instance));
    reply->WriteFloat(Degrees(body->GetAngle()));
    Flag(reply, body->IsBullet());
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsCentreX, instance));
    reply->WriteFloat(RoomUnits(Variable_GetPhysicsCentreY, instance));
    // A static body has both this flag and the next at 0.
    Flag(reply, body->GetType() == b2_dynamicBody);
    Flag(reply, body->GetType() == b2_kinematicBody);
    // About the body's origin, as the engine gives it.
    reply->WriteFloat(body->GetInertia());
    reply->WriteFloat(body->GetMass());
    // Inverted on purpose of the layout: 1 means the body is asleep.
    Flag(reply, !body->IsAwake());
}

}  // namespace

void Debug_WriteInstance(IBuffer* reply, CInstance* instance) {
    reply->WriteUInt32((uint32_t)instance->id);
    reply->WriteUInt32((uint32_t)instance->object_index);
    // The order of this list is the order in the record; moving a member shifts what the debugger
    // reads.
    for (float value : {instance->x, instance->y, instance->direction, instance->friction, instance->gravity,
                        instance->gravity_direction, instance->hspeed, instance->vspeed, instance->speed,
                        instance->xprevious, instance->yprevious})
        reply->WriteFloat(value);
    reply->WriteUInt32((uint32_t)instance->sprite_index);
    reply->WriteFloat(instance->image_alpha);
    reply->WriteFloat(instance->image_angle);
    reply->WriteUInt32(instance->image_blend);
    reply->WriteFloat(instance->image_index);
    reply->WriteUInt32((uint32_t)instance->GetImageNumber());
    for (float value : {instance->image_speed, instance->image_xscale, instance->image_yscale})
        reply->WriteFloat(value);
    // The fixed part comes to 79 fields only with twelve alarms: 22 fields go before them and 45
    // after.
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm)
        reply->WriteUInt32((uint32_t)instance->GetAlarm(alarm));
    reply->WriteUInt32((uint32_t)instance->path_index);
    reply->WriteFloat(instance->path_position);
    reply->WriteFloat(instance->path_positionprevious);
    reply->WriteUInt32((uint32_t)instance->path_endaction);
    for (float value : {instance->path_scale, instance->path_speed, instance->path_orientation, instance->xstart,
                        instance->ystart})
        reply->WriteFloat(value);
    Flag(reply, instance->persistent);
    reply->WriteFloat(instance->depth);
    Flag(reply, instance->visible);
    reply->WriteInt32(instance->mask_index);
    Flag(reply, instance->solid);
    // Has to precede the edges below, which are read straight from the members.
    if (instance->bbox_dirty) instance->Compute_BoundingBox(true);
    for (int32_t edge : {instance->bbox_top, instance->bbox_bottom, instance->bbox_left, instance->bbox_right})
        reply->WriteInt32(edge);
    WriteSpriteMeasures(reply, instance);
    WritePhysics(reply, instance);
    reply->WriteUInt32((uint32_t)instance->timeline_index);
    Flag(reply, instance->timeline_running);
    reply->WriteFloat(instance->timeline_speed);
    reply->WriteFloat(instance->timeline_position);
    Flag(reply, instance->timeline_loop);
    // WriteNames in the game structure numbers the instance variable names from this same base, so
    // these ids can be matched to those names.
    Debug_WriteMapVariables(reply, ObjectBaseOf(instance), true, DEBUG_INSTANCE_VARIABLE_BASE);
}

void Debug_WriteInstances(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = in.S32();
        if (!in.ok) break;  // the request ends before its count
        reply->WriteUInt32((uint32_t)id);
        // An id with no instance is answered with just the id and a 0, eight bytes, and the next
        // answer follows directly.
        CInstance* instance = Instance_FindById(id);
        Flag(reply, instance != nullptr);
        if (instance) Debug_WriteInstance(reply, instance);
    }
}
