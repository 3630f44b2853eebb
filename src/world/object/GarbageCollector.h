// The collector of script objects: a mark-and-sweep pass over the object
// registry, run at the start of every step and once at the end of the game,
// only in script-object mode.
#pragma once

class CInstance;

// One full collection; always false.
bool GarbageCollect();

// Instances alive outside the current room's lists: those of the rooms that
// are kept (persistent rooms left behind) and those on their way to the next
// room. The application owns them and installs the walk; null walks none.
using CollectorInstanceVisit = void (*)(CInstance* instance, void* context);
extern void (*g_KeptInstanceWalk)(CollectorInstanceVisit visit, void* context);
