#include "object/InstanceChange.h"

CInstance** g_InstanceChangeArray = nullptr;
int32_t g_InstanceChangeCount = 0;
CInstance** g_InstanceActivateArray = nullptr;
int32_t g_InstanceActivateCount = 0;
