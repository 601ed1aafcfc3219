// Subscripts: integers, slices, Ellipsis and None give views; boolean masks and integer arrays
// select copies; assignment goes through the same paths. Iteration walks the first axis.

#include <cstring>

#include "extmod/ulab/ndarray.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Resolves a subscript either to a view on the array's own bytes or to a list of byte offsets. In
// ulab_ndarray_subscr a lone integer on one axis goes straight to the element, array_selection
// then claims lists and arrays, and basic_view gets the rest and raises this error for what it
// does not know. A selection_t carries the offsets from the two builders to load_selection, which
// copies elements out, and store_selection, which writes them. Integer positions in a subscript
// pass through checked_index before they turn into offsets.
[[noreturn]] void raise_bad_index() {
    kt_raise_IndexError(KT_ERROR_TEXT("only integers, slices (`:`), ellipsis (`...`), numpy.newaxis (`None`) and "
                                      "integer or boolean arrays are valid indices"));
}

[[noreturn]] void raise_too_many_indices(uint8_t ndim, size_t n) {
    kt_raise_IndexError_varg(KT_ERROR_TEXT("too many indices for array: array is %u-dimensional, but %u were indexed"),
                             (unsigned)ndim, (unsigned)n);
}

// Accepts -size to size - 1 and returns the position counted from the front: with size 5, -1
// becomes 4 and -6 raises. An axis of size 0 rejects every index. The axis number serves only the
// message.
size_t checked_index(kt_int_t i, size_t size, size_t axis) {
    kt_int_t n = (kt_int_t)size;
    if (i < -n || i >= n) {
        kt_raise_IndexError_varg(KT_ERROR_TEXT("index %d is out of bounds for axis %u with size %u"), (int)i,
                                 (unsigned)axis, (unsigned)size);
    }
    return (size_t)(i < 0 ? i + n : i);
}

// The exact type test keeps bools out, so a[True] is not taken as a[1].
bool is_int_index(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// A view for integers, slices, Ellipsis and None; *scalar is set when every axis was taken by
// an integer (the view then has no axes).
ulab_ndarray_t *basic_view(const ulab_ndarray_t *a, size_t n, const kt_obj_t *items) {
    // Counts the items that use up an axis of a; None and the ellipsis do not. The total has to be
    // known before the second pass, because it decides how many axes the ellipsis stands for.
    size_t consuming = 0;
    bool ellipsis = false;
    for (size_t i = 0; i < n; ++i) {
        if (items[i] == kt_const_ellipsis) {
            if (ellipsis) {
                kt_raise_IndexError(KT_ERROR_TEXT("an index can only have a single ellipsis ('...')"));
            }
            ellipsis = true;
        } else if (items[i] != kt_const_none) {
            if (!is_int_index(items[i]) && !kt_obj_is_exact_type(items[i], &kt_type_slice)) {
                raise_bad_index();
            }
            ++consuming;
        }
    }
    if (consuming > a->ndim) {
        raise_too_many_indices(a->ndim, consuming);
    }
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_DIMS];
    uint8_t ndim = 0, axis = 0;
    int64_t offset = 0;
    // Appends one axis to the result. The limit is checked before the write because None adds axes
    // beyond those of a and could otherwise run past the arrays.
    auto push = [&](size_t size, int64_t stride) {
        if (ndim == ULAB_MAX_DIMS) {
            kt_raise_ValueError(KT_ERROR_TEXT("maximum supported dimension for an ndarray is 4"));
        }
        shape[ndim] = size;
        strides[ndim++] = (int32_t)stride;
    };
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t item = items[i];
        if (item == kt_const_none) {
            // An axis of length 1 is never stepped along, so its stride can be 0.
            push(1, 0);
        } else if (item == kt_const_ellipsis) {
            // Takes the axes no other item claims: a[..., 0] on three axes copies two of them
            // here. The number may be zero.
            for (size_t k = 0; k < a->ndim - consuming; ++k, ++axis) {
                push(a->shape[axis], a->strides[axis]);
            }
        } else if (is_int_index(item)) {
            kt_int_t v;
            kt_obj_get_index_maybe(item, &v);
            // An integer only moves the start; nothing is pushed, so its axis disappears from the
            // result.
            offset += (int64_t)checked_index(v, a->shape[axis], axis) * a->strides[axis];
            ++axis;
        } else {
            kt_bound_slice_t s;
            kt_obj_slice_indices(item, (kt_int_t)a->shape[axis], &s);
            // Distance divided by step, rounded up. 1:8:3 gives (7 + 2) / 3 = 3 elements, at 1, 4
            // and 7; from 7 down to 1 by -2 gives 7 / 2 = 3, at 7, 5 and 3.
            int64_t count = s.step > 0 ? ((int64_t)s.stop - s.start + s.step - 1) / s.step
                                       : ((int64_t)s.start - s.stop - s.step - 1) / -(int64_t)s.step;
            // A start beyond the stop can make the count negative: 5:2 gives -3, which means
            // empty.
            if (count < 0) {
                count = 0;
            }
            // The start of an empty slice may equal the axis length, so the offset stays put
            // rather than pointing past the data.
            if (count > 0) {
                offset += (int64_t)s.start * a->strides[axis];
            }
            // With two or more elements the step lies within the axis, so the product is a real
            // distance in the array. For fewer, a huge step could overflow the 32-bit stride, and
            // the stride is not used for stepping anyway.
            push((size_t)count, count > 1 ? (int64_t)a->strides[axis] * s.step : a->strides[axis]);
            ++axis;
        }
    }
    // Axes not mentioned are kept whole, so a[1] on two axes gives a row.
    for (; axis < a->ndim; ++axis) {
        push(a->shape[axis], a->strides[axis]);
    }
    return ulab_view(a, ndim, shape, strides, offset);
}

// ---- Selections that copy ---------------------------------------------------------------------------

// The byte offset of the i-th (C order) position over the first k axes of a.
int64_t leading_offset(const ulab_ndarray_t *a, uint8_t k, size_t i) {
    int64_t offset = 0;
    // Peels coordinates off from the last axis, which varies fastest. For shape (2, 3) and i = 4:
    // 4 % 3 = 1 and 4 / 3 = 1, which is position (1, 1).
    for (int axis = (int)k - 1; axis >= 0; --axis) {
        offset += (int64_t)(i % a->shape[axis]) * a->strides[axis];
        i /= a->shape[axis];
    }
    return offset;
}

// The positions a selection takes, as byte offsets over the first k axes of a.
struct selection_t {
    uint8_t k;           // axes the index covers
    uint8_t ndim;        // axes of the selection's own shape
    size_t shape[ULAB_MAX_DIMS];
    size_t n;            // positions
    // Holds n entries in C order of the selection, each relative to the array's first element as
    // ulab_data returns it.
    int64_t *offsets;
};

void mask_selection(const ulab_ndarray_t *a, const ulab_ndarray_t *mask, selection_t *sel) {
    // The mask may have fewer axes than a, in which case it selects whole sub-arrays; one without
    // axes is refused.
    if (mask->ndim > a->ndim || mask->ndim == 0) {
        raise_too_many_indices(a->ndim, mask->ndim);
    }
    for (uint8_t i = 0; i < mask->ndim; ++i) {
        if (mask->shape[i] != a->shape[i]) {
            kt_raise_IndexError_varg(KT_ERROR_TEXT("boolean index did not match indexed array along dimension %u; "
                                                   "dimension is %u but corresponding boolean dimension is %u"),
                                     (unsigned)i, (unsigned)a->shape[i], (unsigned)mask->shape[i]);
        }
    }
    // Packed in C order, so the flat index i is the position that leading_offset expects, whatever
    // the strides of the mask were.
    const ulab_ndarray_t *m = ulab_contiguous(mask, ULAB_BOOL, false);
    const uint8_t *bits = ulab_data(m, false);
    size_t count = 0;
    // Counts first so that the offsets can be allocated at their exact size, then a second pass
    // fills them in.
    for (size_t i = 0; i < m->len; ++i) {
        count += bits[i] != 0;
    }
    sel->k = mask->ndim;
    sel->ndim = 1;
    sel->shape[0] = count;
    sel->n = count;
    sel->offsets = m_new(int64_t, count);
    for (size_t i = 0, j = 0; i < m->len; ++i) {
        if (bits[i]) {
            sel->offsets[j++] = leading_offset(a, mask->ndim, i);
        }
    }
}

// Indexes the first axis only, and the index array's own shape becomes the leading axes of the
// result. Negative entries count from the end, as with a plain integer.
void integer_selection(const ulab_ndarray_t *a, const ulab_ndarray_t *idx, selection_t *sel) {
    if (a->ndim == 0) {
        raise_too_many_indices(0, 1);
    }
    if (idx->dtype == ULAB_FLOAT) {
        raise_bad_index();
    }
    sel->k = 1;
    sel->ndim = idx->ndim;
    for (uint8_t i = 0; i < idx->ndim; ++i) {
        sel->shape[i] = idx->shape[i];
    }
    sel->n = idx->len;
    sel->offsets = m_new(int64_t, idx->len);
    const ulab_ndarray_t *c = ulab_contiguous(idx, idx->dtype, false);
    const uint8_t *p = ulab_data(c, false);
    for (size_t i = 0; i < c->len; ++i) {
        kt_int_t v = ulab_load_int(c->dtype, p + i * c->itemsize);
        sel->offsets[i] = (int64_t)checked_index(v, a->shape[0], 0) * a->strides[0];
    }
}

// The selection an array index makes, or false for an index that is not one.
bool array_selection(const ulab_ndarray_t *a, kt_obj_t index, selection_t *sel) {
    const kt_obj_type_t *t = kt_obj_get_type(index);
    if (t == &kt_type_list) {
        index = KT_OBJ_FROM_PTR(ulab_from_obj(index));
        // A list of integers selects by position, as an integer array does.
        const ulab_ndarray_t *i = ulab_nd(index);
        // integer_selection refuses float arrays, so a list that was read as float is converted
        // first. A list read as bool is left alone and acts as a mask.
        if (i->dtype == ULAB_FLOAT) {
            index = KT_OBJ_FROM_PTR(ulab_contiguous(i, ULAB_INT16, true));
        }
    } else if (!ulab_is_ndarray(index)) {
        // A tuple ends up here as well and goes on to basic_view, which raises for an array or
        // list inside it.
        return false;
    }
    const ulab_ndarray_t *i = ulab_nd(index);
    if (i->dtype == ULAB_BOOL) {
        mask_selection(a, i, sel);
    } else {
        integer_selection(a, i, sel);
    }
    return true;
}

// The part of a below one position of a selection: the axes after the first k.
ulab_ndarray_t *block_at(const ulab_ndarray_t *a, const selection_t *sel, size_t j) {
    // Shares a's bytes, so it can be read from or assigned to. When the index covers all axes the
    // view has none and stands for one element.
    return ulab_view(a, (uint8_t)(a->ndim - sel->k), a->shape + sel->k, a->strides + sel->k, sel->offsets[j]);
}

kt_obj_t load_selection(const ulab_ndarray_t *a, const selection_t *sel) {
    size_t shape[ULAB_MAX_DIMS];
    uint8_t ndim = sel->ndim;
    // Must precede the copying below, which would otherwise write past the end of shape. A (2, 2)
    // index on an array of shape (4, 3) gives (2, 2, 3).
    if (ndim + (a->ndim - sel->k) > ULAB_MAX_DIMS) {
        kt_raise_ValueError(KT_ERROR_TEXT("maximum supported dimension for an ndarray is 4"));
    }
    std::memcpy(shape, sel->shape, ndim * sizeof(size_t));
    for (uint8_t i = sel->k; i < a->ndim; ++i) {
        shape[ndim++] = a->shape[i];
    }
    ulab_ndarray_t *r = ulab_new(a->dtype, ndim, shape);
    // Besides having nothing to copy, an empty result may come from an empty selection, and the
    // division below would then be by zero.
    if (r->len == 0) {
        return KT_OBJ_FROM_PTR(r);
    }
    size_t block = r->len / sel->n;
    // With every axis indexed each position is a single element of the same type, so its bytes are
    // copied without making views.
    if (sel->k == a->ndim) {
        const uint8_t *src = ulab_data(a, false);
        for (size_t j = 0; j < sel->n; ++j) {
            std::memcpy(r->storage + j * r->itemsize, src + sel->offsets[j], r->itemsize);
        }
    } else {
        for (size_t j = 0; j < sel->n; ++j) {
            ulab_ndarray_t *dst = ulab_view(r, (uint8_t)(a->ndim - sel->k), r->shape + sel->ndim,
                                            r->strides + sel->ndim, (int64_t)(j * block * r->itemsize));
            ulab_assign(dst, block_at(a, sel, j));
        }
    }
    return KT_OBJ_FROM_PTR(r);
}

void store_selection(ulab_ndarray_t *a, const selection_t *sel, kt_obj_t value) {
    // Returns before looking at the value, so an all-false mask accepts anything; it also keeps n
    // from being zero in the division further down.
    if (sel->n == 0) {
        return;
    }
    // The values, broadcast to the selection's shape, then written position by position.
    size_t shape[ULAB_MAX_DIMS];
    uint8_t ndim = 0;
    // The selection is flattened to one axis. As k is at least 1, the axes that follow always fit
    // into shape.
    shape[ndim++] = sel->n;
    for (uint8_t i = sel->k; i < a->ndim; ++i) {
        shape[ndim++] = a->shape[i];
    }
    // The values are gathered in a buffer of a's type before a is touched. A conversion that
    // raises leaves a unchanged, and a value that overlaps a is read completely before the first
    // write.
    ulab_ndarray_t *values = ulab_new(a->dtype, ndim, shape);
    if (ulab_is_ndarray(value)) {
        const ulab_ndarray_t *v = ulab_nd(value);
        if (v->len == values->len && v->ndim != ndim) {
            // Shaped like the selection of an integer array of several axes: taken in order.
            v = ulab_reshape(v, ndim, shape);
        }
        ulab_assign(values, v);
    } else if (kt_obj_get_type(value) == &kt_type_list || kt_obj_get_type(value) == &kt_type_tuple) {
        ulab_assign(values, ulab_from_obj_dtype(value, a->dtype));
    } else {
        ulab_fill(values, value);
    }
    size_t block = values->len / sel->n;
    uint8_t *dst = ulab_data(a, true);
    // Positions are written in order, so with duplicates the last one stays: a[[0, 0]] = [1, 2]
    // leaves 2.
    for (size_t j = 0; j < sel->n; ++j) {
        if (sel->k == a->ndim) {
            std::memcpy(dst + sel->offsets[j], values->storage + j * a->itemsize, a->itemsize);
        } else {
            ulab_ndarray_t *src = ulab_view(values, (uint8_t)(ndim - 1), values->shape + 1, values->strides + 1,
                                            (int64_t)(j * block * a->itemsize));
            ulab_assign(block_at(a, sel, j), src);
        }
    }
}

// The view shares the array's bytes, so assigning to it is the store itself. a[1, 2] = 5 on two
// axes arrives as a view without axes and is filled with the one value.
void store_view(ulab_ndarray_t *view, kt_obj_t value) {
    if (ulab_is_ndarray(value)) {
        ulab_assign(view, ulab_nd(value));
    } else if (kt_obj_get_type(value) == &kt_type_list || kt_obj_get_type(value) == &kt_type_tuple) {
        ulab_assign(view, ulab_from_obj_dtype(value, view->dtype));
    } else {
        ulab_fill(view, value);
    }
}

} // namespace

// Does not check i or the number of axes: callers pass a position below shape[0] of an array with
// at least one axis. One axis gives an element object, more give a view, so writing to a row
// changes the array.
kt_obj_t ulab_index_first(const ulab_ndarray_t *a, size_t i) {
    int64_t offset = (int64_t)i * a->strides[0];
    if (a->ndim == 1) {
        return ulab_item_get(a->dtype, ulab_data(a, false) + offset);
    }
    return KT_OBJ_FROM_PTR(ulab_view(a, (uint8_t)(a->ndim - 1), a->shape + 1, a->strides + 1, offset));
}

// The value argument selects the operation: null asks for deletion, the sentinel for a read, and
// anything else is stored.
kt_obj_t ulab_ndarray_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    ulab_ndarray_t *a = ulab_nd(self);
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL; // elements cannot be deleted
    }
    // The common case first: one integer on an array of one axis.
    if (kt_obj_is_small_int(index) && a->ndim == 1) {
        size_t i = checked_index(kt_obj_small_int_value(index), a->shape[0], 0);
        if (value == KT_OBJ_SENTINEL) {
            return ulab_item_get(a->dtype, ulab_data(a, false) + (int64_t)i * a->strides[0]);
        }
        ulab_item_set(a->dtype, ulab_data(a, true) + (int64_t)i * a->strides[0], value);
        return kt_const_none;
    }
    selection_t sel;
    // Has to run before basic_view, which raises for lists and arrays.
    if (array_selection(a, index, &sel)) {
        if (value == KT_OBJ_SENTINEL) {
            return load_selection(a, &sel);
        }
        store_selection(a, &sel, value);
        return kt_const_none;
    }
    // A lone item is handled as a tuple of one, with items pointing at the local argument.
    size_t n = 1;
    kt_obj_t *items = &index;
    if (kt_obj_is_exact_type(index, &kt_type_tuple)) {
        kt_obj_tuple_get(index, &n, &items);
    }
    ulab_ndarray_t *view = basic_view(a, n, items);
    if (value == KT_OBJ_SENTINEL) {
        return ulab_result(view);
    }
    store_view(view, value);
    return kt_const_none;
}

// ---- Iteration over the first axis ---------------------------------------------------------------------

namespace {

// The state sits in the iterator buffer: the array in slot 0 and the next position in slot 1. A
// null return ends the loop, at once for an empty first axis.
kt_obj_t ndarray_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    const ulab_ndarray_t *a = ulab_nd(it->buf[0]);
    size_t i = (size_t)kt_obj_small_int_value(it->buf[1]);
    if (i >= a->shape[0]) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)(i + 1));
    return ulab_index_first(a, i);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(ulab_ndarray_iterator_type, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         ndarray_it_iternext);

kt_obj_t ulab_ndarray_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    // Refused here because the iteration reads shape[0], which an array without axes does not
    // have.
    if (ulab_nd(self)->ndim == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("iteration over a 0-d array"));
    }
    return kt_obj_index_iter_init(&ulab_ndarray_iterator_type, iter_buf, self, 0);
}
