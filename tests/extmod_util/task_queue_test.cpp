// The task queue's pairing heap against a plain ordered reference: random pushes (new tasks
// and tasks moved from the queue), pops and removals, with wake-up times clustered so that
// ties are common and spread across the wrap of the ticks clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "extmod/asyncio_task.h"
#include "py/objdict.h"
#include "py/objlist.h"
#include "py/runtime.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"

namespace {

class TaskQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kt_test_vm_config_t config;
        config.heap_bytes = 256 * 1024;
        kt_test_vm_init(config);
        kt_init();
    }
    void TearDown() override {
        kt_deinit();
        kt_test_vm_deinit();
    }
};

// The collector does not scan C++ containers: the tasks are kept in a list in the globals.
kt_obj_t rooted_list() {
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    kt_obj_dict_store(KT_OBJ_FROM_PTR(&KT_STATE_VM(dict_main)), kt_obj_new_qstr(qstr_from_str("tasks")), list);
    return list;
}

asyncio_task_t *new_task(asyncio_queue_t *run_queue, kt_obj_t keep) {
    kt_obj_t args[2] = {kt_const_none, KT_OBJ_FROM_PTR(run_queue)};
    kt_obj_t t = KT_OBJ_TYPE_GET_SLOT(&asyncio_task_type, make_new)(&asyncio_task_type, 2, 0, args);
    kt_obj_list_append(keep, t);
    return (asyncio_task_t *)KT_OBJ_TO_PTR(t);
}

struct entry_t {
    int32_t offset; // wake-up time relative to the base, before wrapping
    uint32_t order; // push order
    asyncio_task_t *task;
};

bool before(const entry_t &a, const entry_t &b) {
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
}

TEST_F(TaskQueueTest, PopsInWakeUpOrderWithTiesInPushOrder) {
    kt_obj_t keep = rooted_list();
    for (uint32_t seed = 1; seed <= 8; seed++) {
        std::mt19937 rng(seed);
        asyncio_queue_t *q = asyncio_queue_new();
        kt_obj_list_append(keep, KT_OBJ_FROM_PTR(q));
        // Near the top of the clock, so some keys wrap to small values.
        const uint32_t base = ASYNCIO_TICKS_PERIOD - 40;
        std::vector<asyncio_task_t *> tasks;
        for (int i = 0; i < 64; i++) {
            tasks.push_back(new_task(q, keep));
        }
        std::vector<entry_t> reference;
        uint32_t order = 0;
        for (int step = 0; step < 3000; step++) {
            int action = (int)(rng() % 10);
            if (action < 5) {
                asyncio_task_t *t = tasks[rng() % tasks.size()];
                int32_t offset = (int32_t)(rng() % 80);
                // Pushing a queued task moves it.
                std::erase_if(reference, [t](const entry_t &e) { return e.task == t; });
                asyncio_queue_push(q, t, base + (uint32_t)offset);
                reference.push_back({offset, order++, t});
            } else if (action < 8) {
                asyncio_task_t *got = asyncio_queue_pop(q);
                if (reference.empty()) {
                    ASSERT_EQ(got, nullptr);
                    continue;
                }
                auto first = std::min_element(reference.begin(), reference.end(), before);
                ASSERT_EQ(got, first->task) << "seed " << seed << " step " << step;
                ASSERT_EQ(got->queue, nullptr);
                reference.erase(first);
            } else if (!reference.empty()) {
                size_t i = rng() % reference.size();
                asyncio_queue_remove(q, reference[i].task);
                ASSERT_EQ(reference[i].task->queue, nullptr);
                reference.erase(reference.begin() + (long)i);
            }
            ASSERT_EQ(q->count, reference.size());
        }
        while (asyncio_queue_pop(q) != nullptr) {
        }
    }
}

TEST(TicksClock, DiffAcrossTheWrap) {
    const uint32_t top = ASYNCIO_TICKS_PERIOD - 1;
    EXPECT_EQ(asyncio_ticks_diff(5, top), 6);
    EXPECT_EQ(asyncio_ticks_diff(top, 5), -6);
    EXPECT_EQ(asyncio_ticks_diff(ASYNCIO_TICKS_PERIOD / 2 - 1, 0), (int32_t)(ASYNCIO_TICKS_PERIOD / 2 - 1));
    EXPECT_EQ(asyncio_ticks_diff(ASYNCIO_TICKS_PERIOD / 2, 0), -(int32_t)(ASYNCIO_TICKS_PERIOD / 2));
}

} // namespace
