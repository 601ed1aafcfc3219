// The operating-system services the portable modules call, on bare metal: the entropy source and
// the hardware information.

#include <cstring>

#include "lib/rtos/hwinfo.h"
#include "lib/rtos/random.h"
#include "ports/m33/board.h"

namespace {

// The emulated board has no random-number generator: a xorshift generator stirred with the
// SysTick counter at each call. Good enough for random's seed; not for keys.
uint32_t state = 0x6d33u;

uint32_t next() {
    state ^= *(volatile uint32_t *)0xE000E018 + (uint32_t)m33_ticks_ms();
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

const uint8_t device_id[] = {'L', 'O', 'D', 'E', 'M', '3', '3', '0'};

} // namespace

int sys_csrand_get(void *dst, size_t length) {
    uint8_t *out = (uint8_t *)dst;
    while (length > 0) {
        uint32_t word = next();
        size_t n = length < sizeof word ? length : sizeof word;
        std::memcpy(out, &word, n);
        out += n;
        length -= n;
    }
    return 0;
}

uint32_t sys_rand32_get(void) { return next(); }

ssize_t hwinfo_get_device_id(uint8_t *buffer, size_t length) {
    size_t n = length < sizeof device_id ? length : sizeof device_id;
    std::memcpy(buffer, device_id, n);
    return (ssize_t)n;
}

int hwinfo_get_reset_cause(uint32_t *cause) {
    *cause = RESET_POR;
    return 0;
}
int hwinfo_clear_reset_cause(void) { return 0; }
int hwinfo_get_supported_reset_cause(uint32_t *supported) {
    *supported = RESET_POR;
    return 0;
}
