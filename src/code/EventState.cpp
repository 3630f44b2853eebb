/*
 * Gives the event state, dispatch counter and nesting depth starting values.
 */
#include "code/EventState.h"

CurrentEventState g_CurrentEvent = {0, 0, -1, 0, false};

uint64_t DispatchCounter = 0;

int32_t g_EventNestingDepth = 0;
