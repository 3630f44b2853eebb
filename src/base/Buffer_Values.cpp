#include "base/Buffer_Values.h"

#include "base/IBuffer.h"
#include "base/MemoryManager.h"

namespace {

// Smallest stored value: its kind word.
constexpr int32_t MIN_STORED_VALUE_BYTES = 4;

// Bytes a record may still claim: what lies after the cursor (a wrap
// buffer can go round, but never holds more than its size).
int64_t BytesLeft(const IBuffer* b) {
    if (b->type == buffer_wrap) return b->size;
    int64_t left = (int64_t)b->size - b->position;
    return left > 0 ? left : 0;
}

bool ReadNumber(IBuffer* b, int dataType, double& out) {
    if (b->Read(dataType, &b->scratch) < 0) return false;
    out = b->scratch.val;
    return true;
}

bool ReadInt32(IBuffer* b, int32_t& out) {
    double d;
    if (!ReadNumber(b, buffer_s32, d)) return false;
    out = (int32_t)d;
    return true;
}

bool ReadU64(IBuffer* b, uint64_t& out) {
    if (b->Read(buffer_u64, &b->scratch) < 0) return false;
    // The u64 item comes back as an int64 value, or as a number.
    out = b->scratch.Kind() == VALUE_INT64 ? (uint64_t)b->scratch.v64 : (uint64_t)b->scratch.val;
    return true;
}

bool ReadArray(RValue* value, IBuffer* b) {
    RefDynamicArray* arr = RefDynamicArray_New(value);
    value->arr = arr;
    int32_t rows;
    if (!ReadInt32(b, rows) || rows < 0 || rows > BytesLeft(b) / MIN_STORED_VALUE_BYTES) return false;
    if (rows == 0) return true;
    arr->rows = static_cast<RefArrayRow*>(MEM_ALLOC_CLEAR(sizeof(RefArrayRow) * (size_t)rows));
    arr->rowCount = rows;
    for (int32_t r = 0; r < rows; ++r) {
        int32_t length;
        if (!ReadInt32(b, length) || length < 0 || length > BytesLeft(b) / MIN_STORED_VALUE_BYTES) return false;
        if (length == 0) continue;
        arr->rows[r].items = static_cast<RValue*>(MEM_ALLOC_CLEAR(sizeof(RValue) * (size_t)length));
        arr->rows[r].length = length;
        for (int32_t i = 0; i < length; ++i) {
            if (!ReadValueFromBuffer(arr->rows[r].items[i], b)) return false;
        }
    }
    return true;
}

}  // namespace

void WriteValueToBuffer(const RValue& v, IBuffer* b) {
    const RValue* value = &v;
    uint32_t kind = value->kind;
    b->WriteInt32((int32_t)kind);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        b->scratch = RValue::Real(value->val);
        b->Write(buffer_f64, &b->scratch);
        break;
    case VALUE_STRING:
        b->WriteString(ValueStringText(*value));
        break;
    case VALUE_ARRAY: {
        RefDynamicArray* arr = value->arr;
        if (!arr) break;
        b->WriteInt32(arr->rowCount);
        for (int32_t r = 0; r < arr->rowCount; ++r) {
            b->WriteInt32(arr->rows[r].length);
            for (int32_t i = 0; i < arr->rows[r].length; ++i) WriteValueToBuffer(arr->rows[r].items[i], b);
        }
        break;
    }
    case VALUE_PTR:
        b->WriteInt64((int64_t)(intptr_t)value->ptr);
        break;
    case VALUE_INT32:
        b->WriteInt32(value->v32);
        break;
    case VALUE_INT64:
        b->WriteInt64(value->v64);
        break;
    default:
        break;
    }
}

bool ReadValueFromBuffer(RValue& v, IBuffer* b) {
    RValue* value = &v;
    FreeRValue(*value);
    value->v64 = 0;
    int32_t kindWord;
    if (!ReadInt32(b, kindWord)) {
        value->kind = VALUE_UNDEFINED;
        return false;
    }
    value->kind = (uint32_t)kindWord;
    bool ok = true;
    switch (value->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        ok = ReadNumber(b, buffer_f64, value->val);
        break;
    case VALUE_STRING: {
        char* text = b->ReadString();
        ok = text != nullptr;
        ZZCreateString(*value, text);
        MemFree(text);
        break;
    }
    case VALUE_ARRAY:
        ok = ReadArray(value, b);
        break;
    case VALUE_PTR: {
        uint64_t bits = 0;
        ok = ReadU64(b, bits);
        value->ptr = (void*)(uintptr_t)(uint32_t)bits;
        break;
    }
    case VALUE_INT32:
        ok = ReadInt32(b, value->v32);
        break;
    case VALUE_INT64: {
        uint64_t bits = 0;
        ok = ReadU64(b, bits);
        value->v64 = (int64_t)bits;
        break;
    }
    default:
        break;
    }
    if (!ok) FreeAndClearRValue(*value);
    return ok;
}
