// The numerical functions: clip, where, maximum, minimum, dot, cross, convolve, interp,
// trapz, polyfit, polyval, roll, flip, the comparisons equal and not_equal, isfinite, isinf,
// isnan and nonzero.

#include <cmath>
#include <cstring>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/linalg.h"
#include "extmod/ulab/ndarray.h"
#include "py/argcheck.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Takes argument objects, turns them into arrays, and returns a new array, a view, a tuple of
// index arrays or a plain number. Clip, the extrema and the two comparisons go through
// ulab_binary, while dot, convolve, interp, trapz, polyval and polyfit work on contiguous float
// data and loop over raw pointers from float_data. An optional argument counts as absent when it
// is the null default or None, which is what given tests. Functions that take keywords first parse
// them into a local array v, in the order of their allowed table. The function objects at the end
// bind the functions to their argument counts.
bool given(kt_obj_t o) { return o != KT_OBJ_NULL && o != kt_const_none; }

// A contiguous float copy of an argument (or the array itself when it is one).
ulab_ndarray_t *floats_of(kt_obj_t o) { return ulab_contiguous(ulab_from_obj(o), ULAB_FLOAT, false); }
// Reinterprets the storage without converting it, so the array must already be contiguous and of
// type ULAB_FLOAT. Pass an argument through floats_of or ulab_contiguous first; flat indexing
// would pick wrong elements from a strided or reversed view.
const float *float_data(const ulab_ndarray_t *a) { return (const float *)(const void *)ulab_data(a, false); }

// Clips by chaining two elementwise operations: the maximum with a_min, then the minimum of that
// result with a_max. Either bound may be None, but not both.
kt_obj_t ulab_clip(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_a_min, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_a_max, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    kt_obj_t r = v[0].u_obj;
    // Tested before any work, since with both bounds missing r would still be the raw argument
    // object and would be returned unconverted.
    if (!given(v[1].u_obj) && !given(v[2].u_obj)) {
        kt_raise_ValueError(KT_ERROR_TEXT("One of max or min must be given"));
    }
    if (given(v[1].u_obj)) {
        r = ulab_binary(ULAB_OP_MAXIMUM, r, v[1].u_obj);
    }
    // The upper bound is applied last, so it wins when the bounds cross: for a value 5 with a_min
    // 8 and a_max 3, the first step gives 8 and this one gives 3.
    if (given(v[2].u_obj)) {
        r = ulab_binary(ULAB_OP_MINIMUM, r, v[2].u_obj);
    }
    return r;
}

// This function and the next three leave argument conversion and the result type to ulab_binary.
// Clip uses the same maximum and minimum operations, so its results agree with these two.
kt_obj_t ulab_maximum(kt_obj_t a, kt_obj_t b) { return ulab_binary(ULAB_OP_MAXIMUM, a, b); }
kt_obj_t ulab_minimum(kt_obj_t a, kt_obj_t b) { return ulab_binary(ULAB_OP_MINIMUM, a, b); }
kt_obj_t ulab_equal(kt_obj_t a, kt_obj_t b) { return ulab_binary(KT_BINARY_OP_EQUAL, a, b); }
kt_obj_t ulab_not_equal(kt_obj_t a, kt_obj_t b) { return ulab_binary(KT_BINARY_OP_NOT_EQUAL, a, b); }

// ---- where -----------------------------------------------------------------------------------------------

void where_row(void *ctx, uint8_t *const *p, const int32_t *stride, size_t n) {
    // The walk passes the item size through ctx, so one row function serves every dtype by copying
    // bytes. The pointers arrive in the order of the ulab_walk_add calls in ulab_where: output,
    // condition, x.
    size_t size = *(const size_t *)ctx;
    uint8_t *out = p[0];
    const uint8_t *cond = p[1], *x = p[2];
    for (size_t i = 0; i < n; ++i, out += stride[0], cond += stride[1], x += stride[2]) {
        // A false condition writes nothing, because the output was filled with y beforehand. A
        // broadcast condition has stride 0 on the stretched axis, so the same byte is tested again
        // for the next element.
        if (*cond) {
            std::memcpy(out, x, size);
        }
    }
}

// Declared early because the one-argument form of where calls it, while its definition stands near
// the end.
kt_obj_t ulab_nonzero(kt_obj_t a_obj);

kt_obj_t ulab_where(size_t n_args, const kt_obj_t *args) {
    // With the condition alone, the answer is the tuple of index arrays that nonzero builds, not a
    // selection between values.
    if (n_args == 1) {
        return ulab_nonzero(args[0]);
    }
    // The function object lets 1 to 3 arguments through, so a count of two, with x but no y, is
    // turned away here.
    if (n_args != 3) {
        kt_raise_ValueError(KT_ERROR_TEXT("either both or neither of x and y should be given"));
    }
    // Converting to ULAB_BOOL makes every condition element a single byte, which is what lets
    // where_row test it with *cond whatever type the caller passed.
    const ulab_ndarray_t *cond = ulab_contiguous(ulab_from_obj(args[0]), ULAB_BOOL, false);
    // The type of x and y together, numbers by their values as in arithmetic.
    kt_obj_t probe = ulab_binary(KT_BINARY_OP_ADD, KT_OBJ_FROM_PTR(ulab_from_obj(args[1])),
                                 ulab_is_ndarray(args[2]) || !kt_obj_is_float(args[2]) ? args[2] : args[2]);
    (void)probe;
    const ulab_ndarray_t *x = ulab_from_obj(args[1]), *y = ulab_from_obj(args[2]);
    // Both x and y are brought to this one type, so where_row can copy elements byte for byte with
    // no conversion in its loop.
    uint8_t dtype = ulab_promote(x->dtype, y->dtype);
    size_t s1[ULAB_MAX_DIMS], shape[ULAB_MAX_DIMS];
    uint8_t nd1 = ulab_broadcast_shape(cond, x, s1);
    ulab_ndarray_t shape_only;
    shape_only.ndim = nd1;
    std::memcpy(shape_only.shape, s1, sizeof s1);
    uint8_t ndim = ulab_broadcast_shape(&shape_only, y, shape);
    ulab_ndarray_t *out = ulab_new(dtype, ndim, shape);
    // The output starts as a full copy of y, broadcast to the final shape; the walk then
    // overwrites the places where the condition holds.
    ulab_assign(out, y);
    // Assigning x into a full-size array both converts it to the common dtype and broadcasts it,
    // so the walk can use that array's own strides.
    ulab_ndarray_t *xs = ulab_new(dtype, ndim, shape);
    ulab_assign(xs, x);
    int32_t cs[ULAB_MAX_DIMS];
    // The condition is not expanded like x. It keeps its storage and gets strides fitted to the
    // final shape instead.
    ulab_broadcast_strides(cond, ndim, shape, cs);
    ulab_walk_t w;
    ulab_walk_init(&w, ndim, shape);
    // The order of these three calls fixes the meaning of p[0], p[1] and p[2] in where_row; change
    // both together.
    ulab_walk_add(&w, out->storage, out->strides);
    ulab_walk_add(&w, ulab_data(cond, false), cs);
    ulab_walk_add(&w, xs->storage, xs->strides);
    size_t size = out->itemsize;
    if (out->len != 0) {
        ulab_walk_run(&w, where_row, &size);
    }
    return ulab_result(out);
}

// ---- Products -------------------------------------------------------------------------------------------

kt_obj_t dot_impl(kt_obj_t a_obj, kt_obj_t b_obj) {
    // A scalar operand makes dot a plain elementwise product. This must come first, because the
    // shape lookups below index ndim - 1 and shape[0].
    const ulab_ndarray_t *a = ulab_from_obj(a_obj), *b = ulab_from_obj(b_obj);
    if (a->ndim == 0 || b->ndim == 0) {
        return ulab_binary(KT_BINARY_OP_MULTIPLY, a_obj, b_obj);
    }
    if (a->ndim > 2 || b->ndim > 2) {
        kt_raise_ValueError(KT_ERROR_TEXT("dot takes vectors and matrices"));
    }
    // As matrices: a vector on the left is a row, on the right a column.
    size_t m = a->ndim == 2 ? a->shape[0] : 1, k = a->shape[a->ndim - 1];
    // The inner sizes that must agree are the last axis of a and the first axis of b. A (2,3)
    // matrix times a vector of 3 gives m = 2, k = 3, kb = 3 and n = 1.
    size_t kb = b->shape[0], n = b->ndim == 2 ? b->shape[1] : 1;
    if (k != kb) {
        ulab_shape_text_t ta, tb;
        kt_raise_ValueError_varg(KT_ERROR_TEXT("shapes %s and %s not aligned: %u (dim %u) != %u (dim 0)"),
                                 ulab_shape_text(&ta, a->ndim, a->shape), ulab_shape_text(&tb, b->ndim, b->shape),
                                 (unsigned)k, (unsigned)(a->ndim - 1), (unsigned)kb);
    }
    const ulab_ndarray_t *fa = ulab_contiguous(a, ULAB_FLOAT, false), *fb = ulab_contiguous(b, ULAB_FLOAT, false);
    const float *pa = float_data(fa), *pb = float_data(fb);
    size_t shape[2];
    uint8_t ndim = 0;
    // An axis that was added just to treat a vector as a matrix is left out of the result. Matrix
    // times vector gives shape (m), and vector times vector gives no axes at all, a single element
    // in storage.
    if (a->ndim == 2) {
        shape[ndim++] = m;
    }
    if (b->ndim == 2) {
        shape[ndim++] = n;
    }
    ulab_ndarray_t *r = ulab_new(ULAB_FLOAT, ndim, shape);
    float *pr = (float *)(void *)r->storage;
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < n; ++j) {
            float s = 0.0f;
            // Both operands are contiguous, so row i of a starts at i * k and column j of b is
            // read in steps of n. When k is 0 the loop does not run and the element is 0.
            for (size_t t = 0; t < k; ++t) {
                s += pa[i * k + t] * pb[t * n + j];
            }
            pr[i * n + j] = s;
        }
    }
    return ulab_result(r);
}

// The vectors of a cross product: the last axis (of 2 or 3) of each row.
void cross_rows(const ulab_ndarray_t *a, size_t *rows, size_t *len) {
    // The ndim test comes first so that shape[ndim - 1] is not read for a 0-d array.
    if (a->ndim < 1 || a->ndim > 2 || a->shape[a->ndim - 1] < 2 || a->shape[a->ndim - 1] > 3) {
        kt_raise_ValueError(KT_ERROR_TEXT("incompatible dimensions for cross product (dimension must be 2 or 3)"));
    }
    *len = a->shape[a->ndim - 1];
    *rows = a->ndim == 2 ? a->shape[0] : 1;
}

kt_obj_t ulab_cross(kt_obj_t a_obj, kt_obj_t b_obj) {
    const ulab_ndarray_t *a = ulab_from_obj(a_obj), *b = ulab_from_obj(b_obj);
    size_t ra, la, rb, lb;
    cross_rows(a, &ra, &la);
    cross_rows(b, &rb, &lb);
    // The row counts must match unless one side has a single row, which is then reused against
    // every row of the other.
    if (ra != rb && ra != 1 && rb != 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("shape mismatch: objects cannot be broadcast to a single shape"));
    }
    size_t rows = ra == 1 ? rb : ra; // one row stretches to the other's count, even to none
    bool planar = la == 2 && lb == 2; // two plane vectors: only the z component
    // Decides the result's form together with planar: two plain vectors give one vector or number,
    // while a matrix on either side keeps the row axis, even if it has one row.
    bool matrix = a->ndim == 2 || b->ndim == 2;
    uint8_t dtype = ulab_promote(a->dtype, b->dtype);
    size_t shape[2] = {rows, 3};
    ulab_ndarray_t *r = planar ? ulab_new_1d(dtype, rows) : matrix ? ulab_new(dtype, 2, shape) : ulab_new_1d(dtype, 3);
    for (size_t row = 0; row < rows; ++row) {
        // Zero filling gives a two-element vector a z component of 0, so the full
        // three-dimensional formula serves mixed lengths too. For planar input (1,2) and (3,4) it
        // leaves c[2] = 1*4 - 2*3 = -2.
        float u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
        for (size_t i = 0; i < la; ++i) {
            // Elements are fetched by flat index, row times vector length plus i. A side with one
            // row stays at row 0 for the whole loop.
            u[i] = ulab_get_float(a, (ra == 1 ? 0 : row) * la + i);
        }
        for (size_t i = 0; i < lb; ++i) {
            w[i] = ulab_get_float(b, (rb == 1 ? 0 : row) * lb + i);
        }
        float c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (planar) {
            ulab_store_float(dtype, r->storage + row * r->itemsize, c[2]);
            continue;
        }
        for (size_t i = 0; i < 3; ++i) {
            ulab_store_float(dtype, r->storage + (row * 3 + i) * r->itemsize, c[i]);
        }
    }
    if (planar && !matrix) {
        return ulab_item_get(dtype, r->storage); // the z component as a number
    }
    return KT_OBJ_FROM_PTR(r);
}

kt_obj_t ulab_convolve(kt_obj_t a_obj, kt_obj_t v_obj) {
    const ulab_ndarray_t *a = floats_of(a_obj), *v = floats_of(v_obj);
    if (a->ndim != 1 || v->ndim != 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("object too deep for desired array"));
    }
    // Both inputs must have elements before the length is worked out: with two empty arrays,
    // a->len + v->len - 1 would wrap around in size_t.
    if (a->len == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("a cannot be empty"));
    }
    if (v->len == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("v cannot be empty"));
    }
    size_t n = a->len + v->len - 1;
    ulab_ndarray_t *r = ulab_new_1d(ULAB_FLOAT, n);
    const float *pa = float_data(a), *pv = float_data(v);
    float *pr = (float *)(void *)r->storage;
    // Full convolution: each product lands at the sum of its indices. The code adds into r, so it
    // relies on the new array starting at zero. For a = [1,2,3] and v = [1,1] the length is 4 and
    // the result [1,3,5,3].
    for (size_t i = 0; i < a->len; ++i) {
        for (size_t j = 0; j < v->len; ++j) {
            pr[i + j] += pa[i] * pv[j];
        }
    }
    return KT_OBJ_FROM_PTR(r);
}

// ---- Interpolation and integration -------------------------------------------------------------------------

kt_obj_t ulab_interp(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_x, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_xp, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fp, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_left, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_right, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[5];
    kt_arg_parse_all(n_args, pos, kw, 5, allowed, v);
    const ulab_ndarray_t *xp = floats_of(v[1].u_obj), *fp = floats_of(v[2].u_obj);
    if (xp->ndim != 1 || fp->ndim != 1 || xp->len != fp->len) {
        kt_raise_ValueError(KT_ERROR_TEXT("fp and xp are not of the same length."));
    }
    // Checked before the defaults for left and right are read, since they take pf[0] and pf[n -
    // 1].
    if (xp->len == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("array of sample points is empty"));
    }
    const float *px = float_data(xp), *pf = float_data(fp);
    size_t n = xp->len;
    float left = given(v[3].u_obj) ? kt_obj_get_float(v[3].u_obj) : pf[0];
    float right = given(v[4].u_obj) ? kt_obj_get_float(v[4].u_obj) : pf[n - 1];
    // Anything but an array, an exact list or an exact tuple is treated as one number, and the
    // result is then returned as a number too.
    bool scalar = !ulab_is_ndarray(v[0].u_obj) && !kt_obj_is_exact_type(v[0].u_obj, &kt_type_list) &&
                  !kt_obj_is_exact_type(v[0].u_obj, &kt_type_tuple);
    ulab_ndarray_t *x = floats_of(v[0].u_obj);
    ulab_ndarray_t *r = ulab_new_like(x, ULAB_FLOAT);
    const float *in = float_data(x);
    float *out = (float *)(void *)r->storage;
    for (size_t i = 0; i < x->len; ++i) {
        float t = in[i];
        if (t < px[0]) {
            out[i] = left;
        } else if (t > px[n - 1]) {
            out[i] = right;
        } else if (t == px[n - 1]) {
            out[i] = pf[n - 1];
        } else {
            // The interval holding t, by bisection.
            size_t lo = 0, hi = n - 1;
            // Keeps px[lo] <= t < px[hi] until the two are neighbours. With xp = [0,10,20] and t =
            // 15, mid is 1 and becomes lo, leaving the interval 1 to 2. For repeated points the
            // search moves past the duplicates, so the divisor below is not zero. A NaN t fails
            // every comparison and comes out as NaN.
            while (hi - lo > 1) {
                size_t mid = (lo + hi) / 2;
                (px[mid] <= t ? lo : hi) = mid;
            }
            float slope = (pf[hi] - pf[lo]) / (px[hi] - px[lo]);
            out[i] = slope * (t - px[lo]) + pf[lo];
        }
    }
    return scalar ? kt_obj_new_float(out[0]) : ulab_result(r);
}

kt_obj_t ulab_trapz(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_y, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dx, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    const ulab_ndarray_t *y = floats_of(v[0].u_obj);
    if (y->ndim != 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("trapz takes one axis"));
    }
    const float *py = float_data(y);
    const float *px = nullptr;
    // When x is given it sets the spacing and dx has no effect; px stays null otherwise, and the
    // loop below uses that to choose.
    if (given(v[1].u_obj)) {
        const ulab_ndarray_t *x = floats_of(v[1].u_obj);
        if (x->ndim != 1 || x->len != y->len) {
            kt_raise_ValueError(KT_ERROR_TEXT("x and y must have the same length"));
        }
        px = float_data(x);
    }
    float dx = given(v[2].u_obj) ? kt_obj_get_float(v[2].u_obj) : 1.0f;
    float s = 0.0f;
    // Starts at 1 because each step needs a pair of neighbours, so zero or one sample integrates
    // to 0. For y = [1,2,3] with the default spacing the steps are 1.5 and 2.5, total 4.
    for (size_t i = 1; i < y->len; ++i) {
        float d = px != nullptr ? px[i] - px[i - 1] : dx;
        s += d * (py[i] + py[i - 1]) / 2.0f;
    }
    return kt_obj_new_float(s);
}

// ---- Polynomials ---------------------------------------------------------------------------------------------

kt_obj_t ulab_polyval(kt_obj_t p_obj, kt_obj_t x_obj) {
    const ulab_ndarray_t *p = floats_of(p_obj);
    const float *c = float_data(p);
    bool scalar = !ulab_is_ndarray(x_obj) && !kt_obj_is_exact_type(x_obj, &kt_type_list) &&
                  !kt_obj_is_exact_type(x_obj, &kt_type_tuple);
    ulab_ndarray_t *x = floats_of(x_obj);
    ulab_ndarray_t *r = ulab_new_like(x, ULAB_FLOAT);
    const float *in = float_data(x);
    float *out = (float *)(void *)r->storage;
    for (size_t i = 0; i < x->len; ++i) {
        float y = 0.0f;
        // Horner's scheme, with the highest power first as polyfit returns it. For coefficients
        // [1,2,3] at 2, y goes 1, 4, 11. An empty coefficient list leaves 0.
        for (size_t k = 0; k < p->len; ++k) {
            y = y * in[i] + c[k];
        }
        out[i] = y;
    }
    return scalar ? kt_obj_new_float(out[0]) : ulab_result(r);
}

kt_obj_t ulab_polyfit(kt_obj_t x_obj, kt_obj_t y_obj, kt_obj_t deg_obj) {
    const ulab_ndarray_t *x = floats_of(x_obj), *y = floats_of(y_obj);
    kt_int_t deg = kt_obj_get_int(deg_obj);
    if (deg < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("expected deg >= 0"));
    }
    if (x->ndim != 1 || y->ndim != 1 || x->len != y->len) {
        kt_raise_TypeError(KT_ERROR_TEXT("expected x and y of the same length"));
    }
    if (x->len == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("expected non-empty vector for x"));
    }
    size_t m = x->len, n = (size_t)deg + 1;
    // A fit needs at least as many points as coefficients; the degree's sign was checked earlier,
    // so the conversion of deg to size_t is sound.
    if (n > m) {
        kt_raise_ValueError(KT_ERROR_TEXT("the degree is too high for the points given"));
    }
    // Least squares on the Vandermonde matrix (highest power first), by QR.
    float *v = m_new(float, m_size_mul(m, n));
    const float *px = float_data(x);
    for (size_t i = 0; i < m; ++i) {
        float p = 1.0f;
        // Fills the row from right to left so the powers can be built by repeated multiplication
        // while the highest ends up first. For x = 2 and degree 2 the row is 4, 2, 1. The
        // countdown form stops correctly with an unsigned j.
        for (size_t j = n; j-- > 0;) {
            v[i * n + j] = p;
            p *= px[i];
        }
    }
    ulab_ndarray_t *r = ulab_new_1d(ULAB_FLOAT, n);
    // One allocation of 2m floats: the first half holds the right-hand side, the second is passed
    // on as a separate buffer. The y values are copied because floats_of may have returned the
    // caller's own array.
    float *rhs = m_new(float, m_size_mul(m, 2));
    std::memcpy(rhs, float_data(y), m * sizeof(float));
    ulab_least_squares(v, m, n, rhs, (float *)(void *)r->storage, rhs + m);
    return KT_OBJ_FROM_PTR(r);
}

// ---- Rearranging ------------------------------------------------------------------------------------------

kt_obj_t ulab_roll(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_shift, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    const ulab_ndarray_t *src = a;
    size_t axis = 0;
    // Without an axis the array is rolled as one flat sequence and shaped back at the end. A 0-d
    // array takes this path even if an axis was given, since it has none to pick.
    if (!given(v[2].u_obj) || a->ndim == 0) {
        size_t n = a->len;
        src = ulab_reshape(a, 1, &n);
    } else {
        axis = ulab_axis(v[2].u_obj, a->ndim);
    }
    ulab_ndarray_t *r = ulab_new(src->dtype, src->ndim, src->shape);
    size_t len = src->shape[axis];
    // Guards the remainder below against division by zero, and skips the copying when some other
    // axis is empty.
    if (len != 0 && r->len != 0) {
        // The remainder keeps the sign of the shift in C++, so a negative one is moved up by len.
        // With len 5, a shift of -1 becomes 4 and a shift of 7 becomes 2.
        kt_int_t sh = v[1].u_int % (kt_int_t)len;
        size_t shift = (size_t)(sh < 0 ? sh + (kt_int_t)len : sh);
        // r[shift:] = src[:len-shift]; r[:shift] = src[len-shift:]
        size_t head[ULAB_MAX_DIMS], tail[ULAB_MAX_DIMS];
        std::memcpy(head, src->shape, sizeof head);
        std::memcpy(tail, src->shape, sizeof tail);
        // The two block shapes differ from the source along the rolled axis alone, and their
        // lengths add up to len. A shift of 0 makes the tail empty and the head the whole array.
        head[axis] = len - shift;
        tail[axis] = shift;
        ulab_assign(ulab_view(r, r->ndim, head, r->strides, (int64_t)shift * r->strides[axis]),
                    ulab_view(src, src->ndim, head, src->strides, 0));
        ulab_assign(ulab_view(r, r->ndim, tail, r->strides, 0),
                    ulab_view(src, src->ndim, tail, src->strides, (int64_t)(len - shift) * src->strides[axis]));
    }
    if (src != a) {
        return KT_OBJ_FROM_PTR(ulab_reshape(r, a->ndim, a->shape));
    }
    return KT_OBJ_FROM_PTR(r);
}

// Copies no elements: the result is a view on the same array that starts at the far end and walks
// backwards.
kt_obj_t ulab_flip(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_m, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    int32_t strides[ULAB_MAX_DIMS];
    int64_t offset = 0;
    bool all = !given(v[1].u_obj);
    size_t axis = all ? 0 : ulab_axis(v[1].u_obj, a->ndim);
    for (uint8_t i = 0; i < a->ndim; ++i) {
        strides[i] = a->strides[i];
        // An empty axis is left alone, because shape - 1 would wrap. For an axis of 4 elements
        // with stride 4 the offset grows by 12 and the stride becomes -4, so the view begins at
        // the last element. Offsets of several flipped axes add up.
        if ((all || i == axis) && a->shape[i] > 0) {
            offset += (int64_t)(a->shape[i] - 1) * a->strides[i];
            strides[i] = -a->strides[i];
        }
    }
    return KT_OBJ_FROM_PTR(ulab_view(a, a->ndim, a->shape, strides, offset));
}

// ---- Tests of values ----------------------------------------------------------------------------------------

float f_isfinite(float x) { return std::isfinite(x) ? 1.0f : 0.0f; }
// The tests return 1 or 0 as float, not bool, to match the function type that value_test hands to
// ulab_map_float.
float f_isinf(float x) { return std::isinf(x) ? 1.0f : 0.0f; }
float f_isnan(float x) { return std::isnan(x) ? 1.0f : 0.0f; }

kt_obj_t value_test(kt_obj_t x, float (*f)(float)) {
    // A single number gives a plain bool. Arrays, lists and tuples are mapped to floats of 1 and 0
    // and then converted to a ULAB_BOOL array.
    if (!ulab_is_ndarray(x) && !kt_obj_is_exact_type(x, &kt_type_list) && !kt_obj_is_exact_type(x, &kt_type_tuple)) {
        return kt_obj_new_bool(f(kt_obj_get_float(x)) != 0.0f);
    }
    return ulab_result(ulab_contiguous(ulab_map_float(ulab_from_obj(x), f), ULAB_BOOL, false));
}

kt_obj_t ulab_isfinite(kt_obj_t x) { return value_test(x, f_isfinite); }
kt_obj_t ulab_isinf(kt_obj_t x) { return value_test(x, f_isinf); }
kt_obj_t ulab_isnan(kt_obj_t x) { return value_test(x, f_isnan); }

} // namespace

// Stands outside the unnamed namespace to have external linkage, so it can be called from other
// source files.
kt_obj_t ulab_dot(kt_obj_t a, kt_obj_t b) { return dot_impl(a, b); }

namespace {

kt_obj_t ulab_nonzero(kt_obj_t a_obj) {
    const ulab_ndarray_t *a = ulab_from_obj(a_obj);
    if (a->ndim == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("Calling nonzero on 0d arrays is not allowed."));
    }
    // Made contiguous in its own dtype, so that the flat index i alone gives an element's place
    // and can later be split into one index per axis.
    const ulab_ndarray_t *c = ulab_contiguous(a, a->dtype, false);
    const uint8_t *p = ulab_data(c, false);
    // A first pass counts the hits so the index arrays can be allocated at their exact size. The
    // filling pass must use the same test, or j would run past count. NaN counts as nonzero in
    // both.
    size_t count = 0;
    for (size_t i = 0; i < c->len; ++i) {
        count += ulab_load_float(c->dtype, p + i * c->itemsize) != 0.0f;
    }
    // With at most 65536 elements the largest index is 65535, which still fits 16 bits; larger
    // arrays get float indices.
    uint8_t dtype = a->len <= 65536 ? ULAB_UINT16 : ULAB_FLOAT;
    kt_obj_t items[ULAB_MAX_DIMS];
    ulab_ndarray_t *idx[ULAB_MAX_DIMS];
    for (uint8_t d = 0; d < a->ndim; ++d) {
        idx[d] = ulab_new_1d(dtype, count);
        items[d] = KT_OBJ_FROM_PTR(idx[d]);
    }
    for (size_t i = 0, j = 0; i < c->len; ++i) {
        if (ulab_load_float(c->dtype, p + i * c->itemsize) == 0.0f) {
            continue;
        }
        size_t rest = i;
        // Splits the flat index from the last axis, the fastest-moving one, to the first. In shape
        // (2,3), i = 5 gives 5 % 3 = 2, then 1 % 2 = 1, so the position is (1,2).
        for (int d = a->ndim - 1; d >= 0; --d) {
            ulab_store_float(dtype, idx[d]->storage + j * idx[d]->itemsize, (float)(rest % a->shape[d]));
            rest /= a->shape[d];
        }
        ++j;
    }
    return kt_obj_new_tuple(a->ndim, items);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_KW(ulab_clip_obj, 3, ulab_clip);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_maximum_obj, ulab_maximum);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_minimum_obj, ulab_minimum);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_equal_obj, ulab_equal);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_not_equal_obj, ulab_not_equal);
// The range cannot exclude a count of two, so ulab_where rejects that itself.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ulab_where_obj, 1, 3, ulab_where);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_dot_obj, ulab_dot);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_cross_obj, ulab_cross);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_convolve_obj, ulab_convolve);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_interp_obj, 3, ulab_interp);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_trapz_obj, 1, ulab_trapz);
KT_DEFINE_CONST_FUN_OBJ_2(ulab_polyval_obj, ulab_polyval);
KT_DEFINE_CONST_FUN_OBJ_3(ulab_polyfit_obj, ulab_polyfit);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_roll_obj, 2, ulab_roll);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_flip_obj, 1, ulab_flip);
KT_DEFINE_CONST_FUN_OBJ_1(ulab_isfinite_obj, ulab_isfinite);
KT_DEFINE_CONST_FUN_OBJ_1(ulab_isinf_obj, ulab_isinf);
KT_DEFINE_CONST_FUN_OBJ_1(ulab_isnan_obj, ulab_isnan);
KT_DEFINE_CONST_FUN_OBJ_1(ulab_nonzero_obj, ulab_nonzero);
