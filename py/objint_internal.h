// Pieces shared by the integer object's files.
#pragma once

#include "py/objint.h"

// An integer operand seen as an mpz: a big int's own, or a small int's value in the view's
// two-digit buffer (on the caller's stack, so small operands never allocate).
struct kt_int_view_t {
    mpz_t z;
    mpz_dig_t dig[MPZ_NUM_DIG_FOR_INT];
};
const mpz_t *kt_int_view(kt_obj_t o, kt_int_view_t *view);

// The value of z as an int object: a small int when it fits (z's digits are then freed),
// otherwise a new object that takes z's digits over. z is left zero.
kt_obj_t kt_int_from_mpz(mpz_t *z);
