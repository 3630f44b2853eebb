/*
 * Keeps an ordered run of values in one growable array: the first m_count slots are the list, the
 * rest spare room. Insert, Delete, Sort and Shuffle move slots as raw bytes, so references travel
 * with them uncounted, while a caller's value is stored by assignment. Clear, which the destructor
 * and a successful read also run, destroys nested containers before emptying the slots that name
 * them. Handles index the shared table g_Ds.lists, where nested destruction looks a list up again.
 */
#include "base/DS_List.h"

#include <algorithm>
#include <cstring>

#include "base/DS_Map.h"
#include "base/MemoryManager.h"
#include "base/Random.h"
#include "base/Support_Data_Structures.h"
#include "base/LayerHooks.h"

namespace {
constexpr int32_t kListHeader = 302;
constexpr int32_t kListOldHeader = 301;
constexpr int32_t kGrowBy = 16;

// Overwrites without releasing, so it suits a slot whose bytes already live on elsewhere.
void SetZero(RValue& slot) {
    slot.v64 = 0;
    slot.flags = 0;
    slot.kind = VALUE_REAL;
}

// Slots change places whole: no reference is taken or dropped.
void SwapSlots(RValue& a, RValue& b) {
    unsigned char t[sizeof(RValue)];
    memcpy(t, &a, sizeof t);
    memcpy((void*)&a, &b, sizeof t);
    memcpy((void*)&b, t, sizeof t);
}
}  // namespace

// A list cleared in place keeps its table slot, so nested destruction asks this before deleting a
// list whose Clear is still running.
bool DsBeingCleared(const CDS_List* list) { return list->m_clearing; }

CDS_List::~CDS_List() {
    Clear();
    // Slots past the count hold numbers or undefined values, except after a
    // copy from a smaller list; release them all the same.
    for (int32_t i = 0; i < m_capacity; ++i) FreeRValue(m_items[i]);
    MemFree(m_items);
}

// Grown slots come back zero from the allocator: the number 0. A refused
// size leaves the list as it was.
bool CDS_List::Reserve(int64_t capacity) {
    if (!DsGrowSlots(m_items, capacity)) return false;
    m_capacity = (int32_t)capacity;
    return true;
}

RValue* CDS_List::GetValue(int32_t position) {
    return (position >= 0 && position < m_count) ? &m_items[position] : nullptr;
}

void CDS_List::Add(const RValue& value) {
    // An empty list grows to 16 slots, a full one of 160 to 180. The sum is 64-bit so that it
    // cannot wrap before Reserve judges it; if growth is refused, the value is not added.
    if (m_count >= m_capacity && !Reserve((int64_t)m_count + std::max(m_capacity / 8, kGrowBy))) return;
    m_items[m_count] = value;
    ++m_count;
}

void CDS_List::Insert(int32_t position, const RValue& value) {
    if (position < 0 || position > m_count) return;
    if (m_count >= m_capacity && !Reserve((int64_t)m_count + kGrowBy)) return;
    memmove((void*)&m_items[position + 1], &m_items[position], sizeof(RValue) * (size_t)(m_count - position));
    // The old bytes now belong to the next slot. Without this reset the assignment below would
    // release a reference that slot still relies on.
    SetZero(m_items[position]);
    m_items[position] = value;
    ++m_count;
}

void CDS_List::Set(int32_t position, const RValue& value, RValue* old) {
    if (position < 0) return;
    const int64_t count = std::max<int64_t>(m_count, (int64_t)position + 1);
    // Reaching the capacity is enough to grow: position 15 in 16 slots gives a count of 16, and
    // the array goes to 32.
    if (count >= m_capacity && !Reserve(count + kGrowBy)) return;
    m_count = (int32_t)count;
    if (old) *old = m_items[position];
    m_items[position] = value;
}

void CDS_List::Replace(int32_t position, const RValue& value) {
    if (RValue* slot = GetValue(position)) *slot = value;
}

void CDS_List::Delete(int32_t position) {
    if (!GetValue(position)) return;
    FreeRValue(m_items[position]);
    memmove((void*)&m_items[position], &m_items[position + 1], sizeof(RValue) * (size_t)(m_count - position - 1));
    // After the shift the last slot duplicates its neighbour, or holds the value just freed, so it
    // is reset without a second release.
    SetZero(m_items[m_count - 1]);
    --m_count;
}

int32_t CDS_List::FindIndex(const RValue& value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (CompareRValues(&m_items[i], &value, g_Ds.precision) == 0) return i;
    return -1;
}

void CDS_List::Sort(bool ascending) {
    for (int32_t i = 1; i < m_count; ++i) {
        for (int32_t j = i; j >= 1; --j) {
            int c = CompareRValues(&m_items[j - 1], &m_items[j], g_Ds.precision);
            if (ascending ? c <= 0 : c > 0) break;
            SwapSlots(m_items[j - 1], m_items[j]);
        }
    }
}

void CDS_List::Shuffle() {
    for (int64_t n = (int64_t)m_count * 8; n > 0; --n) {
        int32_t a = (int32_t)RandomInt(m_count);
        int32_t b = (int32_t)RandomInt(m_count);
        SwapSlots(m_items[a], m_items[b]);
    }
}

void CDS_List::Clear() {
    DsMutexLock lock;
    // A list reached again through its own nested containers while it is
    // being cleared is not destroyed from inside.
    if (m_clearing) return;
    m_clearing = true;
    for (int32_t i = 0; i < m_count; ++i) {
        // The handle is read from the slot, so this must come before the slot is emptied.
        DsDestroyNested(m_items[i]);
        FreeAndClearRValue(m_items[i]);
    }
    m_count = 0;
    m_clearing = false;
}

void CDS_List::Assign(const CDS_List* source) {
    if (!source) { Clear(); return; }
    if (source == this) return;
    if (source->m_capacity > m_capacity && !Reserve(source->m_capacity)) return;
    for (int32_t i = 0; i < source->m_capacity; ++i) m_items[i] = source->m_items[i];
    // With 32 slots here and 16 in the source, slots 16 to 31 are released.
    for (int32_t i = source->m_capacity; i < m_capacity; ++i) FreeAndClearRValue(m_items[i]);
    m_count = source->m_count;
}

char* CDS_List::WriteToString() const { return DsWriteValueArray(kListHeader, m_items, m_count); }

bool CDS_List::ReadFromString(const char* text, bool legacy) {
    RValue* items;
    int32_t count;
    if (!DsReadValueArray(text, kListHeader, kListOldHeader, legacy, items, count)) return false;
    Clear();
    // The text has been read in full by now, so the old array can go; the list takes over the new
    // one, with no spare slots.
    DsFreeValueArray(m_items, m_capacity);
    m_items = items;
    m_count = m_capacity = count;
    return true;
}

void CDS_List::Mark(uint8_t* marks, int32_t markCount) {
    for (int32_t i = 0; i < m_count; ++i) g_BaseHooks.markValue(m_items[i], marks, markCount);
}

int32_t AllocDsListIndex() { return g_Ds.lists.AllocIndex(); }

int32_t CreateDsList() {
    int32_t handle = AllocDsListIndex();
    g_Ds.lists.items[handle] = new CDS_List();
    return handle;
}

void DestroyDsList(int32_t handle) {
    CDS_List* list = g_Ds.lists.Get(handle);
    if (!list) return;
    // Deleting runs Clear, and a nested handle leading back here must find the slot empty.
    g_Ds.lists.Release(handle);
    delete list;
}
