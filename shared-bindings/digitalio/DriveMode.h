// digitalio.DriveMode: PUSH_PULL or OPEN_DRAIN.
#pragma once

#include "py/enum.h"

typedef enum : uint8_t {
    DRIVE_MODE_PUSH_PULL = 0,
    DRIVE_MODE_OPEN_DRAIN = 1,
} digitalio_drive_mode_t;

extern const kt_obj_type_t digitalio_drive_mode_type;
extern const kt_enum_member_t digitalio_drive_mode_push_pull_obj;
extern const kt_enum_member_t digitalio_drive_mode_open_drain_obj;
