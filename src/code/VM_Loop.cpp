// The interpreter's loop: every instruction body, once. The short and hot
// bodies (constant pushes, local variables, branches, number arithmetic and
// comparisons) are written out here; the rest call the handlers of their
// own files. VM_Dispatch.h makes the cases a switch or computed goto.
#include <cstring>
#include <new>

#include "code/VM_Dispatch.h"
#include "code/VM_Internal.h"
#include "code/Function_Math.h"
#include "code/Variable_Main.h"
#include "object/ObjectBase.h"

namespace {

constexpr int32_t kLocalIdBase = 100000;

// The cell of a local variable held in the locals object's slots; null when
// the slow path must look further (no slot array, or an id outside it).
inline RValue* LocalSlot(ZZObjectBase* locals, int32_t reference) {
    const int32_t slot = (reference & (int32_t)VM_VARREF_ID_MASK) - kLocalIdBase;
    if (!locals || slot < 0 || slot >= locals->slot_count || !locals->slots) return nullptr;
    return &locals->slots[slot];
}

inline bool IsNumber(const RValue& v) { return v.kind == VALUE_REAL; }

// A 16-byte result entry holding a number.
inline void SetNumber(RValue* slot, double d) {
    slot->val = d;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

void CountBranch() {
    if ((++g_VMBranchCount & 0xFFF) == 0 && g_VMHooks.pumpMessages) g_VMHooks.pumpMessages();
}

// While the debugger is connected: its link is serviced every 20000
// instructions, at most once in half a second (the hook keeps the clock).
void PollDebugger() {
    static int32_t s_pollCounter = 0;
    if (++s_pollCounter > 20000) {
        s_pollCounter = 0;
        if (g_VMHooks.debuggerService) g_VMHooks.debuggerService();
    }
}

}  // namespace

// Malformed code can pop more than it pushed: the run stops at the first
// instruction that finds the stack below its floor.
#define VM_FETCH()                                   \
    do {                                             \
        if (sp > vm->floor) goto underflow;          \
        if (debugger) PollDebugger();                \
        ins = ip++;                                  \
        vm->current = ins;                           \
    } while (0)

// After a handler that can report: a report under error capture ends the run.
#define VM_CHECK_STOP()                              \
    do {                                             \
        if (vm->stopped) goto finished;              \
    } while (0)

// Handlers that change the running unit or position: sync ip both ways.
#define VM_CALLOUT(expr)                             \
    do {                                             \
        vm->ip = ip;                                 \
        sp = (expr);                                 \
        ip = vm->ip;                                 \
        if (vm->stopped) goto finished;              \
    } while (0)

void VM_RunLoop(VMExec* vm, RValue*& spRef, bool debugger) {
#include "code/VM_JumpTable.h"
    RValue* sp = spRef;
    const VMInstruction* ip = vm->ip;
    const VMInstruction* ins = ip;
    for (;;) {
        VM_FETCH();
        vmdispatch(ins->dispatch) {
            vmcase(VMD_PUSH_CONST) {
                sp = VM_Reserve(sp, vm, 1);
                --sp;
                sp->v64 = ins->constant;
                sp->flags = 0;
                sp->kind = ins->constantKind;
                vmbreak;
            }
            vmcase(VM_OP_PUSH_IMMEDIATE) {  // decoded as a constant push
                vmbreak;
            }
            vmcase(VM_OP_PUSH) {  // a type that pushes nothing
                vmbreak;
            }
            vmcase(VMD_PUSH_STRING) {
                sp = VM_Reserve(sp, vm, 1);
                sp = DoPushString(vm, sp, ins);
                vmbreak;
            }
            vmcase(VMD_PUSH_VARIABLE) {
                sp = VM_Reserve(sp, vm, 1);
                sp = DoPushVariable(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_PUSH_LOCAL) {
                sp = VM_Reserve(sp, vm, 1);
                RValue* cell = LocalSlot(vm->locals, ins->arg);
                if (cell && cell->kind != VALUE_UNSET) {
                    --sp;
                    new (sp) RValue(*cell);
                } else {
                    sp = DoPushLocal(vm, sp, ins);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_PUSH_GLOBAL) {
                sp = VM_Reserve(sp, vm, 1);
                sp = DoPushGlobal(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_PUSH_BUILTIN) {
                sp = VM_Reserve(sp, vm, 1);
                sp = DoPushBuiltin(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_POP_LOCAL) {
                const uint32_t reference = (uint32_t)ins->arg;
                RValue* cell = (reference & VM_VARREF_NO_INDEX) && (reference & VM_VARREF_SCOPE_IMMEDIATE)
                                   ? LocalSlot(vm->locals, ins->arg)
                                   : nullptr;
                if (cell && RValue::IsPlainData(cell->Kind()) && sp->Kind() != VALUE_ARRAY) {
                    // The cell takes over the entry's reference.
                    memcpy((void*)cell, (const void*)sp, sizeof(RValue));
                    ++sp;
                } else {
                    sp = DoPopToLocal(vm, sp, ins);
                }
                vmbreak;
            }
            vmcase(VM_OP_POP) {
                sp = DoPop(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_DUP) {
                vm->ip = ip;
                sp = DoDup(vm, sp, ins);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VMD_CONV_INT32_TO_VARIABLE) {
                SetNumber(sp, (double)sp->v32);
                vmbreak;
            }
            vmcase(VM_OP_CONV) {
                sp = DoConv(vm, sp, ins->word);
                VM_CHECK_STOP();
                vmbreak;
            }
            vmcase(VM_OP_ADD) {
                if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                    IsNumber(sp[1]) && ins->variant == 0) {
                    sp[1].val += sp[0].val;
                    ++sp;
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
                if (ins->first == VM_TYPE_VARIABLE && ins->second == VM_TYPE_VARIABLE && IsNumber(sp[0]) &&
                    IsNumber(sp[1]) && ins->variant >= 1 && ins->variant <= 6) {
                    const bool answer = VM_CompareDifference(ins->variant, sp[1].val - sp[0].val, g_MathEpsilon);
                    ++sp;
                    sp->v64 = answer ? 1 : 0;
                    sp->flags = 0;
                    sp->kind = VALUE_BOOL;
                } else {
                    sp = DoSet(vm, sp, ins->word);
                    VM_CHECK_STOP();
                }
                vmbreak;
            }
            vmcase(VM_OP_B) {
                CountBranch();
                ip = vm->instructions + ins->arg;
                vmbreak;
            }
            vmcase(VM_OP_BT) {
                CountBranch();
                const bool taken = sp->v32 != 0;
                ++sp;
                if (taken) ip = vm->instructions + ins->arg;
                vmbreak;
            }
            vmcase(VM_OP_BF) {
                CountBranch();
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
                        sp = VM_Reserve(sp, vm, 1);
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
underflow:
    VM_Error(vm, "Malformed code: instruction at 0x%08x pops more than the stack holds", (unsigned)ins->pc);
finished:
    vm->ip = ip;
    spRef = sp;
}
