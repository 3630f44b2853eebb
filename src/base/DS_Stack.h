// CDS_Stack: the script stack, an array of values growing 16 slots at a time;
// slot count - 1 is the top. A popped value stays in its slot until the slot
// is written again or the stack is cleared.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CDS_Stack {
public:
    CDS_Stack();
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue& value);
    // The slot of the value that left the stack, or null when it is empty.
    RValue* Pop();
    RValue* Top();
    // The k-th value from the top (0 = the last pushed); null outside.
    RValue* FromTop(int32_t k) { return k >= 0 && k < m_count ? &m_items[m_count - 1 - k] : nullptr; }
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_capacity; }
    void Clear();
    // Null clears; otherwise this stack becomes a copy of the source.
    void Assign(const CDS_Stack* source);

    // The stack text (header 102); the caller frees the text.
    char* WriteToString() const;
    // Accepts headers 101 and 102; false (stack unchanged) for any other
    // header or for a text that announces more than it holds.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* marks, int32_t markCount);

private:
    bool Reserve(int64_t capacity);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
};

// A new stack in the lowest free slot of the stack table; its handle.
int32_t CreateDsStack();
