// Script values in byte buffers: the stored form that saved games use for
// global variables, instance variables and variable lists.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class IBuffer;

// Appends the value's stored form at the buffer's cursor: the 32-bit kind
// word, then the payload by kind (nested arrays row by row).
void WriteValueToBuffer(const RValue& value, IBuffer* buffer);

// Reads one stored value at the cursor into value, replacing what it held
// (its flags word stays, a string gets flags 0). False when the stored form
// runs past the end of the buffer, claims more items than bytes remain or
// nests too deeply; value is then undefined.
bool ReadValueFromBuffer(RValue& value, IBuffer* buffer);

// Reads a string item (text and its NUL) into item; false when the buffer
// ends before the NUL.
bool ReadStringItem(IBuffer* buffer, RValue& item);

// Arrays nested deeper than this are neither written nor read in full.
constexpr int STORED_VALUE_MAX_DEPTH = 1000;
