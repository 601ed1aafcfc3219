// complex: the constructor, printing, the unary operators, the real and imag attributes, and
// the binary slot over the arithmetic of objcomplex_ops.cpp.

#include "py/objcomplex.h"

#include <cmath>

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/parsenum.h"
#include "py/print.h"

namespace {

// Implements the complex type around an immutable pair of floats. The constructor turns text,
// numbers or two parts into such a pair, and each arithmetic result is a new object from
// kt_obj_new_complex. Binary operators unpack the left operand and go to a helper shared with the
// int and float slots, while unary operators, hashing and attributes are answered here.
const kt_obj_complex_t *complex_obj(kt_obj_t o) { return (const kt_obj_complex_t *)KT_OBJ_TO_PTR(o); }

void complex_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_complex_t *c = complex_obj(self);
    // Only a positive zero real part is left out. A negative zero compares equal to 0 too, so the
    // sign bit is tested to keep it visible in the parenthesised form.
    if (c->real == 0 && !std::signbit(c->real)) {
        kt_print_float(print, 'g', 0, ' ', c->imag, 0, 99);
        kt_print_str(print, "j");
        return;
    }
    kt_print_str(print, "(");
    kt_print_float(print, 'g', 0, ' ', c->real, 0, 99);
    // A negative imaginary part brings its own minus sign. A NaN gets the plus even when its sign
    // bit is set.
    if (!std::signbit(c->imag) || std::isnan(c->imag)) {
        kt_print_str(print, "+");
    }
    kt_print_float(print, 'g', 0, ' ', c->imag, 0, 99);
    kt_print_str(print, "j)");
}

// complex(), complex(text), complex(x), complex(real, imag).
kt_obj_t complex_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 2, false));
    if (n_args == 0) {
        return kt_obj_new_complex(0.0f, 0.0f);
    }
    if (n_args == 1) {
        kt_obj_t x = args[0];
        if (kt_obj_is_str(x)) {
            size_t len;
            const char *text = kt_obj_str_get_data(x, &len);
            return kt_parse_num_decimal(text, len, true, true, nullptr);
        }
        // The value cannot change, so the same object can be returned. An instance of a subclass
        // is not an exact match and is converted below.
        if (kt_obj_is_exact_type(x, &kt_type_complex)) {
            return x;
        }
        kt_float_t re, im;
        kt_obj_get_complex(x, &re, &im);
        return kt_obj_new_complex(re, im);
    }
    // a + b·j, each part possibly complex itself.
    kt_float_t a_re, a_im, b_re, b_im;
    kt_obj_get_complex(args[0], &a_re, &a_im);
    kt_obj_get_complex(args[1], &b_re, &b_im);
    // Multiplying b by j turns its imaginary part into a negative real one. For complex(1+2j,
    // 3+4j) this gives 1 - 4 = -3 and 2 + 3 = 5, so -3+5j.
    return kt_obj_new_complex(a_re - b_im, a_im + b_re);
}

kt_obj_t complex_unary_op(kt_unary_op_t op, kt_obj_t self) {
    const kt_obj_complex_t *c = complex_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(c->real != 0 || c->imag != 0);
        case KT_UNARY_OP_POSITIVE:
        case KT_UNARY_OP_COMPLEX_MAYBE:
            return self;
        case KT_UNARY_OP_NEGATIVE:
            return kt_obj_new_complex(-c->real, -c->imag);
        case KT_UNARY_OP_ABS:
            return kt_obj_new_float(sqrtf(c->real * c->real + c->imag * c->imag));
        case KT_UNARY_OP_HASH:
            // A complex equal to a real number hashes as that number does.
            if (c->imag == 0) {
                // Needed because equal values must share a hash, or a dict would miss 2+0j under
                // the key 2.0.
                return kt_float_hash(c->real);
            }
            // Saturating conversion gives parts beyond the integer range, which a plain cast could
            // not handle, a defined value.
            return kt_obj_new_small_int(kt_float_to_int_saturated(c->imag) ^ kt_float_to_int_saturated(c->real));
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t complex_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const kt_obj_complex_t *c = complex_obj(lhs);
    return kt_obj_complex_binary_op(op, c->real, c->imag, rhs);
}

void complex_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    if (attr == KT_QSTR_real) {
        dest[0] = kt_obj_new_float(complex_obj(self)->real);
    } else if (attr == KT_QSTR_imag) {
        dest[0] = kt_obj_new_float(complex_obj(self)->imag);
    } else {
        // Sends the lookup on to the locals dict, where conjugate is found.
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

kt_obj_t complex_conjugate(kt_obj_t self) {
    const kt_obj_complex_t *c = complex_obj(self);
    return kt_obj_new_complex(c->real, -c->imag);
}
KT_DEFINE_CONST_FUN_OBJ_1(complex_conjugate_obj, complex_conjugate);

KT_CONSTINIT const kt_rom_map_elem_t complex_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_conjugate), KT_ROM_PTR(&complex_conjugate_obj)},
};
KT_DEFINE_CONST_DICT(complex_locals_dict, complex_locals_dict_table);

} // namespace

// The irreflexive flag is there because a complex with a NaN part is not equal even to itself, so
// identity cannot stand in for equality.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_complex, KT_QSTR_complex, KT_TYPE_FLAG_EQ_IRREFLEXIVE | KT_TYPE_FLAG_EQ_ANY_TYPE,
                         make_new, complex_make_new, print, complex_print, unary_op, complex_unary_op, binary_op,
                         complex_binary_op, attr, complex_attr, locals_dict, &complex_locals_dict);

kt_obj_t kt_obj_new_complex(kt_float_t real, kt_float_t imag) {
    kt_obj_complex_t *c = kt_obj_malloc(kt_obj_complex_t, &kt_type_complex);
    c->real = real;
    c->imag = imag;
    return KT_OBJ_FROM_PTR(c);
}
