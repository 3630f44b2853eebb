/*
 * Defines the current argument count and pointer, empty until a run starts.
 */
#include "code/VM_Arguments.h"

int32_t g_VMArgumentCount = 0;
RValue* g_pVMArguments = nullptr;
