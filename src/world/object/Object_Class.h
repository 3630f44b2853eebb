// The collector's marking of script values.
#pragma once
#include <cstdint>

#include "base/RValue.h"

// Marks the object that an object or accessor value holds; other kinds hold
// nothing the collector tracks.
void MarkRValue(const RValue& value, uint8_t* marks, int32_t markCount);
