// Element types: the dtype objects, element conversion in both directions and numpy's
// promotion and casting rules for the six types the board has.
//
// Arithmetic runs in one of two working types, float or int32; these converters move rows of
// elements between the array types and those.

#include <cmath>
#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/argcheck.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

// Maps each element code to its name, size and shared descriptor object, and moves values between
// array bytes, the two working types and Python objects. The single-element loads and stores
// define how each type converts; the row functions apply the same conversions along a stride, so a
// change to one side has to be made on the other. A float bound for an integer type passes through
// float_to_int and is then cut to the low bits. ulab_promote picks the common type of two codes,
// and ulab_scalar_dtype gives a plain number a code of its own.
extern const kt_obj_type_t ulab_dtype_type;

// The order here, in dtype_names and in dtype_index has to stay the same: uint16 is entry 3 in all
// of them. ulab_dtype_from_obj walks names and objects with one index, so moving an entry in one
// table alone would pair a name with another type's code.
constinit const ulab_dtype_obj_t ulab_dtype_objs[6] = {
    {{&ulab_dtype_type}, ULAB_BOOL},  {{&ulab_dtype_type}, ULAB_UINT8}, {{&ulab_dtype_type}, ULAB_INT8},
    {{&ulab_dtype_type}, ULAB_UINT16}, {{&ulab_dtype_type}, ULAB_INT16}, {{&ulab_dtype_type}, ULAB_FLOAT},
};

namespace {

const ulab_dtype_obj_t *const dtype_objs = ulab_dtype_objs;

const char *const dtype_names[] = {"bool", "uint8", "int8", "uint16", "int16", "float32"};

// Codes are characters rather than small consecutive numbers, so they need this mapping before
// they can index a table. Any code not listed lands on entry 5, float32.
int dtype_index(uint8_t dtype) {
    switch (dtype) {
        case ULAB_BOOL: return 0;
        case ULAB_UINT8: return 1;
        case ULAB_INT8: return 2;
        case ULAB_UINT16: return 3;
        case ULAB_INT16: return 4;
        default: return 5;
    }
}

// Kinds in numpy's order of promotion.
enum { KIND_BOOL, KIND_INT, KIND_FLOAT };
// The result is compared with > in ulab_promote, which relies on the enum running from bool
// through integer to float.
int kind_of(uint8_t dtype) { return dtype == ULAB_BOOL ? KIND_BOOL : dtype == ULAB_FLOAT ? KIND_FLOAT : KIND_INT; }
// False for bool and float as well, so callers that need "unsigned integer" have to rule those two
// out first.
bool is_signed(uint8_t dtype) { return dtype == ULAB_INT8 || dtype == ULAB_INT16; }

void dtype_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    const char *name = dtype_names[dtype_index(((const ulab_dtype_obj_t *)KT_OBJ_TO_PTR(self))->code)];
    if (kind == PRINT_STR) {
        kt_print_str(print, name);
    } else {
        kt_printf(print, "dtype('%s')", name);
    }
}

uint8_t code_of(kt_obj_t self) { return ((const ulab_dtype_obj_t *)KT_OBJ_TO_PTR(self))->code; }

// Only == and != are answered; for any other operator the null return says the operation is not
// provided. An object of an unrelated type compares unequal without an error.
kt_obj_t dtype_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op != KT_BINARY_OP_EQUAL && op != KT_BINARY_OP_NOT_EQUAL) {
        return KT_OBJ_NULL;
    }
    bool same = false;
    if (kt_obj_is_exact_type(rhs, &ulab_dtype_type)) {
        same = code_of(lhs) == code_of(rhs);
    } else if (kt_obj_is_str(rhs) || rhs == KT_ROM_PTR(&kt_type_float) || rhs == KT_ROM_PTR(&kt_type_bool)) {
        // A string goes through the full lookup, so one that names no type raises TypeError here
        // instead of comparing unequal.
        same = ulab_dtype_from_obj(rhs) == code_of(lhs);
    }
    // For != the inner comparison is false, which inverts the answer: two different types give
    // same = false, and false == false is True.
    return kt_obj_new_bool(same == (op == KT_BINARY_OP_EQUAL));
}

kt_obj_t dtype_unary_op(kt_unary_op_t op, kt_obj_t self) {
    if (op == KT_UNARY_OP_HASH) {
        // Two dtype objects are equal exactly when their codes are, so hashing the code keeps
        // equal objects on equal hashes.
        return kt_obj_new_small_int(code_of(self));
    }
    return KT_OBJ_NULL;
}

void dtype_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // Only reads are served: when dest[0] is already filled the function leaves it alone, and so
    // it does for a name it does not know.
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    uint8_t code = code_of(self);
    if (attr == KT_QSTR_itemsize) {
        dest[0] = kt_obj_new_small_int((kt_int_t)ulab_dtype_size(code));
    } else if (attr == KT_QSTR_name) {
        dest[0] = kt_obj_new_str(dtype_names[dtype_index(code)], std::strlen(dtype_names[dtype_index(code)]));
    } else if (attr == KT_QSTR_char) {
        char c = (char)code;
        dest[0] = kt_obj_new_str(&c, 1);
    } else if (attr == KT_QSTR_kind) {
        // Bool and float have to be tested before the sign, since is_signed is false for both and
        // they would come out as "u".
        const char *k = code == ULAB_BOOL ? "b" : code == ULAB_FLOAT ? "f" : is_signed(code) ? "i" : "u";
        dest[0] = kt_obj_new_str(k, 1);
    }
}

// Calling a type converts a number the way astype does: np.uint8(300) is 44.
kt_obj_t dtype_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    uint8_t code = code_of(self);
    // Four bytes hold the widest element. They start at zero so that a call without arguments
    // yields the type's zero, such as 0, 0.0 or False.
    uint8_t item[4] = {0, 0, 0, 0};
    if (n_args == 1) {
        kt_obj_t v = args[0];
        if (kt_obj_is_float(v)) {
            ulab_store_float(code, item, kt_obj_float_get(v));
        } else if (ulab_is_ndarray(v)) {
            // An array argument is converted as a whole and returned as an array, without using
            // item.
            return ulab_result(ulab_contiguous(ulab_nd(v), code, true));
        } else if (code == ULAB_FLOAT) {
            ulab_store_float(code, item, kt_obj_get_float(v));
        } else {
            // No range check, unlike ulab_item_set: np.uint8(-1) is 255, where storing -1 into a
            // uint8 array raises OverflowError.
            ulab_store_int(code, item, kt_obj_get_int_truncated(v));
        }
    }
    return ulab_item_get(code, item);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(ulab_dtype_type, KT_QSTR_dtype, KT_TYPE_FLAG_EQ_ANY_TYPE, print, dtype_print, binary_op,
                         dtype_binary_op, unary_op, dtype_unary_op, attr, dtype_attr, call, dtype_call);

size_t ulab_dtype_size(uint8_t dtype) {
    switch (dtype) {
        case ULAB_UINT16:
        case ULAB_INT16: return 2;
        case ULAB_FLOAT: return 4;
        default: return 1;
    }
}

bool ulab_dtype_is_int(uint8_t dtype) { return kind_of(dtype) == KIND_INT; }

// Hands out the shared constant object, so nothing is allocated and the same code gives the same
// pointer each time.
kt_obj_t ulab_dtype_obj(uint8_t dtype) { return KT_ROM_PTR(&dtype_objs[dtype_index(dtype)]); }

const char *ulab_dtype_name(uint8_t dtype) { return dtype_names[dtype_index(dtype)]; }

// Accepts a dtype object, the built-in float and bool types, a type name, a one-character code or
// "float". Everything else raises TypeError, the built-in int included, so a return value is one
// of the six codes.
uint8_t ulab_dtype_from_obj(kt_obj_t o) {
    if (kt_obj_is_exact_type(o, &ulab_dtype_type)) {
        return code_of(o);
    }
    if (o == KT_ROM_PTR(&kt_type_float)) {
        return ULAB_FLOAT;
    }
    if (o == KT_ROM_PTR(&kt_type_bool)) {
        return ULAB_BOOL;
    }
    if (kt_obj_is_str(o)) {
        size_t n;
        const char *s = kt_obj_str_get_data(o, &n);
        for (int i = 0; i < 6; ++i) {
            const char *name = dtype_names[i];
            // The lengths are compared first so that memcmp stays inside both strings. A
            // one-character string is matched against the code itself, the character that the char
            // attribute returns.
            if ((std::strlen(name) == n && std::memcmp(name, s, n) == 0) || (n == 1 && s[0] == dtype_objs[i].code)) {
                return dtype_objs[i].code;
            }
        }
        if (n == 5 && std::memcmp(s, "float", 5) == 0) {
            return ULAB_FLOAT;
        }
        kt_raise_TypeError_varg(KT_ERROR_TEXT("data type '%s' not understood"), s);
    }
    kt_raise_TypeError(KT_ERROR_TEXT("data type not understood"));
}

// The result does not depend on the order of the arguments. Across kinds the higher kind wins
// unchanged, so bool with int8 gives int8 and uint16 with float gives float.
uint8_t ulab_promote(uint8_t a, uint8_t b) {
    if (a == b) {
        return a;
    }
    int ka = kind_of(a), kb = kind_of(b);
    if (ka != kb) {
        return ka > kb ? a : b;
    }
    if (ka == KIND_FLOAT) {
        return ULAB_FLOAT;
    }
    // Two different integer types.
    size_t sa = ulab_dtype_size(a), sb = ulab_dtype_size(b);
    // Equal signedness: the wider type holds both ranges, so uint8 with uint16 gives uint16. The
    // sizes cannot be equal here because a and b differ.
    if (is_signed(a) == is_signed(b)) {
        return sa > sb ? a : b;
    }
    uint8_t s = is_signed(a) ? a : b, u = is_signed(a) ? b : a;
    // A signed type that is strictly wider covers the unsigned range: int16 with uint8 stays
    // int16.
    if (ulab_dtype_size(s) > ulab_dtype_size(u)) {
        return s;
    }
    // What remains with uint8 is int8, and int16 is the smallest type that holds both -128 and
    // 255.
    if (u == ULAB_UINT8) {
        return ULAB_INT16;
    }
    return ULAB_FLOAT; // numpy's int32
}

namespace {

// The smallest type that holds an integer value (a signed one when signed), float beyond 16 bits.
uint8_t min_int_dtype(kt_int_t v, bool is_signed_) {
    // Next to an unsigned, bool or float array: 255 gives uint8, 256 gives uint16 and 65536 gives
    // float.
    if (v >= 0 && !is_signed_) {
        return v <= 0xff ? ULAB_UINT8 : v <= 0xffff ? ULAB_UINT16 : ULAB_FLOAT;
    }
    // Next to a signed array: 127 gives int8, 200 gives int16 and 40000 gives float, although
    // uint16 could hold it.
    if (v >= 0) {
        return v <= 0x7f ? ULAB_INT8 : v <= 0x7fff ? ULAB_INT16 : ULAB_FLOAT;
    }
    // A negative value needs a signed type whatever the array is: -128 gives int8, -129 gives
    // int16.
    return v >= -128 ? ULAB_INT8 : v >= -32768 ? ULAB_INT16 : ULAB_FLOAT;
}

} // namespace

uint8_t ulab_scalar_dtype(kt_obj_t value, uint8_t other) {
    // Tested before the integer path so that True and False keep the bool type and are not sized
    // as 1 and 0.
    if (value == kt_const_true || value == kt_const_false) {
        return ULAB_BOOL;
    }
    if (kt_obj_is_float(value)) {
        return ULAB_FLOAT;
    }
    kt_int_t v;
    if (kt_obj_get_index_maybe(value, &v)) {
        // An int takes the smallest type that holds its value; a positive one next to a signed
        // array, the smallest signed type, so int8 + 3 stays int8.
        return min_int_dtype(v, is_signed(other));
    }
    return ULAB_FLOAT;
}

// Narrowing within a kind is allowed, so uint16 to int8 passes, while int8 to uint8 and float to
// int16 do not. Bool may go into any type, but only bool may go into bool.
bool ulab_can_cast_same_kind(uint8_t from, uint8_t to) {
    if (from == to || from == ULAB_BOOL) {
        return true;
    }
    if (to == ULAB_FLOAT) {
        return true;
    }
    if (from == ULAB_FLOAT || to == ULAB_BOOL) {
        return false;
    }
    // Integers: signed values may not go into unsigned types.
    return !(is_signed(from) && !is_signed(to));
}

// ---- Single elements -----------------------------------------------------------------------------

namespace {

// Copying the bytes instead of dereferencing a cast pointer means p needs no particular alignment,
// which lets byte buffers such as item in dtype_call be used directly.
template <typename T>
T load(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
void store(uint8_t *p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// A float to an integer as the processor's 64-bit conversion does it, then wrapped: values
// beyond that range (and NaN) give 0.
int32_t float_to_int(float v) {
    // Written as a negated range test because each comparison with NaN is false, which sends NaN
    // into this branch. The bounds lie just inside the int64 range, so the cast below is always
    // defined.
    if (!(v > -9.2e18f && v < 9.2e18f)) {
        return 0;
    }
    // Truncates toward zero and keeps the low 32 bits: -1.5 gives -1, and 4294967808.0, which is
    // 2^32 + 512, gives 512. A direct cast to int32 would be undefined for the second.
    return (int32_t)(uint32_t)(uint64_t)(int64_t)v;
}

} // namespace

float ulab_load_float(uint8_t dtype, const uint8_t *p) {
    switch (dtype) {
        case ULAB_FLOAT: return load<float>(p);
        case ULAB_UINT16: return (float)load<uint16_t>(p);
        case ULAB_INT16: return (float)load<int16_t>(p);
        case ULAB_INT8: return (float)(int8_t)*p;
        default: return (float)*p;
    }
}

// Float elements wrap as in float_to_int; the integer types fit into int32 unchanged. The int8
// cast extends the sign, so the byte 0xff reads as -1.
int32_t ulab_load_int(uint8_t dtype, const uint8_t *p) {
    switch (dtype) {
        case ULAB_FLOAT: return float_to_int(load<float>(p));
        case ULAB_UINT16: return load<uint16_t>(p);
        case ULAB_INT16: return load<int16_t>(p);
        case ULAB_INT8: return (int8_t)*p;
        default: return *p;
    }
}

void ulab_store_int(uint8_t dtype, uint8_t *p, int32_t v) {
    switch (dtype) {
        case ULAB_FLOAT: store<float>(p, (float)v); break;
        case ULAB_UINT16:
        // Both 16-bit types share one store because their low bits are the same: -1 is written as
        // 0xffff either way.
        case ULAB_INT16: store<uint16_t>(p, (uint16_t)v); break;
        // Tested against zero rather than truncated, since the low byte of 256 is 0 and would turn
        // a true value into False.
        case ULAB_BOOL: *p = v != 0; break;
        default: *p = (uint8_t)v; break;
    }
}

// Bool is decided on the float itself: 0.5 and NaN store True, while going through float_to_int
// would make both 0.
void ulab_store_float(uint8_t dtype, uint8_t *p, float v) {
    if (dtype == ULAB_FLOAT) {
        store<float>(p, v);
    } else if (dtype == ULAB_BOOL) {
        *p = v != 0.0f;
    } else {
        ulab_store_int(dtype, p, float_to_int(v));
    }
}

kt_obj_t ulab_item_get(uint8_t dtype, const uint8_t *p) {
    switch (dtype) {
        case ULAB_FLOAT: return kt_obj_new_float(load<float>(p));
        case ULAB_BOOL: return kt_obj_new_bool(*p != 0);
        // The remaining types have at most 16 bits, so the value always fits a small int.
        default: return kt_obj_new_small_int(ulab_load_int(dtype, p));
    }
}

// Python integers are range-checked, but floats and one-element arrays wrap: 300 into uint8 raises
// OverflowError, whereas 300.0 stores 44.
void ulab_item_set(uint8_t dtype, uint8_t *p, kt_obj_t value) {
    if (kt_obj_is_float(value)) {
        ulab_store_float(dtype, p, kt_obj_float_get(value));
        return;
    }
    if (ulab_is_ndarray(value)) {
        const ulab_ndarray_t *a = ulab_nd(value);
        // The number of axes does not matter, only that there is exactly one element.
        if (a->len != 1) {
            kt_raise_ValueError(KT_ERROR_TEXT("setting an array element with a sequence."));
        }
        const uint8_t *q = ulab_data(a, false);
        // Float elements take the float path so that a bool target sees 0.5 as true; integers take
        // the int path.
        if (a->dtype == ULAB_FLOAT) {
            ulab_store_float(dtype, p, ulab_load_float(a->dtype, q));
        } else {
            ulab_store_int(dtype, p, ulab_load_int(a->dtype, q));
        }
        return;
    }
    kt_int_t v;
    if (!kt_obj_get_index_maybe(value, &v)) {
        if (kt_obj_get_type(value) == &kt_type_list || kt_obj_get_type(value) == &kt_type_tuple) {
            kt_raise_ValueError(KT_ERROR_TEXT("setting an array element with a sequence."));
        }
        ulab_store_float(dtype, p, kt_obj_get_float(value));
        return;
    }
    if (dtype == ULAB_FLOAT) {
        // Huge ints round to the nearest float (infinity past the range).
        ulab_store_float(dtype, p, kt_obj_get_float(value));
        return;
    }
    // Bool takes any integer, nonzero meaning True, so it has no range to check.
    if (dtype != ULAB_BOOL) {
        kt_int_t lo = dtype == ULAB_INT8 ? -128 : dtype == ULAB_INT16 ? -32768 : 0;
        kt_int_t hi = dtype == ULAB_INT8 ? 127 : dtype == ULAB_INT16 ? 32767 : dtype == ULAB_UINT8 ? 255 : 65535;
        if (v < lo || v > hi) {
            if (v == INT32_MAX || v == INT32_MIN) {
                kt_raise_msg_varg(&kt_type_OverflowError, KT_ERROR_TEXT("Python integer out of bounds for %s"),
                                  ulab_dtype_name(dtype));
            }
            kt_raise_msg_varg(&kt_type_OverflowError, KT_ERROR_TEXT("Python integer %d out of bounds for %s"), (int)v,
                              ulab_dtype_name(dtype));
        }
    }
    ulab_store_int(dtype, p, v);
}

// ---- Rows ------------------------------------------------------------------------------------------

namespace {

// The stride is in bytes and may be zero or negative; with zero the same element is read n times,
// as a broadcast axis needs. Only T is named by callers, W follows from out.
template <typename T, typename W>
void gather(const uint8_t *p, int32_t stride, size_t n, W *out) {
    for (size_t i = 0; i < n; ++i, p += stride) {
        out[i] = (W)load<T>(p);
    }
}

// The cast keeps the low bits of an integer, so callers pass the unsigned type of the right width
// for signed elements too.
template <typename T, typename W>
void scatter(uint8_t *p, int32_t stride, size_t n, const W *in) {
    for (size_t i = 0; i < n; ++i, p += stride) {
        store<T>(p, (T)in[i]);
    }
}

} // namespace

// The type is chosen once per row and not per element, which keeps the switch out of the loop.
// Bool and uint8 share the default.
void ulab_row_to_float(uint8_t dtype, const uint8_t *p, int32_t stride, size_t n, float *out) {
    switch (dtype) {
        case ULAB_FLOAT: gather<float>(p, stride, n, out); break;
        case ULAB_UINT16: gather<uint16_t>(p, stride, n, out); break;
        case ULAB_INT16: gather<int16_t>(p, stride, n, out); break;
        case ULAB_INT8: gather<int8_t>(p, stride, n, out); break;
        default: gather<uint8_t>(p, stride, n, out); break;
    }
}

void ulab_row_to_int(uint8_t dtype, const uint8_t *p, int32_t stride, size_t n, int32_t *out) {
    switch (dtype) {
        case ULAB_FLOAT:
            // A plain gather would cast float straight to int32, which is undefined outside that
            // range, so each element goes through float_to_int.
            for (size_t i = 0; i < n; ++i, p += stride) {
                out[i] = float_to_int(load<float>(p));
            }
            break;
        case ULAB_UINT16: gather<uint16_t>(p, stride, n, out); break;
        case ULAB_INT16: gather<int16_t>(p, stride, n, out); break;
        case ULAB_INT8: gather<int8_t>(p, stride, n, out); break;
        default: gather<uint8_t>(p, stride, n, out); break;
    }
}

void ulab_row_from_float(uint8_t dtype, uint8_t *p, int32_t stride, size_t n, const float *in) {
    if (dtype == ULAB_FLOAT) {
        scatter<float>(p, stride, n, in);
        return;
    }
    // Bool and integer targets need the nonzero test or the wrapping of ulab_store_float, so they
    // are written one by one.
    for (size_t i = 0; i < n; ++i, p += stride) {
        ulab_store_float(dtype, p, in[i]);
    }
}

void ulab_row_from_int(uint8_t dtype, uint8_t *p, int32_t stride, size_t n, const int32_t *in) {
    switch (dtype) {
        case ULAB_FLOAT: scatter<float>(p, stride, n, in); break;
        case ULAB_UINT16:
        case ULAB_INT16: scatter<uint16_t>(p, stride, n, in); break;
        // Needs its own loop, because scatter would keep the low byte and store 256 as 0.
        case ULAB_BOOL:
            for (size_t i = 0; i < n; ++i, p += stride) {
                *p = in[i] != 0;
            }
            break;
        default: scatter<uint8_t>(p, stride, n, in); break;
    }
}
