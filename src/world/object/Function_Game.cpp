/*
 * Connects the script-callable functions for movement, instances, collision queries, activation
 * and simple geometry to the engine. GameBuiltinRows pairs each script name with an F_ function,
 * which unpacks its arguments by position, hands the work to a command or query and stores an
 * answer in result. Functions with nothing to answer leave result as it came. Creation and lookup
 * answer through SetCreated and SetFound, while the geometry tests are worked out here from the
 * arguments alone. Destruction, point destruction and the meeting test also have plain C++ entry
 * points, which the script versions call, so both routes follow the same rules.
 */
#include "world/object/Function_Game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/Geometry.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/GameHeader.h"
#include "code/InstanceTargets.h"
#include "base/Error.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Collision_Query.h"
#include "world/object/Event.h"
#include "world/object/Object_Main.h"
#include "world/object/Instance.h"
#include "world/object/InstanceChange.h"
#include "world/object/InstanceWalk.h"
#include "world/object/Instance_Command.h"
#include "world/object/Motion_Move.h"
#include "world/room/Room_Class.h"
#include "world/room/Room_Main.h"
#include "world/room/Variable_BuiltIn_Room.h"

namespace {

void F_GameEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) { game_end(); }

// The result of the creating built-ins: the instance itself in script-object
// mode, else its id, or `none` when nothing was made.
void SetCreated(RValue& result, CInstance* instance, double none) {
    // In script-object mode `none` plays no part: a null instance goes to RValue::Object as it is.
    if (VariableListMode()) {
        result = RValue::Object(instance);
        return;
    }
    SetReal(result, instance ? instance->id : none);
}

void F_MoveRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MoveRandom(self, ZZGetInt32(args, 0), ZZGetInt32(args, 1), MOVE_RANDOM_TRIES);
}

void F_PlaceSnapped(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, PlaceSnapped(self, ZZGetReal(args, 0), ZZGetReal(args, 1)) ? 1 : 0);
}

// From a free place up to contact, else out of what is met, in direction dir.
void F_MoveContact(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Needed before the next lines, which read the position straight from self.
    if (!self) return;
    const float dir = ZZGetFloat(args, 0);
    // Place_Free looks at solid instances only. The false given to either move is the same mode
    // that the move_contact_solid and move_outside_solid rows use.
    if (Place_Free(self, self->x, self->y)) MoveContact(self, dir, -1, false);
    else MoveOutside(self, dir, -1, false);
}

// All is fixed by the table row: false for the _solid name, true for the _all name, so both
// built-ins share one body.
template <bool All>
void F_MoveContactMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MoveContact(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), All);
}

template <bool All>
void F_MoveOutsideMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MoveOutside(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), All);
}

// The plain move_bounce and move_bounce_solid rows both use the false version, so they behave
// alike.
template <bool All>
void F_MoveBounceMode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    MoveBounce(self, ZZGetBool(args, 0), All);
}

void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!self) return;
    self->SetDirection(ZZGetFloat(args, 0));
    self->SetSpeed(ZZGetFloat(args, 1));
}

void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (self) self->AddMotion(ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_DistanceToPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Reads its arguments as doubles, unlike the motion functions above, which take floats.
    SetReal(result, DistanceToPoint(self, ZZGetReal(args, 0), ZZGetReal(args, 1)));
}

void F_DistanceToObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetReal(result, DistanceToObject(self, other, ZZGetInt32(args, 0)));
}

void F_PathStart(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!self) return;
    // The script says whether the path is absolute, but StartPath receives the opposite, so true
    // arrives there as false. The third script argument also changes place and goes last in the
    // call.
    const bool absolute = ZZGetBool(args, 3);
    self->StartPath(ZZGetInt32(args, 0), ZZGetFloat(args, 1), 1, 0, !absolute, ZZGetInt32(args, 2));
}

void F_PathEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Ending a path goes through StartPath as well, with -1 in place of a path index and a speed
    // of 0.
    if (self) self->StartPath(-1, 0, 1, 0, false, 0);
}

void F_MoveSnap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_Snap(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_MoveTowardsPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_MoveTowardsPoint(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2));
}

// Reading the position again after each move lets one call cross one edge.
void WrapAxis(float& position, float extent, float margin, bool horizontal, CInstance* self) {
    // Works on a copy, because position refers to the instance's own x or y and the change has to
    // go through SetPosition. With extent 640 and margin 16, -20 becomes -20 + 640 + 32 = 652, and
    // 660 becomes 660 - 640 - 32 = -12. A position between -16 and 656 stays. One call shifts by a
    // single span, so -2000 becomes -1328 and is still outside.
    float moved = position;
    if (moved < -margin) moved = moved + extent + 2 * margin;
    if (moved > extent + margin) moved = moved - extent - 2 * margin;
    // Without a crossing SetPosition is not called at all.
    if (moved == position) return;
    // The other coordinate is read from self at this moment, so the vertical wrap keeps what a
    // horizontal wrap has just written.
    if (horizontal) self->SetPosition(moved, self->y);
    else self->SetPosition(self->x, moved);
}

void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The room supplies the width and height to wrap around, so without one nothing moves.
    if (!self || !g_pCurrentRoom) return;
    const float margin = ZZGetFloat(args, 2);
    // Each axis has its own switch, and both use the same margin.
    if (ZZGetBool(args, 0)) WrapAxis(self->x, (float)g_pCurrentRoom->width, margin, true, self);
    if (ZZGetBool(args, 1)) WrapAxis(self->y, (float)g_pCurrentRoom->height, margin, false, self);
}

void F_InstanceCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Scripts give x, y, object, while Command_Create takes the object first. A failed creation
    // answers -1 outside script-object mode.
    SetCreated(result, Command_Create(ZZGetInt32(args, 2), ZZGetFloat(args, 0), ZZGetFloat(args, 1)), -1);
}

}  // namespace

// The same creation for callers with plain values instead of RValues. It answers an id whatever
// the script mode is, or -1 when nothing was made.
int32_t Instance_CreateDirect(float x, float y, int32_t objectIndex) {
    const CInstance* made = Command_Create(objectIndex, x, y);
    return made ? made->id : -1;
}

namespace {

void F_InstanceCreateDepth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The script order is x, y, depth, object, so the object is argument 3 here and not 2 as in
    // instance_create.
    SetCreated(result,
               Command_CreateDepth(ZZGetInt32(args, 3), ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)),
               -1);
}

void F_InstanceCreateLayer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t object = ZZGetInt32(args, 3);
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1);
    // The kind of the layer argument picks the lookup: a string is taken as a layer name, anything
    // else is read as an integer layer.
    CInstance* made = args[2].Kind() == VALUE_STRING
                          ? Command_CreateLayerByName(object, x, y, ZZGetString(args, 2))
                          : Command_CreateLayer(object, x, y, ZZGetInt32(args, 2));
    // Failure answers noone here, where the two creating functions above pass -1.
    SetCreated(result, made, INSTANCE_TARGET_NOONE);
}

void F_InstanceCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // With no caller to copy or no room to hold the copy, nothing is made and result is not
    // written.
    if (!self || !g_pCurrentRoom) return;
    CInstance* copy = g_pCurrentRoom->CreateInstance(self->x, self->y, self->object_index);
    // The id given at creation is set aside and put back after Assign, so the copy keeps its own
    // identity whatever Assign writes. Without this it could end up sharing the id of self.
    const int32_t id = copy->id;
    copy->Assign(self, true);
    copy->id = id;
    // Entered before the events run, so the copy is already in PendingCreates when its handlers
    // start.
    PendingCreates.AddUnique(copy);
    // Pre-create comes before create, each with the copy as both self and other. create_done is
    // set only after both have run, and only on this branch.
    if (ZZGetBool(args, 0)) {
        PerformEventOn(copy, copy, EVENT_PRE_CREATE, 0);
        PerformEventOn(copy, copy, EVENT_CREATE, 0);
        copy->create_done = 1;
    }
    // Answers the id as a number even in script-object mode, unlike the creating functions that go
    // through SetCreated.
    SetReal(result, id);
}

void F_InstanceChange(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_ChangeInstance(self, ZZGetInt32(args, 0), ZZGetBool(args, 1));
}

// Without perf only the clean-up event runs before the mark.
void DestroyOne(CInstance* instance, bool perform) {
    // The full route leaves both events and marking to Command_Destroy.
    if (perform) {
        Command_Destroy(instance);
        return;
    }
    // A pending room change does not drop this event: PerformEventFiltered lets a clean-up through
    // unless g_ErrorAbort is set.
    PerformEventOn(instance, instance, EVENT_CLEANUP, 0);
    // Set after the event, so the clean-up handler still sees its instance unmarked. This only
    // flags the instance and frees nothing here.
    instance->destroyed = 1;
}

// Guards instances reached by pointer as self or other, which may be null, already destroyed or
// deactivated.
bool Live(const CInstance* instance) { return instance && !instance->destroyed && !instance->deactivated; }

void F_InstanceDestroy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // argc goes along because both arguments are optional and Instance_DestroyDirect fills in the
    // missing ones.
    Instance_DestroyDirect(self, other, argc, args);
}

void F_InstanceSprite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    Command_SetSprite(self, ZZGetInt32(args, 0));
}

// ---- Collision and instance queries ----

// A found instance's id, else noone.
void SetFound(RValue& result, const CInstance* found) { SetReal(result, found ? found->id : INSTANCE_TARGET_NOONE); }

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // The bool is stored as the number 1 or 0, as in the other tests here that answer through
    // SetReal.
    SetReal(result, Place_Free(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1)));
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetReal(result, Place_Empty(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1)));
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetReal(result, Place_Meeting(self, other, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetFound(result, Collision_Point(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2),
                                     ZZGetBool(args, 3), ZZGetBool(args, 4)));
}

void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetFound(result, Collision_Rectangle(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                         ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5),
                                         ZZGetBool(args, 6)));
}

void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // A circle is searched as the ellipse in its bounding square: centre (100, 50) with radius 10
    // gives the corners (90, 40) and (110, 60). Having one shape argument fewer, its target,
    // precise and notme sit one place earlier than in collision_ellipse.
    const float x = ZZGetFloat(args, 0), y = ZZGetFloat(args, 1), r = ZZGetFloat(args, 2);
    SetFound(result, Collision_Ellipse(self, x - r, y - r, x + r, y + r, ZZGetInt32(args, 3), ZZGetBool(args, 4),
                                       ZZGetBool(args, 5)));
}

void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetFound(result, Collision_Ellipse(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                       ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5),
                                       ZZGetBool(args, 6)));
}

void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetFound(result, Collision_Line(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                    ZZGetFloat(args, 3), ZZGetInt32(args, 4), ZZGetBool(args, 5), ZZGetBool(args, 6)));
}

void F_InstanceFind(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // In script-object mode a miss passes null to RValue::Object. Otherwise SetFound turns it into
    // noone.
    CInstance* found = Instance_Find(self, other, ZZGetInt32(args, 0), ZZGetInt32(args, 1));
    if (VariableListMode()) result = RValue::Object(found);
    else SetFound(result, found);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // self and other are needed because the target may name either of them instead of an object or
    // id.
    SetReal(result, Instance_ExistsDirect(self, other, ZZGetInt32(args, 0)));
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    SetReal(result, Instance_NumberDirect(self, other, ZZGetInt32(args, 0)));
}

void F_InstancePosition(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetFound(result, Instance_Position(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_InstanceNearest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Nearest and furthest share one search, and the last argument picks between them. An id as
    // target finds nothing and so answers noone.
    SetFound(result, Instance_Nearest(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2), false));
}

void F_InstanceFurthest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetFound(result, Instance_Nearest(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2), true));
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    SetFound(result, Instance_Place(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

void F_PositionEmpty(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // No caller is passed, so an instance asking about a point that it covers itself is not left
    // out, and the answer is 0.
    SetReal(result, Instance_Position(ZZGetFloat(args, 0), ZZGetFloat(args, 1), INSTANCE_TARGET_ALL) == nullptr);
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    // Answers a bool value, where place_meeting stores a number.
    result = RValue::Bool(Position_MeetingDirect(self, other, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetInt32(args, 2)));
}

// The instances of the room order whose precise point test hits.
std::vector<CInstance*> InstancesAtPoint(float x, float y) {
    // The hits are gathered before the caller acts on them, because destroying or changing an
    // instance can run handlers that alter the list being walked. The vector holds plain pointers
    // and owns no instance.
    std::vector<CInstance*> hit;
    // An empty result makes the callers' loops do nothing, so a NaN coordinate or a missing room
    // destroys and changes nothing.
    if (!g_pCurrentRoom || std::isnan(x) || std::isnan(y)) return hit;
    for (CInstance* i = g_pCurrentRoom->activeInstances.head; i; i = i->next)
        if (i->CollisionPoint(x, y, true)) hit.push_back(i);
    return hit;
}

void F_PositionDestroy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Position_Destroy(ZZGetFloat(args, 0), ZZGetFloat(args, 1));
}

void F_PositionChange(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t object = ZZGetInt32(args, 2);
    // Checked once before the search, so a bad object index reports one error and leaves every
    // instance as it was.
    if (!Object_Exists(object)) {
        // The text takes 43 characters and an int32 at most 11 more, so the message fits with room
        // to spare.
        char message[96];
        snprintf(message, sizeof message, "Asking to change into non-existing object: %d", object);
        ShowRuntimeError(message, false);
        return;
    }
    // Read once, so every instance hit is changed with the same setting.
    const bool perform = ZZGetBool(args, 3);
    for (CInstance* i : InstancesAtPoint(ZZGetFloat(args, 0), ZZGetFloat(args, 1)))
        Command_ChangeInstance(i, object, perform);
}

void F_InstanceDeactivateAll(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Instance_DeactivateAll(self, ZZGetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Instance_DeactivateObject(self, other, ZZGetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    Instance_DeactivateRegion(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3),
                              ZZGetBool(args, 4), ZZGetBool(args, 5));
}

// Registered with five arguments; the sixth (notme) and the two arrays are
// read only when the call gives them.
void F_InstanceDeactivateRegionSpecial(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The count is tested before the kind, so no argument beyond argc is read. An absent argument,
    // or one that is not an array, becomes null, which the query accepts as no list.
    auto arrayAt = [&](int k) -> RefDynamicArray* {
        return argc > k && args[k].Kind() == VALUE_ARRAY ? args[k].arr : nullptr;
    };
    // A call with just the five registered arguments runs with notme false and both arrays null.
    // Argument 6 is the keep list and argument 7 the deactivate list.
    Instance_DeactivateRegionSpecial(self, ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2),
                                     ZZGetFloat(args, 3), ZZGetBool(args, 4), argc > 5 && ZZGetBool(args, 5),
                                     arrayAt(6), arrayAt(7));
}

void F_InstanceIdGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    // Get_instance_id receives result and writes the answer itself.
    Get_instance_id(self, ZZGetInt32(args, 0), result);
}

void F_InstanceActivateAll(RValue& result, CInstance*, CInstance*, int, RValue*) { Instance_ActivateAll(); }

void F_InstanceActivateObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    Instance_ActivateObject(self, other, ZZGetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Takes no caller, since activation has no notme setting.
    Instance_ActivateRegion(ZZGetFloat(args, 0), ZZGetFloat(args, 1), ZZGetFloat(args, 2), ZZGetFloat(args, 3),
                            ZZGetBool(args, 4));
}

// ---- Geometry (single precision throughout) ----

void F_PointInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float px = ZZGetFloat(args, 0), py = ZZGetFloat(args, 1);
    // Points on the edges count as inside. The corners must come as left, top, right, bottom: they
    // are not sorted here, so with left greater than right no point matches.
    SetReal(result, ZZGetFloat(args, 2) <= px && px <= ZZGetFloat(args, 4) && ZZGetFloat(args, 3) <= py &&
                        py <= ZZGetFloat(args, 5));
}

void F_PointInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[8];
    // The first pair is the point, the other three pairs are the triangle's corners.
    for (int k = 0; k < 8; ++k) v[k] = ZZGetFloat(args, k);
    SetReal(result, PointInTriangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
}

void F_PointInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const float dx = ZZGetFloat(args, 0) - ZZGetFloat(args, 2), dy = ZZGetFloat(args, 1) - ZZGetFloat(args, 3);
    // The rim belongs to the circle: point (3, 4) against centre (0, 0) and radius 5 gives a
    // distance of 5 and answers 1. A negative radius matches nothing, as the root is never below
    // 0.
    SetReal(result, ZZGetFloat(args, 4) >= std::sqrt(dx * dx + dy * dy));
}

void F_RectangleInRectangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[8];
    for (int k = 0; k < 8; ++k) v[k] = ZZGetFloat(args, k);
    // The first four values are the tested rectangle, the last four the one it is tested against.
    // Sorting each pair lets the corners come in either order.
    const float sl = std::min(v[0], v[2]), sr = std::max(v[0], v[2]), st = std::min(v[1], v[3]), sb = std::max(v[1], v[3]);
    const float dl = std::min(v[4], v[6]), dr = std::max(v[4], v[6]), dt = std::min(v[5], v[7]), db = std::max(v[5], v[7]);
    // Answers 1 when the first rectangle lies wholly inside the second, 2 when they only meet and
    // 0 when they are apart. For (0, 0, 10, 10) against (5, 5, 20, 20) the containment test fails
    // at 0 >= 5, but the ranges overlap on both axes, so the answer is 2. A shared edge counts as
    // meeting, and a first rectangle that surrounds the second also gives 2.
    if (sl >= dl && sr <= dr && st >= dt && sb <= db) SetReal(result, 1);
    else SetReal(result, sl <= dr && dl <= sr && st <= db && dt <= sb ? 2 : 0);
}

void F_RectangleInTriangle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[10];
    for (int k = 0; k < 10; ++k) v[k] = ZZGetFloat(args, k);
    const float corners[4][2] = {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}};
    int inside = 0;
    // The answer rests on the rectangle's four corners: all 4 in the triangle give 1, one to three
    // give 2, none gives 0.
    for (const auto& c : corners) inside += PointInTriangle(c[0], c[1], v[4], v[5], v[6], v[7], v[8], v[9]);
    SetReal(result, inside == 4 ? 1 : inside > 0 ? 2 : 0);
}

void F_RectangleInCircle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    float v[7];
    for (int k = 0; k < 7; ++k) v[k] = ZZGetFloat(args, k);
    // Distances are compared squared, which spares the square root.
    const float cx = v[4], cy = v[5], rr = v[6] * v[6];
    auto within = [&](float x, float y) { return rr >= (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    // Clamping the centre to the rectangle gives the rectangle's point nearest to it, provided the
    // corners come as left, top, right, bottom. For (0, 0, 10, 10) and a circle at (13, 5) with
    // radius 4 that is (10, 5): 9 is within 16, so they meet, but corner (0, 0) is too far and the
    // answer is 2. A centre inside the rectangle is its own nearest point.
    const float nx = std::min(std::max(cx, v[0]), v[2]), ny = std::min(std::max(cy, v[1]), v[3]);
    // If even the nearest point is out of reach, no other point of the rectangle can be in the
    // circle.
    if (!within(nx, ny)) {
        SetReal(result, 0);
        return;
    }
    // A circle is convex, so four corners inside it mean the whole rectangle is inside.
    const bool all = within(v[0], v[1]) && within(v[2], v[1]) && within(v[2], v[3]) && within(v[0], v[3]);
    SetReal(result, all ? 1 : 2);
}

}  // namespace

bool Place_Meeting(CInstance* self, CInstance* other, float x, float y, int32_t target) {
    // Instance_Place is given no other instance, so self and other are turned into ids first. A
    // null one becomes noone.
    if (target == INSTANCE_TARGET_SELF) target = self ? self->id : INSTANCE_TARGET_NOONE;
    else if (target == INSTANCE_TARGET_OTHER) target = other ? other->id : INSTANCE_TARGET_NOONE;
    // Noone can never be met, so the search is skipped.
    if (target == INSTANCE_TARGET_NOONE) return false;
    return Instance_Place(self, x, y, target) != nullptr;
}

void Position_Destroy(float x, float y) {
    // Uses Command_Destroy directly, the route DestroyOne takes when perform is true.
    for (CInstance* i : InstancesAtPoint(x, y)) Command_Destroy(i);
}

void Instance_Destroy(CInstance* self, CInstance* other, int32_t target, bool perform) {
    // Self and other are already at hand as pointers, so they skip the walk but need the Live
    // check. Any other target goes to the walker.
    if (target == INSTANCE_TARGET_SELF || target == INSTANCE_TARGET_OTHER) {
        CInstance* instance = target == INSTANCE_TARGET_SELF ? self : other;
        if (Live(instance)) DestroyOne(instance, perform);
        return;
    }
    // The lambda captures nothing and gets perform through the context pointer. perform is a
    // parameter of this function, so it stays valid while forEach runs.
    auto visit = [](CInstance* instance, void* context) {
        DestroyOne(instance, *static_cast<bool*>(context));
        return true;
    };
    Instance_Walker().forEach(target, WALK_STAGES, visit, &perform);
}

void Instance_DestroyDirect(CInstance* self, CInstance* other, int argc, RValue* args) {
    // With no arguments the caller destroys itself with events. With one argument the target is
    // given and the events still run; only a second argument can turn them off.
    const int32_t target = argc > 0 ? ZZGetInt32(args, 0) : INSTANCE_TARGET_SELF;
    const bool perform = argc > 1 ? ZZGetBool(args, 1) : true;
    Instance_Destroy(self, other, target, perform);
}

// In registration order: the order fixes the built-in indices.

// After the motion planners.

void game_end() { RequestGameEnd(); }

void room_goto_next() {
    // A negative answer means there is no next room, and then an earlier request stays in place.
    // Otherwise the change is only requested here, and while it is pending PerformEventFiltered
    // drops step, draw and similar events unless the instance or the room is persistent.
    const int32_t next = Room_Next(g_CurrentRoomIndex);
    if (next >= 0) g_PendingRoomRequest = next;
}

std::span<const BuiltinRow> GameBuiltinRows() {
    // Static, so the returned span stays valid after the call. The third column is the argument
    // count; instance_destroy has -1 there and checks argc itself. A row inserted in the middle
    // would shift the indices of those after it.
    static const BuiltinRow rows[] = {
        {"game_end", F_GameEnd, 0, 1},
        {"move_random", F_MoveRandom, 2, 0},
        {"place_free", F_PlaceFree, 2, 0},
        {"place_empty", F_PlaceEmpty, 2, 0},
        {"place_meeting", F_PlaceMeeting, 3, 0},
        {"place_snapped", F_PlaceSnapped, 2, 0},
        {"move_snap", F_MoveSnap, 2, 0},
        {"move_towards_point", F_MoveTowardsPoint, 3, 0},
        {"move_contact", F_MoveContact, 1, 0},
        {"move_contact_solid", F_MoveContactMode<false>, 2, 0},
        {"move_contact_all", F_MoveContactMode<true>, 2, 0},
        {"move_outside_solid", F_MoveOutsideMode<false>, 2, 0},
        {"move_outside_all", F_MoveOutsideMode<true>, 2, 0},
        {"move_bounce", F_MoveBounceMode<false>, 1, 0},
        {"move_bounce_solid", F_MoveBounceMode<false>, 1, 0},
        {"move_bounce_all", F_MoveBounceMode<true>, 1, 0},
        {"move_wrap", F_MoveWrap, 3, 0},
        {"motion_set", F_MotionSet, 2, 0},
        {"motion_add", F_MotionAdd, 2, 0},
        {"distance_to_point", F_DistanceToPoint, 2, 0},
        {"distance_to_object", F_DistanceToObject, 1, 0},
        {"path_start", F_PathStart, 4, 0},
        {"path_end", F_PathEnd, 0, 0},
        {"collision_point", F_CollisionPoint, 5, 0},
        {"collision_rectangle", F_CollisionRectangle, 7, 0},
        {"collision_circle", F_CollisionCircle, 6, 0},
        {"collision_ellipse", F_CollisionEllipse, 7, 0},
        {"collision_line", F_CollisionLine, 7, 0},
        {"instance_find", F_InstanceFind, 2, 0},
        {"instance_exists", F_InstanceExists, 1, 0},
        {"instance_number", F_InstanceNumber, 1, 0},
        {"instance_position", F_InstancePosition, 3, 0},
        {"instance_nearest", F_InstanceNearest, 3, 0},
        {"instance_furthest", F_InstanceFurthest, 3, 0},
        {"instance_place", F_InstancePlace, 3, 0},
        {"instance_create", F_InstanceCreate, 3, 0},
        {"instance_create_depth", F_InstanceCreateDepth, 4, 0},
        {"instance_create_layer", F_InstanceCreateLayer, 4, 0},
        {"instance_copy", F_InstanceCopy, 1, 0},
        {"instance_change", F_InstanceChange, 2, 0},
        {"instance_destroy", F_InstanceDestroy, -1, 0},
        {"instance_sprite", F_InstanceSprite, 1, 0},
        {"position_empty", F_PositionEmpty, 2, 0},
        {"position_meeting", F_PositionMeeting, 3, 0},
        {"position_destroy", F_PositionDestroy, 2, 0},
        {"position_change", F_PositionChange, 4, 0},
        {"instance_id_get", F_InstanceIdGet, 1, 0},
        {"instance_deactivate_all", F_InstanceDeactivateAll, 1, 0},
        {"instance_deactivate_object", F_InstanceDeactivateObject, 1, 0},
        {"instance_deactivate_region", F_InstanceDeactivateRegion, 6, 0},
        {"instance_activate_all", F_InstanceActivateAll, 0, 0},
        {"instance_activate_object", F_InstanceActivateObject, 1, 0},
        {"instance_activate_region", F_InstanceActivateRegion, 5, 0},
        {"instance_deactivate_region_special", F_InstanceDeactivateRegionSpecial, 5, 0},
        {"point_in_rectangle", F_PointInRectangle, 6, 1},
        {"point_in_triangle", F_PointInTriangle, 8, 1},
        {"point_in_circle", F_PointInCircle, 5, 1},
        {"rectangle_in_rectangle", F_RectangleInRectangle, 8, 1},
        {"rectangle_in_triangle", F_RectangleInTriangle, 10, 1},
        {"rectangle_in_circle", F_RectangleInCircle, 7, 1},
    };
    return rows;
}
