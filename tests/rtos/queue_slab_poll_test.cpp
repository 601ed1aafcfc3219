// Message queues (also from interrupt context), memory slabs and poll signals.

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/rtos/rtos_test_support.h"

namespace {

using MsgqTest = ManualClockTest;

// The ring holds three values, so 1 to 3 fill it and 4 has to wait. Values 4 and 5 then enter
// slots freed at the front, which takes the ring past its end.
TEST_F(MsgqTest, KeepsOrderAcrossTheRingsWrapAndAcrossWaitingPutters) {
    char buffer[3 * sizeof(uint16_t)];
    k_msgq queue;
    k_msgq_init(&queue, buffer, sizeof(uint16_t), 3);
    std::vector<uint16_t> got;
    uint16_t value;
    for (uint16_t v = 1; v <= 3; v++) {
        ASSERT_EQ(k_msgq_put(&queue, &v, K_NO_WAIT), 0);
    }
    uint16_t extra = 4;
    EXPECT_EQ(k_msgq_put(&queue, &extra, K_NO_WAIT), -OS_ENOMSG);
    BoardThread putter([&] {
        uint16_t v = 4;
        EXPECT_EQ(k_msgq_put(&queue, &v, K_FOREVER), 0);
        v = 5;
        EXPECT_EQ(k_msgq_put(&queue, &v, K_FOREVER), 0);
    });
    settle();
    // Peeking copies the oldest message without removing it, so 1 is still the first value the
    // loop below gets.
    EXPECT_EQ(k_msgq_peek(&queue, &value), 0);
    EXPECT_EQ(value, 1u);
    while (got.size() < 5) {
        ASSERT_EQ(k_msgq_get(&queue, &value, K_FOREVER), 0);
        got.push_back(value);
        // Settling after each get lets the putter store its next value and block or finish, so the
        // run takes the same course each time.
        settle();
    }
    putter.join();
    EXPECT_EQ(got, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(k_msgq_num_used_get(&queue), 0u);
    EXPECT_EQ(k_msgq_get(&queue, &value, K_NO_WAIT), -OS_ENOMSG);
}

TEST_F(MsgqTest, InterruptPutsWithoutWaitingAndHandsToAWaitingGetter) {
    char buffer[2];
    k_msgq queue;
    k_msgq_init(&queue, buffer, 1, 2);
    std::atomic<int> got{-1};
    BoardThread getter([&] {
        char byte = 0;
        EXPECT_EQ(k_msgq_get(&queue, &byte, K_FOREVER), 0);
        got = byte;
    });
    // The getter must already be waiting when the interrupt comes, or the first byte would take up
    // a slot and the results would differ.
    settle();
    std::vector<int> results;
    // The byte a goes straight to the waiting getter, b and c fill the two slots, and d finds the
    // queue full. Hence three successes, one refusal and two messages left.
    raise_interrupt([&] {
        for (char byte : {'a', 'b', 'c', 'd'}) {
            results.push_back(k_msgq_put(&queue, &byte, K_FOREVER)); // forced not to wait
        }
    });
    getter.join();
    EXPECT_EQ(got.load(), 'a');
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, -OS_ENOMSG}));
    EXPECT_EQ(k_msgq_num_used_get(&queue), 2u);
    EXPECT_EQ(k_msgq_num_free_get(&queue), 0u);
}

TEST_F(MsgqTest, PurgeDropsMessagesAndFailsWaitingPutters) {
    char buffer[1];
    k_msgq queue;
    k_msgq_init(&queue, buffer, 1, 1);
    char byte = 'x';
    ASSERT_EQ(k_msgq_put(&queue, &byte, K_NO_WAIT), 0);
    // 1 is not a result of the call, so it cannot be mistaken for an outcome.
    std::atomic<int> blocked{1};
    BoardThread putter([&] {
        char y = 'y';
        blocked = k_msgq_put(&queue, &y, K_FOREVER);
    });
    settle();
    // The purge discards x and also wakes the putter with an error. Its y is not stored in the
    // slot that became free, so the queue ends up empty.
    k_msgq_purge(&queue);
    putter.join();
    EXPECT_EQ(blocked.load(), -OS_ENOMSG);
    EXPECT_EQ(k_msgq_num_used_get(&queue), 0u);
    std::atomic<int> timed{1};
    BoardThread getter([&] {
        char c;
        timed = k_msgq_get(&queue, &c, K_TICKS(20));
    });
    advance(20);
    getter.join();
    // A get that waited and ran out of time reports -OS_EAGAIN, whereas one that may not wait
    // reports -OS_ENOMSG.
    EXPECT_EQ(timed.load(), -OS_EAGAIN);
}

using SlabTest = ManualClockTest;

TEST_F(SlabTest, InitRefusesBadGeometry) {
    alignas(8) char buffer[64];
    k_mem_slab slab;
    // The refusals are for a block size of 6, a buffer one byte off its alignment, and a size of
    // zero. The accepted case uses the buffer exactly: 4 blocks of 16 are 64 bytes.
    EXPECT_EQ(k_mem_slab_init(&slab, buffer, 6, 4), -OS_EINVAL);
    EXPECT_EQ(k_mem_slab_init(&slab, buffer + 1, 8, 4), -OS_EINVAL);
    EXPECT_EQ(k_mem_slab_init(&slab, buffer, 0, 4), -OS_EINVAL);
    EXPECT_EQ(k_mem_slab_init(&slab, buffer, 16, 4), 0);
}

TEST_F(SlabTest, BlocksAreDistinctAFreedBlockGoesToAWaiterAndBadFreesAreRefused) {
    alignas(8) char buffer[4 * 16];
    k_mem_slab slab;
    ASSERT_EQ(k_mem_slab_init(&slab, buffer, 16, 4), 0);
    void *blocks[4];
    for (auto &block : blocks) {
        ASSERT_EQ(k_mem_slab_alloc(&slab, &block, K_NO_WAIT), 0);
        // Overwriting each block as soon as it is handed out checks that the slab does not depend
        // on the contents of a block in use: the later allocations and frees still have to work.
        memset(block, 0xa5, 16); // a block's whole size is the caller's
    }
    for (int i = 1; i < 4; i++) {
        EXPECT_NE(blocks[i], blocks[i - 1]);
    }
    // The pointer starts out non-null so that the check below can tell a failed allocation that
    // clears it from one that leaves it alone.
    void *none = &slab;
    EXPECT_EQ(k_mem_slab_alloc(&slab, &none, K_NO_WAIT), -OS_ENOMEM);
    EXPECT_EQ(none, nullptr);
    std::atomic<void *> handed{nullptr};
    BoardThread waiter([&] {
        void *block = nullptr;
        EXPECT_EQ(k_mem_slab_alloc(&slab, &block, K_FOREVER), 0);
        handed = block;
    });
    settle();
    // The freed block passes directly to the waiter, which is why it gets this very address and
    // the used count stays at 4.
    k_mem_slab_free(&slab, blocks[2]);
    waiter.join();
    EXPECT_EQ(handed.load(), blocks[2]);
    EXPECT_EQ(k_mem_slab_num_used_get(&slab), 4u);

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    int previous = sim_log_fd();
    // The console is sent into a pipe so that the complaint about bad frees can be read back as
    // text.
    sim_log_set_fd(pipe_fds[1]);
    k_mem_slab_free(&slab, blocks[0]);
    k_mem_slab_free(&slab, blocks[0]);               // twice
    k_mem_slab_free(&slab, (char *)blocks[1] + 8);   // not a block's start
    k_mem_slab_free(&slab, buffer + sizeof buffer);  // outside
    sim_log_set_fd(previous);
    // With the write end closed, the read below returns even if nothing was printed. The buffer is
    // zeroed and one byte is held back, so the text stays terminated.
    close(pipe_fds[1]);
    char text[512] = {};
    read(pipe_fds[0], text, sizeof text - 1);
    close(pipe_fds[0]);
    EXPECT_EQ(std::string(text).find("is not a block in use") != std::string::npos, true) << text;
    // Of the four frees the first alone counts: 4 - 1 = 3 used and 1 free.
    EXPECT_EQ(k_mem_slab_num_used_get(&slab), 3u);
    EXPECT_EQ(k_mem_slab_num_free_get(&slab), 1u);
}

using PollTest = ManualClockTest;

TEST_F(PollTest, SignalRaisedFromAnInterruptIsCheckedAndEndsAPoll) {
    k_poll_signal signal;
    k_poll_signal_init(&signal);
    unsigned signaled = 1;
    int result = 1;
    // Both variables start at 1, so the zero in signaled must come from the check itself.
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 0u);
    std::atomic<int> polled{1};
    k_poll_event event;
    k_poll_event_init(&event, K_POLL_TYPE_SIGNAL, K_POLL_MODE_NOTIFY_ONLY, &signal);
    BoardThread poller([&] { polled = k_poll(&event, 1, K_FOREVER); });
    // The poller has to be waiting before the signal is raised, so that the interrupt ends a wait
    // and not a poll that finds the signal already set.
    settle();
    raise_interrupt([&] { k_poll_signal_raise(&signal, -5); });
    poller.join();
    EXPECT_EQ(polled.load(), 0);
    EXPECT_EQ(event.state, K_POLL_STATE_SIGNALED);
    // A successful poll does not use up the signal: it is still set afterwards and carries the
    // value given to raise.
    k_poll_signal_check(&signal, &signaled, &result);
    EXPECT_EQ(signaled, 1u);
    EXPECT_EQ(result, -5);
    // Without the reset the second poll would return 0 at once. The event is reused with its old
    // state, so the timeout also shows that polling goes by the signal.
    k_poll_signal_reset(&signal);
    BoardThread timing_out([&] { polled = k_poll(&event, 1, K_TICKS(15)); });
    advance(15);
    timing_out.join();
    EXPECT_EQ(polled.load(), -OS_EAGAIN);
}

} // namespace
