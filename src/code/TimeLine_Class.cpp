/*
 * Stores a timeline's moments and the event or script each one runs, in two lists that must change
 * together, since index i in one belongs to index i in the other. Load fills them from the image;
 * later edits find their place through linear searches that rely on increasing steps. Script
 * entries are tagged integers in a list of pointers, so they are nulled before that list drops
 * them.
 */
#include "code/TimeLine_Class.h"

#include <cstring>

#include "code/Event_Class.h"
#include "code/EventState.h"
#include "base/ImageReader.h"
#include "code/LoadedImage.h"

CTimeLine::~CTimeLine() {
    // Clear must come first, because it nulls the script entries that Free would otherwise meet as
    // pointers.
    Clear();
    m_events.Free();
}

uintptr_t CTimeLine::GetEvent(int32_t i) const {
    if (i < 0 || i >= m_events.count) return 0;
    return (uintptr_t)m_events.items[i];
}

int32_t CTimeLine::GetTime(int32_t i) const {
    if (i < 0 || i >= m_events.count) return 0;
    return m_steps.items[i];
}

int32_t CTimeLine::FindExact(int32_t step) const {
    for (int32_t i = 0; i < m_steps.count; ++i) {
        if (m_steps.items[i] == step) return i;
    }
    return -1;
}

int32_t CTimeLine::FindMoment(double position) const {
    int32_t i = 0;
    while (i < m_steps.count && (double)m_steps.items[i] < position) ++i;
    return i;
}

int32_t CTimeLine::FindAtOrBefore(double position) const {
    int32_t i = m_steps.count - 1;
    while (i >= 0 && (double)m_steps.items[i] > position) --i;
    return i;
}

void CTimeLine::AddScriptMoment(int32_t step, int32_t scriptIndex) {
    // With steps 10 and 20, step 15 gives k = 0 and goes in at 1; step 5 gives -1 and goes in at
    // 0, so the order holds.
    int32_t k = FindAtOrBefore(step);
    if (k >= 0 && m_steps.items[k] == step) return;
    InsertStep(k + 1, step);
    m_events.Insert(k + 1, (CEvent*)ScriptEntry(scriptIndex));
}

void CTimeLine::SetMomentScript(int32_t step, int32_t scriptIndex) {
    int32_t k = FindExact(step);
    if (k < 0) return;
    // The event object the moment held goes; the script takes its place.
    if (!IsScriptEntry((uintptr_t)m_events.items[k])) delete m_events.items[k];
    m_events.items[k] = (CEvent*)ScriptEntry(scriptIndex);
}

void CTimeLine::RemoveMoment(int32_t step) {
    if (m_steps.count == 0) return;
    int32_t k = FindMoment(step);
    // A step past the last moment gives the count, so the index is clamped to stay readable and
    // the comparison below rejects it.
    if (k >= m_steps.count) k = m_steps.count - 1;
    if (m_steps.items[k] != step) return;
    DropScriptEntry(k);
    m_events.Delete(k);
    RemoveStep(k);
}

void CTimeLine::Clear() {
    for (int32_t i = 0; i < m_events.count; ++i) DropScriptEntry(i);
    m_events.SetLength(0);
    m_steps.Free();
}

bool CTimeLine::Load(uint32_t entryOffset) {
    Clear();
    uint32_t momentCount = 0;
    if (!GameImage_ReadU32(entryOffset + 4, &momentCount)) return false;
    // Every moment's {step, event} pair must lie in the image.
    uint64_t end = (uint64_t)entryOffset + 8 + 8 * (uint64_t)momentCount;
    // The sum is 64-bit so a huge count cannot wrap: 0x20000000 moments times 8 would be 0 in 32
    // bits.
    if (end > GameImage_Size()) return false;
    m_events.SetLength((int32_t)momentCount);
    m_steps.SetLength((int32_t)momentCount);
    for (uint32_t k = 0; k < momentCount; ++k) {
        uint32_t step = 0, eventOffset = 0;
        GameImage_ReadU32(entryOffset + 8 + 8 * k, &step);
        GameImage_ReadU32(entryOffset + 12 + 8 * k, &eventOffset);
        m_steps.items[k] = (int32_t)step;
        CEvent* event = new CEvent();
        // Listed before it loads, so that on failure Clear finds this event along with the earlier
        // ones.
        m_events.items[k] = event;
        if (!event->Load(eventOffset)) {
            Clear();
            return false;
        }
    }
    return true;
}

bool CTimeLine::Prepare() {
    for (int32_t i = 0; i < m_events.count; ++i) {
        g_CurrentEvent.type = EVENT_TYPE_TIMELINE_MOMENT;
        g_CurrentEvent.number = m_steps.items[i];
        uintptr_t entry = (uintptr_t)m_events.items[i];
        if (entry == 0 || IsScriptEntry(entry)) continue;
        if (!m_events.items[i]->Prepare()) return false;
    }
    return true;
}

void CTimeLine::DropScriptEntry(int32_t i) {
    if (IsScriptEntry((uintptr_t)m_events.items[i])) m_events.items[i] = nullptr;
}

void CTimeLine::InsertStep(int32_t i, int32_t step) {
    m_steps.SetLength(m_steps.count + 1);
    // The count has already grown: with three steps and i = 1 it is now 4, and two steps move up.
    memmove(&m_steps.items[i + 1], &m_steps.items[i], sizeof(int32_t) * (size_t)(m_steps.count - 1 - i));
    m_steps.items[i] = step;
}

void CTimeLine::RemoveStep(int32_t i) {
    memmove(&m_steps.items[i], &m_steps.items[i + 1], sizeof(int32_t) * (size_t)(m_steps.count - 1 - i));
    m_steps.SetLength(m_steps.count - 1);
}
