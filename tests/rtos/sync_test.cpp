// Events, semaphores and mutexes: their rules, waking from interrupt context, timeouts on the
// manual clock, and the priority order of waiters.

#include <atomic>
#include <mutex>
#include <vector>

#include "tests/rtos/rtos_test_support.h"

namespace {

using EventTest = ManualClockTest;

TEST_F(EventTest, PostAddsSetReplacesClearRemoves) {
    k_event event;
    k_event_init(&event);
    EXPECT_EQ(k_event_post(&event, 0x3), 0u);
    // The result covers just the posted bits: 0x3 and 0x6 share 0x2, while the event itself grows
    // to 0x7.
    EXPECT_EQ(k_event_post(&event, 0x6), 0x2u); // returns the bits that were already set
    EXPECT_EQ(k_event_test(&event, ~0u), 0x7u);
    EXPECT_EQ(k_event_set(&event, 0x8), 0x7u);
    EXPECT_EQ(k_event_test(&event, ~0u), 0x8u);
    // The mask limits the change to bit 0, so 0x8 becomes 0x9 and bit 1 of the value is ignored.
    // The result is the old state of the masked bits, here 0.
    EXPECT_EQ(k_event_set_masked(&event, 0x3, 0x1), 0x0u);
    EXPECT_EQ(k_event_test(&event, ~0u), 0x9u);
    EXPECT_EQ(k_event_clear(&event, 0x1), 0x1u);
    EXPECT_EQ(k_event_test(&event, ~0u), 0x8u);
}

TEST_F(EventTest, WaitAnyAllResetAndTimeout) {
    k_event event;
    k_event_init(&event);
    k_event_post(&event, 0x1);
    // One matching bit is enough, and just the matching bits are returned. The wait for all of 0x3
    // gives 0 because 0x2 is missing.
    EXPECT_EQ(k_event_wait(&event, 0x3, false, K_NO_WAIT), 0x1u);
    EXPECT_EQ(k_event_wait_all(&event, 0x3, false, K_NO_WAIT), 0u);
    // With reset the old bits do not count: the wait needs a new one.
    EXPECT_EQ(k_event_wait(&event, 0x1, true, K_NO_WAIT), 0u);
    std::atomic<uint32_t> any{99}, all{99};
    BoardThread any_waiter([&] { any = k_event_wait(&event, 0x6, false, K_TICKS(100)); });
    BoardThread all_waiter([&] { all = k_event_wait_all(&event, 0x6, false, K_TICKS(100)); });
    settle();
    // Posting 0x2 satisfies the waiter for any bit of 0x6 but not the one for all of them, which
    // goes on waiting for 0x4.
    raise_interrupt([&] { k_event_post(&event, 0x2); });
    any_waiter.join();
    EXPECT_EQ(any.load(), 0x2u);
    // Both waits began at tick 0, so 100 ticks reach the deadline exactly.
    advance(100);
    all_waiter.join();
    EXPECT_EQ(all.load(), 0u); // bit 4 never came: timed out
}

using SemaphoreTest = ManualClockTest;

TEST_F(SemaphoreTest, CountLimitAndNoWait) {
    k_sem sem;
    // A starting count above the limit is refused, and so is a limit of zero.
    EXPECT_EQ(k_sem_init(&sem, 2, 1), -OS_EINVAL);
    EXPECT_EQ(k_sem_init(&sem, 0, 0), -OS_EINVAL);
    ASSERT_EQ(k_sem_init(&sem, 1, 2), 0);
    k_sem_give(&sem);
    k_sem_give(&sem); // at the limit: stays 2
    EXPECT_EQ(k_sem_count_get(&sem), 2u);
    // Two takes succeed and the third fails, which confirms that the surplus give was dropped and
    // not saved up.
    EXPECT_EQ(k_sem_take(&sem, K_NO_WAIT), 0);
    EXPECT_EQ(k_sem_take(&sem, K_NO_WAIT), 0);
    EXPECT_EQ(k_sem_take(&sem, K_NO_WAIT), -OS_EBUSY);
    // An interrupt handler never waits, whatever timeout it asks for.
    int in_isr = 0;
    raise_interrupt([&] { in_isr = k_sem_take(&sem, K_FOREVER); });
    EXPECT_EQ(in_isr, -OS_EBUSY);
}

TEST_F(SemaphoreTest, WaitersWakeByPriorityThenArrival) {
    k_sem sem;
    k_sem_init(&sem, 0, 10);
    std::mutex order_mutex;
    std::vector<int> order;
    // Makes a thread body for one waiter. The tag is copied because the parameter is gone by the
    // time the thread runs; the semaphore and the list are shared by reference.
    auto waiter = [&](int tag) {
        return [&, tag] {
            EXPECT_EQ(k_sem_take(&sem, K_FOREVER), 0);
            std::lock_guard<std::mutex> hold(order_mutex);
            order.push_back(tag);
        };
    };
    // A smaller number is a higher priority. The thread with 9 arrives first but wakes last, and
    // the two with 2 wake in the order they came.
    BoardThread low(waiter(9), 9);
    // Settling after each start fixes the order of arrival, on which the expected result depends.
    settle();
    BoardThread high_first(waiter(2), 2);
    settle();
    BoardThread high_second(waiter(3), 2);
    settle();
    for (int i = 0; i < 3; i++) {
        k_sem_give(&sem);
        // The woken thread has to record its tag before the next give, or two of them could race
        // for the list.
        settle();
    }
    low.join();
    EXPECT_EQ(order, (std::vector<int>{2, 3, 9}));
}

TEST_F(SemaphoreTest, TimeoutAndResetWakeWaitersWithEagain) {
    k_sem sem;
    k_sem_init(&sem, 0, 1);
    std::atomic<int> timed{1}, reset{1};
    BoardThread timing_out([&] { timed = k_sem_take(&sem, K_MSEC(5)); });
    BoardThread forever([&] { reset = k_sem_take(&sem, K_FOREVER); });
    // 5 ms are 50 ticks, so the wait must still be on at tick 49 and over at 50.
    advance(49);
    EXPECT_EQ(timed.load(), 1);
    advance(1);
    timing_out.join();
    EXPECT_EQ(timed.load(), -OS_EAGAIN);
    // The reset ends a wait that has no deadline, with the same code a timeout gives.
    k_sem_reset(&sem);
    forever.join();
    EXPECT_EQ(reset.load(), -OS_EAGAIN);
}

using MutexTest = ManualClockTest;

TEST_F(MutexTest, OwnerTakesAgainAndNeedsOneUnlockPerTake) {
    k_mutex mutex;
    k_mutex_init(&mutex);
    // Unlocking a mutex that nobody holds gives -OS_EINVAL, while unlocking one held by another
    // thread gives -OS_EPERM.
    EXPECT_EQ(k_mutex_unlock(&mutex), -OS_EINVAL);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(k_mutex_lock(&mutex, K_NO_WAIT), 0);
    }
    std::atomic<int> other{1};
    std::atomic<bool> other_holds{false};
    BoardThread contender([&] {
        EXPECT_EQ(k_mutex_lock(&mutex, K_NO_WAIT), -OS_EBUSY);
        EXPECT_EQ(k_mutex_unlock(&mutex), -OS_EPERM); // not the owner: nothing changes
        other = k_mutex_lock(&mutex, K_FOREVER);
        other_holds = true;
        k_mutex_unlock(&mutex);
    });
    // Lets the contender get through its two refused calls and block in the third, so that the
    // unlocks below act on a mutex with a waiter.
    settle();
    // Two of the three takes are given back here. The contender may not get the mutex until the
    // third.
    EXPECT_EQ(k_mutex_unlock(&mutex), 0);
    EXPECT_EQ(k_mutex_unlock(&mutex), 0);
    settle();
    EXPECT_FALSE(other_holds.load()); // still held once
    EXPECT_EQ(k_mutex_unlock(&mutex), 0);
    contender.join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(other_holds.load());
    int in_isr = 0;
    // The mutex is free by now, so the refusal comes from the interrupt context and not from
    // another owner.
    raise_interrupt([&] { in_isr = k_mutex_lock(&mutex, K_NO_WAIT); });
    EXPECT_EQ(in_isr, -OS_EPERM);
}

TEST_F(MutexTest, LockTimesOut) {
    k_mutex mutex;
    k_mutex_init(&mutex);
    ASSERT_EQ(k_mutex_lock(&mutex, K_FOREVER), 0);
    std::atomic<int> result{1};
    BoardThread contender([&] { result = k_mutex_lock(&mutex, K_TICKS(30)); });
    // Running out the 30 ticks gives -OS_EAGAIN, unlike the -OS_EBUSY of an attempt that may not
    // wait.
    advance(30);
    contender.join();
    EXPECT_EQ(result.load(), -OS_EAGAIN);
    // The abandoned attempt must leave ownership as it was, so the first thread can still unlock.
    EXPECT_EQ(k_mutex_unlock(&mutex), 0);
}

} // namespace
