#include "code/VMBuffer.h"

#include "base/MemoryManager.h"
#include "code/Code_Function.h"

VMBuffer::~VMBuffer() {
    MemFree(handlers);
    MemFree(instructionAt);
    if (ownsWords) delete[] words;
}

namespace {
int32_t InstructionLength(uint32_t word) {
    return 4 + (VM_HasOperand(word) ? VM_OperandSize(VM_FirstType(word)) : 0);
}
}  // namespace

int32_t VMBuffer::CountInstructions() const {
    int32_t count = 0;
    for (int32_t p = 0; p < size; p += InstructionLength(words[p / 4])) ++count;
    return count;
}

VMHandler VMBuffer::ChooseHandler(int32_t offset) const {
    const uint32_t word = words[offset / 4];
    const uint32_t op = VM_Opcode(word);
    const uint32_t first = VM_FirstType(word);
    const uint32_t second = VM_SecondType(word);

    if (op == VM_OP_POP && first == VM_TYPE_VARIABLE && second == VM_TYPE_VARIABLE &&
        VM_Immediate(word) == VM_SCOPE_LOCAL_IMMEDIATE && VM_HasOperand(word))
        return DoPopToLocal;
    if (op == VM_OP_CONV && VM_Variant(word) == 0 && first == VM_TYPE_INT32 && second == VM_TYPE_VARIABLE)
        return DoConvInt32ToVariable;
    // A call's function id is its operand; a call without one inside the
    // block keeps the table's handler.
    if (op == VM_OP_CALL && first == VM_TYPE_INT32 && VM_HasOperand(word) && offset + 8 <= size) {
        const int32_t id = (int32_t)words[offset / 4 + 1];
        if (id < FUNCTION_ID_SCRIPT_BASE) return DoCallBuiltin;
        // Extension ids start at 500000 itself (extension function 0).
        if (id >= FUNCTION_ID_EXTENSION_BASE || id == FUNCTION_ID_SCRIPT_EXECUTE) return DoCall;
        return DoCallScript;
    }
    return g_VMOpcodeTable[op];
}

void VMBuffer::PrepareHandlers() {
    if (handlers) return;
    const int32_t bytes = size > 0 ? size : 0;
    const int32_t count = bytes > 0 && words ? CountInstructions() : 0;
    handlers = (VMHandler*)MemAllocTagged(sizeof(VMHandler) * (size_t)(count + 1), __FILE__, __LINE__, true);
    instructionAt = (int32_t*)MemAllocTagged(sizeof(int32_t) * (size_t)(bytes / 4 + 1), __FILE__, __LINE__, true);
    int32_t n = 0;
    for (int32_t p = 0; n < count; p += InstructionLength(words[p / 4]), ++n) {
        instructionAt[p / 4] = n;
        handlers[n] = ChooseHandler(p);
    }
}
