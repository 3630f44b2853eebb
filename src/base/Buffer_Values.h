// The stored form of a script value in a byte buffer: its kind word, then
// its payload by kind (arrays row by row). Saved games rely on it.
#pragma once

#include "base/RValue.h"

class IBuffer;

void WriteValueToBuffer(const RValue& value, IBuffer* buffer);
// Replaces the value's payload and kind word. False when the buffer ran out
// or claimed more array items than it holds; the value is then undefined.
bool ReadValueFromBuffer(RValue& value, IBuffer* buffer);
