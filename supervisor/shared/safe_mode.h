// Why the board is in safe mode, and the way into it.
#pragma once

#include <cstdint>

typedef enum : uint8_t {
    SAFE_MODE_NONE = 0,
    SAFE_MODE_BROWNOUT = 1,
    SAFE_MODE_FLASH_WRITE_FAIL = 2,
    SAFE_MODE_GC_ALLOC_OUTSIDE_VM = 3,
    SAFE_MODE_HARD_FAULT = 4,
    SAFE_MODE_INTERRUPT_ERROR = 5,
    SAFE_MODE_MANUAL = 6,
    SAFE_MODE_NLR_JUMP_FAIL = 7,
    SAFE_MODE_NO_LODESTONE = 8,
    SAFE_MODE_NO_HEAP = 9,
    SAFE_MODE_PROGRAMMATIC = 10,
    SAFE_MODE_SAFEMODE_PY_ERROR = 11,
    SAFE_MODE_SDK_FATAL_ERROR = 12,
    SAFE_MODE_STACK_OVERFLOW = 13,
    SAFE_MODE_USB_BOOT_DEVICE_NOT_INTERFACE_ZERO = 14,
    SAFE_MODE_USB_TOO_MANY_ENDPOINTS = 15,
    SAFE_MODE_USB_TOO_MANY_INTERFACE_NAMES = 16,
    SAFE_MODE_USER = 17,
    SAFE_MODE_WATCHDOG = 18,
} safe_mode_t;

// The guard pattern in bits 0-7 and 24-31 of the saved word; the reason sits in bits 8-15.
#define SAFE_MODE_SAVED_WORD_GUARD (0x5a0000a5u)
#define SAFE_MODE_SAVED_WORD_MASK (0xff0000ffu)

safe_mode_t get_safe_mode();
void set_safe_mode(safe_mode_t reason);
// Writes the reason into the word that survives a warm reset.
void safe_mode_on_next_reset(safe_mode_t reason);
// The reason carried by a saved word, SAFE_MODE_NONE when it carries none.
safe_mode_t safe_mode_from_saved_word(uint32_t word);
// Warm reboot into safe mode; never returns.
[[noreturn]] void reset_into_safe_mode(safe_mode_t reason);

// The boot-time check: a reason carried over a reset, or the window in which the user asks
// for safe mode with the button or a reset.
safe_mode_t wait_for_safe_mode_reset(void);
// Prints why the board is in safe mode (nothing for SAFE_MODE_NONE).
void print_safe_mode_message(safe_mode_t reason);
