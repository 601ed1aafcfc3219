// Threads (create, delayed start, join, stacks, priorities) and interrupt masking.

#include <atomic>
#include <chrono>
#include <thread>

#include "lib/rtos/sim_kernel.h"
#include "tests/rtos/rtos_test_support.h"

namespace {

using ThreadTest = ManualClockTest;

TEST_F(ThreadTest, JoinWaitsForTheEndAndReportsItsCases) {
    k_sem go;
    k_sem_init(&go, 0, 1);
    std::atomic<bool> ran{false};
    k_thread worker;
    k_thread_create(&worker, nullptr, 4096, [](void *sem, void *flag, void *) {
        k_sem_take((k_sem *)sem, K_FOREVER);
        *(std::atomic<bool> *)flag = true;
    }, &go, &ran, nullptr, 7, 0, K_NO_WAIT);
    // The worker can't pass its semaphore until `go` is given further down, so both failing joins
    // are certain to find it alive. A join that may not wait reports -OS_EBUSY, one whose time
    // runs out reports -OS_EAGAIN.
    EXPECT_EQ(k_thread_join(&worker, K_NO_WAIT), -OS_EBUSY);
    std::atomic<int> timed{1};
    // The timed join blocks on a thread of its own, because this thread has to move the manual
    // clock through the 10 ticks that end it.
    BoardThread joiner([&] { timed = k_thread_join(&worker, K_TICKS(10)); });
    advance(10);
    joiner.join();
    EXPECT_EQ(timed.load(), -OS_EAGAIN);
    k_sem_give(&go);
    EXPECT_EQ(k_thread_join(&worker, K_FOREVER), 0);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(k_thread_join(&worker, K_NO_WAIT), 0); // already ended
    std::atomic<int> self{1};
    BoardThread selfish([&] { self = k_thread_join(k_current_get(), K_FOREVER); });
    selfish.join();
    EXPECT_EQ(self.load(), -OS_EDEADLK);
}

TEST_F(ThreadTest, DelayedThreadsStartAtTheirTickOrWhenStarted) {
    // -1 stands for "not run yet", as 0 is a valid uptime.
    std::atomic<k_ticks_t> started_at{-1};
    BoardThread delayed([&] { started_at = k_uptime_ticks(); }, 10, K_TICKS(40));
    // One tick short of the 40-tick delay; the next single tick reaches it.
    advance(39);
    EXPECT_EQ(started_at.load(), -1);
    advance(1);
    delayed.join();
    EXPECT_EQ(started_at.load(), 40);
    std::atomic<bool> ran{false};
    // With K_FOREVER as the delay no passing of time starts the thread. It must be started
    // explicitly before the join, which would otherwise wait for good.
    BoardThread parked([&] { ran = true; }, 10, K_FOREVER);
    advance(1000);
    EXPECT_FALSE(ran.load());
    k_thread_start(parked.thread());
    parked.join();
    EXPECT_TRUE(ran.load());
}

TEST_F(ThreadTest, StackBoundsContainTheThreadsFramesAndPriorityIsKept) {
    uintptr_t local = 0, start = 0;
    size_t size = 0;
    int prio = -1;
    // The probe fills plain locals, which is sound because they are read only after the join.
    BoardThread probe([&] {
        int here = 0;
        local = (uintptr_t)&here;
        start = k_current_get()->stack_info.start;
        size = k_current_get()->stack_info.size;
        k_thread_priority_set(k_current_get(), 14);
        prio = k_thread_priority_get(k_current_get());
    }, 3);
    probe.join();
    EXPECT_GE(size, 2048u);
    EXPECT_GT(local, start);
    EXPECT_LT(local, start + size);
    EXPECT_EQ(prio, 14);
}

// Uses `bytes` of stack below the caller's frame.
__attribute__((noinline)) void burn_stack(size_t bytes) {
    // The block lasts until this function returns, and noinline keeps it in a frame of its own.
    // The volatile writes keep the compiler from dropping the otherwise unused memory.
    volatile char *block = (volatile char *)__builtin_alloca(bytes);
    for (size_t i = 0; i < bytes; i += 64) {
        block[i] = 1;
    }
}

TEST(ThreadStack, ASizedStackIsTheBoardsFromTheEntryDownAndAnOverrunShows) {
    struct probe_t {
        uintptr_t local, start;
        size_t size;
        size_t burn;
        size_t overrun;
    };
    // Against a stack of 8192 bytes, 1024 fits and 12 * 1024 goes at least 4096 past the end.
    for (size_t burn : {size_t(1024), size_t(12 * 1024)}) {
        probe_t probe = {0, 0, 0, burn, 0};
        k_thread worker;
        k_thread_create(&worker, nullptr, 8192 / LODESTONE_STACK_SCALE, [](void *arg, void *, void *) {
            probe_t *p = (probe_t *)arg;
            int here = 0;
            p->local = (uintptr_t)&here;
            p->start = k_current_get()->stack_info.start;
            p->size = k_current_get()->stack_info.size;
            burn_stack(p->burn);
            p->overrun = sim_thread_stack_overrun(k_current_get()); // the host stack goes at the end
        }, &probe, nullptr, nullptr, 7, 0, K_NO_WAIT);
        ASSERT_EQ(k_thread_join(&worker, K_FOREVER), 0);
        // The division rounds down, so the request is scaled back up the same way: a scale of 3
        // would give 2730 * 3 = 8190, not 8192.
        size_t asked = 8192 / LODESTONE_STACK_SCALE * LODESTONE_STACK_SCALE;
        EXPECT_GE(probe.size, asked);
        EXPECT_LT(probe.size, asked + 16);
        EXPECT_GT(probe.local, probe.start);
        EXPECT_LT(probe.local, probe.start + probe.size);
        if (burn < 8192) {
            EXPECT_EQ(probe.overrun, 0u);
        } else {
            EXPECT_GE(probe.overrun, 12u * 1024 - 8192);
        }
    }
}

TEST(ThreadStack, AllocatedStacksAreFreedOnce) {
    k_thread_stack_t *stack = k_thread_stack_alloc(2048, 0);
    ASSERT_NE(stack, nullptr);
    stack[0] = stack[2047] = 1; // the whole size is usable
    EXPECT_EQ(k_thread_stack_free(stack), 0);
    static k_thread_stack_t not_allocated[64];
    // A pointer into a static array never came from the allocator, so it must be refused with an
    // error.
    EXPECT_EQ(k_thread_stack_free(not_allocated + 16), -OS_EINVAL);
    EXPECT_EQ(k_thread_stack_free(nullptr), -OS_EINVAL);
}

TEST(InterruptContext, HandlersKnowTheirContextAndWaitForTheMask) {
    EXPECT_FALSE(k_is_in_isr());
    bool inside = false;
    raise_interrupt([&] { inside = k_is_in_isr(); });
    EXPECT_TRUE(inside);

    std::atomic<bool> handled{false}, raising{false};
    unsigned outer = irq_lock();
    unsigned inner = irq_lock(); // masks nest
    std::thread device([&] {
        raising = true;
        raise_interrupt([&] { handled = true; });
    });
    // `raising` is set just before the interrupt is raised; the sleep after this loop gives the
    // device thread time to reach the mask.
    while (!raising) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Keys go back in reverse order: the inner one restores the state in which the outer mask
    // still holds.
    irq_unlock(inner);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(handled.load()); // still masked once
    irq_unlock(outer);
    device.join();
    EXPECT_TRUE(handled.load());
}

TEST_F(ThreadTest, AThreadThatWaitsWithInterruptsMaskedLetsHandlersRun) {
    k_sem sem;
    k_sem_init(&sem, 0, 1);
    std::atomic<int> result{1};
    BoardThread masked([&] {
        unsigned key = irq_lock();
        // The wait has to let interrupts in although this thread masked them. Otherwise the
        // handler that gives the semaphore would wait for the mask while the thread waits for the
        // handler, and neither would go on.
        result = k_sem_take(&sem, K_FOREVER);
        irq_unlock(key);
    });
    settle();
    raise_interrupt([&] { k_sem_give(&sem); });
    masked.join();
    EXPECT_EQ(result.load(), 0);
}

} // namespace
