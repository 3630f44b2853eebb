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

// A bounded wait gives up on a thread that does not end, and collects one
// that has.
TEST(Thread, AWaitWithALimitGivesUpOrCollects) {
    Shared shared;
    Thread t;
    ASSERT_TRUE(t.Start(LoopUntilStopped, &shared));
    EXPECT_FALSE(t.WaitFor(20));
    EXPECT_TRUE(t.IsRunning());
    t.RequestStop();
    EXPECT_TRUE(t.WaitFor(60000));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Wait(), 0u);  // collected already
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

// A counter that threads bump under a mutex, taken twice over (the owner
// may take it again); a lost update shows in the total.
struct LockedCounter {
    Mutex mutex{"Counter"};
    int counter = 0;
    int rounds = 0;

    void Bump(int times) {
        for (int i = 0; i < times; ++i) {
            MutexGuard outer(mutex);
            MutexGuard nested(mutex);
            int v = counter;
            counter = v + 1;
        }
    }
    // Two workers bump rounds times each while this thread bumps ownRounds times.
    int RunWithTwoWorkers(int ownRounds) {
        auto work = [](Thread* self) -> uint32_t {
            auto* shared = static_cast<LockedCounter*>(self->Argument());
            shared->Bump(shared->rounds);
            return 0;
        };
        Thread a, b;
        if (!a.Start(work, this) || !b.Start(work, this)) return -1;
        Bump(ownRounds);
        a.Wait();
        b.Wait();
        return counter;
    }
};

TEST(Mutex, IsReentrantAndExcludesOtherThreads) {
    Mutex m("TestMutex");
    ASSERT_TRUE(m.Lock());
    {
        MutexGuard inner(m);  // the owner may take it again
        MutexGuard innermost(m);
    }
    m.Unlock();

    LockedCounter shared;
    shared.rounds = 20000;
    EXPECT_EQ(shared.RunWithTwoWorkers(0), 40000);
}

TEST(Mutex, AFavouredThreadStillExcludesTheOthers) {
    // This thread is favoured: it bumps without an atomic exchange while the
    // workers queue behind its flag.
    LockedCounter shared;
    shared.mutex.FavourCurrentThread();
    shared.rounds = 2000;
    EXPECT_EQ(shared.RunWithTwoWorkers(200000), 204000);
}
