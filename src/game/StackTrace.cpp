/*
 * Defines the global stack trace head pointer, which starts out null.
 */
#include "game/StackTrace.h"

StackTraceRecord* g_StackTraceHead = nullptr;
