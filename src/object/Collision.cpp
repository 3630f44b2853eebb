#include "object/Collision.h"

// No collision index exists yet: there is nothing to queue or leave.
void Collision_MarkMoved(CInstance* instance) {}
void Collision_RemoveInstance(CInstance* instance) {}

bool g_CollisionIndexEnabled = false;

// No object has collision events yet, so the pass has nothing to test.
void HandleCollision() {}
