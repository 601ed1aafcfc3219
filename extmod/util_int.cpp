// Integer arguments of the math, random and operator modules.

#include "extmod/util_int.h"

#include "py/mpz.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objtype.h"
#include "py/runtime.h"

// Reduces arguments to plain int objects and answers simple questions about them, taking a short
// path for small ints and the big-number code for the rest. The sign, length and order functions
// do no type check, so their operands should first go through kt_util_int_arg or kt_util_index.
bool kt_util_is_int(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int) || o == kt_const_false ||
           o == kt_const_true;
}

kt_obj_t kt_util_int_arg(kt_obj_t o) {
    if (o == kt_const_false || o == kt_const_true) {
        return kt_obj_new_small_int(o == kt_const_true);
    }
    if (!kt_obj_is_small_int(o) && !kt_obj_is_exact_type(o, &kt_type_int)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object cannot be interpreted as an integer"),
                                kt_obj_get_type_str(o));
    }
    return o;
}

kt_obj_t kt_util_index(kt_obj_t o) {
    if (kt_util_is_int(o)) {
        return kt_util_int_arg(o);
    }
    // An int subclass gives its native value here, before the lookup below, so an __index__ it
    // defines is not called.
    kt_obj_t native = kt_obj_cast_to_native_base(o, &kt_type_int);
    if (native != KT_OBJ_NULL) {
        return native;
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(o, KT_QSTR___index__, dest);
    if (dest[0] == KT_OBJ_NULL) {
        return kt_util_int_arg(o); // raises, naming the type
    }
    kt_obj_t value = kt_call_method_n_kw(0, 0, dest);
    // The answer must be an exact int or a bool; an instance of an int subclass is refused.
    if (!kt_util_is_int(value)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("__index__ returned non-int (type %s)"), kt_obj_get_type_str(value));
    }
    return kt_util_int_arg(value);
}

int kt_util_int_sign(kt_obj_t n) { return kt_obj_int_sign(n); }

size_t kt_util_int_bit_length(kt_obj_t n) {
    if (kt_obj_is_small_int(n)) {
        kt_int_t v = kt_obj_small_int_value(n);
        // Widened before negation so the most negative value cannot overflow. For -5 the magnitude
        // is 5, with 29 leading zeros, so 3 bits. Zero is split off because __builtin_clz is
        // undefined for it.
        kt_uint_t magnitude = v < 0 ? (kt_uint_t)-(int64_t)v : (kt_uint_t)v;
        return magnitude == 0 ? 0 : 32 - (size_t)__builtin_clz(magnitude);
    }
    return mpz_bit_length(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(n))->mpz);
}

bool kt_util_int_less(kt_obj_t a, kt_obj_t b) {
    if (kt_obj_is_small_int(a) && kt_obj_is_small_int(b)) {
        return kt_obj_small_int_value(a) < kt_obj_small_int_value(b);
    }
    return kt_binary_op(KT_BINARY_OP_LESS, a, b) == kt_const_true;
}
