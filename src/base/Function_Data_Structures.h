// The container built-ins (ds_*): their table and the few entries other
// subsystems use.
#pragma once
#include <cstdint>
#include <span>

#include "base/Builtin.h"
#include "base/RValue.h"

// Runs ds_queue_dequeue on the handle into the value; a negative handle does
// nothing.
void DsQueue_Dequeue(int32_t handle, RValue& value);
// ds_queue_size of the handle, rounded; 0 for a negative handle.
int32_t DsQueue_Size(int32_t handle);

