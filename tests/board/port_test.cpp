// Port hooks: the main thread's priority and stack bounds, the saved word, the warm reboot,
// the boot button, and the nesting interrupt mask with its underflow into safe mode.

#include <atomic>

#include "lib/rtos/reboot.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "tests/support/ketch_test_vm.h"
#include "lib/rtos/sim_pins.h"
#include "supervisor/port.h"
#include "supervisor/shared/safe_mode.h"
#include "tests/board/board_test_support.h"

namespace {

using PortTest = ManualClockTest;

// port_init acts on its caller, so it runs on a board thread here. The plain variables are read
// only after the inner block has destroyed the thread object.
TEST_F(PortTest, InitMakesTheCallerTheLowestPreemptiblePriorityWithKnownStackBounds) {
    int prio = -1;
    uintptr_t limit = 0, top = 0, here = 0;
    {
        BoardThread board([&] {
            EXPECT_EQ(port_init(), SAFE_MODE_NONE);
            prio = k_thread_priority_get(k_current_get());
            limit = (uintptr_t)port_stack_get_limit();
            top = (uintptr_t)port_stack_get_top();
            // The address of a local marks where the stack is in use now; it must lie strictly
            // between the limit (low end) and the top (high end).
            int local = 0;
            here = (uintptr_t)&local;
        }, 0);
    }
    EXPECT_EQ(prio, 14);
    EXPECT_LT(limit, here);
    EXPECT_LT(here, top);
    EXPECT_GE(top - limit, 24288u); // at least the board's main stack
}

TEST_F(PortTest, SavedWordLivesInRamThatAWarmRebootKeeps) {
    board_test_catch_reboots();
    port_set_saved_word(0x5a0011a5);
    EXPECT_EQ(port_get_saved_word(), 0x5a0011a5u);
    EXPECT_EQ(sim_noinit_ram()[0], 0x5a0011a5u);
    // The reboot count runs on through the whole program, so only its growth by one is checked.
    int before = board_test_reboots();
    {
        // The reset needs a board thread: the handler aborts its caller, and on the test's own
        // thread that would end the program.
        BoardThread board([] { reset_cpu(); });
    }
    EXPECT_EQ(board_test_reboots(), before + 1);
    EXPECT_EQ(port_get_saved_word(), 0x5a0011a5u);
}

TEST_F(PortTest, BootButtonIsSampledAfterAMillisecond) {
    for (bool held : {true, false}) {
        std::atomic<int> pressed{-1};
        std::atomic<k_ticks_t> took{-1};
        sim_pin_drive(23, held ? SIM_PIN_LOW : SIM_PIN_FREE);
        // The clock runs on from one round to the next, so the wait is measured from here. At 10
        // ticks to the millisecond the sample is due at start + 10.
        k_ticks_t start = sim_clock_peek();
        BoardThread board([&] {
            pressed = port_boot_button_pressed();
            took = sim_clock_peek() - start;
        });
        advance(20);
        board.join();
        EXPECT_EQ(pressed.load(), held ? 1 : 0);
        EXPECT_EQ(took.load(), 10);
    }
}

TEST_F(PortTest, MaskNestsAndUnderflowEntersSafeMode) {
    board_test_catch_reboots();
    // Cleared first, so that the safe mode reason decoded at the end comes from this test's own
    // reset.
    port_set_saved_word(0);
    common_hal_mcu_disable_interrupts();
    common_hal_mcu_disable_interrupts();
    EXPECT_TRUE(sim_irq_held());
    common_hal_mcu_enable_interrupts();
    EXPECT_TRUE(sim_irq_held());
    common_hal_mcu_enable_interrupts();
    EXPECT_FALSE(sim_irq_held());
    int before = board_test_reboots();
    {
        // Two disables and two enables have brought the count back to 0, so this third enable
        // underflows and reboots.
        BoardThread board([] { common_hal_mcu_enable_interrupts(); });
    }
    EXPECT_EQ(board_test_reboots(), before + 1);
    EXPECT_EQ(safe_mode_from_saved_word(port_get_saved_word()), SAFE_MODE_INTERRUPT_ERROR);
}

TEST_F(PortTest, AHandlerMasksInNestsOfItsOwnAndLeavesTheCountAsItFoundIt) {
    board_test_catch_reboots();
    port_set_saved_word(0);
    int before = board_test_reboots();
    std::atomic<bool> held_after_inner{false};
    raise_interrupt([&] {
        common_hal_mcu_disable_interrupts();
        common_hal_mcu_disable_interrupts();
        // Two masks less one leave the count at 1, so interrupts must still be held at the next
        // line.
        common_hal_mcu_enable_interrupts();
        held_after_inner = sim_irq_held();
        common_hal_mcu_enable_interrupts();
    });
    EXPECT_TRUE(held_after_inner.load());
    EXPECT_FALSE(sim_irq_held());
    {
        // A balanced pair shows that the count is intact: had the handler left it one too low,
        // this enable would underflow and add a reboot.
        BoardThread board([] {
            common_hal_mcu_disable_interrupts();
            common_hal_mcu_enable_interrupts();
        });
    }
    EXPECT_EQ(board_test_reboots(), before);
}

TEST(FreeObject, GoesToTheHeapThatHoldsIt) {
    kt_test_vm_init();
    void *on_heap = gc_alloc(32, 0);
    size_t largest = port_heap_get_largest_free_size();
    void *in_port_heap = port_malloc(largest, false); // takes the largest free block whole
    ASSERT_TRUE(port_heap_in_pool(in_port_heap));
    // Unless taking the block lowers this figure, its return to the old value at the end proves
    // nothing.
    ASSERT_LT(port_heap_get_largest_free_size(), largest);
    lodestone_free_obj(kt_const_none);
    lodestone_free_obj(KT_OBJ_FROM_PTR(on_heap));
    EXPECT_EQ(gc_nbytes(on_heap), 0u);
    lodestone_free_obj(KT_OBJ_FROM_PTR(in_port_heap));
    EXPECT_EQ(port_heap_get_largest_free_size(), largest);
    kt_test_vm_deinit();
}

} // namespace
