// digitalio.Pull: UP or DOWN; no pull is None.
#pragma once

#include "py/enum.h"

typedef enum : uint8_t {
    PULL_NONE = 0,
    PULL_UP = 1,
    PULL_DOWN = 2,
} digitalio_pull_t;

extern const kt_obj_type_t digitalio_pull_type;
extern const kt_enum_member_t digitalio_pull_up_obj;
extern const kt_enum_member_t digitalio_pull_down_obj;

// Pull.UP, Pull.DOWN or None; anything else raises TypeError naming arg_name.
digitalio_pull_t validate_pull(kt_obj_t obj, qstr arg_name);
// The member for a pull, None for PULL_NONE.
kt_obj_t digitalio_pull_to_obj(digitalio_pull_t pull);
