// Complex arithmetic in single precision.

#include "py/objcomplex.h"

#include <cmath>

#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objint.h"

namespace {

// The right operand as a complex value: complex numbers, ints, booleans and floats.
bool complex_value(kt_obj_t o, kt_float_t *real, kt_float_t *imag) {
    if (kt_obj_is_exact_type(o, &kt_type_complex)) {
        const kt_obj_complex_t *c = (const kt_obj_complex_t *)KT_OBJ_TO_PTR(o);
        *real = c->real;
        *imag = c->imag;
        return true;
    }
    *imag = 0.0f;
    // On false the operand is not a number handled here, and the caller must not use the outputs.
    return kt_float_operand(o, real);
}

kt_obj_t complex_divide(kt_float_t a, kt_float_t b, kt_float_t c, kt_float_t d) {
    // A real divisor just scales both parts. This avoids squaring c, which in single precision
    // overflows for a value such as 1e30.
    if (d == 0.0f) {
        if (c == 0.0f) {
            kt_raise_msg(&kt_type_ZeroDivisionError, KT_ERROR_TEXT("complex division by zero"));
        }
        return kt_obj_new_complex(a / c, b / c);
    }
    if (c == 0.0f) {
        // Dividing by d·j swaps the parts and negates one: 1+2j over 2j gives 2/2 = 1 and -1/2 =
        // -0.5.
        return kt_obj_new_complex(b / d, -a / d);
    }
    // Multiplies both sides by the divisor's conjugate. For 1+2j over 3+4j, n is 25 and the parts
    // are 11/25 = 0.44 and 2/25 = 0.08.
    kt_float_t n = c * c + d * d;
    return kt_obj_new_complex((a * c + b * d) / n, (b * c - a * d) / n);
}

kt_obj_t complex_power(kt_float_t a, kt_float_t b, kt_float_t c, kt_float_t d) {
    // Zero has no logarithm, so it is settled before the polar form below. 0 to the power 0 is 1,
    // a positive real exponent gives 0, and other exponents raise.
    if (a == 0.0f && b == 0.0f) {
        if (d == 0.0f && c >= 0.0f) {
            return kt_obj_new_complex(c == 0.0f ? 1.0f : 0.0f, 0.0f);
        }
        kt_raise_msg(&kt_type_ZeroDivisionError, KT_ERROR_TEXT("0.0 to a complex power"));
    }
    // Computes exp((c + d·j) * ln(a + b·j)), where the logarithm is ln_abs + arg·j. The real part
    // of the product gives the magnitude and the imaginary part the angle.
    kt_float_t ln_abs = logf(sqrtf(a * a + b * b));
    kt_float_t arg = atan2f(b, a);
    kt_float_t magnitude = expf(ln_abs * c - arg * d);
    kt_float_t theta = c * arg + d * ln_abs;
    return kt_obj_new_complex(magnitude * cosf(theta), magnitude * sinf(theta));
}

} // namespace

kt_obj_t kt_obj_complex_binary_op(kt_binary_op_t op, kt_float_t lhs_real, kt_float_t lhs_imag, kt_obj_t rhs) {
    if (op >= KT_BINARY_OP_CONTAINS) {
        return KT_OBJ_NULL;
    }
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        // Maps an in-place operator to its plain one by a constant offset, so both groups of the
        // enum must keep the same order. Complex values are replaced, not changed in place.
        op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    kt_float_t c, d;
    if (!complex_value(kt_obj_number_operand(op, rhs), &c, &d)) {
        return KT_OBJ_NULL;
    }
    kt_float_t a = lhs_real, b = lhs_imag;
    switch (op) {
        case KT_BINARY_OP_EQUAL:
            return kt_obj_new_bool(a == c && b == d);
        case KT_BINARY_OP_ADD:
            return kt_obj_new_complex(a + c, b + d);
        case KT_BINARY_OP_SUBTRACT:
            return kt_obj_new_complex(a - c, b - d);
        case KT_BINARY_OP_MULTIPLY:
            return kt_obj_new_complex(a * c - b * d, a * d + b * c);
        case KT_BINARY_OP_TRUE_DIVIDE:
            return complex_divide(a, b, c, d);
        case KT_BINARY_OP_FLOOR_DIVIDE:
            // Raises its own message instead of reporting the operator as unsupported. The raise
            // does not return, so control cannot fall into the power case.
            kt_raise_TypeError(KT_ERROR_TEXT("can't truncate-divide a complex number"));
        case KT_BINARY_OP_POWER:
            return complex_power(a, b, c, d);
        default:
            return KT_OBJ_NULL;
    }
}
