/*
 * Implements the built-ins that create, copy, change, move and destroy instances, and enters them
 * into the registry under their script names. The routines unpack args and mostly hand the work to
 * a Command_ function. Destruction passes from the built-in through Instance_DestroyDirect, which
 * fills in missing arguments, to Instance_Destroy, which picks the targets, and DestroyOne, which
 * handles one instance. Ending the game or changing rooms is only requested here.
 */
#include "object/Function_Game.h"

#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/InstanceTargets.h"
#include "object/Event.h"
#include "object/Instance.h"
#include "object/InstanceChange.h"
#include "object/InstanceWalk.h"
#include "object/Instance_Command.h"
#include "room/Room_Class.h"
#include "room/Room_Main.h"

namespace {

void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { game_end(); }

// The result of the creating built-ins: the instance itself in script-object
// mode, else its id, or `none` when nothing was made.
void SetCreated(RValue& result, CInstance* instance, double none) {
    if (VariableListMode()) {
        result = RValue::Object(instance);
        return;
    }
    // The value of none counts only in this mode; in the other one a failed creation wraps the
    // null instance.
    SetReal(result, instance ? instance->id : none);
}

void F_MoveSnap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_Snap(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_MoveTowardsPoint(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2));
}

// Reading the position again after each move lets one call cross one edge.
void WrapAxis(float& position, float extent, float margin, bool horizontal, CInstance* self) {
    float moved = position;
    // With extent 640 and margin 16, -20 becomes 652, and 660 becomes -12. Neither result passes
    // the other limit of 656 or -16, so a position is not shifted there and back. A position of
    // -2000 moves by one span of 672 only, to -1328.
    if (moved < -margin) moved = moved + extent + 2 * margin;
    if (moved > extent + margin) moved = moved - extent - 2 * margin;
    // Skips SetPosition when nothing wrapped. A wrapped position is written through SetPosition,
    // not through the reference.
    if (moved == position) return;
    if (horizontal) self->SetPosition(moved, self->y);
    else self->SetPosition(self->x, moved);
}

void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!self || !g_pCurrentRoom) return;
    const float margin = ZZGetFloat(args, 2);
    if (ZZGetBool(args, 0)) WrapAxis(self->x, (float)g_pCurrentRoom->width, margin, true, self);
    if (ZZGetBool(args, 1)) WrapAxis(self->y, (float)g_pCurrentRoom->height, margin, false, self);
}

void F_InstanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetCreated(result, Command_Create(ZZGetInt32(args, 2), ZZGetFloat(args, 0), ZZGetFloat(args, 1)), -1);
}

void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetCreated(result,
               Command_CreateDepth(ZZGetInt32(args, 3), ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)),
               -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 3);
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    // The type of the third argument chooses the lookup: a string is a layer name, anything else
    // is read as a layer number.
    CInstance* made = args[2].Kind() == VALUE_STRING
                          ? Command_CreateLayerByName(object, x, y, ZZGetString(args, 2))
                          : Command_CreateLayer(object, x, y, ZZGetInt32(args, 2));
    SetCreated(result, made, INSTANCE_TARGET_NOONE);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!self || !g_pCurrentRoom) return;
    CInstance* copy = g_pCurrentRoom->CreateInstance(self->x, self->y, self->object_index);
    // The new id is saved before Assign and put back after it, so the copy keeps an id of its own
    // whatever Assign takes over from self.
    const int32_t id = copy->id;
    copy->Assign(self, true);
    copy->id = id;
    // The copy may already be waiting in the list, and a plain Add would then enter it twice.
    PendingCreates.AddUnique(copy);
    if (ZZGetBool(args, 0)) {
        PerformEventOn(copy, copy, EVENT_PRE_CREATE, 0);
        PerformEventOn(copy, copy, EVENT_CREATE, 0);
        // Set only when the events ran; without them the flag is left alone.
        copy->create_done = 1;
    }
    SetReal(result, id);
}

void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_ChangeInstance(self, ZZGetInt32(args, 0), ZZGetBool(args, 1));
}

// Without perf only the clean-up event runs before the mark.
void DestroyOne(CInstance* instance, bool perform) {
    if (perform) {
        Command_Destroy(instance);
        return;
    }
    PerformEventOn(instance, instance, EVENT_CLEANUP, 0);
    // Only marks the instance; its memory is not released here, so pointers to it still hold after
    // the call.
    instance->destroyed = 1;
}

bool Live(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }

void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Instance_DestroyDirect(self, other, argc, args);
}

void F_InstanceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_SetSprite(self, ZZGetInt32(args, 0));
}

}  // namespace

void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool perform) {
    // These two targets name an instance of the call itself, so they are resolved here; one that
    // is null, destroyed or deactivated is passed over.
    if (target == INSTANCE_TARGET_SELF || target == INSTANCE_TARGET_OTHER) {
        CInstance* instance = target == INSTANCE_TARGET_SELF ? self : other;
        if (Live(instance)) DestroyOne(instance, perform);
        return;
    }
    auto visit = [](CInstance* instance, void* context) {
        DestroyOne(instance, *static_cast<bool*>(context));
        return true;
    };
    // The flag reaches the visitor by address through context, so it must outlive the walk, as
    // this parameter does.
    Instance_Walker().forEach(target, 0, visit, &perform);
}

void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue* args) {
    // No arguments destroy self with its events, one argument names the target, and a false second
    // argument leaves only the clean-up event.
    const int32_t target = argc > 0 ? ZZGetInt32(args, 0) : INSTANCE_TARGET_SELF;
    const bool perform = argc > 1 ? ZZGetBool(args, 1) : true;
    Instance_Destroy(self, other, target, perform);
}

void InitGameFunctions() {
    Function_Add("game_end", F_GameEnd, 0, 1);
    Function_Add("move_snap", F_MoveSnap, 2, 0);
    Function_Add("move_towards_point", F_MoveTowardsPoint, 3, 0);
    Function_Add("move_wrap", F_MoveWrap, 3, 0);
    Function_Add("instance_create", F_InstanceCreate, 3, 0);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, 4, 0);
    Function_Add("instance_create_layer", F_InstanceCreateLayer, 4, 0);
    Function_Add("instance_copy", F_InstanceCopy, 1, 0);
    Function_Add("instance_change", F_InstanceChange, 2, 0);
    // Entered with -1 because it takes a varying number of arguments and checks argc itself. The
    // fixed-count routines read args without looking at argc.
    Function_Add("instance_destroy", F_InstanceDestroy, -1, 0);
    Function_Add("instance_sprite", F_InstanceSprite, 1, 0);
}

void game_end() { RequestGameEnd(); }

void room_goto_next() {
    const int32_t next = Room_Next(g_CurrentRoomIndex);
    // There is one slot for the request, so a later request replaces an earlier one that has not
    // been taken up.
    if (next >= 0) g_PendingRoomRequest = next;
}
