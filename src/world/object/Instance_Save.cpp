// The instance's saved-game record: its built-in fields in a fixed order,
// then its variables.
#include <initializer_list>

#include "base/Buffer_Values.h"
#include "base/Console.h"
#include "base/IBuffer.h"
#include "code/Variable_List.h"
#include "world/object/Instance.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"

namespace {

// What a record holds besides the built-in fields is decided by the game,
// never by the instance: the reader builds a fresh instance, and an instance
// that has been copied (a persistent one changing rooms) or whose variables
// have been released must still write the record that reader expects.
bool RecordHasVariableList() { return VariableListMode(); }
bool RecordHasSlots() { return g_LoadedImage.instanceVariableCount > 0; }

}  // namespace

void CInstance::WriteToBuffer(IBuffer* b) {
    if (bbox_dirty) Compute_BoundingBox(false);

    b->WriteInt32(id);
    b->WriteInt32(deactivated);
    b->WriteInt32(object_index);
    b->WriteInt32(sprite_index);
    for (float f : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) b->WriteFloat(f);
    b->WriteUInt32(image_blend);
    b->WriteInt32(mask_index);
    b->WriteFloat(depth);
    b->WriteInt32(precise_collision);

    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction,
                    gravity, hspeed, vspeed})
        b->WriteFloat(f);

    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) b->WriteInt32(v);
    b->WriteInt32(visible);
    b->WriteInt32(solid);
    b->WriteInt32(persistent);
    for (int32_t a : alarm) b->WriteInt32(a);
    b->WriteInt32(destroyed);

    b->WriteInt32(path_index);
    for (float f : {path_position, path_positionprevious, path_speed, path_scale, path_orientation}) b->WriteFloat(f);
    b->WriteInt32(path_endaction);
    b->WriteFloat(path_start_x);
    b->WriteFloat(path_start_y);

    b->WriteInt32(timeline_index);
    for (float f : {timeline_previous, timeline_position, timeline_speed}) b->WriteFloat(f);
    b->WriteInt32(timeline_running);
    b->WriteInt32(timeline_loop);
    b->WriteInt32(outside_room);
    b->WriteInt32(layer);

    if (RecordHasVariableList()) {
        if (variable_list) variable_list->Serialise(b);
        else b->WriteInt32(0);  // an empty list
    }

    if (RecordHasSlots()) {
        int32_t n = g_LoadedImage.instanceVariableCount;
        b->WriteInt32(n);
        for (int32_t i = 0; i < n; ++i) WriteValueToBuffer(*GetVarSlot(i), b);
    }
}

bool CInstance::ReadFromBuffer(IBuffer* b, bool addToObjectLists) {
    BufferItemReader r{b};
    id = r.S32();
    deactivated = r.Flag();
    int32_t objectIndex = r.S32();
    if (!r.ok) return false;
    BindObject(objectIndex, addToObjectLists && !deactivated);
    sprite_index = r.S32();
    for (float* f : {&image_index, &image_speed, &image_xscale, &image_yscale, &image_angle, &image_alpha})
        *f = r.F32();
    image_blend = r.U32();
    mask_index = r.S32();
    depth = r.F32();
    precise_collision = r.Flag();

    for (float* f : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravity_direction, &gravity, &hspeed, &vspeed})
        *f = r.F32();

    for (int32_t* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = r.S32();
    visible = r.Flag();
    solid = r.Flag();
    persistent = r.Flag();
    for (int32_t& a : alarm) a = r.S32();
    destroyed = r.Flag();

    path_index = r.S32();
    for (float* f : {&path_position, &path_positionprevious, &path_speed, &path_scale, &path_orientation})
        *f = r.F32();
    path_endaction = r.S32();
    path_start_x = r.F32();
    path_start_y = r.F32();

    timeline_index = r.S32();
    for (float* f : {&timeline_previous, &timeline_position, &timeline_speed}) *f = r.F32();
    timeline_running = r.Flag();
    timeline_loop = r.Flag();
    outside_room = r.Flag();
    layer = r.S32();
    if (!r.ok) return false;

    if (RecordHasVariableList()) {
        if (!variable_list) variable_list = new CVariableList();
        if (!variable_list->Deserialise(b)) return false;
        // Loading empties the list, and the built-in variables' accessors are
        // not saved as variables: the instance gets them again as at its creation.
        AddBuiltinAccessors();
    }

    if (!RecordHasSlots()) return true;
    int32_t n = r.S32();
    if (!r.ok) return false;
    if (n != g_LoadedImage.instanceVariableCount)
        Console_LoadWarning("WARNING! game_load variable mismatch - unpredictable results!\n");
    // Every stored value takes at least its 4-byte kind word.
    int64_t left = b->type == buffer_wrap ? b->size : (int64_t)b->size - b->position;
    if (n < 0 || (int64_t)n * 4 > left) return false;
    for (int32_t i = 0; i < n; ++i) {
        if (!ReadValueFromBuffer(*GetVarSlot(i), b)) return false;
    }
    return true;
}
