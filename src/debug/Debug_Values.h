// What every reply to the remote debugger is built from: its strings, the
// record of one script value, references to arrays and script objects,
// variable lists and array pages. All of it is written into a reply buffer
// (grow type, alignment 1) little-endian, with no filler between fields.
#pragma once
#include <cstdint>

struct RValue;
struct RefDynamicArray;
class IBuffer;
class ZZObjectBase;

// Id bases of variable lists: instance variables and the locals of a code
// run; globals go out under their slot index.
constexpr int32_t DEBUG_INSTANCE_VARIABLE_BASE = 100000;
constexpr int32_t DEBUG_LOCAL_VARIABLE_BASE = 200000;

// Rows of an array page.
constexpr int32_t DEBUG_ARRAY_PAGE_ROWS = 10;

// Writes u32 0 where a count belongs and patches in the count once the
// entries that follow are written.
class DebugCountPatch {
public:
    explicit DebugCountPatch(IBuffer* reply);
    void Count() { ++m_count; }
    // Seeks back, writes the count, seeks to the end again.
    void Finish();

private:
    IBuffer* m_reply;
    int32_t m_at;
    uint32_t m_count = 0;
};

// u32 length + 1, the text and its NUL; a missing text goes as "<null>".
void Debug_WriteString(IBuffer* reply, const char* text);
// A u32 length L and L bytes: a new allocator block (MemFree) holding them,
// always NUL-terminated. Null for L = 0, or when L is more than the request
// holds (the rest of the request is then skipped).
char* Debug_ReadString(IBuffer* request);
// The u32 kind word, then the payload its kind calls for.
void Debug_WriteValue(const RValue& value, IBuffer* reply);

// References: handles for the arrays and script objects a reply names,
// which the debugger sends back to read them. A handle stays good until
// Debug_ForgetReferences, which the link calls whenever script code may
// have run since the handles went out; afterwards it names nothing. Handles
// are never 0; a null array or object goes out as 0.
uint64_t Debug_ArrayReference(RefDynamicArray* array);
uint64_t Debug_ObjectReference(ZZObjectBase* object);
// Null when the reference is not a live handle of that kind.
RefDynamicArray* Debug_FindArray(uint64_t reference);
ZZObjectBase* Debug_FindObject(uint64_t reference);
void Debug_ForgetReferences();

// Variable lists: u32 count, then {s32 id; value record} per variable that
// holds a value. Off, or without the object: the count 0 alone.
void Debug_WriteSlotVariables(IBuffer* reply, ZZObjectBase* object, bool on, int32_t idBase);
void Debug_WriteMapVariables(IBuffer* reply, ZZObjectBase* object, bool on, int32_t idBase);
void Debug_WriteGlobals(IBuffer* reply, bool on);

// The property list of a script object: u32 count, then {name; value
// record} per named property. Off, or without the object: the count 0.
void Debug_WriteObjectProperties(IBuffer* reply, ZZObjectBase* object, bool on);

// One array page for start row `start`: u32 row count, u32 first row, u32
// rows sent, then each row as u32 length and its value records.
void Debug_WriteArrayPage(IBuffer* reply, RefDynamicArray* array, int32_t start);

// Command data of the array and script-object requests: u32 n, then n
// entries read from the request and answered in order.
void Debug_WriteArrays(IBuffer* request, IBuffer* reply);
void Debug_WriteObjects(IBuffer* request, IBuffer* reply);
