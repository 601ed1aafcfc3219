// Operator dispatch: the small-int fast paths at their edges and promotion past them.

#include "py/objint.h"
#include "py/objtuple.h"
#include "tests/vm/vm_test_support.h"

namespace {

using RuntimeOps = VmTest;

// Checks the integer operators where small values stop being enough and the result must become a
// larger integer, then the error messages, booleans and exception matching. The table tests loop
// over operator, operands and expected text, and compare printed values, so a row does not depend
// on how the result is stored. Where the kind of object matters, a separate check looks at the
// object itself. This helper builds operands from a wide C integer, so a row may also use values
// outside the small range.
kt_obj_t i(long long v) { return kt_obj_new_int_from_ll(v); }

} // namespace

TEST_F(RuntimeOps, SmallIntArithmeticAtTheEdges) {
    // The smallest small integer is -two30, as the negation test below shows.
    const long long two30 = 1ll << 30;
    struct {
        kt_binary_op_t op;
        long long a, b;
        // Division rounds down and the remainder takes the divisor's sign: 7 by -2 gives -4,
        // leaving 7 - 8 = -1, and -7 by 2 gives -4, leaving -7 + 8 = 1. Dividing -two30 by -1
        // leaves the small range although both operands are in it. Shifting -1 right by 100 must
        // still give -1, though a C shift by that count is undefined.
        const char *expected;
    } cases[] = {
        {KT_BINARY_OP_ADD, two30 - 1, 1, "1073741824"},
        {KT_BINARY_OP_SUBTRACT, -two30, 1, "-1073741825"},
        {KT_BINARY_OP_MULTIPLY, 1 << 15, 1 << 15, "1073741824"},
        {KT_BINARY_OP_MULTIPLY, -(1 << 15), 1 << 15, "-1073741824"},
        {KT_BINARY_OP_LSHIFT, 1, 31, "2147483648"},
        {KT_BINARY_OP_LSHIFT, 1, 40, "1099511627776"},
        {KT_BINARY_OP_LSHIFT, -1, 30, "-1073741824"},
        {KT_BINARY_OP_RSHIFT, -1, 100, "-1"},
        {KT_BINARY_OP_FLOOR_DIVIDE, 7, -2, "-4"},
        {KT_BINARY_OP_MODULO, 7, -2, "-1"},
        {KT_BINARY_OP_MODULO, -7, 2, "1"},
        {KT_BINARY_OP_DIVMOD, 7, -2, "(-4, -1)"},
        {KT_BINARY_OP_FLOOR_DIVIDE, -two30, -1, "1073741824"},
        {KT_BINARY_OP_POWER, 3, 0, "1"},
        {KT_BINARY_OP_POWER, 2, -1, "0.5"},
        {KT_BINARY_OP_POWER, 2, 30, "1073741824"},
        {KT_BINARY_OP_POWER, 3, 39, "4052555153018976267"},
        {KT_BINARY_OP_INPLACE_ADD, 2, 3, "5"},
        {KT_BINARY_OP_TRUE_DIVIDE, 1, 4, "0.25"},
        {KT_BINARY_OP_LESS, -3, 2, "True"},
        {KT_BINARY_OP_XOR, -1, 5, "-6"},
    };
    for (auto &c : cases) {
        EXPECT_EQ(test_repr(kt_binary_op(c.op, i(c.a), i(c.b))), c.expected) << c.op << " " << c.a << " " << c.b;
    }
}

TEST_F(RuntimeOps, UnaryEdgesPromote) {
    kt_obj_t min = kt_obj_new_small_int(KT_SMALL_INT_MIN);
    EXPECT_EQ(test_repr(kt_unary_op(KT_UNARY_OP_NEGATIVE, min)), "1073741824");
    EXPECT_EQ(test_repr(kt_unary_op(KT_UNARY_OP_ABS, min)), "1073741824");
    // The printed text cannot tell the two integer forms apart, so this checks that the result
    // really left the small form.
    EXPECT_FALSE(kt_obj_is_small_int(kt_unary_op(KT_UNARY_OP_NEGATIVE, min)));
    EXPECT_EQ(test_repr(kt_unary_op(KT_UNARY_OP_INVERT, kt_obj_new_small_int(0))), "-1");
    // True is a single object, so comparing the object itself also rules out a plain 1.
    EXPECT_EQ(kt_unary_op(KT_UNARY_OP_NOT, kt_obj_new_small_int(0)), kt_const_true);
}

TEST_F(RuntimeOps, ErrorsOfTheFastPath) {
    kt_obj_t one = kt_obj_new_small_int(1), zero = kt_obj_new_small_int(0), neg = kt_obj_new_small_int(-1);
    struct {
        kt_binary_op_t op;
        kt_obj_t a, b;
        const char *error;
    } cases[] = {
        {KT_BINARY_OP_LSHIFT, one, neg, "ValueError: negative shift count"},
        {KT_BINARY_OP_RSHIFT, one, neg, "ValueError: negative shift count"},
        {KT_BINARY_OP_FLOOR_DIVIDE, one, zero, "ZeroDivisionError: division by zero"},
        {KT_BINARY_OP_MODULO, one, zero, "ZeroDivisionError: division by zero"},
        {KT_BINARY_OP_TRUE_DIVIDE, one, zero, "ZeroDivisionError: division by zero"},
        {KT_BINARY_OP_DIVMOD, one, zero, "ZeroDivisionError: division by zero"},
        {KT_BINARY_OP_IN, one, kt_obj_new_small_int(2),
         "TypeError: unsupported operand type(s) for : 'int' and 'int'"},
        {KT_BINARY_OP_ADD, one, kt_const_none, "TypeError: unsupported operand type(s) for __add__: 'int' and 'NoneType'"},
    };
    for (auto &c : cases) {
        // If nothing is raised, the caught value is null and its text is empty, so the row fails
        // on the comparison.
        EXPECT_EQ(test_exc_text(kt_test_catch([&] { kt_binary_op(c.op, c.a, c.b); })), c.error) << c.op;
    }
}

TEST_F(RuntimeOps, BooleansCountAsIntegers) {
    // Adding two booleans gives the integer 2, while the AND below has to give back the False
    // object itself.
    EXPECT_EQ(test_repr(kt_binary_op(KT_BINARY_OP_ADD, kt_const_true, kt_const_true)), "2");
    EXPECT_EQ(test_repr(kt_binary_op(KT_BINARY_OP_MULTIPLY, kt_obj_new_small_int(3), kt_const_true)), "3");
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_AND, kt_const_true, kt_const_false), kt_const_false);
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_EQUAL, kt_const_true, kt_obj_new_small_int(1)), kt_const_true);
}

TEST_F(RuntimeOps, ExceptionMatchAcceptsClassesAndTuplesOnly) {
    kt_obj_t exc = kt_obj_new_exception(&kt_type_KeyError);
    kt_obj_t lookup = KT_OBJ_FROM_PTR(&kt_type_LookupError);
    kt_obj_t value = KT_OBJ_FROM_PTR(&kt_type_ValueError);
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_EXCEPTION_MATCH, exc, lookup), kt_const_true);
    // ValueError does not match a KeyError, so the match has to come from the second element.
    kt_obj_t both[] = {value, lookup};
    EXPECT_EQ(kt_binary_op(KT_BINARY_OP_EXCEPTION_MATCH, exc, kt_obj_new_tuple(2, both)), kt_const_true);
    // A non-class before the match is an error, as the class check comes first.
    kt_obj_t bad[] = {kt_obj_new_small_int(3), lookup};
    // Searching backwards from position 0 is a prefix test: only the exception's type is fixed
    // here, not its message.
    EXPECT_EQ(test_exc_text(kt_test_catch([&] {
                  kt_binary_op(KT_BINARY_OP_EXCEPTION_MATCH, exc, kt_obj_new_tuple(2, bad));
              })).rfind("TypeError", 0),
              0u);
}
