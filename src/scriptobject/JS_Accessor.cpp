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
#include "scriptobject/JS_Arguments.h"
#include "scriptobject/JS_Object.h"

namespace {

const RValue* OwnPointer(ZZObjectBase* function, const char* name) {
    if (!function->variable_list) return nullptr;
    const CVariableList::Node* node = function->variable_list->FindByName(name);
    return node && node->value.Kind() == VALUE_PTR && node->value.ptr ? &node->value : nullptr;
}

// The loaded script a "[[Call_Script]]" names; null for any other pointer.
CScript* LoadedScript(ZZObjectBase* function) {
    const RValue* held = OwnPointer(function, JS_PROP_CALL_SCRIPT);
    if (!held) return nullptr;
    for (int i = 0, n = Script_Count(); i < n; ++i)
        if (Script_Exists(i) && Script_Data(i) == held->ptr) return Script_Data(i);
    return nullptr;
}

TRoutine NativeRoutine(ZZObjectBase* function) {
    const RValue* held = OwnPointer(function, JS_PROP_CALL_CPP);
    return held && JS_IsTrustedRoutine(held->ptr) ? reinterpret_cast<TRoutine>(held->ptr) : nullptr;
}

// The built-in variable routine a "[[Call_Cpp_Builtin]]" names, when it is
// one of the registry's getters (or setters).
template <typename Routine>
Routine BuiltinVariableRoutine(ZZObjectBase* function, Routine BuiltinVariableEntry::*half) {
    const RValue* held = OwnPointer(function, JS_PROP_CALL_CPP_BUILTIN);
    if (!held) return nullptr;
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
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

// Runs a script function for self with fresh locals linked to its
// "[[Scope]]": the closure's scope object is never written as locals.
void RunScript(ZZObjectBase* function, CScript* script, ZZObjectBase* self, RValue& result, int argc, RValue* args) {
    CCode* code = script->code;
    if (!code) return;
    ZZObjectBase* locals = CreateLocalsObject(g_LoadedImage.localVariableCount);
    CVariableList::Node* scope = function->variable_list->FindByName(JS_PROP_SCOPE);
    locals->next_scope = scope && scope->value.Kind() == VALUE_OBJECT ? scope->value.obj : nullptr;
    RValue arguments;
    JS_CreateArgumentsObject(arguments, function, argc, args, false);
    const bool profiled = g_CodeHooks.profilerActive && *g_CodeHooks.profilerActive;
    if (profiled) g_CodeHooks.profileCodeBegin(code->index);
    CInstance* instance = reinterpret_cast<CInstance*>(self);
    VM_Execute(code, instance, instance, &result, locals, argc, args, arguments.obj);
    if (profiled) g_CodeHooks.profileCodeEnd();
}

}  // namespace

int32_t JS_CallFunction(ZZObjectBase* self, RValue& result, ZZObjectBase* function, int32_t argc, RValue* args) {
    FreeAndClearRValue(result);
    if (CScript* script = LoadedScript(function)) {
        RunScript(function, script, self, result, argc, args);
    } else if (TRoutine routine = NativeRoutine(function)) {
        CInstance* instance = reinterpret_cast<CInstance*>(self);
        routine(result, instance, instance, argc, args);
    }
    return 0;
}

void JS_CallGetter(ZZObjectBase* scope, RValue& result, RValue& accessor) {
    if (!JS_IsAccessorPair(accessor)) return;
    // The pair may lose its last reference while the getter runs.
    RValue pair = accessor;
    ZZObjectBase* getter = PairHalf(pair, 0);
    FreeAndClearRValue(result);
    if (!getter) return;
    if (CScript* script = LoadedScript(getter)) {
        RunScript(getter, script, scope, result, 0, nullptr);
    } else if (TRoutine routine = NativeRoutine(getter)) {
        CInstance* self = reinterpret_cast<CInstance*>(scope);
        routine(result, self, self, 0, nullptr);
    } else if (TGetVarRoutine read = BuiltinVariableRoutine(getter, &BuiltinVariableEntry::getter)) {
        read(reinterpret_cast<CInstance*>(scope), 0, result);
    }
}

void JS_CallSetter(ZZObjectBase* scope, const RValue& value, RValue& accessor) {
    RValue pair = accessor;
    ZZObjectBase* setter = PairHalf(pair, 1);
    if (!setter) return;
    RValue argument = value;
    RValue dropped;
    if (CScript* script = LoadedScript(setter)) {
        RunScript(setter, script, scope, dropped, 1, &argument);
    } else if (TRoutine routine = NativeRoutine(setter)) {
        CInstance* self = reinterpret_cast<CInstance*>(scope);
        routine(dropped, self, self, 1, &argument);
    } else if (TSetVarRoutine write = BuiltinVariableRoutine(setter, &BuiltinVariableEntry::setter)) {
        write(reinterpret_cast<CInstance*>(scope), 0, argument);
    }
}
