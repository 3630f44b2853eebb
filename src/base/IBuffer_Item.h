// Item conversions shared by the buffer operations (not part of the public
// buffer interface).
#pragma once
#include <cstdint>

#include "base/RValue.h"

struct BufferItem {
    uint8_t bytes[8];
    const uint8_t* ptr = bytes;  // the item's bytes (the text itself for strings)
    int64_t width = 0;
};

// The bytes of a value as an item of the data type: false for f16, unknown
// types and a string or text item whose value has no text. u32 items take the
// unsigned getter when `unsignedU32` is set (Write), else the signed one.
bool Buffer_EncodeItem(int dataType, RValue* value, BufferItem& item, bool unsignedU32);
// Sets `out` to the value of a fixed-width item (types 1..10 and 12).
void Buffer_DecodeItem(int dataType, const uint8_t* bytes, RValue* out);
// Releases what the value holds and makes it the number d.
void Buffer_SetNumber(RValue* out, double d);
// Makes the value a string of exactly `length` bytes of text.
void Buffer_SetText(RValue* out, const uint8_t* text, int64_t length);
// Rounds a requested alignment up to a power of two within 1..1024.
int Buffer_RoundAlignment(int requested);
