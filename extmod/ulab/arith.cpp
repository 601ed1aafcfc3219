// Elementwise arithmetic, comparisons and bitwise operators with broadcasting, in-place
// forms and the unary operators.
//
// Operands are promoted as numpy does; the work runs in chunks of float or int32 values, read
// straight from the arrays where they already hold that type contiguously, else converted
// into small buffers on the stack.

#include <cmath>
#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Elements handled per pass of a row function. A buffer of this many 4-byte values takes 256
// bytes, so the three in binop_row cost 768 bytes of stack; raising the constant raises stack use
// with it.
constexpr size_t CHUNK = 64;

// Decides two things further on: the result type (op_dtype) and whether compare_kernel or an
// arithmetic kernel runs (binop_row).
enum op_class_t : uint8_t { CLASS_ARITH, CLASS_COMPARE, CLASS_BITWISE };

op_class_t class_of(kt_binary_op_t op) {
    switch (op) {
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE_EQUAL:
        case KT_BINARY_OP_NOT_EQUAL: return CLASS_COMPARE;
        case KT_BINARY_OP_OR:
        case KT_BINARY_OP_XOR:
        case KT_BINARY_OP_AND:
        case KT_BINARY_OP_LSHIFT:
        case KT_BINARY_OP_RSHIFT: return CLASS_BITWISE;
        // The ULAB_OP_* codes land here as well, so a new operator counts as arithmetic unless it
        // is listed above.
        default: return CLASS_ARITH;
    }
}

// ---- Kernels over one chunk ----------------------------------------------------------------------

float float_floor_divide(float a, float b) {
    // Division by zero keeps the IEEE result: 1 // 0 gives inf, -1 // 0 gives -inf and 0 // 0
    // gives NaN.
    if (b == 0.0f) {
        return a / b;
    }
    // Taking the remainder off first makes the division come out at, or within rounding of, a
    // whole number. fmod gives the remainder the sign of a, so when that differs from b's sign the
    // quotient was cut toward zero and needs one less. For -7 // 2: mod is -1, div is (-7 + 1) / 2
    // = -3, and the correction makes it -4.
    float mod = std::fmod(a, b);
    float div = (a - mod) / b;
    if (mod != 0.0f && ((b < 0.0f) != (mod < 0.0f))) {
        div -= 1.0f;
    }
    // A zero quotient takes its sign from the true quotient, so -0.0 // 2 stays -0.0.
    if (div == 0.0f) {
        return std::copysign(0.0f, a / b);
    }
    // div may have been rounded to just below the whole number it stands for, and floor would then
    // drop a full unit. A gap above one half shows that this happened, and the unit is put back.
    float floordiv = std::floor(div);
    if (div - floordiv > 0.5f) {
        floordiv += 1.0f;
    }
    return floordiv;
}

// The result takes the sign of the divisor, as Python's % does, where fmod follows the dividend.
// For -7 % 2: fmod gives -1, the signs differ, so 2 is added and the result is 1.
float float_modulo(float a, float b) {
    float mod = std::fmod(a, b);
    // fmod by zero is already NaN; return it before the sign steps below.
    if (b == 0.0f) {
        return mod;
    }
    if (mod != 0.0f) {
        if ((b < 0.0f) != (mod < 0.0f)) {
            mod += b;
        }
    } else {
        // An exact multiple gives a zero with the divisor's sign: 4 % -2 is -0.0.
        mod = std::copysign(0.0f, b);
    }
    return mod;
}

// Works on n values already in float. r may be the same memory as a or b, because each index is
// read before it is written; binop_row relies on this when it writes straight into the output
// array.
void float_kernel(kt_binary_op_t op, const float *a, const float *b, float *r, size_t n) {
    switch ((int)op) { // ULAB_OP_* lie beyond the named operators
        case KT_BINARY_OP_ADD:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] + b[i];
            break;
        case KT_BINARY_OP_SUBTRACT:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] - b[i];
            break;
        case KT_BINARY_OP_MULTIPLY:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] * b[i];
            break;
        case KT_BINARY_OP_TRUE_DIVIDE:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] / b[i];
            break;
        case KT_BINARY_OP_FLOOR_DIVIDE:
            for (size_t i = 0; i < n; ++i) r[i] = float_floor_divide(a[i], b[i]);
            break;
        case KT_BINARY_OP_MODULO:
            for (size_t i = 0; i < n; ++i) r[i] = float_modulo(a[i], b[i]);
            break;
        case KT_BINARY_OP_POWER:
            for (size_t i = 0; i < n; ++i) r[i] = std::pow(a[i], b[i]);
            break;
        case ULAB_OP_ARCTAN2:
            for (size_t i = 0; i < n; ++i) r[i] = std::atan2(a[i], b[i]);
            break;
        case ULAB_OP_MAXIMUM:
            // NaN wins, as in numpy.
            for (size_t i = 0; i < n; ++i) r[i] = a[i] >= b[i] || a[i] != a[i] ? a[i] : b[i];
            break;
        // The minimum, with the same NaN rule as the maximum: a NaN in a is caught by a != a, and
        // one in b makes the comparison false, which selects b. Bitwise operators don't get this
        // far, since op_dtype raises for them on floats.
        default:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] <= b[i] || a[i] != a[i] ? a[i] : b[i];
            break;
    }
}

// Instantiated for float and int32. The result is int32 0 or 1 in both cases, so binop_row stores
// it through the integer path. With a NaN operand every comparison gives 0 except !=, which gives
// 1.
template <typename T>
void compare_kernel(kt_binary_op_t op, const T *a, const T *b, int32_t *r, size_t n) {
    switch (op) {
        case KT_BINARY_OP_LESS:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] < b[i];
            break;
        case KT_BINARY_OP_MORE:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] > b[i];
            break;
        case KT_BINARY_OP_EQUAL:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] == b[i];
            break;
        case KT_BINARY_OP_LESS_EQUAL:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] <= b[i];
            break;
        case KT_BINARY_OP_MORE_EQUAL:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] >= b[i];
            break;
        // Not-equal is the one comparison left, since class_of admits just six operators to this
        // kernel.
        default:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] != b[i];
            break;
    }
}

int32_t int_floor_divide(int32_t a, int32_t b) {
    // Integers have no inf or NaN to return, and the C++ division would be undefined, so a zero
    // divisor yields 0; int_modulo does the same.
    if (b == 0) {
        return 0;
    }
    int32_t q = a / b;
    // C++ division cuts toward zero; an inexact quotient of operands with different signs must go
    // one lower. For -7 // 2: q is -3 with remainder -1, so the result is -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        q -= 1;
    }
    return q;
}

int32_t int_modulo(int32_t a, int32_t b) {
    if (b == 0) {
        return 0;
    }
    int32_t r = a % b;
    // Moves the remainder to the divisor's sign, which keeps a == q * b + r true with
    // int_floor_divide. For -7 % 2: r is -1, then 1, and -4 * 2 + 1 is -7.
    if (r != 0 && ((r < 0) != (b < 0))) {
        r += b;
    }
    return r;
}

int32_t int_power(int32_t base, int32_t exp) {
    if (exp < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("Integers to negative integer powers are not allowed."));
    }
    // Square and multiply in unsigned arithmetic, so that a large power wraps modulo 2^32 instead
    // of overflowing a signed type. For 3 ** 5 (binary 101): result becomes 3, b goes to 9 and
    // then 81, and the last bit gives 3 * 81 = 243. An exponent of 0 skips the loop and gives 1,
    // for base 0 too.
    uint32_t result = 1, b = (uint32_t)base;
    for (uint32_t e = (uint32_t)exp; e != 0; e >>= 1) {
        if (e & 1) {
            result *= b;
        }
        b *= b;
    }
    return (int32_t)result;
}

// True division and arctan2 have no case here because op_dtype gives them a float result, which
// sends them to float_kernel.
void int_kernel(kt_binary_op_t op, const int32_t *a, const int32_t *b, int32_t *r, size_t n) {
    switch ((int)op) {
        // Add, subtract and multiply go through uint32_t because signed overflow is undefined in
        // C++; unsigned arithmetic wraps.
        case KT_BINARY_OP_ADD:
            for (size_t i = 0; i < n; ++i) r[i] = (int32_t)((uint32_t)a[i] + (uint32_t)b[i]);
            break;
        case KT_BINARY_OP_SUBTRACT:
            for (size_t i = 0; i < n; ++i) r[i] = (int32_t)((uint32_t)a[i] - (uint32_t)b[i]);
            break;
        case KT_BINARY_OP_MULTIPLY:
            for (size_t i = 0; i < n; ++i) r[i] = (int32_t)((uint32_t)a[i] * (uint32_t)b[i]);
            break;
        case KT_BINARY_OP_FLOOR_DIVIDE:
            for (size_t i = 0; i < n; ++i) r[i] = int_floor_divide(a[i], b[i]);
            break;
        case KT_BINARY_OP_MODULO:
            for (size_t i = 0; i < n; ++i) r[i] = int_modulo(a[i], b[i]);
            break;
        case KT_BINARY_OP_POWER:
            for (size_t i = 0; i < n; ++i) r[i] = int_power(a[i], b[i]);
            break;
        case KT_BINARY_OP_AND:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] & b[i];
            break;
        case KT_BINARY_OP_OR:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] | b[i];
            break;
        case KT_BINARY_OP_XOR:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] ^ b[i];
            break;
        // C++ leaves a shift by a negative count or by 32 and more undefined, so those counts are
        // answered directly with 0.
        case KT_BINARY_OP_LSHIFT:
            for (size_t i = 0; i < n; ++i) r[i] = b[i] < 0 || b[i] > 31 ? 0 : (int32_t)((uint32_t)a[i] << b[i]);
            break;
        // Counts above 31 are held at 31, which leaves only the sign: 8 >> 40 gives 0 and -8 >> 40
        // gives -1. A negative count gives 0.
        case KT_BINARY_OP_RSHIFT:
            for (size_t i = 0; i < n; ++i) r[i] = b[i] < 0 ? 0 : a[i] >> (b[i] > 31 ? 31 : b[i]);
            break;
        case ULAB_OP_MAXIMUM:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] >= b[i] ? a[i] : b[i];
            break;
        default:
            for (size_t i = 0; i < n; ++i) r[i] = a[i] <= b[i] ? a[i] : b[i];
            break;
    }
}

// ---- Rows ----------------------------------------------------------------------------------------

struct binop_ctx_t {
    // What stays the same for every row of one operation; ulab_elementwise fills it once and
    // binop_row reads it.
    kt_binary_op_t op;
    uint8_t type_a, type_b, type_out;
    // The type the values are computed in, which is neither operand's storage type as such nor
    // always the output's: comparing a float array with an int8 one works in float and stores
    // truth values.
    bool work_float; // else int32
    bool compare;
};

// True when a row can be used as a plain float array without conversion: packed (stride in bytes,
// so 4) and aligned for float access. A stride of 0, as for a value repeated along the row, fails
// the test and goes through the buffer.
bool direct_float(uint8_t dtype, const uint8_t *p, int32_t stride) {
    return dtype == ULAB_FLOAT && stride == 4 && ((uintptr_t)p & 3) == 0;
}

// Handles one row of n elements. p and stride are in the order in which ulab_elementwise adds the
// arrays to the walk: output, left, right. Each pass loads up to CHUNK values from both sides,
// runs a kernel and stores the result, so 150 elements take passes of 64, 64 and 22.
void binop_row(void *ctx_in, uint8_t *const *p, const int32_t *stride, size_t n) {
    const binop_ctx_t *ctx = (const binop_ctx_t *)ctx_in;
    uint8_t *out = p[0];
    const uint8_t *pa = p[1], *pb = p[2];
    union chunk_t {
        float f[CHUNK];
        int32_t i[CHUNK];
    } ba, bb, br;
    while (n > 0) {
        size_t m = n < CHUNK ? n : CHUNK;
        if (ctx->work_float) {
            // fa and fb point at the stack buffers by default and are redirected to the array
            // itself when no conversion is needed.
            const float *fa = ba.f, *fb = bb.f;
            if (direct_float(ctx->type_a, pa, stride[1])) {
                fa = (const float *)(const void *)pa;
            } else {
                ulab_row_to_float(ctx->type_a, pa, stride[1], m, ba.f);
            }
            if (direct_float(ctx->type_b, pb, stride[2])) {
                fb = (const float *)(const void *)pb;
            } else {
                ulab_row_to_float(ctx->type_b, pb, stride[2], m, bb.f);
            }
            if (ctx->compare) {
                compare_kernel(ctx->op, fa, fb, br.i, m);
                ulab_row_from_int(ctx->type_out, out, stride[0], m, br.i);
            } else if (direct_float(ctx->type_out, out, stride[0])) {
                float_kernel(ctx->op, fa, fb, (float *)(void *)out, m);
            } else {
                float_kernel(ctx->op, fa, fb, br.f, m);
                ulab_row_from_float(ctx->type_out, out, stride[0], m, br.f);
            }
        } else {
            ulab_row_to_int(ctx->type_a, pa, stride[1], m, ba.i);
            ulab_row_to_int(ctx->type_b, pb, stride[2], m, bb.i);
            if (ctx->compare) {
                compare_kernel(ctx->op, ba.i, bb.i, br.i, m);
            } else {
                int_kernel(ctx->op, ba.i, bb.i, br.i, m);
            }
            ulab_row_from_int(ctx->type_out, out, stride[0], m, br.i);
        }
        // Strides are signed byte steps, so a reversed view walks backwards; the 64-bit product
        // keeps the step from overflowing int32_t.
        pa += (int64_t)stride[1] * (int64_t)m;
        pb += (int64_t)stride[2] * (int64_t)m;
        out += (int64_t)stride[0] * (int64_t)m;
        n -= m;
    }
}

// ---- Operands --------------------------------------------------------------------------------------

// A Python number as an array of no axes, on the caller's stack.
struct scalar_operand_t {
    ulab_ndarray_t array;
    uint8_t item[4];
};

// Only exact ints count, next to floats and the two bool constants; an instance of a class derived
// from int is not taken as a number.
bool is_number(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_float(o) || o == kt_const_true || o == kt_const_false ||
           kt_obj_is_exact_type(o, &kt_type_int);
}

// The array an operand stands for, or null when numpy would not take it; *scalar is set when
// it takes part in promotion by its value (a number or an array of no axes).
const ulab_ndarray_t *operand(kt_obj_t o, scalar_operand_t *buf, kt_obj_t *scalar) {
    *scalar = KT_OBJ_NULL;
    // The array is used as it is, without a copy. One of no axes also reports its value, so that
    // it promotes like a plain number.
    if (ulab_is_ndarray(o)) {
        const ulab_ndarray_t *a = ulab_nd(o);
        if (a->ndim == 0) {
            *scalar = ulab_item_get(a->dtype, ulab_data(a, false));
        }
        return a;
    }
    if (is_number(o)) {
        uint8_t dtype = ulab_scalar_dtype(o, ULAB_UINT8);
        // Clearing the header leaves ndim at 0 and no owner of the data. The returned pointer
        // refers into *buf, so buf has to live as long as the operand is in use; ulab_elementwise
        // keeps both buffers in its own frame.
        std::memset(buf, 0, sizeof(*buf));
        buf->array.base.type = &ulab_ndarray_type;
        buf->array.dtype = dtype;
        buf->array.itemsize = (uint8_t)ulab_dtype_size(dtype);
        buf->array.len = 1;
        buf->array.storage = buf->item;
        if (dtype == ULAB_FLOAT) {
            ulab_store_float(dtype, buf->item, kt_obj_get_float(o));
        } else {
            ulab_store_int(dtype, buf->item, kt_obj_get_int(o));
        }
        *scalar = o;
        return &buf->array;
    }
    // Lists and tuples become a new array and *scalar stays null, so they promote by element type
    // and not by value.
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (t == &kt_type_list || t == &kt_type_tuple) {
        return ulab_from_obj(o);
    }
    return nullptr;
}

uint8_t result_dtype(const ulab_ndarray_t *a, kt_obj_t sa, const ulab_ndarray_t *b, kt_obj_t sb) {
    // A number among arrays takes part by its value's smallest type.
    if (sa != KT_OBJ_NULL && sb == KT_OBJ_NULL) {
        return ulab_promote(b->dtype, ulab_scalar_dtype(sa, b->dtype));
    }
    if (sb != KT_OBJ_NULL && sa == KT_OBJ_NULL) {
        return ulab_promote(a->dtype, ulab_scalar_dtype(sb, a->dtype));
    }
    // Two arrays, or two values without axes, promote by their types alike; the value rule needs
    // exactly one scalar side.
    return ulab_promote(a->dtype, b->dtype);
}

[[noreturn]] void raise_unsupported_types(kt_binary_op_t op) {
    const char *name = op == KT_BINARY_OP_AND    ? "bitwise_and"
                       : op == KT_BINARY_OP_OR   ? "bitwise_or"
                       : op == KT_BINARY_OP_XOR  ? "bitwise_xor"
                       : op == KT_BINARY_OP_LSHIFT ? "left_shift"
                       : op == KT_BINARY_OP_RSHIFT ? "right_shift"
                                                   : "the operation";
    kt_raise_TypeError_varg(KT_ERROR_TEXT("ufunc '%s' not supported for the input types"), name);
}

// The type of op's result for operands that promote to common.
uint8_t op_dtype(kt_binary_op_t op, uint8_t common) {
    // The order of the tests matters: comparisons are settled before the float check, and true
    // division before the truth-value rules, so True / True gives a float and does not end up in
    // int8.
    switch (class_of(op)) {
        case CLASS_COMPARE: return ULAB_BOOL;
        case CLASS_BITWISE:
            if (common == ULAB_FLOAT) {
                raise_unsupported_types(op);
            }
            // A shifted truth value needs more than 0 and 1: True << 1 is 2.
            if (common == ULAB_BOOL && (op == KT_BINARY_OP_LSHIFT || op == KT_BINARY_OP_RSHIFT)) {
                return ULAB_INT8;
            }
            return common;
        default: break;
    }
    if (op == KT_BINARY_OP_TRUE_DIVIDE || op == ULAB_OP_ARCTAN2) {
        return ULAB_FLOAT;
    }
    if (common == ULAB_BOOL) {
        if (op == KT_BINARY_OP_SUBTRACT) {
            kt_raise_TypeError(KT_ERROR_TEXT("numpy boolean subtract, the `-` operator, is not supported, use the "
                                             "bitwise_xor, the `^` operator, or the logical_xor function instead."));
        }
        // Sums and products of truth values stay truth values; the rest count in int8.
        bool keeps_bool = op == KT_BINARY_OP_ADD || op == KT_BINARY_OP_MULTIPLY || op == ULAB_OP_MAXIMUM ||
                          op == ULAB_OP_MINIMUM;
        return keeps_bool ? ULAB_BOOL : ULAB_INT8;
    }
    return common;
}

} // namespace

// The common path of the binary operators: turn both sides into arrays, pick the result type,
// broadcast the shapes, then walk the rows with binop_row. With out null a new array receives the
// result; otherwise out does, and it must already fit. Returns KT_OBJ_NULL when either side is
// something operand does not take, and raises for operands that are taken but don't suit the
// operator.
kt_obj_t ulab_elementwise(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs, ulab_ndarray_t *out) {
    scalar_operand_t sbuf_a, sbuf_b;
    kt_obj_t sa, sb;
    const ulab_ndarray_t *a = operand(lhs, &sbuf_a, &sa);
    const ulab_ndarray_t *b = operand(rhs, &sbuf_b, &sb);
    if (a == nullptr || b == nullptr) {
        return KT_OBJ_NULL;
    }
    uint8_t common = result_dtype(a, sa, b, sb);
    uint8_t dtype = op_dtype(op, common);
    size_t shape[ULAB_MAX_DIMS];
    uint8_t ndim = ulab_broadcast_shape(a, b, shape);
    if (out != nullptr) {
        // The output can't grow, so broadcasting may stretch the right side but not out: an array
        // of shape (3,) += one of shape (2, 3) broadcasts to (2, 3) and raises.
        bool same = ndim == out->ndim;
        for (uint8_t i = 0; same && i < ndim; ++i) {
            same = shape[i] == out->shape[i];
        }
        if (!same) {
            ulab_shape_text_t to, tb;
            kt_raise_ValueError_varg(KT_ERROR_TEXT("non-broadcastable output operand with shape %s doesn't match "
                                                   "the broadcast shape %s"),
                                     ulab_shape_text(&to, out->ndim, out->shape), ulab_shape_text(&tb, ndim, shape));
        }
        // The result type is checked against out before anything is written, so a refused cast
        // leaves the array as it was.
        if (!ulab_can_cast_same_kind(dtype, out->dtype)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("Cannot cast ufunc output from dtype('%s') to dtype('%s') with "
                                                  "casting rule 'same_kind'"),
                                    ulab_dtype_name(dtype), ulab_dtype_name(out->dtype));
        }
        // An operand that overlaps the output in another layout is read in full first.
        if (b->root != KT_OBJ_NULL && b != out && (b->root == out->root || b->root == KT_OBJ_FROM_PTR(out))) {
            // With a = [1, 2, 3], a[1:] += a[:-1] must make the tail [3, 5]; reading the right
            // side while writing could add the new 3 to 3 and give 6. The very same array on both
            // sides needs no copy, since each element is read before it is written.
            b = ulab_contiguous(b, b->dtype, true);
        }
    } else {
        out = ulab_new(dtype, ndim, shape);
    }
    // A shape with a zero in it has nothing to compute; the empty array is returned with its type
    // and shape set.
    if (out->len != 0) {
        int32_t sa_strides[ULAB_MAX_DIMS], sb_strides[ULAB_MAX_DIMS];
        ulab_broadcast_strides(a, ndim, shape, sa_strides);
        ulab_broadcast_strides(b, ndim, shape, sb_strides);
        ulab_walk_t w;
        ulab_walk_init(&w, ndim, shape);
        // The order of these three calls fixes p[0], p[1] and p[2] in binop_row: output, left,
        // right.
        ulab_walk_add(&w, ulab_data(out, true), out->strides);
        ulab_walk_add(&w, ulab_data(a, false), sa_strides);
        ulab_walk_add(&w, ulab_data(b, false), sb_strides);
        bool compare = class_of(op) == CLASS_COMPARE;
        // A comparison's own result type is bool and says nothing about the operands, so its
        // working type comes from common. The others work in the result type, which is how int /
        // int comes to be computed in float.
        binop_ctx_t ctx = {op, a->dtype, b->dtype, out->dtype,
                           compare ? common == ULAB_FLOAT : dtype == ULAB_FLOAT, compare};
        ulab_walk_run(&w, binop_row, &ctx);
    }
    return ulab_result(out);
}

// For use where no other operand handler is left to try: the null that ulab_elementwise returns
// becomes a TypeError.
kt_obj_t ulab_binary(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_t r = ulab_elementwise(op, lhs, rhs, nullptr);
    if (r == KT_OBJ_NULL) {
        kt_raise_TypeError(KT_ERROR_TEXT("unsupported operand types"));
    }
    return r;
}

kt_obj_t ulab_ndarray_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER) {
        // Maps the operator by its distance from the start of its block, so the in-place, plain
        // and reverse blocks of the enum must list their operators in the same order.
        kt_binary_op_t plain = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
        if (plain == KT_BINARY_OP_MAT_MULTIPLY) {
            return KT_OBJ_NULL;
        }
        ulab_ndarray_t *a = ulab_nd(lhs);
        // The left array is operand and output at once. lhs itself is returned, so the name stays
        // bound to the same object and other views of its data see the change.
        if (ulab_elementwise(plain, lhs, rhs, a) == KT_OBJ_NULL) {
            return KT_OBJ_NULL;
        }
        return lhs;
    }
    if (op >= KT_BINARY_OP_REVERSE_OR && op <= KT_BINARY_OP_REVERSE_POWER) {
        // In the reverse forms the array is lhs though it stood on the right: 10 - a arrives with
        // lhs = a and rhs = 10. The operands are therefore swapped back before computing.
        kt_binary_op_t plain = (kt_binary_op_t)(op - (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR));
        if (plain == KT_BINARY_OP_MAT_MULTIPLY) {
            return ulab_dot(rhs, lhs);
        }
        return ulab_elementwise(plain, rhs, lhs, nullptr);
    }
    switch (op) {
        case KT_BINARY_OP_MAT_MULTIPLY: return ulab_dot(lhs, rhs);
        case KT_BINARY_OP_CONTAINS: {
            // Membership is an elementwise == followed by a test for any true element. A value
            // that can't be compared is simply not contained.
            kt_obj_t eq = ulab_elementwise(KT_BINARY_OP_EQUAL, lhs, rhs, nullptr);
            return eq == KT_OBJ_NULL ? kt_const_false : kt_obj_new_bool(ulab_any_true(eq));
        }
        case KT_BINARY_OP_DIVMOD: {
            // Quotient and remainder are two separate passes. Only the first needs the null check,
            // because acceptance depends on the operands and both passes get the same ones.
            kt_obj_t items[2] = {ulab_elementwise(KT_BINARY_OP_FLOOR_DIVIDE, lhs, rhs, nullptr), KT_OBJ_NULL};
            if (items[0] == KT_OBJ_NULL) {
                return KT_OBJ_NULL;
            }
            items[1] = ulab_elementwise(KT_BINARY_OP_MODULO, lhs, rhs, nullptr);
            return kt_obj_new_tuple(2, items);
        }
        case KT_BINARY_OP_IN:
        case KT_BINARY_OP_IS:
        case KT_BINARY_OP_EXCEPTION_MATCH:
        case KT_BINARY_OP_NOT_IN:
        case KT_BINARY_OP_IS_NOT: return KT_OBJ_NULL;
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_NOT_EQUAL: {
            kt_obj_t r = ulab_elementwise(op, lhs, rhs, nullptr);
            if (r != KT_OBJ_NULL) {
                return r;
            }
            // Nothing equals an element of another kind (None, a string): every element differs.
            const ulab_ndarray_t *a = ulab_nd(lhs);
            ulab_ndarray_t *out = ulab_new(ULAB_BOOL, a->ndim, a->shape);
            // The comparison supplies the fill byte: 1 for != and 0 for ==, one byte per element.
            std::memset(out->storage, op == KT_BINARY_OP_NOT_EQUAL, out->len);
            return ulab_result(out);
        }
        default: return ulab_elementwise(op, lhs, rhs, nullptr);
    }
}

// ---- Unary operators ----------------------------------------------------------------------------------

namespace {

struct unary_ctx_t {
    kt_unary_op_t op;
    uint8_t type_in, type_out;
};

// The unary counterpart of binop_row, with p[0] the output and p[1] the input. One buffer serves
// both: values are loaded, changed in place and stored, so there is no direct path for packed
// floats.
void unary_row(void *ctx_in, uint8_t *const *p, const int32_t *stride, size_t n) {
    const unary_ctx_t *ctx = (const unary_ctx_t *)ctx_in;
    uint8_t *out = p[0];
    const uint8_t *in = p[1];
    union {
        float f[CHUNK];
        int32_t i[CHUNK];
    } buf;
    while (n > 0) {
        size_t m = n < CHUNK ? n : CHUNK;
        if (ctx->type_in == ULAB_FLOAT) {
            ulab_row_to_float(ctx->type_in, in, stride[1], m, buf.f);
            for (size_t i = 0; i < m; ++i) {
                buf.f[i] = ctx->op == KT_UNARY_OP_NEGATIVE ? -buf.f[i] : ctx->op == KT_UNARY_OP_ABS ? std::fabs(buf.f[i])
                                                                                                    : buf.f[i];
            }
            ulab_row_from_float(ctx->type_out, out, stride[0], m, buf.f);
        } else {
            ulab_row_to_int(ctx->type_in, in, stride[1], m, buf.i);
            bool is_bool = ctx->type_in == ULAB_BOOL;
            for (size_t i = 0; i < m; ++i) {
                int32_t v = buf.i[i];
                switch (ctx->op) {
                    // Negating through unsigned makes the lowest int32 value wrap to itself
                    // instead of overflowing; the absolute value below does the same.
                    case KT_UNARY_OP_NEGATIVE: v = (int32_t)(0u - (uint32_t)v); break;
                    case KT_UNARY_OP_ABS: v = v < 0 ? (int32_t)(0u - (uint32_t)v) : v; break;
                    // Truth values need a logical not: ~1 is -2, which would still count as true.
                    case KT_UNARY_OP_INVERT: v = is_bool ? !v : ~v; break;
                    default: break;
                }
                buf.i[i] = v;
            }
            ulab_row_from_int(ctx->type_out, out, stride[0], m, buf.i);
        }
        in += (int64_t)stride[1] * (int64_t)m;
        out += (int64_t)stride[0] * (int64_t)m;
        n -= m;
    }
}

// Both refusals come before the allocation. The result keeps the input's type, so the absolute
// value of a bool array is again a bool array.
kt_obj_t elementwise_unary(kt_unary_op_t op, const ulab_ndarray_t *a) {
    if (op == KT_UNARY_OP_NEGATIVE && a->dtype == ULAB_BOOL) {
        kt_raise_TypeError(KT_ERROR_TEXT("The numpy boolean negative, the `-` operator, is not supported, use the "
                                         "`~` operator or the logical_not function instead."));
    }
    if (op == KT_UNARY_OP_INVERT && a->dtype == ULAB_FLOAT) {
        kt_raise_TypeError(KT_ERROR_TEXT("ufunc 'invert' not supported for the input types"));
    }
    ulab_ndarray_t *out = ulab_new_like(a, a->dtype);
    ulab_walk_t w;
    ulab_walk_init(&w, a->ndim, a->shape);
    ulab_walk_add(&w, out->storage, out->strides);
    ulab_walk_add(&w, ulab_data(a, false), a->strides);
    unary_ctx_t ctx = {op, a->dtype, out->dtype};
    ulab_walk_run(&w, unary_row, &ctx);
    return ulab_result(out);
}

// A Python number from an array of one element (int(a), float(a)).
kt_obj_t single_value(const ulab_ndarray_t *a) {
    // The element count decides, not the number of axes: an array of shape (1, 1) converts too,
    // while an empty one raises.
    if (a->len != 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("only length-1 arrays can be converted to Python scalars"));
    }
    return ulab_item_get(a->dtype, ulab_data(a, false));
}

} // namespace

bool ulab_truth(const ulab_ndarray_t *a) {
    if (a->len > 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("The truth value of an array with more than one element is ambiguous. "
                                          "Use a.any() or a.all()"));
    }
    // An empty array is false. A single element is true unless it equals zero, so NaN is true.
    return a->len == 1 && ulab_load_float(a->dtype, ulab_data(a, false)) != 0.0f;
}

kt_obj_t ulab_ndarray_unary_op(kt_unary_op_t op, kt_obj_t self) {
    const ulab_ndarray_t *a = ulab_nd(self);
    switch (op) {
        case KT_UNARY_OP_BOOL: return kt_obj_new_bool(ulab_truth(a));
        case KT_UNARY_OP_LEN:
            if (a->ndim == 0) {
                kt_raise_TypeError(KT_ERROR_TEXT("len() of unsized object"));
            }
            // The length of the first axis, not the element count: 2 for shape (2, 3). An array
            // without axes has no such entry, hence the check above.
            return kt_obj_new_int_from_uint((kt_uint_t)a->shape[0]);
        case KT_UNARY_OP_POSITIVE: return KT_OBJ_FROM_PTR(ulab_contiguous(a, a->dtype, true));
        case KT_UNARY_OP_NEGATIVE:
        case KT_UNARY_OP_ABS:
        case KT_UNARY_OP_INVERT: return elementwise_unary(op, a);
        case KT_UNARY_OP_INT_MAYBE: {
            kt_obj_t v = single_value(a);
            // A float element still has to be turned into an int; other elements are returned as
            // single_value gave them.
            return kt_obj_is_float(v) ? kt_obj_new_int_from_float(kt_obj_float_get(v)) : v;
        }
        case KT_UNARY_OP_FLOAT_MAYBE: return kt_obj_new_float(kt_obj_get_float(single_value(a)));
        default: return KT_OBJ_NULL;
    }
}
