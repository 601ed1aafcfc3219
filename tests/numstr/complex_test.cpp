// Complex numbers: construction and printing, the arithmetic with ints and floats on either
// side, division and powers at zero, and hashing consistent with equal reals.

#include <cmath>
#include <functional>

#include "py/objcomplex.h"
#include "tests/numstr/numstr_support.h"

namespace {

using Complex = NumStr;

// Takes both parts in single precision, which is why the expected texts show about seven
// significant digits.
kt_obj_t C(float re, float im) { return kt_obj_new_complex(re, im); }
kt_obj_t op(kt_binary_op_t o, kt_obj_t a, kt_obj_t b) { return kt_binary_op(o, a, b); }
// Calls the type itself, so the constructor's handling of arguments is tested along with the
// value.
kt_obj_t complex_of(std::initializer_list<kt_obj_t> args) { return call_type(&kt_type_complex, args); }

// Zero to the power 0 is 1 and to a positive real is 0, while a negative or complex exponent
// raises. Squaring 1j expects a tiny imaginary part, the sine of pi rounded to single precision;
// plain multiplication would give exactly -1. Two real floats can also give a complex result, as
// with the cube root of -8.
TEST_F(Complex, ArithmeticAndItsErrors) {
    // Each row delays its work in a lambda, so an error is raised while the row is being checked.
    // A leading exclamation mark names the expected exception. The first row works out as 3 + 8
    // for the real part and 6 - 4 for the imaginary one.
    expect_outcomes({
        {[] { return op(KT_BINARY_OP_MULTIPLY, C(1, 2), C(3, -4)); }, "(11+2j)"},
        {[] { return op(KT_BINARY_OP_ADD, I(2), C(0, 1)); }, "(2+1j)"},
        {[] { return op(KT_BINARY_OP_SUBTRACT, C(1, 1), F(0.5f)); }, "(0.5+1j)"},
        {[] { return op(KT_BINARY_OP_MULTIPLY, F(1.5f), C(0, 2)); }, "3j"},
        {[] { return op(KT_BINARY_OP_MULTIPLY, big("0x10000000000"), C(0, 1)); }, "1099512000000j"},
        {[] { return op(KT_BINARY_OP_TRUE_DIVIDE, C(4, 2), F(2)); }, "(2+1j)"},
        {[] { return op(KT_BINARY_OP_TRUE_DIVIDE, C(4, 2), C(0, 2)); }, "(1-2j)"},
        {[] { return op(KT_BINARY_OP_TRUE_DIVIDE, C(1, 1), C(1, -1)); }, "1j"},
        {[] { return op(KT_BINARY_OP_TRUE_DIVIDE, C(1, 1), C(0, 0)); }, "!ZeroDivisionError"},
        {[] { return op(KT_BINARY_OP_TRUE_DIVIDE, I(1), C(0, 0)); }, "!ZeroDivisionError"},
        {[] { return op(KT_BINARY_OP_FLOOR_DIVIDE, C(1, 1), I(2)); }, "!TypeError"},
        {[] { return op(KT_BINARY_OP_MODULO, C(1, 1), I(2)); }, "!TypeError"},
        {[] { return op(KT_BINARY_OP_LESS, C(1, 1), I(2)); }, "!TypeError"},
        {[] { return op(KT_BINARY_OP_POWER, C(0, 0), I(0)); }, "(1+0j)"},
        {[] { return op(KT_BINARY_OP_POWER, C(0, 0), F(2.5f)); }, "0j"},
        {[] { return op(KT_BINARY_OP_POWER, C(0, 0), I(-1)); }, "!ZeroDivisionError"},
        {[] { return op(KT_BINARY_OP_POWER, C(0, 0), C(1, 1)); }, "!ZeroDivisionError"},
        {[] { return op(KT_BINARY_OP_POWER, C(0, 1), I(2)); }, "(-1-8.742278e-08j)"},
        {[] { return op(KT_BINARY_OP_POWER, F(-8.0f), F(1.0f / 3.0f)); }, "(1+1.7320507j)"},
        {[] { return op(KT_BINARY_OP_EQUAL, C(1, 0), I(1)); }, "True"},
        {[] { return op(KT_BINARY_OP_EQUAL, F(2.0f), C(2, 0)); }, "True"},
        {[] { return op(KT_BINARY_OP_EQUAL, C(1, 1), C(1, -1)); }, "False"},
        {[] { return kt_unary_op(KT_UNARY_OP_ABS, C(3, 4)); }, "5.0"},
        {[] { return kt_unary_op(KT_UNARY_OP_NEGATIVE, C(3, -4)); }, "(-3+4j)"},
        {[] { return kt_load_attr(C(3, -4), KT_QSTR_imag); }, "-4.0"},
        {[] { return kt_load_attr(C(3, -4), KT_QSTR_real); }, "3.0"},
    });
}

TEST_F(Complex, ConstructorAndPrinting) {
    // The second argument is multiplied by 1j and added, so it may be complex too: 1 and 2j give 1
    // - 2 = -1, and 1+1j with 2 gives 1+3j. A zero real part is left out of the printed text, but
    // a negative zero is kept.
    expect_outcomes({
        {[] { return complex_of({}); }, "0j"},
        {[] { return complex_of({S("1+2j")}); }, "(1+2j)"},
        {[] { return complex_of({S("j")}); }, "1j"},
        {[] { return complex_of({S(" -1.5-0.5J ")}); }, "(-1.5-0.5j)"},
        {[] { return complex_of({S("2")}); }, "(2+0j)"},
        {[] { return complex_of({S("1+2")}); }, "!ValueError"},
        {[] { return complex_of({S("x")}); }, "!ValueError"},
        {[] { return complex_of({I(3)}); }, "(3+0j)"},
        {[] { return complex_of({I(1), C(0, 2)}); }, "(-1+0j)"},
        {[] { return complex_of({C(1, 1), I(2)}); }, "(1+3j)"},
        {[] { return complex_of({B("1")}); }, "!TypeError"},
        {[] { return complex_of({kt_const_none}); }, "!TypeError"},
        {[] { return C(-0.0f, 1); }, "(-0+1j)"},
        {[] { return C(1, NAN); }, "(1+nanj)"},
        {[] { return C(0, -INFINITY); }, "-infj"},
    });
    kt_obj_t c = C(1, 2);
    // Compares the object handles, so a lone complex argument must come back as the same object
    // and not as an equal copy.
    EXPECT_EQ(complex_of({c}), c);
}

// Numbers that compare equal must share a hash, or a dictionary would miss a key stored under
// another numeric type.
TEST_F(Complex, EqualNumbersHashEqually) {
    EXPECT_EQ(kt_obj_hash(C(3, 0)), kt_obj_hash(I(3)));
    EXPECT_EQ(kt_obj_hash(C(2.5f, 0)), kt_obj_hash(F(2.5f)));
    // 2^32 is exact in single precision but too large for a 32-bit integer, so this pairs a float
    // part with a big integer.
    EXPECT_EQ(kt_obj_hash(C(4294967296.0f, 0)), kt_obj_hash(big("0x100000000")));
    // No hash value is expected for these; the calls only have to cope with parts that no 32-bit
    // integer can hold.
    for (float f : {INFINITY, NAN, 1e30f}) {
        kt_obj_hash(C(f, f)); // no overflow
    }
}

} // namespace
