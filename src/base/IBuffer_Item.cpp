// Conversions between script values and buffer items.
#include <bit>
#include <cstring>

#include "base/IBuffer.h"
#include "base/IBuffer_Item.h"
#include "base/RValue_Getters.h"

// Turns script values into the raw bytes of buffer items and back. Buffer_EncodeItem fills a
// BufferItem, whose pointer leads either to its own small array or to the text of the value, so
// callers copy from the pointer without knowing which. Buffer_DecodeItem reads fixed-width bytes
// and replaces the result value, mostly through Buffer_SetNumber. Numbers are copied in host
// order, which is why the build insists on a little-endian machine.
static_assert(std::endian::native == std::endian::little, "buffer items are stored in host order");

namespace {

// The pointer leads into the item itself, so a plain copy of the item would still point at the
// first one's bytes.
template <class T>
void Put(BufferItem& item, T value) {
    memcpy(item.bytes, &value, sizeof value);
    item.ptr = item.bytes;
    item.width = sizeof value;
}

// Copies rather than casts the pointer, since an item may start at any address.
template <class T>
T Get(const uint8_t* bytes) {
    T value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

int Buffer_SizeOfType(int dataType) {
    switch (dataType) {
    case buffer_u8:
    case buffer_s8:
    case buffer_bool: return 1;
    case buffer_u16:
    case buffer_s16:
    case buffer_f16: return 2;
    case buffer_u32:
    case buffer_s32:
    case buffer_f32: return 4;
    case buffer_f64:
    case buffer_u64: return 8;
    default: return 0;
    }
}

// Doubles from 1 until the request is reached: 100 gives 128, 0 or less gives 1, and anything
// above 1024 gives 1024.
int Buffer_RoundAlignment(int requested) {
    int alignment = 1;
    while (alignment < requested && alignment < BUFFER_MAX_ALIGNMENT) alignment <<= 1;
    return alignment;
}

// Values go through the argument getters, so type errors are reported as for
// any built-in argument.
bool Buffer_EncodeItem(int dataType, RValue* value, BufferItem& item, bool unsignedU32) {
    switch (dataType) {
    case buffer_u8:
    // Signed and unsigned share one case because only the low bits are kept: -1 is stored as 255
    // and 300 as 44.
    case buffer_s8: Put(item, (uint8_t)ZZGetInt32(value, 0)); return true;
    case buffer_u16:
    case buffer_s16: Put(item, (uint16_t)ZZGetInt32(value, 0)); return true;
    case buffer_u32:
        Put(item, unsignedU32 ? ZZGetUint32(value, 0) : (uint32_t)ZZGetInt32(value, 0));
        return true;
    case buffer_s32: Put(item, (uint32_t)ZZGetInt32(value, 0)); return true;
    case buffer_f32: Put(item, ZZGetFloat(value, 0)); return true;
    case buffer_f64: Put(item, ZZGetReal(value, 0)); return true;
    case buffer_bool: Put(item, (uint8_t)(ZZGetBool(value, 0) ? 1 : 0)); return true;
    case buffer_u64: Put(item, ZZGetInt64(value, 0)); return true;
    case buffer_string:
    case buffer_text: {
        const char* text = ZZGetString(value, 0);
        if (!text) return false;
        // The text is borrowed, not copied, so the item is usable only while that text lives.
        item.ptr = (const uint8_t*)text;
        item.width = (int64_t)strlen(text) + (dataType == buffer_string ? 1 : 0);
        return true;
    }
    default: return false;  // f16 and unknown types
    }
}

void Buffer_SetNumber(RValue* out, double d) {
    FreeRValue(*out);
    out->flags = 0;
    out->kind = VALUE_REAL;
    out->val = d;
}

void Buffer_SetText(RValue* out, const uint8_t* text, int64_t length) {
    FreeRValue(*out);
    // The length is given, not searched for, so NUL bytes inside the text are kept. The old value
    // is already released here, so the text must not depend on it.
    RefString* s = new RefString((int)length);
    if (length > 0) memcpy(s->text, text, (size_t)length);
    s->text[length] = '\0';
    out->flags = 0;
    out->kind = VALUE_STRING;
    out->str = s;
}

void Buffer_DecodeItem(int dataType, const uint8_t* bytes, RValue* out) {
    switch (dataType) {
    case buffer_u8:
    case buffer_bool: Buffer_SetNumber(out, bytes[0]); break;
    // The cast restores the sign: byte 255 reads as -1.
    case buffer_s8: Buffer_SetNumber(out, (int8_t)bytes[0]); break;
    case buffer_u16: Buffer_SetNumber(out, Get<uint16_t>(bytes)); break;
    case buffer_s16: Buffer_SetNumber(out, Get<int16_t>(bytes)); break;
    case buffer_u32: Buffer_SetNumber(out, Get<uint32_t>(bytes)); break;
    case buffer_s32: Buffer_SetNumber(out, Get<int32_t>(bytes)); break;
    case buffer_f32: Buffer_SetNumber(out, Get<float>(bytes)); break;
    case buffer_f64: Buffer_SetNumber(out, Get<double>(bytes)); break;
    // Stays a 64-bit integer, as a double is exact only up to 2^53; values with the top bit set
    // come out negative.
    case buffer_u64:
        FreeRValue(*out);
        out->flags = 0;
        out->kind = VALUE_INT64;
        out->v64 = Get<int64_t>(bytes);
        break;
    default: Buffer_SetNumber(out, 0); break;
    }
}
