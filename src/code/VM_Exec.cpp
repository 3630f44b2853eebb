#include "code/VM_Exec.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Builtin.h"
#include "base/Console.h"
#include "base/Error.h"
#include "base/MemoryManager.h"
#include "base/Profiler.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/GameHeader.h"
#include "code/Script_Class.h"
#include "code/Script_Main.h"
#include "code/VM_Arguments.h"
#include "code/VM_Exception.h"
#include "code/VM_Internal.h"
#include "code/VM_LoopResources.h"
#include "code/StackTrace.h"
#include "code/ObjectBase.h"
#include "code/LoadedImage.h"
#include "code/Variable_List.h"
#include "code/scriptobject/JS_Arguments.h"
#include "code/scriptobject/JS_Convert.h"
#include "code/scriptobject/JS_Error.h"
#include "code/scriptobject/JS_Object.h"
#include "code/scriptobject/JS_Operators.h"

VMExec* g_pCurrentExec = nullptr;
bool g_VMRuntimeError = false;
uint32_t g_VMBranchCount = 0;
bool g_TraceExecution = false;
bool g_VMListCode = false;

int32_t VM_OperandSize(uint32_t type) {
    static constexpr int32_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

int32_t VM_TypeSize(uint32_t type) {
    switch (type) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_INT64: return 8;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
        case VM_TYPE_VARIABLE:
        case VM_TYPE_STRING: return 4;
        default: return 0;
    }
}

int32_t VM_StackEntrySize(uint32_t type) { return type == VM_TYPE_VARIABLE ? 16 : type < 7 ? VM_TypeSize(type) : 0; }

const char* VM_RunningCodeName() {
    return g_pCurrentExec && g_pCurrentExec->code ? g_pCurrentExec->code->name : nullptr;
}

void VM_Error(VMExec* vm, const char* format, ...) {
    g_VMRuntimeError = true;
    if (g_ErrorCapture && vm) vm->stopped = true;
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const bool captured = g_ErrorCapture;
    Error_EndGame(message);
    if (captured) return;
    // The game ends: no further instruction of the event runs, in this run
    // or in any run outside it.
    g_ScriptStopRequested = true;
    VM_StopRuns();
}

// ---- The value stack ----

RValue* VM_EnsureStack(RValue* sp, VMExec* vm, int32_t slots) {
    if (sp - vm->stackBase >= slots + VM_STACK_MARGIN) return sp;
    const int32_t needed = slots + VM_STACK_MARGIN - (int32_t)(sp - vm->stackBase);
    const int32_t growth = needed > VM_STACK_BLOCK_SLOTS ? needed + VM_STACK_BLOCK_SLOTS : VM_STACK_BLOCK_SLOTS;
    const int32_t newSlots = vm->stackSlots + growth;
    RValue* block = (RValue*)MemAllocTagged(sizeof(RValue) * (size_t)newSlots, "VM_Exec", __LINE__, true);
    RValue* newTop = block + newSlots;
    memcpy((void*)(block + growth), vm->stackBase, sizeof(RValue) * (size_t)vm->stackSlots);
    const ptrdiff_t shift = newTop - vm->stackTop;
    if (g_pVMArguments >= vm->stackBase && g_pVMArguments < vm->stackTop) g_pVMArguments += shift;
    MemFree(vm->stackBase);
    vm->stackBase = block;
    vm->stackTop = newTop;
    vm->floor += shift;
    vm->stackSlots = newSlots;
    return sp + shift;
}

// ---- Objects for calls ----

namespace {

// Locals objects of finished calls, kept while a run lasts so a script
// called in a loop takes one back instead of making one: they stay in the
// object registry with their slot arrays, all slots unset. The outermost run
// hands them back to the object pool when it ends.
constexpr int32_t kLocalsCacheSize = 32;
ZZObjectBase* s_localsCache[kLocalsCacheSize];
int32_t s_localsCached = 0;

bool CacheLocals(ZZObjectBase* locals) {
    // In variable-list mode every object has a list; an empty one is as good
    // as none.
    const bool named = locals->variable_list && locals->variable_list->count > 0;
    if (s_localsCached == kLocalsCacheSize || locals->property_map || named ||
        (locals->slot_count > 0 && !locals->slots))
        return false;
    for (int32_t i = 0; i < locals->slot_count; ++i) {
        RValue& slot = locals->slots[i];
        if (!RValue::HoldsNothing(slot.Kind())) FreeRValue(slot);
        slot.v64 = 0;
        slot.flags = 0;
        slot.kind = VALUE_UNSET;
    }
    locals->next_scope = nullptr;
    locals->prototype = nullptr;
    s_localsCache[s_localsCached++] = locals;
    return true;
}

ZZObjectBase* CachedLocals(int32_t slotCount) {
    for (int32_t i = s_localsCached - 1; i >= 0; --i) {
        ZZObjectBase* locals = s_localsCache[i];
        if (locals->slot_count != slotCount) continue;
        s_localsCache[i] = s_localsCache[--s_localsCached];
        return locals;
    }
    return nullptr;
}

void FlushLocalsCache() {
    while (s_localsCached > 0) FreeObjectBase(s_localsCache[--s_localsCached]);
}

}  // namespace

ZZObjectBase* CreateLocalsObject(int32_t slotCount) {
    if (slotCount < 0) slotCount = 0;
    if (ZZObjectBase* cached = CachedLocals(slotCount)) return cached;
    ZZObjectBase* locals = AllocObjectBase(slotCount, VALUE_UNSET, true);
    locals->next_scope = nullptr;
    return locals;
}

ZZObjectBase* CreateObjectValue(RValue& value) {
    ZZObjectBase* object = AllocObjectBase(g_LoadedImage.instanceVariableCount, VALUE_UNSET, false);
    value.kind = VALUE_OBJECT;
    value.flags = 0;
    value.obj = object;
    return object;
}

// ---- Frames and calls ----

namespace {

int32_t LocalSlotCount(const CCode* code) {
    const int32_t own = code->code ? code->code->localCount : 0;
    return own > 0 ? own : g_LoadedImage.localVariableCount;
}

ZZObjectBase* CreateScopedLocals(int32_t slotCount, ZZObjectBase* scope) {
    ZZObjectBase* locals = CreateLocalsObject(slotCount);
    locals->next_scope = scope;
    return locals;
}

// Switches the run to a unit: its decoded block, position and locals; the
// scope is what locals made on first use link to.
[[gnu::always_inline]] inline void EnterUnit(VMExec* vm, CCode* code, ZZObjectBase* locals, bool ownsLocals,
                                             ZZObjectBase* scope) {
    vm->code = code;
    if (!code->code->instructions) code->code->Prepare();
    vm->instructions = code->code->instructions;
    // Most units start at their first instruction.
    const VMInstruction* start = code->startOffset == 0 ? &vm->instructions[0] : code->code->At(code->startOffset);
    vm->ip = start ? start : &vm->instructions[code->code->count];
    vm->callerOwnsLocals = locals != nullptr && !ownsLocals;
    // A unit whose code names no local (a script of arguments and instance
    // variables) makes its locals only if something asks for them.
    vm->locals = locals;
    vm->scope = scope;
    if (!locals && code->code->namesLocals) vm->locals = CreateScopedLocals(LocalSlotCount(code), scope);
}

}  // namespace

ZZObjectBase* VM_Locals(VMExec* vm) {
    if (!vm->locals) {
        vm->locals = CreateScopedLocals(LocalSlotCount(vm->code), vm->scope);
        vm->callerOwnsLocals = false;
    }
    return vm->locals;
}

namespace {

void ReleaseOwnLocals(ZZObjectBase* locals) {
    if (!CacheLocals(locals)) FreeObjectBase(locals);
}

void FreeOwnLocals(VMExec* vm) {
    if (vm->locals && !vm->callerOwnsLocals) ReleaseOwnLocals(vm->locals);
    vm->locals = nullptr;
}

VMFrame* GrowFrames(VMExec* vm) {
    vm->frameCapacity = vm->frameCapacity ? vm->frameCapacity * 2 : 16;
    vm->frames = (VMFrame*)MemRealloc(vm->frames, sizeof(VMFrame) * (size_t)vm->frameCapacity, "VM_Exec", __LINE__);
    return &vm->frames[vm->depth++];
}

[[gnu::always_inline]] inline VMFrame* PushFrame(VMExec* vm) {
    if (vm->depth == vm->frameCapacity) [[unlikely]]
        return GrowFrames(vm);
    return &vm->frames[vm->depth++];
}

// Puts the caller back and releases the callee's entries and arguments;
// returns where the callee's arguments began (their deepest slot + 1).
[[gnu::always_inline]] inline RValue* PopFrameInline(VMExec* vm, RValue* sp) {
    VMFrame& frame = vm->frames[--vm->depth];
    if (frame.profiled) [[unlikely]]
        g_Profiler.End();
    if (vm->locals && !vm->callerOwnsLocals) ReleaseOwnLocals(vm->locals);
    if (vm->tries) [[unlikely]]
        VM_FreeTryRecords(vm->tries);
    vm->tries = frame.tries;
    vm->argumentsCallee = frame.argumentsCallee;
    if (vm->withCount > frame.withCount) [[unlikely]]
        VM_DropWiths(vm, frame.withCount);
    // The callee's floor is where its arguments begin.
    RValue* end = vm->floor + frame.calleeArgCount;
    vm->floor = vm->stackTop - frame.floorFromTop;
    VM_ReleaseRange(sp, end);
    vm->code = frame.code;
    vm->instructions = frame.code->code->instructions;
    vm->ip = frame.resume;
    vm->self = frame.self;
    vm->other = frame.other;
    vm->locals = frame.locals;
    vm->scope = frame.scope;
    vm->callerOwnsLocals = frame.callerOwnsLocals;
    g_VMArgumentCount = frame.argCount;
    g_pVMArguments = frame.argsFromTop >= 0 ? vm->stackTop - frame.argsFromTop : nullptr;
    return end;
}

RValue* PopFrame(VMExec* vm, RValue* sp) { return PopFrameInline(vm, sp); }

void PushZero(RValue* slot) {
    slot->v64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

// Ends every run in the chain: the game ends with the report.
void StopAllRuns(VMExec* vm) {
    for (VMExec* run = vm; run; run = run->outer) run->stopped = true;
}

void StackOverflow(VMExec* vm, const char* unitName) {
    VM_Error(vm, "Stack overflow...\n%s", unitName ? unitName : "");
    StopAllRuns(vm);
}

// Malformed code can name more arguments than the stack holds: the call
// would read and replace entries that are not its own.
bool ArgumentsOnStack(VMExec* vm, const RValue* sp, int32_t slots) {
    if (slots >= 0 && slots <= vm->floor - sp) return true;
    const int32_t pc = vm->ip > vm->instructions ? vm->ip[-1].pc : 0;
    VM_Error(vm, "Malformed code: call at 0x%08x takes more arguments than the stack holds", (unsigned)pc);
    vm->stopped = true;
    return false;
}

// Replaces a call group of argc arguments by the result.
RValue* PlaceResult(RValue* sp, int32_t argc, RValue& result) {
    VM_ReleaseRange(sp, sp + argc);
    RValue* slot = argc > 0 ? sp + argc - 1 : sp - 1;
    VM_CopySlot(slot, &result);
    result.kind = VALUE_UNDEFINED;  // the slot owns it now
    return slot;
}

}  // namespace

RValue* VM_CallBuiltin(VMExec* vm, RValue* sp, int32_t id, int32_t argc) {
    if (!ArgumentsOnStack(vm, sp, argc)) return sp;
    if (id < 0 || id >= g_Functions.count) {
        VM_Error(vm, "DoCall :: built-in function %d does not exist", id);
        RValue zero = RValue::Real(0);
        return PlaceResult(VM_Reserve(sp, vm, 1), argc, zero);
    }
    sp = VM_Reserve(sp, vm, 1);
    FunctionEntry* entry = &g_Functions.entries[id];
    FunctionEntry* saved = g_Functions.current;
    g_Functions.current = entry;
    RValue result;
    const bool profiling = g_ProfilerActive;
    if (profiling) g_Profiler.Begin(PROFILE_KIND_BUILTIN, id);
    {
        StackTraceRecord record(entry->name, -1);
        vm->builtinCallTop = sp + argc;
        if (entry->routine) Builtin_Call(entry->routine, entry->argc, result, vm->self, vm->other, argc, sp);
    }
    if (profiling) g_Profiler.End();
    g_Functions.current = saved;
    g_pCurrentExec = vm;
    return PlaceResult(sp, argc, result);
}

namespace {

// Enters the script in the running run; locals given by the caller stay the
// caller's.
RValue* CallNothing(VMExec* vm, RValue* sp, CScript* script, int32_t argc) {
    if (!script) VM_Error(vm, "call to non-existent script\n");
    RValue zero = RValue::Real(0);
    return PlaceResult(VM_Reserve(sp, vm, 1), argc, zero);
}

[[gnu::always_inline]] inline RValue* CallScriptWithLocals(VMExec* vm, RValue* sp, CScript* script, int32_t argc,
                                                            ZZObjectBase* locals, bool ownsLocals = false,
                                                            ZZObjectBase* scope = nullptr) {
    CCode* code = script ? script->code : nullptr;
    if (!code || !code->code || code->code->size <= 0) [[unlikely]]
        return CallNothing(vm, sp, script, argc);
    if (g_TraceExecution) g_ReleaseConsole->Output("script call = %s\n", script->name ? script->name : "");
    if (vm->depth >= VM_MAX_CALL_DEPTH) [[unlikely]] {
        if (locals && ownsLocals) ReleaseOwnLocals(locals);
        StackOverflow(vm, script->name);
        return sp;
    }
    sp = VM_Reserve(sp, vm, 1);
    VMFrame* frame = PushFrame(vm);
    frame->code = vm->code;
    frame->resume = vm->ip;
    frame->self = vm->self;
    frame->other = vm->other;
    frame->locals = vm->locals;
    frame->scope = vm->scope;
    frame->callerOwnsLocals = vm->callerOwnsLocals;
    frame->argCount = g_VMArgumentCount;
    frame->argsFromTop = g_pVMArguments ? vm->stackTop - g_pVMArguments : -1;
    frame->calleeArgCount = argc;
    frame->floorFromTop = vm->stackTop - vm->floor;
    frame->withCount = vm->withCount;
    frame->tries = vm->tries;
    vm->tries = nullptr;
    frame->argumentsCallee = vm->argumentsCallee;
    vm->argumentsCallee = nullptr;
    // The callee's entries lie above its arguments: it cannot pop the caller's.
    vm->floor = sp;
    frame->profiled = g_ProfilerActive;
    if (frame->profiled) g_Profiler.Begin(PROFILE_KIND_CODE, code->index);
    g_VMArgumentCount = argc;
    g_pVMArguments = sp;
    EnterUnit(vm, code, locals, ownsLocals, scope);
    return sp;
}

}  // namespace

RValue* VM_CallScript(VMExec* vm, RValue* sp, int32_t scriptIndex, int32_t argc) {
    if (!ArgumentsOnStack(vm, sp, argc)) return sp;
    // Null for an index with no script.
    return CallScriptWithLocals(vm, sp, Script_Data(scriptIndex), argc, nullptr);
}

RValue* VM_CallById(VMExec* vm, RValue* sp, int32_t id, int32_t argc) {
    if (!ArgumentsOnStack(vm, sp, argc)) return sp;
    if (id >= 0 && id < FUNCTION_ID_SCRIPT_BASE) return VM_CallBuiltin(vm, sp, id, argc);
    if (id == FUNCTION_ID_SCRIPT_EXECUTE) {
        if (argc < 1) {
            VM_Error(vm, "script_execute :: needs the script to run");
            RValue zero = RValue::Real(0);
            return PlaceResult(VM_Reserve(sp, vm, 1), argc, zero);
        }
        const int32_t index = RValueToInt32(sp[0]);
        // The script index's slot is dropped: the script's arguments begin
        // one slot deeper, and with none left the result takes that slot.
        FreeRValue(sp[0]);
        sp[0].kind = VALUE_UNDEFINED;
        return VM_CallScript(vm, sp + 1, index, argc - 1);
    }
    if (id >= FUNCTION_ID_EXTENSION_BASE) {
        // Extension n has the id 500000 + n, extension 0 included. Whether
        // a function had the index or not, the call gives its result or 0.
        sp = VM_Reserve(sp, vm, 1);
        RValue result = RValue::Real(0);
        g_CodeHooks.callExtension(id - FUNCTION_ID_EXTENSION_BASE, argc, sp, result);
        g_pCurrentExec = vm;
        return PlaceResult(sp, argc, result);
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE) return VM_CallScript(vm, sp, id - FUNCTION_ID_SCRIPT_BASE, argc);
    VM_Error(vm, "DoCall :: function %d does not exist", id);
    RValue zero = RValue::Real(0);
    return PlaceResult(VM_Reserve(sp, vm, 1), argc, zero);
}

namespace {

constexpr char CALL_SCRIPT_PROPERTY[] = "[[Call_Script]]";
constexpr char CALL_CPP_PROPERTY[] = "[[Call_Cpp]]";
constexpr char SCOPE_PROPERTY[] = "[[Scope]]";

// A named property of a function object's variable list; null when absent.
const RValue* FunctionProperty(ZZObjectBase* function, const char* name) {
    if (!function->variable_list) return nullptr;
    const CVariableList::Node* node = function->variable_list->FindByName(name);
    return node ? &node->value : nullptr;
}

// The value to call on as an object: a number, string or bool is boxed
// (`(255).toString(16)`). A pointer value is not one: a script can make a
// pointer of any number.
ZZObjectBase* SelfObject(VMExec* vm, const RValue& value) {
    if (value.Kind() == VALUE_OBJECT && value.obj) return value.obj;
    RValue boxed;
    const bool primitive = value.Kind() == VALUE_REAL || value.Kind() == VALUE_INT32 || value.Kind() == VALUE_INT64 ||
                           value.Kind() == VALUE_STRING || value.Kind() == VALUE_BOOL;
    if (primitive && F_JS_ToObject(boxed, value) == 0 && boxed.Kind() == VALUE_OBJECT && boxed.obj) return boxed.obj;
    VM_Error(vm, "could not convert rvalue of kind=%d to object", (int)value.Kind());
    return nullptr;
}

// In variable-list mode a call's Arguments object is local 0, "arguments".
void BindArguments(ZZObjectBase* locals, ZZObjectBase* arguments) {
    if (!arguments || !locals || locals->slot_count <= 0 || !locals->slots || !VariableListMode()) return;
    RValue& slot = locals->slots[0];
    FreeRValue(slot);
    slot = RValue::Object(arguments);
    slot.flags = RVFLAG_ENUMERABLE | RVFLAG_WRITABLE;
}

bool IsRegisteredRoutine(const void* pointer) {
    if (!pointer) return false;
    for (int32_t i = 0; i < g_Functions.count; ++i)
        if (reinterpret_cast<const void*>(g_Functions.entries[i].routine) == pointer) return true;
    return JS_IsTrustedRoutine(pointer);
}

// Drops the function value and the self value above the arguments: the
// arguments then begin the call group, and with none the self value's slot
// takes the result.
RValue* DropCallee(RValue* sp) {
    VM_ReleaseRange(sp, sp + 2);
    return sp + 2;
}

RValue* CallScriptValue(VMExec* vm, RValue* sp, int32_t argc, ZZObjectBase* function, const RValue& script) {
    ZZObjectBase* self = SelfObject(vm, sp[1]);
    if (!self) return sp;
    const RValue* held = FunctionProperty(function, SCOPE_PROPERTY);
    ZZObjectBase* scope = held && held->Kind() == VALUE_OBJECT ? held->obj : nullptr;
    const int32_t depth = vm->depth;
    sp = DropCallee(sp);
    // Code that names no local reads neither its locals nor its Arguments
    // object: it runs without them, and they are made (linked to the scope)
    // only if something asks for them.
    CScript* callee = static_cast<CScript*>(script.ptr);
    ZZObjectBase* locals = nullptr;
    // Named parameters read as arguments[0], arguments[1]... come from the
    // call's own arguments: the object is made only if a read needs it.
    bool lazyArguments = false;
    if (VM_CodeNamesLocals(callee->code)) {
        locals = CreateScopedLocals(g_LoadedImage.localVariableCount, scope);
        const VMBuffer::ArgumentsUse use = callee->code->code->argumentsUse;
        lazyArguments = use == VMBuffer::ArgumentsUse::ELEMENTS && !vm->debuggerLoop;
        if (VariableListMode() && use != VMBuffer::ArgumentsUse::NONE && !lazyArguments) {
            RValue arguments;
            JS_CreateCallArguments(arguments, function, argc, sp);
            if (arguments.Kind() == VALUE_OBJECT) BindArguments(locals, arguments.obj);
        }
    }
    // The locals are this call's own: they go back to the cache when it
    // returns, unless a function made in it keeps them.
    sp = CallScriptWithLocals(vm, sp, callee, argc, locals, true, scope);
    // Every object is an instance base first: the callee (when it was
    // entered) runs with it as self.
    if (vm->depth > depth) {
        vm->self = reinterpret_cast<CInstance*>(self);
        if (lazyArguments && VariableListMode()) vm->argumentsCallee = function;
    }
    return sp;
}

RValue* CallRoutineValue(VMExec* vm, RValue* sp, int32_t argc, const RValue& routine) {
    ZZObjectBase* self = SelfObject(vm, sp[1]);
    if (!self) return sp;
    sp = DropCallee(sp);
    RValue result;
    vm->builtinCallTop = sp + argc;
    // The routine's declared count is not at hand: any it may read is covered.
    Builtin_Call(reinterpret_cast<TRoutine>(routine.ptr), BUILTIN_MOST_DECLARED_ARGUMENTS, result,
                 reinterpret_cast<CInstance*>(self), vm->other, argc, sp);
    g_pCurrentExec = vm;
    return PlaceResult(sp, argc, result);
}

}  // namespace

RValue* DoCallValue(VMExec* vm, RValue* sp, const VMInstruction* ins) {
    if (ins->first != VM_TYPE_VARIABLE) {
        VM_Error(vm, "DoCall :: Execution Engine type error");
        return sp;
    }
    const int32_t argc = (int32_t)VM_Immediate(ins->word);
    // The function value and the self value sit above the arguments.
    if (!ArgumentsOnStack(vm, sp, argc + 2)) return sp;
    if (sp[0].Kind() == VALUE_UNSET) {
        // Calling a name that was never set: a script can catch it.
        if (VariableListMode()) {
            JS_ThrowReferenceError("Invalid callv target");
        } else {
            VM_Error(vm, "Invalid callv target");
        }
        return sp;
    }
    // A value that is not callable runs nothing and leaves the group as it
    // was; script-object code can catch the TypeError it gives.
    if (sp[0].Kind() != VALUE_OBJECT || !sp[0].obj) {
        if (VariableListMode()) {
            JS_ThrowTypeError((VM_CalleeText(vm, ins) + " is not a function").c_str());
        } else {
            VM_Error(vm, "DoCall :: value of kind %s is not callable", KindName(sp[0]));
        }
        return sp;
    }
    ZZObjectBase* function = sp[0].obj;
    // A script can store any pointer under these names: only a loaded
    // script or a registered built-in is called.
    const RValue* script = FunctionProperty(function, CALL_SCRIPT_PROPERTY);
    if (script && script->Kind() == VALUE_PTR && Script_IsLoaded(script->ptr))
        return CallScriptValue(vm, sp, argc, function, *script);
    const RValue* routine = FunctionProperty(function, CALL_CPP_PROPERTY);
    if (routine && routine->Kind() == VALUE_PTR && IsRegisteredRoutine(routine->ptr))
        return CallRoutineValue(vm, sp, argc, *routine);
    if (VariableListMode()) {
        JS_ThrowTypeError("Invalid callv target #1");
    } else {
        VM_Error(vm, "Invalid callv target #1");
    }
    return sp;
}

void VM_MakeArgumentsObject(VMExec* vm) {
    ZZObjectBase* callee = vm->argumentsCallee;
    vm->argumentsCallee = nullptr;
    if (!callee) return;
    RValue arguments;
    JS_CreateArgumentsObject(arguments, callee, g_VMArgumentCount, g_pVMArguments, false);
    if (arguments.Kind() == VALUE_OBJECT) BindArguments(VM_Locals(vm), arguments.obj);
}

RValue* VM_Return(VMExec* vm, RValue* sp, bool hasValue) {
    RValue value;
    if (hasValue) {
        VM_CopySlot(&value, sp);
        sp->kind = VALUE_UNDEFINED;
        ++sp;
    }
    RValue* end = PopFrameInline(vm, sp);
    if (!hasValue) return end;
    RValue* slot = end - 1;
    VM_CopySlot(slot, &value);
    value.kind = VALUE_UNDEFINED;
    return slot;
}

RValue* VM_DeliverException(VMExec* vm, RValue* sp) {
    JSExceptionState& state = g_JSException;
    while (vm->depth > state.handlerDepth) sp = PopFrame(vm, sp);
    VM_FreeLoopResourcesOfCaughtTry(vm);
    if (vm->withCount > state.handlerWithCount) VM_DropWiths(vm, state.handlerWithCount);
    RValue* start = vm->stackTop - state.handlerStackFromTop;
    // The try began inside this frame's entries; anything else is malformed
    // code, and the handler then starts from the frame's floor.
    if (start > vm->floor || start < vm->stackBase + VM_STACK_MARGIN) start = vm->floor;
    if (sp < start) VM_ReleaseRange(sp, start);
    for (RValue* dead = start; dead < sp; ++dead) dead->kind = VALUE_UNDEFINED;
    sp = start - 1;
    // The stack entry takes a reference of its own: the state keeps its one.
    new (sp) RValue(state.thrown);
    state.pending = false;
    const VMInstruction* target = vm->code->code->At(state.handlerTarget);
    vm->ip = target ? target : &vm->instructions[vm->code->code->count];
    g_pCurrentExec = vm;
    return sp;
}

RValue* VM_Exit(VMExec* vm, RValue* sp) {
    RValue* end = PopFrame(vm, sp);
    PushZero(end - 1);
    return end - 1;
}

// ---- A run ----

namespace {
int32_t s_runNesting = 0;

// Value stacks of finished runs, kept for the next run: entering an event
// or a callback then costs no allocation, no page faults and no clearing of
// a fresh block. Runs with few arguments all take blocks of one size.
constexpr int32_t kPooledArguments = 16;
constexpr int32_t kPooledStackSlots = VM_STACK_BLOCK_SLOTS + kPooledArguments + VM_STACK_GUARD_SLOTS;
constexpr int32_t kStackPoolSize = 8;
RValue* s_stackPool[kStackPoolSize];
int32_t s_stacksPooled = 0;

int32_t StackSlotsFor(int32_t argc) {
    return argc <= kPooledArguments ? kPooledStackSlots : VM_STACK_BLOCK_SLOTS + argc + VM_STACK_GUARD_SLOTS;
}

RValue* TakeStack(int32_t slots) {
    if (slots == kPooledStackSlots && s_stacksPooled > 0) return s_stackPool[--s_stacksPooled];
    return (RValue*)MemAllocTagged(sizeof(RValue) * (size_t)slots, "VM_Exec", __LINE__, true);
}

// A block that grew during its run is freed rather than kept.
void GiveBackStack(RValue* block, int32_t slots) {
    if (slots == kPooledStackSlots && s_stacksPooled < kStackPoolSize) {
        s_stackPool[s_stacksPooled++] = block;
        return;
    }
    MemFree(block);
}

// Zeroes n slots with plain stores: a library clear of so few bytes costs
// more than they do.
[[gnu::always_inline]] inline void ZeroSlots(RValue* slots, int32_t n) {
#pragma GCC unroll 16
    for (int32_t i = 0; i < n; ++i) {
        slots[i].v64 = 0;
        slots[i].flags = 0;
        slots[i].kind = 0;
    }
}

// Sets every field of a new run, on its value stack: above the floor, the
// zeroed guard slots, argc slots for the arguments and one free slot at the
// top. The guard slots keep an instruction that pops more than the run
// pushed (malformed code) off the caller's arguments; the loop stops it.
// Only they and the top need clearing: every push writes its slot.
[[gnu::always_inline]] inline void StartRun(VMExec& vm, int32_t argc, CInstance* self, CInstance* other) {
    vm.inner = nullptr;
    vm.outer = nullptr;
    vm.stackSlots = StackSlotsFor(argc);
    vm.stackBase = TakeStack(vm.stackSlots);
    vm.stackTop = vm.stackBase + vm.stackSlots;
    vm.floor = vm.stackTop - 1 - argc - VM_STACK_GUARD_SLOTS;
    ZeroSlots(vm.floor, VM_STACK_GUARD_SLOTS);
    ZeroSlots(vm.stackTop - 1, 1);
    vm.locals = nullptr;
    vm.scope = nullptr;
    vm.self = self;
    vm.other = other;
    vm.code = nullptr;
    vm.instructions = nullptr;
    vm.ip = nullptr;
    vm.frames = nullptr;
    vm.withs = nullptr;
    vm.withSerial = 0;
    vm.tries = nullptr;
    vm.builtinCallTop = nullptr;
    vm.depth = 0;
    vm.frameCapacity = 0;
    vm.withCount = 0;
    vm.withCapacity = 0;
    vm.callerOwnsLocals = false;
    vm.stopped = false;
    vm.debuggerLoop = false;
    vm.argumentsCallee = nullptr;
}

// The guard slots, zeroed when the run began, hold something only after
// malformed code wrote into them: a look at their kinds passes over the
// untouched ones of every well-formed run.
[[gnu::always_inline]] inline void ReleaseGuardSlots(RValue* guard) {
    uint32_t kinds = 0;
#pragma GCC unroll 8
    for (int32_t i = 0; i < VM_STACK_GUARD_SLOTS; ++i) kinds |= guard[i].kind;
    if (kinds != 0) VM_ReleaseRange(guard, guard + VM_STACK_GUARD_SLOTS);
}

}  // namespace

bool VM_CodeNamesLocals(CCode* code) {
    if (!code || !code->code) return false;
    if (!code->code->instructions) code->code->Prepare();
    return code->code->namesLocals;
}

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals, int argc,
                RValue* args, ZZObjectBase* argumentsObject, bool runOwnsLocals, ZZObjectBase* scope,
                ZZObjectBase* argumentsCallee) {
    if (!code || !code->code || code->code->size <= 0) return;
    // A fatal error stopped the event: native code between its runs (a
    // sort's comparator, a getter) calls no more script. A new event starts
    // afresh.
    if (s_runNesting == 0) {
        g_ScriptStopRequested = false;
    } else if (g_ScriptStopRequested) {
        return;
    }
    if (g_TraceExecution) g_ReleaseConsole->Output("script = %s\n", code->name ? code->name : "");
    if (g_VMListCode) VM_ListCode(code->name, code->code, g_ReleaseConsole);
    if (argc < 0 || !args) argc = 0;

    VMExec vm;
    StartRun(vm, argc, self, other);
    // The arguments, bit for bit, just below the top; the caller keeps them.
    RValue* copied = vm.stackTop - 1 - argc;
    if (argc > 0) memcpy((void*)copied, (const void*)args, sizeof(RValue) * (size_t)argc);
    RValue* sp = vm.floor;

    const int32_t savedCount = g_VMArgumentCount;
    RValue* savedArguments = g_pVMArguments;
    g_VMArgumentCount = argc;
    g_pVMArguments = copied;

    vm.outer = g_pCurrentExec;
    if (s_runNesting >= VM_MAX_RUN_NESTING) {
        StackOverflow(vm.outer, code->name);
        if (runOwnsLocals && locals) ReleaseOwnLocals(locals);
        GiveBackStack(vm.stackBase, vm.stackSlots);
        g_VMArgumentCount = savedCount;
        g_pVMArguments = savedArguments;
        return;
    }
    ++s_runNesting;
    if (vm.outer) vm.outer->inner = &vm;
    g_pCurrentExec = &vm;
    EnterUnit(&vm, code, locals, runOwnsLocals, scope);
    if (argumentsObject) BindArguments(vm.locals, argumentsObject);
    const bool debugger = g_CodeHooks.debuggerConnected();
    vm.debuggerLoop = debugger;
    if (argumentsCallee) {
        vm.argumentsCallee = argumentsCallee;
        // The debugger's loop runs the general reads, which need the object.
        if (debugger) VM_MakeArgumentsObject(&vm);
    }

    VM_RunLoop(&vm, sp, debugger);

    // A run that stopped inside calls leaves their frames: put each caller back.
    while (vm.depth > 0) sp = PopFrame(&vm, sp);
    VM_FreeLoopResourcesOfRun(&vm);
    if (vm.tries) VM_FreeTryRecords(vm.tries);
    if (vm.withs) VM_DropWiths(&vm, 0);
    --s_runNesting;
    g_VMArgumentCount = savedCount;
    g_pVMArguments = savedArguments;
    if (result && sp < vm.floor) {
        if (!RValue::HoldsNothing(result->Kind())) FreeRValue(*result);
        memcpy((void*)result, (const void*)sp, sizeof(RValue));
        sp->kind = VALUE_UNDEFINED;
        ++sp;
    }
    if (sp < vm.floor) VM_ReleaseRange(sp, vm.floor);
    ReleaseGuardSlots(vm.floor);
    FreeOwnLocals(&vm);
    if (vm.frames) MemFree(vm.frames);
    GiveBackStack(vm.stackBase, vm.stackSlots);
    g_pCurrentExec = vm.outer;
    if (vm.outer) {
        vm.outer->inner = nullptr;
    } else {
        FlushLocalsCache();
    }
}
