#include "base/DS_Stack.h"

#include <utility>

#include "base/MemoryManager.h"
#include "base/Support_Data_Structures.h"
#include "base/Support_Stream.h"
#include "base/LayerHooks.h"

namespace {
constexpr int32_t kStackHeader = 102;
constexpr int32_t kStackOldHeader = 101;
constexpr int32_t kGrowBy = 16;
}  // namespace

CDS_Stack::CDS_Stack() { Clear(); }

CDS_Stack::~CDS_Stack() { Clear(); }

// Slots come back zero from the allocator: the number 0.
void CDS_Stack::Reserve(int32_t capacity) {
    m_items = static_cast<RValue*>(MemRealloc(m_items, sizeof(RValue) * (size_t)capacity, __FILE__, __LINE__));
    m_capacity = capacity;
}

void CDS_Stack::Push(const RValue& value) {
    if (m_count >= m_capacity) Reserve(m_count + kGrowBy);
    m_items[m_count] = value;
    ++m_count;
}

RValue* CDS_Stack::Pop() {
    if (m_count == 0) return nullptr;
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
    if (source->m_capacity > m_capacity) Reserve(source->m_capacity);
    for (int32_t i = 0; i < source->m_capacity; ++i) m_items[i] = source->m_items[i];
    m_count = source->m_count;
}

void CDS_Stack::Swap(CDS_Stack& other) {
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_items, other.m_items);
}

char* CDS_Stack::WriteToString() const {
    CStream s(0);
    s.WriteInteger(kStackHeader);
    s.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(&s, &m_items[i]);
    char* text = nullptr;
    s.ToHexString(text);
    return text;
}

bool CDS_Stack::ReadFromString(const char* text, bool legacy) {
    CStream s(0);
    s.FromHexString(text);
    int32_t header = s.ReadInteger();
    if (header != kStackHeader && header != kStackOldHeader) return false;
    int mode = legacy ? DS_READ_LEGACY : (header == kStackOldHeader ? DS_READ_OLD_HEADER : DS_READ_CURRENT);
    int32_t count = s.ReadInteger();
    if (s.Overran() || !CountFits(&s, count, MinRecordBytes(mode))) return false;
    // Read aside so a damaged text leaves the stack as it was.
    CDS_Stack read;
    if (count > 0) read.Reserve(count);
    for (int32_t i = 0; i < count; ++i)
        if (!ReadValue(&read.m_items[i], &s, mode)) return false;
    read.m_count = count;
    Swap(read);
    return true;
}

void CDS_Stack::Mark(uint8_t* marks, int32_t markCount) {
    for (int32_t i = 0; i < m_count; ++i) g_BaseHooks.markValue(m_items[i], marks, markCount);
}

int32_t CreateDsStack() {
    int32_t handle = g_DsStacks.AllocIndex();
    g_DsStacks.items[handle] = new CDS_Stack();
    return handle;
}
