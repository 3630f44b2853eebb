// The computed-goto table: one label per dispatch code, in code order.
// Included inside the loop function of VM_Loop.cpp.
#if !KORVANE_VM_SWITCH_DISPATCH
static const void* const s_vmJumpTable[VMD_COUNT] = {
    &&L_VM_OP_PUSH,          &&L_VM_OP_PUSH_LOCAL, &&L_VM_OP_PUSH_GLOBAL, &&L_VM_OP_PUSH_BUILTIN,
    &&L_VM_OP_PUSH_IMMEDIATE, &&L_VM_OP_POP,       &&L_VM_OP_DUP,         &&L_VM_OP_CONV,
    &&L_VM_OP_MUL,           &&L_VM_OP_DIV,        &&L_VM_OP_REM,         &&L_VM_OP_MOD,
    &&L_VM_OP_ADD,           &&L_VM_OP_SUB,        &&L_VM_OP_AND,         &&L_VM_OP_OR,
    &&L_VM_OP_XOR,           &&L_VM_OP_NEG,        &&L_VM_OP_NOT,         &&L_VM_OP_SHL,
    &&L_VM_OP_SHR,           &&L_VM_OP_SET,        &&L_VM_OP_B,           &&L_VM_OP_BT,
    &&L_VM_OP_BF,            &&L_VM_OP_CALL,       &&L_VM_OP_PUSHENV,     &&L_VM_OP_POPENV,
    &&L_VM_OP_RET,           &&L_VM_OP_EXIT,       &&L_VM_OP_POPZ,        &&L_VM_OP_BREAK,
    &&L_VMD_PUSH_CONST,      &&L_VMD_PUSH_STRING,  &&L_VMD_PUSH_VARIABLE, &&L_VMD_POP_LOCAL,
    &&L_VMD_CONV_INT32_TO_VARIABLE, &&L_VMD_CALL_BUILTIN, &&L_VMD_CALL_SCRIPT, &&L_VMD_PUSH_LOCAL_SLOT,
    &&L_VMD_CONV_VARIABLE_TO_INT32, &&L_VMD_PUSH_SELF_VARIABLE, &&L_VMD_POP_SELF_VARIABLE,
    &&L_VMD_PUSH_ARGUMENT,     &&L_VMD_PUSH_SELF_ELEMENT, &&L_VMD_POP_SELF_ELEMENT,
    &&L_VMD_FUSED_LOCAL_INT_ADD, &&L_VMD_FUSED_LOCAL_INT_SUB, &&L_VMD_FUSED_LOCAL_INT_MUL,
    &&L_VMD_FUSED_LOCAL_INT_ADD_STORE, &&L_VMD_FUSED_LOCAL_INT_SUB_STORE, &&L_VMD_FUSED_LOCAL_INT_MUL_STORE,
    &&L_VMD_FUSED_ADD_STORE_LOCAL, &&L_VMD_FUSED_SUB_STORE_LOCAL, &&L_VMD_FUSED_MUL_STORE_LOCAL,
    &&L_VMD_FUSED_LOCAL_INT_LT_BRANCH, &&L_VMD_FUSED_LOCAL_INT_LE_BRANCH, &&L_VMD_FUSED_LOCAL_INT_EQ_BRANCH,
    &&L_VMD_FUSED_LOCAL_INT_NE_BRANCH, &&L_VMD_FUSED_LOCAL_INT_GE_BRANCH, &&L_VMD_FUSED_LOCAL_INT_GT_BRANCH,
    &&L_VMD_B_TO_LOCAL_INT_LT, &&L_VMD_B_TO_LOCAL_INT_LE, &&L_VMD_B_TO_LOCAL_INT_EQ,
    &&L_VMD_B_TO_LOCAL_INT_NE, &&L_VMD_B_TO_LOCAL_INT_GE, &&L_VMD_B_TO_LOCAL_INT_GT,
    &&L_VMD_BAD_BRANCH,
    &&L_VMD_TRUNCATED,       &&L_VMD_END,
};
// The loop uses a dispatch code directly as the index into this table, so a label's position is
// what ties a code to its body. The count alone says nothing about order: with two labels of the
// list swapped it stays the same, yet each of the two codes would run the other's body. A code
// added in the middle shifts the codes after it, so its label has to go in at the same place.
// Label addresses belong to one function, which is why the table sits inside the loop: the
// debugger and the plain instantiation each get their own.
static_assert(sizeof(s_vmJumpTable) / sizeof(s_vmJumpTable[0]) == VMD_COUNT, "one label per dispatch code");
#endif
