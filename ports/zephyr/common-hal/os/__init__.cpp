// The os module's board part: the secure random source and the board's identity.

#include "shared-bindings/os/__init__.h"

#include "lib/rtos/random.h"

bool common_hal_os_urandom(uint8_t *buffer, size_t length) { return sys_csrand_get(buffer, length) == 0; }

constinit const os_uname_texts_t common_hal_os_uname_texts = {
    "mcxn947", "mcxn947", "10.4.0", "10.4.0-alpha.2 on 2026-09-16", "FRDM-MCXN947 with mcxn947",
};
