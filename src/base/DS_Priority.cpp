/*
 * Holds pairs of value and priority in two parallel arrays, where one index names both halves of a
 * pair. The pairs are kept unsorted: adding appends, and finding the lowest or highest priority
 * scans them all. A removal fills the gap with the last pair, so index order stops matching the
 * order of adding. Slots past the count may keep old contents, which is why releasing, copying and
 * marking go by capacity instead of count.
 */
#include "base/DS_Priority.h"

#include <utility>

#include "base/LayerHooks.h"
#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"

namespace {
constexpr int32_t kPriorityHeader = 502;
constexpr int32_t kPriorityOldHeader = 501;
constexpr int32_t kGrowBy = 16;
constexpr int kLowest = -1;
constexpr int kHighest = 1;

void ReleaseSlots(RValue* items, int32_t capacity) {
    for (int32_t i = 0; i < capacity; ++i) FreeAndClearRValue(items[i]);
    MemFree(items);
}

int Compare(const RValue& a, const RValue& b) { return CompareRValues(&a, &b, g_Ds.precision); }
}  // namespace

CDS_Priority::~CDS_Priority() { Clear(); }

// New slots come back zero: the number 0. A refused size leaves the queue
// usable: each array keeps the capacity it has.
bool CDS_Priority::Reserve(int64_t capacity) {
    if (!DsGrowSlots(m_values, capacity)) return false;
    // Recorded before the second array is tried: if that one is refused, the capacities differ,
    // and Add checks both before writing.
    m_valueCapacity = (int32_t)capacity;
    if (!DsGrowSlots(m_priorities, capacity)) return false;
    m_priorityCapacity = (int32_t)capacity;
    return true;
}

// Gives up the arrays as well as the pairs. Zeroed capacities and null pointers let the queue be
// filled again, and keep a later Clear, such as the destructor's, from releasing the same slots
// twice.
void CDS_Priority::Clear() {
    m_count = 0;
    ReleaseSlots(m_values, m_valueCapacity);
    ReleaseSlots(m_priorities, m_priorityCapacity);
    m_values = nullptr;
    m_priorities = nullptr;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
}

void CDS_Priority::Add(const RValue& value, const RValue& priority) {
    if ((m_count >= m_valueCapacity || m_count >= m_priorityCapacity) && !Reserve((int64_t)m_count + kGrowBy))
        return;
    // A slot beyond the count may still hold a pair moved away by a
    // removal; the assignment releases it.
    m_values[m_count] = value;
    m_priorities[m_count] = priority;
    ++m_count;
}

// The index of the lowest (wanted -1) or highest (wanted 1) priority; a
// later pair must be strictly better, so the first of equal extremes wins.
int32_t CDS_Priority::Extreme(int wanted) const {
    if (m_count == 0) return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int c = Compare(m_priorities[i], m_priorities[best]);
        if ((wanted == kLowest && c < 0) || (wanted == kHighest && c > 0)) best = i;
    }
    return best;
}

// The result points into the array, so it must not be kept across a call that changes the queue.
RValue* CDS_Priority::FindMin() {
    const int32_t i = Extreme(kLowest);
    return i < 0 ? nullptr : &m_values[i];
}

RValue* CDS_Priority::FindMax() {
    const int32_t i = Extreme(kHighest);
    return i < 0 ? nullptr : &m_values[i];
}

// Compares values, not priorities, and stops at the first match, so with duplicate values the
// calls built on it affect just the pair at the lowest index.
int32_t CDS_Priority::IndexOf(const RValue& value) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (Compare(m_values[i], value) == 0) return i;
    return -1;
}

RValue* CDS_Priority::FindPriority(const RValue& value) {
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::ChangePriority(const RValue& value, const RValue& priority) {
    const int32_t i = IndexOf(value);
    if (i >= 0) m_priorities[i] = priority;
}

// The last pair takes the freed place; its old slot keeps a counted copy
// until the slot is written again or the queue is cleared.
void CDS_Priority::RemoveAt(int32_t i) {
    const int32_t last = m_count - 1;
    if (i != last) {
        m_values[i] = m_values[last];
        m_priorities[i] = m_priorities[last];
    } else {
        // The last pair has nothing to take its place, so both halves are released at once.
        FreeAndClearRValue(m_values[i]);
        FreeAndClearRValue(m_priorities[i]);
    }
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue& value) {
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::TakeExtreme(RValue& result, int wanted) {
    // Set before the search, so that an empty queue yields the number 0.
    result = RValue::Real(0.0);
    const int32_t i = Extreme(wanted);
    if (i < 0) return;
    // Copied out first, because RemoveAt overwrites or clears this slot.
    result = m_values[i];
    RemoveAt(i);
}

void CDS_Priority::DeleteMin(RValue& result) { TakeExtreme(result, kLowest); }
void CDS_Priority::DeleteMax(RValue& result) { TakeExtreme(result, kHighest); }

void CDS_Priority::Assign(const CDS_Priority* source) {
    if (!source) { Clear(); return; }
    if (source == this) return;
    // Emptying first means a refused Reserve leaves an empty queue, not a mixture of old and new
    // pairs.
    Clear();
    if (source->m_valueCapacity > 0 && !Reserve(source->m_valueCapacity)) return;
    for (int32_t i = 0; i < source->m_valueCapacity; ++i) {
        m_values[i] = source->m_values[i];
        m_priorities[i] = source->m_priorities[i];
    }
    m_count = source->m_count;
}

void CDS_Priority::Swap(CDS_Priority& other) {
    std::swap(m_count, other.m_count);
    std::swap(m_valueCapacity, other.m_valueCapacity);
    std::swap(m_values, other.m_values);
    std::swap(m_priorityCapacity, other.m_priorityCapacity);
    std::swap(m_priorities, other.m_priorities);
}

char* CDS_Priority::WriteToString() const {
    CStream s(0);
    s.WriteInteger(kPriorityHeader);
    s.WriteInteger(m_count);
    // All priorities come before all values, and ReadFromString depends on that order: the pairs
    // (a, 1) and (b, 2) give 502, 2, 1, 2, a, b.
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_values[i]);
    return DsStreamToText(s);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int mode = DsOpenText(s, text, kPriorityHeader, kPriorityOldHeader, legacy);
    if (mode < 0) return false;
    const int32_t count = s.ReadInteger();
    // Every pair is two records.
    if (s.Overran() || !CountFits(&s, (int64_t)count * 2, MinRecordBytes(mode))) return false;
    // Read aside so a damaged text leaves the queue as it was.
    CDS_Priority read;
    if (count > 0 && !read.Reserve(count)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(&read.m_priorities[i], &s, mode)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(&read.m_values[i], &s, mode)) return false;
    // Set last. An earlier return still releases whatever was read, since the destructor goes by
    // capacity.
    read.m_count = count;
    // The old pairs move into the local queue and are released when it goes out of scope.
    Swap(read);
    return true;
}

void CDS_Priority::Mark(uint8_t* marks, int32_t markCount) {
    // Covers the spare slots too, since a pair moved by RemoveAt leaves a copy beyond the count
    // that still holds its references.
    for (int32_t i = 0; i < m_valueCapacity; ++i) g_BaseHooks.markValue(m_values[i], marks, markCount);
    for (int32_t i = 0; i < m_priorityCapacity; ++i) g_BaseHooks.markValue(m_priorities[i], marks, markCount);
}

int32_t CreateDsPriority() {
    int32_t handle = g_Ds.priorities.AllocIndex();
    g_Ds.priorities.items[handle] = new CDS_Priority();
    return handle;
}

void DestroyDsPriority(int32_t handle) {
    // The table is indexed directly, so the caller must pass a handle that lies within it.
    CDS_Priority* queue = g_Ds.priorities.items[handle];
    g_Ds.priorities.Release(handle);
    delete queue;
}
