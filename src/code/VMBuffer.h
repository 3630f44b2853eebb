// A block of bytecode instruction words with the handler of each
// instruction, prepared on the block's first run.
#pragma once
#include <cstdint>

#include "code/VM_Exec.h"

class VMBuffer {
public:
    VMBuffer() = default;
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;
    virtual ~VMBuffer();

    // Fills handlers and instructionAt once; later calls change nothing.
    void PrepareHandlers();

    int32_t size = 0;  // bytes of instruction words
    int32_t localCount = 0;
    int32_t argCount = 0;
    uint32_t* words = nullptr;  // in the game image unless ownsWords
    VMHandler* handlers = nullptr;  // one per instruction
    int32_t* instructionAt = nullptr;  // per 4-byte word: the instruction starting there
    // Set when words was allocated with new[] for this block (debugger
    // expressions); blocks of the game image borrow theirs.
    bool ownsWords = false;

private:
    int32_t CountInstructions() const;
    VMHandler ChooseHandler(int32_t offset) const;
};
