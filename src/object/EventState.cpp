/*
 * Holds the one shared current-event record, zeroed at the start.
 */
#include "object/EventState.h"

CurrentEventState g_CurrentEvent;
