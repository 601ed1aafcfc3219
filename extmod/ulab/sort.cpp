// Sorting: sort (a copy, or in place as a method), argsort and unique. Values are ordered as
// floats (exact for every integer type), NaN last as numpy puts them; the merge sort keeps
// equal values in their order, so argsort gives the first index of a tie first.

#include <cstring>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/reduce.h"
#include "py/argcheck.h"
#include "py/runtime.h"

namespace {

bool less(float a, float b) { return a < b || (b != b && a == a); }

// Bottom-up merge sort of n items through a buffer of n; before(x, y) orders them.
template <typename T, typename Before>
void merge_sort(T *items, T *tmp, size_t n, Before before) {
    T *src = items, *dst = tmp;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = lo + width < n ? lo + width : n;
            size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
            }
            while (i < mid) {
                dst[k++] = src[i++];
            }
            while (j < hi) {
                dst[k++] = src[j++];
            }
        }
        T *t = src;
        src = dst;
        dst = t;
    }
    if (src != items) {
        std::memcpy(items, src, n * sizeof(T));
    }
}

} // namespace

void ulab_sort_floats(float *v, size_t n) {
    float *tmp = m_new(float, n);
    merge_sort(v, tmp, n, less);
    m_del(float, tmp, n);
}

void ulab_argsort_floats(const float *keys, uint32_t *index, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        index[i] = (uint32_t)i;
    }
    uint32_t *tmp = m_new(uint32_t, n);
    merge_sort(index, tmp, n, [keys](uint32_t x, uint32_t y) { return less(keys[x], keys[y]); });
    m_del(uint32_t, tmp, n);
}

namespace {

struct sort_ctx_t {
    float *values;
    uint32_t *index;
    ulab_ndarray_t *out; // argsort's result, axis last
};

// Sorts a line of a private copy in place.
void sort_line(void *ctx_in, const ulab_line_t *line, size_t) {
    const sort_ctx_t *ctx = (const sort_ctx_t *)ctx_in;
    ulab_row_to_float(line->dtype, line->p, line->stride, line->n, ctx->values);
    ulab_sort_floats(ctx->values, line->n);
    ulab_row_from_float(line->dtype, (uint8_t *)line->p, line->stride, line->n, ctx->values);
}

void argsort_line(void *ctx_in, const ulab_line_t *line, size_t i) {
    const sort_ctx_t *ctx = (const sort_ctx_t *)ctx_in;
    ulab_row_to_float(line->dtype, line->p, line->stride, line->n, ctx->values);
    ulab_argsort_floats(ctx->values, ctx->index, line->n);
    ulab_ndarray_t *out = ctx->out;
    for (size_t k = 0; k < line->n; ++k) {
        ulab_store_int(out->dtype, out->storage + (i * line->n + k) * out->itemsize, (int32_t)ctx->index[k]);
    }
}

constinit const kt_arg_t sort_args[] = {
    {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(-1)}},
};

// A sorted copy of a along axis (all elements, flattened, for None).
ulab_ndarray_t *sorted(const ulab_ndarray_t *a, kt_obj_t axis) {
    ulab_ndarray_t *r = ulab_contiguous(a, a->dtype, true);
    if (a->ndim == 0) {
        return r;
    }
    ulab_lines_t lines;
    ulab_lines_init(&lines, r, axis);
    sort_ctx_t ctx = {m_new(float, lines.length), nullptr, nullptr};
    ulab_lines_each(&lines, sort_line, &ctx);
    return lines.all ? (ulab_ndarray_t *)lines.source : r;
}

kt_obj_t ulab_sort(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, sort_args, v);
    return KT_OBJ_FROM_PTR(sorted(ulab_from_obj(v[0].u_obj), v[1].u_obj));
}

kt_obj_t ulab_sort_method(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, sort_args, v);
    ulab_ndarray_t *a = ulab_nd(v[0].u_obj);
    if (v[1].u_obj == kt_const_none) {
        kt_raise_ValueError(KT_ERROR_TEXT("in-place sort needs an axis"));
    }
    ulab_assign(a, sorted(a, v[1].u_obj));
    return kt_const_none;
}

kt_obj_t ulab_argsort(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, sort_args, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    if (a->ndim == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("argsort of an array without axes"));
    }
    ulab_lines_t lines;
    ulab_lines_init(&lines, a, v[1].u_obj);
    size_t shape[ULAB_MAX_DIMS];
    std::memcpy(shape, lines.out_shape, sizeof shape);
    shape[lines.out_ndim] = lines.length;
    uint8_t dtype = lines.length <= 65536 ? ULAB_UINT16 : ULAB_FLOAT;
    sort_ctx_t ctx = {m_new(float, lines.length), m_new(uint32_t, lines.length),
                      ulab_new(dtype, (uint8_t)(lines.out_ndim + 1), shape)};
    ulab_lines_each(&lines, argsort_line, &ctx);
    return ulab_lines_restore(ctx.out, &lines, a, v[1].u_obj);
}

kt_obj_t ulab_unique(kt_obj_t a_obj) {
    ulab_ndarray_t *s = sorted(ulab_from_obj(a_obj), kt_const_none);
    size_t n = 0;
    // s is private (a sorted copy, or a flat view of one): it is compacted where it lies.
    uint8_t *dst = ulab_data(s, true);
    const uint8_t *p = dst;
    size_t size = s->itemsize;
    for (size_t i = 0; i < s->len; ++i) {
        if (n == 0 || std::memcmp(dst + (n - 1) * size, p + i * size, size) != 0) {
            std::memmove(dst + n * size, p + i * size, size);
            ++n;
        }
    }
    if (s->ndim == 0) {
        return KT_OBJ_FROM_PTR(ulab_reshape(s, 1, &n));
    }
    s->shape[0] = n;
    s->len = n;
    return KT_OBJ_FROM_PTR(s);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_KW(ulab_sort_obj, 1, ulab_sort);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_sort_method_obj, 1, ulab_sort_method);
KT_DEFINE_CONST_FUN_OBJ_KW(ulab_argsort_obj, 1, ulab_argsort);
KT_DEFINE_CONST_FUN_OBJ_1(ulab_unique_obj, ulab_unique);
