// Game built-ins: instances, motion and rooms.
#pragma once
#include <cstdint>

class CInstance;
struct RValue;

// Direct entries compiled code calls without the registry.
// Ends the game once the current frame is over.
void game_end();
// Requests the room after the current one in the room order; nothing when
// the current room is the last.
void room_goto_next();
// Destroys every live instance of the target (-1 self, -2 other, -3 all, an
// object or an id): with perform through the destroy and clean-up events,
// else with the clean-up event only.
void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool perform);
// instance_create (x, y, object) as compiled code calls it: the new
// instance's id, or -1.
int32_t Instance_CreateDirect(float x, float y, int32_t objectIndex);
// place_meeting: whether self standing at (x, y) would meet the target
// (-1 self, -2 other, an object or an id).
bool Place_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target);
// position_destroy: destroys every instance whose precise shape covers the point.
void Position_Destroy(float x, float y);
// instance_destroy ([target [, perform]]) as compiled code calls it.
void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue* args);
