// CDS_Priority: the script priority queue, pairs of (value, priority) kept in
// two parallel arrays in arrival order rather than a heap. Every lookup scans
// all pairs; among equal priorities the lowest index wins, and a removal moves
// the last pair into the freed place.
#pragma once
#include <cstdint>

#include "base/RValue.h"

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Releases every slot up to the capacity and frees both arrays.
    void Clear();
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_valueCapacity; }

    void Add(const RValue& value, const RValue& priority);
    // The value of the lowest (highest) priority pair; null when empty.
    RValue* FindMin();
    RValue* FindMax();
    // The priority of the first pair holding an equal value, or null.
    RValue* FindPriority(const RValue& value);
    void ChangePriority(const RValue& value, const RValue& priority);
    void DeleteValue(const RValue& value);
    // result: the removed value, or the number 0 when the queue is empty.
    void DeleteMin(RValue& result);
    void DeleteMax(RValue& result);
    // Null clears; otherwise this queue becomes a copy of the source.
    void Assign(const CDS_Priority* source);

    // The queue text (header 502); the caller frees the text.
    char* WriteToString() const;
    // Accepts headers 501 and 502; false (queue unchanged) for any other
    // header, a negative count or a text that announces more than it holds.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* marks, int32_t markCount);

    // Pair i, 0 <= i < Size(), in storage order.
    const RValue& ValueAt(int32_t i) const { return m_values[i]; }
    const RValue& PriorityAt(int32_t i) const { return m_priorities[i]; }
    RValue& ValueAt(int32_t i) { return m_values[i]; }

private:
    bool Reserve(int64_t capacity);
    int32_t Extreme(int wanted) const;
    int32_t IndexOf(const RValue& value) const;
    void RemoveAt(int32_t i);
    void TakeExtreme(RValue& result, int wanted);
    void Swap(CDS_Priority& other);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
};

// A new queue in the lowest free slot of the priority table; its handle.
int32_t CreateDsPriority();
// Deletes the queue of a live handle and empties its slot.
void DestroyDsPriority(int32_t handle);
