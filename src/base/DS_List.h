// CDS_List: the script list, an ordered growable array of values addressed
// from 0. A number in it can be marked as the handle of a nested list or map,
// which the list then owns: clearing or destroying the list destroys them.
#pragma once
#include <cstdint>

#include "base/MemoryManager.h"
#include "base/RValue.h"

class CDS_List {
public:
    MEM_CLASS_ALLOCATOR
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // The slot at the position, or null outside 0 to count - 1.
    RValue* GetValue(int32_t position);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t Capacity() const { return m_capacity; }

    // Appends; grows by an eighth of the capacity, at least 16 slots.
    void Add(const RValue& value);
    // 0 <= position <= count; anything else does nothing.
    void Insert(int32_t position, const RValue& value);
    // Any position from 0, extending the list; the old content goes to old.
    void Set(int32_t position, const RValue& value, RValue* old = nullptr);
    void Replace(int32_t position, const RValue& value);
    void Delete(int32_t position);
    // The first position equal within the container precision, or -1.
    int32_t FindIndex(const RValue& value) const;
    // Insertion sort: stable ascending, equal values reversed descending.
    void Sort(bool ascending);
    // count x 8 exchanges drawn from the script random generator.
    void Shuffle();
    // Destroys the nested containers, then empties every slot; the array stays.
    void Clear();
    // Null clears; otherwise a copy of the source, marks (not containers) included.
    void Assign(const CDS_List* source);

    // The list text (header 302); the caller frees the text.
    char* WriteToString() const;
    // Headers 301 and 302. False, with the list unchanged, for any other
    // header or for a text that is damaged or announces more than it holds.
    bool ReadFromString(const char* text, bool legacy);

    void Mark(uint8_t* marks, int32_t markCount);

private:
    bool Reserve(int64_t capacity);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    bool m_clearing = false;

    friend bool DsBeingCleared(const CDS_List*);
};

// The lowest free slot of the list table (the caller stores the list there).
int32_t AllocDsListIndex();
// A new empty list stored in the list table; its handle.
int32_t CreateDsList();
// Destroys the list of a live handle (with its nested containers) and
// empties its slot first, so a cycle of nested containers ends.
void DestroyDsList(int32_t handle);
