// The instance's saved-game record: its built-in fields in a fixed order,
// then its variables.
#include <initializer_list>

#include "base/Buffer_Values.h"
#include "base/Console.h"
#include "base/IBuffer.h"
#include "code/Variable_List.h"
#include "object/Instance.h"
#include "code/LoadedImage.h"

namespace {

void PutS32(IBuffer* b, int32_t v) {
    // The buffer's own scratch value carries the number into Write, so whatever it held before is
    // lost.
    b->scratch = RValue::Real(v);
    b->Write(buffer_s32, &b->scratch);
}
void PutU32(IBuffer* b, uint32_t v) {
    b->scratch = RValue::Real(v);
    b->Write(buffer_u32, &b->scratch);
}
void PutF32(IBuffer* b, float v) {
    b->scratch = RValue::Real(v);
    b->Write(buffer_f32, &b->scratch);
}

// Reads stop at the first item the buffer does not hold.
struct RecordReader {
    IBuffer* b;
    // Once a read fails, Number returns 0 without touching the buffer again. A caller can
    // therefore read a whole run of fields and test this once at the end.
    bool ok = true;

    double Number(int dataType) {
        if (!ok) return 0;
        if (b->Read(dataType, &b->scratch) < 0) {
            ok = false;
            return 0;
        }
        return b->scratch.val;
    }
    int32_t S32() { return (int32_t)Number(buffer_s32); }
    uint32_t U32() { return (uint32_t)Number(buffer_u32); }
    float F32() { return (float)Number(buffer_f32); }
    // Any non-zero number becomes 1, so a flag field never holds another value after loading.
    uint8_t Flag() { return S32() != 0 ? 1 : 0; }
};

}  // namespace

// The record has no field names or version mark, so the order and type of each item must match
// ReadFromBuffer exactly. A change to one needs the same change in the other.
void CInstance::WriteToBuffer(IBuffer* b) {
    // The four box edges are saved below, so a stale box is brought up to date first.
    if (bbox_dirty) Compute_BoundingBox(false);

    PutS32(b, id);
    PutS32(b, deactivated);
    PutS32(b, object_index);
    PutS32(b, sprite_index);
    for (float f : {image_index, image_speed, image_xscale, image_yscale, image_angle, image_alpha}) PutF32(b, f);
    PutU32(b, image_blend);
    PutS32(b, mask_index);
    PutF32(b, depth);
    PutS32(b, precise_collision);

    for (float f : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravity_direction,
                    gravity, hspeed, vspeed})
        PutF32(b, f);

    for (int32_t v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) PutS32(b, v);
    PutS32(b, visible);
    PutS32(b, solid);
    PutS32(b, persistent);
    // The number of alarms is not written. Changing the array's length would make older records
    // read wrongly from here on.
    for (int32_t a : alarm) PutS32(b, a);
    PutS32(b, destroyed);

    PutS32(b, path_index);
    for (float f : {path_position, path_positionprevious, path_speed, path_scale, path_orientation}) PutF32(b, f);
    PutS32(b, path_endaction);
    PutF32(b, path_start_x);
    PutF32(b, path_start_y);

    PutS32(b, timeline_index);
    for (float f : {timeline_previous, timeline_position, timeline_speed}) PutF32(b, f);
    PutS32(b, timeline_running);
    PutS32(b, timeline_loop);
    PutS32(b, outside_room);
    PutS32(b, layer);

    // Nothing in the record says whether a list was written, so the instance that reads it must
    // have a list exactly when this one had.
    if (variable_list) variable_list->Serialise(b);

    if (slot_count > 0) {
        // The count goes in front of the values so that the reader can compare it with its own
        // image.
        int32_t n = g_LoadedImage.instanceVariableCount;
        PutS32(b, n);
        for (int32_t i = 0; i < n; ++i) WriteValueToBuffer(*GetVarSlot(i), b);
    }
}

bool CInstance::ReadFromBuffer(IBuffer* b, bool addToObjectLists) {
    RecordReader r{b};
    id = r.S32();
    deactivated = r.Flag();
    int32_t objectIndex = r.S32();
    // A failed read yields 0, which would pass for object index 0, so the check comes before the
    // binding.
    if (!r.ok) return false;
    // An instance saved as deactivated is bound without being added to the object lists, whatever
    // the caller asked for.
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
    // One test covers every field since the binding. On failure the fields after the cut have
    // already been set to 0, so the instance is not left as it was.
    if (!r.ok) return false;

    if (variable_list && !variable_list->Deserialise(b)) return false;

    // The writer stores no count for an instance without slots, so none is read.
    if (slot_count <= 0) return true;
    int32_t n = r.S32();
    if (!r.ok) return false;
    // A different count only brings a warning; the loop below follows the count in the record.
    if (n != g_LoadedImage.instanceVariableCount)
        g_ReleaseConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    // Every stored value takes at least its 4-byte kind word.
    int64_t left = b->type == buffer_wrap ? b->size : (int64_t)b->size - b->position;
    // A count of 1000 with 3000 bytes left is refused before any slot is touched. The product is
    // taken in 64 bits so a huge count cannot overflow. A wrapping buffer is measured by its whole
    // size, since its position sets no end.
    if (n < 0 || (int64_t)n * 4 > left) return false;
    for (int32_t i = 0; i < n; ++i) {
        // Slots read before a failure keep their new values.
        if (!ReadValueFromBuffer(*GetVarSlot(i), b)) return false;
    }
    return true;
}
