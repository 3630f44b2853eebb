#include "code/scriptobject/JS_Accessor.h"

#include "base/RValue.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/LoadedImage.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/VM_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Call.h"
#include "code/scriptobject/JS_Object.h"

namespace {

const RValue* OwnPointer(ZZObjectBase* function, const char* name) {
    if (!function->variable_list) return nullptr;
    const CVariableList::Node* node = function->variable_list->FindByName(name);
    return node && node->value.Kind() == VALUE_PTR && node->value.ptr ? &node->value : nullptr;
}

// The registry entry whose getter (or setter) a "[[Call_Cpp_Builtin]]"
// names; null when it names none of the registry's routines.
template <typename Routine>
const BuiltinVariableEntry* BuiltinVariableOf(ZZObjectBase* function, Routine BuiltinVariableEntry::*half) {
    const RValue* held = OwnPointer(function, JS_PROP_CALL_CPP_BUILTIN);
    if (!held) return nullptr;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        Routine routine = g_BuiltinVariables[i].*half;
        if (routine && reinterpret_cast<const void*>(routine) == held->ptr) return &g_BuiltinVariables[i];
    }
    return nullptr;
}

// A script can move the pair onto any object; an instance row's routine
// still runs only for an instance.
bool RunsOn(const BuiltinVariableEntry& entry, ZZObjectBase* scope) {
    return Variable_BuiltIn_HasItsSelf(reinterpret_cast<CInstance*>(scope), (int32_t)(&entry - g_BuiltinVariables));
}

// The function in one half of an accessor pair; null when that half is unset.
ZZObjectBase* PairHalf(const RValue& accessor, int32_t slot) {
    if (!JS_IsAccessorPair(accessor)) return nullptr;
    const RValue* cell = JS_PeekSlot(accessor.obj, slot);
    if (!cell || cell->Kind() != VALUE_ACCESSOR) return nullptr;
    return cell->obj;
}

}  // namespace

void JS_CallGetter(ZZObjectBase* scope, RValue& result, RValue& accessor) {
    if (!JS_IsAccessorPair(accessor)) return;
    // The pair may lose its last reference while the getter runs.
    RValue pair = accessor;
    ZZObjectBase* getter = PairHalf(pair, 0);
    FreeAndClearRValue(result);
    if (!getter) return;
    if (const BuiltinVariableEntry* entry = BuiltinVariableOf(getter, &BuiltinVariableEntry::getter)) {
        if (RunsOn(*entry, scope)) entry->getter(reinterpret_cast<CInstance*>(scope), 0, result);
    } else {
        JS_Call(scope, result, getter, 0, nullptr);
    }
}

void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor) {
    RValue pair = accessor;
    ZZObjectBase* setter = PairHalf(pair, 1);
    if (!setter) return;
    RValue argument = value;
    RValue dropped;
    if (const BuiltinVariableEntry* entry = BuiltinVariableOf(setter, &BuiltinVariableEntry::setter)) {
        if (RunsOn(*entry, scope)) entry->setter(reinterpret_cast<CInstance*>(scope), 0, argument);
    } else {
        JS_Call(scope, dropped, setter, 1, &argument);
    }
}
