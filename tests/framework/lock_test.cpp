// The lock of shared state: one thread at a time, and usable as a global
// from the first instruction to the last.
#include <gtest/gtest.h>

#include <type_traits>

#include "framework/lock.h"

namespace {

// A global lock may be taken by a task still running while the process
// ends: nothing may tear it down then.
static_assert(std::is_trivially_destructible<CLock>::value, "a lock must have nothing to tear down at exit");

// A lock the compiler sets up is ready before any constructor runs.
constexpr bool BuiltByTheCompiler() {
    CLock lock;
    static_cast<void>(lock);
    return true;
}
static_assert(BuiltByTheCompiler(), "a lock must be set up without code");

constexpr int kThreads = 4;
constexpr int kRounds = 200;

struct Counter {
    CLock lock;
    int value = 0;
};

// Reads, yields, writes back: without the lock another thread slips into
// the gap and one of the two increments is lost.
DWORD WINAPI CountUnderTheLock(LPVOID param) {
    auto* counter = static_cast<Counter*>(param);
    for (int round = 0; round < kRounds; ++round) {
        CLockHold hold(counter->lock);
        const int seen = counter->value;
        ::SwitchToThread();
        counter->value = seen + 1;
    }
    return 0;
}

DWORD WINAPI TakeAndLeave(LPVOID param) {
    CLockHold hold(*static_cast<CLock*>(param));
    return 0;
}

// Waits for a thread; false when it is still blocked after the time-out.
bool Joined(HANDLE thread) {
    const bool ended = ::WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    ::CloseHandle(thread);
    return ended;
}

}  // namespace

TEST(Lock, LetsOneThreadAtATimeIn) {
    Counter counter;
    HANDLE threads[kThreads];
    for (HANDLE& thread : threads) {
        thread = ::CreateThread(nullptr, 0, &CountUnderTheLock, &counter, 0, nullptr);
        ASSERT_NE(thread, nullptr);
    }
    ASSERT_EQ(::WaitForMultipleObjects(kThreads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) ::CloseHandle(thread);
    EXPECT_EQ(counter.value, kThreads * kRounds) << "increments were lost: two threads held the lock at once";
}

TEST(Lock, IsFreeAgainOnceAHoldEnds) {
    CLock lock;
    { CLockHold hold(lock); }
    // ASSERT: this thread taking the lock again would wait for ever.
    ASSERT_TRUE(Joined(::CreateThread(nullptr, 0, &TakeAndLeave, &lock, 0, nullptr)))
        << "another thread could not take the lock after the hold ended";
    try {
        CLockHold hold(lock);
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(Joined(::CreateThread(nullptr, 0, &TakeAndLeave, &lock, 0, nullptr)))
        << "an exception leaving the scope kept the lock held";
}
