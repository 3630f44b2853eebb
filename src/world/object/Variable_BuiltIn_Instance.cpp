// The instance group of built-in variables: the fields of the instance an
// access runs for, then the asynchronous and display values and the layer.
#include <cmath>

#include "base/Timing.h"
#include "code/EventState.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/GR_Device.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/physics/Variable_BuiltIn_Physics.h"
#include "world/room/Layer_Main.h"
#include "world/room/Room_Main.h"
#include "sprite/Sprite_Class.h"
#include "sprite/Sprite_Main.h"

namespace {

// Reads and writes the built-in variables of an instance through pairs of small functions with one
// shared signature: the instance, an array index and the value. A getter hands a field, or a
// number worked out from several, to an output helper. A setter converts the incoming value,
// usually down to single precision, and then either stores it or calls a method of the instance
// that does more than store. Variable_BuiltIn_RegisterInstanceGroup at the end enters the
// functions by name, so a new variable needs its functions and a matching row there. The layer and
// depth rows also work on the current room, and a few rows read global values without looking at
// the instance.
float Narrowed(RValue& value) { return (float)Variable_NumberIn(value); }
// The number passes through single precision before it is rounded, so large integers lose their
// low digits: 16777217 becomes 16777216 here.
int32_t NarrowedRounded(RValue& value) { return Variable_Round((double)Narrowed(value)); }

// Rows that store the narrowed number into a single-precision field.
#define FLOAT_FIELD(name, field)                                                                                  \
    bool Get_##name(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->field); } \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                               \
        self->field = Narrowed(value);                                                                        \
        return true;                                                                                          \
    }
// Rows whose write goes through one of the instance's setters.
#define FLOAT_SETTER(name, field, setter)                                                                         \
    bool Get_##name(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->field); } \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                               \
        self->setter(Narrowed(value));                                                                        \
        return true;                                                                                          \
    }
// Defines a getter without a setter. It serves the read-only integer rows and is also the reading
// half of ROUNDED_FIELD.
#define INT_GETTER(name, field) \
    bool Get_##name(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->field); }
// Reads turn a nonzero field into true. Writes go through Variable_InstanceFlagIn, which is the
// one difference from TIMELINE_FLAG below.
#define INSTANCE_FLAG(name, field)                                                                                \
    bool Get_##name(CInstance* self, int32_t, RValue& out) { return Variable_BoolOut(out, self->field != 0); } \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                                  \
        self->field = Variable_InstanceFlagIn(Variable_NumberIn(value));                                         \
        return true;                                                                                             \
    }
// The same shape as INSTANCE_FLAG but with Variable_RoomFlagIn as the converter, so a flag moved
// from one macro to the other changes how its written numbers are interpreted.
#define TIMELINE_FLAG(name, field)                                                                                \
    bool Get_##name(CInstance* self, int32_t, RValue& out) { return Variable_BoolOut(out, self->field != 0); } \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                                  \
        self->field = Variable_RoomFlagIn(Variable_NumberIn(value));                                             \
        return true;                                                                                             \
    }

bool Get_x(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->x); }
// Passes the current y along, so that one coordinate changes while the move still goes through
// SetPosition instead of a bare store.
bool Set_x(CInstance* self, int32_t, RValue& value) {
    self->SetPosition(Narrowed(value), self->y);
    return true;
}
bool Get_y(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->y); }
bool Set_y(CInstance* self, int32_t, RValue& value) {
    self->SetPosition(self->x, Narrowed(value));
    return true;
}
// Rows made with FLOAT_FIELD are bare stores and run no other code of the instance. The motion
// values made with FLOAT_SETTER go through its methods, so the two macros are not interchangeable.
FLOAT_FIELD(xprevious, xprevious)
FLOAT_FIELD(yprevious, yprevious)
FLOAT_FIELD(xstart, xstart)
FLOAT_FIELD(ystart, ystart)
FLOAT_SETTER(hspeed, hspeed, SetHSpeed)
FLOAT_SETTER(vspeed, vspeed, SetVSpeed)
FLOAT_SETTER(direction, direction, SetDirection)
FLOAT_SETTER(speed, speed, SetSpeed)
FLOAT_FIELD(friction, friction)
FLOAT_FIELD(gravity, gravity)
FLOAT_FIELD(gravity_direction, gravity_direction)
INT_GETTER(object_index, object_index)
INT_GETTER(id, id)

bool Get_alarm(CInstance* self, int32_t index, RValue& out) {
    // Reading and writing map the index through the same Variable_AlarmIndex, so a given script
    // index reaches the same alarm both ways. These two functions are the ones here that use the
    // index parameter.
    return Variable_NumberOut(out, self->GetAlarm(Variable_AlarmIndex(index)));
}
bool Set_alarm(CInstance* self, int32_t index, RValue& value) {
    // Alarms are set as whole numbers: the value is narrowed, then rounded.
    self->SetAlarm(Variable_AlarmIndex(index), NarrowedRounded(value));
    return true;
}

// These three are stored straight into the instance, without a setter or a notice to the room.
INSTANCE_FLAG(solid, solid)
INSTANCE_FLAG(visible, visible)
INSTANCE_FLAG(persistent, persistent)

bool Get_depth(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->depth); }
bool Set_depth(CInstance* self, int32_t, RValue& value) {
    // Narrowing comes before the comparison so that two single-precision numbers are compared.
    // Writing 0.1 twice is then no change the second time, while the double 0.1 would differ from
    // the stored float.
    const float depth = Narrowed(value);
    // A NaN on either side counts as a change.
    if (depth == self->depth) return true;
    // The new depth is stored first, because Layer_InstanceDepthChanged receives just the room and
    // the instance and has to find the depth there.
    self->depth = depth;
    Layer_InstanceDepthChanged(g_pCurrentRoom, self);
    // Reached only after a real change, since an equal depth has already returned above.
    PendingCreates.AddUnique(self);
    return true;
}

// The box sides recompute a box that moved since it was last computed.
#define BBOX_GETTER(name)                                                    \
    bool Get_##name(CInstance* self, int32_t, RValue& out) {                \
        if (self->bbox_dirty) self->Compute_BoundingBox(true);               \
        return Variable_NumberOut(out, self->name);                          \
    }
// Each side checks the dirty flag itself, so the sides can be read in any order. A read may
// therefore modify the instance by recomputing its box.
BBOX_GETTER(bbox_left)
BBOX_GETTER(bbox_right)
BBOX_GETTER(bbox_top)
BBOX_GETTER(bbox_bottom)

bool Get_sprite_index(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->sprite_index); }
// Converts the value directly to an integer, without the single-precision and rounding steps that
// mask_index uses.
bool Set_sprite_index(CInstance* self, int32_t, RValue& value) {
    self->SetSpriteIndex(RValueToInt32(value));
    return true;
}
FLOAT_FIELD(image_index, image_index)

bool Get_image_single(CInstance* self, int32_t, RValue& out) {
    // A frame number is reported only while the animation stands still: with image_index 3, an
    // image_speed of 0 reads 3 and an image_speed of 0.5 reads -1.
    return Variable_NumberOut(out, self->image_speed == 0 ? (double)self->image_index : -1.0);
}
bool Set_image_single(CInstance* self, int32_t, RValue& value) {
    const double single = Variable_NumberIn(value);
    // A negative number restarts the animation at speed 1 and leaves image_index where it is, so
    // writing -1 reads back as -1.
    if (single < 0) {
        self->image_speed = 1;
    } else {
        // Zero or more selects that frame and stops the animation. Writing 3 gives image_index 3
        // and image_speed 0, which Get_image_single then reads as 3.
        self->image_index = (float)single;
        self->image_speed = 0;
    }
    return true;
}

bool Get_image_number(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->GetImageNumber()); }

// A sprite measure times a scale, 0 without the sprite.
double SpriteMeasure(CInstance* self, int32_t CSprite::*measure, float scale) {
    // The existence check has to come first, because the result of Sprite_Data is dereferenced at
    // once.
    if (!Sprite_Exists(self->sprite_index)) return 0.0;
    // The product is formed in double and keeps the sign of the scale: a measure of 32 gives 48 at
    // scale 1.5 and -32 at scale -1.
    return (double)(float)(Sprite_Data(self->sprite_index)->*measure) * (double)scale;
}
bool Get_sprite_width(CInstance* self, int32_t, RValue& out) {
    return Variable_NumberOut(out, SpriteMeasure(self, &CSprite::width, self->image_xscale));
}
bool Get_sprite_height(CInstance* self, int32_t, RValue& out) {
    return Variable_NumberOut(out, SpriteMeasure(self, &CSprite::height, self->image_yscale));
}
// Offsets scale like sizes: an origin of 16 at an image_xscale of 2 reads 32.
bool Get_sprite_xoffset(CInstance* self, int32_t, RValue& out) {
    return Variable_NumberOut(out, SpriteMeasure(self, &CSprite::xorigin, self->image_xscale));
}
bool Get_sprite_yoffset(CInstance* self, int32_t, RValue& out) {
    return Variable_NumberOut(out, SpriteMeasure(self, &CSprite::yorigin, self->image_yscale));
}

// Scales and angle go through methods of the instance, while image_alpha is stored directly.
FLOAT_SETTER(image_xscale, image_xscale, SetImageXScale)
FLOAT_SETTER(image_yscale, image_yscale, SetImageYScale)
FLOAT_SETTER(image_angle, image_angle, SetImageAngle)
FLOAT_FIELD(image_alpha, image_alpha)

bool Get_image_blend(CInstance* self, int32_t, RValue& out) { return Variable_ColourOut(out, (int32_t)self->image_blend); }
bool Set_image_blend(CInstance* self, int32_t, RValue& value) {
    // Single precision holds integers exactly up to 16777216, so 24-bit colour values pass the
    // narrowing unchanged.
    self->image_blend = (uint32_t)NarrowedRounded(value);
    return true;
}
FLOAT_FIELD(image_speed, image_speed)

bool Get_mask_index(CInstance* self, int32_t, RValue& out) { return Variable_NumberOut(out, self->mask_index); }
bool Set_mask_index(CInstance* self, int32_t, RValue& value) {
    self->SetMaskIndex(NarrowedRounded(value));
    return true;
}

// The path itself can only be read here. The position and speed go through setters, and the scale
// and orientation are stored directly.
INT_GETTER(path_index, path_index)
FLOAT_SETTER(path_position, path_position, SetPathPosition)
FLOAT_SETTER(path_positionprevious, path_positionprevious, SetPathPositionPrevious)
FLOAT_SETTER(path_speed, path_speed, SetPathSpeed)
FLOAT_FIELD(path_scale, path_scale)
FLOAT_FIELD(path_orientation, path_orientation)

// Integer fields written as the narrowed number rounded.
#define ROUNDED_FIELD(name, field)                                                                                \
    INT_GETTER(name, field)                                                                                       \
    bool Set_##name(CInstance* self, int32_t, RValue& value) {                                                  \
        self->field = NarrowedRounded(value);                                                                    \
        return true;                                                                                             \
    }
ROUNDED_FIELD(path_endaction, path_endaction)
ROUNDED_FIELD(timeline_index, timeline_index)
FLOAT_FIELD(timeline_position, timeline_position)
FLOAT_FIELD(timeline_speed, timeline_speed)
TIMELINE_FLAG(timeline_running, timeline_running)
TIMELINE_FLAG(timeline_loop, timeline_loop)

bool Get_async_load(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_AsyncLoad); }
bool Get_event_data(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_EventData); }

bool Get_display_aa(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_DisplayAALevels); }
bool Get_delta_time(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, (double)g_FrameTiming.stepDeltaTime); }
// A constant that depends on neither the instance nor the device.
bool Get_webgl_enabled(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 1); }

// Layers made for an instance depth are the room's business: they read -1.
bool Get_layer(CInstance* self, int32_t, RValue& out) {
    // The stored id is looked up only while the instance is on a layer. A failed lookup gives null
    // and so also reads -1.
    const CLayer* layer = self->on_layer ? Layer_FindById(g_pCurrentRoom, self->layer) : nullptr;
    return Variable_NumberOut(out, (layer && !layer->dynamic) ? layer->id : -1);
}
bool Set_layer(CInstance* self, int32_t, RValue& value) {
    // Removal comes before the id is overwritten, so Layer_RemoveInstance still sees the old one
    // on the instance.
    Layer_RemoveInstance(g_pCurrentRoom, self);
    // Truncated from the full double, without the narrowing or rounding used for other integer
    // fields.
    self->layer = Variable_Truncate(Variable_NumberIn(value));
    // With an id that no layer of the room has, the instance is added to none and the variable
    // reads -1.
    if (CLayer* layer = Layer_FindById(g_pCurrentRoom, self->layer)) Layer_AddInstance(g_pCurrentRoom, layer, self);
    return true;
}
}  // namespace

// VARIABLE_ROW is used where both a getter and a setter exist above, and VARIABLE_READ_ONLY where
// there is just a getter.
void Variable_BuiltIn_RegisterInstanceGroup() {
    VARIABLE_ROW(x);
    VARIABLE_ROW(y);
    VARIABLE_ROW(xprevious);
    VARIABLE_ROW(yprevious);
    VARIABLE_ROW(xstart);
    VARIABLE_ROW(ystart);
    VARIABLE_ROW(hspeed);
    VARIABLE_ROW(vspeed);
    VARIABLE_ROW(direction);
    VARIABLE_ROW(speed);
    VARIABLE_ROW(friction);
    VARIABLE_ROW(gravity);
    VARIABLE_ROW(gravity_direction);
    VARIABLE_READ_ONLY(object_index);
    VARIABLE_READ_ONLY(id);
    VARIABLE_ROW(alarm);
    VARIABLE_ROW(solid);
    VARIABLE_ROW(visible);
    VARIABLE_ROW(persistent);
    VARIABLE_ROW(depth);
    VARIABLE_READ_ONLY(bbox_left);
    VARIABLE_READ_ONLY(bbox_right);
    VARIABLE_READ_ONLY(bbox_top);
    VARIABLE_READ_ONLY(bbox_bottom);
    VARIABLE_ROW(sprite_index);
    VARIABLE_ROW(image_index);
    VARIABLE_ROW(image_single);
    VARIABLE_READ_ONLY(image_number);
    VARIABLE_READ_ONLY(sprite_width);
    VARIABLE_READ_ONLY(sprite_height);
    VARIABLE_READ_ONLY(sprite_xoffset);
    VARIABLE_READ_ONLY(sprite_yoffset);
    VARIABLE_ROW(image_xscale);
    VARIABLE_ROW(image_yscale);
    VARIABLE_ROW(image_angle);
    VARIABLE_ROW(image_alpha);
    VARIABLE_ROW(image_blend);
    VARIABLE_ROW(image_speed);
    VARIABLE_ROW(mask_index);
    VARIABLE_READ_ONLY(path_index);
    VARIABLE_ROW(path_position);
    VARIABLE_ROW(path_positionprevious);
    VARIABLE_ROW(path_speed);
    VARIABLE_ROW(path_scale);
    VARIABLE_ROW(path_orientation);
    VARIABLE_ROW(path_endaction);
    VARIABLE_ROW(timeline_index);
    VARIABLE_ROW(timeline_position);
    VARIABLE_ROW(timeline_speed);
    VARIABLE_ROW(timeline_running);
    VARIABLE_ROW(timeline_loop);
    // The ANY_SELF rows belong to getters that ignore their instance argument. The other getters
    // dereference it without a check and need a real instance.
    VARIABLE_READ_ONLY_ANY_SELF(async_load);
    VARIABLE_READ_ONLY_ANY_SELF(event_data);
    // The physics variables are entered at this point, between event_data and display_aa.
    Variable_BuiltIn_RegisterPhysicsRows();
    VARIABLE_READ_ONLY_ANY_SELF(display_aa);
    VARIABLE_READ_ONLY_ANY_SELF(delta_time);
    VARIABLE_READ_ONLY_ANY_SELF(webgl_enabled);
    VARIABLE_ROW(layer);
}
