// Why the board is in safe mode, in words for the console.

#include "supervisor/shared/safe_mode.h"
#include "supervisor/shared/serial.h"

namespace {

// Reasons that have a message of their own rather than the internal-error report.
const compressed_string *own_message(safe_mode_t reason) {
    // A reason belongs here when the user can act on it or caused it; a null result makes
    // print_safe_mode_message use the internal-error report instead.
    switch (reason) {
        case SAFE_MODE_BROWNOUT:
            return KT_ERROR_TEXT("The power dipped. Make sure the power supply gives enough current.\n");
        case SAFE_MODE_NO_LODESTONE:
            return KT_ERROR_TEXT("The drive could be neither mounted nor created.\n");
        case SAFE_MODE_PROGRAMMATIC:
            return KT_ERROR_TEXT("The program asked for safe mode at the next reset.\n");
        case SAFE_MODE_STACK_OVERFLOW:
            return KT_ERROR_TEXT("The stack overflowed; calls may be nested too deeply.\n");
        case SAFE_MODE_USB_BOOT_DEVICE_NOT_INTERFACE_ZERO:
            return KT_ERROR_TEXT("A USB boot device must be the first USB interface.\n");
        case SAFE_MODE_USB_TOO_MANY_ENDPOINTS:
            return KT_ERROR_TEXT("The USB devices need more endpoints than the board has.\n");
        case SAFE_MODE_USB_TOO_MANY_INTERFACE_NAMES:
            return KT_ERROR_TEXT("The USB devices have too many interface names.\n");
        case SAFE_MODE_USER:
            return KT_ERROR_TEXT("You asked for it with the button or a reset while the board started.\n");
        case SAFE_MODE_WATCHDOG:
            return KT_ERROR_TEXT("The watchdog timer ran out.\n");
        // Hard faults, flash write failures and the like end up here, as does a number outside the
        // enumeration.
        default:
            return nullptr;
    }
}

// Indexed by reason - 2, for reasons 2 to 12.
const compressed_string *internal_error_text(safe_mode_t reason) {
    // The order must follow safe_mode_t exactly: SAFE_MODE_HARD_FAULT is 4, so its text is at
    // index 2. A reason inserted into the enumeration between 2 and 12 needs its text at the
    // matching place.
    static constinit const compressed_string *const texts[] = {
        KT_ERROR_TEXT("Writing the internal flash failed.\n"),
        KT_ERROR_TEXT("The heap was used while no interpreter ran.\n"),
        KT_ERROR_TEXT("The processor hit a hard fault.\n"),
        KT_ERROR_TEXT("Interrupts were enabled more often than disabled.\n"),
        KT_ERROR_TEXT("Safe mode was entered by hand.\n"),
        KT_ERROR_TEXT("An exception was raised with no handler to catch it.\n"),
        KT_ERROR_TEXT("The drive could not be mounted.\n"),
        KT_ERROR_TEXT("There was not enough memory for the interpreter.\n"),
        KT_ERROR_TEXT("The program asked for safe mode.\n"),
        KT_ERROR_TEXT("The safe-mode program failed.\n"),
        KT_ERROR_TEXT("The platform's software reported a fatal error.\n"),
    };
    // Reasons 2 to 12 make 11 entries, which is 12 - 1. This catches a missing or surplus text at
    // compile time, but not two texts in the wrong order.
    static_assert(sizeof(texts) / sizeof(texts[0]) == SAFE_MODE_SDK_FATAL_ERROR - 1);
    // Both bounds matter, because safe_mode_from_saved_word casts a whole byte without checking
    // it: a stored 32 names no reason and must get the unknown text rather than index past the
    // table.
    if (reason >= SAFE_MODE_FLASH_WRITE_FAIL && reason <= SAFE_MODE_SDK_FATAL_ERROR) {
        return texts[reason - SAFE_MODE_FLASH_WRITE_FAIL];
    }
    return KT_ERROR_TEXT("An unknown problem occurred.\n");
}

} // namespace

void print_safe_mode_message(safe_mode_t reason) {
    if (reason == SAFE_MODE_NONE) {
        return;
    }
    serial_write_compressed(KT_ERROR_TEXT("\nThe board is in safe mode because:\n"));
    const compressed_string *own = own_message(reason);
    // A message of its own stands alone. The other reasons get the report heading, the specific
    // text and the request to report the problem, in that order.
    if (own != nullptr) {
        serial_write_compressed(own);
    } else {
        serial_write_compressed(KT_ERROR_TEXT("Lodestone met an internal error:\n"));
        serial_write_compressed(internal_error_text(reason));
        serial_write_compressed(KT_ERROR_TEXT("Please report this problem, with the files of the drive.\n"));
    }
    // Printed after either kind of message, so the way out is the last thing on the console.
    serial_write_compressed(KT_ERROR_TEXT("Press reset to leave safe mode.\n"));
}
