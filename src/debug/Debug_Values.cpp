/*
 * Encodes script values for the debugger's replies and answers its requests for what lies inside
 * arrays and objects. A value record holds only a handle for an array or object, never its
 * contents, so nested or cyclic data cannot make a reply recurse. The debugger sends handles back,
 * and Debug_WriteArrays and Debug_WriteObjects look them up and write one level more, which may
 * hand out further handles. One shared table maps handles to raw pointers and keeps nothing alive,
 * so it must be cleared before those pointers can go stale.
 */
#include "debug/Debug_Values.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/Code_Variable.h"
#include "code/GlobalInit.h"
#include "code/ObjectBase.h"
#include "code/Variable_List.h"

// ---- Counts patched after their entries ----

DebugCountPatch::DebugCountPatch(IBuffer* reply) : m_reply(reply), m_at(reply->position) { reply->WriteUInt32(0); }

// Call it once, after the last entry; until then the count in the buffer is 0. With the count at
// offset 40 and two entries ending at 72, it writes 2 at 40 and returns to 72, so later writes
// follow the entries.
void DebugCountPatch::Finish() {
    const int32_t end = m_reply->position;
    m_reply->Seek(0, m_at);
    m_reply->WriteUInt32(m_count);
    m_reply->Seek(0, end);
}

// ---- Strings ----

void Debug_WriteString(IBuffer* reply, const char* text) {
    if (!text) text = "<null>";
    // The length includes the NUL: "ab" goes out as 3 and three bytes, an empty text as 1 and a
    // lone NUL.
    const size_t length = strlen(text) + 1;
    reply->WriteUInt32((uint32_t)length);
    reply->WriteRaw(text, 1, (int)length);
}

char* Debug_ReadString(IBuffer* request) {
    BufferItemReader in{request};
    const uint32_t length = in.U32();
    if (!in.ok || length == 0) return nullptr;
    // The length comes from outside: a block is only made for bytes present.
    const int64_t left = (int64_t)request->size - request->position;
    // Compared in 64 bits, because a length above INT32_MAX would turn negative as an int32_t and
    // pass the test.
    if ((int64_t)length > left) {
        request->Seek(2, 0);
        return nullptr;
    }
    // The extra byte holds a NUL of our own, since the bytes sent need not end in one.
    char* text = static_cast<char*>(MemAlloc((size_t)length + 1, __FILE__, __LINE__, false));
    request->ReadRaw(text, 1, (int)length);
    text[length] = '\0';
    return text;
}

// ---- References ----

namespace {

enum class ReferenceKind : uint8_t { Array, Object };

struct ReferenceEntry {
    const void* pointer;
    ReferenceKind kind;
};

// The two members mirror each other: entries leads from handle to pointer, handles from pointer to
// handle. They must be filled and cleared together.
struct ReferenceTable {
    std::vector<ReferenceEntry> entries;  // handle n is entry n - 1
    std::unordered_map<const void*, uint64_t> handles;

    uint64_t HandleOf(const void* pointer, ReferenceKind kind) {
        if (!pointer) return 0;
        // A pointer seen before keeps its first handle, so an array named twice in a reply shows
        // as the same one. The new number is taken before the entry is added: with two entries
        // present the next handle is 3, stored at index 2.
        auto [at, added] = handles.try_emplace(pointer, entries.size() + 1);
        if (added) entries.push_back({pointer, kind});
        return at->second;
    }
    const void* Find(uint64_t handle, ReferenceKind kind) const {
        if (handle == 0 || handle > entries.size()) return nullptr;
        const ReferenceEntry& entry = entries[handle - 1];
        // The kind check keeps an array's handle from being cast to an object, or the other way
        // round.
        return entry.kind == kind ? entry.pointer : nullptr;
    }
};

ReferenceTable& References() {
    static ReferenceTable table;
    return table;
}

}  // namespace

uint64_t Debug_ArrayReference(RefDynamicArray* array) { return References().HandleOf(array, ReferenceKind::Array); }

uint64_t Debug_ObjectReference(ZZObjectBase* object) { return References().HandleOf(object, ReferenceKind::Object); }

RefDynamicArray* Debug_FindArray(uint64_t reference) {
    return static_cast<RefDynamicArray*>(const_cast<void*>(References().Find(reference, ReferenceKind::Array)));
}

// The pointer went into the table as a ZZObjectBase*, so it must come out as that same type; a
// cast from void* to another class of the hierarchy could give a wrong address.
ZZObjectBase* Debug_FindObject(uint64_t reference) {
    return static_cast<ZZObjectBase*>(const_cast<void*>(References().Find(reference, ReferenceKind::Object)));
}

// New handles are numbered from entries.size(), so clearing both containers starts again at 1.
void Debug_ForgetReferences() {
    ReferenceTable& table = References();
    table.entries.clear();
    table.handles.clear();
}

// ---- Value records ----

void Debug_WriteValue(const RValue& value, IBuffer* reply) {
    // The kind word goes out whole, but the payload is chosen by its low 28 bits, so flags in the
    // top four bits reach the debugger without changing the layout.
    reply->WriteUInt32(value.kind);
    switch (value.kind & 0x0FFFFFFF) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            // A bool is sent as an eight-byte double just like a real; only the kind word tells
            // them apart.
            RValue number = RValue::Real(value.val);
            reply->Write(buffer_f64, &number);
            break;
        }
        case VALUE_STRING: Debug_WriteString(reply, ValueStringText(value)); break;
        case VALUE_ARRAY: reply->WriteInt64((int64_t)Debug_ArrayReference(value.arr)); break;
        case VALUE_PTR: reply->WriteInt64((int64_t)(intptr_t)value.ptr); break;
        case VALUE_OBJECT: reply->WriteInt64((int64_t)Debug_ObjectReference(value.obj)); break;
        case VALUE_INT32: reply->WriteInt32(value.v32); break;
        case VALUE_INT64: reply->WriteInt64(value.v64); break;
        default: break;  // the kind word alone
    }
}

// ---- Variable lists ----

namespace {

bool IsSet(const RValue* cell) { return cell && cell->Kind() != VALUE_UNSET; }

void WriteVariable(IBuffer* reply, DebugCountPatch& list, int32_t id, const RValue& value) {
    reply->WriteInt32(id);
    Debug_WriteValue(value, reply);
    list.Count();
}

// The cell of a slot, looked at without making one: an object without a
// slot array (the global object) keeps its slots in its property map.
const RValue* SlotCell(const ZZObjectBase* object, int32_t slot) {
    if (object->slots) return &object->slots[slot];
    const PropertyMap* map = object->property_map;
    const int32_t at = map ? map->Find(slot) : -1;
    return at >= 0 ? map->m_slots[at].value : nullptr;
}

// The id comes from the slot's index and not from its place in the list, so unset slots leave
// gaps: with base 200000 and slots 0 and 2 set, the ids are 200000 and 200002.
void WriteSlots(IBuffer* reply, DebugCountPatch& list, const ZZObjectBase* object, int32_t idBase) {
    if (!object->slots && !object->property_map) return;
    for (int32_t i = 0; i < object->slot_count; ++i) {
        const RValue* cell = SlotCell(object, i);
        if (IsSet(cell)) WriteVariable(reply, list, idBase + i, *cell);
    }
}

}  // namespace

void Debug_WriteSlotVariables(IBuffer* reply, ZZObjectBase* object, bool on, int32_t idBase) {
    DebugCountPatch list(reply);
    if (on && object) WriteSlots(reply, list, object, idBase);
    list.Finish();
}

// Walks the whole table behind the property map, skipping free places. Ids come from each entry's
// key, so they follow the table's order and need not rise.
void Debug_WriteMapVariables(IBuffer* reply, ZZObjectBase* object, bool on, int32_t idBase) {
    DebugCountPatch list(reply);
    const PropertyMap* map = on && object ? object->property_map : nullptr;
    for (int32_t i = 0; map && i < map->m_size; ++i) {
        const PropertyMap::Slot& slot = map->m_slots[i];
        if (PropertyMap::InUse(slot) && IsSet(slot.value)) WriteVariable(reply, list, idBase + slot.key, *slot.value);
    }
    list.Finish();
}

void Debug_WriteGlobals(IBuffer* reply, bool on) { Debug_WriteSlotVariables(reply, g_pGlobalObject, on, 0); }

// ---- Script objects ----

namespace {

const char* SlotName(int32_t slot) {
    return Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, slot + VARIABLE_ID_BASE);
}

void WriteProperty(IBuffer* reply, DebugCountPatch& list, const char* name, const RValue& value) {
    Debug_WriteString(reply, name);
    Debug_WriteValue(value, reply);
    list.Count();
}

}  // namespace

void Debug_WriteObjectProperties(IBuffer* reply, ZZObjectBase* object, bool on) {
    DebugCountPatch list(reply);
    if (on && object) {
        // An object keeps its properties in its slots, its named list and
        // its property map; each named property is listed once where it lives.
        for (int32_t i = 0; object->slots && i < object->slot_count; ++i)
            if (IsSet(&object->slots[i])) WriteProperty(reply, list, SlotName(i), object->slots[i]);
        // Without a slot array the slots live in the property map, below.
        ListIndexProperties(object);
        if (const CVariableList* variables = object->variable_list) {
            variables->ForEach([&](const CVariableList::Node* node) {
                if (!IsSet(&node->value)) return;
                const char* name = ValueStringText(node->key);
                // A key without text may be a slot number, which is turned into its variable name.
                // If there is still no name, Debug_WriteString sends "<null>".
                if (!name && node->key.Kind() == VALUE_INT32) name = SlotName(node->key.v32);
                WriteProperty(reply, list, name, node->value);
            });
        }
        if (const PropertyMap* map = object->property_map) {
            for (int32_t i = 0; i < map->m_size; ++i) {
                const PropertyMap::Slot& slot = map->m_slots[i];
                if (PropertyMap::InUse(slot) && IsSet(slot.value))
                    WriteProperty(reply, list, SlotName(slot.key), *slot.value);
            }
        }
    }
    list.Finish();
}

// ---- Array pages ----

void Debug_WriteArrayPage(IBuffer* reply, RefDynamicArray* array, int32_t start) {
    const int32_t rowCount = array && array->rows ? array->rowCount : 0;
    int32_t first = 0;
    int32_t sent = 0;
    // With 25 rows, start 0 sends ten, start 20 sends the last five, and start 30 gives -5, which
    // becomes none. A negative start asks for the whole array: up to ten rows are sent at once,
    // while a longer array gives only its row count, so the debugger can then ask for pages.
    if (start >= 0) {
        first = start;
        sent = rowCount - start;
        if (sent > DEBUG_ARRAY_PAGE_ROWS) sent = DEBUG_ARRAY_PAGE_ROWS;
        if (sent < 0) sent = 0;
    } else if (rowCount <= DEBUG_ARRAY_PAGE_ROWS) {
        sent = rowCount;
    }
    reply->WriteUInt32((uint32_t)rowCount);
    reply->WriteUInt32((uint32_t)first);
    reply->WriteUInt32((uint32_t)sent);
    for (int32_t r = first; r < first + sent; ++r) {
        const RefArrayRow& row = array->rows[r];
        // A row without storage is written as length 0, so the number of rows still matches the
        // header.
        const int32_t length = row.items ? row.length : 0;
        reply->WriteUInt32((uint32_t)length);
        for (int32_t i = 0; i < length; ++i) Debug_WriteValue(row.items[i], reply);
    }
}

namespace {

uint64_t ReadReference(BufferItemReader& in) {
    // The 64-bit value is read into the buffer's scratch value. A failed read clears in.ok, which
    // callers must test, because the returned 0 is also the handle of a null array or object.
    if (!in.ok || in.b->Read(buffer_u64, &in.b->scratch) < 0) {
        in.ok = false;
        return 0;
    }
    return (uint64_t)RValueToInt64(in.b->scratch);
}

}  // namespace

void Debug_WriteArrays(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t reference = ReadReference(in);
        const int32_t start = in.S32();
        // One test covers both reads, so an entry cut off between reference and start row is not
        // answered.
        if (!in.ok) break;  // the request ends before its count
        reply->WriteInt64((int64_t)reference);
        // A reference that names no live array reads as an array without rows.
        Debug_WriteArrayPage(reply, Debug_FindArray(reference), start);
    }
}

void Debug_WriteObjects(IBuffer* request, IBuffer* reply) {
    BufferItemReader in{request};
    const int32_t count = in.S32();
    reply->WriteUInt32((uint32_t)count);
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t reference = ReadReference(in);
        if (!in.ok) break;  // the request ends before its count
        reply->WriteInt64((int64_t)reference);
        ZZObjectBase* object = Debug_FindObject(reference);
        // The flag tells a handle that names no object from an object whose property list is
        // empty.
        reply->WriteUInt32(object ? 1 : 0);
        if (object) Debug_WriteObjectProperties(reply, object, true);
    }
}
