// Which instances lie at a point, in a shape or where an instance would
// stand: scans of the room or object order, or searches of the collision
// index, chosen per query. Every query answers the first instance found, or
// null (noone) when there is none.
#pragma once
#include <cstdint>

class CInstance;
struct RefDynamicArray;

// Targets (code/InstanceTargets.h): -3 all, an object index (with its
// descendants) or an instance id.

// The shape queries; notme passes over the caller.
CInstance* Collision_Point(CInstance* caller, float x, float y, int32_t target, bool precise, bool notme);
CInstance* Collision_Rectangle(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                               bool notme);
CInstance* Collision_Ellipse(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                             bool notme);
CInstance* Collision_Line(CInstance* caller, float x1, float y1, float x2, float y2, int32_t target, bool precise,
                          bool notme);
// The first instance covering the point (precise).
CInstance* Instance_Position(float x, float y, int32_t target);
// The first instance the caller would meet standing at (x, y).
CInstance* Instance_Place(CInstance* caller, float x, float y, int32_t target);
// Whether the caller would meet no instance (no solid one) at (x, y).
bool Place_Empty(CInstance* caller, float x, float y);
bool Place_Free(CInstance* caller, float x, float y);
// Whether an instance of the target covers the point; -1 and -2 name the
// caller and the other instance.
bool Position_MeetingDirect(CInstance* caller, CInstance* other, float x, float y, int32_t target);
// Nearest and furthest by position; null for an id target.
CInstance* Instance_Nearest(float x, float y, int32_t target, bool furthest);
// Live instances of a target; -1 and -2 name the caller and the other.
int32_t Instance_NumberDirect(CInstance* caller, CInstance* other, int32_t target);
bool Instance_ExistsDirect(CInstance* caller, CInstance* other, int32_t target);
// The n-th live instance of a target (from 0), null when there is none.
CInstance* Instance_Find(CInstance* caller, CInstance* other, int32_t target, int32_t n);

// Activation: flags set at once, room lists moved at the next
// UpdateActiveLists.
void Instance_DeactivateAll(CInstance* caller, bool notme);
void Instance_DeactivateObject(CInstance* caller, CInstance* other, int32_t target);
// The region is left, top, width, height; inside true changes what meets
// it, false what lies wholly outside.
void Instance_DeactivateRegion(CInstance* caller, float left, float top, float width, float height, bool inside,
                               bool notme);
// As the region rule, but an instance listed in the deactivate array is
// always deactivated and one listed in the keep array kept; an array
// matches an instance by an element of its first row that is its object
// index, its id, or an ancestor object of it. Arrays may be null.
void Instance_DeactivateRegionSpecial(CInstance* caller, float left, float top, float width, float height, bool inside,
                                      bool notme, RefDynamicArray* keep, RefDynamicArray* deactivate);
void Instance_ActivateAll();
void Instance_ActivateObject(CInstance* caller, CInstance* other, int32_t target);
void Instance_ActivateRegion(float left, float top, float width, float height, bool inside);
