// Functions that make arrays: zeros, ones, full, empty, the *_like forms, eye, arange,
// linspace, logspace, frombuffer, concatenate, diag and asarray.

#include <cmath>
#include <cstring>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/ndarray.h"
#include "py/argcheck.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Builds arrays for the calls registered at the bottom. An entry point has kt_arg_parse_all sort
// its arguments into a value array that follows the order of a table, settles a type and shape,
// allocates, then stores or copies the elements. dtype_arg serves the optional type argument: a
// missing one and None both mean the default its caller passes. The plain and the like forms go
// through the helpers filled and like, where a null fill value leaves the storage as allocated,
// while linspace and logspace both start from spaced. No state is kept between calls.
uint8_t dtype_arg(kt_obj_t o, uint8_t dflt) {
    return o == KT_OBJ_NULL || o == kt_const_none ? dflt : ulab_dtype_from_obj(o);
}

// ulab_shape_from_obj writes the sizes into the local buffer and returns how many dimensions it
// found, so the buffer must have room for ULAB_MAX_DIMS entries.
ulab_ndarray_t *new_of_shape(kt_obj_t shape_obj, uint8_t dtype) {
    size_t shape[ULAB_MAX_DIMS];
    uint8_t ndim = ulab_shape_from_obj(shape_obj, shape);
    return ulab_new(dtype, ndim, shape);
}

// The type a fill value gives an array when none is asked: bool for a bool, else float.
uint8_t dtype_of_value(kt_obj_t v) { return v == kt_const_true || v == kt_const_false ? ULAB_BOOL : ULAB_FLOAT; }

// These index the parsed values in filled, so they must keep the same order as the entries of
// shape_dtype_args.
enum { ARG_shape, ARG_dtype };
constinit const kt_arg_t shape_dtype_args[] = {
    {KT_QSTR_shape, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
};

// Shared body of zeros, ones and empty. The type defaults to float whatever the fill value is,
// unlike ulab_full, which looks at the value.
kt_obj_t filled(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, kt_obj_t value) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, shape_dtype_args, v);
    ulab_ndarray_t *a = new_of_shape(v[ARG_shape].u_obj, dtype_arg(v[ARG_dtype].u_obj, ULAB_FLOAT));
    // With a null value nothing is written, so zeros depends on ulab_new handing back cleared
    // storage.
    if (value != KT_OBJ_NULL) {
        ulab_fill(a, value);
    }
    return KT_OBJ_FROM_PTR(a);
}

kt_obj_t ulab_zeros(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) { return filled(n_args, pos, kw, KT_OBJ_NULL); }
kt_obj_t ulab_ones(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    return filled(n_args, pos, kw, kt_obj_new_small_int(1));
}

// Without a dtype the fill value picks the type through dtype_of_value: full(3, True) gives a bool
// array, while full(3, 7) gives a float one, since integers are not singled out.
kt_obj_t ulab_full(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_shape, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fill_value, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    kt_obj_t value = v[1].u_obj;
    ulab_ndarray_t *a = new_of_shape(v[0].u_obj, dtype_arg(v[2].u_obj, dtype_of_value(value)));
    ulab_fill(a, value);
    return KT_OBJ_FROM_PTR(a);
}

// zeros_like, ones_like, full_like and empty_like: a's shape, a's type unless asked.
kt_obj_t like(kt_obj_t a_obj, kt_obj_t dtype_obj, kt_obj_t fill) {
    const ulab_ndarray_t *a = ulab_from_obj(a_obj);
    // The default comes from a alone. A fill value never changes the type here, so a float fill
    // for an integer array is stored in the integer type unless dtype is given.
    ulab_ndarray_t *r = ulab_new_like(a, dtype_arg(dtype_obj, a->dtype));
    if (fill != KT_OBJ_NULL) {
        ulab_fill(r, fill);
    }
    return KT_OBJ_FROM_PTR(r);
}

constinit const kt_arg_t like_args[] = {
    {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
};

kt_obj_t ulab_zeros_like(size_t n, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n, pos, kw, 2, like_args, v);
    return like(v[0].u_obj, v[1].u_obj, KT_OBJ_NULL);
}

kt_obj_t ulab_ones_like(size_t n, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n, pos, kw, 2, like_args, v);
    return like(v[0].u_obj, v[1].u_obj, kt_obj_new_small_int(1));
}

kt_obj_t ulab_full_like(size_t n, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fill_value, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n, pos, kw, 3, allowed, v);
    // The order differs on purpose: the table follows the call's order of a, fill_value, dtype,
    // whereas like takes the type before the fill.
    return like(v[0].u_obj, v[2].u_obj, v[1].u_obj);
}

// Puts a one on the k-th diagonal of a rows by cols array. Only the ones are written, so the other
// elements rely on the storage being zero from ulab_new.
kt_obj_t ulab_eye(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_N, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_M, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_k, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[4];
    kt_arg_parse_all(n_args, pos, kw, 4, allowed, v);
    kt_int_t rows = v[0].u_int;
    // A missing or None M makes the array square.
    kt_int_t cols = v[1].u_obj == KT_OBJ_NULL || v[1].u_obj == kt_const_none ? rows : kt_obj_get_int(v[1].u_obj);
    // The check has to come before the casts to size_t below, which would turn a negative size
    // into a huge one.
    if (rows < 0 || cols < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("negative dimensions are not allowed"));
    }
    size_t shape[2] = {(size_t)rows, (size_t)cols};
    ulab_ndarray_t *a = ulab_new(dtype_arg(v[3].u_obj, ULAB_FLOAT), 2, shape);
    kt_int_t k = v[2].u_int;
    for (kt_int_t i = 0; i < rows; ++i) {
        kt_int_t j = i + k;
        // A row whose diagonal column falls outside the array is skipped, so a large k of either
        // sign just gives all zeros. With 3 rows, 4 columns and k = 1 the ones land at elements 1,
        // 6 and 11, that is i * 4 + j.
        if (j >= 0 && j < cols) {
            ulab_store_int(a->dtype, a->storage + ((size_t)i * shape[1] + (size_t)j) * a->itemsize, 1);
        }
    }
    return KT_OBJ_FROM_PTR(a);
}

// Works out the number of values first, then computes each one from its index. Bounds and step are
// handled as doubles even when they are given as integers.
kt_obj_t ulab_arange(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stop, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_step, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[4];
    kt_arg_parse_all(n_args, pos, kw, 4, allowed, v);
    double start = 0.0, stop, step = 1.0;
    // With a single bound, that argument is the stop and start stays 0, so arange(5) counts from 0
    // to 4.
    if (v[1].u_obj == KT_OBJ_NULL || v[1].u_obj == kt_const_none) {
        stop = kt_obj_get_float(v[0].u_obj);
    } else {
        start = kt_obj_get_float(v[0].u_obj);
        stop = kt_obj_get_float(v[1].u_obj);
    }
    if (v[2].u_obj != KT_OBJ_NULL && v[2].u_obj != kt_const_none) {
        step = kt_obj_get_float(v[2].u_obj);
    }
    if (step == 0.0) {
        kt_raise_msg(&kt_type_ZeroDivisionError, KT_ERROR_TEXT("division by zero"));
    }
    // Rounding up keeps stop excluded yet counts a partial last step: arange(2, 9, 3) gives 7 / 3
    // = 2.33, so 3 values, 2, 5 and 8.
    double count = std::ceil((stop - start) / step);
    // Written as a negated comparison so that a NaN count, from a NaN bound or step, is refused
    // along with one that is too large. It must precede the cast to size_t.
    if (!(count < 2147483647.0)) {
        kt_raise_ValueError(KT_ERROR_TEXT("Maximum allowed size exceeded"));
    }
    // A step that points away from stop gives a negative count, which becomes an empty array and
    // not an error.
    size_t n = count > 0 ? (size_t)count : 0;
    // Integer bounds and step give integers, as in numpy, while every value fits int16.
    uint8_t dflt = ULAB_FLOAT;
    bool ints = true;
    // Looks at start, stop and step only; the dtype in v[3] is not part of the test. Omitted or
    // None arguments count as integers because their defaults, 0 and 1, are whole.
    for (int i = 0; i < 3; ++i) {
        kt_obj_t o = v[i].u_obj;
        ints = ints && (o == KT_OBJ_NULL || o == kt_const_none || kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int));
    }
    // The values run steadily in one direction, so checking the first and the last covers all
    // between. For an empty result last equals start, which also avoids wrapping n - 1.
    double last = start + (double)(n > 0 ? n - 1 : 0) * step;
    if (ints && start >= -32768.0 && start <= 32767.0 && last >= -32768.0 && last <= 32767.0) {
        dflt = ULAB_INT16;
    }
    ulab_ndarray_t *a = ulab_new_1d(dtype_arg(v[3].u_obj, dflt), n);
    for (size_t i = 0; i < n; ++i) {
        // Multiplying by the index, and not adding step repeatedly, keeps rounding errors from
        // building up along the array.
        ulab_store_float(a->dtype, a->storage + i * a->itemsize, (float)(start + (double)i * step));
    }
    return KT_OBJ_FROM_PTR(a);
}

// The n evenly spaced values of linspace, in a float array; *step_out gets the spacing.
ulab_ndarray_t *spaced(kt_obj_t start_obj, kt_obj_t stop_obj, kt_int_t num, bool endpoint, float *step_out) {
    if (num < 0) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("Number of samples, %d, must be non-negative."), (int)num);
    }
    // In double, rounded once per value, so the points are the nearest floats to the exact ones.
    double start = kt_obj_get_float(start_obj), stop = kt_obj_get_float(stop_obj);
    size_t n = (size_t)num;
    // With the endpoint, n points have n - 1 gaps between them; without it the interval is cut
    // into n gaps and stop is left out. From 0 to 10 with 5 points the step is 2.5 with the
    // endpoint and 2 without.
    size_t div = endpoint ? n - 1 : n;
    // A single point with the endpoint has no gap, so the step is NaN. The loop below tests div
    // again to store plain start, since 0 * NaN would make the point NaN too.
    double step = div > 0 ? (stop - start) / (double)div : NAN;
    ulab_ndarray_t *a = ulab_new_1d(ULAB_FLOAT, n);
    float *y = (float *)(void *)a->storage;
    for (size_t i = 0; i < n; ++i) {
        y[i] = (float)(div > 0 ? start + (double)i * step : start);
    }
    // Sets the last point to stop itself, as start + (n - 1) * step may miss it by rounding. A
    // single point is left out so that it stays at start.
    if (endpoint && n > 1) {
        y[n - 1] = stop;
    }
    *step_out = (float)step;
    return a;
}

// The points are always worked out in float by spaced and only then converted to another type, so
// the spacing is not affected by dtype.
kt_obj_t ulab_linspace(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stop, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_num, KT_ARG_INT, {.u_int = 50}},
        {KT_QSTR_endpoint, KT_ARG_BOOL, {.u_bool = true}},
        {KT_QSTR_retstep, KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[6];
    kt_arg_parse_all(n_args, pos, kw, 6, allowed, v);
    float step;
    ulab_ndarray_t *a = spaced(v[0].u_obj, v[1].u_obj, v[2].u_int, v[3].u_bool, &step);
    uint8_t dtype = dtype_arg(v[5].u_obj, ULAB_FLOAT);
    if (dtype != ULAB_FLOAT) {
        a = ulab_contiguous(a, dtype, true);
    }
    // With retstep the result is a pair of array and spacing. The spacing is the float one, even
    // when the array was converted to an integer type, and is NaN for one point with the endpoint.
    if (v[4].u_bool) {
        kt_obj_t items[2] = {KT_OBJ_FROM_PTR(a), kt_obj_new_float(step)};
        return kt_obj_new_tuple(2, items);
    }
    return KT_OBJ_FROM_PTR(a);
}

// Takes evenly spaced exponents from spaced and replaces each by base raised to it, in the same
// storage. With start 0, stop 2 and num 3 the exponents 0, 1, 2 become 1, 10, 100 in the default
// base.
kt_obj_t ulab_logspace(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_start, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stop, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_num, KT_ARG_INT, {.u_int = 50}},
        {KT_QSTR_endpoint, KT_ARG_BOOL, {.u_bool = true}},
        {KT_QSTR_base, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[6];
    kt_arg_parse_all(n_args, pos, kw, 6, allowed, v);
    float step;
    ulab_ndarray_t *a = spaced(v[0].u_obj, v[1].u_obj, v[2].u_int, v[3].u_bool, &step);
    float base = v[4].u_obj == KT_OBJ_NULL ? 10.0f : kt_obj_get_float(v[4].u_obj);
    float *y = (float *)(void *)a->storage;
    for (size_t i = 0; i < a->len; ++i) {
        y[i] = std::pow(base, y[i]);
    }
    uint8_t dtype = dtype_arg(v[5].u_obj, ULAB_FLOAT);
    // Conversion has to wait until the powers are taken: an integer type applied to the exponents
    // would lose their fractions.
    return KT_OBJ_FROM_PTR(dtype == ULAB_FLOAT ? a : ulab_contiguous(a, dtype, true));
}

// Describes part of an existing buffer as a 1-d array. The offset is in bytes, while count is in
// elements of dtype.
kt_obj_t ulab_frombuffer(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_buffer, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_count, KT_ARG_INT, {.u_int = -1}},
        {KT_QSTR_offset, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t v[4];
    kt_arg_parse_all(n_args, pos, kw, 4, allowed, v);
    kt_obj_t owner = v[0].u_obj;
    kt_buffer_info_t info;
    kt_get_buffer_raise(owner, &info, KT_BUFFER_READ);
    uint8_t dtype = dtype_arg(v[1].u_obj, ULAB_FLOAT);
    size_t size = ulab_dtype_size(dtype);
    kt_int_t offset = v[3].u_int;
    // An offset equal to the length is allowed and leaves no bytes. Rejecting larger ones keeps
    // the subtraction below from wrapping.
    if (offset < 0 || (size_t)offset > info.len) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("offset must be non-negative and no greater than buffer length (%u)"),
                                 (unsigned)info.len);
    }
    size_t available = info.len - (size_t)offset;
    size_t count;
    // A negative count, the default being -1, means all that is left, which must then divide
    // evenly. A 10-byte buffer with offset 2 and 2-byte elements leaves 8 bytes, so 4 elements.
    if (v[2].u_int < 0) {
        if (available % size != 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("buffer size must be a multiple of element size"));
        }
        count = available / size;
    } else {
        count = (size_t)v[2].u_int;
        // With an explicit count, spare bytes at the end are ignored. m_size_mul is used for the
        // product because a plain multiplication could wrap and pass this test.
        if (m_size_mul(count, size) > available) {
            kt_raise_ValueError(KT_ERROR_TEXT("buffer is smaller than requested size"));
        }
    }
    return KT_OBJ_FROM_PTR(ulab_new_foreign(owner, dtype, (size_t)offset, count));
}

// Makes two passes: the first checks the shapes and finds the joined length and common type, the
// second copies each input into its own slice of the result. Nothing is allocated for the result
// until all inputs have passed.
kt_obj_t ulab_concatenate(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_arrays, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(0)}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(v[0].u_obj, &n, &items);
    if (n == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("need at least one array to concatenate"));
    }
    const ulab_ndarray_t *first = ulab_from_obj(items[0]);
    if (first->ndim == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("zero-dimensional arrays cannot be concatenated"));
    }
    size_t axis = ulab_axis(v[1].u_obj, first->ndim);
    size_t shape[ULAB_MAX_DIMS];
    std::memcpy(shape, first->shape, sizeof shape);
    // The joined axis starts from zero because the loop below visits the first array again and
    // adds its length there.
    shape[axis] = 0;
    uint8_t dtype = first->dtype;
    for (size_t i = 0; i < n; ++i) {
        const ulab_ndarray_t *a = ulab_from_obj(items[i]);
        if (a->ndim != first->ndim) {
            kt_raise_ValueError(KT_ERROR_TEXT("all the input arrays must have same number of dimensions"));
        }
        for (uint8_t d = 0; d < a->ndim; ++d) {
            if (d != axis && a->shape[d] != first->shape[d]) {
                kt_raise_ValueError(KT_ERROR_TEXT("all the input array dimensions except for the concatenation axis "
                                                  "must match exactly"));
            }
        }
        shape[axis] = m_size_add(shape[axis], a->shape[axis]);
        // The type is promoted step by step over all inputs, so the result is allocated once, in
        // its final type.
        dtype = ulab_promote(dtype, a->dtype);
    }
    ulab_ndarray_t *r = ulab_new(dtype, first->ndim, shape);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const ulab_ndarray_t *a = ulab_from_obj(items[i]);
        size_t part[ULAB_MAX_DIMS];
        std::memcpy(part, shape, sizeof part);
        part[axis] = a->shape[axis];
        // The view has the input's length along axis and the result's strides, and starts at
        // positions in along that axis. Joining shapes (2, 3) and (4, 3) on axis 0 gives (6, 3),
        // with slices starting at rows 0 and 2.
        ulab_assign(ulab_view(r, r->ndim, part, r->strides, (int64_t)at * r->strides[axis]), a);
        at += a->shape[axis];
    }
    return KT_OBJ_FROM_PTR(r);
}

// Works in two directions: a vector becomes a square matrix with it on diagonal k, and a matrix
// gives back its diagonal k as a vector. Both use a 1-d view whose stride moves one row down and
// one column right.
kt_obj_t ulab_diag(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_v, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_k, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    kt_int_t k = v[1].u_int;
    size_t off = (size_t)(k < 0 ? -k : k);
    if (a->ndim == 1) {
        // The matrix grows by the distance from the main diagonal so that the whole vector fits: 3
        // values with k = 1 or -1 need a 4 by 4 matrix.
        size_t n = m_size_add(a->shape[0], off);
        size_t shape[2] = {n, n};
        ulab_ndarray_t *r = ulab_new(a->dtype, 2, shape);
        // The diagonal of r as a view, then the vector copied into it.
        int32_t stride = (int32_t)((n + 1) * r->itemsize);
        // A positive k starts off columns along the first row, a negative one off rows down the
        // first column. For n = 4 the elements written are 1, 6, 11 with k = 1 and 4, 9, 14 with k
        // = -1.
        int64_t start = k >= 0 ? (int64_t)off * r->itemsize : (int64_t)(off * n) * r->itemsize;
        size_t len = a->shape[0];
        ulab_assign(ulab_view(r, 1, &len, &stride, start), a);
        return KT_OBJ_FROM_PTR(r);
    }
    if (a->ndim != 2) {
        kt_raise_ValueError(KT_ERROR_TEXT("Input must be 1- or 2-d."));
    }
    size_t rows = a->shape[0], cols = a->shape[1];
    size_t len = 0;
    int64_t start = 0;
    // Testing off against the size first keeps the unsigned subtraction from wrapping. A diagonal
    // wholly outside the matrix matches neither branch, so len stays 0 and the result is empty.
    if (k >= 0 && off < cols) {
        // The diagonal ends at whichever edge comes first. For 3 rows and 4 columns, k = 2 gives
        // min(3, 2) = 2 elements, at (0, 2) and (1, 3); k = -1 gives min(4, 2) = 2, at (1, 0) and
        // (2, 1).
        len = rows < cols - off ? rows : cols - off;
        start = (int64_t)off * a->strides[1];
    } else if (k < 0 && off < rows) {
        len = cols < rows - off ? cols : rows - off;
        start = (int64_t)off * a->strides[0];
    }
    // Adding the array's own strides, and not computing them from the shape, lets this work on an
    // input that is itself a view with gaps or reversed axes.
    int32_t stride = a->strides[0] + a->strides[1];
    return KT_OBJ_FROM_PTR(ulab_contiguous(ulab_view(a, 1, &len, &stride, start), a->dtype, true));
}

// Avoids new arrays where it can: an array that already has the requested type is returned as the
// same object, so writes through the result are seen in the argument.
kt_obj_t ulab_asarray(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    if (v[1].u_obj == KT_OBJ_NULL || v[1].u_obj == kt_const_none) {
        return KT_OBJ_FROM_PTR(ulab_from_obj(v[0].u_obj));
    }
    uint8_t dtype = ulab_dtype_from_obj(v[1].u_obj);
    if (ulab_is_ndarray(v[0].u_obj)) {
        const ulab_ndarray_t *a = ulab_nd(v[0].u_obj);
        return KT_OBJ_FROM_PTR(a->dtype == dtype ? (ulab_ndarray_t *)a : ulab_contiguous(a, dtype, true));
    }
    // Anything that is not an array is built with the requested type directly, with no array of
    // another type made here first.
    return KT_OBJ_FROM_PTR(ulab_from_obj_dtype(v[0].u_obj, dtype));
}

} // namespace

// The number in each of these definitions equals the count of KT_ARG_REQUIRED entries in the
// function's argument table, so the two should change together.
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_zeros_obj, 1, ulab_zeros);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_ones_obj, 1, ulab_ones);
// empty runs the same function as zeros, so its elements are not arbitrary: it gives what zeros
// gives.
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_empty_obj, 1, ulab_zeros);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_full_obj, 2, ulab_full);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_zeros_like_obj, 1, ulab_zeros_like);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_ones_like_obj, 1, ulab_ones_like);
// Likewise shares the function behind zeros_like.
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_empty_like_obj, 1, ulab_zeros_like);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_full_like_obj, 2, ulab_full_like);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_eye_obj, 1, ulab_eye);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_arange_obj, 1, ulab_arange);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_linspace_obj, 2, ulab_linspace);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_logspace_obj, 2, ulab_logspace);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_frombuffer_obj, 1, ulab_frombuffer);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_concatenate_obj, 1, ulab_concatenate);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_diag_obj, 1, ulab_diag);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_asarray_obj, 1, ulab_asarray);
