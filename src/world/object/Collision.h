// The collision index and the collision event pass. With the index on
// (fast collisions) every instance taking part in collisions is filed by
// its bounding box in an R-tree, and the instances that moved or changed
// shape since the last pass are searched around; with it off the pass
// tests the instances of every object pair that has a Collision event.
#pragma once
#include <cstdint>

#include "sprite/Sprite_Class.h"

class BoxTree;
class CInstance;
class RTree;

// Queues the instance for the next search of the collision index.
void Collision_MarkMoved(CInstance* instance);
// Puts the instance at the front of the list searched by the next pass.
void Collision_MarkActive(CInstance* instance);
// A new instance of a room: files it under its box and marks it active.
void Collision_AddInstance(CInstance* instance);
// Re-files the instance after its box was computed.
void Collision_UpdateInstance(CInstance* instance);
// Takes the instance out of the index and its lists (instance destructor).
void Collision_RemoveInstance(CInstance* instance);
// Computes the box of every queued instance, which re-files it.
void Collision_UpdateMoved();
// A new index holding the current room's live instances.
void Collision_RebuildTree();
// Drops the index without touching the instances (before a mass removal
// that is followed by a rebuild).
void Collision_DeleteTree();
// The index, null when none was made yet.
RTree* Collision_Tree();
// How many indexes were made since start; a rebuild makes a new one.
uint32_t Collision_TreesMade();
// Whether the index is in use (the game's fast-collisions option).
bool Collision_IndexOn();

// The query index: every instance's box, for the queries while the index
// is off. Refiles the instances moved since, all but skip (a caller the
// query passes over, stood for the moment where it asks about).
void Collision_RefreshQueryIndex(const CInstance* skip);
const BoxTree& Collision_QueryIndex();
// How many instances wait to be refiled.
int32_t Collision_QueryIndexWaiting();

// The collision event pass of the step.
void HandleCollision();

// Whether the two instances meet: boxes, then with precise the masks of
// sprites that want precise checking.
bool Collision_Instance(CInstance* self, CInstance* other, bool precise);
// Whether the pixel lies in the ellipse inscribed in the box.
bool PointInEllipse(PixelBox ellipse, int32_t px, int32_t py);
