// Instances queued this step by instance_change and by the activation
// built-ins, until the instance lists are brought up to date.
#pragma once
#include <cstdint>

class CInstance;

extern CInstance** g_InstanceChangeArray;
extern int32_t g_InstanceChangeCount;
extern CInstance** g_InstanceActivateArray;
extern int32_t g_InstanceActivateCount;
