// Slices: construction, printing, attributes and resolution against a length.

#include "py/objslice.h"

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// The cast is unchecked, so the caller must already know that the object is a slice.
const kt_obj_slice_t *slice_obj(kt_obj_t o) { return (const kt_obj_slice_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t slice_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 3, false));
    // A lone argument is the stop, so slice(5) holds None, 5, None, while slice(1, 5) holds 1, 5,
    // None.
    if (n_args == 1) {
        return kt_obj_new_slice(kt_const_none, args[0], kt_const_none);
    }
    return kt_obj_new_slice(args[0], args[1], n_args == 3 ? args[2] : kt_const_none);
}

void slice_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_slice_t *s = slice_obj(self);
    kt_print_str(print, "slice(");
    kt_obj_print_helper(print, s->start, PRINT_REPR);
    kt_print_str(print, ", ");
    kt_obj_print_helper(print, s->stop, PRINT_REPR);
    kt_print_str(print, ", ");
    kt_obj_print_helper(print, s->step, PRINT_REPR);
    kt_print_str(print, ")");
}

kt_obj_t slice_indices(kt_obj_t self, kt_obj_t length) {
    kt_bound_slice_t b;
    // The length is converted first, then the bounds are resolved against it. For slice(None,
    // None, -1) and length 5 the tuple is (4, -1, -1).
    kt_obj_slice_indices(self, kt_obj_get_int(length), &b);
    kt_obj_t items[3] = {kt_obj_new_int(b.start), kt_obj_new_int(b.stop), kt_obj_new_int(b.step)};
    return kt_obj_new_tuple(3, items);
}
KT_DEFINE_CONST_FUN_OBJ_2(slice_indices_obj, slice_indices);

void slice_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // Only a lookup arrives with dest[0] null. Returning with dest untouched leaves any other
    // request unanswered, so the fields cannot be assigned.
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    const kt_obj_slice_t *s = slice_obj(self);
    if (attr == KT_QSTR_start) {
        dest[0] = s->start;
    } else if (attr == KT_QSTR_stop) {
        dest[0] = s->stop;
    } else if (attr == KT_QSTR_step) {
        dest[0] = s->step;
    } else if (attr == KT_QSTR_indices) {
        // The function takes two arguments, so self travels beside it in dest[1] to become the
        // first one.
        dest[0] = KT_OBJ_FROM_PTR(&slice_indices_obj);
        dest[1] = self;
    }
}

kt_obj_t as_tuple(kt_obj_t self) {
    const kt_obj_slice_t *s = slice_obj(self);
    kt_obj_t items[3] = {s->start, s->stop, s->step};
    return kt_obj_new_tuple(3, items);
}

// Slices compare as the tuples of their start, stop and step.
kt_obj_t slice_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    bool comparison = op == KT_BINARY_OP_EQUAL || op == KT_BINARY_OP_LESS || op == KT_BINARY_OP_LESS_EQUAL ||
                      op == KT_BINARY_OP_MORE || op == KT_BINARY_OP_MORE_EQUAL;
    // Against anything but a slice, equality is answered with false, while the other operators
    // return KT_OBJ_NULL. as_tuple reads rhs through an unchecked cast, so this test must come
    // first.
    if (!comparison || !kt_obj_is_exact_type(rhs, &kt_type_slice)) {
        return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
    }
    return kt_binary_op(op, as_tuple(lhs), as_tuple(rhs));
}

// Slices are not hashable (they compare by value but may hold mutable bounds); they are true.
kt_obj_t slice_unary_op(kt_unary_op_t op, kt_obj_t self) {
    (void)self;
    return op == KT_UNARY_OP_BOOL ? kt_const_true : KT_OBJ_NULL;
}

kt_int_t clamp(kt_int_t v, kt_int_t lo, kt_int_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_slice, KT_QSTR_slice, KT_TYPE_FLAG_NONE, make_new, slice_make_new, print,
                         slice_print, attr, slice_attr, unary_op, slice_unary_op, binary_op, slice_binary_op);

// The three values are stored as given. A bound that is neither None nor an integer is rejected
// only when kt_obj_slice_indices resolves the slice.
kt_obj_t kt_obj_new_slice(kt_obj_t start, kt_obj_t stop, kt_obj_t step) {
    kt_obj_slice_t *o = kt_obj_malloc(kt_obj_slice_t, &kt_type_slice);
    o->start = start;
    o->stop = stop;
    o->step = step;
    return KT_OBJ_FROM_PTR(o);
}

namespace {

// A slice bound: None gives absent, an integer beyond the machine range the extreme of its sign.
kt_int_t bound(kt_obj_t o, kt_int_t absent) {
    // The caller supplies the value for None because it depends on which bound is read and on the
    // direction of the step.
    if (o == kt_const_none) {
        return absent;
    }
    kt_int_t v;
    if (!kt_obj_get_index_maybe(o, &v)) {
        kt_raise_TypeError(KT_ERROR_TEXT("slice indices must be integers or None"));
    }
    return v;
}

} // namespace

void kt_obj_slice_indices(kt_obj_t self, kt_int_t length, kt_bound_slice_t *result) {
    const kt_obj_slice_t *s = slice_obj(self);
    // A step of the most negative word could not be negated: one more selects the same items.
    kt_int_t step = bound(s->step, 1);
    step = step == INT32_MIN ? INT32_MIN + 1 : step;
    // This must precede the sign test, whose else branch would treat zero as a backward step.
    if (step == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("slice step cannot be zero"));
    }
    kt_int_t start, stop;
    if (step > 0) {
        start = bound(s->start, 0);
        stop = bound(s->stop, length);
        // A negative bound counts from the end and is shifted once, then limited to 0..length.
        // With length 5, -2 becomes 3, -9 becomes -4 and then 0, and 8 becomes 5.
        start = clamp(start < 0 ? (kt_int_t)((int64_t)start + length) : start, 0, length);
        stop = clamp(stop < 0 ? (kt_int_t)((int64_t)stop + length) : stop, 0, length);
    } else {
        // Going backwards the range is -1..length - 1, where -1 is the place just before the first
        // item.
        start = bound(s->start, length - 1);
        stop = bound(s->stop, -1);
        if (s->start != kt_const_none) {
            start = clamp(start < 0 ? (kt_int_t)((int64_t)start + length) : start, -1, length - 1);
        }
        // The default stop of -1 is already a resolved position, so it must skip the shift. An
        // explicit -1 is relative to the end: with length 5 it becomes 4, which makes slice(None,
        // -1, -1) empty.
        if (s->stop != kt_const_none) {
            stop = clamp(stop < 0 ? (kt_int_t)((int64_t)stop + length) : stop, -1, length - 1);
        }
    }
    // The result is written only after every check that can raise, so a failed call leaves it
    // unchanged.
    result->start = start;
    result->stop = stop;
    result->step = step;
}
