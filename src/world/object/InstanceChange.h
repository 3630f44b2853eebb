// Changes collected while game code runs and applied after each stage:
// instances whose object changes and instances whose activation changes.
#pragma once
#include <cstdint>

class CInstance;

extern CInstance** g_InstanceChangeArray;
extern int32_t g_InstanceChangeCount;
// Queues an instance whose object changed (once per stage).
void ObjectChanges_Add(CInstance* instance);
// An instance being deleted leaves the change lists.
void DeferredLists_Forget(CInstance* instance);
// Checked build: no instance that says it is queued for an object change
// is queued twice.
void DeferredLists_CheckInvariants();
extern CInstance** g_InstanceActivateArray;
extern int32_t g_InstanceActivateCount;
// Lists an instance whose deactivated flag changed, for the next
// UpdateActiveLists to move between the room's lists.
void ActivationChanges_Add(CInstance* instance);

// New instances waiting for the next UpdateActiveLists (filled while script
// code runs). 
struct DeferredInstanceList {
    CInstance** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    void Add(CInstance* instance);
    // Adds the instance unless it is listed already.
    void AddUnique(CInstance* instance);
};
extern DeferredInstanceList PendingCreates;

// The run's end: the three lists are emptied and their arrays freed (their
// instances are gone already).
void DeferredLists_Free();
