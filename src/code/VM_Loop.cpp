// The interpreter's loop: every instruction body, once. The short and hot
// bodies (constant pushes, local variables, branches, number arithmetic and
// comparisons) are written out here; the rest call the handlers of their
// own files. VM_Dispatch.h makes the cases a switch or computed goto.
#include <cstring>
#include <new>

#include "base/Error.h"
#include "base/LayerHooks.h"
#include "base/RunFlags.h"
#include "code/CodeHooks.h"
#include "code/VM_Dispatch.h"
#include "code/VM_Internal.h"
#include "code/Function_Math.h"
#include "code/GlobalInit.h"
#include "code/InstanceTargets.h"
#include "code/ObjectBase.h"
#include "code/VM_Arguments.h"
#include "code/VM_Debug.h"
#include "code/VM_Exception.h"
#include "host/Environment.h"

namespace {

// The running unit's local slots, kept in registers: null and 0 when the
// locals object has no slot array (the slow path looks further).
struct LocalSlots {
    RValue* slots;
    int64_t count;
    void Load(const ZZObjectBase* locals) {
        slots = locals && locals->slots ? locals->slots : nullptr;
        count = slots ? locals->slot_count : 0;
    }
    RValue* At(int64_t slot) const { return (uint64_t)slot < (uint64_t)count ? &slots[slot] : nullptr; }
};

inline bool IsNumber(const RValue& v) { return v.kind == VALUE_REAL; }

// A 16-byte result entry holding a number.
inline void SetNumber(RValue* slot, double d) {
    slot->val = d;
    VM_SetTag(slot, VALUE_REAL);
}

// The cell of the instance variable a self-variable form names; null when
// self keeps its variables in a named list (the general forms look there).
[[gnu::always_inline]] inline RValue* SelfCell(VMExec* vm, int64_t slot) {
    ZZObjectBase* object = vm->self ? ObjectBaseOf(vm->self) : nullptr;
    if (!object || (object->slot_count <= 0 && object->variable_list)) return nullptr;
    return object->GetVarRef((int)slot);
}

// The element at index of self's variable in slot. Null unless the variable
// holds an array with that element (and, to write, an array the cell may
// change in place); the cell claims an unowned array as the general forms do.
[[gnu::always_inline]] inline RValue* SelfArrayElement(VMExec* vm, int64_t slot, int32_t index, bool write) {
    if (index < 0) return nullptr;
    RValue* cell = SelfCell(vm, slot);
    if (!cell || cell->kind != VALUE_ARRAY || !cell->arr) return nullptr;
    RefDynamicArray* array = cell->arr;
    if (write && array->owner != cell && array->refcount != 1) return nullptr;
    if (!array->owner) array->owner = cell;
    // Most arrays have one row.
    int32_t row = 0;
    int32_t column = index;
    if (index >= ARRAY_ROW_STRIDE) {
        row = index / ARRAY_ROW_STRIDE;
        column = index % ARRAY_ROW_STRIDE;
    }
    if (row >= array->rowCount || column >= array->rows[row].length) return nullptr;
    return &array->rows[row].items[column];
}

// The element an element form names: the index on top of the stack, self
// below it when the scope was pushed.
[[gnu::always_inline]] inline RValue* SelfElement(VMExec* vm, const VMInstruction* ins, const RValue* sp, bool write) {
    if (ins->constantKind == 2 && sp[1].v32 != INSTANCE_TARGET_SELF) return nullptr;
    return SelfArrayElement(vm, ins->constant, sp[0].v32, write);
}

// The index a fused element form reads from a local, as conv.v.i makes it
// of a number in the int32 range; false for anything else.
inline bool LocalIndex(const RValue* local, int32_t& index) {
    if (!local || local->kind != VALUE_REAL || !(local->val > -2147483649.0 && local->val < 2147483648.0))
        return false;
    index = (int32_t)local->val;
    return true;
}

// The cell of a global, as the general forms find it; null when the global
// object keeps its variables in a named list.
[[gnu::always_inline]] inline RValue* GlobalCell(int64_t slot) {
    ZZObjectBase* global = g_pGlobalObject;
    if (!global || (global->slot_count <= 0 && global->variable_list)) return nullptr;
    return global->GetVarRef((int)slot);
}

// An addition of two string entries, as the plain form computes it.
inline bool IsStringSum(const VMInstruction* ins, const RValue* sp) {
    const auto stringType = [](uint8_t type) { return type == VM_TYPE_VARIABLE || type == VM_TYPE_STRING; };
    return ins->variant == 0 && stringType(ins->first) && stringType(ins->second) && sp[0].kind == VALUE_STRING &&
           sp[1].kind == VALUE_STRING;
}

// The cell a whole-variable store writes the top entry into, when it is one
// the fast forms reach (a local, an instance variable of self, a global).
inline RValue* StoreCell(VMExec* vm, const LocalSlots& locals, const VMInstruction* store) {
    switch (store->dispatch) {
        case VMD_POP_LOCAL: return locals.At(store->constant);
        case VMD_POP_SELF_VARIABLE: return SelfCell(vm, store->constant);
        case VMD_POP_GLOBAL_SLOT: return GlobalCell(store->constant);
        default: return nullptr;
    }
}

// Whether the Arguments object of the running call holds its arguments as
// the call got them: the call left it unmade, or bound one into local 0 (a
// unit whose element reads fuse never writes that local nor an argument).
[[gnu::always_inline]] inline bool ArgumentsAreTheCalls(const VMExec* vm, const LocalSlots& locals) {
    if (vm->argumentsCallee) return true;
    const RValue* bound = locals.At(0);
    return bound && bound->kind == VALUE_OBJECT && bound->obj;
}

// True when the process was asked to stop, or its window was closed: a game
// in an endless loop ends.
inline bool CountBranch() {
    if ((++g_VMBranchCount & 0xFFF) != 0) return false;
    g_BaseHooks.pumpMessages();
    return Host_StopSignal() != 0 || g_WindowCloseRequested;
}

// While the debugger is connected: its link is serviced every 20000
// instructions, at most once in half a second (the hook keeps the clock).
void PollDebugger() {
    static int32_t s_pollCounter = 0;
    if (++s_pollCounter > 20000) {
        s_pollCounter = 0;
        g_CodeHooks.debuggerService();
    }
}

// The debugger loop before each instruction: the run's position is kept
// where the link reads it, and the game stops at breakpoints and step ends.
void DebuggerBeforeInstruction(VMExec* vm, const VMInstruction* ip) {
    vm->ip = ip;
    PollDebugger();
    VM_DebuggerCheck(vm, ip);
}

}  // namespace

// Malformed code can pop more than it pushed: the run stops at the first
// instruction that finds the stack below its floor.
#define VM_FETCH()                                   \
    do {                                             \
        if (sp > floor) goto underflow;              \
        if (kDebugger) {                             \
            DebuggerBeforeInstruction(vm, ip);       \
            VM_SYNC();                               \
        }                                            \
        ins = ip++;                                  \
    } while (0)

// The debugger loop runs every instruction by its own body, so a breakpoint
// or step end inside a fused run is met.
#define VM_DISPATCH_CODE(ins) (kDebugger ? (ins)->plain : (ins)->dispatch)

// What the loop keeps in registers, reloaded after anything that can move
// the stack or switch the running unit.
#define VM_SYNC()                                    \
    do {                                             \
        floor = vm->floor;                           \
        stackLow = vm->stackBase + VM_STACK_MARGIN;  \
        locals.Load(vm->locals);                     \
    } while (0)

// Room for one more entry.
#define VM_RESERVE_ONE()                             \
    do {                                             \
        if (sp <= stackLow) {                        \
            sp = VM_EnsureStack(sp, vm, 1);          \
            VM_SYNC();                               \
        }                                            \
    } while (0)

// After a handler that can report or run native code: a report under error
// capture ends the run, and a thrown script exception goes to its handler.
#define VM_CHECK_STOP()                              \
    do {                                             \
        if (vm->stopped || g_ScriptStopRequested) goto finished; \
        if (g_JSException.pending) goto exception;   \
    } while (0)

// Handlers that change the running unit or position: sync ip both ways.
#define VM_CALLOUT(expr)                             \
    do {                                             \
        vm->ip = ip;                                 \
        sp = (expr);                                 \
        ip = vm->ip;                                 \
        VM_SYNC();                                   \
        if (vm->stopped || g_ScriptStopRequested) goto finished; \
        if (g_JSException.pending) goto exception;   \
    } while (0)

// The fused bodies, one per operator or comparison (see VMBuffer.h).
// Push a local, push an int32, the operator.
#define VM_FUSED_LOCAL_INT_OP(code, OP)                                            \
    vmcase(code) {                                                                 \
        const RValue* cell = locals.At(ins->constant);                             \
        if (cell && cell->kind == VALUE_REAL) {                                    \
            VM_RESERVE_ONE();                                                      \
            --sp;                                                                  \
            SetNumber(sp, cell->val OP(double)(int32_t) ins[1].constant);          \
            ip = ins + 3;                                                          \
            vmbreak;                                                               \
        }                                                                          \
        vmredispatch(ins->plain);                                                  \
    }

// The same, stored into a local.
#define VM_FUSED_LOCAL_INT_OP_STORE(code, OP)                                      \
    vmcase(code) {                                                                 \
        const RValue* cell = locals.At(ins->constant);                             \
        RValue* store = locals.At(ins[3].constant);                                \
        if (cell && cell->kind == VALUE_REAL && store && RValue::IsPlainData(store->kind)) { \
            SetNumber(store, cell->val OP(double)(int32_t) ins[1].constant);       \
            ip = ins + 4;                                                          \
            vmbreak;                                                               \
        }                                                                          \
        vmredispatch(ins->plain);                                                  \
    }

// The operator on the two top entries, stored into a local.
#define VM_FUSED_OP_STORE_LOCAL(code, OP)                                          \
    vmcase(code) {                                                                 \
        RValue* store = locals.At(ins[1].constant);                                \
        const bool rightNumber = ins->first == VM_TYPE_INT32 || IsNumber(sp[0]);   \
        if (rightNumber && IsNumber(sp[1]) && store && RValue::IsPlainData(store->kind)) { \
            const double right = ins->first == VM_TYPE_INT32 ? (double)sp[0].v32 : sp[0].val; \
            SetNumber(store, sp[1].val OP right);                                  \
            sp += 2;                                                               \
            ip = ins + 2;                                                          \
            vmbreak;                                                               \
        }                                                                          \
        vmredispatch(ins->plain);                                                  \
    }

// Push a local, push an int32, compare, bt/bf; and the b that lands on it,
// which counts its own branch and enters the comparison as if fetched.
#define VM_FUSED_COMPARE_BRANCH(NAME, variant)                                     \
    vmcase(VMD_B_TO_LOCAL_INT_##NAME) {                                            \
        if (CountBranch()) goto finished;                                          \
        ins = vm->instructions + ins->arg;                                         \
        ip = ins + 1;                                                              \
        if (kDebugger) PollDebugger();                                             \
        goto compare_##NAME;                                                       \
    }                                                                              \
    vmcase(VMD_FUSED_LOCAL_INT_##NAME##_BRANCH) {                                  \
    compare_##NAME:                                                                \
        const RValue* cell = locals.At(ins->constant);                             \
        if (cell && cell->kind == VALUE_REAL) {                                    \
            const bool answer = VM_CompareDifference(                              \
                variant, cell->val - (double)(int32_t)ins[1].constant, g_MathEpsilon); \
            if (CountBranch()) goto finished;                                      \
            ip = answer == (ins[3].plain == VM_OP_BT) ? vm->instructions + ins[3].arg : ins + 4; \
            vmbreak;                                                               \
        }                                                                          \
        vmredispatch(ins->plain);                                                  \
    }

namespace {

// Each loop starts on a cache line, so where the other loop or any other
// code lands does not move the hot bodies across line boundaries.
template <bool kDebugger>
__attribute__((aligned(64))) void RunLoop(VMExec* vm, RValue*& spRef) {
#include "code/VM_JumpTable.h"
    RValue* sp = spRef;
    const RValue* floor;
    const RValue* stackLow;
    LocalSlots locals;
    VM_SYNC();
    const VMInstruction* ip = vm->ip;
    const VMInstruction* ins = ip;
    [[maybe_unused]] uint8_t dispatchCode;
    for (;;) {
    next:
        VM_FETCH();
        vmdispatch(VM_DISPATCH_CODE(ins)) {
            vmcase(VMD_PUSH_CONST) {
                VM_RESERVE_ONE();
                --sp;
                sp->v64 = ins->constant;
                VM_SetTag(sp, ins->constantKind);
                vmbreak;
            }
            vmcase(VM_OP_PUSH_IMMEDIATE) {  // decoded as a constant push
                vmbreak;
            }
            vmcase(VM_OP_PUSH) {  // a type that pushes nothing
                vmbreak;
            }
            vmcase(VMD_PUSH_STRING) {
                VM_RESERVE_ONE();
                sp = DoPushString(vm, sp, ins);
                vmbreak;
            }
            vmcase(VMD_PUSH_VARIABLE) {
                VM_RESERVE_ONE();
                sp = DoPushVariable(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_PUSH_LOCAL_SLOT) {
                RValue* cell = locals.At(ins->constant);
                if (cell && RValue::IsPlainData(cell->kind)) {
                    VM_RESERVE_ONE();
                    --sp;
                    VM_CopySlot(sp, cell);
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_SELF_VARIABLE) {
                if (const RValue* cell = SelfCell(vm, ins->constant); cell && RValue::IsPlainData(cell->kind)) {
                    VM_RESERVE_ONE();
                    --sp;
                    VM_CopySlot(sp, cell);
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_POP_SELF_VARIABLE) {
                if (RValue::IsPlainData(sp->kind)) {
                    if (RValue* cell = SelfCell(vm, ins->constant); cell && RValue::IsPlainData(cell->kind)) {
                        VM_CopySlot(cell, sp);
                        ++sp;
                        vmbreak;
                    }
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_POP_SELF_NUMBER) {
                // What the general pop stores: the number as a real, without flags.
                if (RValue* cell = SelfCell(vm, ins->constant); cell && RValue::IsPlainData(cell->kind)) {
                    cell->val = ins->second == VM_TYPE_INT32 ? (double)sp->v32 : sp->val;
                    cell->flags = 0;
                    cell->kind = VALUE_REAL;
                    ++sp;
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_SELF_ELEMENT) {
                if (const RValue* element = SelfElement(vm, ins, sp, false);
                    element && RValue::IsPlainData(element->kind)) {
                    // The value takes the deepest operand entry.
                    sp += ins->constantKind - 1;
                    VM_CopySlot(sp, element);
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_POP_SELF_ELEMENT) {
                RValue* value = sp + ins->constantKind;
                if (RValue::IsPlainData(value->kind)) {
                    if (RValue* element = SelfElement(vm, ins, sp, true);
                        element && RValue::HoldsNothing(element->Kind())) {
                        VM_CopySlot(element, value);
                        sp = value + 1;
                        vmbreak;
                    }
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_SELF_ELEMENT_AT_LOCAL) {
                // The local read, conv.v.i and the element read; a pushed
                // scope is on top until the element takes its entry.
                const VMInstruction* form = ins + 2;
                int32_t index;
                if (LocalIndex(locals.At(ins->constant), index) &&
                    (form->constantKind == 1 || (sp < floor && sp[0].v32 == INSTANCE_TARGET_SELF))) {
                    if (const RValue* element = SelfArrayElement(vm, form->constant, index, false);
                        element && RValue::IsPlainData(element->kind)) {
                        if (form->constantKind == 1) {
                            VM_RESERVE_ONE();
                            --sp;
                        }
                        VM_CopySlot(sp, element);
                        ip = ins + 3;
                        vmbreak;
                    }
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_POP_SELF_ELEMENT_AT_LOCAL) {
                // The local read, conv.v.i and the element store: the value
                // on top, below a pushed scope.
                const VMInstruction* form = ins + 2;
                RValue* value = sp + (form->constantKind - 1);
                int32_t index;
                if (value < floor && RValue::IsPlainData(value->kind) && LocalIndex(locals.At(ins->constant), index) &&
                    (form->constantKind == 1 || sp[0].v32 == INSTANCE_TARGET_SELF)) {
                    if (RValue* element = SelfArrayElement(vm, form->constant, index, true);
                        element && RValue::HoldsNothing(element->Kind())) {
                        VM_CopySlot(element, value);
                        sp = value + 1;
                        ip = ins + 3;
                        vmbreak;
                    }
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_GLOBAL_SLOT) {
                if (const RValue* cell = GlobalCell(ins->constant); cell && RValue::IsPlainData(cell->kind)) {
                    VM_RESERVE_ONE();
                    --sp;
                    VM_CopySlot(sp, cell);
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_POP_GLOBAL_SLOT) {
                if (RValue::IsPlainData(sp->kind)) {
                    if (RValue* cell = GlobalCell(ins->constant); cell && RValue::IsPlainData(cell->kind)) {
                        // The cell keeps its own flags, as every global store does.
                        cell->v64 = sp->v64;
                        cell->kind = sp->kind;
                        ++sp;
                        vmbreak;
                    }
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_ARGUMENT) {
                const int32_t n = (int32_t)ins->constant;
                if (n == VM_ARGUMENT_COUNT) {
                    VM_RESERVE_ONE();
                    --sp;
                    SetNumber(sp, (double)g_VMArgumentCount);
                    vmbreak;
                }
                if (n < g_VMArgumentCount && g_pVMArguments && RValue::IsPlainData(g_pVMArguments[n].kind)) {
                    VM_RESERVE_ONE();
                    --sp;
                    VM_CopySlot(sp, &g_pVMArguments[n]);
                    vmbreak;
                }
                vmredispatch(ins->plain);
            }
            vmcase(VMD_PUSH_ARGUMENTS_ELEMENT) {
                // The unit reads its Arguments object only so: while that
                // object is the call's (bound, or left unmade by the run),
                // element k is the call's argument k.
                const int32_t k = ins->arg;
                if (k < g_VMArgumentCount && RValue::IsPlainData(g_pVMArguments[k].kind) &&
                    ArgumentsAreTheCalls(vm, locals)) {
                    VM_RESERVE_ONE();
                    --sp;
                    VM_CopySlot(sp, &g_pVMArguments[k]);
                    ip = ins + ins->variant;
                    vmbreak;
                }
                // Any other read goes the general way, through the object.
                if (vm->argumentsCallee) {
                    VM_MakeArgumentsObject(vm);
                    VM_SYNC();
                }
                vmredispatch(ins->plain);
            }
            vmcase(VM_OP_PUSH_LOCAL) {
                VM_RESERVE_ONE();
                sp = DoPushLocal(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            VM_FUSED_LOCAL_INT_OP(VMD_FUSED_LOCAL_INT_ADD, +)
            VM_FUSED_LOCAL_INT_OP(VMD_FUSED_LOCAL_INT_SUB, -)
            VM_FUSED_LOCAL_INT_OP(VMD_FUSED_LOCAL_INT_MUL, *)
            VM_FUSED_LOCAL_INT_OP_STORE(VMD_FUSED_LOCAL_INT_ADD_STORE, +)
            VM_FUSED_LOCAL_INT_OP_STORE(VMD_FUSED_LOCAL_INT_SUB_STORE, -)
            VM_FUSED_LOCAL_INT_OP_STORE(VMD_FUSED_LOCAL_INT_MUL_STORE, *)
            VM_FUSED_OP_STORE_LOCAL(VMD_FUSED_ADD_STORE_LOCAL, +)
            VM_FUSED_OP_STORE_LOCAL(VMD_FUSED_SUB_STORE_LOCAL, -)
            VM_FUSED_OP_STORE_LOCAL(VMD_FUSED_MUL_STORE_LOCAL, *)
            VM_FUSED_COMPARE_BRANCH(LT, 1)
            VM_FUSED_COMPARE_BRANCH(LE, 2)
            VM_FUSED_COMPARE_BRANCH(EQ, 3)
            VM_FUSED_COMPARE_BRANCH(NE, 4)
            VM_FUSED_COMPARE_BRANCH(GE, 5)
            VM_FUSED_COMPARE_BRANCH(GT, 6)
            vmcase(VM_OP_PUSH_GLOBAL) {
                VM_RESERVE_ONE();
                sp = DoPushGlobal(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_PUSH_BUILTIN) {
                VM_RESERVE_ONE();
                sp = DoPushBuiltin(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_POP_LOCAL) {
                RValue* cell = locals.At(ins->constant);
                // A cell that holds nothing to release (a local not yet set
                // among them) is overwritten as it is.
                if (cell && RValue::HoldsNothing(cell->Kind()) && sp->Kind() != VALUE_ARRAY) {
                    // The cell takes over the entry's reference.
                    VM_CopySlot(cell, sp);
                    ++sp;
                } else {
                    sp = DoPopToLocal(vm, sp, ins);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_POP) {
                sp = DoPop(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_DUP) {
                sp = DoDup(vm, sp, ins);
                VM_SYNC();
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_CONV_INT32_TO_VARIABLE) {
                SetNumber(sp, (double)sp->v32);
                vmbreak;
            }
            vmcase(VMD_CONV_VARIABLE_TO_INT32) {
                if (sp->kind == VALUE_REAL) {
                    // In range, truncation is the plain conversion.
                    const double d = sp->val;
                    const int32_t i = d > -2147483649.0 && d < 2147483648.0 ? (int32_t)d : TruncToInt32(d);
                    sp->v64 = (uint32_t)i;
                    VM_SetTag(sp, VALUE_INT32);
                    vmbreak;
                }
                vmredispatch(VM_OP_CONV);  // the decoder's own form: plain names this one
            }
            vmcase(VM_OP_CONV) {
                if (ins->first == VM_TYPE_DOUBLE && ins->second == VM_TYPE_VARIABLE && ins->variant == 0) {
                    // The double becomes a number entry as it is.
                    VM_SetTag(sp, VALUE_REAL);
                    vmbreak;
                }
                sp = DoConv(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_ADD) {
                if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                    IsNumber(sp[1]) && ins->variant == 0) {
                    sp[1].val += sp[0].val;
                    ++sp;
                } else if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                           IsNumber(sp[1]) && ins->variant <= 2) {
                    // The script-object form on two numbers: the same number, no flags.
                    SetNumber(&sp[1], sp[1].val + sp[0].val);
                    ++sp;
                } else if (ins->first == VM_TYPE_INT32 && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[1]) &&
                           ins->variant == 0) {
                    sp[1].val += (double)sp[0].v32;
                    ++sp;
                } else if (RValue* sum = !kDebugger && IsStringSum(ins, sp) ? VM_AppendInPlace(sp, StoreCell(vm, locals, ins + 1)) : nullptr) {
                    sp = sum;
                } else {
                    sp = DoAdd(vm, sp, ins->word);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_SUB) {
                if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                    IsNumber(sp[1]) && ins->variant == 0) {
                    sp[1].val -= sp[0].val;
                    ++sp;
                } else if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                           IsNumber(sp[1]) && ins->variant <= 1) {
                    // The script-object form on two numbers: the same number, no flags.
                    SetNumber(&sp[1], sp[1].val - sp[0].val);
                    ++sp;
                } else if (ins->first == VM_TYPE_INT32 && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[1]) &&
                           ins->variant == 0) {
                    sp[1].val -= (double)sp[0].v32;
                    ++sp;
                } else {
                    sp = DoSub(vm, sp, ins->word);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_MUL) {
                if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                    IsNumber(sp[1]) && ins->variant == 0) {
                    sp[1].val *= sp[0].val;
                    ++sp;
                } else if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                           IsNumber(sp[1]) && ins->variant <= 1) {
                    // The script-object form on two numbers: the same number, no flags.
                    SetNumber(&sp[1], sp[1].val * sp[0].val);
                    ++sp;
                } else if (ins->first == VM_TYPE_INT32 && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[1]) &&
                           ins->variant == 0) {
                    sp[1].val *= (double)sp[0].v32;
                    ++sp;
                } else {
                    sp = DoMul(vm, sp, ins->word);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_DIV) {
                sp = DoDiv(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_REM) {
                sp = DoRem(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_MOD) {
                sp = DoMod(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_AND) {
                sp = DoAnd(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_OR) {
                sp = DoOr(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_XOR) {
                sp = DoXor(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_NEG) {
                sp = DoNeg(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_NOT) {
                sp = DoNot(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_SHL) {
                sp = DoShl(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_SHR) {
                sp = DoShr(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_SET) {
                const bool numbers = ins->first == VM_TYPE_VARIABLE ? IsNumber(sp[0]) : ins->first == VM_TYPE_INT32;
                if (ins->second == VM_TYPE_VARIABLE && IsNumber(sp[1]) && numbers && ins->variant >= 1 &&
                    ins->variant <= 6) {
                    const double right = ins->first == VM_TYPE_VARIABLE ? sp[0].val : (double)sp[0].v32;
                    const bool answer = VM_CompareDifference(ins->variant, sp[1].val - right, g_MathEpsilon);
                    ++sp;
                    sp->v64 = answer ? 1 : 0;
                    VM_SetTag(sp, VALUE_BOOL);
                } else {
                    sp = DoSet(vm, sp, ins->word);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_B) {
                if (CountBranch()) goto finished;
                ip = vm->instructions + ins->arg;
                vmbreak;
            }
            vmcase(VM_OP_BT) {
                if (CountBranch()) goto finished;
                const bool taken = sp->v32 != 0;
                ++sp;
                if (taken) ip = vm->instructions + ins->arg;
                vmbreak;
            }
            vmcase(VM_OP_BF) {
                if (CountBranch()) goto finished;
                const bool taken = sp->v32 == 0;
                ++sp;
                if (taken) ip = vm->instructions + ins->arg;
                vmbreak;
            }
            vmcase(VMD_CALL_BUILTIN) {
                VM_CALLOUT(VM_CallBuiltin(vm, sp, ins->arg, (int32_t)VM_Immediate(ins->word)));
                vmbreak;
            }
            vmcase(VMD_CALL_SCRIPT) {
                VM_CALLOUT(VM_CallScript(vm, sp, ins->arg - 100000, (int32_t)VM_Immediate(ins->word)));
                vmbreak;
            }
            vmcase(VM_OP_CALL) {
                if (ins->first == VM_TYPE_INT32 && VM_HasOperand(ins->word)) {
                    VM_CALLOUT(VM_CallById(vm, sp, ins->arg, (int32_t)VM_Immediate(ins->word)));
                } else {
                    VM_CALLOUT(DoCallValue(vm, sp, ins));
                }
                vmbreak;
            }
            vmcase(VM_OP_PUSHENV) {
                VM_CALLOUT(DoPushEnv(vm, sp, ins));
                vmbreak;
            }
            vmcase(VM_OP_POPENV) {
                VM_CALLOUT(DoPopEnv(vm, sp, ins));
                vmbreak;
            }
            vmcase(VM_OP_RET) {
                if (vm->depth == 0) {
                    if (ins->first == VM_TYPE_EXTRA) {
                        VM_RESERVE_ONE();
                        --sp;
                        new (sp) RValue();
                    }
                    goto finished;
                }
                VM_CALLOUT(VM_Return(vm, sp, ins->first <= VM_TYPE_STRING || ins->first == VM_TYPE_EXTRA));
                vmbreak;
            }
            vmcase(VM_OP_EXIT) {
                if (vm->depth == 0) goto finished;
                VM_CALLOUT(VM_Exit(vm, sp));
                vmbreak;
            }
            vmcase(VM_OP_POPZ) {
                sp = DoPopNull(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_BREAK) {
                sp = DoBreak(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_BAD_BRANCH) {
                VM_Error(vm, "Malformed code: branch at 0x%08x leaves the code", (unsigned)ins->pc);
                goto finished;
            }
            vmcase(VMD_TRUNCATED) {
                VM_Error(vm, "Malformed code: instruction at 0x%08x runs past the end", (unsigned)ins->pc);
                goto finished;
            }
            vmcase(VMD_END) {
                // A called unit that runs off its end returns 0 to its caller.
                if (vm->depth == 0) goto finished;
                VM_CALLOUT(VM_Exit(vm, sp));
                vmbreak;
            }
#if KORVANE_VM_SWITCH_DISPATCH
            vmdefault {
                vmbreak;
            }
#endif
        }
    }
    goto finished;
exception:
    // Another run holds the handler: this one ends, and the native code that
    // started it returns in turn.
    if (g_JSException.handlerRun != vm) goto finished;
    vm->ip = ip;
    sp = VM_DeliverException(vm, sp);
    ip = vm->ip;
    VM_SYNC();
    goto next;
underflow:
    VM_Error(vm, "Malformed code: instruction at 0x%08x pops more than the stack holds", (unsigned)ins->pc);
finished:
    vm->ip = ip;
    spRef = sp;
}

}  // namespace

void VM_RunLoop(VMExec* vm, RValue*& sp, bool debugger) {
    if (debugger) {
        RunLoop<true>(vm, sp);
    } else {
        RunLoop<false>(vm, sp);
    }
}
