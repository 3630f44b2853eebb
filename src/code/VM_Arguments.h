// The arguments of the running script: what `argument0` to `argument15`,
// `argument` and `argument_count` read. A script call installs its own and
// restores the caller's afterwards.
#pragma once
#include <cstdint>

struct RValue;

extern int32_t g_VMArgumentCount;
extern RValue* g_pVMArguments;
