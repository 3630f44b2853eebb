/*
 * Wraps pthreads and the Linux membarrier call. A HostThread is allocated by the create call,
 * filled in by the new thread with its exit code, and freed by the join, so each one must be
 * joined exactly once.
 */
#include <sched.h>
#include "host/HostThread.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cstdint>
#include <cerrno>
#include <new>

struct HostThread {
    pthread_t id;
    HostThreadEntry entry;
    void* argument;
    uint32_t exitCode;
};

namespace {
void* Trampoline(void* raw) {
    HostThread* t = static_cast<HostThread*>(raw);
    t->exitCode = t->entry(t->argument);
    return nullptr;
}
}  // namespace

HostThread* Host_ThreadCreate(HostThreadEntry entry, void* argument, uint32_t* error) {
    HostThread* t = new (std::nothrow) HostThread{};
    if (!t) {
        if (error) *error = ENOMEM;
        return nullptr;
    }
    // Both fields must be set before pthread_create, as the new thread may read them at once.
    t->entry = entry;
    t->argument = argument;
    int rc = pthread_create(&t->id, nullptr, Trampoline, t);
    if (rc != 0) {
        if (error) *error = (uint32_t)rc;
        delete t;
        return nullptr;
    }
    if (error) *error = 0;
    return t;
}

uint32_t Host_ThreadJoin(HostThread* thread) {
    if (!thread) return 0;
    // The join also orders memory: the exit code written by the thread is visible only after it.
    pthread_join(thread->id, nullptr);
    uint32_t code = thread->exitCode;
    delete thread;
    return code;
}

void HostThread_Yield() { sched_yield(); }

void HostThread_SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool HostThread_EnableProcessBarrier() {
    // The static runs the query and registration once, even with several threads calling.
    static const bool enabled = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) return false;
        // The kernel refuses the private expedited barrier to a process that has not registered.
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return enabled;
}

void HostThread_ProcessBarrier() { syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }
