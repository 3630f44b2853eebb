// Calls of function objects, the language's [[Get]], `new`, `instanceof`,
// references to scripts as functions, and the built-ins behind try, catch,
// finally and throw. Routines that may run script code answer a status of
// JS_Convert.h: 2 means an exception is pending and the caller returns at once.
#pragma once
#include <cstdint>

#include "base/Builtin.h"
#include "base/RValue.h"

class CInstance;
class CScript;
class ZZObjectBase;

// [[Call]] with self as this: a script through "[[Call_Script]]" (fresh
// locals whose scope link is "[[Scope]]"), else a native routine through
// "[[Call_Cpp]]"; a function with neither is a no-op. 0, or 2 when pending.
// How deep native code may nest calls of function values, and how deep a
// for-in walks a prototype chain; beyond either a RangeError is thrown.
constexpr int32_t JS_MAX_NESTING = 1000;
inline constexpr char JS_NESTING_MESSAGE[] = "Maximum call stack size exceeded";

int32_t JS_Call(ZZObjectBase* self, RValue& result, ZZObjectBase* function, int32_t argc, RValue* args);

// What a call of a function object runs, looked up once for many calls of
// it (a callback over each element, a comparator): a loaded script with its
// scope, or a trusted built-in routine; neither for anything else.
struct JSCallee {
    ZZObjectBase* function;
    CScript* script;
    ZZObjectBase* scope;  // the script's "[[Scope]]"
    TRoutine routine;
    bool namesLocals;  // the script's code reads its locals (and so its Arguments object)
};
JSCallee JS_ResolveCallee(ZZObjectBase* function);
// JS_Call of a resolved function.
int32_t JS_CallResolved(ZZObjectBase* self, RValue& result, const JSCallee& callee, int32_t argc, RValue* args);
// JS_Call of an object value; 1, nothing called, for any other value.
// [[Get]]: an absent property leaves result unset, an accessor gives what its
// getter returns for object (undefined without a getter).
void JS_Get(ZZObjectBase* object, RValue& result, const char* name);

// Throws the value: it becomes the thrown value and the handler search runs;
// without a handler the game ends with the unhandled-exception report.
void JS_Throw(const RValue& value);
// The handler search for the thrown value (a throw, or a rethrow at the end
// of a finally block).
void JS_FindExceptionHandler();
// True while a thrown value waits for its handler.
bool JS_ExceptionPending();

// The "[[Construct]]" of script function objects: a new object whose
// prototype is the function's slot 0 object, the script run on it.
void JS_ScriptFunctionConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// A script function object for script `index` whose scope is the current
// run's locals; false, result untouched, when there is no such script.
bool JS_MakeScriptFunction(RValue& result, int32_t scriptIndex);

// Built-ins behind try, throw, new, instanceof and script references
// (rows in JS_Call.cpp).
void F_JS_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JS_ScriptRef(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
