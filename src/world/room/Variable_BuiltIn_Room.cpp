// Rows of the current room. Between games there is no room: its rows then
// read 0 (a caption reads empty) and writes change nothing.
#include "world/room/Variable_BuiltIn_Room.h"

#include "base/Console.h"
#include "code/Variable_BuiltIn.h"
#include "world/object/Instance.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Command.h"
#include "world/room/Room_Draw.h"
#include "world/room/Room_Main.h"
#include "sprite/Background_Main.h"

namespace {

// Rows fetch the room through here on use and test it for null, because there may be no current
// room.
CRoom* Room() { return g_pCurrentRoom; }

bool Get_room(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_CurrentRoomIndex); }
// Assigning room asks Command_GotoRoom for the change; g_CurrentRoomIndex is not written here.
bool Set_room(CInstance*, int32_t, RValue& value) {
    Command_GotoRoom(Variable_Round(Variable_NumberIn(value)));
    return true;
}
bool Get_room_first(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, Room_First()); }
bool Get_room_last(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, Room_Last()); }

bool Get_transition_kind(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_TransitionKind); }
// Transitions are not drawn, so the kind falls back to none.
bool Set_transition_kind(CInstance*, int32_t, RValue& value) {
    g_TransitionKind = Variable_Round(Variable_NumberIn(value));
    g_ReleaseConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    // After a script assigns 3 to transition_kind, the row reads 0, not 3.
    g_TransitionKind = 0;
    return true;
}
bool Get_transition_steps(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, 0); }
// Accepts the assignment and drops the value, so a script that sets it runs on while the row still
// reads 0.
bool Set_transition_steps(CInstance*, int32_t, RValue&) { return true; }

// ---- Instances, size and caption ----

bool Get_instance_count(CInstance*, int32_t, RValue& out) {
    // This is also the limit of the positions Get_instance_id accepts, 0 to the count minus one.
    // Deactivated instances still on the active list are counted.
    return Variable_NumberOut(out, Room() ? Room()->activeInstances.count : 0);
}

// A rounded integer field of the room.
#define ROOM_INT(name, field)                                                                  \
    bool Get_##name(CInstance*, int32_t, RValue& out) {                                        \
        return Variable_NumberOut(out, Room() ? Room()->field : 0);                            \
    }                                                                                          \
    bool Set_##name(CInstance*, int32_t, RValue& value) {                                      \
        if (Room()) Room()->field = Variable_Round(Variable_NumberIn(value));                  \
        return true;                                                                           \
    }
// Differs from ROOM_INT in both directions: the getter turns a nonzero field into true, and the
// setter leaves it to Variable_RoomFlagIn to turn the number into a flag.
#define ROOM_FLAG(name, field)                                                                 \
    bool Get_##name(CInstance*, int32_t, RValue& out) {                                        \
        return Variable_BoolOut(out, Room() && Room()->field != 0);                            \
    }                                                                                          \
    bool Set_##name(CInstance*, int32_t, RValue& value) {                                      \
        if (Room()) Room()->field = Variable_RoomFlagIn(Variable_NumberIn(value));             \
        return true;                                                                           \
    }

// The number assigned is only rounded; no range is enforced here and no window size is set.
ROOM_INT(room_width, width)
ROOM_INT(room_height, height)

bool Get_room_caption(CInstance*, int32_t, RValue& out) {
    // A room without a caption holds a null pointer; it reads as the empty string.
    ZZCreateString(out, Room() && Room()->caption ? Room()->caption : "");
    return true;
}
bool Set_room_caption(CInstance*, int32_t, RValue& value) {
    if (!Room()) return true;
    // ValueStringText may give null; the caption is then freed, and a room without one reads as
    // empty.
    const char* text = ValueStringText(value);
    if (text) {
        ReplaceText(Room()->caption, text);
    } else {
        FreeText(Room()->caption);
    }
    return true;
}

// ---- Room flags, colour and the background slots ----

ROOM_FLAG(room_persistent, persistent)

bool Get_background_color(CInstance*, int32_t, RValue& out) {
    return Variable_ColourOut(out, Room() ? (int32_t)Room()->colour : 0);
}
bool Set_background_color(CInstance*, int32_t, RValue& value) {
    // Rounded to a whole number and kept as its unsigned bits: -1 is stored as 0xFFFFFFFF, and the
    // getter's cast turns it back into -1.
    if (Room()) Room()->colour = (uint32_t)Variable_Round(Variable_NumberIn(value));
    return true;
}
ROOM_FLAG(background_showcolor, showColour)

RoomBackground* Background(int32_t index) {
    // Variable_SlotIndex turns the script's index into a slot number before the array is touched,
    // so the rows below make no range test. The pointer leads into the live room and must not be
    // kept beyond it; null means no room.
    return Room() ? &Room()->backgrounds[Variable_SlotIndex(index)] : nullptr;
}
RoomView* View(int32_t index) { return Room() ? &Room()->views[Variable_SlotIndex(index)] : nullptr; }

// The slot parameter takes the name of a lookup function, Background or View, and auto* lets one
// body serve both types. With no room the getter gives false and the setter returns true without
// converting the value.
#define SLOT_FLAG(name, slot, field)                                                           \
    bool Get_##name(CInstance*, int32_t index, RValue& out) {                                  \
        auto* s = slot(index);                                                                 \
        return Variable_BoolOut(out, s && s->field != 0);                                      \
    }                                                                                          \
    bool Set_##name(CInstance*, int32_t index, RValue& value) {                                \
        if (auto* s = slot(index)) s->field = Variable_RoomFlagIn(Variable_NumberIn(value));   \
        return true;                                                                           \
    }
// As SLOT_FLAG, for whole-number fields: a script's fraction is rounded away by Variable_Round on
// the write, so the row reads back a whole number.
#define SLOT_INT(name, slot, field)                                                            \
    bool Get_##name(CInstance*, int32_t index, RValue& out) {                                  \
        auto* s = slot(index);                                                                 \
        return Variable_NumberOut(out, s ? s->field : 0);                                      \
    }                                                                                          \
    bool Set_##name(CInstance*, int32_t index, RValue& value) {                                \
        if (auto* s = slot(index)) s->field = Variable_Round(Variable_NumberIn(value));        \
        return true;                                                                           \
    }
// Script numbers are narrowed to float here: 0.1 is stored as about 0.1000000015, so a script
// comparing the value it reads with 0.1 may find them unequal.
#define SLOT_FLOAT(name, slot, field)                                                          \
    bool Get_##name(CInstance*, int32_t index, RValue& out) {                                  \
        auto* s = slot(index);                                                                 \
        return Variable_NumberOut(out, s ? s->field : 0.0f);                                   \
    }                                                                                          \
    bool Set_##name(CInstance*, int32_t index, RValue& value) {                                \
        if (auto* s = slot(index)) s->field = (float)Variable_NumberIn(value);                 \
        return true;                                                                           \
    }

// These lines define the Get_ and Set_ pairs; a row is known by its name only once the
// registration functions at the end have entered it.
SLOT_FLAG(background_visible, Background, visible)
SLOT_FLAG(background_foreground, Background, foreground)
SLOT_INT(background_index, Background, index)
SLOT_FLOAT(background_x, Background, x)
SLOT_FLOAT(background_y, Background, y)

// The size of the slot's background resource, 0 when it names none.
bool Get_background_width(CInstance*, int32_t index, RValue& out) {
    const RoomBackground* s = Background(index);
    // The null test has to come first, since s->index is read in the same expression, and the
    // existence test guards the Background_Data call below. The scale plays no part: a 64 wide
    // resource in a slot with an xscale of 2 still reads 64.
    const bool exists = s && Background_Exists(s->index);
    return Variable_NumberOut(out, exists ? Background_Data(s->index)->GetWidth() : 0);
}
bool Get_background_height(CInstance*, int32_t index, RValue& out) {
    const RoomBackground* s = Background(index);
    const bool exists = s && Background_Exists(s->index);
    return Variable_NumberOut(out, exists ? Background_Data(s->index)->GetHeight() : 0);
}

SLOT_FLAG(background_htiled, Background, htiled)
SLOT_FLAG(background_vtiled, Background, vtiled)
SLOT_FLOAT(background_xscale, Background, xscale)
SLOT_FLOAT(background_yscale, Background, yscale)
SLOT_FLOAT(background_hspeed, Background, hspeed)
SLOT_FLOAT(background_vspeed, Background, vspeed)
SLOT_INT(background_blend, Background, blend)
SLOT_FLOAT(background_alpha, Background, alpha)

// ---- Views ----

ROOM_FLAG(view_enabled, viewsEnabled)
bool Get_view_current(CInstance*, int32_t, RValue& out) { return Variable_NumberOut(out, g_ViewCurrent); }

// The view rectangle and angle keep fractions, while the port, border, speed and id fields are
// rounded. Fractions of the rectangle last only until a save, as RoomView_Write stores whole
// numbers.
SLOT_FLAG(view_visible, View, visible)
SLOT_FLOAT(view_xview, View, xview)
SLOT_FLOAT(view_yview, View, yview)
SLOT_FLOAT(view_wview, View, wview)
SLOT_FLOAT(view_hview, View, hview)
SLOT_INT(view_xport, View, xport)
SLOT_INT(view_yport, View, yport)
SLOT_INT(view_wport, View, wport)
SLOT_INT(view_hport, View, hport)
SLOT_FLOAT(view_angle, View, angle)
SLOT_INT(view_hborder, View, hborder)
SLOT_INT(view_vborder, View, vborder)
SLOT_INT(view_hspeed, View, hspeed)
SLOT_INT(view_vspeed, View, vspeed)
SLOT_INT(view_object, View, object)
SLOT_INT(view_surface_id, View, surfaceId)
SLOT_INT(view_camera, View, cameraId)

// A second name for the same routines.
#define ALIAS(name, routines) Variable_BuiltIn_Add(#name, Get_##routines, Set_##routines)

}  // namespace

// The instance at a position of the active list, destroyed and deactivated
// ones included; noone outside the list.
bool Get_instance_id(CInstance*, int32_t position, RValue& out) {
    // -4 is the id of noone, given for no room, a negative position or one at or past the count.
    int32_t id = -4;
    if (Room() && position >= 0 && position < Room()->activeInstances.count) {
        CInstance* instance = Room()->activeInstances.head;
        // Walks the list from its head, so a lookup costs as many steps as the position. A script
        // that reads 1000 instances one by one makes 499,500 steps, and a position is good only
        // until the list changes.
        for (int32_t i = 0; i < position && instance; ++i) instance = instance->next;
        if (instance) id = instance->id;
    }
    return Variable_NumberOut(out, id);
}

// The generated row functions have internal linkage in the unnamed namespace, so these wrappers
// give the view built-ins names they can link to. Index handling and the answer without a room
// stay those of the row.
bool Variable_GetViewVisible(CInstance* s, int32_t v, RValue& o) { return Get_view_visible(s, v, o); }
// Here and in the setters below, o is the value to assign, not an output.
bool Variable_SetViewVisible(CInstance* s, int32_t v, RValue& o) { return Set_view_visible(s, v, o); }
bool Variable_GetViewXPort(CInstance* s, int32_t v, RValue& o) { return Get_view_xport(s, v, o); }
bool Variable_SetViewXPort(CInstance* s, int32_t v, RValue& o) { return Set_view_xport(s, v, o); }
bool Variable_GetViewYPort(CInstance* s, int32_t v, RValue& o) { return Get_view_yport(s, v, o); }
bool Variable_SetViewYPort(CInstance* s, int32_t v, RValue& o) { return Set_view_yport(s, v, o); }
bool Variable_GetViewWPort(CInstance* s, int32_t v, RValue& o) { return Get_view_wport(s, v, o); }
bool Variable_SetViewWPort(CInstance* s, int32_t v, RValue& o) { return Set_view_wport(s, v, o); }
bool Variable_GetViewHPort(CInstance* s, int32_t v, RValue& o) { return Get_view_hport(s, v, o); }
bool Variable_SetViewHPort(CInstance* s, int32_t v, RValue& o) { return Set_view_hport(s, v, o); }
bool Variable_GetViewSurfaceId(CInstance* s, int32_t v, RValue& o) { return Get_view_surface_id(s, v, o); }
bool Variable_SetViewSurfaceId(CInstance* s, int32_t v, RValue& o) { return Set_view_surface_id(s, v, o); }
bool Variable_GetViewCamera(CInstance* s, int32_t v, RValue& o) { return Get_view_camera(s, v, o); }
bool Variable_SetViewCamera(CInstance* s, int32_t v, RValue& o) { return Set_view_camera(s, v, o); }

// The three registration functions are separate so that the caller can place each run of rows
// where it belongs; within a run, the order here is the order of entry.
void Variable_BuiltIn_RegisterRoomRows() {
    VARIABLE_ROW(room);
    VARIABLE_READ_ONLY(room_first);
    VARIABLE_READ_ONLY(room_last);
    VARIABLE_ROW(transition_kind);
    VARIABLE_ROW(transition_steps);
}

void Variable_BuiltIn_RegisterRoomInstanceRows() {
    VARIABLE_READ_ONLY(instance_count);
    VARIABLE_READ_ONLY(instance_id);
    VARIABLE_ROW(room_width);
    VARIABLE_ROW(room_height);
    VARIABLE_ROW(room_caption);
}

void Variable_BuiltIn_RegisterRoomSlotRows() {
    VARIABLE_ROW(room_persistent);
    VARIABLE_ROW(background_color);
    VARIABLE_ROW(background_showcolor);
    // Both spellings share one pair of routines, so they read and write the same field and neither
    // can drift from the other.
    ALIAS(background_colour, background_color);
    ALIAS(background_showcolour, background_showcolor);
    VARIABLE_ROW(background_visible);
    VARIABLE_ROW(background_foreground);
    VARIABLE_ROW(background_index);
    VARIABLE_ROW(background_x);
    VARIABLE_ROW(background_y);
    // Read only because the size belongs to the background resource, not to the slot; assigning
    // background_index is what changes it.
    VARIABLE_READ_ONLY(background_width);
    VARIABLE_READ_ONLY(background_height);
    VARIABLE_ROW(background_htiled);
    VARIABLE_ROW(background_vtiled);
    VARIABLE_ROW(background_xscale);
    VARIABLE_ROW(background_yscale);
    VARIABLE_ROW(background_hspeed);
    VARIABLE_ROW(background_vspeed);
    VARIABLE_ROW(background_blend);
    VARIABLE_ROW(background_alpha);
    VARIABLE_ROW(view_enabled);
    VARIABLE_READ_ONLY(view_current);
    VARIABLE_ROW(view_visible);
    VARIABLE_ROW(view_xview);
    VARIABLE_ROW(view_yview);
    VARIABLE_ROW(view_wview);
    VARIABLE_ROW(view_hview);
    VARIABLE_ROW(view_xport);
    VARIABLE_ROW(view_yport);
    VARIABLE_ROW(view_wport);
    VARIABLE_ROW(view_hport);
    VARIABLE_ROW(view_angle);
    VARIABLE_ROW(view_hborder);
    VARIABLE_ROW(view_vborder);
    VARIABLE_ROW(view_hspeed);
    VARIABLE_ROW(view_vspeed);
    VARIABLE_ROW(view_object);
    VARIABLE_ROW(view_surface_id);
    VARIABLE_ROW(view_camera);
}
