// Value records, debugger strings, references, variable lists and array
// pages, byte for byte.
#include <gtest/gtest.h>

#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/ObjectBase.h"
#include "debug/DebugReply.h"
#include "debug/Debug_Values.h"

namespace {

// Pins down how values, strings, variable lists and array pages are encoded for the debugger, by
// comparing replies with bytes written out in the tests. Record runs one value through
// Debug_WriteValue, and WithKind makes further kinds by overwriting the kind word of a real.
// Arrays and objects go out as handles that stay known until Debug_ForgetReferences is called, so
// the tests that hand some out forget them before they end.
RValue WithKind(uint32_t kind, double payload = 0) {
    RValue v = RValue::Real(payload);
    v.kind = kind;
    return v;
}

std::vector<uint8_t> Record(const RValue& value) {
    DebugReply reply;
    Debug_WriteValue(value, reply.get());
    return reply.Bytes();
}

TEST(DebugValues, EachKindIsItsKindWordAndPayload) {
    RValue empty;
    ZZCreateString(empty, "");
    RValue noText;
    noText.kind = VALUE_STRING;  // a string without a record
    // The kind word is followed by 8 bytes for reals, bools, int64s and pointers, 4 for an int32,
    // a counted text for strings and nothing for the remaining kinds. A flag stays in the word:
    // the map handle is 0x80000000 with kind 0 below it. An empty text has length 1 for its nul,
    // which keeps it apart from a missing one, sent as "<null>".
    const struct {
        const char* what;
        RValue value;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"2.5", RValue::Real(2.5), Bytes().U32(0).F64(2.5).bytes},
        {"abc", RValue::String("abc"), {1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"int32 -1", RValue::Int32(-1), {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty text", empty, {1, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"no text", noText, Bytes().U32(1).Text("<null>").bytes},
        {"map handle", WithKind(KIND_NESTED_MAP | VALUE_REAL, 3), Bytes().U32(0x80000000).F64(3).bytes},
        {"int64", RValue::Int64(-2), Bytes().U32(10).U64((uint64_t)-2).bytes},
        {"bool", RValue::Bool(true), Bytes().U32(13).F64(1).bytes},
        {"ptr", RValue::Ptr((void*)0x1234), Bytes().U32(3).U64(0x1234).bytes},
        {"undefined", RValue(), {5, 0, 0, 0}},
        {"null", RValue::Null(), {12, 0, 0, 0}},
        {"vec3", WithKind(VALUE_VEC3), {4, 0, 0, 0}},
        {"vec4", WithKind(VALUE_VEC4), {8, 0, 0, 0}},
        {"vec44", WithKind(VALUE_VEC44), {9, 0, 0, 0}},
        {"accessor", WithKind(VALUE_ACCESSOR), {11, 0, 0, 0}},
        {"iterator", WithKind(VALUE_ITERATOR), {14, 0, 0, 0}},
        {"unset", RValue::Unset(), {0xFF, 0xFF, 0xFF, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(Record(c.value), c.expected) << c.what;
}

TEST(DebugValues, ReferencesAreHandlesGoodUntilForgotten) {
    RValue array;
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    ZZObjectBase* object = AllocObjectBase(0, VALUE_UNSET, false);

    const std::vector<uint8_t> first = Record(array);
    // 4 bytes of kind and 8 of handle; the copy below needs all of them to be there.
    ASSERT_EQ(first.size(), 12u);
    uint64_t handle;
    memcpy(&handle, first.data() + 4, 8);
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, (uint64_t)(uintptr_t)array.arr) << "no address goes out";
    EXPECT_EQ(Record(array), first) << "the same array keeps its handle";
    EXPECT_EQ(Debug_FindArray(handle), array.arr);
    EXPECT_EQ(Debug_FindObject(handle), nullptr) << "a handle names one kind";

    const uint64_t objectHandle = Debug_ObjectReference(object);
    EXPECT_EQ(Debug_FindObject(objectHandle), object);
    EXPECT_EQ(Debug_FindArray(objectHandle), nullptr);
    // 0 is the handle for no object, and looking up 0 or an unknown number gives null.
    EXPECT_EQ(Debug_ObjectReference(nullptr), 0u);
    EXPECT_EQ(Debug_FindArray(0), nullptr);
    EXPECT_EQ(Debug_FindArray(12345), nullptr);

    // Forgetting comes before the object is freed, so no handle is left naming it.
    Debug_ForgetReferences();
    EXPECT_EQ(Debug_FindArray(handle), nullptr);
    EXPECT_EQ(Debug_FindObject(objectHandle), nullptr);
    FreeObjectBase(object);
    FreeObjectBasePool();
}

TEST(DebugValues, StringsCountTheirNulAndReadOnlyWhatIsThere) {
    DebugReply reply;
    Debug_WriteString(reply.get(), nullptr);
    EXPECT_EQ(reply.Bytes(), Bytes().Text("<null>").bytes);

    // Three strings in a row: "hi" with length 3, one of length 0, and one that claims 9 bytes
    // where 3 remain. The last read uses up the rest of the request, so the position ends at 7 + 4
    // + 7 = 18, its size.
    auto request = Bytes().Text("hi").U32(0).U32(9).Raw("abc", 3).Request();
    char* text = Debug_ReadString(request.get());
    EXPECT_STREQ(text, "hi");
    MemFree(text);
    EXPECT_EQ(Debug_ReadString(request.get()), nullptr) << "length 0";
    EXPECT_EQ(Debug_ReadString(request.get()), nullptr) << "a length past the request";
    EXPECT_EQ(request->position, request->size);
}

TEST(DebugValues, VariableListsSkipUnsetSlotsAndPatchTheirCount) {
    ZZObjectBase* object = AllocObjectBase(4, VALUE_UNSET, true);
    DebugReply none;
    Debug_WriteSlotVariables(none.get(), object, true, DEBUG_LOCAL_VARIABLE_BASE);
    EXPECT_EQ(none.Bytes(), Bytes().U32(0).bytes);

    // An id is the base plus the slot, so slots 1 and 3 become 200001 and 200003; the unset slots
    // 0 and 2 are passed over and not counted.
    object->slots[1] = RValue::Real(2.5);
    object->slots[3] = RValue::Int32(-1);
    DebugReply two;
    Debug_WriteSlotVariables(two.get(), object, true, DEBUG_LOCAL_VARIABLE_BASE);
    EXPECT_EQ(two.Bytes(),
              Bytes().U32(2).U32(200001).U32(0).F64(2.5).U32(200003).U32(7).U32(0xFFFFFFFF).bytes);

    // A false flag or a null object still writes a count of 0, so the reader finds an empty list
    // and not a gap.
    DebugReply off;
    Debug_WriteSlotVariables(off.get(), object, false, 0);
    Debug_WriteSlotVariables(off.get(), nullptr, true, 0);
    EXPECT_EQ(off.Bytes(), Bytes().U32(0).U32(0).bytes);

    *object->FindOrCreateSlot(7) = RValue::Real(1);
    object->FindOrCreateSlot(8);  // unset: left out
    DebugReply map;
    // This lists what FindOrCreateSlot added beyond the four slots; the values set in slots 1 and
    // 3 don't appear.
    Debug_WriteMapVariables(map.get(), object, true, DEBUG_INSTANCE_VARIABLE_BASE);
    EXPECT_EQ(map.Bytes(), Bytes().U32(1).U32(100007).U32(0).F64(1).bytes);
    FreeObjectBase(object);
    FreeObjectBasePool();
}

// An array of `rows` rows; row r holds r + 1 numbers r.
RValue ArrayOfRows(int32_t rows) {
    RValue array;
    array.kind = VALUE_ARRAY;
    array.arr = RefDynamicArray_New(&array);
    // Counting down makes the first write reach the highest row. An element's index is row times
    // stride plus its place in the row.
    for (int32_t r = rows - 1; r >= 0; --r)
        for (int32_t i = 0; i <= r; ++i) ArraySetValue(array, RValue::Real(r), r * ARRAY_ROW_STRIDE + i);
    return array;
}

TEST(DebugValues, ArrayPagesCarryTenRowsAtMost) {
    RValue eleven = ArrayOfRows(11);
    RValue ten = ArrayOfRows(10);
    // Start -1 asks for the whole array: 10 rows are sent, but for 11 just the row count comes
    // back. Start 10 of 11 leaves one row; 11 and 40 are echoed with none sent.
    const struct {
        RValue* array;
        int32_t start;
        uint32_t first, sent;
    } cases[] = {
        {&eleven, -1, 0, 0}, {&ten, -1, 0, 10}, {&eleven, 0, 0, 10}, {&eleven, 10, 10, 1},
        {&eleven, 11, 11, 0}, {&eleven, 40, 40, 0}, {nullptr, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DebugReply reply;
        RefDynamicArray* array = c.array ? c.array->arr : nullptr;
        Debug_WriteArrayPage(reply.get(), array, c.start);
        Bytes expected;
        expected.U32(array ? array->rowCount : 0).U32(c.first).U32(c.sent);
        for (uint32_t r = c.first; r < c.first + c.sent; ++r) {
            // A row begins with its length; row r holds r + 1 numbers.
            expected.U32(r + 1);
            for (uint32_t i = 0; i <= r; ++i) expected.U32(0).F64(r);
        }
        EXPECT_EQ(reply.Bytes(), expected.bytes) << "start " << c.start;
    }
}

TEST(DebugValues, ArrayRequestsAnswerHandlesAndNothingElse) {
    RValue ten = ArrayOfRows(2);
    const uint64_t handle = Debug_ArrayReference(ten.arr);
    const uint64_t address = (uint64_t)(uintptr_t)ten.arr;
    // The array has two rows, so start 1 sends row 1 alone: length 2, then the number 1 twice. The
    // raw address is no handle, so it is echoed with three zero words, like a null array.
    auto request = Bytes().U32(2).U64(handle).U32(1).U64(address).U32(0).Request();
    DebugReply reply;
    Debug_WriteArrays(request.get(), reply.get());
    EXPECT_EQ(reply.Bytes(), Bytes()
                                 .U32(2)
                                 .U64(handle).U32(2).U32(1).U32(1).U32(2).U32(0).F64(1).U32(0).F64(1)
                                 .U64(address).U32(0).U32(0).U32(0)
                                 .bytes);
    Debug_ForgetReferences();
}

}  // namespace
