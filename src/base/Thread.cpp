/*
 * Runs worker threads, keeps per-thread state and holds the waiting loops of Mutex. Start passes
 * the object to Trampoline on the new thread, which runs the entry and then clears m_running. Wait
 * joins that thread and drops the handle, which is what lets Start be used again.
 */
#include "base/Thread.h"

#include <atomic>

#include "host/Clock.h"
#include "host/HostThread.h"

namespace {
thread_local bool t_mainThreadMark = false;

constexpr int TLS_SLOT_COUNT = 16;
thread_local void* t_tlsSlots[TLS_SLOT_COUNT];
std::atomic<int> g_tlsSlotsUsed{0};
}  // namespace

bool Thread_IsMainThread() { return t_mainThreadMark; }
void Thread_SetMainThreadMark(bool on) { t_mainThreadMark = on; }

int Thread_AllocTlsSlot() {
    int slot = g_tlsSlotsUsed.fetch_add(1);
    if (slot < TLS_SLOT_COUNT) return slot;
    // Putting the counter back at the limit keeps repeated failing calls from running it up until
    // it overflows.
    g_tlsSlotsUsed.store(TLS_SLOT_COUNT);
    return -1;
}

void Thread::SetTlsValue(int slot, void* value) {
    if (slot >= 0 && slot < TLS_SLOT_COUNT) t_tlsSlots[slot] = value;
}

void* Thread::GetTlsValue(int slot) {
    return slot >= 0 && slot < TLS_SLOT_COUNT ? t_tlsSlots[slot] : nullptr;
}

Thread::Thread() = default;

Thread::~Thread() {
    RequestStop();
    Wait();
}

uint32_t Thread::Trampoline(void* raw) {
    Thread* self = static_cast<Thread*>(raw);
    Thread_SetMainThreadMark(false);
    uint32_t result = self->m_entry(self);
    self->m_running.store(false);
    return result;
}

bool Thread::Start(Entry entry, void* argument) {
    if (m_handle && !m_running.load()) Wait();  // collect the thread that ended
    if (m_handle) return false;                  // one system thread per object at a time
    m_entry = entry;
    m_argument = argument;
    // Set before the thread exists: a short entry may finish at once, and setting the flag
    // afterwards would overwrite Trampoline's false.
    m_running.store(true);
    m_handle = Host_ThreadCreate(&Thread::Trampoline, this, &m_lastError);
    if (!m_handle) {
        m_running.store(false);
        return false;
    }
    return true;
}

uint32_t Thread::Wait() {
    if (!m_handle) return 0;
    uint32_t result = Host_ThreadJoin(m_handle);
    m_handle = nullptr;
    return result;
}

bool Thread::WaitFor(uint32_t milliseconds) {
    constexpr uint32_t kPoll = 2;
    // Counts the requested sleeps, not measured time: with 5 it sleeps at 0, 2 and 4 and gives up
    // at 6. Zero polls once without sleeping.
    for (uint32_t waited = 0; m_running.load(); waited += kPoll) {
        if (waited >= milliseconds) return false;
        Host_SleepMilliseconds(kPoll);
    }
    Wait();
    return true;
}

void Thread::Sleep(uint32_t milliseconds) { Host_SleepMilliseconds(milliseconds); }

void Thread::RequestStop() {
    MutexGuard lock(m_termMutex);
    m_stop = true;
}

bool Thread::ShouldStop() {
    MutexGuard lock(m_termMutex);
    return m_stop;
}

void Mutex::WaitForFavouredThread() {
    constexpr int kSpinCount = 1024;
    // The acquire load pairs with the favoured thread's release store, so its writes are visible
    // here once the flag reads false.
    for (int spins = 0; m_favouredHolds.load(std::memory_order_acquire); ++spins) {
        if (spins < kSpinCount)
            HostThread_SpinPause();
        else
            HostThread_Yield();
    }
}

void Mutex::WaitForLock() {
    constexpr int kSpinCount = 1024;
    for (int spins = 0;; ++spins) {
        // The plain load comes first so that waiting threads try the costlier exchange only when
        // the lock looks free.
        if (!m_locked.load(std::memory_order_relaxed) &&
            !m_locked.exchange(true, std::memory_order_acquire))
            return;
        if (spins < kSpinCount)
            HostThread_SpinPause();
        else
            HostThread_Yield();
    }
}
