// The background-callback queue: records queued from any context run once, in order, on the
// thread that runs the queue; re-queueing, nesting and prevention; teardown of records that
// belong to the interpreter heap, and marking of queued data.

#include <pthread.h>

#include <mutex>
#include <string>
#include <vector>

#include "py/gc.h"
#include "supervisor/shared/background_callback.h"
#include "tests/board/board_test_support.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// One callback execution: what it was queued with and the thread it ran on.
struct Ran {
    std::string tag;
    pthread_t thread;
};

// Guards the log, since callbacks append to it from board threads while the test body reads it on
// its own thread.
std::mutex ran_mutex;
std::vector<Ran> ran;

void record(void *tag) {
    std::lock_guard<std::mutex> hold(ran_mutex);
    ran.push_back({(const char *)tag, pthread_self()});
}

// Returns a copy taken under the lock and drops the thread ids, so a test can compare the order of
// execution in one expression.
std::vector<std::string> tags() {
    std::lock_guard<std::mutex> hold(ran_mutex);
    std::vector<std::string> out;
    for (const Ran &r : ran) {
        out.push_back(r.tag);
    }
    return out;
}

// The records are members and start zeroed, so each test begins with four unlinked ones. The queue
// links the records themselves, which is why a leftover from an earlier test must not stay in it.
class BackgroundCallbackTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ran.clear();
        background_callback_reset(); // nothing left from another test
    }
    background_callback_t a{}, b{}, c{}, d{};
};

// Queues a and b from a thread, then c and a again from an interrupt. The second add of a replaces
// its data but not its position, so the result is a, b, c and "a-old" never shows up.
TEST_F(BackgroundCallbackTest, QueuedFromAThreadAndAnInterruptRunOnceInOrderOnTheRunningThread) {
    {
        BoardThread other([&] {
            background_callback_add(&a, record, (void *)"a-old");
            background_callback_add(&b, record, (void *)"b");
        });
    }
    raise_interrupt([&] {
        background_callback_add(&c, record, (void *)"c");
        background_callback_add(&a, record, (void *)"a"); // already queued: keeps its place
    });
    EXPECT_TRUE(background_callback_pending());
    pthread_t runner{};
    {
        BoardThread main_thread([&] {
            runner = pthread_self();
            background_callback_run_all();
            // The second pass must find nothing; a record left in the queue would add a fourth
            // tag.
            background_callback_run_all();
        });
    }
    EXPECT_EQ(tags(), (std::vector<std::string>{"a", "b", "c"}));
    for (const Ran &r : ran) {
        // The callbacks belong to the thread that drains the queue, not to the one that queued
        // them.
        EXPECT_TRUE(pthread_equal(r.thread, runner));
    }
    EXPECT_FALSE(background_callback_pending());
}

// The callback is queued with null data, so it finds its own record through this pointer.
background_callback_t *self_record;
int self_runs = 0;

void requeue_and_nest(void *) {
    record((void *)"self");
    // Only the first run queues again, so the second pass empties the queue and the test can end.
    if (++self_runs == 1) {
        background_callback_add_core(self_record); // for the next pass, not this one
        background_callback_run_all();             // nested: runs nothing
    }
}

// The first pass gives self, b even though a is queued again during it; the new entry waits and
// gives the third tag in the second pass. If the nested call ran work, "self" would appear twice
// in the first pass.
TEST_F(BackgroundCallbackTest, ARecordThatQueuesItselfRunsAgainOnlyInTheNextPass) {
    self_record = &a;
    self_runs = 0;
    background_callback_add(&a, requeue_and_nest, nullptr);
    background_callback_add(&b, record, (void *)"b");
    background_callback_run_all();
    EXPECT_EQ(tags(), (std::vector<std::string>{"self", "b"}));
    background_callback_run_all();
    EXPECT_EQ(tags(), (std::vector<std::string>{"self", "b", "self"}));
    background_callback_add(&c, nullptr, nullptr); // a record without work is just dropped
    background_callback_run_all();
    EXPECT_FALSE(background_callback_pending());
}

// Two prevents and one allow leave one prevention in force, so the run does nothing but must keep
// a queued. The second allow lifts it and the same record then runs.
TEST_F(BackgroundCallbackTest, PreventionNests) {
    background_callback_add(&a, record, (void *)"a");
    background_callback_prevent();
    background_callback_prevent();
    background_callback_allow();
    background_callback_run_all();
    EXPECT_TRUE(tags().empty());
    background_callback_allow();
    background_callback_run_all();
    EXPECT_EQ(tags(), (std::vector<std::string>{"a"}));
}

class BackgroundCallbackHeapTest : public BackgroundCallbackTest {
protected:
    void SetUp() override {
        BackgroundCallbackTest::SetUp();
        kt_test_vm_init();
    }
    void TearDown() override {
        // The queue is emptied while the heap still exists, so no entry is left pointing into
        // memory that the next call tears down.
        background_callback_reset();
        kt_test_vm_deinit();
        BackgroundCallbackTest::TearDown();
    }
};

// Covers both ways an entry can depend on the heap: the record itself lies there, or a static
// record carries data from there. Either one is dropped, while a and c stay in their order.
TEST_F(BackgroundCallbackHeapTest, ResetDropsRecordsOfTheHeapAndKeepsStaticOnesInOrder) {
    auto *on_heap = (background_callback_t *)gc_alloc(sizeof(background_callback_t), 0);
    void *heap_data = gc_alloc(16, 0);
    background_callback_add(&a, record, (void *)"a");
    background_callback_add(on_heap, record, (void *)"heap record");
    // The record is a fixture member, but running it after the teardown would hand the callback a
    // dead pointer.
    background_callback_add(&b, record, heap_data);
    background_callback_add(&c, record, (void *)"c");
    background_callback_prevent(); // the teardown also clears prevention
    background_callback_reset();
    // Cleared links show that the drop fully detached the record, which is queued again further
    // down.
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);
    background_callback_run_all();
    EXPECT_EQ(tags(), (std::vector<std::string>{"a", "c"}));
    background_callback_add(&b, record, (void *)"b"); // a dropped record can be queued again
    background_callback_run_all();
    EXPECT_EQ(tags(), (std::vector<std::string>{"a", "c", "b"}));
}

// Allocates and hides the address from the conservative stack scan.
__attribute__((noinline)) uintptr_t hidden_allocation() { return (uintptr_t)gc_alloc(32, 0) ^ 0x5a5a5a5a; }

// Overwrites the stack area where returned calls may have left plain addresses, which the
// conservative scan would take for live references. The volatile writes cannot be optimised away.
__attribute__((noinline)) void scrub_stack() {
    volatile char scratch[4096];
    for (size_t i = 0; i < sizeof scratch; i++) {
        scratch[i] = 0;
    }
}

TEST_F(BackgroundCallbackHeapTest, QueuedDataSurvivesACollection) {
    // Queued before the next allocation, which may collect first and would otherwise hand
    // the same block out again.
    uintptr_t queued = hidden_allocation();
    background_callback_add(&d, record, (void *)(queued ^ 0x5a5a5a5a));
    uintptr_t loose = hidden_allocation();
    scrub_stack();
    gc_collect();
    EXPECT_GT(gc_nbytes((void *)(queued ^ 0x5a5a5a5a)), 0u);
    EXPECT_EQ(gc_nbytes((void *)(loose ^ 0x5a5a5a5a)), 0u);
}

} // namespace
