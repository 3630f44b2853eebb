/*
 * Turns script values into a self-describing byte form and back. Each value is a 32-bit kind word
 * followed by a payload that the kind decides, and arrays recurse through their rows and items
 * with a depth count. WriteStored and ReadStored must therefore agree kind by kind on what follows
 * the word, since nothing in the stream marks where a value ends. The reader distrusts every count
 * and stops at the first item that fails; ReadValueFromBuffer then releases whatever was built so
 * far.
 */
#include "base/Buffer_Values.h"

#include <cstring>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"

namespace {

// Declared ahead because ReadArray and ReadStored call each other.
bool ReadStored(RValue& value, IBuffer* buffer, int depth);

void WriteReal(IBuffer* buffer, double d) {
    RValue number = RValue::Real(d);
    buffer->Write(buffer_f64, &number);
}

void WriteStored(const RValue& value, IBuffer* buffer, int depth) {
    const uint32_t kind = value.kind;
    if (kind == VALUE_ARRAY && depth >= STORED_VALUE_MAX_DEPTH) {
        // Too deep (or an array that holds itself): stored as an empty array.
        buffer->WriteInt32((int32_t)kind);
        buffer->WriteInt32(0);
        return;
    }
    buffer->WriteInt32((int32_t)kind);
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            WriteReal(buffer, value.val);
            break;
        case VALUE_STRING:
            buffer->WriteString(ValueStringText(value));
            break;
        // The row count comes first, then each row's length and its items. One row holding 5 and
        // "a" is stored as the array kind, 1, 2, the real kind with 5, the string kind with "a".
        case VALUE_ARRAY: {
            // An array value without a record still gets its row count, so the
            // reader (which always reads one) stays in step.
            const RefDynamicArray* array = value.arr;
            const int32_t rowCount = array ? array->rowCount : 0;
            buffer->WriteInt32(rowCount);
            for (int32_t r = 0; r < rowCount; ++r) {
                const RefArrayRow& row = array->rows[r];
                buffer->WriteInt32(row.length);
                for (int32_t c = 0; c < row.length; ++c) WriteStored(row.items[c], buffer, depth + 1);
            }
            break;
        }
        case VALUE_PTR:
            buffer->WriteInt64((int64_t)(intptr_t)value.ptr);
            break;
        case VALUE_INT32:
            buffer->WriteInt32(value.v32);
            break;
        case VALUE_INT64:
            buffer->WriteInt64(value.v64);
            break;
        default:
            break;
    }
}

// Bytes left between the cursor and the end of the buffer.
int64_t Remaining(const IBuffer* buffer) {
    // Widened before subtracting, so the difference can't overflow; a cursor past the end counts
    // as nothing left.
    const int64_t left = (int64_t)buffer->size - buffer->position;
    return left > 0 ? left : 0;
}

bool ReadItem(IBuffer* buffer, int dataType, RValue& item) { return buffer->Read(dataType, &item) == 0; }

bool ReadInt32(IBuffer* buffer, int32_t& out) {
    RValue item;
    if (!ReadItem(buffer, buffer_s32, item)) return false;
    // The item arrives as a double, which holds every 32-bit integer exactly.
    out = (int32_t)item.val;
    return true;
}

// A count of items each at least four bytes long, bounded by what remains.
bool ReadCount(IBuffer* buffer, int32_t& count) {
    // A row takes at least its length word and a value at least its kind word, hence the four.
    // With 40 bytes left after the count, 10 passes and 11 fails, so a corrupt count can't cause
    // an allocation far beyond the buffer's own size.
    return ReadInt32(buffer, count) && count >= 0 && count <= Remaining(buffer) / 4;
}

bool ReadArray(RValue& value, IBuffer* buffer, int depth) {
    // The array is attached to value before anything is read, so a failure halfway leaves it
    // reachable for the caller to free.
    RefDynamicArray* array = RefDynamicArray_New(&value);
    value.kind = VALUE_ARRAY;
    value.arr = array;
    int32_t rowCount = 0;
    if (!ReadCount(buffer, rowCount)) return false;
    if (rowCount == 0) return true;
    array->rows = static_cast<RefArrayRow*>(MemRealloc(nullptr, sizeof(RefArrayRow) * (size_t)rowCount, __FILE__, __LINE__));
    // Rows are zeroed before rowCount covers them: rows not yet reached, and those of length 0,
    // then read as empty when the array is freed.
    memset(array->rows, 0, sizeof(RefArrayRow) * (size_t)rowCount);
    array->rowCount = rowCount;
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length = 0;
        if (!ReadCount(buffer, length)) return false;
        if (length == 0) continue;
        RefArrayRow& row = array->rows[r];
        // Zero bytes are the number 0, so a partly read row stays releasable.
        row.items = static_cast<RValue*>(MemRealloc(nullptr, sizeof(RValue) * (size_t)length, __FILE__, __LINE__));
        memset(static_cast<void*>(row.items), 0, sizeof(RValue) * (size_t)length);
        row.length = length;
        for (int32_t c = 0; c < length; ++c)
            if (!ReadStored(row.items[c], buffer, depth + 1)) return false;
    }
    return true;
}

bool ReadStored(RValue& value, IBuffer* buffer, int depth) {
    // The old content is released first, and value is a plain 0 until a kind word has been read.
    FreeRValue(value);
    value.v64 = 0;
    value.kind = VALUE_REAL;
    int32_t kindWord = 0;
    if (!ReadInt32(buffer, kindWord)) return false;
    const uint32_t kind = (uint32_t)kindWord;
    if (kind == VALUE_ARRAY) return depth < STORED_VALUE_MAX_DEPTH && ReadArray(value, buffer, depth);
    value.kind = kind;
    RValue item;
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            if (!ReadItem(buffer, buffer_f64, item)) return false;
            value.val = item.val;
            return true;
        case VALUE_STRING: {
            // Undefined until the text has arrived, so a failed read never leaves a string kind
            // with no string behind it.
            value.kind = VALUE_UNDEFINED;
            if (!ReadStringItem(buffer, item)) return false;
            ZZCreateString(value, ValueStringText(item));
            return true;
        }
        case VALUE_PTR:
            if (!ReadItem(buffer, buffer_u64, item)) return false;
            value.ptr = (void*)(intptr_t)item.v64;
            return true;
        case VALUE_INT32:
            if (!ReadItem(buffer, buffer_s32, item)) return false;
            value.v32 = (int32_t)item.val;
            return true;
        case VALUE_INT64:
            if (!ReadItem(buffer, buffer_u64, item)) return false;
            // Taken from v64 rather than val, because a double can't hold every 64-bit integer
            // exactly.
            value.v64 = item.v64;
            return true;
        default:
            // Other kinds (and marked numbers) are the kind word alone.
            return true;
    }
}

}  // namespace

bool ReadStringItem(IBuffer* buffer, RValue& item) {
    if (buffer->Read(buffer_string, &item) != 0) return false;
    // A text cut off by the end leaves the cursor one past the readable bytes.
    const int32_t readable = buffer->used < buffer->size ? buffer->used : buffer->size;
    // With two readable bytes, "a" and its NUL leave the cursor at 2, which passes; "ab" without a
    // NUL leaves it at 3, which fails.
    return buffer->position <= readable;
}

void WriteValueToBuffer(const RValue& value, IBuffer* buffer) { WriteStored(value, buffer, 0); }

bool ReadValueFromBuffer(RValue& value, IBuffer* buffer) {
    if (ReadStored(value, buffer, 0)) return true;
    // One release covers a partly read array too, since nested values hang from the outermost one.
    FreeRValue(value);
    value.kind = VALUE_UNDEFINED;
    value.v64 = 0;
    return false;
}
