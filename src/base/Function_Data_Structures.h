// The container built-ins (ds_*): their registration and the few entries
// other subsystems use.
#pragma once
#include <cstdint>

#include "base/RValue.h"

// Registers all 130 container built-ins in their fixed order.
void InitDsFunctions();

// Runs ds_queue_dequeue on the handle into the value; a negative handle does
// nothing.
void DsQueue_Dequeue(int32_t handle, RValue& value);
// ds_queue_size of the handle, rounded; 0 for a negative handle.
int32_t DsQueue_Size(int32_t handle);

