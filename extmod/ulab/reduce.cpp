// Reductions along an axis (or over all elements): sum, mean, std, min, max, argmin, argmax,
// any, all, median; and the running forms cumsum and diff.
//
// Integer sums are exact (64-bit); over all elements they give a Python int, along an axis a
// float array, as no wider integer type exists. Float sums add pairwise, as numpy does, so a
// long sum keeps its precision.

#include <cmath>
#include <cstring>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/reduce.h"
#include "py/argcheck.h"
#include "py/objint.h"
#include "py/runtime.h"

// ---- Lines --------------------------------------------------------------------------------------------

void ulab_lines_init(ulab_lines_t *lines, const ulab_ndarray_t *a, kt_obj_t axis) {
    // An array with no dimensions has no axis to choose, so it goes down the same path as a
    // missing or None axis, even when an axis was given.
    lines->all = axis == KT_OBJ_NULL || axis == kt_const_none || a->ndim == 0;
    if (lines->all) {
        size_t n = a->len;
        // Flattening to one dimension turns the whole array into a single line, so callers can
        // read the step from strides[0].
        lines->source = ulab_reshape(a, 1, &n);
        lines->count = 1;
        lines->length = n;
        lines->out_ndim = 0;
        return;
    }
    size_t k = ulab_axis(axis, a->ndim);
    // The source has axis k moved to the end, so its last stride is the step along a line. For
    // shape (2, 3, 4) and axis 1 this gives length 3, out_shape (2, 4) and count 8.
    lines->source = ulab_axis_last(a, k);
    lines->length = a->shape[k];
    lines->out_ndim = 0;
    // Starts at one because it is a product: a one-dimensional array reduced along its only axis
    // leaves out_shape empty and still has one line.
    lines->count = 1;
    for (uint8_t i = 0; i < a->ndim; ++i) {
        if (i != k) {
            lines->out_shape[lines->out_ndim++] = a->shape[i];
            lines->count *= a->shape[i];
        }
    }
}

namespace {

// Carries the caller's callback through ulab_each_line, whose own callback receives only a row
// pointer and an index. It lives on the stack of ulab_lines_each, so it must not be kept after
// that call.
struct each_ctx_t {
    const ulab_lines_t *lines;
    void (*f)(void *ctx, const ulab_line_t *line, size_t i);
    void *ctx;
};

// Rebuilds a full line from the bare row pointer: the step is the source's last stride, since the
// reduced axis was moved there, and length and dtype are the same for every line.
void each_line(void *ctx_in, uint8_t *p, size_t i) {
    const each_ctx_t *e = (const each_ctx_t *)ctx_in;
    const ulab_ndarray_t *s = e->lines->source;
    ulab_line_t line = {p, s->strides[s->ndim - 1], e->lines->length, s->dtype};
    e->f(e->ctx, &line, i);
}

} // namespace

// Calls f once per line with the line's index. When the axis has length zero there are no elements
// to walk, so f is called count times with n = 0 and the reducer decides the outcome: shape (2, 0)
// summed along axis 1 gives two zeros, while a minimum raises.
void ulab_lines_each(const ulab_lines_t *lines, void (*f)(void *ctx, const ulab_line_t *line, size_t i), void *ctx) {
    if (lines->length == 0) {
        // Empty lines still each give a result.
        ulab_line_t line = {ulab_data(lines->source, false), 0, 0, lines->source->dtype};
        for (size_t i = 0; i < lines->count; ++i) {
            f(ctx, &line, i);
        }
        return;
    }
    each_ctx_t e = {lines, f, ctx};
    ulab_each_line(lines->source, false, each_line, &e);
}

// Gives the line as consecutive floats. Aligned floats that already lie four bytes apart are
// returned in place and buf stays untouched; otherwise the line is converted into buf, which must
// hold line->n floats. The result may therefore point into the array itself, so callers must use
// the returned pointer and not assume buf was filled.
const float *ulab_line_floats(const ulab_line_t *line, float *buf) {
    if (line->dtype == ULAB_FLOAT && line->stride == 4 && ((uintptr_t)line->p & 3) == 0) {
        return (const float *)(const void *)line->p;
    }
    ulab_row_to_float(line->dtype, line->p, line->stride, line->n, buf);
    return buf;
}

// The lines' results, axis last, put back in the array's own axis order.
kt_obj_t ulab_lines_restore(ulab_ndarray_t *out, const ulab_lines_t *lines, const ulab_ndarray_t *a, kt_obj_t axis) {
    // A flattened run has no axis to put back, so the one-dimensional result is returned as it is.
    if (lines->all) {
        return KT_OBJ_FROM_PTR(out);
    }
    // The axis is resolved again here, so a and axis must be the same ones given to
    // ulab_lines_init.
    size_t k = ulab_axis(axis, a->ndim);
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_DIMS];
    uint8_t last = (uint8_t)(a->ndim - 1);
    // Only shape and strides are rearranged at this point. Axis k takes the last entry of out and
    // the others take the remaining entries in order through j. For axis 1, an out of shape (2, 4,
    // 3) with float strides (48, 12, 4) is viewed as shape (2, 3, 4) with strides (48, 4, 12).
    for (uint8_t i = 0, j = 0; i < a->ndim; ++i) {
        if (i == k) {
            shape[i] = out->shape[last];
            strides[i] = out->strides[last];
        } else {
            shape[i] = out->shape[j];
            strides[i] = out->strides[j++];
        }
    }
    return KT_OBJ_FROM_PTR(ulab_contiguous(ulab_view(out, a->ndim, shape, strides, 0), out->dtype, true));
}

namespace {

// ---- Results ---------------------------------------------------------------------------------------------

struct value_t {
    double f;
    int64_t i;
    bool is_int;
};

// The meaning of option depends on the reducer: ddof for std_reducer, a FIND_ or TRUTH_ constant
// for those that take which, and ignored by the rest.
typedef value_t (*reducer_t)(const ulab_line_t *line, kt_int_t option);

struct reduce_ctx_t {
    reducer_t reducer;
    kt_int_t option;
    ulab_ndarray_t *out;
};

// The narrowing to 32 bits affects only extremes, indices and truth values. Integer sums ask for a
// float output, so they take the other branch and are rounded to float there.
void store_value(uint8_t dtype, uint8_t *p, value_t v) {
    if (v.is_int && dtype != ULAB_FLOAT) {
        ulab_store_int(dtype, p, (int32_t)v.i);
    } else {
        ulab_store_float(dtype, p, v.is_int ? (float)v.i : (float)v.f);
    }
}

// The result of line i goes to element i of the packed output, so lines must be numbered in the
// row-major order of out_shape.
void reduce_line(void *ctx_in, const ulab_line_t *line, size_t i) {
    const reduce_ctx_t *ctx = (const reduce_ctx_t *)ctx_in;
    store_value(ctx->out->dtype, ctx->out->storage + i * ctx->out->itemsize, ctx->reducer(line, ctx->option));
}

// Applies reducer to every line; over all elements a Python value, else an array of out_dtype.
kt_obj_t reduce(kt_obj_t a_obj, kt_obj_t axis, uint8_t out_dtype, reducer_t reducer, kt_int_t option) {
    const ulab_ndarray_t *a = ulab_from_obj(a_obj);
    ulab_lines_t lines;
    ulab_lines_init(&lines, a, axis);
    // Over all elements the reducer runs directly on the flattened line and no output array is
    // made, so an integer result reaches Python without passing through a float.
    if (lines.all) {
        const ulab_ndarray_t *s = lines.source;
        ulab_line_t line = {ulab_data(s, false), s->strides[0], lines.length, s->dtype};
        value_t v = reducer(&line, option);
        // Tested before is_int because truth values and the extremes of a boolean array arrive as
        // integers 0 or 1 and must come out as a Python bool.
        if (out_dtype == ULAB_BOOL) {
            return kt_obj_new_bool(v.is_int ? v.i != 0 : v.f != 0.0);
        }
        if (v.is_int) {
            return kt_obj_new_int_from_ll(v.i);
        }
        return kt_obj_new_float((float)v.f);
    }
    reduce_ctx_t ctx = {reducer, option, ulab_new(out_dtype, lines.out_ndim, lines.out_shape)};
    ulab_lines_each(&lines, reduce_line, &ctx);
    return ulab_result(ctx.out);
}

// ---- Sums ---------------------------------------------------------------------------------------------

// Pairwise summation: blocks of eight partial sums, halves above 128 elements.
float pairwise_sum(const float *v, size_t n) {
    if (n < 8) {
        float s = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            s += v[i];
        }
        return s;
    }
    if (n <= 128) {
        float r[8];
        for (size_t k = 0; k < 8; ++k) {
            r[k] = v[k];
        }
        size_t i = 8;
        for (; i + 8 <= n; i += 8) {
            for (size_t k = 0; k < 8; ++k) {
                r[k] += v[i + k];
            }
        }
        float s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) {
            s += v[i];
        }
        return s;
    }
    // Rounding the split down to a multiple of eight leaves the left part without a tail at this
    // level. For n = 300 the parts are 144 and 156. As n is above 128 here, half is at least 64
    // and the recursion always shrinks.
    size_t half = (n / 2) & ~(size_t)7;
    return pairwise_sum(v, half) + pairwise_sum(v + half, n - half);
}

// Equal to the largest block pairwise_sum handles without recursion, and small enough for a buffer
// on the stack.
constexpr size_t CHUNK = 128;

// Packed, aligned floats are summed in place. Other lines are converted a chunk at a time, so no
// heap memory is needed; 300 elements go as 128, 128 and 44, each summed pairwise and the chunk
// totals added in order. An empty line gives 0.
float float_sum(const ulab_line_t *line) {
    if (line->dtype == ULAB_FLOAT && line->stride == 4 && ((uintptr_t)line->p & 3) == 0) {
        return pairwise_sum((const float *)(const void *)line->p, line->n);
    }
    float buf[CHUNK], total = 0.0f;
    ulab_line_t part = *line;
    while (part.n > 0) {
        size_t m = part.n < CHUNK ? part.n : CHUNK;
        ulab_row_to_float(part.dtype, part.p, part.stride, m, buf);
        total += pairwise_sum(buf, m);
        // The product is formed in signed 64-bit arithmetic, so a negative stride moves backwards
        // through the array.
        part.p += (int64_t)part.stride * (int64_t)m;
        part.n -= m;
    }
    return total;
}

int64_t int_sum(const ulab_line_t *line) {
    int64_t s = 0;
    const uint8_t *p = line->p;
    for (size_t i = 0; i < line->n; ++i, p += line->stride) {
        s += ulab_load_int(line->dtype, p);
    }
    return s;
}

value_t sum_reducer(const ulab_line_t *line, kt_int_t) {
    if (line->dtype == ULAB_FLOAT) {
        return {float_sum(line), 0, false};
    }
    return {0.0, int_sum(line), true};
}

// Integers are summed exactly and converted only once, before the division. The empty check comes
// first so that an empty line gives NaN without relying on 0 / 0.
double line_mean(const ulab_line_t *line) {
    if (line->n == 0) {
        return NAN;
    }
    double s = line->dtype == ULAB_FLOAT ? (double)float_sum(line) : (double)int_sum(line);
    return s / (double)line->n;
}

value_t mean_reducer(const ulab_line_t *line, kt_int_t) { return {line_mean(line), 0, false}; }

// Takes two passes: the mean first, then the squared distances from it, squared in the chunk
// buffer and summed pairwise. For 1, 2, 3, 4 the mean is 2.5 and the squares total 5, so ddof 0
// gives sqrt(5 / 4), about 1.118, and ddof 1 gives sqrt(5 / 3).
value_t std_reducer(const ulab_line_t *line, kt_int_t ddof) {
    // Compared as signed numbers, since ddof may exceed the length; the unsigned difference would
    // wrap to a huge count. A divisor of zero or less gives NaN.
    if ((kt_int_t)line->n - ddof <= 0) {
        return {NAN, 0, false};
    }
    float mean = (float)line_mean(line);
    float buf[CHUNK];
    float total = 0.0f;
    ulab_line_t part = *line;
    while (part.n > 0) {
        size_t m = part.n < CHUNK ? part.n : CHUNK;
        ulab_row_to_float(part.dtype, part.p, part.stride, m, buf);
        for (size_t i = 0; i < m; ++i) {
            float d = buf[i] - mean;
            buf[i] = d * d;
        }
        total += pairwise_sum(buf, m);
        part.p += (int64_t)part.stride * (int64_t)m;
        part.n -= m;
    }
    return {std::sqrt((double)total / (double)((kt_int_t)line->n - ddof)), 0, false};
}

// ---- Extremes ------------------------------------------------------------------------------------------

enum { FIND_MIN, FIND_MAX };

// The index of the first smallest (or largest) element; a NaN wins at once, as in numpy.
size_t extreme_index(const ulab_line_t *line, kt_int_t which) {
    const uint8_t *p = line->p;
    size_t best = 0;
    float best_v = ulab_load_float(line->dtype, p);
    // Only NaN differs from itself. Every ordering comparison with NaN is false, so without this
    // test a later NaN would be reported in place of the first.
    if (best_v != best_v) {
        return 0;
    }
    p += line->stride;
    for (size_t i = 1; i < line->n; ++i, p += line->stride) {
        float v = ulab_load_float(line->dtype, p);
        if (v != v) {
            return i;
        }
        if (which == FIND_MIN ? v < best_v : v > best_v) {
            best_v = v;
            best = i;
        }
    }
    return best;
}

value_t extreme_reducer(const ulab_line_t *line, kt_int_t which) {
    if (line->n == 0) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("zero-size array to reduction operation %s which has no identity"),
                                 which == FIND_MIN ? "minimum" : "maximum");
    }
    // The winner is loaded again in its own type, so an integer array gives an integer even though
    // the search compared floats.
    const uint8_t *p = line->p + (int64_t)extreme_index(line, which) * line->stride;
    if (line->dtype == ULAB_FLOAT) {
        return {ulab_load_float(line->dtype, p), 0, false};
    }
    return {0.0, ulab_load_int(line->dtype, p), true};
}

value_t arg_extreme_reducer(const ulab_line_t *line, kt_int_t which) {
    if (line->n == 0) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("attempt to get %s of an empty sequence"),
                                 which == FIND_MIN ? "argmin" : "argmax");
    }
    return {0.0, (int64_t)extreme_index(line, which), true};
}

// ---- Truth -----------------------------------------------------------------------------------------------

enum { TRUTH_ANY, TRUTH_ALL };

// Stops at the first element that settles the answer. An empty line gives false for any and true
// for all, and NaN counts as true because it is not equal to zero.
value_t truth_reducer(const ulab_line_t *line, kt_int_t which) {
    const uint8_t *p = line->p;
    for (size_t i = 0; i < line->n; ++i, p += line->stride) {
        bool nonzero = ulab_load_float(line->dtype, p) != 0.0f;
        if (which == TRUTH_ANY && nonzero) {
            return {0.0, 1, true};
        }
        if (which == TRUTH_ALL && !nonzero) {
            return {0.0, 0, true};
        }
    }
    return {0.0, which == TRUTH_ALL ? 1 : 0, true};
}

// Sorts a float copy of the line, so the array keeps its order.
value_t median_reducer(const ulab_line_t *line, kt_int_t) {
    if (line->n == 0) {
        return {NAN, 0, false};
    }
    float *v = m_new(float, line->n);
    ulab_row_to_float(line->dtype, line->p, line->stride, line->n, v);
    ulab_sort_floats(v, line->n);
    size_t n = line->n;
    // Testing only the last element for NaN relies on the sort placing NaNs at the end. With five
    // elements the median is v[2]; with four it is the mean of v[1] and v[2], added as doubles so
    // that two large floats do not overflow.
    double m = v[n - 1] != v[n - 1] ? NAN : n % 2 ? v[n / 2] : ((double)v[n / 2 - 1] + (double)v[n / 2]) / 2.0;
    m_del(float, v, n);
    return {m, 0, false};
}

// ---- Arguments ------------------------------------------------------------------------------------------

enum { ARG_a, ARG_axis, ARG_ddof };
// Shared by every function here except diff, and its order must match the ARG_ constants used as
// indices. An axis left out stays KT_OBJ_NULL, which means all elements; only ulab_std reads ddof.
constinit const kt_arg_t reduce_args[] = {
    {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_ddof, KT_ARG_INT | KT_ARG_KW_ONLY, {.u_int = 0}},
};

void parse(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, kt_arg_val_t *v) {
    kt_arg_parse_all(n_args, pos, kw, KT_ARRAY_SIZE(reduce_args), reduce_args, v);
}

kt_obj_t ulab_sum(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ULAB_FLOAT, sum_reducer, 0);
}

kt_obj_t ulab_mean(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ULAB_FLOAT, mean_reducer, 0);
}

kt_obj_t ulab_std(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ULAB_FLOAT, std_reducer, v[ARG_ddof].u_int);
}

kt_obj_t extreme(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, kt_int_t which) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    // The output keeps the input's dtype, since an extreme is one of the elements.
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ulab_from_obj(v[ARG_a].u_obj)->dtype, extreme_reducer, which);
}
kt_obj_t ulab_min(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return extreme(n, pos, kw, FIND_MIN); }
kt_obj_t ulab_max(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return extreme(n, pos, kw, FIND_MAX); }

kt_obj_t arg_extreme(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, kt_int_t which) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    // Converted once here, because the length is needed to choose the output type; the converted
    // array is then passed on to reduce.
    const ulab_ndarray_t *a = ulab_from_obj(v[ARG_a].u_obj);
    // Indices fit uint16 along every axis a small board holds; longer ones are floats.
    uint8_t out = a->len <= 65536 ? ULAB_UINT16 : ULAB_FLOAT;
    return reduce(KT_OBJ_FROM_PTR(a), v[ARG_axis].u_obj, out, arg_extreme_reducer, which);
}
kt_obj_t ulab_argmin(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return arg_extreme(n, pos, kw, FIND_MIN); }
kt_obj_t ulab_argmax(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return arg_extreme(n, pos, kw, FIND_MAX); }

kt_obj_t truth(size_t n_args, const kt_obj_t *pos, kt_map_t *kw, kt_int_t which) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ULAB_BOOL, truth_reducer, which);
}
kt_obj_t ulab_any(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return truth(n, pos, kw, TRUTH_ANY); }
kt_obj_t ulab_all(size_t n, const kt_obj_t *pos, kt_map_t *kw) { return truth(n, pos, kw, TRUTH_ALL); }

kt_obj_t ulab_median(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    return reduce(v[ARG_a].u_obj, v[ARG_axis].u_obj, ULAB_FLOAT, median_reducer, 0);
}

// ---- Running forms ----------------------------------------------------------------------------------------

struct running_ctx_t {
    ulab_ndarray_t *out; // the result with the axis moved last
};

// The output row doubles as the conversion buffer: the line is written there as floats and then
// overwritten from left to right with its prefix sums, so 1, 2, 3 becomes 1, 3, 6. Rows are
// packed, so line i starts i * n elements into the storage.
void cumsum_line(void *ctx_in, const ulab_line_t *line, size_t i) {
    const running_ctx_t *ctx = (const running_ctx_t *)ctx_in;
    ulab_ndarray_t *out = ctx->out;
    float *dst = (float *)(void *)(out->storage + i * line->n * out->itemsize);
    ulab_row_to_float(line->dtype, line->p, line->stride, line->n, dst);
    float s = 0.0f;
    for (size_t k = 0; k < line->n; ++k) {
        s += dst[k];
        dst[k] = s;
    }
}

// Allocates one row of the given length per line, with the running axis last. There is always room
// for the extra entry, as out_ndim is one less than the array's dimensions, or zero when
// flattened.
ulab_ndarray_t *lines_out(const ulab_lines_t *lines, uint8_t dtype, size_t length) {
    size_t shape[ULAB_MAX_DIMS];
    std::memcpy(shape, lines->out_shape, sizeof shape);
    shape[lines->out_ndim] = length;
    return ulab_new(dtype, (uint8_t)(lines->out_ndim + 1), shape);
}

kt_obj_t ulab_cumsum(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[3];
    parse(n_args, pos, kw, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[ARG_a].u_obj);
    ulab_lines_t lines;
    ulab_lines_init(&lines, a, v[ARG_axis].u_obj);
    running_ctx_t ctx = {lines_out(&lines, ULAB_FLOAT, lines.length)};
    ulab_lines_each(&lines, cumsum_line, &ctx);
    // The rows were written with the axis last, so the result has to go back to the input's axis
    // order before it is returned.
    return ulab_lines_restore(ctx.out, &lines, a, v[ARG_axis].u_obj);
}

// Writes n - 1 differences between neighbours, so 1, 4, 9 gives 3, 5. The line must not be empty,
// or m would wrap around; ulab_diff stops before that happens. A single element writes nothing.
void diff_line(void *ctx_in, const ulab_line_t *line, size_t i) {
    const running_ctx_t *ctx = (const running_ctx_t *)ctx_in;
    ulab_ndarray_t *out = ctx->out;
    size_t m = line->n - 1;
    uint8_t *dst = out->storage + i * m * out->itemsize;
    const uint8_t *p = line->p;
    for (size_t k = 0; k < m; ++k, p += line->stride) {
        if (line->dtype == ULAB_FLOAT) {
            ulab_store_float(out->dtype, dst + k * out->itemsize,
                             ulab_load_float(line->dtype, p + line->stride) - ulab_load_float(line->dtype, p));
        } else {
            int32_t d = ulab_load_int(line->dtype, p + line->stride) - ulab_load_int(line->dtype, p);
            // Truth values differ where they are not equal.
            ulab_store_int(out->dtype, dst + k * out->itemsize, line->dtype == ULAB_BOOL ? d != 0 : d);
        }
    }
}

kt_obj_t ulab_diff(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_n, KT_ARG_INT, {.u_int = 1}},
        {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(-1)}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    if (v[1].u_int < 0) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("order must be non-negative but got %d"), (int)v[1].u_int);
    }
    if (a->ndim == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("diff requires input that is at least one dimensional"));
    }
    kt_obj_t axis = v[2].u_obj;
    // Each round differences the previous round's result, one element shorter along the axis: 1,
    // 4, 9 with n = 2 becomes 3, 5 and then 2. With n = 0 the loop is skipped and the input array
    // is returned.
    for (kt_int_t round = 0; round < v[1].u_int; ++round) {
        ulab_lines_t lines;
        ulab_lines_init(&lines, a, axis);
        // Ends the rounds early once nothing is left, which also keeps lines.length - 1 from
        // wrapping. Three elements with n = 5 shrink to 2, 1 and 0, and the fourth round stops
        // here.
        if (lines.length == 0) {
            break;
        }
        running_ctx_t ctx = {lines_out(&lines, a->dtype, lines.length - 1)};
        ulab_lines_each(&lines, diff_line, &ctx);
        a = ulab_nd(ulab_lines_restore(ctx.out, &lines, a, axis));
    }
    return KT_OBJ_FROM_PTR(a);
}

} // namespace

// For callers in C++ that need a plain bool: it runs the truth reducer on the flattened array
// without creating a Python object for the result. Reading i is right because truth_reducer
// returns integers on every path. An empty array gives false.
bool ulab_any_true(kt_obj_t a) {
    const ulab_ndarray_t *arr = ulab_from_obj(a);
    ulab_lines_t lines;
    ulab_lines_init(&lines, arr, KT_OBJ_NULL);
    const ulab_ndarray_t *s = lines.source;
    ulab_line_t line = {ulab_data(s, false), s->strides[0], lines.length, s->dtype};
    return truth_reducer(&line, TRUTH_ANY).i != 0;
}

KT_DEFINE_CONST_FUN_OBJ_KW(ulab_sum_obj, 1, ulab_sum);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_mean_obj, 1, ulab_mean);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_std_obj, 1, ulab_std);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_min_obj, 1, ulab_min);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_max_obj, 1, ulab_max);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_argmin_obj, 1, ulab_argmin);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_argmax_obj, 1, ulab_argmax);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_any_obj, 1, ulab_any);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_all_obj, 1, ulab_all);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_median_obj, 1, ulab_median);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_cumsum_obj, 1, ulab_cumsum);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_diff_obj, 1, ulab_diff);
