// displayio.Colorspace: how an input value encodes a colour (its own type name is ColorSpace).
#pragma once

#include "py/enum.h"
#include "shared-module/displayio/colorspace.h"

extern const kt_obj_type_t displayio_colorspace_type;
extern const kt_enum_member_t displayio_colorspace_rgb888_obj;
