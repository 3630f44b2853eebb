// Variable names and ids: the tables that turn the game's variable names into
// the integer ids every access uses, and back into names for messages.
#pragma once
#include <cstdint>

class ZZObjectBase;

// ---- NameMap: open addressing (Robin Hood) from a name to an integer ----

struct NameMapEntry {
    const char* name;  // the caller's text; the map neither copies nor frees it
    int32_t value;
    uint32_t hash;  // 31-bit name hash; 0 marks an empty entry
};

struct NameMap {
    int32_t capacity = 0;  // a power of two
    int32_t count = 0;     // inserts made (a replacing insert counts too)
    int32_t mask = 0;
    int32_t growThreshold = 0;
    NameMapEntry* entries = nullptr;

    // For a record whose capacity is set: a fresh, empty entry array.
    void Init();
    // Entry index of the name, -1 when absent. Names with equal hashes but
    // different texts are different keys.
    int32_t Find(const char* name) const;
    // The value stored for the name, or `absent`.
    int32_t FindValue(const char* name, int32_t absent = -1) const;
    // Stores (name, value); the same name pointer replaces its old value.
    void Insert(const char* name, int32_t value);
    void Free();

    static uint32_t HashOf(const char* name);
};

// ---- A growable table of copied names, indexed by slot ----
// Starts empty; Add grows it by the grow step, Code_Variable_Init sizes it.

struct NameTable {
    int32_t length = 0;    // items allocated
    int32_t count = 0;     // one past the highest index ever set
    int32_t growStep = 8;
    char** items = nullptr;
    // Crc32String of each item: the hash a variable list files the name
    // under, worked out once for the member reads that look it up.
    uint32_t* hashes = nullptr;

    // 0 frees the items; otherwise reallocates to n items (count unchanged).
    void SetLength(int32_t n);
    // The caller keeps i below the length.
    void Set(int32_t i, char* name);
    char* Get(int32_t i) const { return (i >= 0 && i < length) ? items[i] : nullptr; }
    uint32_t HashAt(int32_t i) const { return (i >= 0 && i < length) ? hashes[i] : 0; }
    // Fills the first empty place below the count, else appends.
    int32_t Add(char* name);
};

// The name tables.
extern NameTable g_GlobalNames;    // global slot -> name
extern NameTable g_InstanceNames;  // instance slot -> name
extern NameMap g_InstanceNameMap;  // name -> instance slot

// Local variable names of each code unit.
struct LocalsEntry {
    char* codeName;
    int32_t count;
    char** names;
};
extern LocalsEntry* g_LocalsTable;
extern int32_t g_LocalsCount;

// The variable name list (before bytecode 15 every script variable's name).
extern int32_t g_VariableNameCount;
char* Code_Variable_ListedName(int32_t index);

// Script variable ids: 100000 + slot. Built-in variables are 0 to 9999.
constexpr int32_t VARIABLE_ID_BASE = 100000;
constexpr int32_t BUILTIN_VARIABLE_LIMIT = 10000;

// The interpreter's scope numbers that name tables answer to.
constexpr int32_t VARIABLE_SCOPE_SELF = -1;
constexpr int32_t VARIABLE_SCOPE_GLOBAL = -5;
constexpr int32_t VARIABLE_SCOPE_BUILTIN = -6;
constexpr int32_t VARIABLE_SCOPE_LOCAL = -7;
constexpr int32_t VARIABLE_SCOPE_ARGUMENT = -9;
constexpr int32_t VARIABLE_SCOPE_CHAIN = -11;
constexpr int32_t VARIABLE_SCOPE_LOCAL_OBJECT = -12;

// Sizes the global and instance tables and creates the instance name map.
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount);
// Records one variable of the game's table by kind; the id (built-in index
// for kind -6, else index + 100000).
int32_t Code_Variable_Add(const char* name, int32_t kind, int32_t index);
// The id compiled code uses for a name; new names are listed in order of first
// appearance.
int32_t Code_Variable_Find(const char* name);
// As Code_Variable_Find without listing; -1 when absent.
int32_t Code_Variable_FindName(const char* name);
int32_t Code_Variable_FindGlobal(const char* name);
int32_t Code_Variable_FindInstance(const char* name);
int32_t Code_Variable_FindSlot(ZZObjectBase* object, const char* name);
int32_t Code_Variable_FindOrAddSlot(ZZObjectBase* object, const char* name);
// The debugger's lookup: built-in, instance slot, global slot, running local.
int32_t Code_Variable_Lookup(const char* name);
// The name shown in messages and saved with variable lists.
const char* Code_Variable_GetName(const char* codeName, int32_t scope, int32_t id);
// The instance table's name of variable id (what a member access names)
// and its variable-list hash; null, hash untouched, when the table names
// no such id (or the bytecode lists its names otherwise).
const char* Code_Variable_InstanceName(int32_t id, uint32_t& hash);
// Builds the locals table from the function chunk's locals part (`size`
// bytes); names are offsets into the game image. False, with the table
// unchanged, when a word or a name lies outside the part or the image.
bool Code_Variable_LoadLocals(const uint8_t* data, uint32_t size);
// Empties every name table of the game (the built-in registry stays): the
// next game lists its own names from the start.
void Code_Variable_Free();
