// The generator behind the random module, shared by its number functions (modrandom.cpp) and
// its sequence functions (modrandom_seq.cpp), so that one seed fixes every result of both.
#pragma once

#include <cstdint>

#include "py/objfun.h"

uint32_t kt_random_next32();
// A uniform value in [0, bound) for bound >= 1, with no value favoured.
uint32_t kt_random_below_u32(uint32_t bound);
// 32 random bits as a double in [0, 1): finer than the float results, for values that are
// computed further (logarithms, weighted choices) before they are rounded to single precision.
double kt_random_unit_double();

extern const kt_obj_fun_builtin_fixed_t random_shuffle_obj;
extern const kt_obj_fun_builtin_var_t random_sample_obj;
extern const kt_obj_fun_builtin_var_t random_choices_obj;
