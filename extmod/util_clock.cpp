// The utility modules' clock: the supervisor's when the program has one.

#include "extmod/util_clock.h"

#include <chrono>
#include <thread>

#include "py/state.h"
#include "supervisor/shared/background_callback.h"

// Weak references: a program that links the supervisor clock uses it.
uint32_t supervisor_ticks_ms32(void) __attribute__((weak));
void kt_hal_delay_ms(uint32_t ms) __attribute__((weak));

namespace {

bool exception_pending() { return KT_STATE_THREAD(kt_pending_exception) != KT_OBJ_NULL; }

uint32_t host_ticks_ms() {
    using namespace std::chrono;
    return (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Short slices keep Ctrl-C and background work responsive.
void host_wait_ms(uint32_t ms) {
    const uint32_t start = host_ticks_ms();
    while (!exception_pending()) {
        background_callback_run_all();
        uint32_t elapsed = host_ticks_ms() - start;
        if (elapsed >= ms || exception_pending()) {
            return;
        }
        uint32_t slice = ms - elapsed < 5 ? ms - elapsed : 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
}

} // namespace

uint32_t kt_util_ticks_ms(void) { return supervisor_ticks_ms32 != nullptr ? supervisor_ticks_ms32() : host_ticks_ms(); }

void kt_util_wait_ms(uint32_t ms) {
    if (ms == 0) {
        return;
    }
    if (kt_hal_delay_ms != nullptr) {
        kt_hal_delay_ms(ms);
    } else {
        host_wait_ms(ms);
    }
}
