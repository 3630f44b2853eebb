// The script value and the counted records it shares: RValue, RefString,
// RefDynamicArray, the packed array index and the value operators.
#pragma once
#include <cstddef>
#include <cstdint>

class ZZObjectBase;
struct RefString;
struct RefDynamicArray;

// Kinds: the low 24 bits of the kind word.
enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_UNSET = 0xffffff,
};

constexpr uint32_t KIND_MASK = 0x00ffffff;
// Marks on a number that is the handle of a list / map nested in a container.
constexpr uint32_t KIND_NESTED_LIST = 0x40000000;
constexpr uint32_t KIND_NESTED_MAP = 0x80000000;

// Flags word bits.
constexpr uint32_t RVFLAG_ENUMERABLE = 1;
constexpr uint32_t RVFLAG_CONFIGURABLE = 2;
constexpr uint32_t RVFLAG_WRITABLE = 4;
// A pointer value (kind 3) with this bit deletes its object when released.
constexpr uint32_t RVFLAG_OWNS_OBJECT = 8;

// Packed element index: row * 32000 + column; ARRAY_INDEX_WHOLE is the whole value.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_WHOLE = (int32_t)0x80000000;

struct RValue {
    union {
        double val;
        int32_t v32;
        int64_t v64;
        void* ptr;
        RefString* str;
        RefDynamicArray* arr;
        ZZObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;

    RValue() : v64(0), flags(0), kind(VALUE_UNDEFINED) {}
    RValue(const RValue& other) : v64(0), flags(other.flags), kind(other.kind) {
        if (IsPlainData(other.Kind())) v64 = other.v64;
        else CopyCounted(other);
    }
    // Plain data over a value that holds nothing to release is a copy of the
    // bits; the rest takes the counted path.
    RValue& operator=(const RValue& other) {
        if (HoldsNothing(Kind()) && IsPlainData(other.Kind())) {
            v64 = other.v64;
            flags = other.flags;
            kind = other.kind;
            return *this;
        }
        return AssignCounted(other);
    }
    // Releases what the value holds (see FreeRValue); most values hold nothing.
    ~RValue() {
        if (!HoldsNothing(Kind())) Release();
    }

    static RValue Real(double d) { RValue v; v.kind = VALUE_REAL; v.val = d; return v; }
    static RValue Int32(int32_t i) { RValue v; v.kind = VALUE_INT32; v.v32 = i; return v; }
    static RValue Int64(int64_t i) { RValue v; v.kind = VALUE_INT64; v.v64 = i; return v; }
    static RValue Bool(bool b) { RValue v; v.kind = VALUE_BOOL; v.val = b ? 1.0 : 0.0; return v; }
    static RValue Ptr(void* p) { RValue v; v.kind = VALUE_PTR; v.ptr = p; return v; }
    static RValue Object(ZZObjectBase* o) { RValue v; v.kind = VALUE_OBJECT; v.obj = o; return v; }
    static RValue Null() { RValue v; v.kind = VALUE_NULL; return v; }
    static RValue Unset() { RValue v; v.kind = VALUE_UNSET; return v; }
    static RValue String(const char* text);

    uint32_t Kind() const { return kind & KIND_MASK; }
    // Kinds whose payload is copied whole and holds nothing to release.
    static bool IsPlainData(uint32_t k) {
        constexpr uint32_t mask = 1u << VALUE_REAL | 1u << VALUE_OBJECT | 1u << VALUE_INT32 |
                                  1u << VALUE_INT64 | 1u << VALUE_BOOL | 1u << VALUE_ITERATOR;
        return k < 32 && ((mask >> k) & 1u);
    }

    // Kinds that refer to nothing a release would drop.
    static bool HoldsNothing(uint32_t k) { return k != VALUE_STRING && k != VALUE_ARRAY && k != VALUE_PTR; }

    // Value operators used by compiled code (the interpreter has its own).
    RValue& operator+=(const RValue& rhs);
    RValue& operator*=(const RValue& rhs);
    RValue operator+(const RValue& rhs) const;
    RValue operator-(const RValue& rhs) const;
    RValue operator*(int rhs) const;
    RValue operator/(double rhs) const;
    RValue operator+(int rhs) const;
    RValue operator+(float rhs) const;
    RValue operator-(int rhs) const;
    RValue operator++(int);
    RValue operator--(int);

private:
    RValue& AssignCounted(const RValue& other);
    void CopyCounted(const RValue& other);
    void Release();
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

RValue operator*(int lhs, const RValue& rhs);

// Releases a string or array reference, or deletes an owned object. Leaves
// kind and flags as they were, but the value no longer refers to anything.
void FreeRValue(RValue& v);
// Releases, then makes the value undefined.
void FreeAndClearRValue(RValue& v);
// Moves `from` into the released `to` without touching reference counts and
// leaves `from` undefined; an array owned by `from` (or by no one) is then
// owned by `to`.
void MoveRValue(RValue& to, RValue& from);

// "number", "string", ... ; "unknown" for kinds outside the table.
const char* KindName(const RValue& v);
const char* KindName(uint32_t kind);
int32_t RValueHash(const RValue& v);
void ReportOperandTypeError(const char* op, const RValue& lhs, const RValue& rhs);

// ---- Counted strings ----

struct RefString {
    char* text;
    int32_t refcount;
    int32_t length;
    // Bytes of the text buffer when the string grows in place (string
    // building); then length is exactly the text's length. 0 otherwise.
    int32_t capacity = 0;

    explicit RefString(const char* text);
    // An uncleared text buffer of n + 1 bytes for the caller to fill.
    explicit RefString(int n);
    ~RefString();
    // Records come from the runtime's pools, like their texts: splitting a
    // text makes one per piece, and the standard heap made that the cost of
    // the split. Sanitized builds keep them on the standard heap, where the
    // leak checker finds a string that was never released.
    static void* operator new(size_t bytes);
    static void operator delete(void* record);
    void AddRef() { ++refcount; }
    void Release();
};

// Accepts null; returns null so a caller clears its pointer in one step.
RefString* ReleaseRefString(RefString* s);

void ZZCreateString(RValue& v, const char* text);
void ZZInitString(RValue& v, const char* text);
void ZZCreateStringFromRef(RValue& v, RefString* r);
char* DuplicateString(const char* text);
// An owned allocator text: replaced by a copy (text may alias it), or freed
// and cleared.
void ReplaceText(char*& slot, const char* text);
void FreeText(char*& slot);
char* ConcatenateStrings(const char* a, const char* b);
size_t StrLenBounded(const char* bytes, size_t bound);

// ---- Counted arrays ----

struct RefArrayRow {
    int32_t length;
    RValue* items;
};

struct RefDynamicArray {
    int32_t refcount;
    RefArrayRow* rows;
    RValue* owner;  // compared by address only, never read through
    uint32_t visitMark;
    int32_t rowCount;
};

// Filled by a failed array access; readers clear `set` before the access.
struct ArrayIndexErrorRecord {
    bool set;
    int32_t row;
    int32_t column;
    int32_t rowCount;
    int32_t rowLength;
};
extern ArrayIndexErrorRecord ArrayIndexError;

RefDynamicArray* RefDynamicArray_New(RValue* owner);
RefDynamicArray* RefDynamicArray_Copy(RefDynamicArray* old, RValue* owner);
RValue* ArrayElementForWrite(RValue& v, int32_t index);
RValue* ArrayElementPtr(RValue& v, int32_t index);
bool GetArrayValue(RValue& result, RValue& v, int32_t index);
void ArraySetValue(RValue& arrayValue, const RValue& value, int32_t index);
void AssignArrayValue(RValue& slot, const RValue& value, int32_t index);

// ---- Conversions (text form and numbers) ----

double RValueToReal(RValue& v);
int64_t RValueToInt64(RValue& v);
int32_t RValueToInt32(RValue& v);
intptr_t RValueToPtr(RValue& v);
bool RValueToBool(RValue& v);
// Truncation toward zero; NaN, infinities and values out of range give the
// most negative integer of the width.
int32_t TruncToInt32(double d);
int64_t TruncToInt64(double d);
// The text of a string value, null for every other kind.
inline const char* ValueStringText(const RValue& v) {
    return v.Kind() == VALUE_STRING && v.str ? v.str->text : nullptr;
}
// Appends the text form of v to a growable allocator buffer.
void RValueToString(char*& writePos, char*& bufferStart, int& capacity, const RValue& v);
void AppendTextGrow(char*& writePos, char*& bufferStart, int& capacity, const char* text);
