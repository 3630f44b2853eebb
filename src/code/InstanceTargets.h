// The special instance targets code names in place of an instance id, and
// where real instance ids begin.
#pragma once
#include <cstdint>

constexpr int32_t INSTANCE_TARGET_SELF = -1;
constexpr int32_t INSTANCE_TARGET_OTHER = -2;
constexpr int32_t INSTANCE_TARGET_ALL = -3;
constexpr int32_t INSTANCE_TARGET_NOONE = -4;
constexpr int32_t INSTANCE_TARGET_GLOBAL = -5;
constexpr int32_t INSTANCE_TARGET_LOCAL = -7;
constexpr int32_t FIRST_INSTANCE_ID = 100000;
