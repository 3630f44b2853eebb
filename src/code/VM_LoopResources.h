// What a loop of bytecode holds while it runs (a for-in iterator). The loop
// frees its own at its end, but a throw out of its body, or a run that ends
// early, never reaches that code: each resource is recorded with where it
// was made (the run, the frame, the frame's open tries) and freed when a
// throw is caught outside that place or when its run ends. The record also
// tells a live resource from a freed one whose value a script kept.
#pragma once
#include <cstdint>

struct VMExec;

using VMLoopResourceFree = void (*)(void* resource);

// Records the resource where the running code stands; made when no bytecode
// runs, it stays until taken back.
void VM_AdoptLoopResource(void* resource, VMLoopResourceFree release);
// True while the resource is recorded (alive).
bool VM_LoopResourceAlive(const void* resource);
// Takes the resource back for its owner to free; false when not recorded.
bool VM_TakeBackLoopResource(void* resource);

// A throw caught in the run's running frame by its innermost try: frees what
// was made since that try began (in the frame inside the try, or in deeper
// frames of the run).
void VM_FreeLoopResourcesOfCaughtTry(VMExec* run);
// The run ends: frees what it made and did not free.
void VM_FreeLoopResourcesOfRun(VMExec* run);
