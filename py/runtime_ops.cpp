// Unary and binary operator dispatch: small-int fast paths, promotion to big ints on overflow,
// then the operands' type slots with in-place and reflected retries.

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/smallint.h"
#include "py/stackctrl.h"

// Operators are resolved in stages, cheapest first. Small ints are computed directly, and a result
// too large for that path makes the left operand a big int so that the type slots can redo the
// work. Other operands go to the slot of their type, where a null result means declined: unary
// operators then use a default or raise, while binary ones retry from in-place to plain to
// reflected form. The two name tables are indexed by operator number and also supply the names in
// error messages.
constinit const qstr_short_t kt_unary_op_method_name[] = {
    KT_QSTR___pos__,   KT_QSTR___neg__, KT_QSTR___invert__, KT_QSTRnull,     KT_QSTR___bool__,    KT_QSTR___len__,
    KT_QSTR___hash__,  KT_QSTR___abs__, KT_QSTR___int__,    KT_QSTR___float__, KT_QSTR___complex__, KT_QSTRnull,
};
// Catches a missing or extra entry but not a wrong order, which must follow the enum by hand.
static_assert(KT_ARRAY_SIZE(kt_unary_op_method_name) == KT_UNARY_OP_SIZEOF + 1);

// Entries must stay in enum order. A null entry means the operator has no special method name
// here.
constinit const qstr_short_t kt_binary_op_method_name[] = {
    KT_QSTR___lt__, KT_QSTR___gt__, KT_QSTR___eq__, KT_QSTR___le__, KT_QSTR___ge__, KT_QSTR___ne__,
    KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, // in, is, exception match
    KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, // in-place |, ^, &, <<, >>
    KT_QSTR___iadd__, KT_QSTR___isub__,
    KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, KT_QSTRnull, // in-place * @ // / % **
    KT_QSTR___or__, KT_QSTR___xor__, KT_QSTR___and__, KT_QSTR___lshift__, KT_QSTR___rshift__, KT_QSTR___add__,
    KT_QSTR___sub__, KT_QSTR___mul__, KT_QSTR___matmul__, KT_QSTR___floordiv__, KT_QSTR___truediv__,
    KT_QSTR___mod__, KT_QSTR___pow__, KT_QSTR___divmod__, KT_QSTR___contains__,
    KT_QSTR___ror__, KT_QSTR___rxor__, KT_QSTR___rand__, KT_QSTR___rlshift__, KT_QSTR___rrshift__,
    KT_QSTR___radd__, KT_QSTR___rsub__, KT_QSTR___rmul__, KT_QSTR___rmatmul__, KT_QSTR___rfloordiv__,
    KT_QSTR___rtruediv__, KT_QSTR___rmod__, KT_QSTR___rpow__,
    KT_QSTRnull, KT_QSTRnull, // not in, is not
};
static_assert(KT_ARRAY_SIZE(kt_binary_op_method_name) == KT_BINARY_OP_IS_NOT + 1);

// ---- Unary --------------------------------------------------------------------------------------

kt_obj_t kt_unary_op(kt_unary_op_t op, kt_obj_t arg) {
    if (op == KT_UNARY_OP_NOT) {
        return kt_obj_new_bool(!kt_obj_is_true(arg));
    }
    if (kt_obj_is_small_int(arg)) {
        kt_int_t v = kt_obj_small_int_value(arg);
        switch (op) {
            case KT_UNARY_OP_BOOL:
                return kt_obj_new_bool(v != 0);
            case KT_UNARY_OP_NEGATIVE:
                return kt_obj_new_int(-v); // -(-2^30) leaves the small-int range
            case KT_UNARY_OP_ABS:
                return v >= 0 ? arg : kt_obj_new_int(-v);
            case KT_UNARY_OP_INVERT:
                return kt_obj_new_small_int(~v);
            default: // POSITIVE, HASH, INT_MAYBE
                return arg;
        }
    }
    if (op == KT_UNARY_OP_HASH) {
        if (kt_obj_is_qstr(arg)) {
            return kt_obj_new_small_int(qstr_hash(kt_obj_qstr_value(arg)));
        }
        if (kt_obj_is_exact_type(arg, &kt_type_str) || kt_obj_is_exact_type(arg, &kt_type_bytes)) {
            return kt_obj_new_small_int((kt_int_t)kt_obj_str_get_hash(arg));
        }
    }
    const kt_obj_type_t *type = kt_obj_get_type(arg);
    if (KT_OBJ_TYPE_HAS_SLOT(type, unary_op)) {
        kt_cstack_check(); // a tuple hashes its items through here
        kt_obj_t result = KT_OBJ_TYPE_GET_SLOT(type, unary_op)(op, arg);
        if (result != KT_OBJ_NULL) {
            return result;
        }
    } else if (op == KT_UNARY_OP_HASH) {
        return kt_obj_new_small_int((kt_int_t)((kt_uint_t)arg >> 2));
    }
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_const_true;
        case KT_UNARY_OP_INT_MAYBE:
        case KT_UNARY_OP_FLOAT_MAYBE:
        case KT_UNARY_OP_COMPLEX_MAYBE:
            return KT_OBJ_NULL;
        case KT_UNARY_OP_HASH:
            kt_raise_TypeError_varg(KT_ERROR_TEXT("unhashable type: '%q'"), (qstr)type->name);
        default:
            kt_raise_TypeError_varg(KT_ERROR_TEXT("bad operand type for unary %q: '%q'"),
                                    (qstr)kt_unary_op_method_name[op], (qstr)type->name);
    }
}

// ---- Binary -------------------------------------------------------------------------------------

namespace {

KT_NORETURN void raise_unsupported(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported operand type(s) for %q: '%q' and '%q'"),
                            (qstr)kt_binary_op_method_name[op], kt_obj_get_type_qstr(lhs), kt_obj_get_type_qstr(rhs));
}

KT_NORETURN void raise_negative_shift() { kt_raise_ValueError(KT_ERROR_TEXT("negative shift count")); }

kt_obj_t exception_match(kt_obj_t exc, kt_obj_t classes) {
    if (kt_obj_is_exception_type(classes)) {
        return kt_obj_new_bool(kt_obj_exception_match(exc, (const kt_obj_type_t *)KT_OBJ_TO_PTR(classes)));
    }
    if (kt_obj_is_exact_type(classes, &kt_type_tuple)) {
        size_t n;
        kt_obj_t *items;
        kt_obj_tuple_get(classes, &n, &items);
        // Entries are checked in order and the first match ends the search, so an invalid entry
        // after it goes unnoticed, while one before it raises TypeError.
        for (size_t i = 0; i < n; ++i) {
            if (!kt_obj_is_exception_type(items[i])) {
                raise_unsupported(KT_BINARY_OP_EXCEPTION_MATCH, exc, items[i]);
            }
            if (kt_obj_exception_match(exc, (const kt_obj_type_t *)KT_OBJ_TO_PTR(items[i]))) {
                return kt_const_true;
            }
        }
        return kt_const_false;
    }
    raise_unsupported(KT_BINARY_OP_EXCEPTION_MATCH, exc, classes);
}

// Exponentiation by squaring; KT_OBJ_NULL when a product leaves 32 bits.
kt_obj_t small_int_power(kt_int_t base, kt_int_t exp) {
    // Needs exp to be non-negative. For 3 ** 5 the bits are 101: result becomes 3, b goes through
    // 9 to 81, and result ends as 3 * 81 = 243.
    int64_t result = 1;
    int64_t b = base;
    for (;;) {
        if (exp & 1) {
            result *= b;
            // Both factors fit in 32 bits, so the 64-bit product is exact and can be tested
            // afterwards.
            if (result != (int32_t)result) {
                return KT_OBJ_NULL;
            }
        }
        exp >>= 1;
        // Leaving before the next squaring matters: 100000 ** 1 fits, but the unneeded square
        // would not and would reject it.
        if (exp == 0) {
            break;
        }
        b *= b;
        if (b != (int32_t)b) {
            return KT_OBJ_NULL;
        }
    }
    return kt_obj_new_int((kt_int_t)result);
}

// Both operands small ints. KT_OBJ_NULL asks the caller to promote lhs and redo generically.
kt_obj_t small_int_binary_op(kt_binary_op_t op, kt_int_t a, kt_int_t b) {
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        // In-place and plain operators are in the same order in the enum, so a fixed offset maps
        // one to the other. Ints are immutable, which makes both forms equal.
        op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    switch (op) {
        case KT_BINARY_OP_LESS:
            return kt_obj_new_bool(a < b);
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(a > b);
        case KT_BINARY_OP_LESS_EQUAL:
            return kt_obj_new_bool(a <= b);
        case KT_BINARY_OP_MORE_EQUAL:
            return kt_obj_new_bool(a >= b);
        case KT_BINARY_OP_OR:
            // Bitwise results of two small ints always fit in a small int again, so no range check
            // is needed.
            return kt_obj_new_small_int(a | b);
        case KT_BINARY_OP_XOR:
            return kt_obj_new_small_int(a ^ b);
        case KT_BINARY_OP_AND:
            return kt_obj_new_small_int(a & b);
        case KT_BINARY_OP_LSHIFT:
            if (b < 0) {
                raise_negative_shift();
            }
            // Compares against the limits shifted right, so nothing can overflow during the test.
            // With b = 28, a may be -4 to 3: 3 << 28 fits, while 4 << 28 is 2^30 and goes to big
            // ints. Counts of 31 or more are excluded first, as the C++ shift needs a count below
            // the word width.
            if (b < 31 && (KT_SMALL_INT_MIN >> b) <= a && a <= (KT_SMALL_INT_MAX >> b)) {
                return kt_obj_new_small_int((kt_int_t)((kt_uint_t)a << b));
            }
            return KT_OBJ_NULL;
        case KT_BINARY_OP_RSHIFT:
            if (b < 0) {
                raise_negative_shift();
            }
            // Capping the count keeps the C++ shift defined and loses nothing: by 31 places a
            // non-negative value is already 0 and a negative one -1.
            return kt_obj_new_small_int(a >> (b > 31 ? 31 : b));
        case KT_BINARY_OP_ADD:
            // The sum of two small ints fits in 32 bits but may leave the small-int range, so the
            // general constructor is used.
            return kt_obj_new_int(a + b);
        case KT_BINARY_OP_SUBTRACT:
            return kt_obj_new_int(a - b);
        case KT_BINARY_OP_MULTIPLY: {
            int64_t p = (int64_t)a * b;
            // A product beyond 32 bits is left to big ints: 2^29 * 8 is 2^32 and gives null.
            return p == (int32_t)p ? kt_obj_new_int((kt_int_t)p) : KT_OBJ_NULL;
        }
        case KT_BINARY_OP_FLOOR_DIVIDE:
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            // Dividing -2^30 by -1 gives 2^30, just outside the small-int range. The remainder is
            // smaller in size than b and needs no such care.
            return kt_obj_new_int(kt_small_int_floor_divide(a, b));
        case KT_BINARY_OP_MODULO:
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            return kt_obj_new_small_int(kt_small_int_modulo(a, b));
        case KT_BINARY_OP_DIVMOD: {
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            kt_obj_t items[2] = {kt_obj_new_int(kt_small_int_floor_divide(a, b)),
                                 kt_obj_new_small_int(kt_small_int_modulo(a, b))};
            return kt_obj_new_tuple(2, items);
        }
        case KT_BINARY_OP_TRUE_DIVIDE:
            if (b == 0) {
                kt_raise_ZeroDivisionError();
            }
            return kt_obj_new_float((kt_float_t)a / (kt_float_t)b);
        case KT_BINARY_OP_POWER:
            // A negative exponent gives a float, so 2 ** -1 is 0.5.
            if (b < 0) {
                return kt_obj_float_binary_op(KT_BINARY_OP_POWER, (kt_float_t)a, kt_obj_new_float((kt_float_t)b));
            }
            if (b == 0) {
                return kt_obj_new_small_int(1);
            }
            return small_int_power(a, b);
        default:
            // Membership ends here too, as an int is no container: 1 in 2 raises TypeError.
            raise_unsupported(op, kt_obj_new_small_int(a), kt_obj_new_small_int(b));
    }
}

bool is_bool(kt_obj_t o) { return o == kt_const_false || o == kt_const_true; }

bool is_number(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_float(o) || is_bool(o) || kt_obj_is_exact_type(o, &kt_type_int);
}

// Covers or, xor and and, in both forms. Shifts are left out, so True << True is the int 2.
bool is_bitwise(kt_binary_op_t op) {
    return (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_AND) ||
           (op >= KT_BINARY_OP_OR && op <= KT_BINARY_OP_AND);
}

// Last resort for containers whose slot does not answer. It stops at the first equal item, so an
// iterator passed here is consumed up to that point.
kt_obj_t contains_by_iteration(kt_obj_t container, kt_obj_t value) {
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(container, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (kt_obj_equal(item, value)) {
            return kt_const_true;
        }
    }
    return kt_const_false;
}

bool is_ordering(kt_binary_op_t op) {
    return op == KT_BINARY_OP_LESS || op == KT_BINARY_OP_MORE || op == KT_BINARY_OP_LESS_EQUAL ||
           op == KT_BINARY_OP_MORE_EQUAL;
}

kt_obj_t reflected_ordering(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const kt_obj_type_t *type = kt_obj_get_type(rhs);
    if (!KT_OBJ_TYPE_HAS_SLOT(type, binary_op)) {
        return KT_OBJ_NULL;
    }
    kt_binary_op_t mirrored = op == KT_BINARY_OP_LESS       ? KT_BINARY_OP_MORE
                              : op == KT_BINARY_OP_MORE     ? KT_BINARY_OP_LESS
                              : op == KT_BINARY_OP_LESS_EQUAL ? KT_BINARY_OP_MORE_EQUAL
                                                              : KT_BINARY_OP_LESS_EQUAL;
    return KT_OBJ_TYPE_GET_SLOT(type, binary_op)(mirrored, rhs, lhs);
}

kt_obj_t generic_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op == KT_BINARY_OP_IN) {
        op = KT_BINARY_OP_CONTAINS;
        kt_obj_t t = lhs;
        lhs = rhs;
        rhs = t;
    }
    for (;;) {
        const kt_obj_type_t *type = kt_obj_get_type(lhs);
        if (KT_OBJ_TYPE_HAS_SLOT(type, binary_op)) {
            kt_cstack_check(); // containers order and search their items through here
            kt_obj_t result = KT_OBJ_TYPE_GET_SLOT(type, binary_op)(op, lhs, rhs);
            if (result != KT_OBJ_NULL) {
                return result;
            }
        }
        if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
            op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
            continue;
        }
        if (is_ordering(op) && kt_obj_get_type(rhs) != type) {
            // a < b that a cannot answer is b > a, asked of b
            kt_obj_t result = reflected_ordering(op, lhs, rhs);
            if (result != KT_OBJ_NULL) {
                return result;
            }
        }
        if (op >= KT_BINARY_OP_OR && op <= KT_BINARY_OP_POWER) {
            op = (kt_binary_op_t)(op + (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR));
            kt_obj_t t = lhs;
            lhs = rhs;
            rhs = t;
            continue;
        }
        if (op >= KT_BINARY_OP_REVERSE_OR && op <= KT_BINARY_OP_REVERSE_POWER) {
            op = (kt_binary_op_t)(op - (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR));
            kt_obj_t t = lhs;
            lhs = rhs;
            rhs = t;
        }
        break;
    }
    if (op == KT_BINARY_OP_CONTAINS) {
        return contains_by_iteration(lhs, rhs);
    }
    raise_unsupported(op, lhs, rhs);
}

} // namespace

kt_obj_t kt_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op == KT_BINARY_OP_EQUAL || op == KT_BINARY_OP_NOT_EQUAL) {
        if (kt_obj_is_small_int(lhs) && kt_obj_is_small_int(rhs)) {
            // Equal small ints have equal object words, so no decoding is needed. For 3 != 3 the
            // words match but the operator is not equality, which gives False.
            return kt_obj_new_bool((lhs == rhs) == (op == KT_BINARY_OP_EQUAL));
        }
        return kt_obj_equal_not_equal(op, lhs, rhs);
    }
    if (op == KT_BINARY_OP_IS) {
        return kt_obj_new_bool(lhs == rhs);
    }
    if (op == KT_BINARY_OP_EXCEPTION_MATCH) {
        return exception_match(lhs, rhs);
    }
    // A float on the left goes straight to the float operation; what it declines (a right operand
    // of another type) continues through the slots.
    if (kt_obj_is_float(lhs)) {
        kt_obj_t result = kt_obj_float_binary_op(op, kt_obj_float_get(lhs), rhs);
        if (result != KT_OBJ_NULL) {
            return result;
        }
    }
    // Booleans take part in arithmetic as 0 and 1; two booleans combined bitwise stay booleans.
    if (is_bool(lhs)) {
        if (is_bool(rhs) && is_bitwise(op)) {
            // True & False is computed as 1 & 0, and the result 0 is turned back into False.
            kt_obj_t r = small_int_binary_op(op, lhs == kt_const_true, rhs == kt_const_true);
            return kt_obj_new_bool(r != kt_obj_new_small_int(0));
        }
        lhs = kt_obj_new_small_int(lhs == kt_const_true);
    }
    // Converted only next to a number, so that any other left operand still sees the real boolean
    // in its slot.
    if (is_bool(rhs) && is_number(lhs)) {
        rhs = kt_obj_new_small_int(rhs == kt_const_true);
    }
    if (kt_obj_is_small_int(lhs)) {
        if (kt_obj_is_small_int(rhs)) {
            kt_obj_t result = small_int_binary_op(op, kt_obj_small_int_value(lhs), kt_obj_small_int_value(rhs));
            if (result != KT_OBJ_NULL) {
                return result;
            }
            // The exact result did not fit the fast path. With lhs now a big int, the generic path
            // repeats the operation through the int type's slot.
            lhs = kt_int_promote(kt_obj_small_int_value(lhs));
        } else if (kt_obj_is_float(rhs)) {
            // The int is widened to a float first, so 1 + 0.5 gives 1.5. There is no further
            // retry, and an operator that floats decline raises at once.
            kt_obj_t result = kt_obj_float_binary_op(op, (kt_float_t)kt_obj_small_int_value(lhs), rhs);
            if (result == KT_OBJ_NULL) {
                raise_unsupported(op, lhs, rhs);
            }
            return result;
        }
    }
    return generic_binary_op(op, lhs, rhs);
}
