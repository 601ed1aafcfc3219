// The generator behind the random module: its number functions (modrandom.cpp) and sequence
// functions (modrandom_seq.cpp) are methods of the class Random, each object with a state of its
// own. The module's functions are those methods bound to one hidden object, so one seed fixes
// every result of both files.
#pragma once

#include <cstdint>

#include "py/objfun.h"

struct kt_random_state_t {
    uint32_t s[4];
    bool seeded;
    // A SystemRandom's: every draw comes from the entropy source, and s is unused.
    bool system;
    // gauss() makes normal values in pairs and keeps the second for its next call.
    bool has_gauss_next;
    double gauss_next;
};

// The state of a Random object (or of an instance of a class derived from it): the first
// argument of every method.
kt_random_state_t *kt_random_state_of(kt_obj_t self);

uint32_t kt_random_next32(kt_random_state_t *g);
// A uniform value in [0, bound) for bound >= 1, with no value favoured.
uint32_t kt_random_below_u32(kt_random_state_t *g, uint32_t bound);
// 32 random bits as a double in [0, 1): finer than the float results, for values that are
// computed further (logarithms, weighted choices) before they are rounded to single precision.
double kt_random_unit_double(kt_random_state_t *g);

// Methods of Random, taking the object first.
extern const kt_obj_fun_builtin_fixed_t random_shuffle_obj;
extern const kt_obj_fun_builtin_var_t random_sample_obj;
extern const kt_obj_fun_builtin_var_t random_choices_obj;
