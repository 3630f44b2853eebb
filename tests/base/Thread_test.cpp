#include <gtest/gtest.h>

#include <atomic>

#include "base/Thread.h"

namespace {

struct Shared {
    std::atomic<int> loops{0};
    std::atomic<bool> sawMainMark{true};
};

uint32_t LoopUntilStopped(Thread* t) {
    Shared* s = static_cast<Shared*>(t->Argument());
    s->sawMainMark = Thread_IsMainThread();
    while (!t->ShouldStop()) {
        ++s->loops;
        Thread::Sleep(1);
    }
    return 7;
}

}  // namespace

TEST(Thread, StartsStopsAndReports) {
    Thread_SetMainThreadMark(true);
    Shared shared;
    Thread t;
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Start(LoopUntilStopped, &shared));
    EXPECT_EQ(t.LastError(), 0u);
    while (shared.loops.load() < 3) Thread::Sleep(1);
    EXPECT_TRUE(t.IsRunning());
    t.RequestStop();
    EXPECT_EQ(t.Wait(), 7u);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(shared.sawMainMark.load());  // workers never carry the mark
    EXPECT_TRUE(Thread_IsMainThread());
    Thread_SetMainThreadMark(false);
}

TEST(Thread, DestroyingARunningThreadStopsIt) {
    Shared shared;
    {
        Thread t;
        ASSERT_TRUE(t.Start(LoopUntilStopped, &shared));
    }
    const int after = shared.loops.load();
    Thread::Sleep(5);
    EXPECT_EQ(shared.loops.load(), after);
}

TEST(Thread, CanBeStartedAgainAfterItEnded) {
    Thread t;
    ASSERT_TRUE(t.Start([](Thread*) -> uint32_t { return 1; }, nullptr));
    EXPECT_EQ(t.Wait(), 1u);
    ASSERT_TRUE(t.Start([](Thread*) -> uint32_t { return 2; }, nullptr));
    EXPECT_EQ(t.Wait(), 2u);
    EXPECT_EQ(t.Wait(), 0u);  // nothing left to wait for
}

TEST(Thread, TlsSlotsArePerThread) {
    const int slot = Thread_AllocTlsSlot();
    ASSERT_GE(slot, 0);
    int mine;
    Thread::SetTlsValue(slot, &mine);
    Thread t;
    static std::atomic<void*> seen;
    static int theirs;
    static int tlsSlot;
    tlsSlot = slot;
    ASSERT_TRUE(t.Start([](Thread*) -> uint32_t {
        seen = Thread::GetTlsValue(tlsSlot);
        Thread::SetTlsValue(tlsSlot, &theirs);
        return 0;
    }, nullptr));
    t.Wait();
    EXPECT_EQ(seen.load(), nullptr);
    EXPECT_EQ(Thread::GetTlsValue(slot), &mine);
    EXPECT_EQ(Thread::GetTlsValue(-1), nullptr);
}

TEST(Mutex, IsReentrantAndExcludesOtherThreads) {
    Mutex m("TestMutex");
    ASSERT_TRUE(m.Lock());
    {
        MutexGuard inner(m);  // the owner may take it again
        MutexGuard innermost(m);
    }
    m.Unlock();

    static Mutex counterMutex("Counter");
    static int counter;
    counter = 0;
    auto work = [](Thread*) -> uint32_t {
        for (int i = 0; i < 20000; ++i) {
            MutexGuard outer(counterMutex);
            MutexGuard nested(counterMutex);
            int v = counter;
            counter = v + 1;
        }
        return 0;
    };
    Thread a, b;
    ASSERT_TRUE(a.Start(work, nullptr));
    ASSERT_TRUE(b.Start(work, nullptr));
    a.Wait();
    b.Wait();
    EXPECT_EQ(counter, 40000);
}
