// The array record: allocation with checked sizes, views, access to the data of owned and
// foreign storage, conversion of arguments, shapes and axes.

#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Stands in for the storage of an empty array, so data pointers are never null.
uint32_t no_elements = 0;

// Fills the fields common to owned, view and foreign arrays. len, shape and strides are left for
// the caller, and with both root and storage null the record is neither an owner nor a view until
// one of them is set.
ulab_ndarray_t *new_record(uint8_t dtype, uint8_t ndim) {
    ulab_ndarray_t *a = kt_obj_malloc(ulab_ndarray_t, &ulab_ndarray_type);
    a->dtype = dtype;
    a->ndim = ndim;
    a->itemsize = (uint8_t)ulab_dtype_size(dtype);
    a->readonly = 0;
    a->root = KT_OBJ_NULL;
    a->storage = nullptr;
    a->offset = 0;
    a->extent = 0;
    return a;
}

[[noreturn]] void raise_too_big() { kt_raise_msg(&kt_type_MemoryError, KT_ERROR_TEXT("array is too big")); }

// The bytes a view reaches past its root's start; ValueError when it would reach before it.
size_t view_extent(const ulab_ndarray_t *v) {
    // An empty view addresses no element, so its offset does not matter and it reaches nothing.
    if (v->len == 0) {
        return 0;
    }
    // lo and hi follow the lowest and highest element start. A negative stride pulls lo down, a
    // positive one pushes hi up. With offset 8, shape (3) and stride -4 the span is -8, so lo is 0
    // and hi stays 8; with itemsize 4 the extent is 12.
    int64_t lo = (int64_t)v->offset, hi = (int64_t)v->offset;
    for (uint8_t i = 0; i < v->ndim; ++i) {
        // Signed 64-bit arithmetic keeps a negative stride negative. shape[i] - 1 cannot wrap,
        // because a zero axis has already returned above.
        int64_t span = (int64_t)(v->shape[i] - 1) * v->strides[i];
        (span < 0 ? lo : hi) += span;
    }
    if (lo < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("view outside the array"));
    }
    // hi is where the furthest element starts, so its own size is added to reach its end.
    return (size_t)(hi + v->itemsize);
}

} // namespace

void ulab_raise_axis(kt_int_t axis, uint8_t ndim) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("axis %d is out of bounds for array of dimension %u"), (int)axis,
                             (unsigned)ndim);
}

ulab_ndarray_t *ulab_new(uint8_t dtype, uint8_t ndim, const size_t *shape_in) {
    // Copied before allocating: shape may lie in a record nothing else keeps alive, and the
    // collector does not follow a pointer into the middle of one.
    size_t shape[ULAB_MAX_DIMS];
    for (uint8_t i = 0; i < ndim; ++i) {
        shape[i] = shape_in[i];
    }
    ulab_ndarray_t *a = new_record(dtype, ndim);
    // len counts elements and becomes 0 with any zero axis. span counts such an axis as 1, so it
    // bounds the strides computed below as well as the storage size.
    size_t len = 1, span = a->itemsize;
    for (uint8_t i = 0; i < ndim; ++i) {
        a->shape[i] = shape[i];
        len = m_size_mul(len, shape[i]);
        span = m_size_mul(span, shape[i] == 0 ? 1 : shape[i]);
    }
    // Every byte offset must fit a stride, even along the axes of an empty array.
    if (span > (size_t)INT32_MAX) {
        raise_too_big();
    }
    a->len = len;
    int32_t stride = a->itemsize;
    // Strides grow from the last axis backwards, which makes the array C-ordered. With itemsize 4
    // and shape (2, 3) they become 4 for axis 1 and 12 for axis 0. The running product ends at
    // span, so the check above keeps it within int32_t.
    for (int i = (int)ndim - 1; i >= 0; --i) {
        a->strides[i] = stride;
        stride *= (int32_t)(shape[i] == 0 ? 1 : shape[i]);
    }
    // len * itemsize is at most span, so this product cannot overflow.
    a->storage = len == 0 ? (uint8_t *)&no_elements : (uint8_t *)m_malloc_without_collect(len * a->itemsize);
    return a;
}

ulab_ndarray_t *ulab_new_1d(uint8_t dtype, size_t n) { return ulab_new(dtype, 1, &n); }

ulab_ndarray_t *ulab_new_like(const ulab_ndarray_t *a, uint8_t dtype) { return ulab_new(dtype, a->ndim, a->shape); }

// Shares a's data under a new layout. shape and strides are read after the record is allocated, so
// the caller must keep them alive across the call; offset_from_a counts bytes and may be negative,
// as for a reversed axis.
ulab_ndarray_t *ulab_view(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape, const int32_t *strides,
                          int64_t offset_from_a) {
    ulab_ndarray_t *v = new_record(a->dtype, ndim);
    size_t len = 1;
    for (uint8_t i = 0; i < ndim; ++i) {
        v->shape[i] = shape[i];
        v->strides[i] = strides[i];
        len *= shape[i]; // a view never holds more elements than its root
    }
    v->len = len;
    v->readonly = a->readonly;
    // A view of a view takes over its root, so chains never build up and ulab_data needs a single
    // step to find the data. Offsets add up to match: a view 24 bytes into a view at offset 8 gets
    // offset 32 from the root.
    v->root = a->root != KT_OBJ_NULL ? a->root : KT_OBJ_FROM_PTR(a);
    // An empty view ignores the requested offset, which may point past the last element.
    int64_t offset = (int64_t)a->offset + (len == 0 ? 0 : offset_from_a);
    if (offset < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("view outside the array"));
    }
    v->offset = (size_t)offset;
    // Needs offset, shape, strides and len in place. It also rejects strides that would step
    // before the root's start.
    v->extent = view_extent(v);
    return v;
}

ulab_ndarray_t *ulab_new_foreign(kt_obj_t owner, uint8_t dtype, size_t offset, size_t count) {
    ulab_ndarray_t *a = new_record(dtype, 1);
    kt_buffer_info_t info;
    // The buffer is requested here just to learn whether the owner grants write access. Its
    // address is not kept, since ulab_data asks again whenever the data is needed.
    a->readonly = !kt_get_buffer(owner, &info, KT_BUFFER_RW);
    a->shape[0] = count;
    a->strides[0] = a->itemsize;
    a->len = count;
    a->root = owner;
    a->offset = offset;
    // Recorded without comparing it to the buffer's present length; ulab_data makes that
    // comparison at each access.
    a->extent = count == 0 ? 0 : offset + count * a->itemsize;
    return a;
}

uint8_t *ulab_data(const ulab_ndarray_t *a, bool write) {
    if (a->root == KT_OBJ_NULL) {
        return a->storage;
    }
    // Such a root owns its storage, because ulab_view never records a view as root, so adding the
    // offset is enough.
    if (ulab_is_ndarray(a->root)) {
        return ulab_nd(a->root)->storage + a->offset;
    }
    kt_buffer_info_t info;
    // A failed write request is reported as a read-only destination, a failed read request as a
    // lost buffer.
    if (!kt_get_buffer(a->root, &info, write ? KT_BUFFER_RW : KT_BUFFER_READ)) {
        if (write) {
            kt_raise_ValueError(KT_ERROR_TEXT("assignment destination is read-only"));
        }
        kt_raise_TypeError(KT_ERROR_TEXT("the array's buffer is gone"));
    }
    // The owner may have been resized since the array was made. extent covers the furthest byte
    // the strides reach, so this one comparison covers all elements.
    if (info.len < a->extent) {
        kt_raise_ValueError(KT_ERROR_TEXT("the buffer under the array has shrunk"));
    }
    if (a->extent == 0) {
        return (uint8_t *)&no_elements;
    }
    return (uint8_t *)info.buf + a->offset;
}

bool ulab_is_contiguous(const ulab_ndarray_t *a) {
    int32_t expect = a->itemsize;
    for (int i = (int)a->ndim - 1; i >= 0; --i) {
        // The stride of an axis of length 1 is never stepped along, so any value passes. Shape (3,
        // 1) with itemsize 4 needs a stride of 4 on axis 0, whatever axis 1 holds.
        if (a->shape[i] != 1 && a->strides[i] != expect) {
            return false;
        }
        expect *= (int32_t)a->shape[i];
    }
    return true;
}

ulab_ndarray_t *ulab_contiguous(const ulab_ndarray_t *a, uint8_t dtype, bool copy) {
    // Returns a's own record, not a new one. Callers that will change the record or its data must
    // pass copy as true.
    if (!copy && dtype == a->dtype && ulab_is_contiguous(a)) {
        return (ulab_ndarray_t *)a;
    }
    ulab_ndarray_t *r = ulab_new(dtype, a->ndim, a->shape);
    ulab_assign(r, a);
    return r;
}

// The caller must pass a shape with exactly a->len elements, as nothing here checks it. If a is
// not C-ordered the view lies over a fresh copy, so later writes to the result do not reach a.
ulab_ndarray_t *ulab_reshape(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape) {
    ulab_ndarray_t *c = ulab_contiguous(a, a->dtype, false);
    int32_t strides[ULAB_MAX_DIMS];
    int32_t stride = c->itemsize;
    for (int i = (int)ndim - 1; i >= 0; --i) {
        strides[i] = stride;
        // A zero axis counts as 1, as in ulab_new, so the outer strides do not collapse to 0.
        stride *= (int32_t)(shape[i] == 0 ? 1 : shape[i]);
    }
    return ulab_view(c, ndim, shape, strides, 0);
}

// Splits i into one index per axis, last axis first. For shape (2, 3), i = 5 gives 5 % 3 = 2 on
// axis 1, then 5 / 3 = 1 on axis 0, so element [1][2] is read. i must be below a->len, which also
// rules out dividing by a zero axis.
float ulab_get_float(const ulab_ndarray_t *a, size_t i) {
    const uint8_t *p = ulab_data(a, false);
    for (int axis = (int)a->ndim - 1; axis >= 0; --axis) {
        p += (int64_t)(i % a->shape[axis]) * a->strides[axis];
        i /= a->shape[axis];
    }
    return ulab_load_float(a->dtype, p);
}

kt_obj_t ulab_result(ulab_ndarray_t *a) {
    if (a->ndim == 0) {
        return ulab_item_get(a->dtype, ulab_data(a, false));
    }
    return KT_OBJ_FROM_PTR(a);
}

kt_obj_t ulab_shape_tuple(uint8_t ndim, const size_t *shape) {
    kt_obj_t items[ULAB_MAX_DIMS];
    for (uint8_t i = 0; i < ndim; ++i) {
        items[i] = kt_obj_new_int_from_uint((kt_uint_t)shape[i]);
    }
    return kt_obj_new_tuple(ndim, items);
}

namespace {

// Unlike resolve_shape for reshape, -1 has no special meaning here and is refused with other
// negatives.
size_t dimension_from_obj(kt_obj_t o) {
    kt_int_t n = kt_obj_get_int(o);
    if (n < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("negative dimensions are not allowed"));
    }
    return (size_t)n;
}

[[noreturn]] void raise_too_many_dims(size_t n) {
    kt_raise_ValueError_varg(KT_ERROR_TEXT("maximum supported dimension for an ndarray is 4, found %u"), (unsigned)n);
}

} // namespace

uint8_t ulab_shape_from_obj(kt_obj_t o, size_t *shape) {
    if (kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int)) {
        shape[0] = dimension_from_obj(o);
        return 1;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(o, &n, &items);
    // Checked before the loop writes, because callers provide room for ULAB_MAX_DIMS sizes. An
    // empty sequence gives 0 axes, the shape of a single element.
    if (n > ULAB_MAX_DIMS) {
        raise_too_many_dims(n);
    }
    for (size_t i = 0; i < n; ++i) {
        shape[i] = dimension_from_obj(items[i]);
    }
    return (uint8_t)n;
}

size_t ulab_axis(kt_obj_t axis, uint8_t ndim) {
    kt_int_t k = kt_obj_get_int(axis);
    // An array without axes is treated as having one, so 0 and -1 are accepted and both give 0.
    // With 3 axes the range is -3 to 2, and -1 becomes 2.
    kt_int_t n = ndim == 0 ? 1 : ndim;
    if (k < -n || k >= n) {
        ulab_raise_axis(k, ndim);
    }
    return (size_t)(k < 0 ? k + n : k);
}

// The other axes keep their order: shape (2, 3, 4) with axis 0 becomes (3, 4, 2). axis must be
// below a->ndim, as ulab_axis ensures for arrays that have axes. No data moves, so writes through
// the view reach a.
ulab_ndarray_t *ulab_axis_last(const ulab_ndarray_t *a, size_t axis) {
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_DIMS];
    uint8_t j = 0;
    for (uint8_t i = 0; i < a->ndim; ++i) {
        if (i != axis) {
            shape[j] = a->shape[i];
            strides[j++] = a->strides[i];
        }
    }
    shape[j] = a->shape[axis];
    strides[j] = a->strides[axis];
    return ulab_view(a, a->ndim, shape, strides, 0);
}

// ---- Arrays from Python values ----------------------------------------------------------------------

namespace {

// Exact types only. Anything else, strings included, counts as a single item unless from_obj has
// turned it into a list first.
bool is_nested(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return t == &kt_type_list || t == &kt_type_tuple || t == &ulab_ndarray_type;
}

size_t nested_len(kt_obj_t o) {
    if (ulab_is_ndarray(o)) {
        const ulab_ndarray_t *a = ulab_nd(o);
        return a->ndim == 0 ? 1 : a->shape[0];
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(o, &n, &items);
    return n;
}

kt_obj_t nested_item(kt_obj_t o, size_t i) {
    if (ulab_is_ndarray(o)) {
        return ulab_index_first(ulab_nd(o), i);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(o, &n, &items);
    return items[i];
}

[[noreturn]] void raise_inhomogeneous() {
    kt_raise_ValueError(KT_ERROR_TEXT("setting an array element with a sequence. The requested array has an "
                                      "inhomogeneous shape"));
}

// The shape of nested sequences, followed down their first items.
uint8_t nested_shape(kt_obj_t o, size_t *shape, uint8_t *dtype_hint) {
    uint8_t ndim = 0;
    while (is_nested(o)) {
        // An array supplies all its remaining axes at once and ends the descent; its type becomes
        // the hint.
        if (ulab_is_ndarray(o)) {
            const ulab_ndarray_t *a = ulab_nd(o);
            if (ndim + a->ndim > ULAB_MAX_DIMS) {
                raise_too_many_dims(ndim + a->ndim);
            }
            for (uint8_t i = 0; i < a->ndim; ++i) {
                shape[ndim++] = a->shape[i];
            }
            *dtype_hint = a->dtype;
            return ndim;
        }
        // Tested before the write below; it also ends the descent into a list that contains
        // itself.
        if (ndim == ULAB_MAX_DIMS) {
            raise_too_many_dims(ndim + 1);
        }
        size_t n = nested_len(o);
        shape[ndim++] = n;
        // There is no first item to follow, so [[], []] gets the shape (2, 0).
        if (n == 0) {
            break;
        }
        o = nested_item(o, 0);
    }
    return ndim;
}

struct nested_fill_t {
    ulab_ndarray_t *a;
    uint8_t *data;
    size_t next; // element index in C order
};

// Compares with the True and False objects themselves, so 0 and 1 do not count as bools.
bool all_bool(kt_obj_t o, uint8_t depth, uint8_t ndim) {
    if (depth == ndim) {
        return o == kt_const_true || o == kt_const_false;
    }
    if (ulab_is_ndarray(o)) {
        return ulab_nd(o)->dtype == ULAB_BOOL;
    }
    size_t n = nested_len(o);
    for (size_t i = 0; i < n; ++i) {
        if (!all_bool(nested_item(o, i), (uint8_t)(depth + 1), ndim)) {
            return false;
        }
    }
    return true;
}

// Walks o in the same order as the C-ordered storage, so next alone locates the target.
// nested_shape looked at first items only; the checks here hold all the others to that shape. [[1,
// 2], [3]] has shape (2, 2), and the second row fails with length 1.
void fill_nested(nested_fill_t *f, kt_obj_t o, uint8_t depth) {
    const ulab_ndarray_t *a = f->a;
    if (depth == a->ndim) {
        if (is_nested(o)) {
            raise_inhomogeneous();
        }
        ulab_item_set(a->dtype, f->data + f->next * a->itemsize, o);
        f->next++;
        return;
    }
    if (!is_nested(o) || nested_len(o) != a->shape[depth]) {
        raise_inhomogeneous();
    }
    if (ulab_is_ndarray(o)) {
        // A whole array fills the rest of the axes at once.
        const ulab_ndarray_t *src = ulab_nd(o);
        bool fits = src->ndim == a->ndim - depth;
        size_t count = 1;
        for (uint8_t i = 0; fits && i < src->ndim; ++i) {
            fits = src->shape[i] == a->shape[depth + i];
            count *= src->shape[i];
        }
        if (!fits) {
            raise_inhomogeneous();
        }
        // The target view covers the part of a not yet filled at this depth. In shape (2, 3),
        // after one row, next is 3, so the view has shape (3), starts 3 * itemsize bytes in, and
        // next then moves to 6.
        ulab_ndarray_t *dst = ulab_view(a, src->ndim, a->shape + depth, a->strides + depth,
                                        (int64_t)(f->next * a->itemsize));
        ulab_assign(dst, src);
        f->next += count;
        return;
    }
    size_t n = nested_len(o);
    for (size_t i = 0; i < n; ++i) {
        fill_nested(f, nested_item(o, i), (uint8_t)(depth + 1));
    }
}

ulab_ndarray_t *from_obj(kt_obj_t o, int dtype) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    // The items are gone through more than once, for shape, type and values, so a one-pass
    // iterable must become a list first. Strings are iterable too but are kept whole.
    if (!is_nested(o) && !kt_obj_is_small_int(o) && !kt_obj_is_float(o) && o != kt_const_true &&
        o != kt_const_false && t != &kt_type_int && !kt_obj_is_str(o) && KT_OBJ_TYPE_HAS_SLOT(t, iter)) {
        o = kt_call_function_1(KT_ROM_PTR(&kt_type_list), o); // range, generators, other iterables
    }
    size_t shape[ULAB_MAX_DIMS];
    uint8_t hint = 0; // the type of an array met among the items
    uint8_t ndim = nested_shape(o, shape, &hint);
    if (dtype < 0) {
        // The type of an array met on the way down wins, then bool if all items are bools, then
        // float. So [1, 2] becomes a float array.
        dtype = hint != 0 ? (int)hint : all_bool(o, 0, ndim) ? (int)ULAB_BOOL : (int)ULAB_FLOAT;
    }
    ulab_ndarray_t *a = ulab_new((uint8_t)dtype, ndim, shape);
    nested_fill_t f = {a, a->storage, 0};
    fill_nested(&f, o, 0);
    return a;
}

} // namespace

ulab_ndarray_t *ulab_from_obj(kt_obj_t o) {
    // The very same array comes back, so a caller that writes to the result changes the argument.
    if (ulab_is_ndarray(o)) {
        return ulab_nd(o);
    }
    return from_obj(o, -1);
}

// dtype is never negative here, so from_obj uses it as given. An array argument does not come back
// as itself, even when its type already matches.
ulab_ndarray_t *ulab_from_obj_dtype(kt_obj_t o, uint8_t dtype) { return from_obj(o, dtype); }
