// Hardware information: the device's unique id and the cause of the last reset.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    RESET_PIN = 1u << 0,
    RESET_SOFTWARE = 1u << 1,
    RESET_BROWNOUT = 1u << 2,
    RESET_POR = 1u << 3,
    RESET_WATCHDOG = 1u << 4,
    RESET_DEBUG = 1u << 5,
    RESET_SECURITY = 1u << 6,
    RESET_LOW_POWER_WAKE = 1u << 7,
    RESET_CPU_LOCKUP = 1u << 8,
    RESET_PARITY = 1u << 9,
    RESET_PLL = 1u << 10,
    RESET_CLOCK = 1u << 11,
    RESET_HARDWARE = 1u << 12,
    RESET_USER = 1u << 13,
    RESET_TEMPERATURE = 1u << 14,
};

// Copies up to length bytes of the id; returns the count or a negative error.
ssize_t hwinfo_get_device_id(uint8_t *buffer, size_t length);
int hwinfo_get_reset_cause(uint32_t *cause);
int hwinfo_clear_reset_cause(void);
int hwinfo_get_supported_reset_cause(uint32_t *supported);

// Simulation controls. The default id is fixed, so that what the board prints about itself
// is the same at every boot.
#define SIM_DEVICE_ID_MAX 32
void sim_hwinfo_set_device_id(const uint8_t *id, size_t length);
void sim_hwinfo_set_device_id_error(int error); // 0: answers again
void sim_hwinfo_set_reset_cause(uint32_t cause);
void sim_hwinfo_set_reset_cause_error(int error);
