// Floor division and modulo of two small-int values with Python's sign rules.
#pragma once

#include "py/ktconfig.h"

// b must not be 0. The results may leave the small-int range (-2^30 // -1).
kt_int_t kt_small_int_floor_divide(kt_int_t a, kt_int_t b);
kt_int_t kt_small_int_modulo(kt_int_t a, kt_int_t b);
