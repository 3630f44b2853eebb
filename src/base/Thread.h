// Mutexes, threads and the main-thread mark.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/HostThread.h"

// Re-entrant lock; the only lock primitive of the runtime. The name given at
// creation ("MemoryManagerMutex", "DsMutex", ...) is for readers only.
// One byte per thread whose address names the thread: cheaper to read than
// the system thread id on every lock.
inline thread_local char t_mutexThreadToken;

class Mutex {
public:
    explicit Mutex(const char* name = nullptr) {}
    bool Lock() {
        const void* me = &t_mutexThreadToken;
        if (me == m_favoured) {
            if (m_favouredDepth > 0) {
                ++m_favouredDepth;
                return true;
            }
            if (m_owner.load(std::memory_order_relaxed) != me && TakeAsFavoured()) {
                m_favouredDepth = 1;
                return true;
            }
        }
        // Only the owning thread can see its own id here, so a relaxed read
        // is enough to detect re-entry.
        if (m_owner.load(std::memory_order_relaxed) == me) {
            ++m_depth;
            return true;
        }
        TakeShared(me == m_favoured);
        m_owner.store(me, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }
    void Unlock() {
        if (&t_mutexThreadToken == m_favoured && m_favouredDepth > 0) {
            if (--m_favouredDepth == 0) m_favouredHolds.store(false, std::memory_order_release);
            return;
        }
        if (--m_depth > 0) return;
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_othersWaiting.store(false, std::memory_order_release);
        m_locked.store(false, std::memory_order_release);
    }

    // Makes the calling thread the favoured one: while no other thread
    // wants the lock, its Lock and Unlock are plain stores and loads with
    // no atomic read-modify-write. Every other thread then pays a
    // process-wide barrier per Lock, so only a lock that one thread takes
    // almost always is worth favouring (the allocator's, by the main
    // thread). Without the system's barrier nothing changes.
    void FavourCurrentThread() {
        if (HostThread_EnableProcessBarrier()) m_favoured = &t_mutexThreadToken;
    }

private:
    // The favoured thread announces itself and looks for other threads.
    // Only a compiler barrier separates the two: a thread that wants the
    // lock raises its flag and runs the process barrier before it looks,
    // so at least one of the two sees the other. False: another thread
    // holds or wants the lock, and the favoured thread queues as any other.
    bool TakeAsFavoured() {
        m_favouredHolds.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (!m_othersWaiting.load(std::memory_order_acquire)) return true;
        m_favouredHolds.store(false, std::memory_order_release);
        return false;
    }
    // Holds the shared flag; a thread other than the favoured one also waits
    // until the favoured thread is out.
    void TakeShared(bool favoured) {
        if (m_locked.exchange(true, std::memory_order_acquire)) WaitForLock();
        if (!m_favoured || favoured) return;
        m_othersWaiting.store(true, std::memory_order_relaxed);
        HostThread_ProcessBarrier();
        WaitForFavouredThread();
    }
    // Spins a while, then yields the processor until the lock is free. Locks
    // are held briefly, so an uncontended Lock/Unlock costs one atomic
    // exchange and one store.
    void WaitForLock();
    void WaitForFavouredThread();

    std::atomic<bool> m_locked{false};
    std::atomic<const void*> m_owner{nullptr};
    int m_depth = 0;
    const void* m_favoured = nullptr;  // set once, before other threads use the lock
    std::atomic<bool> m_favouredHolds{false};
    std::atomic<bool> m_othersWaiting{false};
    int m_favouredDepth = 0;  // holds taken without the shared flag; the favoured thread's own
};

// Holds a Mutex for the life of a scope.
class MutexGuard {
public:
    explicit MutexGuard(Mutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~MutexGuard() { m_mutex.Unlock(); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex& m_mutex;
};

struct HostThread;

// A worker thread. Worker threads never run script code; the owner asks one
// to end with RequestStop and the entry function polls ShouldStop.
class Thread {
public:
    using Entry = uint32_t (*)(Thread* thread);

    Thread();
    // Asks a running thread to stop and waits for it, so the thread never
    // outlives the object it reads its flags from.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs entry(this) on a new system thread; false (with LastError set and
    // not running) when the system refuses.
    bool Start(Entry entry, void* argument);
    // Waits without limit for the thread to end; gives the entry's result
    // (0 when nothing was started).
    uint32_t Wait();
    // Waits at most about `milliseconds` for the thread to end; true (the
    // thread collected) when it ended, false when it still runs.
    bool WaitFor(uint32_t milliseconds);
    static void Sleep(uint32_t milliseconds);

    void RequestStop();
    bool ShouldStop();
    // True from Start until the entry function has returned.
    bool IsRunning() const { return m_running.load(); }
    uint32_t LastError() const { return m_lastError; }
    void* Argument() const { return m_argument; }

    // Thread-local slots: Thread_AllocTlsSlot gives an index, -1 when none is left.
    static void SetTlsValue(int slot, void* value);
    static void* GetTlsValue(int slot);

private:
    static uint32_t Trampoline(void* self);

    HostThread* m_handle = nullptr;
    uint32_t m_lastError = 0;
    bool m_stop = false;
    std::atomic<bool> m_running{false};
    void* m_argument = nullptr;
    Entry m_entry = nullptr;
    Mutex m_termMutex{"TermMutex"};  // guards m_stop
};

int Thread_AllocTlsSlot();

// True on a thread that carries the main-thread mark.
bool Thread_IsMainThread();
// Sets or clears the main-thread mark for the calling thread.
void Thread_SetMainThreadMark(bool on);
