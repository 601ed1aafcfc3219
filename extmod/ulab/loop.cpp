// Walking the elements of several operands of one (broadcast) shape row by row, and the two
// walks every other part builds on: assignment with type conversion and filling.

#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/print.h"
#include "py/runtime.h"

// Steps pointers through up to ULAB_MAX_OPERANDS arrays of one common shape and hands them to a
// callback one innermost row at a time. A walk is set up with its shape, then given its operands,
// then run; running it rewrites its shape and strides, so it has to be set up anew for another
// pass. Broadcasting fits in through strides of 0, which repeat an element without copying it.
// Assignment and filling are row callbacks on this walk, while ulab_each_line is a separate loop
// that keeps the array's own axes.
void ulab_walk_init(ulab_walk_t *w, uint8_t ndim, const size_t *shape) {
    w->ndim = ndim;
    w->nops = 0;
    for (uint8_t i = 0; i < ndim; ++i) {
        w->shape[i] = shape[i];
    }
}

// The order of the calls fixes the operand's index in the row callback's p and stride. The strides
// count bytes and need one entry for each axis given to ulab_walk_init, which therefore comes
// first.
void ulab_walk_add(ulab_walk_t *w, uint8_t *base, const int32_t *strides) {
    uint8_t k = w->nops++;
    w->base[k] = base;
    for (uint8_t i = 0; i < w->ndim; ++i) {
        w->strides[k][i] = strides[i];
    }
}

namespace {

// Drops axes of one element and merges an axis into the next where every operand steps
// through both as through one, so contiguous data is a single long row.
void coalesce(ulab_walk_t *w) {
    // The result is written over the input. As out never exceeds i, no axis is overwritten before
    // it has been read.
    uint8_t out = 0;
    for (uint8_t i = 0; i < w->ndim; ++i) {
        if (w->shape[i] == 1) {
            continue;
        }
        if (out > 0) {
            bool mergeable = true;
            for (uint8_t k = 0; k < w->nops; ++k) {
                // A packed 3 x 4 float array has strides 16 and 4, and 16 == 4 * 4, so it becomes
                // one row of 12. An operand repeated along the outer axis has strides 0 and 4,
                // which keeps the axes apart for all operands.
                if (w->strides[k][out - 1] != w->strides[k][i] * (int32_t)w->shape[i]) {
                    mergeable = false;
                }
            }
            if (mergeable) {
                w->shape[out - 1] *= w->shape[i];
                for (uint8_t k = 0; k < w->nops; ++k) {
                    // The merged axis steps as the inner one did; only its length has grown.
                    w->strides[k][out - 1] = w->strides[k][i];
                }
                continue;
            }
        }
        w->shape[out] = w->shape[i];
        for (uint8_t k = 0; k < w->nops; ++k) {
            w->strides[k][out] = w->strides[k][i];
        }
        ++out;
    }
    // This covers arrays without axes as well as those whose axes all have length 1. The caller
    // takes ndim - 1 as the index of the row axis, so at least one axis must remain.
    if (out == 0) {
        // One element: a row of one.
        w->shape[0] = 1;
        for (uint8_t k = 0; k < w->nops; ++k) {
            w->strides[k][0] = 0;
        }
        out = 1;
    }
    w->ndim = out;
}

} // namespace

void ulab_walk_run(ulab_walk_t *w, ulab_row_fun_t row, void *ctx) {
    // The loop below calls row before it tests any index, so an empty shape has to be turned away
    // here.
    for (uint8_t i = 0; i < w->ndim; ++i) {
        if (w->shape[i] == 0) {
            return;
        }
    }
    coalesce(w);
    uint8_t last = (uint8_t)(w->ndim - 1);
    int32_t inner[ULAB_MAX_OPERANDS];
    uint8_t *p[ULAB_MAX_OPERANDS];
    for (uint8_t k = 0; k < w->nops; ++k) {
        inner[k] = w->strides[k][last];
        p[k] = w->base[k];
    }
    size_t index[ULAB_MAX_DIMS] = {0, 0, 0, 0};
    for (;;) {
        row(ctx, p, inner, w->shape[last]);
        // Step the outer axes like an odometer.
        int axis = (int)last - 1;
        for (; axis >= 0; --axis) {
            for (uint8_t k = 0; k < w->nops; ++k) {
                p[k] += w->strides[k][axis];
            }
            // While the axis has steps left, the next row is ready. Otherwise its whole travel is
            // taken back and the next axis outwards is stepped; the signed 64-bit product keeps
            // negative strides right.
            if (++index[axis] < w->shape[axis]) {
                break;
            }
            for (uint8_t k = 0; k < w->nops; ++k) {
                p[k] -= (int64_t)w->strides[k][axis] * (int64_t)w->shape[axis];
            }
            index[axis] = 0;
        }
        // Every outer axis has wrapped round, so all rows are done. With a single axis this holds
        // right after the first row.
        if (axis < 0) {
            return;
        }
    }
}

namespace {

struct text_sink_t {
    char *text;
    size_t cap;
    size_t len;
};

void text_sink_strn(void *data, const char *s, size_t n) {
    text_sink_t *t = (text_sink_t *)data;
    // One byte is kept for the terminator, so a cap of 8 stores at most 7 characters and the rest
    // is dropped.
    while (n-- > 0 && t->len + 1 < t->cap) {
        t->text[t->len++] = *s++;
    }
    t->text[t->len] = '\0';
}

} // namespace

// Gives "()", "(3,)" or "(2,3)". The result points into buf, so it lives only as long as buf does,
// and two shapes in one message need two buffers.
const char *ulab_shape_text(ulab_shape_text_t *buf, uint8_t ndim, const size_t *shape) {
    text_sink_t sink = {buf->text, sizeof(buf->text), 0};
    buf->text[0] = '\0';
    kt_print_t print = {&sink, text_sink_strn};
    kt_print_str(&print, "(");
    for (uint8_t i = 0; i < ndim; ++i) {
        kt_printf(&print, i == 0 ? "%u" : ",%u", (unsigned)shape[i]);
    }
    kt_print_str(&print, ndim == 1 ? ",)" : ")");
    return buf->text;
}

uint8_t ulab_broadcast_shape(const ulab_ndarray_t *a, const ulab_ndarray_t *b, size_t *shape) {
    uint8_t ndim = a->ndim > b->ndim ? a->ndim : b->ndim;
    for (uint8_t i = 0; i < ndim; ++i) {
        // Shapes are aligned at their last axes, and a negative index means that the array lacks
        // this axis, which then counts as 1. (3,1) with (4,) gives (3,4).
        int ia = (int)i - (ndim - a->ndim), ib = (int)i - (ndim - b->ndim);
        size_t da = ia < 0 ? 1 : a->shape[ia], db = ib < 0 ? 1 : b->shape[ib];
        if (da != db && da != 1 && db != 1) {
            ulab_shape_text_t ta, tb;
            kt_raise_ValueError_varg(KT_ERROR_TEXT("operands could not be broadcast together with shapes %s %s"),
                                     ulab_shape_text(&ta, a->ndim, a->shape), ulab_shape_text(&tb, b->ndim, b->shape));
        }
        // A length of 1 yields to the other length even when that is 0, so 1 with 0 gives 0.
        shape[i] = da == 1 ? db : da;
    }
    return ndim;
}

void ulab_broadcast_strides(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape, int32_t *strides) {
    for (uint8_t i = 0; i < ndim; ++i) {
        int ia = (int)i - (ndim - a->ndim);
        // A stride of 0 makes a missing or stretched axis reread the same element. The shape must
        // be one that a broadcasts to, since nothing is checked here.
        strides[i] = ia < 0 || (a->shape[ia] == 1 && shape[i] != 1) ? 0 : a->strides[ia];
    }
}

// Calls line for each run along the last axis, numbered in C order. The callback gets neither
// stride nor length and has to know them from its ctx.
void ulab_each_line(const ulab_ndarray_t *a, bool write, void (*line)(void *ctx, uint8_t *p, size_t i), void *ctx) {
    if (a->len == 0) {
        return;
    }
    uint8_t *base = ulab_data(a, write);
    if (a->ndim <= 1) {
        line(ctx, base, 0);
        return;
    }
    uint8_t outer = (uint8_t)(a->ndim - 1);
    size_t index[ULAB_MAX_DIMS] = {0, 0, 0, 0};
    // The early return for empty arrays also rules out a division by zero here. Shape (2,3,4)
    // gives 24 / 4 = 6 lines.
    size_t n_lines = a->len / a->shape[outer];
    uint8_t *p = base;
    for (size_t i = 0; i < n_lines; ++i) {
        line(ctx, p, i);
        for (int axis = outer - 1; axis >= 0; --axis) {
            p += a->strides[axis];
            if (++index[axis] < a->shape[axis]) {
                break;
            }
            p -= (int64_t)a->strides[axis] * (int64_t)a->shape[axis];
            index[axis] = 0;
        }
    }
}

// ---- Assignment ----------------------------------------------------------------------------------

namespace {

struct assign_ctx_t {
    uint8_t dst_dtype;
    uint8_t src_dtype;
};

constexpr size_t CHUNK = 64;

// Operand 0 is the destination and operand 1 the source, in the order ulab_assign adds them.
void assign_row(void *ctx_in, uint8_t *const *p, const int32_t *stride, size_t n) {
    const assign_ctx_t *ctx = (const assign_ctx_t *)ctx_in;
    uint8_t *dst = p[0];
    const uint8_t *src = p[1];
    size_t size = ulab_dtype_size(ctx->dst_dtype);
    if (ctx->dst_dtype == ctx->src_dtype) {
        if (stride[0] == (int32_t)size && stride[1] == (int32_t)size) {
            std::memmove(dst, src, n * size);
            return;
        }
        for (size_t i = 0; i < n; ++i, dst += stride[0], src += stride[1]) {
            std::memcpy(dst, src, size);
        }
        return;
    }
    // Through a working type in chunks: float when either side is one, else int32.
    bool use_float = ctx->dst_dtype == ULAB_FLOAT || ctx->src_dtype == ULAB_FLOAT;
    // Only one member is used in a call, so both share the same 256 bytes of stack.
    union {
        float f[CHUNK];
        int32_t i[CHUNK];
    } buf;
    while (n > 0) {
        // A row of 150 elements goes in chunks of 64, 64 and 22.
        size_t m = n < CHUNK ? n : CHUNK;
        if (use_float) {
            ulab_row_to_float(ctx->src_dtype, src, stride[1], m, buf.f);
            ulab_row_from_float(ctx->dst_dtype, dst, stride[0], m, buf.f);
        } else {
            ulab_row_to_int(ctx->src_dtype, src, stride[1], m, buf.i);
            ulab_row_from_int(ctx->dst_dtype, dst, stride[0], m, buf.i);
        }
        src += (int64_t)stride[1] * (int64_t)m;
        dst += (int64_t)stride[0] * (int64_t)m;
        n -= m;
    }
}

// Whether two arrays may share bytes: the same storage or the same foreign owner.
bool may_overlap(const ulab_ndarray_t *a, const ulab_ndarray_t *b) {
    // An array without a root stands for its own storage. Only the owners are compared, so two
    // disjoint views of one array also count as overlapping.
    kt_obj_t ra = a->root != KT_OBJ_NULL ? a->root : KT_OBJ_FROM_PTR(a);
    kt_obj_t rb = b->root != KT_OBJ_NULL ? b->root : KT_OBJ_FROM_PTR(b);
    return ra == rb;
}

} // namespace

void ulab_assign(ulab_ndarray_t *dst, const ulab_ndarray_t *src) {
    size_t shape[ULAB_MAX_DIMS];
    uint8_t ndim = ulab_broadcast_shape(dst, src, shape);
    // The destination is never stretched: a source of (2,3) into (1,3) broadcasts to (2,3) and is
    // refused, as is any source with more axes than the destination.
    bool same_shape = ndim == dst->ndim;
    for (uint8_t i = 0; same_shape && i < ndim; ++i) {
        same_shape = shape[i] == dst->shape[i];
    }
    if (!same_shape) {
        kt_raise_ValueError(KT_ERROR_TEXT("could not broadcast input array into the destination's shape"));
    }
    if (dst->len == 0) {
        return;
    }
    // A source that shares memory with the destination is read completely first.
    if (may_overlap(dst, src) && src->len > 1) {
        src = ulab_contiguous(src, src->dtype, true);
    }
    int32_t src_strides[ULAB_MAX_DIMS];
    // Computed after the possible copy above, because the packed copy has strides of its own.
    ulab_broadcast_strides(src, dst->ndim, dst->shape, src_strides);
    ulab_walk_t w;
    ulab_walk_init(&w, dst->ndim, dst->shape);
    ulab_walk_add(&w, ulab_data(dst, true), dst->strides);
    ulab_walk_add(&w, ulab_data(src, false), src_strides);
    assign_ctx_t ctx = {dst->dtype, src->dtype};
    ulab_walk_run(&w, assign_row, &ctx);
}

namespace {

struct fill_ctx_t {
    uint8_t item[4];
    size_t size;
};

void fill_row(void *ctx_in, uint8_t *const *p, const int32_t *stride, size_t n) {
    const fill_ctx_t *ctx = (const fill_ctx_t *)ctx_in;
    uint8_t *d = p[0];
    // memset repeats a single byte, so it serves only packed one-byte elements; the others are
    // copied one by one.
    if (ctx->size == 1 && stride[0] == 1) {
        std::memset(d, ctx->item[0], n);
        return;
    }
    for (size_t i = 0; i < n; ++i, d += stride[0]) {
        std::memcpy(d, ctx->item, ctx->size);
    }
}

} // namespace

void ulab_fill(ulab_ndarray_t *a, kt_obj_t value) {
    fill_ctx_t ctx = {{0, 0, 0, 0}, a->itemsize};
    // The value is converted once, before the test for an empty array, so it goes through
    // ulab_item_set even when there is nothing to fill.
    ulab_item_set(a->dtype, ctx.item, value);
    if (a->len == 0) {
        return;
    }
    ulab_walk_t w;
    ulab_walk_init(&w, a->ndim, a->shape);
    ulab_walk_add(&w, ulab_data(a, true), a->strides);
    ulab_walk_run(&w, fill_row, &ctx);
}
