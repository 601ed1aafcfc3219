// Support for the port and background-work tests.

#include "tests/board/board_test_support.h"

#include <unistd.h>

#include "lib/rtos/reboot.h"
#include "py/print.h"
#include "py/state.h"
#include "tests/support/ketch_test_vm.h"

namespace {
std::atomic<int> reboots{0};

void end_thread_on_reboot(int type) {
    (void)type;
    reboots++;
    k_thread_abort(k_current_get());
    _exit(3); // a reboot outside a board thread cannot be survived
}
} // namespace

void board_test_catch_reboots() { sim_set_reboot_handler(end_thread_on_reboot); }
int board_test_reboots() { return reboots.load(); }

void board_test_set_interrupt_pending(bool pending) {
    KT_STATE_THREAD(kt_pending_exception) = pending ? kt_obj_new_small_int(1) : KT_OBJ_NULL;
}

// The console is not part of these tests.
void kt_hal_stdout_tx_strn_cooked(const char *str, size_t len) {
    (void)str;
    (void)len;
}

std::string kt_test_take_console_output() { return {}; }
