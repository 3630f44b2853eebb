// CDS_Queue: the script queue. Values live in slots head to tail - 1, oldest
// first; the live part moves back to the front only once more than 16 values
// have been consumed and they outnumber half of the used slots.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CDS_Queue {
public:
    CDS_Queue();
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue& value);
    // The slot of the value that left the queue, or null when it is empty.
    // The slot is never overwritten by the compaction that may follow.
    RValue* Dequeue();
    RValue* Head();
    RValue* Tail();
    // The k-th value from the head (0 = the next to leave); null outside.
    RValue* FromHead(int32_t k) { return k >= 0 && k < Size() ? &m_items[m_head + k] : nullptr; }
    int32_t Size() const { return m_tail - m_head; }
    bool Empty() const { return m_tail == m_head; }
    int32_t HeadIndex() const { return m_head; }
    int32_t TailIndex() const { return m_tail; }
    int32_t Capacity() const { return m_capacity; }
    void Clear();
    void Assign(const CDS_Queue* source);

    // The queue text (header 202); the caller frees the text.
    char* WriteToString() const;
    // Accepts headers 201 and 202; false (queue unchanged) for any other
    // header or a damaged text.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* marks, int32_t markCount);

private:
    bool Reserve(int64_t capacity);
    void Swap(CDS_Queue& other);

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
};
