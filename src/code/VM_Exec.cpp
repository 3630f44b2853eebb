#include "code/VM_Exec.h"

bool g_VMRuntimeError = false;

int32_t VM_OperandSize(uint32_t type) {
    static constexpr int32_t kSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

int32_t VM_TypeSize(uint32_t type) {
    switch (type) {
        case 0:
        case 3: return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6: return 4;
        default: return 0;
    }
}

// The interpreter's handlers are not in place yet: bytecode runs nothing.
VMHandler g_VMOpcodeTable[VM_OPCODE_COUNT] = {};

uint8_t* DoPopToLocal(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm) { return sp; }
uint8_t* DoConvInt32ToVariable(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm) { return sp; }
uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm) { return sp; }
uint8_t* DoCallBuiltin(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm) { return sp; }
uint8_t* DoCallScript(uint32_t word, uint8_t* sp, const uint32_t* operand, VMExec* vm) { return sp; }

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, ZZObjectBase* locals, int argc,
                RValue* args, ZZObjectBase* argumentsObject) {}

const char* VM_RunningCodeName() { return nullptr; }
