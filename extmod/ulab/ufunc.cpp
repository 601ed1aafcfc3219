// Universal functions: the elementwise mathematical functions (on arrays, numbers and
// sequences; a number gives a number), around, arctan2 and vectorize.

#include <cmath>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/ndarray.h"
#include "py/argcheck.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/runtime.h"

namespace {

// Applies float functions to numbers, lists, tuples and arrays. Most functions here are a float
// wrapper exported by macro through ulab_apply_float, which computes a number directly and hands
// the rest to ulab_map_float. That walks the input beside a new float array, and map_row converts
// each row through a stack buffer of CHUNK floats, so no converted copy of the whole input is
// needed. around uses the same path but passes its scale in round_scale, which has to be set
// before the call. arctan2, absolute and vectorize have routes of their own.
constexpr size_t CHUNK = 64;

struct map_ctx_t {
    float (*f)(float);
    // The element type of the input; the output is float whatever this is.
    uint8_t type_in;
};

// Index 0 of p and stride is the output and 1 the input, in the order ulab_map_float adds them to
// the walk.
void map_row(void *ctx_in, uint8_t *const *p, const int32_t *stride, size_t n) {
    const map_ctx_t *ctx = (const map_ctx_t *)ctx_in;
    float *out = (float *)(void *)p[0]; // a new float array: aligned, contiguous along the row
    const uint8_t *in = p[1];
    float buf[CHUNK];
    while (n > 0) {
        // A row of 150 elements is handled as 64, 64 and 22.
        size_t m = n < CHUNK ? n : CHUNK;
        ulab_row_to_float(ctx->type_in, in, stride[1], m, buf);
        for (size_t i = 0; i < m; ++i) {
            out[i] = ctx->f(buf[i]);
        }
        in += (int64_t)stride[1] * (int64_t)m;
        out += m;
        n -= m;
    }
}

} // namespace

ulab_ndarray_t *ulab_map_float(const ulab_ndarray_t *a, float (*f)(float)) {
    ulab_ndarray_t *out = ulab_new_like(a, ULAB_FLOAT);
    ulab_walk_t w;
    ulab_walk_init(&w, a->ndim, a->shape);
    // The output must be added first, because map_row writes through p[0].
    ulab_walk_add(&w, out->storage, out->strides);
    ulab_walk_add(&w, ulab_data(a, false), a->strides);
    map_ctx_t ctx = {f, a->dtype};
    ulab_walk_run(&w, map_row, &ctx);
    return out;
}

kt_obj_t ulab_apply_float(kt_obj_t x, float (*f)(float)) {
    // Anything that is not an array, a list or a tuple is read as a number, and the result is a
    // Python float instead of an array.
    if (!ulab_is_ndarray(x) && !kt_obj_is_exact_type(x, &kt_type_list) && !kt_obj_is_exact_type(x, &kt_type_tuple)) {
        return kt_obj_new_float(f(kt_obj_get_float(x)));
    }
    return ulab_result(ulab_map_float(ulab_from_obj(x), f));
}

namespace {

// The wrappers select the float overload of each library function and give it a plain address. The
// f_ prefix is fixed, since ULAB_EXPORT_UFUNC builds that name.
float f_sin(float x) { return std::sin(x); }
float f_cos(float x) { return std::cos(x); }
float f_tan(float x) { return std::tan(x); }
float f_arcsin(float x) { return std::asin(x); }
float f_arccos(float x) { return std::acos(x); }
float f_arctan(float x) { return std::atan(x); }
float f_sinh(float x) { return std::sinh(x); }
float f_cosh(float x) { return std::cosh(x); }
float f_tanh(float x) { return std::tanh(x); }
float f_arcsinh(float x) { return std::asinh(x); }
float f_arccosh(float x) { return std::acosh(x); }
float f_arctanh(float x) { return std::atanh(x); }
float f_exp(float x) { return std::exp(x); }
float f_expm1(float x) { return std::expm1(x); }
float f_log(float x) { return std::log(x); }
float f_log10(float x) { return std::log10(x); }
float f_log2(float x) { return std::log2(x); }
float f_log1p(float x) { return std::log1p(x); }
float f_sqrt(float x) { return std::sqrt(x); }
float f_floor(float x) { return std::floor(x); }
float f_ceil(float x) { return std::ceil(x); }
float f_trunc(float x) { return std::trunc(x); }
float f_degrees(float x) { return x * (180.0f / 3.14159265358979f); }
float f_radians(float x) { return x * (3.14159265358979f / 180.0f); }

} // namespace

// Each function object is named in functions.h, which lists them for the module table.
#define ULAB_EXPORT_UFUNC(name)                                               \
    namespace {                                                               \
    kt_obj_t ufunc_##name(kt_obj_t x) { return ulab_apply_float(x, f_##name); }          \
    }                                                                         \
    KT_DEFINE_CONST_FUN_OBJ_1(ulab_##name##_obj, ufunc_##name)

// Expands to the function ufunc_sin, which applies f_sin, and the object ulab_sin_obj. A new
// function needs an f_ wrapper above as well as a line here.
ULAB_EXPORT_UFUNC(sin);
ULAB_EXPORT_UFUNC(cos);
ULAB_EXPORT_UFUNC(tan);
ULAB_EXPORT_UFUNC(arcsin);
ULAB_EXPORT_UFUNC(arccos);
ULAB_EXPORT_UFUNC(arctan);
ULAB_EXPORT_UFUNC(sinh);
ULAB_EXPORT_UFUNC(cosh);
ULAB_EXPORT_UFUNC(tanh);
ULAB_EXPORT_UFUNC(arcsinh);
ULAB_EXPORT_UFUNC(arccosh);
ULAB_EXPORT_UFUNC(arctanh);
ULAB_EXPORT_UFUNC(exp);
ULAB_EXPORT_UFUNC(expm1);
ULAB_EXPORT_UFUNC(log);
ULAB_EXPORT_UFUNC(log10);
ULAB_EXPORT_UFUNC(log2);
ULAB_EXPORT_UFUNC(log1p);
ULAB_EXPORT_UFUNC(sqrt);
ULAB_EXPORT_UFUNC(floor);
ULAB_EXPORT_UFUNC(ceil);
ULAB_EXPORT_UFUNC(trunc);
ULAB_EXPORT_UFUNC(degrees);
ULAB_EXPORT_UFUNC(radians);

namespace {

// around: half-way values go to the even neighbour, as numpy rounds.
float round_scale = 1.0f;
// ulab_apply_float passes nothing but the element, so the scale comes from round_scale. With one
// decimal the scale is 10, and 0.25 becomes 2.5, then 2, then 0.2.
float f_around(float x) { return std::nearbyint(x * round_scale) / round_scale; }
// For negative decimals the scale divides first: with -2 it is 100, and 1250 becomes 12.5, then
// 12, then 1200.
float f_around_negative(float x) { return std::nearbyint(x / round_scale) * round_scale; }

kt_obj_t ulab_around(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_decimals, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    kt_int_t decimals = v[1].u_int;
    kt_obj_t x = v[0].u_obj;
    // Still returns a new array, so the caller can change the result without changing the input.
    if (ulab_is_ndarray(x) && ulab_nd(x)->dtype != ULAB_FLOAT && decimals >= 0) {
        const ulab_ndarray_t *a = ulab_nd(x);
        return KT_OBJ_FROM_PTR(ulab_contiguous(a, a->dtype, true)); // integers are already round
    }
    kt_int_t k = decimals < 0 ? -decimals : decimals;
    // The exponent stops at 38 because 10^39 no longer fits a float. This has to be set before
    // ulab_apply_float runs.
    round_scale = std::pow(10.0f, (float)(k > 38 ? 38 : k));
    kt_obj_t r = ulab_apply_float(x, decimals >= 0 ? f_around : f_around_negative);
    // An integer array gets here only with negative decimals. It was rounded as floats and is
    // converted back to its own type: 15 and 25 with -1 both give 20.
    if (ulab_is_ndarray(x) && ulab_nd(x)->dtype != ULAB_FLOAT && ulab_is_ndarray(r)) {
        return KT_OBJ_FROM_PTR(ulab_contiguous(ulab_nd(r), ulab_nd(x)->dtype, false)); // integers stay integers
    }
    return r;
}

kt_obj_t ulab_arctan2(kt_obj_t y, kt_obj_t x) {
    // One array or list among the two operands is enough to send both to ulab_binary.
    if (!ulab_is_ndarray(y) && !ulab_is_ndarray(x) && !kt_obj_is_exact_type(y, &kt_type_list) &&
        !kt_obj_is_exact_type(x, &kt_type_list)) {
        return kt_obj_new_float(std::atan2(kt_obj_get_float(y), kt_obj_get_float(x)));
    }
    return ulab_binary(ULAB_OP_ARCTAN2, y, x);
}

// ---- vectorize -------------------------------------------------------------------------------------------

struct vectorized_t {
    kt_obj_base_t base;
    kt_obj_t fun;
    // The element type that the results are stored in, whatever type the input has.
    uint8_t dtype;
};

kt_obj_t vectorized_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // Takes exactly one positional argument and no keywords.
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    const vectorized_t *self = (const vectorized_t *)KT_OBJ_TO_PTR(self_in);
    if (!ulab_is_ndarray(args[0]) && !kt_obj_is_exact_type(args[0], &kt_type_list) &&
        !kt_obj_is_exact_type(args[0], &kt_type_tuple)) {
        // The result passes through one element of dtype and back, so a single number is converted
        // just as an array element would be.
        uint8_t item[4] = {0, 0, 0, 0};
        ulab_item_set(self->dtype, item, kt_call_function_1(self->fun, args[0]));
        return ulab_item_get(self->dtype, item);
    }
    const ulab_ndarray_t *a = ulab_from_obj(args[0]);
    // Lays the elements out one after another in C order, so that i * itemsize finds element i
    // even when a is a strided view.
    ulab_ndarray_t *flat = ulab_contiguous(a, a->dtype, false);
    ulab_ndarray_t *out = ulab_new_like(a, self->dtype);
    const uint8_t *in = ulab_data(flat, false);
    for (size_t i = 0; i < a->len; ++i) {
        // The function is called once per element and receives a Python object of the input's
        // element type. An exception from it ends the call, and no partial result is returned.
        kt_obj_t r = kt_call_function_1(self->fun, ulab_item_get(a->dtype, in + i * a->itemsize));
        in = ulab_data(flat, false); // the function may have resized a foreign buffer
        ulab_item_set(out->dtype, out->storage + i * out->itemsize, r);
    }
    return ulab_result(out);
}

} // namespace

// The call slot makes an instance callable like a function, which is how the object returned by
// vectorize is used.
KT_DEFINE_CONST_OBJ_TYPE(ulab_vectorize_type, KT_QSTR_vectorize, KT_TYPE_FLAG_NONE, call, vectorized_call);

namespace {

kt_obj_t ulab_vectorize(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_pyfunc, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_otypes, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    if (!kt_obj_is_callable(v[0].u_obj)) {
        kt_raise_TypeError(KT_ERROR_TEXT("first argument must be callable"));
    }
    vectorized_t *f = kt_obj_malloc(vectorized_t, &ulab_vectorize_type);
    f->fun = v[0].u_obj;
    // Leaving otypes out and passing None mean the same thing: float results.
    kt_obj_t otypes = v[1].u_obj == KT_OBJ_NULL ? kt_const_none : v[1].u_obj;
    if (kt_obj_is_exact_type(otypes, &kt_type_list) || kt_obj_is_exact_type(otypes, &kt_type_tuple)) {
        size_t n;
        kt_obj_t *items;
        kt_obj_get_array(otypes, &n, &items);
        // A list or tuple of any length other than one falls back to None, and so to float.
        otypes = n == 1 ? items[0] : kt_const_none; // one output: its type
    }
    f->dtype = otypes == kt_const_none ? (uint8_t)ULAB_FLOAT : ulab_dtype_from_obj(otypes);
    return KT_OBJ_FROM_PTR(f);
}

} // namespace

namespace {

// abs on arrays, numbers and sequences (as an array).
kt_obj_t ulab_absolute(kt_obj_t x) {
    // Lists and tuples have no abs of their own, so they become arrays first. Arrays and numbers
    // go to the operator as they are.
    if (kt_obj_is_exact_type(x, &kt_type_list) || kt_obj_is_exact_type(x, &kt_type_tuple)) {
        x = KT_OBJ_FROM_PTR(ulab_from_obj(x));
    }
    return kt_unary_op(KT_UNARY_OP_ABS, x);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(ulab_absolute_obj, ulab_absolute);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_around_obj, 1, ulab_around);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_arctan2_obj, ulab_arctan2);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_vectorize_obj, 1, ulab_vectorize);
