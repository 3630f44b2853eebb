/*
 * Starts the call chain empty, with no routine's record on it.
 */
#include "code/StackTrace.h"

StackTraceRecord* g_StackTraceHead = nullptr;
