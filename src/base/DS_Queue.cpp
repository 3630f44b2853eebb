#include "base/DS_Queue.h"

#include <utility>

#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "base/LayerHooks.h"

namespace {
constexpr int32_t kQueueHeader = 202;
constexpr int32_t kQueueOldHeader = 201;
constexpr int32_t kGrowBy = 16;
constexpr int32_t kCompactAfter = 16;
}  // namespace

CDS_Queue::CDS_Queue() { Clear(); }

CDS_Queue::~CDS_Queue() {
    Clear();
    MemFree(m_items);
}

// Slots come back zero from the allocator: the number 0. A refused size
// leaves the queue as it was.
bool CDS_Queue::Reserve(int64_t capacity) {
    if (!DsGrowSlots(m_items, capacity)) return false;
    m_capacity = (int32_t)capacity;
    return true;
}

void CDS_Queue::Enqueue(const RValue& value) {
    if (m_tail >= m_capacity && !Reserve((int64_t)m_tail + kGrowBy)) return;
    m_items[m_tail] = value;
    ++m_tail;
}

RValue* CDS_Queue::Dequeue() {
    if (m_head == m_tail) return nullptr;
    RValue* taken = &m_items[m_head++];
    if (m_head > kCompactAfter && m_head > m_tail / 2) {
        // Fewer live values than consumed ones: the move stops short of the
        // taken slot, so it still holds the value being handed out.
        const int32_t live = m_tail - m_head;
        for (int32_t i = 0; i < live; ++i) m_items[i] = m_items[m_head + i];
        m_tail = live;
        m_head = 0;
    }
    return taken;
}

RValue* CDS_Queue::Head() { return Empty() ? nullptr : &m_items[m_head]; }
RValue* CDS_Queue::Tail() { return Empty() ? nullptr : &m_items[m_tail - 1]; }

void CDS_Queue::Clear() {
    m_tail = 0;
    m_head = 0;
    for (int32_t i = 0; i < m_capacity; ++i) FreeAndClearRValue(m_items[i]);
    // The array stays allocated; the next enqueue grows it again.
    m_capacity = 0;
}

void CDS_Queue::Assign(const CDS_Queue* source) {
    if (!source) { Clear(); return; }
    if (source == this) return;
    // Slots of a larger array beyond the source's are released, not kept.
    if (source->m_capacity > m_capacity && !Reserve(source->m_capacity)) return;
    for (int32_t i = source->m_capacity; i < m_capacity; ++i) FreeAndClearRValue(m_items[i]);
    m_capacity = source->m_capacity;
    for (int32_t i = 0; i < source->m_capacity; ++i) m_items[i] = source->m_items[i];
    m_tail = source->m_tail;
    m_head = source->m_head;
}

void CDS_Queue::Swap(CDS_Queue& other) {
    std::swap(m_tail, other.m_tail);
    std::swap(m_head, other.m_head);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_items, other.m_items);
}

char* CDS_Queue::WriteToString() const {
    CStream s(0);
    s.WriteInteger(kQueueHeader);
    s.WriteInteger(m_tail);
    s.WriteInteger(m_head);
    s.WriteInteger(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) WriteValue(&s, &m_items[i]);
    return DsStreamToText(s);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    const int mode = DsOpenText(s, text, kQueueHeader, kQueueOldHeader, legacy);
    if (mode < 0) return false;
    int32_t tail = s.ReadInteger();
    int32_t head = s.ReadInteger();
    int32_t slots = s.ReadInteger();
    if (s.Overran() || !CountFits(&s, slots, MinRecordBytes(mode))) return false;
    // Head and tail must lie inside the slots read, or later accesses would not.
    if (head < 0 || head > tail || tail > slots) return false;
    CDS_Queue read;
    if (slots > 0 && !read.Reserve(slots)) return false;
    for (int32_t i = 0; i < slots; ++i)
        if (!ReadValue(&read.m_items[i], &s, mode)) return false;
    read.m_tail = tail;
    read.m_head = head;
    Swap(read);
    return true;
}

void CDS_Queue::Mark(uint8_t* marks, int32_t markCount) {
    for (int32_t i = 0; i < m_capacity; ++i) g_BaseHooks.markValue(m_items[i], marks, markCount);
}
