/*
 * Runs the getter or setter of an accessor pair. PairHalf takes the function from slot 0 for
 * reading or slot 1 for writing, and BuiltinVariableRoutine then checks whether that function
 * stands for a built-in variable. If so, the C++ routine is called directly with the scope as its
 * instance; otherwise JS_Call runs the function.
 */
#include "scriptobject/JS_Accessor.h"

#include "base/RValue.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/LoadedImage.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/VM_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_List.h"
#include "scriptobject/JS_Call.h"
#include "scriptobject/JS_Object.h"

namespace {

// Looks only in the function's own variable list, not along its prototypes, and treats a stored
// null pointer as absent.
const RValue* OwnPointer(ZZObjectBase* function, const char* name) {
    if (!function->variable_list) return nullptr;
    const CVariableList::Node* node = function->variable_list->FindByName(name);
    return node && node->value.Kind() == VALUE_PTR && node->value.ptr ? &node->value : nullptr;
}

// The built-in variable routine a "[[Call_Cpp_Builtin]]" names, when it is
// one of the registry's getters (or setters).
template <typename Routine>
Routine BuiltinVariableRoutine(ZZObjectBase* function, Routine BuiltinVariableEntry::*half) {
    const RValue* held = OwnPointer(function, JS_PROP_CALL_CPP_BUILTIN);
    if (!held) return nullptr;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        // The held pointer is matched against the registry rather than cast and called, since a
        // routine that is not in this half of the table may take other arguments; it then goes
        // through JS_Call.
        Routine routine = g_BuiltinVariables[i].*half;
        if (routine && reinterpret_cast<const void*>(routine) == held->ptr) return routine;
    }
    return nullptr;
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
    // Cleared only after the pair is copied, so result may be the same RValue as accessor. With no
    // getter it stays cleared.
    FreeAndClearRValue(result);
    if (!getter) return;
    if (TGetVarRoutine read = BuiltinVariableRoutine(getter, &BuiltinVariableEntry::getter)) {
        read(reinterpret_cast<CInstance*>(scope), 0, result);
    } else {
        JS_Call(scope, result, getter, 0, nullptr);
    }
}

void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor) {
    RValue pair = accessor;
    ZZObjectBase* setter = PairHalf(pair, 1);
    // A pair without a setter ignores the write silently.
    if (!setter) return;
    // A separate copy, because both call paths take a non-const value.
    RValue argument = value;
    RValue dropped;
    if (TSetVarRoutine write = BuiltinVariableRoutine(setter, &BuiltinVariableEntry::setter)) {
        write(reinterpret_cast<CInstance*>(scope), 0, argument);
    } else {
        JS_Call(scope, dropped, setter, 1, &argument);
    }
}
