/*
 * Reads and writes script variables on a single object, on the global object, along the chain of
 * global scopes, or on the instances a target number names, and saves and loads the globals. An id
 * below BUILTIN_VARIABLE_LIMIT goes through the built-in table, a higher one to a slot or to the
 * object's variable list. The target functions first resolve the number through the instance
 * walker in g_CodeHooks, then use the single-object functions or the slot directly: a read takes
 * the first instance, a write goes to each match. Loading fills a staged copy first and touches
 * the live globals only in Variable_Global_Commit.
 */
#include "code/Variable_Access.h"

#include <cstring>

#include "base/Buffer_Values.h"
#include "base/Error.h"
#include "base/IBuffer.h"
#include "base/MemoryManager.h"
#include "code/Code_Variable.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "base/LayerHooks.h"
#include "code/CodeHooks.h"
#include "code/InstanceTargets.h"
#include "code/ObjectBase.h"
#include "code/GlobalInit.h"
#include "code/LoadedImage.h"
#include "code/scriptobject/JS_Accessor.h"

// Tells a missing instance from a variable that could not be read, as both answer false.
// Variable_GetValueOnTarget clears it first; the OnInstance and OnObject value reads only ever set
// it, so a direct caller has to clear it. The slot reads leave it alone.
bool g_VariableTargetNotFound = false;
// One byte for each global, indexed by id minus VARIABLE_ID_BASE. The pointer and
// g_GlobalSetFlagCount must change together, since the count is the only bound readers check.
uint8_t* g_GlobalSetFlags = nullptr;
int32_t g_GlobalSetFlagCount = 0;

namespace {

constexpr uint32_t NEW_GLOBAL_FLAGS = RVFLAG_ENUMERABLE | RVFLAG_CONFIGURABLE | RVFLAG_WRITABLE;

// There is no lower bound here, so callers still test the id against 0 and g_BuiltinVariableCount
// before they index the table.
bool IsBuiltInId(int32_t id) { return id < BUILTIN_VARIABLE_LIMIT; }

// The object keeps its variables in its list rather than in slots.
bool UsesVariableList(const ZZObjectBase* object) {
    return object->slot_count <= 0 && object->variable_list != nullptr;
}

// Slots count from 0 while script ids start at VARIABLE_ID_BASE: id VARIABLE_ID_BASE + 3 is slot
// 3. The result can be null, which callers must check.
RValue* ScriptSlot(ZZObjectBase* object, int32_t id) { return object->GetVarRef(id - VARIABLE_ID_BASE); }

enum class Match { DESCENDANT, EXACT };

const InstanceWalker& Instances() { return g_CodeHooks.instances; }

bool TakeFirst(CInstance* instance, void* found) {
    *static_cast<CInstance**>(found) = instance;
    // False stops the walk at this instance. When nothing is visited, the caller's pointer keeps
    // the null it started with.
    return false;
}

// The first instance of the object or its descendants, else the first one
// waiting for an object or activation change that matches.
CInstance* FirstOfObject(int32_t objectIndex, Match match) {
    CInstance* found = nullptr;
    uint32_t flags = WALK_OBJECT_CHANGES | WALK_ACTIVATION_CHANGES | (match == Match::EXACT ? uint32_t(WALK_EXACT) : 0u);
    Instances().forEach(objectIndex, flags, TakeFirst, &found);
    return found;
}

// Not destroyed (a deactivated instance still answers by id).
CInstance* AliveInstance(int32_t instanceId) { return Instances().findById(instanceId, false); }

// The first instance a read of the target sees, null for none.
CInstance* ResolveForRead(int32_t target, Match match) {
    // This walk passes no flags, so match plays no part in it. Any other negative target resolves
    // to null below.
    if (target == INSTANCE_TARGET_ALL) {
        CInstance* found = nullptr;
        Instances().forEach(INSTANCE_TARGET_ALL, 0, TakeFirst, &found);
        return found;
    }
    if (target < 0) return nullptr;
    if (target < FIRST_INSTANCE_ID) return FirstOfObject(target, match);
    return AliveInstance(target);
}

// Answers whether the slot exists, not what GetArrayValue reports; Variable_GetValue passes that
// report on instead.
bool ReadSlot(CInstance* instance, int32_t slot, int32_t arrayIndex, RValue& out) {
    RValue* cell = ObjectBaseOf(instance)->GetVarRef(slot);
    if (cell == nullptr) return false;
    GetArrayValue(out, *cell, arrayIndex);
    return true;
}

// Bridges a callable to the walker's plain function pointer. The void pointer carries the address
// of the callable in ForEachWriteTarget, so Write must be the same type on both sides.
template <typename Write>
bool CallWrite(CInstance* instance, void* write) {
    (*static_cast<Write*>(write))(instance);
    // True keeps the walk going, so that later matches are written too.
    return true;
}

// Calls write on every instance the target names for a write; the number of
// instances written.
template <typename Write>
int32_t ForEachWriteTarget(int32_t target, Match match, bool withActivationChanges, Write write) {
    // An instance id names at most one instance, so the match and the activation flag matter only
    // for the walk further down.
    if (target >= FIRST_INSTANCE_ID) {
        CInstance* instance = AliveInstance(target);
        if (!instance) return 0;
        write(instance);
        return 1;
    }
    if (target < 0 && target != INSTANCE_TARGET_ALL) return 0;
    uint32_t flags = WALK_OBJECT_CHANGES | (withActivationChanges ? uint32_t(WALK_ACTIVATION_CHANGES) : 0u) |
                     (match == Match::EXACT ? uint32_t(WALK_EXACT) : 0u);
    return Instances().forEach(target, flags, CallWrite<Write>, &write);
}

void ReportNoInstance(int32_t target) {
    // Only an object index has a name to print; an instance id or the all target gets the shorter
    // message.
    if (target >= 0 && target < FIRST_INSTANCE_ID) {
        const char* name = g_BaseHooks.objectName(target);
        ZZError("Unable to find any instance for object index '%d' name '%s'", target, name ? name : "(null)");
        return;
    }
    ZZError("Unable to find any instance for object index '%d'", target);
}

// Assigns into a slot and gives it back its property attributes; a slot
// that was never set gets all three.
void AssignKeepingFlags(RValue& slot, const RValue& value, int32_t arrayIndex) {
    // Read before the assignment, because afterwards the slot's kind no longer tells whether it
    // had ever been set.
    const uint32_t flags = slot.kind == VALUE_UNSET ? NEW_GLOBAL_FLAGS : slot.flags;
    AssignArrayValue(slot, value, arrayIndex);
    slot.flags = flags;
}

}  // namespace

// ---- One object ----

bool Variable_GetValue(CInstance* self, int32_t id, int32_t arrayIndex, RValue& out) {
    // Built-ins are handled before the null test on self: whether the id can do with the given
    // self is left to Variable_BuiltIn_HasItsSelf.
    if (IsBuiltInId(id)) {
        if (id < 0 || id >= g_BuiltinVariableCount || !Variable_BuiltIn_HasItsSelf(self, id)) return false;
        return g_BuiltinVariables[id].getter(self, arrayIndex, out);
    }
    if (self == nullptr) return false;
    ZZObjectBase* object = ObjectBaseOf(self);
    if (UsesVariableList(object)) return object->variable_list->GetById(id, arrayIndex, out);
    RValue* cell = ScriptSlot(object, id);
    return cell && GetArrayValue(out, *cell, arrayIndex);
}

bool Variable_SetValue(CInstance* self, int32_t id, int32_t arrayIndex, RValue& value) {
    if (IsBuiltInId(id)) {
        if (id < 0 || id >= g_BuiltinVariableCount || !Variable_BuiltIn_HasItsSelf(self, id)) return false;
        const BuiltinVariableEntry& entry = g_BuiltinVariables[id];
        // A read-only built-in is refused here, before its setter entry is used.
        if (!entry.canset) return false;
        return entry.setter(self, arrayIndex, value);
    }
    if (self == nullptr) return false;
    ZZObjectBase* object = ObjectBaseOf(self);
    if (UsesVariableList(object)) {
        object->variable_list->SetById(id, arrayIndex, value);
        return true;
    }
    RValue* cell = ScriptSlot(object, id);
    if (cell == nullptr) return false;
    // Property attributes are not put back here, unlike writes to globals, which go through
    // AssignKeepingFlags.
    AssignArrayValue(*cell, value, arrayIndex);
    return true;
}

// ---- The global object ----

bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue& out) {
    ZZObjectBase* global = g_pGlobalObject;
    if (global == nullptr) return false;
    if (UsesVariableList(global)) return global->variable_list->GetById(id, arrayIndex, out);
    RValue* cell = ScriptSlot(global, id);
    if (cell == nullptr) return false;
    const bool result = GetArrayValue(out, *cell, arrayIndex);
    // Reaching this line with a list means the global object has slots as well. A variable whose
    // slot is unset may still live in the list, where it is found by name rather than by id.
    if (global->variable_list && out.kind == VALUE_UNSET) {
        const char* name = Code_Variable_GetName(nullptr, VARIABLE_SCOPE_GLOBAL, id);
        if (CVariableList::Node* node = global->variable_list->FindByName(name)) {
            out = node->value;
            return true;
        }
    }
    return result;
}

void Variable_Global_SetValue(int32_t id, int32_t arrayIndex, const RValue& value) {
    ZZObjectBase* global = g_pGlobalObject;
    if (global == nullptr) return;
    if (UsesVariableList(global)) {
        global->variable_list->SetById(id, arrayIndex, value);
        return;
    }
    if (RValue* cell = ScriptSlot(global, id)) AssignKeepingFlags(*cell, value, arrayIndex);
}

// ---- The global scope chain ----

namespace {

// Where a walk of the chain found a variable.
struct ChainHit {
    // Null means not found. Otherwise exactly one of cell and node is set, and callers rely on
    // this when they choose between the two.
    ZZObjectBase* object = nullptr;
    RValue* cell = nullptr;             // a slot
    CVariableList::Node* node = nullptr;  // or a list node
};

// The first object of the chain holding the variable with a set value.
ChainHit FindInChain(int32_t id) {
    // Looked up at the first list the walk meets and then reused for the later scopes.
    const char* name = nullptr;
    for (ZZObjectBase* object = g_pGlobalObject; object; object = object->next_scope) {
        if (object->slot_count > 0) {
            RValue* cell = ScriptSlot(object, id);
            // An unset slot does not end the search: the same object's list comes next, then the
            // next scope. With an unset slot in the global object and a set node in the second
            // scope, the hit is the second scope and its node.
            if (cell && cell->kind != VALUE_UNSET) return {object, cell, nullptr};
        }
        if (object->variable_list) {
            if (name == nullptr) name = Code_Variable_GetName(nullptr, VARIABLE_SCOPE_CHAIN, id);
            CVariableList::Node* node = object->variable_list->FindByName(name);
            if (node && node->value.kind != VALUE_UNSET) return {object, nullptr, node};
        }
    }
    return {};
}

// Such a value stands for a getter and setter, so reads and writes of the variable must call those
// instead of handing out or replacing the value.
bool IsAccessorPair(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && value.obj != nullptr && value.obj->object_kind == OBJECT_KIND_ACCESSOR;
}

}  // namespace

bool Variable_ScopeChain_GetValue(int32_t id, int32_t arrayIndex, RValue& out) {
    // The loop tests out.kind to see whether a scope supplied a value, so anything left from the
    // caller would pass for a hit. It is released first, which means out must hold a valid value
    // on entry.
    FreeRValue(out);
    out.flags = 0;
    out.kind = VALUE_UNSET;
    out.v64 = 0;
    // Remembers that some scope had a slot for the id, even an unset one. The read then answers
    // true with an unset result, while a name missing from a chain that has only lists answers
    // false.
    bool readSlot = false;
    const char* name = nullptr;
    ZZObjectBase* foundIn = nullptr;
    for (ZZObjectBase* object = g_pGlobalObject; object; object = object->next_scope) {
        if (object->slot_count > 0) {
            if (RValue* cell = ScriptSlot(object, id)) {
                GetArrayValue(out, *cell, arrayIndex);
                readSlot = true;
            }
            if (out.kind != VALUE_UNSET) {
                foundIn = object;
                break;
            }
        }
        if (object->variable_list) {
            if (name == nullptr) name = Code_Variable_GetName(nullptr, VARIABLE_SCOPE_CHAIN, id);
            if (CVariableList::Node* node = object->variable_list->FindByName(name)) out = node->value;
            if (out.kind != VALUE_UNSET) {
                foundIn = object;
                break;
            }
        }
    }
    if (IsAccessorPair(out)) {
        // Copied first because out is both the source of the accessor and the place for the
        // getter's result. The getter receives the object the pair was found in, which may be a
        // later scope than the global object.
        RValue accessor = out;
        JS_CallGetter(foundIn, out, accessor);
    }
    return out.kind != VALUE_UNSET || readSlot;
}

void Variable_ScopeChain_SetValue(int32_t id, int32_t arrayIndex, const RValue& value) {
    ChainHit hit = FindInChain(id);
    // A variable that no scope holds with a set value is created on the global object, the head of
    // the chain, and not in a later scope.
    if (hit.object == nullptr) {
        ZZObjectBase* global = g_pGlobalObject;
        if (global == nullptr) return;
        if (global->slot_count > 0) {
            if (RValue* cell = ScriptSlot(global, id)) AssignKeepingFlags(*cell, value, arrayIndex);
        } else if (global->variable_list) {
            global->variable_list->SetById(id, arrayIndex, value);
        }
        return;
    }
    // A variable that was found is changed where it lives, even if that is a later scope.
    RValue& held = hit.cell ? *hit.cell : hit.node->value;
    if (IsAccessorPair(held)) {
        RValue accessor = held;
        // The pair itself stays in place; only its setter runs, with the object that holds it.
        JS_CallSetter(hit.object, value, accessor);
        return;
    }
    AssignKeepingFlags(held, value, arrayIndex);
}

bool Variable_ScopeChain_Delete(int32_t id, int32_t arrayIndex) {
    ChainHit hit = FindInChain(id);
    // Deleting a variable that is not there counts as success.
    if (hit.object == nullptr) return true;
    RValue& held = hit.cell ? *hit.cell : hit.node->value;
    if ((held.flags & RVFLAG_CONFIGURABLE) == 0) return false;
    if (hit.cell) {
        // A slot cannot be taken out of its object, so the unset value is assigned to it;
        // FindInChain passes over a slot that is unset. A list node is really removed.
        AssignArrayValue(*hit.cell, RValue::Unset(), arrayIndex);
    } else {
        hit.object->variable_list->Remove(hit.node);
    }
    return true;
}

// ---- Targets ----

bool Variable_GetValueOnInstance(int32_t instanceId, int32_t id, int32_t arrayIndex, RValue& out) {
    CInstance* instance = AliveInstance(instanceId);
    if (instance == nullptr) {
        g_VariableTargetNotFound = true;
        return false;
    }
    return Variable_GetValue(instance, id, arrayIndex, out);
}

bool Variable_GetSlotOnInstance(int32_t instanceId, int32_t slot, int32_t arrayIndex, RValue& out) {
    CInstance* instance = AliveInstance(instanceId);
    return instance && ReadSlot(instance, slot, arrayIndex, out);
}

bool Variable_GetValueOnObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue& out) {
    CInstance* instance = FirstOfObject(objectIndex, Match::DESCENDANT);
    if (instance == nullptr) {
        g_VariableTargetNotFound = true;
        return false;
    }
    return Variable_GetValue(instance, id, arrayIndex, out);
}

bool Variable_GetSlotOnObject(int32_t objectIndex, int32_t slot, int32_t arrayIndex, RValue& out) {
    CInstance* instance = FirstOfObject(objectIndex, Match::EXACT);
    return instance && ReadSlot(instance, slot, arrayIndex, out);
}

bool Variable_GetValueOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue& out) {
    // Cleared on entry, so that afterwards the flag speaks of this read and not of an earlier one.
    g_VariableTargetNotFound = false;
    if (target >= FIRST_INSTANCE_ID) return Variable_GetValueOnInstance(target, id, arrayIndex, out);
    if (target >= 0) return Variable_GetValueOnObject(target, id, arrayIndex, out);
    // Only negative targets get this far, and of those ResolveForRead finds an instance for
    // INSTANCE_TARGET_ALL alone.
    CInstance* instance = ResolveForRead(target, Match::DESCENDANT);
    if (instance == nullptr) {
        g_VariableTargetNotFound = true;
        return false;
    }
    return Variable_GetValue(instance, id, arrayIndex, out);
}

bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue& out) {
    if (target >= FIRST_INSTANCE_ID) return Variable_GetSlotOnInstance(target, slot, arrayIndex, out);
    if (target >= 0) return Variable_GetSlotOnObject(target, slot, arrayIndex, out);
    CInstance* instance = ResolveForRead(target, Match::EXACT);
    return instance && ReadSlot(instance, slot, arrayIndex, out);
}

bool Variable_SetValueOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue& value) {
    if (target < 0 && target != INSTANCE_TARGET_ALL) return false;
    // Holds the answer of the last instance written. With three matches where only the third
    // refuses, the result is false although the first two have changed.
    bool result = false;
    const int32_t written = ForEachWriteTarget(target, Match::DESCENDANT, true, [&](CInstance* instance) {
        result = Variable_SetValue(instance, id, arrayIndex, value);
    });
    // Reported only when no instance was found; a write that an instance refuses just answers
    // false.
    if (written == 0) ReportNoInstance(target);
    return result;
}

bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, const RValue& value) {
    if (target < 0 && target != INSTANCE_TARGET_ALL) return false;
    // Slot writes leave instances waiting for an activation change out of the walk, unlike value
    // writes. Finding no instance raises no error, and the answer is still true.
    ForEachWriteTarget(target, Match::EXACT, false, [&](CInstance* instance) {
        if (RValue* cell = ObjectBaseOf(instance)->GetVarRef(slot)) AssignArrayValue(*cell, value, arrayIndex);
    });
    return true;
}

const char* Variable_TargetObjectName(int32_t target) {
    if (target == INSTANCE_TARGET_ALL) {
        // For the all target the name is that of the first instance's object, the same instance a
        // read would use.
        if (CInstance* instance = ResolveForRead(INSTANCE_TARGET_ALL, Match::DESCENDANT))
            return Instances().objectNameOf(instance);
        g_VariableTargetNotFound = true;
        return "<unknown_object>";
    }
    if (target >= 0 && target < FIRST_INSTANCE_ID) {
        const char* name = g_BaseHooks.objectName(target);
        return name ? name : "<undefined>";
    }
    if (target >= FIRST_INSTANCE_ID) {
        if (CInstance* instance = AliveInstance(target)) return Instances().objectNameOf(instance);
    }
    return "<unknown_object>";
}

// ---- Global-is-set flags ----

void Variable_Global_InitSetFlags() {
    // Releases the block of an earlier call, which would otherwise leak when the new one replaces
    // it.
    Variable_Global_FreeSetFlags();
    // The cleared block makes each global start out as not set.
    g_GlobalSetFlags = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(GLOBAL_SET_FLAG_COUNT));
    g_GlobalSetFlagCount = GLOBAL_SET_FLAG_COUNT;
}

bool Variable_Global_IsSet(int32_t id) {
    // The subtraction is done in 64 bits so that a very low id cannot overflow into a valid index.
    // Once the flags are freed the count is 0, so the null pointer is not read.
    const int64_t index = (int64_t)id - VARIABLE_ID_BASE;
    return index >= 0 && index < g_GlobalSetFlagCount && g_GlobalSetFlags[index] != 0;
}

void Variable_Global_FreeSetFlags() {
    MEM_FREE(g_GlobalSetFlags);
    g_GlobalSetFlags = nullptr;
    g_GlobalSetFlagCount = 0;
}

// ---- Saved games ----

void Variable_Global_Serialise(IBuffer* buffer) {
    // Layout: value count, values, flag count, flags as 32-bit integers. With 2 globals and 3
    // flags that is 2, two values, 3, three integers. The count comes from the loaded image
    // because ReadStagedGlobals compares it with the same field.
    const int32_t count = g_pGlobalObject ? g_LoadedImage.globalVariableCount : 0;
    buffer->WriteInt32(count);
    for (int32_t slot = 0; slot < count; ++slot) {
        RValue* cell = g_pGlobalObject->GetVarRef(slot);
        // A missing slot still writes a value; skipping it would shift everything the reader takes
        // after it.
        WriteValueToBuffer(cell ? *cell : RValue::Unset(), buffer);
    }
    buffer->WriteInt32(g_GlobalSetFlagCount);
    for (int32_t i = 0; i < g_GlobalSetFlagCount; ++i) buffer->WriteInt32(g_GlobalSetFlags[i] ? 1 : 0);
}

namespace {

bool FormatChanged() {
    ZZError("Save game format has changed");
    return false;
}

int64_t Remaining(const IBuffer* buffer) {
    // Widened before subtracting, and a position past the end counts as nothing left.
    const int64_t left = (int64_t)buffer->size - buffer->position;
    return left > 0 ? left : 0;
}

bool ReadInt32(IBuffer* buffer, int32_t& out) {
    RValue item;
    // A result other than 0 is a failure, and out then keeps its old value.
    if (buffer->Read(buffer_s32, &item) != 0) return false;
    out = (int32_t)item.val;
    return true;
}

}  // namespace

StagedGlobalVariables::~StagedGlobalVariables() {
    // After a commit the moved values are undefined and flags is null, so this releases only what
    // was not handed over.
    for (int32_t i = 0; i < count; ++i) FreeRValue(values[i]);
    MEM_FREE(values);
    MEM_FREE(flags);
}

namespace {

// On failure staged may be partly filled; its destructor releases whatever has been read so far.
bool ReadStagedGlobals(IBuffer* buffer, StagedGlobalVariables& staged) {
    int32_t stored = 0;
    if (!ReadInt32(buffer, stored)) return false;
    // Lets the caller tell a save with another number of globals from one that fails at a later
    // point. Nothing after the count is read in that case.
    staged.countMismatch = stored != g_LoadedImage.globalVariableCount;
    if (staged.countMismatch) return false;
    // Each stored value takes at least its four-byte kind word.
    if (stored < 0 || stored > Remaining(buffer) / 4) return false;
    if (stored > 0) {
        // Zero bytes are the number 0: releasable as they stand.
        staged.values = static_cast<RValue*>(MEM_ALLOC_CLEAR(sizeof(RValue) * (size_t)stored));
        // Set before the values are read, so the destructor covers the whole array even if a value
        // in the middle fails.
        staged.count = stored;
    }
    for (int32_t i = 0; i < stored; ++i)
        if (!ReadValueFromBuffer(staged.values[i], buffer)) return false;
    int32_t length = 0;
    // Each flag takes four bytes, so 40 bytes left allow at most 10 flags; a length of 11 is
    // refused before any memory is requested.
    if (!ReadInt32(buffer, length) || length < 0 || length > Remaining(buffer) / 4) return false;
    if (length > 0) staged.flags = static_cast<uint8_t*>(MEM_ALLOC_CLEAR((size_t)length));
    staged.flagCount = length;
    for (int32_t i = 0; i < length; ++i) {
        int32_t flag = 0;
        if (!ReadInt32(buffer, flag)) return false;
        staged.flags[i] = flag != 0;
    }
    return true;
}

}  // namespace

// Reports no error and changes no live global; the caller decides when to call
// Variable_Global_Commit.
bool Variable_Global_ReadStaged(IBuffer* buffer, StagedGlobalVariables& staged) {
    return ReadStagedGlobals(buffer, staged);
}

bool Variable_Global_Deserialise(IBuffer* buffer) {
    StagedGlobalVariables staged;
    // A failed read leaves the live globals as they were, since only staged has been touched.
    if (!ReadStagedGlobals(buffer, staged)) return FormatChanged();
    Variable_Global_Commit(staged);
    return true;
}

void Variable_Global_Commit(StagedGlobalVariables& staged) {
    // Without a global object the values stay in staged for its destructor, but the flags are
    // still taken over.
    if (g_pGlobalObject) {
        for (int32_t slot = 0; slot < staged.count; ++slot) {
            RValue* cell = g_pGlobalObject->GetVarRef(slot);
            if (cell == nullptr) continue;
            // The slot keeps its property attributes.
            const uint32_t flags = cell->flags;
            RValue& value = staged.values[slot];
            // The old contents go first, as the raw copy below overwrites the only reference the
            // slot has to them.
            FreeRValue(*cell);
            cell->v64 = value.v64;
            cell->kind = value.kind;
            cell->flags = value.Kind() == VALUE_STRING ? 0 : flags;
            // The value moved: the array record's owner is now the slot.
            if (cell->Kind() == VALUE_ARRAY && cell->arr && cell->arr->owner == &value) cell->arr->owner = cell;
            // Ownership has passed to the slot. Without this reset the destructor of staged would
            // release the same string or array a second time.
            value.kind = VALUE_UNDEFINED;
            value.v64 = 0;
        }
    }
    Variable_Global_FreeSetFlags();
    g_GlobalSetFlags = staged.flags;
    g_GlobalSetFlagCount = staged.flagCount;
    // The block now belongs to g_GlobalSetFlags; left here, it would be freed with staged while
    // the global still points to it.
    staged.flags = nullptr;
}
