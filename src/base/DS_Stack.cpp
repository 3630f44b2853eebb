/*
 * Keeps the stack in one slot array whose first count slots are live. Push grows the array on
 * demand and Pop merely lowers the count, so values are released in Clear, which the destructor
 * and a successful read also go through.
 */
#include "base/DS_Stack.h"

#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/LayerHooks.h"

namespace {
constexpr int32_t kStackHeader = 102;
constexpr int32_t kStackOldHeader = 101;
constexpr int32_t kGrowBy = 16;
}  // namespace

CDS_Stack::CDS_Stack() { Clear(); }

CDS_Stack::~CDS_Stack() { Clear(); }

// Slots come back zero from the allocator: the number 0. A refused size
// leaves the stack as it was.
bool CDS_Stack::Reserve(int64_t capacity) {
    if (!DsGrowSlots(m_items, capacity)) return false;
    m_capacity = (int32_t)capacity;
    return true;
}

void CDS_Stack::Push(const RValue& value) {
    // With 16 of 16 slots used, the next push asks for 32; a refused growth drops the value and
    // leaves the count alone.
    if (m_count >= m_capacity && !Reserve((int64_t)m_count + kGrowBy)) return;
    m_items[m_count] = value;
    ++m_count;
}

RValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
    // The slot is not released here, so the caller must use the value before a Push overwrites it
    // or Clear frees the array.
    return &m_items[--m_count];
}

RValue* CDS_Stack::Top() { return m_count == 0 ? nullptr : &m_items[m_count - 1]; }

void CDS_Stack::Clear() {
    for (int32_t i = 0; i < m_count; ++i) FreeAndClearRValue(m_items[i]);
    // Slots above the count may still hold popped values.
    for (int32_t i = m_count; i < m_capacity; ++i) FreeAndClearRValue(m_items[i]);
    MemFree(m_items);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CDS_Stack::Assign(const CDS_Stack* source) {
    if (!source) { Clear(); return; }
    if (source == this) return;
    if (source->m_capacity > m_capacity && !Reserve(source->m_capacity)) return;
    // Copies the spare slots too; a larger array here keeps its own capacity.
    for (int32_t i = 0; i < source->m_capacity; ++i) m_items[i] = source->m_items[i];
    m_count = source->m_count;
}

char* CDS_Stack::WriteToString() const { return DsWriteValueArray(kStackHeader, m_items, m_count); }

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    RValue* items;
    int32_t count;
    if (!DsReadValueArray(text, kStackHeader, kStackOldHeader, legacy, items, count)) return false;
    // Runs only after the helper succeeded, so a rejected text costs nothing; the stack then owns
    // the new array.
    Clear();
    m_items = items;
    m_count = m_capacity = count;
    return true;
}

void CDS_Stack::Mark(uint8_t* marks, int32_t markCount) {
    for (int32_t i = 0; i < m_count; ++i) g_BaseHooks.markValue(m_items[i], marks, markCount);
}

int32_t CreateDsStack() {
    int32_t handle = g_Ds.stacks.AllocIndex();
    g_Ds.stacks.items[handle] = new CDS_Stack();
    return handle;
}
