// The ndarray class as Python sees it: construction, attributes (shape, strides, T, ...),
// the methods that reshape, convert and copy, the buffer protocol and the type record.

#include <cstring>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/ndarray.h"
#include "py/argcheck.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// An unchecked cast, so the object must already be known to be an ndarray.
ulab_ndarray_t *self_of(kt_obj_t o) { return ulab_nd(o); }

kt_obj_t strides_tuple(const ulab_ndarray_t *a) {
    kt_obj_t items[ULAB_MAX_DIMS];
    for (uint8_t i = 0; i < a->ndim; ++i) {
        items[i] = kt_obj_new_small_int(a->strides[i]);
    }
    return kt_obj_new_tuple(a->ndim, items);
}

// Axis i of the result is axis order[i] of a. With order (1, 0), shape (2, 3) and strides (12, 4)
// become (3, 2) and (4, 12). Element 0 stays first, hence the offset of 0. order must name each
// axis once, which both callers see to.
kt_obj_t transposed(const ulab_ndarray_t *a, const size_t *order) {
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_DIMS];
    for (uint8_t i = 0; i < a->ndim; ++i) {
        shape[i] = a->shape[order[i]];
        strides[i] = a->strides[order[i]];
    }
    return KT_OBJ_FROM_PTR(ulab_view(a, a->ndim, shape, strides, 0));
}

kt_obj_t reversed_axes(const ulab_ndarray_t *a) {
    size_t order[ULAB_MAX_DIMS];
    for (uint8_t i = 0; i < a->ndim; ++i) {
        order[i] = a->ndim - 1 - i;
    }
    return transposed(a, order);
}

// The shape asked of reshape with its one -1 worked out; ValueError when the sizes differ.
uint8_t resolve_shape(const ulab_ndarray_t *a, size_t n_args, const kt_obj_t *args, size_t *shape) {
    // The sizes come either as separate arguments or as one sequence. The cast drops const because
    // kt_obj_get_array hands back a plain pointer; the items are only read.
    kt_obj_t *items = (kt_obj_t *)args;
    size_t n = n_args;
    if (n_args == 1 && !kt_obj_is_small_int(args[0])) {
        kt_obj_get_array(args[0], &n, &items);
    }
    // Must come before the loop, since shape has room for ULAB_MAX_DIMS sizes.
    if (n > ULAB_MAX_DIMS) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("maximum supported dimension for an ndarray is 4, found %u"),
                                 (unsigned)n);
    }
    int unknown = -1;
    size_t known = 1;
    for (size_t i = 0; i < n; ++i) {
        kt_int_t d = kt_obj_get_int(items[i]);
        // Just the first -1 is taken as the unknown size; a second one falls through to the error
        // for negative sizes.
        if (d == -1 && unknown < 0) {
            unknown = (int)i;
            // Keeps the entry defined for the error text, and leaves known as the product of the
            // given sizes.
            shape[i] = 1;
            continue;
        }
        if (d < 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("negative dimensions not allowed"));
        }
        shape[i] = (size_t)d;
        known = m_size_mul(known, (size_t)d);
    }
    // With 12 elements, (3, -1) has known 3 and the unknown becomes 4. For (5, -1) the remainder
    // is not 0, so known stays 5 and the comparison below raises. Testing known first avoids a
    // division by zero.
    if (unknown >= 0 && known != 0 && a->len % known == 0) {
        shape[unknown] = a->len / known;
        // Marks the sizes as matching, so that the check below passes.
        known = a->len;
    }
    if (known != a->len) {
        ulab_shape_text_t text;
        kt_raise_ValueError_varg(KT_ERROR_TEXT("cannot reshape array of size %u into shape %s"), (unsigned)a->len,
                                 ulab_shape_text(&text, (uint8_t)n, shape));
    }
    return (uint8_t)n;
}

kt_obj_t reshaped(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape) {
    return KT_OBJ_FROM_PTR(ulab_reshape(a, ndim, shape));
}

// dest[0] tells the request apart: the sentinel means store or delete, with a null dest[1] for
// delete. A store that was carried out sets dest[0] to null; leaving it untouched tells the
// runtime that the attribute was not handled. Otherwise this is a load, and the value goes into
// dest[0].
void ndarray_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    ulab_ndarray_t *a = self_of(self_in);
    if (dest[0] == KT_OBJ_SENTINEL) {
        if (attr == KT_QSTR_shape && dest[1] != KT_OBJ_NULL) {
            size_t shape[ULAB_MAX_DIMS];
            // The assigned value is passed as a single argument, so an int, a tuple with a -1 or a
            // list works as it does for reshape.
            uint8_t ndim = resolve_shape(a, 1, &dest[1], shape);
            // For a strided array ulab_reshape would build a copy, and strides taken from that
            // copy would not describe a's own data.
            if (!ulab_is_contiguous(a)) {
                kt_raise_AttributeError(KT_ERROR_TEXT("Incompatible shape for in-place modification. Use "
                                                      "`.reshape()` to make a copy with the desired shape."));
            }
            // The view is made just for its strides. len, root, offset and extent of a stay right,
            // since the same contiguous elements are covered. The calls that can raise come before
            // the first change to a, so a failed assignment leaves it as it was.
            ulab_ndarray_t *v = ulab_nd(reshaped(a, ndim, shape));
            a->ndim = ndim;
            for (uint8_t i = 0; i < ndim; ++i) {
                a->shape[i] = v->shape[i];
                a->strides[i] = v->strides[i];
            }
            dest[0] = KT_OBJ_NULL;
        }
        return;
    }
    switch (attr) {
        case KT_QSTR_shape: dest[0] = ulab_shape_tuple(a->ndim, a->shape); break;
        case KT_QSTR_size: dest[0] = kt_obj_new_int_from_uint((kt_uint_t)a->len); break;
        case KT_QSTR_itemsize: dest[0] = kt_obj_new_small_int(a->itemsize); break;
        // Counts the elements' bytes, not the span a strided view covers in its root.
        case KT_QSTR_nbytes: dest[0] = kt_obj_new_int_from_uint((kt_uint_t)(a->len * a->itemsize)); break;
        case KT_QSTR_ndim: dest[0] = kt_obj_new_small_int(a->ndim); break;
        case KT_QSTR_strides: dest[0] = strides_tuple(a); break;
        case KT_QSTR_dtype: dest[0] = ulab_dtype_obj(a->dtype); break;
        case KT_QSTR_T: dest[0] = reversed_axes(a); break;
        // Sends the runtime on to look the name up in the type's locals dict.
        default: dest[1] = KT_OBJ_SENTINEL; break; // the methods
    }
}

kt_obj_t ndarray_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 2, true));
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_object, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_dtype, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t o = vals[0].u_obj;
    // An explicit None means the same as leaving dtype out.
    if (vals[1].u_obj == KT_OBJ_NULL || vals[1].u_obj == kt_const_none) {
        // ulab_from_obj would return the argument itself, but the constructor has to give an
        // independent array, so arrays are copied here.
        if (ulab_is_ndarray(o)) {
            const ulab_ndarray_t *a = ulab_nd(o);
            return KT_OBJ_FROM_PTR(ulab_contiguous(a, a->dtype, true));
        }
        return KT_OBJ_FROM_PTR(ulab_from_obj(o));
    }
    uint8_t dtype = ulab_dtype_from_obj(vals[1].u_obj);
    if (ulab_is_ndarray(o)) {
        // Copies and converts in one pass, and the result is C-ordered even when the source is a
        // strided view.
        return KT_OBJ_FROM_PTR(ulab_contiguous(ulab_nd(o), dtype, true));
    }
    return KT_OBJ_FROM_PTR(ulab_from_obj_dtype(o, dtype));
}

kt_obj_t ndarray_reshape(size_t n_args, const kt_obj_t *args) {
    const ulab_ndarray_t *a = self_of(args[0]);
    size_t shape[ULAB_MAX_DIMS];
    // With no sizes at all the shape has no axes and stands for one element, so this succeeds for
    // arrays of length 1 and raises for others.
    uint8_t ndim = resolve_shape(a, n_args - 1, args + 1, shape);
    return reshaped(a, ndim, shape);
}
// The upper limit allows self and one separate size per possible axis.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ndarray_reshape_obj, 1, 1 + ULAB_MAX_DIMS, ndarray_reshape);

kt_obj_t ndarray_flatten(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    const ulab_ndarray_t *a = self_of(args[0]);
    // The forced copy matters twice: the record changed below is not the caller's, and its C order
    // makes a single axis with a stride of itemsize correct.
    ulab_ndarray_t *c = ulab_contiguous(a, a->dtype, true);
    c->ndim = 1;
    c->shape[0] = c->len;
    c->strides[0] = c->itemsize;
    return KT_OBJ_FROM_PTR(c);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ndarray_flatten_obj, 1, 2, ndarray_flatten);

// Unlike flatten, this shares the data of a C-ordered array, so writes to the result reach it. A
// strided array is copied first by ulab_reshape.
kt_obj_t ndarray_ravel(kt_obj_t self) {
    const ulab_ndarray_t *a = self_of(self);
    size_t n = a->len;
    return reshaped(a, 1, &n);
}
KT_DEFINE_CONST_FUN_OBJ_1(ndarray_ravel_obj, ndarray_ravel);

kt_obj_t ndarray_transpose(size_t n_args, const kt_obj_t *args) {
    const ulab_ndarray_t *a = self_of(args[0]);
    // No argument and None both reverse the axes, as the T attribute does.
    if (n_args == 1 || (n_args == 2 && args[1] == kt_const_none)) {
        return reversed_axes(a);
    }
    kt_obj_t *items = (kt_obj_t *)args + 1;
    size_t n = n_args - 1;
    // A single argument is read as a sequence of axes, not as an axis number.
    if (n == 1) {
        kt_obj_get_array(args[1], &n, &items);
    }
    // Besides demanding a full permutation, this keeps n within ULAB_MAX_DIMS for the two arrays
    // below.
    if (n != a->ndim) {
        kt_raise_ValueError(KT_ERROR_TEXT("axes don't match array"));
    }
    size_t order[ULAB_MAX_DIMS];
    bool seen[ULAB_MAX_DIMS] = {false, false, false, false};
    for (size_t i = 0; i < n; ++i) {
        // Negative axes are normalised before the duplicate test, so (1, -1) on two axes is caught
        // as a repeat of axis 1.
        order[i] = ulab_axis(items[i], a->ndim);
        if (seen[order[i]]) {
            kt_raise_ValueError(KT_ERROR_TEXT("repeated axis in transpose"));
        }
        seen[order[i]] = true;
    }
    return transposed(a, order);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(ndarray_transpose_obj, 1, 1 + ULAB_MAX_DIMS, ndarray_transpose);

// The copy is C-ordered and owns its storage, so it can be written even when self views a
// read-only buffer.
kt_obj_t ndarray_copy(kt_obj_t self) {
    const ulab_ndarray_t *a = self_of(self);
    return KT_OBJ_FROM_PTR(ulab_contiguous(a, a->dtype, true));
}
KT_DEFINE_CONST_FUN_OBJ_1(ndarray_copy_obj, ndarray_copy);

// Makes a new array even if the type is already the one asked for.
kt_obj_t ndarray_astype(kt_obj_t self, kt_obj_t dtype) {
    return KT_OBJ_FROM_PTR(ulab_contiguous(self_of(self), ulab_dtype_from_obj(dtype), true));
}
KT_DEFINE_CONST_FUN_OBJ_2(ndarray_astype_obj, ndarray_astype);

// Recurses one level per axis, with p at the first element of the current part. Past the last axis
// p is at one element, so an array without axes gives a plain scalar instead of a list.
kt_obj_t nested_list(const ulab_ndarray_t *a, const uint8_t *p, uint8_t axis) {
    if (axis == a->ndim) {
        return ulab_item_get(a->dtype, p);
    }
    size_t n = a->shape[axis];
    kt_obj_t list = kt_obj_new_list(n, nullptr);
    kt_obj_t *items;
    // Fetches the new list's own item array, so the assignments below fill the list in place.
    kt_obj_get_array(list, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        // The cast to a signed 64-bit type lets a negative stride step backwards from p.
        items[i] = nested_list(a, p + (int64_t)i * a->strides[axis], (uint8_t)(axis + 1));
    }
    return list;
}

kt_obj_t ndarray_tolist(kt_obj_t self) {
    const ulab_ndarray_t *a = self_of(self);
    return nested_list(a, ulab_data(a, false), 0);
}
KT_DEFINE_CONST_FUN_OBJ_1(ndarray_tolist_obj, ndarray_tolist);

kt_obj_t ndarray_tobytes(kt_obj_t self) {
    // No forced copy: a C-ordered array is read where it lies, and a strided one is gathered into
    // a temporary so that its bytes are consecutive.
    const ulab_ndarray_t *a = ulab_contiguous(self_of(self), self_of(self)->dtype, false);
    return kt_obj_new_bytes(ulab_data(a, false), a->len * a->itemsize);
}
KT_DEFINE_CONST_FUN_OBJ_1(ndarray_tobytes_obj, ndarray_tobytes);

kt_obj_t ndarray_fill(kt_obj_t self, kt_obj_t value) {
    ulab_fill(self_of(self), value);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(ndarray_fill_obj, ndarray_fill);

// The buffer of a C-ordered array; a strided view lends none (tobytes copies it).
kt_int_t ndarray_get_buffer(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags) {
    const ulab_ndarray_t *a = self_of(self);
    // A consumer sees one plain run of bytes and no strides, so other layouts are refused by
    // returning 1. Read access to a read-only array is still granted; readonly was set when the
    // foreign buffer was first wrapped and is inherited by its views.
    if (!ulab_is_contiguous(a) || ((flags & KT_BUFFER_WRITE) && a->readonly)) {
        return 1;
    }
    info->buf = ulab_data(a, (flags & KT_BUFFER_WRITE) != 0);
    info->len = a->len * a->itemsize;
    // The element codes double as buffer typecodes, except that bools are lent as unsigned bytes.
    info->typecode = a->dtype == ULAB_BOOL ? 'B' : a->dtype;
    return 0;
}

// Searched after ndarray_attr declines a name. The names its switch answers, such as shape or T,
// never get here, so a method added under one of them would be hidden.
KT_CONSTINIT const kt_rom_map_elem_t ndarray_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_reshape), KT_ROM_PTR(&ndarray_reshape_obj)},
    {KT_ROM_QSTR(KT_QSTR_flatten), KT_ROM_PTR(&ndarray_flatten_obj)},
    {KT_ROM_QSTR(KT_QSTR_ravel), KT_ROM_PTR(&ndarray_ravel_obj)},
    {KT_ROM_QSTR(KT_QSTR_transpose), KT_ROM_PTR(&ndarray_transpose_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&ndarray_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_astype), KT_ROM_PTR(&ndarray_astype_obj)},
    {KT_ROM_QSTR(KT_QSTR_tolist), KT_ROM_PTR(&ndarray_tolist_obj)},
    {KT_ROM_QSTR(KT_QSTR_tobytes), KT_ROM_PTR(&ndarray_tobytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_fill), KT_ROM_PTR(&ndarray_fill_obj)},
    {KT_ROM_QSTR(KT_QSTR_sort), KT_ROM_PTR(&ulab_sort_method_obj)},
    {KT_ROM_QSTR(KT_QSTR_argsort), KT_ROM_PTR(&ulab_argsort_obj)},
    {KT_ROM_QSTR(KT_QSTR_sum), KT_ROM_PTR(&ulab_sum_obj)},
    {KT_ROM_QSTR(KT_QSTR_mean), KT_ROM_PTR(&ulab_mean_obj)},
    {KT_ROM_QSTR(KT_QSTR_std), KT_ROM_PTR(&ulab_std_obj)},
    {KT_ROM_QSTR(KT_QSTR_min), KT_ROM_PTR(&ulab_min_obj)},
    {KT_ROM_QSTR(KT_QSTR_max), KT_ROM_PTR(&ulab_max_obj)},
    {KT_ROM_QSTR(KT_QSTR_argmin), KT_ROM_PTR(&ulab_argmin_obj)},
    {KT_ROM_QSTR(KT_QSTR_argmax), KT_ROM_PTR(&ulab_argmax_obj)},
    {KT_ROM_QSTR(KT_QSTR_any), KT_ROM_PTR(&ulab_any_obj)},
    {KT_ROM_QSTR(KT_QSTR_all), KT_ROM_PTR(&ulab_all_obj)},
    {KT_ROM_QSTR(KT_QSTR_cumsum), KT_ROM_PTR(&ulab_cumsum_obj)},
    {KT_ROM_QSTR(KT_QSTR_clip), KT_ROM_PTR(&ulab_clip_obj)},
};
KT_DEFINE_CONST_DICT(ndarray_locals_dict, ndarray_locals_table);

} // namespace

// The two equality flags let == with operands of other types, and != as an operation of its own,
// reach ulab_ndarray_binary_op. An elementwise != cannot be had by negating a single truth value.
KT_DEFINE_CONST_OBJ_TYPE(ulab_ndarray_type, KT_QSTR_ndarray, KT_TYPE_FLAG_EQ_ANY_TYPE | KT_TYPE_FLAG_EQ_HAS_NE, make_new,
                         ndarray_make_new, print, ulab_ndarray_print, unary_op, ulab_ndarray_unary_op, binary_op,
                         ulab_ndarray_binary_op, attr, ndarray_attr, subscr, ulab_ndarray_subscr, iter,
                         ulab_ndarray_getiter, buffer, ndarray_get_buffer, locals_dict, &ndarray_locals_dict);
