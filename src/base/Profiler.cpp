/*
 * Times nested sections of a frame into a call tree and keeps running totals until a report takes
 * them. Begin finds or adds a child of the current entry and opens a call; End closes the newest
 * open call, adds its time to the entry and makes the enclosing entry current again. Entries link
 * to each other by index, so the array can move as it grows. Init must come first, because Begin
 * reads the root entry without a check. WriteToBuffer sends the totals and starts a new tree,
 * while Dump hands the profiler to a report hook.
 */
#include "base/Profiler.h"

#include <cstring>

#include "base/IBuffer.h"
#include "base/LayerHooks.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RunFlags.h"
#include "base/Timing.h"

CProfiler g_Profiler;
bool g_ProfilerActive = false;
uint64_t g_ProfilerFrameOverhead = 0;

namespace {

constexpr int32_t CALL_STACK_STEP = 10;
constexpr int32_t FIRST_ENTRY_CAPACITY = 128;
constexpr int32_t FRAME_WORD_CAPACITY = 32768;

int64_t (*s_clock)() = Timing_Time;

uint64_t RawClock() { return (uint64_t)s_clock(); }

// Kind 6 with id 21 packs to 0x60000015, which Flattened turns into 600021.
uint32_t KeyOf(uint32_t kind, uint32_t id) { return kind << 28 | (id & PROFILE_ID_MASK); }
uint32_t Flattened(uint32_t key) { return ProfileKindOf(key) * 100000 + ProfileIdOf(key); }

// Moves the items bytewise, so T must be trivially copyable. The old block is freed, and the
// caller records the new capacity.
template <typename T>
T* Grown(T* items, int32_t count, int32_t capacity) {
    T* grown = static_cast<T*>(MemAllocTagged(sizeof(T) * (size_t)capacity, __FILE__, __LINE__, true));
    if (items && count > 0) memcpy(grown, items, sizeof(T) * (size_t)count);
    MemFree(items);
    return grown;
}

}  // namespace

void CProfiler::SetClock(int64_t (*clock)()) { s_clock = clock ? clock : Timing_Time; }

uint64_t CProfiler::Now() const { return RawClock() - m_overhead; }

// May move m_entries, so hold no entry pointer or reference across a call; Begin indexes the array
// afresh afterwards.
int32_t CProfiler::AddEntry(uint32_t key) {
    // Grows with one slot still spare: at 127 entries of 128 the capacity becomes 256. An empty
    // array passes too, as 0 >= -1.
    if (m_entryCount >= m_entryCapacity - 1) {
        int32_t capacity = m_entryCapacity ? m_entryCapacity * 2 : FIRST_ENTRY_CAPACITY;
        m_entries = Grown(m_entries, m_entryCount, capacity);
        m_entryCapacity = capacity;
    }
    m_entries[m_entryCount] = {key, 0, 0, -1, -1, 0};
    return m_entryCount++;
}

void CProfiler::ResetTree() {
    m_callCount = 0;
    m_entryCount = 0;
    // The root has to be index 0, which BeginFrame and End use as the current entry when no call
    // is open.
    AddEntry(0);
    m_current = 0;
}

void CProfiler::Init(const char* dumpFile, int32_t periodSeconds, const char* gamePath) {
    Free();
    m_dumpMode = dumpFile && *dumpFile ? 1 : 0;
    m_feedsDebugger = !m_dumpMode && !g_IsVersion2 ? 1 : 0;
    m_initialised = 1;
    m_enabled = m_paused = m_inFrame = 0;
    m_overhead = m_lastDumpTime = m_frameStart = 0;
    m_totalFrameTime = m_frameIntervals = m_stepStart = m_totalStepTime = m_lastStepTime = 0;
    m_frames = 0;
    m_dumpPeriod = periodSeconds;
    m_gamePath = DuplicateString(gamePath ? gamePath : "");
    m_calls = Grown<OpenCall>(nullptr, 0, CALL_STACK_STEP);
    m_callCapacity = CALL_STACK_STEP;
    g_ProfilerActive = false;
    ResetTree();
    if (m_feedsDebugger) {
        m_frameWords = Grown<uint32_t>(nullptr, 0, FRAME_WORD_CAPACITY);
        m_frameWordCapacity = FRAME_WORD_CAPACITY;
        m_frameWordsUsed = 0;
    }
    if (m_dumpMode) {
        // A dump run measures from the start; otherwise nothing is measured until
        // SetEnabled(true).
        m_enabled = 1;
        // A name with a slash or backslash is taken as a path as it stands; a bare name goes
        // through the savePath hook.
        if (strchr(dumpFile, '/') || strchr(dumpFile, '\\')) {
            m_dumpPath = DuplicateString(dumpFile);
        } else {
            char path[1024];
            g_BaseHooks.savePath(path, sizeof path, dumpFile);
            m_dumpPath = DuplicateString(path);
        }
    }
}

void CProfiler::BeginFrame() {
    if (!m_initialised || !m_enabled || m_paused) {
        g_ProfilerActive = false;
        // Forgets the last start, so the time spent paused or disabled is not counted as a frame
        // interval.
        m_frameStart = 0;
        return;
    }
    g_ProfilerActive = true;
    m_inFrame = 1;
    g_ProfilerFrameOverhead = m_overhead;
    // Cleared before Now(), so frame starts are raw clock times and the interval between two
    // includes the profiler's own cost.
    m_overhead = 0;
    m_callCount = 0;
    m_current = 0;
    uint64_t now = Now();
    if (m_frameStart) m_frameIntervals += now - m_frameStart;
    m_frameStart = now;
}

void CProfiler::Begin(uint32_t kind, uint32_t id) {
    uint64_t t0 = RawClock();
    uint32_t key = KeyOf(kind, id);
    int32_t found = -1;
    int32_t last = -1;
    // Only children of the current entry are searched, so one key under two parents gets two
    // entries, and a recursive call nests beneath itself.
    for (int32_t child = m_entries[m_current].firstChild; child >= 0; child = m_entries[child].nextSibling) {
        if (m_entries[child].key == key) {
            found = child;
            break;
        }
        last = child;
    }
    if (found < 0) {
        found = AddEntry(key);
        if (last < 0) {
            m_entries[m_current].firstChild = found;
        } else {
            m_entries[last].nextSibling = found;
        }
    }
    m_current = found;
    if (m_callCount == m_callCapacity) {
        m_calls = Grown(m_calls, m_callCount, m_callCapacity + CALL_STACK_STEP);
        m_callCapacity += CALL_STACK_STEP;
    }
    OpenCall& call = m_calls[m_callCount++];
    call = {kind, id, (uint32_t)found, 0};
    // The search and any growth are charged to the overhead. With t0 = 1000, t1 = 1004 and an
    // overhead of 10, the overhead becomes 14 and start is 990, the corrected time at entry.
    uint64_t t1 = RawClock();
    m_overhead += t1 - t0;
    call.start = t1 - m_overhead;
}

void CProfiler::End() {
    // Every site pairs End with a Begin; an unpaired one changes nothing.
    if (m_callCount <= 0) return;
    uint64_t t = Now();
    const OpenCall& call = m_calls[--m_callCount];
    uint32_t elapsed = (uint32_t)(t - call.start);
    ProfileEntry& entry = m_entries[call.entry];
    entry.calls += 1;
    entry.total += elapsed;
    entry.frameTime += elapsed;
    m_current = m_callCount > 0 ? (int32_t)m_calls[m_callCount - 1].entry : 0;
}

// Must follow BeginFrame, which resets the overhead and the open calls that this start and this
// entry depend on.
void CProfiler::BeginStep() {
    m_stepStart = Now();
    m_lastStepTime = 0;
    Begin(PROFILE_KIND_RUNNER, PROFILE_DO_A_STEP);
}

void CProfiler::EndStep() {
    End();
    m_lastStepTime = Now() - m_stepStart;
    m_totalStepTime += m_lastStepTime;
}

void CProfiler::AppendFrameWords(uint32_t frameTime) {
    // Three header words and three per entry: 5 entries need 18.
    const int64_t needed = (int64_t)m_frameWordsUsed + 3 * (int64_t)m_entryCount + 3;
    int32_t capacity = m_frameWordCapacity;
    while (capacity < needed) capacity *= 2;
    if (capacity != m_frameWordCapacity) {
        m_frameWords = Grown(m_frameWords, m_frameWordsUsed, capacity);
        m_frameWordCapacity = capacity;
    }
    uint32_t* out = m_frameWords + m_frameWordsUsed;
    *out++ = frameTime;
    *out++ = (uint32_t)m_lastStepTime;
    *out++ = (uint32_t)m_entryCount;
    // A tree with just the root sends the header alone. Links are packed as next sibling above
    // first child, 16 bits each, so child 1 with no sibling gives 0xFFFF0001.
    if (m_entryCount > 1) {
        for (int32_t i = 0; i < m_entryCount; ++i) {
            ProfileEntry& e = m_entries[i];
            *out++ = Flattened(e.key);
            *out++ = e.frameTime;
            // Cleared once sent, while calls and total go on adding up until the report.
            e.frameTime = 0;
            *out++ = (uint32_t)(uint16_t)e.nextSibling << 16 | (uint16_t)e.firstChild;
        }
    }
    m_frameWordsUsed = (int32_t)(out - m_frameWords);
}

void CProfiler::EndFrame() {
    // Cleared before the test, since a pause during the frame drops g_ProfilerActive and
    // WriteToBuffer would otherwise keep answering 0.
    m_inFrame = 0;
    if (!g_ProfilerActive) return;
    ++m_frames;
    uint64_t frameTime = Now() - m_frameStart;
    m_totalFrameTime += frameTime;
    if (m_feedsDebugger && m_frameWords) AppendFrameWords((uint32_t)frameTime);
    if (m_dumpMode && m_dumpPeriod > 0) {
        // The raw clock, because Now() shifts with an overhead that restarts each frame. The first
        // frame only starts the period.
        uint64_t raw = RawClock();
        if (!m_lastDumpTime) {
            m_lastDumpTime = raw;
        } else if (raw - m_lastDumpTime > (uint64_t)m_dumpPeriod * 1000000u) {
            Dump();
            m_lastDumpTime = raw;
        }
    }
}

void CProfiler::WriteToBuffer(IBuffer* buffer) {
    if (!buffer) return;
    // Mid-frame the open calls still index the tree that a report resets, so a lone 0 goes out in
    // place of the frame count.
    if (m_inFrame || m_frames == 0) {
        buffer->WriteInt32(0);
        return;
    }
    auto writeFloat = [&](double ms) {
        RValue value = RValue::Real((float)ms);
        buffer->Write(buffer_f32, &value);
    };
    buffer->WriteInt32(m_frames);
    writeFloat((double)m_totalFrameTime / 1000.0);
    writeFloat((double)m_totalStepTime / 1000.0);
    writeFloat((double)m_frameIntervals / 1000.0);
    buffer->WriteInt32(m_entryCount);
    if (m_entryCount > 1) {
        for (int32_t i = 0; i < m_entryCount; ++i) {
            const ProfileEntry& e = m_entries[i];
            buffer->WriteInt32((int32_t)Flattened(e.key));
            buffer->WriteInt32((int32_t)(uint32_t)e.calls);
            buffer->WriteInt32((int32_t)(uint32_t)e.total);
            buffer->WriteInt32(e.firstChild);
            buffer->WriteInt32(e.nextSibling);
        }
    }
    if (m_feedsDebugger && m_frameWords) {
        // 1 announces that the frame words follow, 0 that none do.
        buffer->WriteInt32(1);
        buffer->WriteRaw(m_frameWords, 4, m_frameWordsUsed);
        m_frameWordsUsed = 0;
    } else {
        buffer->WriteInt32(0);
    }
    m_frames = 0;
    m_totalFrameTime = m_totalStepTime = m_frameIntervals = 0;
    ResetTree();
}

void CProfiler::Dump() {
    if (m_dumpPath) g_BaseHooks.writeProfilerReport(*this);
}

void CProfiler::SetPaused(bool paused) {
    m_paused = paused ? 1 : 0;
    // Unpausing leaves the flag alone; the next BeginFrame raises it, so measuring resumes on a
    // whole frame.
    if (paused) g_ProfilerActive = false;
}

void CProfiler::SetEnabled(bool enabled) {
    m_enabled = enabled ? 1 : 0;
    if (!enabled) g_ProfilerActive = false;
}

void CProfiler::Stop() {
    if (m_initialised && m_dumpMode && m_dumpPath) Dump();
}

void CProfiler::Free() {
    if (!m_initialised) return;
    m_initialised = m_enabled = 0;
    g_ProfilerActive = false;
    MemFree(m_calls);
    MemFree(m_entries);
    MemFree(m_frameWords);
    MemFree(m_dumpPath);
    MemFree(m_gamePath);
    m_calls = nullptr;
    m_entries = nullptr;
    m_frameWords = nullptr;
    m_dumpPath = m_gamePath = nullptr;
    // Zero capacities make a later Init allocate afresh.
    m_callCount = m_callCapacity = m_entryCount = m_entryCapacity = 0;
    m_frameWordCapacity = m_frameWordsUsed = 0;
}
