// How the interpreter's loop dispatches: every instruction body is written
// once in VM_Loop.cpp between vmcase and vmbreak; this header turns them into
// a `switch` or into computed goto over a table of labels. Computed goto
// (GCC and Clang) is the default and the faster; define
// KORVANE_VM_SWITCH_DISPATCH to 1 for the portable switch.
#pragma once

#ifndef KORVANE_VM_SWITCH_DISPATCH
#if defined(__GNUC__)
#define KORVANE_VM_SWITCH_DISPATCH 0
#else
#define KORVANE_VM_SWITCH_DISPATCH 1
#endif
#endif

// vmredispatch runs another body for the same instruction (a fused or
// shortcut form falling back to its plain one); the loop declares
// dispatchCode for it.
#if KORVANE_VM_SWITCH_DISPATCH
#define vmdispatch(code) \
    dispatchCode = (code); \
    vm_redispatch:         \
    switch (dispatchCode)
#define vmredispatch(code)       \
    do {                         \
        dispatchCode = (code);   \
        goto vm_redispatch;      \
    } while (0)
#define vmcase(label) case label:
#define vmdefault default:
#define vmbreak break
#else
// The label table itself (VM_JumpTable.h) is included in the loop function.
#define vmdispatch(code) goto* s_vmJumpTable[code];
#define vmredispatch(code) goto* s_vmJumpTable[code]
#define vmcase(label) L_##label:
#define vmdefault L_default:
#define vmbreak                                 \
    do {                                        \
        VM_FETCH();                             \
        goto* s_vmJumpTable[VM_DISPATCH_CODE(ins)]; \
    } while (0)
#endif
