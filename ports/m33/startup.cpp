// Power-up: the vector table, the copy of initialised data and clearing of the rest, the FPU
// switched on, then the C++ constructors and main.

#include <cstdint>
#include <cstring>

#include "ports/m33/board.h"

extern "C" {
extern uint32_t __data_load[], __data_start[], __data_end[], __bss_start[], __bss_end[], __stack_top[];
extern void (*__init_array_start[])(), (*__init_array_end[])();
int main();
[[noreturn]] void m33_reset();
}

namespace {

volatile uint32_t &reg(uintptr_t address) { return *(volatile uint32_t *)address; }

// Coprocessors 10 and 11 (the FPU) fully accessible; without this the first float instruction
// faults.
constexpr uintptr_t SCB_CPACR = 0xE000ED88;

[[noreturn]] void fault() { m33_fault("hard fault"); }

void stack_fill() {
    // Painted so that the deepest use of the main stack can be read back.
    uint32_t *p = (uint32_t *)m33_stack_limit();
    uint32_t *here = (uint32_t *)__builtin_frame_address(0) - 64;
    while (p < here) {
        *p++ = M33_STACK_PAINT;
    }
}

} // namespace

extern "C" [[noreturn]] void m33_reset() {
    reg(SCB_CPACR) |= (0xFu << 20);
    __asm__ volatile("dsb\n\tisb" ::: "memory");
    std::memcpy(__data_start, __data_load, (size_t)((char *)__data_end - (char *)__data_start));
    std::memset(__bss_start, 0, (size_t)((char *)__bss_end - (char *)__bss_start));
    stack_fill();
    for (void (**f)() = __init_array_start; f < __init_array_end; ++f) {
        (*f)();
    }
    m33_exit(main());
}

extern "C" void m33_systick();

// The table the core reads at reset: the initial stack, the entry, then the exception handlers.
__attribute__((section(".vectors"), used)) const void *const m33_vectors[16] = {
    __stack_top, (void *)m33_reset, (void *)fault, (void *)fault, (void *)fault, (void *)fault,
    (void *)fault, nullptr, nullptr, nullptr, nullptr, (void *)fault, (void *)fault, nullptr,
    (void *)fault, (void *)m33_systick,
};
