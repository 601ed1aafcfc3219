// The console on the CMSDK APB UART, the tick from SysTick, the stack's measurement and the
// end of a run.

#include "ports/m33/board.h"

extern "C" {
extern char __stack_top[], __stack_limit[];
}

namespace {

volatile uint32_t &reg(uintptr_t address) { return *(volatile uint32_t *)address; }

// UART0 through the secure alias, where the image runs.
constexpr uintptr_t UART = 0x50200000;
constexpr uintptr_t UART_DATA = UART + 0x00, UART_STATE = UART + 0x04, UART_CTRL = UART + 0x08,
                    UART_BAUDDIV = UART + 0x10;
constexpr uint32_t STATE_TX_FULL = 1u << 0, STATE_RX_FULL = 1u << 1;
constexpr uint32_t CTRL_TX_EN = 1u << 0, CTRL_RX_EN = 1u << 1;

constexpr uintptr_t SYST_CSR = 0xE000E010, SYST_RVR = 0xE000E014, SYST_CVR = 0xE000E018;
constexpr uint32_t CPU_HZ = 25000000;

volatile uint64_t ticks_ms = 0;

} // namespace

void m33_uart_init() {
    reg(UART_BAUDDIV) = 16;
    reg(UART_CTRL) = CTRL_TX_EN | CTRL_RX_EN;
}

void m33_uart_write(const char *data, size_t len) {
    for (size_t i = 0; i < len; ++i) {
        while (reg(UART_STATE) & STATE_TX_FULL) {
        }
        reg(UART_DATA) = (uint8_t)data[i];
    }
}

int m33_uart_read() {
    if (!(reg(UART_STATE) & STATE_RX_FULL)) {
        return -1;
    }
    return (int)(reg(UART_DATA) & 0xff);
}

void m33_tick_init() {
    reg(SYST_RVR) = CPU_HZ / 1000 - 1;
    reg(SYST_CVR) = 0;
    reg(SYST_CSR) = 7; // processor clock, interrupt, enabled
}

extern "C" void m33_systick() { ticks_ms = ticks_ms + 1; }

uint64_t m33_ticks_ms() {
    // A 64-bit read is two loads: read again when the tick came between them.
    uint64_t a, b;
    do {
        a = ticks_ms;
        b = ticks_ms;
    } while (a != b);
    return a;
}

uint64_t m33_ticks_us() {
    // The SysTick counter counts down through each millisecond: read it between two equal tick
    // counts, so the two belong together.
    for (;;) {
        uint64_t ms = m33_ticks_ms();
        uint32_t left = reg(SYST_CVR);
        if (m33_ticks_ms() == ms) {
            uint32_t per_ms = CPU_HZ / 1000;
            return ms * 1000 + (uint64_t)(per_ms - 1 - left) * 1000 / per_ms;
        }
    }
}

char *m33_stack_limit() { return __stack_limit; }
char *m33_stack_top() { return __stack_top; }

size_t m33_stack_high_water() {
    const uint32_t *p = (const uint32_t *)__stack_limit;
    while (p < (const uint32_t *)__stack_top && *p == M33_STACK_PAINT) {
        ++p;
    }
    return (size_t)(__stack_top - (const char *)p);
}

[[noreturn]] void m33_fault(const char *what) {
    m33_uart_write("\r\nFATAL: ", 9);
    size_t n = 0;
    while (what[n] != '\0') {
        ++n;
    }
    m33_uart_write(what, n);
    m33_uart_write("\r\n", 2);
    m33_exit(3);
}

[[noreturn]] void m33_exit(int status) {
    // Semihosting SYS_EXIT_EXTENDED: the reason "application exit" and the status.
    static volatile uint32_t block[2];
    block[0] = 0x20026;
    block[1] = (uint32_t)status;
    register uint32_t r0 __asm__("r0") = 0x20;
    register volatile uint32_t *r1 __asm__("r1") = block;
    __asm__ volatile("bkpt 0xab" : : "r"(r0), "r"(r1) : "memory");
    for (;;) {
    }
}
