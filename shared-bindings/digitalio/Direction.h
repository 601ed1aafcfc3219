// digitalio.Direction: INPUT or OUTPUT.
#pragma once

#include "py/enum.h"

typedef enum : uint8_t {
    DIRECTION_INPUT = 0,
    DIRECTION_OUTPUT = 1,
} digitalio_direction_t;

extern const kt_obj_type_t digitalio_direction_type;
extern const kt_enum_member_t digitalio_direction_input_obj;
extern const kt_enum_member_t digitalio_direction_output_obj;
