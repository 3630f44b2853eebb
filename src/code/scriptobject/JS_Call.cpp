#include "code/scriptobject/JS_Call.h"

#include <string>

#include "base/Builtin.h"
#include "base/Error.h"
#include "base/Hashes.h"
#include "base/Profiler.h"
#include "base/RValue_Getters.h"
#include "code/CodeHooks.h"
#include "code/Code_Main.h"
#include "code/LoadedImage.h"
#include "code/ObjectBase.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/VMBuffer.h"
#include "code/VM_Exception.h"
#include "code/VM_Exec.h"
#include "code/Variable_List.h"
#include "code/scriptobject/BuiltinTables.h"
#include "code/scriptobject/JS_Accessor.h"
#include "code/scriptobject/JS_Arguments.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_Realm.h"
#include "code/scriptobject/JS_Routines.h"

namespace {

// The internal names a call looks up, hashed once: a callback looks them up
// on every call.
struct HashedName {
    const char* name;
    uint32_t hash;
    explicit HashedName(const char* text) : name(text), hash(Crc32String(text)) {}
};
const HashedName kCallScript(JS_PROP_CALL_SCRIPT), kScope(JS_PROP_SCOPE);

const RValue* OwnPointer(ZZObjectBase* function, const HashedName& name) {
    if (!function || !function->variable_list) return nullptr;
    const CVariableList::Node* node = function->variable_list->FindByName(name.name, name.hash);
    return node && node->value.Kind() == VALUE_PTR && node->value.ptr ? &node->value : nullptr;
}

// The loaded script a "[[Call_Script]]" names; null for any other pointer:
// a script can store any pointer under that name.
CScript* LoadedScript(ZZObjectBase* function) {
    const RValue* held = OwnPointer(function, kCallScript);
    return held && Script_IsLoaded(held->ptr) ? static_cast<CScript*>(held->ptr) : nullptr;
}

TRoutine TrustedRoutine(ZZObjectBase* function, const char* name) {
    const RValue* held = OwnPointer(function, HashedName(name));
    return held && JS_IsTrustedRoutine(held->ptr) ? reinterpret_cast<TRoutine>(held->ptr) : nullptr;
}

// Runs a script function for self. Code that names its locals gets fresh
// ones linked to the function's "[[Scope]]" (the closure's scope object is
// never written as locals) and its Arguments object; other code reads
// neither, so it runs without them and a comparator or a map callback costs
// no allocation. Locals are the run's own: back to the cache when it ends,
// unless a function made in it keeps them.
void RunScript(const JSCallee& callee, ZZObjectBase* self, RValue& result, int argc, RValue* args) {
    CCode* code = callee.script->code;
    if (!code) return;
    ZZObjectBase* locals = nullptr;
    RValue arguments;
    ZZObjectBase* argumentsCallee = nullptr;
    if (callee.namesLocals) {
        locals = CreateLocalsObject(g_LoadedImage.localVariableCount);
        locals->next_scope = callee.scope;
        // Named parameters read as arguments[0], arguments[1]... come from
        // the call's own arguments: the object is made only if needed.
        switch (code->code->argumentsUse) {
            case VMBuffer::ArgumentsUse::NONE: break;
            case VMBuffer::ArgumentsUse::ELEMENTS: argumentsCallee = callee.function; break;
            case VMBuffer::ArgumentsUse::WHOLE:
                JS_CreateArgumentsObject(arguments, callee.function, argc, args, false);
                break;
        }
    }
    const bool profiled = g_ProfilerActive;
    if (profiled) g_Profiler.Begin(PROFILE_KIND_CODE, code->index);
    CInstance* instance = reinterpret_cast<CInstance*>(self);
    VM_Execute(code, instance, instance, &result, locals, argc, args,
               arguments.Kind() == VALUE_OBJECT ? arguments.obj : nullptr, true, callee.scope, argumentsCallee);
    if (profiled) g_Profiler.End();
}

int32_t CallStatus() { return g_JSException.pending ? JS_STATUS_EXCEPTION : JS_STATUS_DONE; }

}  // namespace

namespace {
// Calls made from native code nest on the machine stack (String() of an
// array of arrays, a getter reading a getter): past this depth they throw.
int32_t s_callNesting = 0;

struct CallNesting {
    CallNesting() { ++s_callNesting; }
    ~CallNesting() { --s_callNesting; }
};
}  // namespace

JSCallee JS_ResolveCallee(ZZObjectBase* function) {
    JSCallee callee{function, nullptr, nullptr, nullptr, false};
    if ((callee.script = LoadedScript(function))) {
        const CVariableList::Node* held = function->variable_list->FindByName(kScope.name, kScope.hash);
        callee.scope = held && held->value.Kind() == VALUE_OBJECT ? held->value.obj : nullptr;
        callee.namesLocals = VM_CodeNamesLocals(callee.script->code);
    } else {
        callee.routine = TrustedRoutine(function, JS_PROP_CALL_CPP);
    }
    return callee;
}

int32_t JS_CallResolved(ZZObjectBase* self, RValue& result, const JSCallee& callee, int32_t argc, RValue* args) {
    if (argc < 0 || !args) argc = 0;
    if (s_callNesting >= JS_MAX_NESTING) {
        JS_ThrowRangeError(JS_NESTING_MESSAGE);
        return JS_STATUS_EXCEPTION;
    }
    CallNesting nesting;
    if (callee.script) {
        RunScript(callee, self, result, argc, args);
    } else if (callee.routine) {
        FreeAndClearRValue(result);
        CInstance* instance = reinterpret_cast<CInstance*>(self);
        // The routine's declared count is not at hand: any it may read is covered.
        Builtin_Call(callee.routine, BUILTIN_MOST_DECLARED_ARGUMENTS, result, instance, instance, argc, args);
    }
    return CallStatus();
}

int32_t JS_Call(ZZObjectBase* self, RValue& result, ZZObjectBase* function, int32_t argc, RValue* args) {
    return JS_CallResolved(self, result, JS_ResolveCallee(function), argc, args);
}

void JS_Get(ZZObjectBase* object, RValue& result, const char* name) {
    JS_GetProperty(object, result, name);
    if (result.kind == VALUE_UNDEFINED || result.kind == VALUE_UNSET) return;
    if (!JS_IsAccessorPair(result)) return;
    const RValue* getter = JS_PeekSlot(result.obj, 0);
    if (!getter || getter->Kind() == VALUE_UNDEFINED || getter->kind == VALUE_UNSET) {
        result = RValue();
        return;
    }
    RValue pair = result;
    RValue value;
    JS_CallGetter(object, value, pair);
    result = value;
}

// ---- Throwing ----

bool JS_ExceptionPending() { return g_JSException.pending; }

namespace {

const char* OwnText(ZZObjectBase* object, const char* name) {
    const RValue* value = JS_FindOwnValue(object, name);
    return value && value->Kind() == VALUE_STRING && value->str ? value->str->text : "";
}

// The thrown value's text for the report. An error object that its
// toString cannot convert (no Error set-up ran) still shows its name and
// message rather than nothing.
std::string ThrownText(const RValue& thrown) {
    RValue text = RValue::Unset();
    const int32_t status = F_JS_ToString(text, thrown);
    if (status == JS_STATUS_DONE && text.Kind() == VALUE_STRING) return text.str ? text.str->text : "";
    if (thrown.Kind() != VALUE_OBJECT || !thrown.obj) return "";
    const std::string name = OwnText(thrown.obj, "name"), message = OwnText(thrown.obj, "message");
    if (name.empty() || message.empty()) return name + message;
    return name + ": " + message;
}

}  // namespace

void JS_FindExceptionHandler() {
    if (VM_FindExceptionHandler()) return;
    // Converting the value to text runs its toString, which may throw again
    // with no handler (past the call depth it always does): that throw is
    // not reported on its own, and this report keeps its value.
    static bool s_reporting = false;
    if (s_reporting) return;
    s_reporting = true;
    const RValue thrown = g_JSException.thrown;
    const std::string text = ThrownText(thrown);
    g_JSException.thrown = thrown;
    s_reporting = false;
    ZZError("Unable to find a handler for exception %s", text.c_str());
    VM_StopRuns();
}

void JS_Throw(const RValue& value) {
    // The copy is taken before the old value goes: the value may be held
    // only by the old thrown value.
    RValue copy = value;
    g_JSException.thrown = copy;
    g_JSException.thrownFlag = true;
    JS_FindExceptionHandler();
}

void F_JS_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    JS_Throw(argc > 0 ? args[0] : RValue());
}

void F_JS_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VM_PushTryRecord(argc > 0 ? ZZGetInt32(args, 0) : -1, argc > 1 ? ZZGetInt32(args, 1) : -1);
}

void F_JS_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) { VM_PopTryRecord(); }

void F_JS_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    g_JSException.thrownFlag = false;
    g_JSException.handlerRun = nullptr;
}

void F_JS_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!g_JSException.thrownFlag) return;
    JS_FindExceptionHandler();
    // The result takes a reference of its own: the state keeps its one.
    result = g_JSException.thrown;
}

// ---- new, instanceof ----

void F_JS_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
    if (argc > 0 && args[0].Kind() != VALUE_OBJECT) {
        if (args[0].kind == VALUE_UNSET)
            JS_ThrowReferenceError("Trying to find a constructor which does not exist");
        else
            JS_ThrowTypeError("Trying to construct something which isn't an object");
        return;
    }
    ZZObjectBase* constructor = argc > 0 ? args[0].obj : nullptr;
    TRoutine construct = TrustedRoutine(constructor, JS_PROP_CONSTRUCT);
    if (!construct) {
        JS_ThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    Builtin_Call(construct, BUILTIN_MOST_DECLARED_ARGUMENTS, result, reinterpret_cast<CInstance*>(constructor), other,
                 argc - 1, args + 1);
}

void F_JS_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const RValue constructor = argc > 0 ? args[0] : RValue::Unset();
    const RValue value = argc > 1 ? args[1] : RValue::Unset();
    if (value.kind == VALUE_UNSET) {
        JS_ThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (constructor.kind == VALUE_UNSET) {
        JS_ThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    result = RValue::Bool(false);
    if (constructor.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!constructor.obj) return;
    RValue test = RValue::Unset();
    JS_GetProperty(constructor.obj, test, JS_PROP_HAS_INSTANCE);
    if (test.Kind() != VALUE_PTR) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    // Only the runtime's own instance test is called: a script can store
    // any pointer under that name.
    if (test.ptr != reinterpret_cast<void*>(&JS_HasInstance)) {
        JS_ThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    const int32_t answer = JS_HasInstance(constructor.obj, value);
    if (answer == 1) result = RValue::Bool(true);
    if (answer == 2) JS_ThrowTypeError("Left-hand side of instanceof is not an object");
}

// ---- Script functions ----

void JS_ScriptFunctionConstruct(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZZObjectBase* function = reinterpret_cast<ZZObjectBase*>(self);
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* made = result.obj;
    const RValue* prototype = function ? JS_PeekSlot(function, 0) : nullptr;
    made->prototype = prototype && prototype->Kind() == VALUE_OBJECT ? prototype->obj : nullptr;
    if (!LoadedScript(function)) return;
    RValue dropped = RValue::Unset();
    JS_Call(made, dropped, function, argc, args);
}

bool JS_MakeScriptFunction(RValue& result, int32_t scriptIndex) {
    CScript* script = Script_Data(scriptIndex);
    if (!script) return false;
    JS_NewOrdinaryObject(result, nullptr, nullptr, 0, nullptr);
    ZZObjectBase* function = result.obj;
    function->flags |= OBJECT_FLAG_EXTENSIBLE;
    function->prototype = g_JSRealm.functionPrototype;
    function->class_name = JS_CLASS_FUNCTION;
    VMExec* run = g_pCurrentExec;
    ZZObjectBase* scope = run ? VM_Locals(run) : nullptr;
    // The run must not free or reuse the locals the function keeps.
    if (run) run->callerOwnsLocals = true;
    CCode* code = script->code;
    function->AddPropertyPtr(JS_PROP_CALL_CPP, nullptr, 0);
    function->AddPropertyPtr(JS_PROP_HAS_INSTANCE, reinterpret_cast<void*>(&JS_HasInstance), 0);
    function->AddPropertyObject(JS_PROP_SCOPE, scope, 0);
    function->AddPropertyPtr(JS_PROP_FORMAL_PARAMETERS, nullptr, 0);
    function->AddPropertyPtr(JS_PROP_CODE, code, 0);
    function->AddPropertyPtr(JS_PROP_CALL_SCRIPT, script, 0);
    function->AddPropertyReal("length", code ? (double)code->argCount : 0.0, 0);
    function->AddPropertyPtr(JS_PROP_CONSTRUCT, reinterpret_cast<void*>(&JS_ScriptFunctionConstruct), 0);
    JS_TrustRoutine(JS_ScriptFunctionConstruct);

    JS_AttachConstructorHolder(function);
    return true;
}

void F_JS_ScriptRef(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    JS_MakeScriptFunction(result, ZZGetInt32(args, 0) - 100000);
}

std::span<const BuiltinRow> JSCallBuiltinRows() {
    static const BuiltinRow rows[] = {
        {"@@new@@", F_JS_New, 1, 1},
        {"@@try_hook@@", F_JS_TryHook, 2, 1},
        {"@@try_unhook@@", F_JS_TryUnhook, 0, 1},
        {"@@throw@@", F_JS_Throw, 1, 1},
        {"@@finish_catch@@", F_JS_FinishCatch, 0, 1},
        {"@@finish_finally@@", F_JS_FinishFinally, 0, 1},
        {"@@script_ref@@", F_JS_ScriptRef, 0, 1},
        {"@@instanceof@@", F_JS_InstanceOf, 2, 1},
    };
    return rows;
}
