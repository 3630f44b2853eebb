// The step: one pass of every event stage, motion, drawing and scrolling.
#pragma once
#include "base/Timing.h"
#include "world/object/InstanceChange.h"
#include <cstdint>

class CInstance;
class CSprite;



void DoAStep();
// Applies the deferred lists to the current room's lists.
void UpdateActiveLists();
void ApplyObjectChanges();
void InsertPendingCreates();
// Empties the object-change and creation lists.
void ResetDeferredLists();
// The step's clock starts at time (main loop entry).
void Step_ResetTiming(int64_t time);

// What one step adds to image_index of an instance with that sprite (null:
// none); fps is the game speed that per-second sprites divide by.
double ImageIndexIncrement(float imageSpeed, const CSprite* sprite, double fps);
// Wraps index by frames once (not modulo); true when it wrapped. No frames: no wrap.
bool WrapImageIndex(float& index, int frames);

// Motion of every active instance, or the physics world's step; true when
// the room has a physics world.
bool HandleInstanceMovement(bool somePath);

// Called with each stage's name after the stage ran and before the lists
// are updated; null turns it off. For tests and tracing.
using StepStageHook = void (*)(const char* stage);
void Step_SetStageHook(StepStageHook hook);
