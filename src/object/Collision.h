// The collision index's view of instances: which ones moved or changed shape
// since the last pass.
#pragma once

class CInstance;

// Queues the instance for the next search of the collision index.
void Collision_MarkMoved(CInstance* instance);
// Takes the instance out of the index and its lists (instance destructor).
void Collision_RemoveInstance(CInstance* instance);

// The game's options turn the collision index on for the whole run.
extern bool g_CollisionIndexEnabled;

// The collision event pass of the step.
void HandleCollision();
