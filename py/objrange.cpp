// range: length and subscripts by arithmetic, iteration in the caller's buffer.

#include "py/objrange.h"

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objslice.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

const kt_obj_range_t *range_obj(kt_obj_t o) { return (const kt_obj_range_t *)KT_OBJ_TO_PTR(o); }

// The iterator, laid over the caller's iterator buffer.
struct range_it_t {
    kt_obj_base_t base;
    kt_int_t cur;
    kt_int_t stop;
    kt_int_t step;
};
static_assert(sizeof(range_it_t) <= sizeof(kt_obj_iter_buf_t));

kt_obj_t range_it_iternext(kt_obj_t self) {
    range_it_t *it = (range_it_t *)KT_OBJ_TO_PTR(self);
    if (it->step > 0 ? it->cur >= it->stop : it->cur <= it->stop) {
        return KT_OBJ_NULL;
    }
    kt_int_t value = it->cur;
    // Past the last item the cursor may leave the machine range: stop it at the bound instead.
    int64_t next = (int64_t)it->cur + it->step;
    it->cur = next > INT32_MAX ? INT32_MAX : (next < INT32_MIN ? INT32_MIN : (kt_int_t)next);
    if (next != it->cur) {
        it->stop = it->cur;
    }
    return kt_obj_new_int(value);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_range_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         range_it_iternext);

namespace {

kt_obj_t new_range_checked(int64_t start, int64_t stop, int64_t step) {
    if (start != (kt_int_t)start || stop != (kt_int_t)stop || step != (kt_int_t)step) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("overflow converting long int to machine word"));
    }
    return kt_obj_new_range((kt_int_t)start, (kt_int_t)stop, (kt_int_t)step);
}

kt_obj_t range_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 3, false));
    kt_int_t start = 0, stop, step = 1;
    if (n_args == 1) {
        stop = kt_obj_get_int(args[0]);
    } else {
        start = kt_obj_get_int(args[0]);
        stop = kt_obj_get_int(args[1]);
        if (n_args == 3) {
            step = kt_obj_get_int(args[2]);
            if (step == 0) {
                kt_raise_ValueError_varg(KT_ERROR_TEXT("%q() arg 3 must not be zero"), (qstr)KT_QSTR_range);
            }
        }
    }
    return kt_obj_new_range(start, stop, step);
}

void range_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_range_t *r = range_obj(self);
    kt_printf(print, "range(%d, %d", (int)r->start, (int)r->stop);
    if (r->step == 1) {
        kt_print_str(print, ")");
    } else {
        kt_printf(print, ", %d)", (int)r->step);
    }
}

kt_obj_t range_unary_op(kt_unary_op_t op, kt_obj_t self) {
    int64_t len = kt_obj_range_len(range_obj(self));
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(len > 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_int_from_ll(len);
        default:
            return KT_OBJ_NULL;
    }
}

// Equal ranges are equal sequences; membership of an integer is arithmetic.
kt_obj_t range_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    const kt_obj_range_t *a = range_obj(lhs);
    int64_t len = kt_obj_range_len(a);
    if (op == KT_BINARY_OP_EQUAL) {
        if (!kt_obj_is_exact_type(rhs, &kt_type_range)) {
            return kt_const_false;
        }
        const kt_obj_range_t *b = range_obj(rhs);
        return kt_obj_new_bool(len == kt_obj_range_len(b) &&
                               (len == 0 || (a->start == b->start && (len == 1 || a->step == b->step))));
    }
    if (op == KT_BINARY_OP_CONTAINS && (kt_obj_is_small_int(rhs) || kt_obj_is_exact_type(rhs, &kt_type_int))) {
        kt_int_t v = kt_obj_get_int_truncated(rhs);
        if (!kt_obj_is_small_int(rhs) && !kt_obj_equal(kt_obj_new_int(v), rhs)) {
            return kt_const_false; // beyond the machine range every range lives in
        }
        bool inside = a->step > 0 ? (v >= a->start && v < a->stop) : (v <= a->start && v > a->stop);
        return kt_obj_new_bool(inside && ((int64_t)v - a->start) % a->step == 0);
    }
    return KT_OBJ_NULL;
}

// The slice's bounds against a length that may exceed a machine word (a range can be that
// long); the same rules as for any other sequence.
void slice_bounds(kt_obj_t slice, int64_t len, int64_t *start, int64_t *stop, int64_t *step) {
    const kt_obj_slice_t *s = (const kt_obj_slice_t *)KT_OBJ_TO_PTR(slice);
    *step = s->step == kt_const_none ? 1 : kt_obj_get_int(s->step);
    if (*step == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("slice step cannot be zero"));
    }
    bool up = *step > 0;
    int64_t lo = up ? 0 : -1, hi = up ? len : len - 1;
    int64_t bounds[2] = {up ? 0 : len - 1, up ? len : -1};
    kt_obj_t given[2] = {s->start, s->stop};
    for (int i = 0; i < 2; ++i) {
        if (given[i] != kt_const_none) {
            kt_int_t bound;
            if (!kt_obj_get_index_maybe(given[i], &bound)) {
                kt_raise_TypeError(KT_ERROR_TEXT("slice indices must be integers or None"));
            }
            int64_t v = bound;
            v = v < 0 ? v + len : v;
            bounds[i] = v < lo ? lo : (v > hi ? hi : v);
        }
    }
    *start = bounds[0];
    *stop = bounds[1];
}

kt_obj_t range_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL;
    }
    const kt_obj_range_t *r = range_obj(self);
    int64_t len = kt_obj_range_len(r);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        int64_t start, stop, step;
        slice_bounds(index, len, &start, &stop, &step);
        return new_range_checked(r->start + r->step * start, r->start + r->step * stop, r->step * step);
    }
    size_t i = kt_get_index(&kt_type_range, (size_t)len, index, false);
    return kt_obj_new_int_from_ll((int64_t)r->start + (int64_t)r->step * (int64_t)i);
}

kt_obj_t range_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, &kt_type_range_iterator);
    }
    const kt_obj_range_t *r = range_obj(self);
    range_it_t *it = (range_it_t *)iter_buf;
    it->base.type = &kt_type_range_iterator;
    it->cur = r->start;
    it->stop = r->stop;
    it->step = r->step;
    return KT_OBJ_FROM_PTR(it);
}

void range_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    const kt_obj_range_t *r = range_obj(self);
    if (attr == KT_QSTR_start) {
        dest[0] = kt_obj_new_int(r->start);
    } else if (attr == KT_QSTR_stop) {
        dest[0] = kt_obj_new_int(r->stop);
    } else if (attr == KT_QSTR_step) {
        dest[0] = kt_obj_new_int(r->step);
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_range, KT_QSTR_range, KT_TYPE_FLAG_NONE, make_new, range_make_new, attr, range_attr,
                         print, range_print, unary_op, range_unary_op, binary_op, range_binary_op, subscr, range_subscr,
                         iter, range_getiter);

kt_obj_t kt_obj_new_range(kt_int_t start, kt_int_t stop, kt_int_t step) {
    kt_obj_range_t *r = kt_obj_malloc(kt_obj_range_t, &kt_type_range);
    r->start = start;
    r->stop = stop;
    r->step = step;
    return KT_OBJ_FROM_PTR(r);
}

int64_t kt_obj_range_len(const kt_obj_range_t *r) {
    int64_t start = r->start, stop = r->stop, step = r->step, len;
    if (step > 0) {
        len = (stop - start + step - 1) / step;
    } else if (step == -1) {
        len = start - stop;
    } else {
        len = (stop - start + step + 1) / step;
    }
    return len < 0 ? 0 : len;
}
