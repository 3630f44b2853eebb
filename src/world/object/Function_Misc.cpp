// Built-ins that run events by hand, reach alarms, read and write variables
// by name, set the game speed, print debug text and call functions of
// external libraries.
#include "world/object/Function_Misc.h"

#include <cstring>

#include "base/Console.h"
#include "base/GameSpeed.h"
#include "base/LayerHooks.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/RValue_Getters.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/Code_Variable.h"
#include "code/EventState.h"
#include "code/Function_Date.h"
#include "code/Function_String.h"
#include "base/Timing.h"
#include "code/GlobalInit.h"
#include "code/InstanceTargets.h"
#include "code/ObjectBase.h"
#include "code/Variable_Access.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "base/RunFlags.h"
#include "world/object/BuiltinTables.h"
#include "world/object/Event.h"
#include "world/object/Instance.h"
#include "world/object/Object_Main.h"

// Script-callable handlers that share one signature and are tied to their script names by the row
// table at the end. Event handlers pass their arguments on to the event dispatcher, alarm handlers
// work on self, and speed handlers go through the shared frame timing. The variable handlers first
// turn a name into a built-in index or a slot with Resolve, then read or write through the
// variable layer. A slot gains VARIABLE_ID_BASE on the way, while a built-in index goes in
// unchanged.
void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // The search starts from the object recorded for the running event, not from self's own
    // object. Starting from self would find the same parent again at each level of a chain of
    // inherited calls.
    const int32_t object = g_CurrentEvent.object;
    if (!Object_Exists(object)) return;
    const int32_t parent = Object_Data(object)->parent;
    if (!Object_Exists(parent)) return;
    PerformEventFiltered(self, other, parent, g_CurrentEvent.type, g_CurrentEvent.number);
}

namespace {

// Offset of the user events among the numbers of EVENT_OTHER: event_user(0) performs number 10 and
// event_user(15) number 25.
constexpr int32_t USER_EVENT_BASE = 10;

// Frees what the result held before overwriting it, so a handler may call this twice on one
// result. The exists handlers rely on that: they store false first and the real answer later.
void SetBool(RValue& result, bool b) {
    FreeRValue(result);
    result = RValue::Bool(b);
}

// ---- Events ----

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PerformEventOn(self, other, ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}

void F_EventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PerformEventOn(self, other, EVENT_OTHER, ArgInt32(argc, args, 0) + USER_EVENT_BASE);
}

// Ends in the same call as F_EventInherited, but object, type and number come from the script
// instead of the running event.
void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    PerformEventFiltered(self, other, ArgInt32(argc, args, 0), ArgInt32(argc, args, 1), ArgInt32(argc, args, 2));
}

// ---- Debug output ----

void F_ShowDebugMessage(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    // A string value lends its own text, so nothing is allocated or freed on this path.
    if (const char* text = ValueStringText(args[0])) {
        g_BaseHooks.debuggerTag(DEBUGGER_TAG_MESSAGE, "%s", text);
        g_ThirdConsole->Output("%s\n", text);
        return;
    }
    // Other kinds are formatted into a new buffer that this function owns and must release after
    // both outputs have used it.
    char* text = ValueToNewString(args[0]);
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_MESSAGE, "%s", text);
    g_ThirdConsole->Output("%s\n", text);
    MEM_FREE(text);
}

void F_ShowDebugOverlay(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A call without arguments counts as false and hides the overlay.
    if (argc > 0 && ZZGetBool(args, 0)) {
        g_DebugOverlayFlags |= DEBUG_OVERLAY_SHOWN;
    } else {
        // Only the one bit is cleared, so other flags kept in the same word survive.
        g_DebugOverlayFlags &= ~DEBUG_OVERLAY_SHOWN;
    }
}

void F_DebugEvent(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    // The name goes to "%s" formatting and to strncmp, neither of which may be given null.
    if (!name) name = "";
    g_BaseHooks.debuggerTag(DEBUGGER_TAG_MESSAGE, "%s", name);
    MemLogEvent("%s", name);
    if (strncmp(name, "DumpMemory", 6) == 0) MemPrintTotal();
}

// ---- Alarms ----

void F_AlarmSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (self) self->SetAlarm(ArgInt32(argc, args, 0), ArgInt32(argc, args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Without a self the result is still written, as -1, whereas setting an alarm then does
    // nothing.
    SetReal(result, self ? self->GetAlarm(ArgInt32(argc, args, 0)) : -1);
}

// ---- Variables by name ----

// What a name resolves to: a built-in variable, a slot, or neither.
struct Resolved {
    // At most one of the two indices is 0 or above, because Resolve returns as soon as a built-in
    // matches.
    int32_t builtin = -1;  // registry index
    int32_t slot = -1;
    // Instance built-ins take up the front of the registry, so comparing with their count is
    // enough: with a count of 40, index 39 belongs to instances and index 40 does not.
    bool IsInstanceBuiltin() const { return builtin >= 0 && builtin < g_BuiltinInstanceVariableCount; }
};

// Built-ins are looked up first, so they win over a user variable of the same name. Writers pass
// create as true to get a slot for a new name; readers pass false so that asking about a name adds
// nothing. A null name resolves to neither, and a null object can still yield a built-in.
Resolved Resolve(ZZObjectBase* object, const char* name, bool create) {
    Resolved r;
    if (!name) return r;
    r.builtin = Variable_BuiltIn_Find(name);
    if (r.builtin >= 0) return r;
    if (object) r.slot = create ? Code_Variable_FindOrAddSlot(object, name) : Code_Variable_FindSlot(object, name);
    return r;
}

// A slot may exist for a name that holds no value on this object, so finding a slot does not yet
// prove that the variable exists.
bool IsSet(const RValue& v) { return v.Kind() != VALUE_UNSET; }

// A name's value on an instance; false when the instance has no such variable.
bool ReadOnInstance(CInstance* instance, const char* name, RValue& out) {
    ZZObjectBase* object = ObjectBaseOf(instance);
    const Resolved r = Resolve(object, name, false);
    if (r.builtin >= 0) return Variable_GetValue(instance, r.builtin, ARRAY_INDEX_WHOLE, out);
    if (r.slot >= 0) {
        // The returned flag is ignored here and the kind of the value decides, so callers pass in
        // an out value that starts as unset.
        Variable_GetValue(instance, r.slot + VARIABLE_ID_BASE, ARRAY_INDEX_WHOLE, out);
        return IsSet(out);
    }
    // Names without a slot may still be in the object's own variable list, which is searched by
    // text.
    if (object->variable_list && name) {
        if (const CVariableList::Node* node = object->variable_list->FindByName(name)) {
            out = node->value;
            return true;
        }
    }
    return false;
}

void F_VariableGlobalExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // False is stored up front, so a null or unknown name needs no branch of its own.
    SetBool(result, false);
    const char* name = ArgString(argc, args, 0);
    ZZObjectBase* global = g_pGlobalObject;
    const Resolved r = Resolve(global, name, false);
    RValue value = RValue::Unset();
    if (r.builtin >= 0) {
        Variable_GetValue(reinterpret_cast<CInstance*>(global), r.builtin, ARRAY_INDEX_WHOLE, value);
        SetBool(result, IsSet(value));
    } else if (r.slot >= 0) {
        Variable_Global_GetValue(r.slot + VARIABLE_ID_BASE, ARRAY_INDEX_WHOLE, value);
        SetBool(result, IsSet(value));
    } else if (global && global->variable_list && name) {
        SetBool(result, global->variable_list->FindByName(name) != nullptr);
    }
}

void F_VariableGlobalGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const char* name = ArgString(argc, args, 0);
    const Resolved r = Resolve(g_pGlobalObject, name, false);
    FreeAndClearRValue(result);
    // Built-ins that belong to instances cannot be read through the global object; the caller gets
    // the cleared result.
    if (r.IsInstanceBuiltin()) return;
    if (r.builtin >= 0) {
        Variable_GetValue(reinterpret_cast<CInstance*>(g_pGlobalObject), r.builtin, ARRAY_INDEX_WHOLE, result);
    } else if (r.slot >= 0) {
        // A name no global has stays undefined: it has no variable id to read.
        Variable_Global_GetValue(r.slot + VARIABLE_ID_BASE, ARRAY_INDEX_WHOLE, result);
    }
    // The read can leave the result unset, a kind that is turned into the cleared value before
    // scripts see it.
    if (!IsSet(result)) FreeAndClearRValue(result);
}

void F_VariableGlobalSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    const char* name = ArgString(argc, args, 0);
    // Passing true lets the first write to a new global name create its slot. For a built-in,
    // Resolve returns before that, so the refusal below leaves no stray slot behind.
    const Resolved r = Resolve(g_pGlobalObject, name, true);
    if (r.IsInstanceBuiltin()) return;
    if (r.builtin >= 0) {
        Variable_SetValue(reinterpret_cast<CInstance*>(g_pGlobalObject), r.builtin, ARRAY_INDEX_WHOLE, args[1]);
    } else if (r.slot >= 0) {
        Variable_Global_SetValue(r.slot + VARIABLE_ID_BASE, ARRAY_INDEX_WHOLE, args[1]);
    }
}

// Travels through the untyped context pointer of the instance walk: the name goes in, the answer
// comes out.
struct ExistsSearch {
    const char* name;
    bool found;
};

// Walk callback: true means carry on, false means stop. Stopping at the first hit also keeps a
// later instance without the variable from resetting found to false.
bool HasVariable(CInstance* instance, void* context) {
    auto* search = static_cast<ExistsSearch*>(context);
    if (instance->destroyed || instance->deactivated) return true;
    RValue value = RValue::Unset();
    search->found = ReadOnInstance(instance, search->name, value);
    return !search->found;
}

void F_VariableInstanceExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    SetBool(result, false);
    const int32_t target = ArgInt32(argc, args, 0);
    ExistsSearch search{ArgString(argc, args, 1), false};
    if (!search.name) return;
    // A target is self, other, an instance id from FIRST_INSTANCE_ID up, or a group: all, or an
    // object index from 0 to just below that limit. The first three give one instance, and a group
    // is walked.
    CInstance* one = target == INSTANCE_TARGET_SELF ? self : target == INSTANCE_TARGET_OTHER ? other : nullptr;
    // An id that matches no instance leaves this null, and the group branch does not take ids
    // either, so the answer stays false.
    if (target >= FIRST_INSTANCE_ID) one = Instance_FindById(target);
    if (one) {
        HasVariable(one, &search);
    } else if (target == INSTANCE_TARGET_ALL || (target >= 0 && target < FIRST_INSTANCE_ID)) {
        g_CodeHooks.instances.forEach(target, 0, HasVariable, &search);
    }
    SetBool(result, search.found);
}

void F_VariableInstanceGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FreeAndClearRValue(result);
    CInstance* instance = Instance_FindById(ArgInt32(argc, args, 0));
    const char* name = ArgString(argc, args, 1);
    if (!instance || !name) return;
    RValue value = RValue::Unset();
    // ReadOnInstance can report a list entry whose value is unset, hence the second test before
    // the value is handed out.
    if (ReadOnInstance(instance, name, value) && IsSet(value)) result = value;
}

void F_VariableInstanceSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 3) return;
    CInstance* instance = Instance_FindById(ArgInt32(argc, args, 0));
    const char* name = ArgString(argc, args, 1);
    if (!instance || !name) return;
    const Resolved r = Resolve(ObjectBaseOf(instance), name, true);
    if (r.builtin >= 0) {
        Variable_SetValue(instance, r.builtin, ARRAY_INDEX_WHOLE, args[2]);  // a read-only one refuses
    } else if (r.slot >= 0) {
        Variable_SetValue(instance, r.slot + VARIABLE_ID_BASE, ARRAY_INDEX_WHOLE, args[2]);
    }
}

// The index is taken by reference, so the two passes of the caller fill one array without gaps or
// overwrites.
void AppendName(RValue& array, int32_t& index, const char* name) {
    RValue text;
    ZZCreateString(text, name ? name : "");
    ArraySetValue(array, text, index++);
}

void F_VariableInstanceGetNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    FreeAndClearRValue(result);
    result.kind = VALUE_ARRAY;
    // The array is made before the instance is looked up, so an unknown instance yields an empty
    // array.
    result.arr = RefDynamicArray_New(&result);
    CInstance* instance = Instance_FindById(ArgInt32(argc, args, 0));
    if (!instance) return;
    ZZObjectBase* object = ObjectBaseOf(instance);
    int32_t index = 0;
    if (const CVariableList* list = object->variable_list) {
        list->ForEach([&](const CVariableList::Node* node) {
            if (!IsSet(node->value)) return;
            // A list key is either the name itself or a slot number. A number such as 5 becomes
            // variable id 5 + VARIABLE_ID_BASE, from which the name is looked up.
            const char* name = ValueStringText(node->key);
            if (!name && node->key.Kind() == VALUE_INT32)
                name = Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, node->key.v32 + VARIABLE_ID_BASE);
            AppendName(result, index, name);
        });
    }
    if (const PropertyMap* map = object->property_map) {
        for (int32_t i = 0; i < map->m_size; ++i) {
            const PropertyMap::Slot& slot = map->m_slots[i];
            // Skipped slots leave no hole in the result, since the index moves only when a name is
            // appended.
            if (!PropertyMap::InUse(slot) || !slot.value || !IsSet(*slot.value)) continue;
            AppendName(result, index, Code_Variable_GetName(nullptr, VARIABLE_SCOPE_SELF, slot.key + VARIABLE_ID_BASE));
        }
    }
}

// ---- Game speed ----

constexpr int32_t SPEED_FRAMES_PER_SECOND = 0;
// The inverse unit of frames per second: about 16667 microseconds per frame corresponds to 60
// frames per second.
constexpr int32_t SPEED_MICROSECONDS_PER_FRAME = 1;

void F_GameSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    const double value = ArgReal(argc, args, 0);
    const int32_t type = ArgInt32(argc, args, 1);
    // Negative and zero values are handled before the unit is looked at. Zero sets a rate of 0 in
    // either unit and so never reaches the conversion, where zero microseconds per frame has no
    // finite rate. An unknown unit with a positive value changes nothing.
    if (value < 0) {
        ShowError("game_set_speed() - game time can't run backwards", false);
    } else if (value == 0) {
        g_FrameTiming.gameSpeed.SetFPS(0);
    } else if (type == SPEED_FRAMES_PER_SECOND) {
        g_FrameTiming.gameSpeed.SetFPS(value);
    } else if (type == SPEED_MICROSECONDS_PER_FRAME) {
        g_FrameTiming.gameSpeed.SetFPS(GameSpeed_FramesPerSecondOf(value));
    }
}

void F_GameGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // A rate of zero or less reports 0 in both units, which keeps it out of the conversion to
    // microseconds.
    if (g_FrameTiming.gameSpeed.FixedFPS <= 0) {
        SetReal(result, 0);
    } else if (ArgInt32(argc, args, 0) == SPEED_FRAMES_PER_SECOND) {
        SetReal(result, g_FrameTiming.gameSpeed.GetFPS());
    } else {
        // Any unit other than frames per second is answered in microseconds, while the setter
        // accepts only the two known units.
        SetReal(result, GameSpeed_MicrosecondsPerFrame(g_FrameTiming.gameSpeed.GetFPS()));
    }
}

}  // namespace

// The rows are static because the returned span only points at them and must stay valid after the
// call. Two names may share a handler, as action_inherited and event_inherited do.
std::span<const BuiltinRow> MiscBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"action_inherited", F_EventInherited, 0, 0},
        {"event_inherited", F_EventInherited, 0, 0},
        {"event_perform", F_EventPerform, 2, 0},
        {"event_user", F_EventUser, 1, 0},
        {"event_perform_object", F_EventPerformObject, 3, 0},
        {"show_debug_message", F_ShowDebugMessage, 1, 0},
        {"show_debug_overlay", F_ShowDebugOverlay, 1, 0},
        {"debug_event", F_DebugEvent, 1, 0},
        {"alarm_set", F_AlarmSet, 2, 0},
        {"alarm_get", F_AlarmGet, 1, 0},
        {"variable_global_exists", F_VariableGlobalExists, 1, 0},
        {"variable_global_get", F_VariableGlobalGet, 1, 0},
        {"variable_global_set", F_VariableGlobalSet, 2, 0},
        {"variable_instance_exists", F_VariableInstanceExists, 2, 0},
        {"variable_instance_get", F_VariableInstanceGet, 2, 0},
        {"variable_instance_set", F_VariableInstanceSet, 3, 0},
        {"variable_instance_get_names", F_VariableInstanceGetNames, 1, 0},
        {"game_set_speed", F_GameSetSpeed, 2, 1},
        {"game_get_speed", F_GameGetSpeed, 2, 1},
    };
    return rows;
}
