/*
 * Implements the value tests and array functions that scripts call, all with one signature and all
 * entered in the table at the end. The tests share a single kind comparison. The writers go
 * through two helpers, one for a plain index and one for row and column, which check the arguments
 * and meet in WriteElement. Elements are addressed by one packed number, row times
 * ARRAY_ROW_STRIDE plus column, so both forms reach the same storage. Argument mistakes are
 * reported through ZZError, and the function then returns.
 */
#include "base/Function_Array.h"

#include "base/BuiltinTables.h"
#include "base/Error.h"
#include "base/Support_Data_Structures.h"

namespace {

// Compares the stored kind exactly and converts nothing: an int32 value gives 0 for is_real. A
// missing argument gives 0 as well.
void KindTest(RValue& result, int argc, RValue* args, uint32_t kind) {
    SetReal(result, argc > 0 && args[0].Kind() == kind ? 1.0 : 0.0);
}

// Null stands for three cases at once: a missing argument, a value of another kind, and an array
// value that has no record yet. The size queries can therefore treat all three as an empty array.
RefDynamicArray* ArrayRecord(int argc, RValue* args, int i) {
    return i < argc && args[i].Kind() == VALUE_ARRAY ? args[i].arr : nullptr;
}

// Unlike ArrayRecord, this accepts an array value whose record is null, so the caller must still
// test arr before using it.
bool IsArrayArg(int argc, RValue* args, int i) { return i < argc && args[i].Kind() == VALUE_ARRAY; }

// Reads an element without side effects on the array: null when absent.
const RValue* ElementAt(RValue& arrayValue, int32_t index) { return ArrayElementPtr(arrayValue, index); }

// The three forms of one write: plain, the written value, or the old one.
enum class SetResult { None, Written, Previous };

// Writes straight into the argument's record: every holder sees the change.
void WriteElement(RValue& result, RValue& arrayValue, int32_t index, const RValue& value, SetResult form) {
    // The old value has to be copied out before the write below replaces it. An element that did
    // not exist yet counts as 0.
    if (form == SetResult::Previous) {
        const RValue* old = ElementAt(arrayValue, index);
        if (old) result = *old;
        else SetReal(result, 0.0);
    }
    ArraySetValue(arrayValue, value, index);
    // Takes the value that was passed in, so the array need not be read again after the write.
    if (form == SetResult::Written) result = value;
}

// array_set and its forms: array, index, value.
void ArraySet1D(RValue& result, int argc, RValue* args, SetResult form) {
    // The count is tested first, so args[0] is read only when it is there. An array value without
    // a record is turned away here too, which means the write below has a record to change.
    if (argc != 3 || (args[0].Kind() == VALUE_ARRAY && !args[0].arr)) {
        ZZError("array_set :: takes 3 arguments");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        ZZError("array_set :: argument 0 is not an array");
        return;
    }
    // The index goes on as it came, so ARRAY_ROW_STRIDE + 2 names the same element as row 1,
    // column 2 in the 2D form.
    WriteElement(result, args[0], ZZGetInt32(args, 1), args[2], form);
}

// array_set_2D and its forms: array, row, column, value.
void ArraySet2D(RValue& result, int argc, RValue* args, SetResult form) {
    if (argc != 4 || (args[0].Kind() == VALUE_ARRAY && !args[0].arr)) {
        ZZError("array_set_2d :: takes 4 arguments");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        ZZError("array_set_2d :: argument 0 is not an array");
        return;
    }
    // Row and column become one index here, so from this point on both forms share the same write.
    const int32_t index = PackArrayIndex(ZZGetInt32(args, 1), ZZGetInt32(args, 2));
    WriteElement(result, args[0], index, args[3], form);
}

// Compares shape first, then contents: the number of rows, each row's length, then element by
// element, stopping at the first difference.
bool ArraysEqual(const RefDynamicArray* a, const RefDynamicArray* b) {
    // A null record counts as zero rows, so it equals an array that has a record but no rows. With
    // zero rows the loop never runs and neither pointer is followed.
    const int32_t rows = a ? a->rowCount : 0;
    if (rows != (b ? b->rowCount : 0)) return false;
    for (int32_t r = 0; r < rows; ++r) {
        const RefArrayRow& x = a->rows[r];
        const RefArrayRow& y = b->rows[r];
        if (x.length != y.length) return false;
        for (int32_t c = 0; c < x.length; ++c) {
            // Zero from CompareRValues means equal; g_MathEpsilon is handed over as the tolerance.
            if (CompareRValues(&x.items[c], &y.items[c], g_MathEpsilon) != 0) return false;
        }
    }
    return true;
}

}  // namespace

void F_IsReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_REAL);
}
void F_IsString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_STRING);
}
void F_IsArray(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_ARRAY);
}
void F_IsPtr(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_PTR);
}
void F_IsVec3(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_VEC3);
}
void F_IsUndefined(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_UNDEFINED);
}
void F_IsInt32(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_INT32);
}
void F_IsVec4(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_VEC4);
}
void F_IsMatrix(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_VEC44);
}
void F_IsInt64(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_INT64);
}
void F_IsBool(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    KindTest(result, argc, args, VALUE_BOOL);
}

void F_ArrayLength1D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const RefDynamicArray* a = ArrayRecord(argc, args, 0);
    // The 1D length is that of row 0, whatever other rows the array has.
    SetReal(result, a && a->rowCount > 0 ? a->rows[0].length : 0);
}

void F_ArrayLength2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const RefDynamicArray* a = ArrayRecord(argc, args, 0);
    const int32_t row = ArgInt32(argc, args, 1);
    // The row number comes from the script, so it is checked at both ends before it indexes rows.
    // A row outside the array has length 0 and raises no error.
    SetReal(result, a && row >= 0 && row < a->rowCount ? a->rows[row].length : 0);
}

void F_ArrayHeight2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const RefDynamicArray* a = ArrayRecord(argc, args, 0);
    // Answers only a call with exactly one argument; with more, the result is 0.
    SetReal(result, a && argc == 1 ? a->rowCount : 0);
}

void F_ArrayGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (!IsArrayArg(argc, args, 0)) return;
    // The argument is a borrowed copy: an owner recorded at its address
    // would outlive it.
    RValue& array = args[0];
    RValue* const savedOwner = array.arr ? array.arr->owner : nullptr;
    // ArrayIndexError is shared and keeps its state between calls. Without clearing it, a failure
    // left over from an earlier read would be reported as this one's.
    ArrayIndexError.set = false;
    GetArrayValue(result, array, ArgInt32(argc, args, 1));
    if (array.arr) array.arr->owner = savedOwner;
    if (ArrayIndexError.set) {
        ZZError("array_get :: Index [%d,%d] out of range [%d,%d]", ArrayIndexError.row, ArrayIndexError.column,
                ArrayIndexError.rowCount, ArrayIndexError.rowLength);
        // After the report the script gets 0 in place of the element.
        SetReal(result, 0.0);
    }
}

void F_ArrayGet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Anything but exactly three arguments with an array in front leaves result as the caller set
    // it. An absent element gives 0 silently, where array_get reports the index.
    if (argc != 3 || args[0].Kind() != VALUE_ARRAY) return;
    const RValue* e = ElementAt(args[0], PackArrayIndex(ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
    if (e) result = *e;
    else SetReal(result, 0.0);
}

void F_ArraySet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet1D(result, argc, args, SetResult::None);
}
// The pre form returns the value just written and the post form the one it replaced, like ++a and
// a++.
void F_ArraySetPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet1D(result, argc, args, SetResult::Written);
}
void F_ArraySetPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet1D(result, argc, args, SetResult::Previous);
}
void F_ArraySet2D(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetResult::None);
}
void F_ArraySet2DPre(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetResult::Written);
}
void F_ArraySet2DPost(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    ArraySet2D(result, argc, args, SetResult::Previous);
}

void F_ArrayEquals(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc != 2) {
        ZZError("array_equals :: takes 2 arguments");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        ZZError("array_equals :: argument 0 is not an array");
        return;
    }
    if (args[1].Kind() != VALUE_ARRAY) {
        ZZError("array_equals :: argument 1 is not an array");
        return;
    }
    // Releases what result held before it is overwritten.
    FreeRValue(result);
    result = RValue::Bool(ArraysEqual(args[0].arr, args[1].arr));
}

void F_ArrayCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t size = ArgInt32(argc, args, 0);
    FreeRValue(result);
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // The array value is complete before any of the returns below, so a size under 1 or a refused
    // size still gives the script an array, one with nothing written to it.
    result.arr = RefDynamicArray_New(&result);
    if (size < 1) return;
    // Filled arrays are refused past the size one block of slots may have,
    // as container growth is: a script's number must not take all memory.
    if (argc >= 2 && (uint64_t)size * sizeof(RValue) >= kDsMaxSlotBytes) {
        // The size is widened to 64 bits before it is multiplied, so the byte count cannot wrap
        // round and slip under the limit.
        DsReportRefusedSize((uint64_t)size * sizeof(RValue));
        return;
    }
    if (argc < 2) {
        // Without a fill value, one write at the last index is enough to make the row that long:
        // size 5 writes index 4 only.
        ArraySetValue(result, RValue::Real(0.0), size - 1);
        return;
    }
    // Filling from the top down makes the row reach full length with the first write: size 3
    // writes indexes 2, 1, 0.
    for (int32_t i = size - 1; i >= 0; --i) ArraySetValue(result, args[1], i);
}

// The arguments are destination, destination index, source, source index and length. A length of 0
// or less copies nothing.
void F_ArrayCopy(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc != 5) {
        ZZError("array_copy :: takes 5 arguments");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        ZZError("array_copy :: argument 0 is not an array");
        return;
    }
    if (args[2].Kind() != VALUE_ARRAY) {
        ZZError("array_copy :: argument 2 is not an array");
        return;
    }
    const int32_t destination = ZZGetInt32(args, 1);
    const int32_t source = ZZGetInt32(args, 3);
    const int32_t length = ZZGetInt32(args, 4);
    // A destination without record has nowhere to write: nothing is copied.
    // ArraySetValue copies the element before the row can grow, so copying
    // within one array reads the old values.
    for (int32_t i = length - 1; i >= 0; --i) {
        // The indexes are added in 64 bits, so source + i cannot overflow before packing. A source
        // element that is absent is skipped, which leaves the destination element as it was.
        const RValue* e = ElementAt(args[2], PackArrayIndex(0, (int64_t)source + i));
        if (e) ArraySetValue(args[0], *e, PackArrayIndex(0, (int64_t)destination + i));
    }
}

// The rows are static, so the returned span stays valid after the call.
std::span<const BuiltinRow> ArrayBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"is_bool", F_IsBool, 1, 0},
        {"is_real", F_IsReal, 1, 0},
        {"is_string", F_IsString, 1, 0},
        {"is_array", F_IsArray, 1, 0},
        {"is_undefined", F_IsUndefined, 1, 0},
        {"is_int32", F_IsInt32, 1, 0},
        {"is_int64", F_IsInt64, 1, 0},
        {"is_ptr", F_IsPtr, 1, 0},
        {"is_vec3", F_IsVec3, 1, 0},
        {"is_vec4", F_IsVec4, 1, 0},
        {"is_matrix", F_IsMatrix, 1, 0},
        {"array_length_1d", F_ArrayLength1D, 1, 0},
        {"array_length_2d", F_ArrayLength2D, 2, 0},
        {"array_height_2d", F_ArrayHeight2D, 1, 0},
        {"array_get", F_ArrayGet, 2, 0},
        {"array_set", F_ArraySet, 3, 0},
        {"array_set_pre", F_ArraySetPre, 3, 0},
        {"array_set_post", F_ArraySetPost, 3, 0},
        {"array_get_2D", F_ArrayGet2D, 2, 0},
        {"array_set_2D", F_ArraySet2D, 3, 0},
        {"array_set_2D_pre", F_ArraySet2DPre, 3, 0},
        {"array_set_2D_post", F_ArraySet2DPost, 3, 0},
        {"array_equals", F_ArrayEquals, 2, 0},
        {"array_create", F_ArrayCreate, -1, 0},
        {"array_copy", F_ArrayCopy, 5, 0},
    };
    return rows;
}
