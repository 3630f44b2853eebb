// Mutexes, threads and the main-thread mark.
#pragma once
#include <mutex>

// Re-entrant lock; the only lock primitive of the runtime. The name given at
// creation ("MemoryManagerMutex", "DsMutex", ...) is for readers only.
class Mutex {
public:
    explicit Mutex(const char* name = nullptr) {}
    bool Lock() { m_section.lock(); return true; }
    void Unlock() { m_section.unlock(); }

private:
    std::recursive_mutex m_section;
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

// True on a thread that carries the main-thread mark.
bool Thread_IsMainThread();
// Sets or clears the main-thread mark for the calling thread.
void Thread_SetMainThreadMark(bool on);
