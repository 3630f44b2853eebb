// buffer_fast: a byte stream with one bound test and one byte copy per item.
#include "base/IBuffer.h"
#include "base/IBuffer_Item.h"
#include "base/RValue_Getters.h"

Buffer_Fast::~Buffer_Fast() = default;

int Buffer_Fast::Write(int dataType, RValue* value) {
    if (dataType != buffer_u8 || !value) return BUFFER_FAST_BAD_TYPE;
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    // The cast keeps the low eight bits, so 300 is stored as 44. The cursor moves only when a byte
    // is written.
    data[position++] = (uint8_t)ZZGetInt32(value, 0);
    return 0;
}

int Buffer_Fast::Read(int dataType, RValue* out) {
    if (!out) return BUFFER_FAST_BAD_TYPE;
    // Set before the remaining tests, so a wrong type or a read at the end still leaves the number
    // 0 in out.
    Buffer_SetNumber(out, 0);
    if (dataType != buffer_u8) return BUFFER_FAST_BAD_TYPE;
    if (position < 0 || position >= size) return BUFFER_NO_ROOM;
    out->val = data[position++];
    return 0;
}

// Peek and Poke take their own offset and leave the cursor alone. Outside the buffer, Peek gives 0
// and Poke does nothing.
void Buffer_Fast::Peek(int offset, int dataType, RValue* out) {
    if (!out) return;
    Buffer_SetNumber(out, 0);
    if (dataType == buffer_u8 && offset >= 0 && offset < size) out->val = data[offset];
}

void Buffer_Fast::Poke(int offset, int dataType, RValue* value) {
    if (dataType == buffer_u8 && value && offset >= 0 && offset < size) data[offset] = (uint8_t)ZZGetInt32(value, 0);
}
