/*
 * Turns variable names into integer ids and ids back into names. Global and instance names sit in
 * two slot tables, and a script id is a slot plus 100000, while built-in variables keep their own
 * index. A hash map speeds up the search for instance names; its keys are the strings the instance
 * table holds, so a name dropped from that table is kept aside until Code_Variable_Free has
 * emptied the map. Code_Variable_Find lists names separately, in order of first appearance, and
 * locals are named per code unit. Code_Variable_Init must size the slot tables before
 * Code_Variable_Add can store into them.
 */
#include "code/Code_Variable.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/Hashes.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/VM_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "code/GameHeader.h"
#include "code/LoadedImage.h"
#include "code/GlobalInit.h"

// ---- NameMap ----

uint32_t NameMap::HashOf(const char* name) {
    uint32_t h = MurmurHashString(name) & 0x7fffffffu;
    // 0 marks an empty entry; such a name takes the next hash instead.
    return h == 0 ? 1 : h;
}

// Allocates without freeing the array before it, so Insert holds on to the old pointer across the
// call. A capacity of 128 gives mask 127 and growth threshold 102 (102.4 cut to an integer).
void NameMap::Init() {
    mask = capacity - 1;
    entries = static_cast<NameMapEntry*>(MEM_ALLOC_CLEAR(sizeof(NameMapEntry) * (size_t)capacity));
    count = 0;
    // The factor is the single-precision 0.8.
    growThreshold = (int32_t)((double)capacity * (double)0.8f);
}

void NameMap::Free() {
    MEM_FREE(entries);
    entries = nullptr;
    count = 0;
}

// Walks from the name's home place, wrapping at the end, until it meets the name, an empty entry
// or an entry that proves the name absent. A null name or a map not yet created gives -1.
int32_t NameMap::Find(const char* name) const {
    if (entries == nullptr || name == nullptr) return -1;
    const uint32_t h = HashOf(name);
    int32_t i = (int32_t)(h & (uint32_t)mask);
    int32_t distance = 0;
    while (entries[i].hash != 0) {
        // How far the resident sits from its home. Adding the capacity before masking covers a run
        // that wraps: home 126 and place 1 among 128 entries give (128 - 126 + 1) & 127 = 3.
        const int32_t resident = (capacity - (int32_t)(entries[i].hash & (uint32_t)mask) + i) & mask;
        // Insert displaces a resident that is nearer its home than the newcomer, so a stored name
        // would already stand here; the search need not run on to an empty entry.
        if (distance > resident) return -1;
        if (entries[i].hash == h && strcmp(entries[i].name, name) == 0) return i;
        i = (i + 1) & mask;
        ++distance;
    }
    return -1;
}

int32_t NameMap::FindValue(const char* name, int32_t absent) const {
    const int32_t i = Find(name);
    return i < 0 ? absent : entries[i].value;
}

void NameMap::Insert(const char* name, int32_t value) {
    // Growth is tested before the new entry is counted: with threshold 102, the insert that finds
    // 103 already made doubles 128 entries to 256. The probe loops here and in Find end only
    // because empty entries remain.
    if (count > growThreshold) {
        NameMapEntry* old = entries;
        const int32_t oldCapacity = capacity;
        capacity *= 2;
        // Init puts the count back to 0, and the inserts below count the moved entries again. They
        // need new places because the mask has changed.
        Init();
        for (int32_t k = 0; k < oldCapacity; ++k)
            if (old[k].hash != 0) Insert(old[k].name, old[k].value);
        MEM_FREE(old);
    }
    ++count;
    NameMapEntry carried{name, value, HashOf(name)};
    int32_t i = (int32_t)(carried.hash & (uint32_t)mask);
    int32_t distance = 0;
    while (entries[i].hash != 0) {
        NameMapEntry& resident = entries[i];
        const int32_t residentDistance = (capacity - (int32_t)(resident.hash & (uint32_t)mask) + i) & mask;
        // The carried entry has travelled further than the resident, so it takes the place and the
        // resident moves on with its own distance. Find's early stop depends on this order.
        if (residentDistance < distance) {
            NameMapEntry swapped = resident;
            resident = carried;
            carried = swapped;
            distance = residentDistance;
        } else if (residentDistance == distance && resident.hash == carried.hash && resident.name == carried.name) {
            // Equal hashes share a home, so an entry with this pointer is met at an equal
            // distance. Keys are matched by pointer, so another copy of the same text counts as a
            // different key.
            resident.value = carried.value;
            return;
        }
        i = (i + 1) & mask;
        ++distance;
    }
    entries[i] = carried;
}

// ---- NameTable ----

void NameTable::SetLength(int32_t n) {
    if (n == length) return;
    // Only the two arrays are released here, not the strings in them; Code_Variable_Free releases
    // those first. The count also stays, and the caller resets it.
    if (n <= 0) {
        MEM_FREE(items);
        MEM_FREE(hashes);
        items = nullptr;
        hashes = nullptr;
        length = 0;
        return;
    }
    // Places cut off are cleared because the block never shrinks: a later
    // growth would otherwise bring them back. Their names stay allocated, as
    // the instance name map may still point at them.
    for (int32_t i = n; i < length; ++i) items[i] = nullptr;
    items = static_cast<char**>(MEM_REALLOC(items, sizeof(char*) * (size_t)n));
    hashes = static_cast<uint32_t*>(MEM_REALLOC(hashes, sizeof(uint32_t) * (size_t)n));
    for (int32_t i = length; i < n; ++i) hashes[i] = 0;
    length = n;
}

// Overwrites the place without releasing the name already there, so Code_Variable_Add frees or
// retires that one first. The hash is kept in step with the item, and the count only ever rises
// here.
void NameTable::Set(int32_t i, char* name) {
    items[i] = name;
    hashes[i] = name ? Crc32String(name) : 0;
    if (i + 1 > count) count = i + 1;
}

int32_t NameTable::Add(char* name) {
    // After SetLength has shrunk the table the count can lie above the length, so the scan for an
    // empty place stops at the smaller of the two.
    const int32_t limit = count < length ? count : length;
    for (int32_t i = 0; i < limit; ++i) {
        if (items[i] == nullptr) {
            Set(i, name);
            return i;
        }
    }
    // With length 8 and all 8 places taken, the table grows to 16, the name goes to slot 8 and the
    // count becomes 9.
    if (count >= length) SetLength(length + growStep);
    Set(count, name);
    return count - 1;
}

// ---- The tables ----

NameTable g_GlobalNames;
NameTable g_InstanceNames;
NameMap g_InstanceNameMap;
LocalsEntry* g_LocalsTable = nullptr;
int32_t g_LocalsCount = 0;

static char** s_VariableNames = nullptr;
int32_t g_VariableNameCount = 0;
static int32_t s_VariableNameCapacity = 0;

namespace {

// Does nothing when the map exists, so several paths can call it first. After NameMap::Free the
// entries are null, and the next call starts again from 128.
void CreateInstanceNameMap() {
    if (g_InstanceNameMap.entries != nullptr) return;
    g_InstanceNameMap.capacity = 128;
    g_InstanceNameMap.Init();
}

// Appends without looking for a duplicate; Code_Variable_Find does that first. The array grows 64,
// 128, 256 and so on, and Code_Variable_Free keeps it for reuse, only resetting the count.
int32_t ListName(const char* name) {
    if (g_VariableNameCount == s_VariableNameCapacity) {
        s_VariableNameCapacity = s_VariableNameCapacity == 0 ? 64 : s_VariableNameCapacity * 2;
        s_VariableNames = static_cast<char**>(MEM_REALLOC(s_VariableNames, sizeof(char*) * (size_t)s_VariableNameCapacity));
    }
    s_VariableNames[g_VariableNameCount] = DuplicateString(name);
    return g_VariableNameCount++;
}

int32_t ListedIndex(const char* name) {
    for (int32_t i = 0; i < g_VariableNameCount; ++i)
        if (strcmp(s_VariableNames[i], name) == 0) return i;
    return -1;
}

// The global object answers to the global slot table except in variable list mode; there, like
// other objects, it uses instance slots.
bool IsGlobalTableObject(ZZObjectBase* object) {
    return object != nullptr && object == g_pGlobalObject && !VariableListMode();
}

// Instance names taken out of the table stay allocated while the instance
// name map may still point at them; they are freed with the map.
std::vector<char*> s_RetiredInstanceNames;

void RetireInstanceName(char* name) {
    if (name) s_RetiredInstanceNames.push_back(name);
}

// One copy serves both the table and the map, so the map's key stays valid as long as the string
// does.
int32_t AddInstanceName(const char* name) {
    CreateInstanceNameMap();
    char* copy = DuplicateString(name);
    const int32_t slot = g_InstanceNames.Add(copy);
    g_InstanceNameMap.Insert(copy, slot);
    return slot;
}

// The first entry with the code's name decides: an index outside its names, or a null name there,
// gives the placeholder text without trying later entries.
const char* LocalName(const char* codeName, int32_t n) {
    if (codeName == nullptr) return "<unknown variable>";
    for (int32_t e = 0; e < g_LocalsCount; ++e) {
        const LocalsEntry& entry = g_LocalsTable[e];
        if (entry.codeName == nullptr || strcmp(entry.codeName, codeName) != 0) continue;
        if (n >= 0 && n < entry.count && entry.names[n] != nullptr) return entry.names[n];
        return "<unknown variable>";
    }
    return "<unknown variable>";
}

// An unfilled place below the count gives null, not the placeholder text, so callers can receive
// either.
const char* TableName(const NameTable& table, int32_t n) {
    if (n >= 0 && n < table.count) return table.Get(n);
    return "<unknown variable>";
}

// Relies on the table being allocated cleared: an entry whose names were not reached has count 0
// and null pointers, so a half-built table can be released too.
void FreeLocalsTable(LocalsEntry* table, int32_t count) {
    for (int32_t e = 0; e < count; ++e) {
        MEM_FREE(table[e].codeName);
        for (int32_t k = 0; k < table[e].count; ++k) MEM_FREE(table[e].names[k]);
        MEM_FREE(table[e].names);
    }
    MEM_FREE(table);
}

}  // namespace

char* Code_Variable_ListedName(int32_t index) {
    return (index >= 0 && index < g_VariableNameCount) ? s_VariableNames[index] : nullptr;
}

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount) {
    // Names beyond the new sizes are dealt with before SetLength forgets them. Instance names are
    // retired because the map may hold their pointers; no map refers to global names, so these are
    // freed at once.
    for (int32_t i = instanceCount; i < g_InstanceNames.length; ++i) RetireInstanceName(g_InstanceNames.items[i]);
    for (int32_t i = globalCount; i < g_GlobalNames.length; ++i) MEM_FREE(g_GlobalNames.items[i]);
    g_GlobalNames.SetLength(globalCount);
    g_InstanceNames.SetLength(instanceCount);
    CreateInstanceNameMap();
}

// Stores a copy of the name when the index fits the table for its kind. An index outside the table
// stores nothing but still returns its id: index 3 gives 100003. Built-ins return their own index
// without the base.
int32_t Code_Variable_Add(const char* name, int32_t kind, int32_t index) {
    switch (kind) {
        case VARIABLE_SCOPE_BUILTIN:
            return Variable_BuiltIn_Find(name);
        case VARIABLE_SCOPE_GLOBAL:
            if (index >= 0 && index < g_GlobalNames.length) {
                MEM_FREE(g_GlobalNames.items[index]);
                g_GlobalNames.Set(index, DuplicateString(name));
            }
            break;
        case VARIABLE_SCOPE_SELF:
            if (index >= 0 && index < g_InstanceNames.length) {
                CreateInstanceNameMap();
                // The map gets the table's copy, which lives as long as the map.
                char* copy = DuplicateString(name);
                // The replaced name may still be a key in the map, so it is retired and not freed.
                RetireInstanceName(g_InstanceNames.items[index]);
                g_InstanceNames.Set(index, copy);
                g_InstanceNameMap.Insert(copy, index);
            }
            break;
        default:
            break;
    }
    return index + VARIABLE_ID_BASE;
}

// Built-in names win over script names. On an empty list the first script name gets 100000 and the
// next new one 100001; asking again for a listed name returns the same id.
int32_t Code_Variable_Find(const char* name) {
    const int32_t builtIn = Variable_BuiltIn_Find(name);
    if (builtIn >= 0) return builtIn;
    int32_t index = ListedIndex(name);
    if (index < 0) index = ListName(name);
    return index + VARIABLE_ID_BASE;
}

int32_t Code_Variable_FindName(const char* name) {
    const int32_t builtIn = Variable_BuiltIn_Find(name);
    if (builtIn >= 0) return builtIn;
    const int32_t index = ListedIndex(name);
    return index < 0 ? -1 : index + VARIABLE_ID_BASE;
}

int32_t Code_Variable_FindGlobal(const char* name) {
    const int32_t limit = g_GlobalNames.count < g_GlobalNames.length ? g_GlobalNames.count : g_GlobalNames.length;
    for (int32_t i = 0; i < limit; ++i)
        if (g_GlobalNames.items[i] != nullptr && strcmp(g_GlobalNames.items[i], name) == 0) return i;
    return -1;
}

// Uses the hash map where the global search scans its table; before the map exists the answer is
// -1.
int32_t Code_Variable_FindInstance(const char* name) { return g_InstanceNameMap.FindValue(name); }

int32_t Code_Variable_FindSlot(ZZObjectBase* object, const char* name) {
    return IsGlobalTableObject(object) ? Code_Variable_FindGlobal(name) : Code_Variable_FindInstance(name);
}

// Returns a bare slot, without the 100000 that ids carry. The name is copied only when it has to
// be added.
int32_t Code_Variable_FindOrAddSlot(ZZObjectBase* object, const char* name) {
    const int32_t slot = Code_Variable_FindSlot(object, name);
    if (slot >= 0) return slot;
    if (IsGlobalTableObject(object)) return g_GlobalNames.Add(DuplicateString(name));
    return AddInstanceName(name);
}

// The id does not tell which table matched: instance slot 2, global slot 2 and local 2 all give
// 100002. Locals are searched only while code is running, and only under that code's name.
int32_t Code_Variable_Lookup(const char* name) {
    const int32_t builtIn = Variable_BuiltIn_Find(name);
    if (builtIn >= 0) return builtIn;
    const int32_t instanceSlot = Code_Variable_FindInstance(name);
    if (instanceSlot >= 0) return instanceSlot + VARIABLE_ID_BASE;
    const int32_t globalSlot = Code_Variable_FindGlobal(name);
    if (globalSlot >= 0) return globalSlot + VARIABLE_ID_BASE;
    const char* running = VM_RunningCodeName();
    if (running == nullptr) return -1;
    for (int32_t e = 0; e < g_LocalsCount; ++e) {
        const LocalsEntry& entry = g_LocalsTable[e];
        if (entry.codeName == nullptr || strcmp(entry.codeName, running) != 0) continue;
        for (int32_t k = 0; k < entry.count; ++k)
            if (entry.names[k] != nullptr && strcmp(entry.names[k], name) == 0) return k + VARIABLE_ID_BASE;
    }
    return -1;
}

// The hash is written only together with a non-null name. A place that is empty, or past the
// length, gives null through Get.
const char* Code_Variable_InstanceName(int32_t id, uint32_t& hash) {
    const int32_t n = id - VARIABLE_ID_BASE;
    if (id < VARIABLE_ID_BASE || g_LoadedImage.bytecodeVersion < 15 || n >= g_InstanceNames.count) return nullptr;
    const char* name = g_InstanceNames.Get(n);
    if (name) hash = g_InstanceNames.HashAt(n);
    return name;
}

const char* Code_Variable_GetName(const char* codeName, int32_t scope, int32_t id) {
    if (id < VARIABLE_ID_BASE) return Variable_BuiltIn_GetName(id);
    const int32_t n = id - VARIABLE_ID_BASE;
    // Before bytecode 15 one list serves all scopes, so the scope is ignored.
    if (g_LoadedImage.bytecodeVersion < 15) {
        const char* listed = Code_Variable_ListedName(n);
        return listed ? listed : "<unknown variable>";
    }
    switch (scope) {
        case VARIABLE_SCOPE_GLOBAL:
            return TableName(g_GlobalNames, n);
        case VARIABLE_SCOPE_LOCAL:
        case VARIABLE_SCOPE_LOCAL_OBJECT:
            return LocalName(codeName, n);
        case VARIABLE_SCOPE_SELF:
        case VARIABLE_SCOPE_ARGUMENT:
        case VARIABLE_SCOPE_CHAIN:
            return TableName(g_InstanceNames, n);
        default:
            // A scope number above 100000 also names its variables from the instance table.
            return scope > VARIABLE_ID_BASE ? TableName(g_InstanceNames, n) : "<unknown variable>";
    }
}

namespace {

// Reads the locals part word by word, refusing anything outside it.
struct LocalsReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t at = 0;
    bool ok = true;

    uint32_t Word() {
        // A failure sticks: later reads return 0 as well, so a caller can read several words and
        // test once. Checking the position against the size first keeps the unsigned subtraction
        // from wrapping.
        if (!ok || at > size || size - at < 4) {
            ok = false;
            return 0;
        }
        uint32_t w;
        // Copying the bytes avoids reading a word through a pointer that may not be aligned.
        memcpy(&w, data + at, 4);
        at += 4;
        return w;
    }
};

// A copy of the NUL-terminated name at an image offset; null for offset 0.
bool CopyImageName(uint32_t offset, char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    if (g_LoadedImage.data == nullptr || offset >= g_LoadedImage.size) return false;
    const char* text = reinterpret_cast<const char*>(g_LoadedImage.data) + offset;
    const size_t room = g_LoadedImage.size - offset;
    // The name must end inside the image; without a NUL in the remaining bytes, copying it would
    // read past the end.
    if (StrLenBounded(text, room) >= room) return false;
    *out = DuplicateString(text);
    return true;
}

}  // namespace

// Reads an entry count, then per entry a local count, a name offset and one pair of words (index,
// name offset) for each local. The new table is built aside and replaces the current one only when
// everything was read.
bool Code_Variable_LoadLocals(const uint8_t* data, uint32_t size) {
    LocalsReader reader{data, size};
    const uint32_t entryCount = reader.Word();
    // Each entry takes at least two words, so a count beyond the part is false.
    if (!reader.ok || entryCount > size / 8) return false;
    LocalsEntry* table = static_cast<LocalsEntry*>(MEM_ALLOC_CLEAR(sizeof(LocalsEntry) * (entryCount ? entryCount : 1)));
    int32_t built = 0;
    bool ok = true;
    for (uint32_t e = 0; e < entryCount && ok; ++e) {
        LocalsEntry& entry = table[e];
        const uint32_t localCount = reader.Word();
        const uint32_t nameOffset = reader.Word();
        // The reader is tested first, because the position is only meaningful after good reads.
        // Locals take 8 bytes each, so 32 bytes left allow at most 4, which bounds the allocation
        // below.
        ok = reader.ok && localCount <= (size - reader.at) / 8 && CopyImageName(nameOffset, &entry.codeName);
        // Counted before the check, so that the clean-up also covers the entry that failed.
        ++built;
        if (!ok) break;
        entry.names = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * (localCount ? localCount : 1)));
        for (uint32_t k = 0; k < localCount && ok; ++k) {
            reader.Word();  // the local's index: its position says the same
            // A word read past the end comes back as 0, which CopyImageName accepts as a missing
            // name; only the reader's own flag shows that failure.
            ok = CopyImageName(reader.Word(), &entry.names[k]) && reader.ok;
            entry.count = (int32_t)k + 1;
        }
    }
    if (!ok) {
        FreeLocalsTable(table, built);
        return false;
    }
    FreeLocalsTable(g_LocalsTable, g_LocalsCount);
    g_LocalsTable = table;
    g_LocalsCount = (int32_t)entryCount;
    return true;
}

void Code_Variable_Free() {
    for (int32_t i = 0; i < g_VariableNameCount; ++i) MEM_FREE(s_VariableNames[i]);
    g_VariableNameCount = 0;
    for (NameTable* table : {&g_GlobalNames, &g_InstanceNames}) {
        // Goes by length and not count, and must run before SetLength(0) drops the pointers.
        for (int32_t i = 0; i < table->length; ++i) MEM_FREE(table->items[i]);
        table->SetLength(0);
        table->count = 0;
    }
    g_InstanceNameMap.Free();
    // Retired names go last, once the map that may point at them is gone.
    for (char* name : s_RetiredInstanceNames) MEM_FREE(name);
    s_RetiredInstanceNames.clear();
    FreeLocalsTable(g_LocalsTable, g_LocalsCount);
    g_LocalsTable = nullptr;
    g_LocalsCount = 0;
}
