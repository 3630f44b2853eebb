// The global built-in variables of the current room: the room and its
// order, the transition, its instances, size and caption, and its background
// and view slots. The global group enters them at their places.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// room, room_first, room_last, transition_kind, transition_steps.
void Variable_BuiltIn_RegisterRoomRows();
// instance_count, instance_id, room_width, room_height, room_caption.
void Variable_BuiltIn_RegisterRoomInstanceRows();
// room_persistent to view_camera.
void Variable_BuiltIn_RegisterRoomSlotRows();

// The instance at a position of the room's active list (instance_id_get too).
bool Get_instance_id(CInstance* self, int32_t position, RValue& out);

// The view rows the view built-ins call as well.
bool Variable_GetViewVisible(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewVisible(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewXPort(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewXPort(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewYPort(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewYPort(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewWPort(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewWPort(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewHPort(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewHPort(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewSurfaceId(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewSurfaceId(CInstance* self, int32_t view, RValue& value);
bool Variable_GetViewCamera(CInstance* self, int32_t view, RValue& out);
bool Variable_SetViewCamera(CInstance* self, int32_t view, RValue& value);
