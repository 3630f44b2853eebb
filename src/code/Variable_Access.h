// Variable access by id: reads and writes of built-in, instance, global and
// scope-chain variables, and of variables on targets (all instances, an
// object's instances, one instance). Ids 0 to 9999 are built-in variables,
// 100000 + n script variable slot n. Every access carries a packed array
// index or ARRAY_INDEX_WHOLE.
#pragma once

#include "code/InstanceTargets.h"
#include <cstdint>

#include "base/RValue.h"

class CInstance;
class IBuffer;
class ZZObjectBase;

// Targets below 0 that are resolved here; others (self, other, global) are
// resolved by the caller.

// Set by target reads that find no instance.
extern bool g_VariableTargetNotFound;

// Global-is-set flags, indexed by id - 100000.
constexpr int32_t GLOBAL_SET_FLAG_COUNT = 10000;
extern uint8_t* g_GlobalSetFlags;
extern int32_t g_GlobalSetFlagCount;

// On one object. Built-in ids run the entry's getter or setter (a read-only
// variable refuses the write with false).
bool Variable_GetValue(CInstance* self, int32_t id, int32_t arrayIndex, RValue& out);
bool Variable_SetValue(CInstance* self, int32_t id, int32_t arrayIndex, RValue& value);

// On the global object. A write into an unset slot leaves flags 7 there;
// otherwise the slot keeps its flags.
bool Variable_Global_GetValue(int32_t id, int32_t arrayIndex, RValue& out);
void Variable_Global_SetValue(int32_t id, int32_t arrayIndex, const RValue& value);

// Through the global scope chain (the global object, then the objects linked
// through next_scope).
bool Variable_ScopeChain_GetValue(int32_t id, int32_t arrayIndex, RValue& out);
void Variable_ScopeChain_SetValue(int32_t id, int32_t arrayIndex, const RValue& value);
// False when the holding variable is not configurable.
bool Variable_ScopeChain_Delete(int32_t id, int32_t arrayIndex);

// On targets: all instances (-3), an object index, or an instance id.
bool Variable_GetValueOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue& out);
bool Variable_GetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, RValue& out);
bool Variable_SetValueOnTarget(int32_t target, int32_t id, int32_t arrayIndex, RValue& value);
bool Variable_SetSlotOnTarget(int32_t target, int32_t slot, int32_t arrayIndex, const RValue& value);
bool Variable_GetValueOnInstance(int32_t instanceId, int32_t id, int32_t arrayIndex, RValue& out);
bool Variable_GetSlotOnInstance(int32_t instanceId, int32_t slot, int32_t arrayIndex, RValue& out);
bool Variable_GetValueOnObject(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue& out);
bool Variable_GetSlotOnObject(int32_t objectIndex, int32_t slot, int32_t arrayIndex, RValue& out);
// For error messages: the object name behind a target, "<unknown_object>".
const char* Variable_TargetObjectName(int32_t target);

// Global-is-set flags.
void Variable_Global_InitSetFlags();
bool Variable_Global_IsSet(int32_t id);
void Variable_Global_FreeSetFlags();

// Saved games: the global variables and the global-is-set flags. Loading
// fails with "Save game format has changed" when the stored count differs
// from the game's, or when the stored form is truncated or claims more than
// the buffer holds; it loads nothing more then.
void Variable_Global_Serialise(IBuffer* buffer);
bool Variable_Global_Deserialise(IBuffer* buffer);

// The same block read aside, so that a whole saved state can be checked
// before any of it is applied; reading reports nothing and ends no game.
struct StagedGlobalVariables {
    RValue* values = nullptr;
    int32_t count = 0;
    uint8_t* flags = nullptr;
    int32_t flagCount = 0;
    bool countMismatch = false;  // the stored count is not the game's

    StagedGlobalVariables() = default;
    StagedGlobalVariables(const StagedGlobalVariables&) = delete;
    StagedGlobalVariables& operator=(const StagedGlobalVariables&) = delete;
    ~StagedGlobalVariables();
};
bool Variable_Global_ReadStaged(IBuffer* buffer, StagedGlobalVariables& staged);
// Moves the staged values into the global slots and flags.
void Variable_Global_Commit(StagedGlobalVariables& staged);
