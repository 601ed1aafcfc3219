// range: length, subscripts, membership, index and count by arithmetic on integers of any size;
// iteration in the caller's buffer, over machine integers while the bounds are small ints.

#include "py/objrange.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objslice.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Represents a sequence by three machine integers and works out everything else from them, with no
// stored items. The length from kt_obj_range_len drives truth, len(), equality and subscripts,
// while membership and attributes read the fields directly. Iteration copies the three numbers
// into a small iterator that advances by itself. Intermediate sums and products are 64-bit because
// they can leave the range of the fields. The step must not be zero, since both the length and the
// membership test divide by it.
const kt_obj_range_t *range_obj(kt_obj_t o) { return (const kt_obj_range_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t add(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_ADD, a, b); }
kt_obj_t sub(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_SUBTRACT, a, b); }
kt_obj_t mul(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_MULTIPLY, a, b); }
kt_obj_t floor_div(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, a, b); }
bool less(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_LESS, a, b) == kt_const_true; }
int sign(kt_obj_t o) {
    return kt_obj_is_small_int(o) ? (kt_obj_small_int_value(o) > 0) - (kt_obj_small_int_value(o) < 0)
                                  : kt_obj_int_sign(o);
}
kt_obj_t small(kt_int_t v) { return kt_obj_new_small_int(v); }

bool is_int(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int) || o == kt_const_true ||
           o == kt_const_false;
}

// An integer argument as an int object (bool as 0 or 1); TypeError for anything else.
kt_obj_t as_int(kt_obj_t o) {
    if (kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int)) {
        return o;
    }
    kt_int_t v;
    if (!kt_obj_get_int_maybe(o, &v)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object cannot be interpreted as an integer"),
                                kt_obj_get_type_str(o));
    }
    return kt_obj_new_int(v);
}

bool small_bounds(const kt_obj_range_t *r) {
    return kt_obj_is_small_int(r->start) && kt_obj_is_small_int(r->stop) && kt_obj_is_small_int(r->step);
}

// Whether the int v is one of the range's items.
bool holds(const kt_obj_range_t *r, kt_obj_t v) {
    bool inside = sign(r->step) > 0 ? !less(v, r->start) && less(v, r->stop) : !less(r->start, v) && less(r->stop, v);
    return inside && sign(kt_binary_op(KT_BINARY_OP_MODULO, sub(v, r->start), r->step)) == 0;
}

// ---- Iteration ----

// The iterators, laid over the caller's iterator buffer: machine integers, or int objects.
struct range_it_t {
    kt_obj_base_t base;
    kt_int_t cur;
    kt_int_t stop;
    kt_int_t step;
};
struct big_range_it_t {
    kt_obj_base_t base;
    kt_obj_t cur;
    kt_obj_t stop;
    kt_obj_t step;
};
static_assert(sizeof(range_it_t) <= sizeof(kt_obj_iter_buf_t));
static_assert(sizeof(big_range_it_t) <= sizeof(kt_obj_iter_buf_t));

kt_obj_t range_it_iternext(kt_obj_t self) {
    range_it_t *it = (range_it_t *)KT_OBJ_TO_PTR(self);
    // The step's sign picks the direction of the test. At the end nothing is changed, so further
    // calls keep returning KT_OBJ_NULL.
    if (it->step > 0 ? it->cur >= it->stop : it->cur <= it->stop) {
        return KT_OBJ_NULL;
    }
    kt_int_t value = it->cur;
    // Past the last item the cursor may leave the machine range: stop it at the bound instead.
    int64_t next = (int64_t)it->cur + it->step;
    it->cur = next > INT32_MAX ? INT32_MAX : (next < INT32_MIN ? INT32_MIN : (kt_int_t)next);
    // A clamped cursor means no item is left. With cur 2147483646, step 5 and stop 2147483647,
    // next is 2147483651, cur becomes 2147483647, and an equal stop ends the next call.
    if (next != it->cur) {
        it->stop = it->cur;
    }
    return kt_obj_new_int(value);
}

kt_obj_t big_range_it_iternext(kt_obj_t self) {
    big_range_it_t *it = (big_range_it_t *)KT_OBJ_TO_PTR(self);
    if (sign(it->step) > 0 ? !less(it->cur, it->stop) : !less(it->stop, it->cur)) {
        return KT_OBJ_NULL;
    }
    kt_obj_t value = it->cur;
    it->cur = add(it->cur, it->step);
    return value;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_range_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         range_it_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_big_range_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         big_range_it_iternext);

namespace {

kt_obj_t iterate(kt_obj_t start, kt_obj_t stop, kt_obj_t step, kt_obj_iter_buf_t *iter_buf) {
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, &kt_type_range_iterator);
    }
    if (kt_obj_is_small_int(start) && kt_obj_is_small_int(stop) && kt_obj_is_small_int(step)) {
        range_it_t *it = (range_it_t *)iter_buf;
        it->base.type = &kt_type_range_iterator;
        it->cur = kt_obj_small_int_value(start);
        it->stop = kt_obj_small_int_value(stop);
        it->step = kt_obj_small_int_value(step);
        return KT_OBJ_FROM_PTR(it);
    }
    big_range_it_t *it = (big_range_it_t *)iter_buf;
    it->base.type = &kt_type_big_range_iterator;
    it->cur = start;
    it->stop = stop;
    it->step = step;
    return KT_OBJ_FROM_PTR(it);
}

kt_obj_t range_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    const kt_obj_range_t *r = range_obj(self);
    return iterate(r->start, r->stop, r->step, iter_buf);
}

// ---- Construction, printing, operators ----

kt_obj_t range_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 3, false));
    if (n_args == 1) {
        return kt_obj_new_range(small(0), as_int(args[0]), small(1));
    }
    kt_obj_t step = n_args == 3 ? as_int(args[2]) : small(1);
    if (sign(step) == 0) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q() arg 3 must not be zero"), (qstr)KT_QSTR_range);
    }
    return kt_obj_new_range(as_int(args[0]), as_int(args[1]), step);
}

void range_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_range_t *r = range_obj(self);
    kt_print_str(print, "range(");
    kt_obj_print_helper(print, r->start, PRINT_REPR);
    kt_print_str(print, ", ");
    kt_obj_print_helper(print, r->stop, PRINT_REPR);
    if (r->step != small(1)) {
        kt_print_str(print, ", ");
        kt_obj_print_helper(print, r->step, PRINT_REPR);
    }
    kt_print_str(print, ")");
}

// Equal ranges are equal sequences: the same length, and the same start and step where they
// matter; the hash follows the same parts.
kt_obj_t range_key(const kt_obj_range_t *r) {
    kt_obj_t len = kt_obj_range_len(r);
    kt_obj_t items[3] = {len, sign(len) == 0 ? kt_const_none : r->start,
                         sign(len) == 0 || len == small(1) ? kt_const_none : r->step};
    return kt_obj_new_tuple(3, items);
}

kt_obj_t range_unary_op(kt_unary_op_t op, kt_obj_t self) {
    const kt_obj_range_t *r = range_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(sign(kt_obj_range_len(r)) > 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_range_len(r);
        case KT_UNARY_OP_HASH:
            return kt_obj_hash(range_key(r));
        default:
            return KT_OBJ_NULL;
    }
}

// The position of value among the items, or -1 (as a small int) when it is not one.
kt_obj_t position_of(kt_obj_t self, kt_obj_t value) {
    const kt_obj_range_t *r = range_obj(self);
    if (is_int(value)) {
        value = as_int(value);
        return holds(r, value) ? floor_div(sub(value, r->start), r->step) : small(-1);
    }
    // Anything else may still equal an item (1.0 and 1).
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = range_getiter(self, &iter_buf);
    kt_obj_t position = small(0), item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (kt_obj_equal(item, value)) {
            return position;
        }
        position = add(position, small(1));
    }
    return small(-1);
}

kt_obj_t range_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (op == KT_BINARY_OP_EQUAL) {
        if (!kt_obj_is_exact_type(rhs, &kt_type_range)) {
            return kt_const_false;
        }
        return kt_obj_new_bool(lhs == rhs || kt_obj_equal(range_key(range_obj(lhs)), range_key(range_obj(rhs))));
    }
    if (op == KT_BINARY_OP_CONTAINS) {
        return kt_obj_new_bool(sign(position_of(lhs, rhs)) >= 0);
    }
    return KT_OBJ_NULL;
}

// ---- Subscripts ----

kt_obj_t index_arg(kt_obj_t o, const char *what) {
    kt_obj_t v = kt_obj_index_value(o);
    if (v == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%s, not %s"), what, kt_obj_get_type_str(o));
    }
    return v;
}

// A slice bound against len: None gives absent, a negative one counts from the end, and the
// result lies in [lower, upper].
kt_obj_t slice_bound(kt_obj_t given, kt_obj_t absent, kt_obj_t len, kt_obj_t lower, kt_obj_t upper) {
    if (given == kt_const_none) {
        return absent;
    }
    kt_obj_t v = index_arg(given, "slice indices must be integers");
    if (sign(v) < 0) {
        v = add(v, len);
    }
    return less(v, lower) ? lower : (less(upper, v) ? upper : v);
}

kt_obj_t range_slice(const kt_obj_range_t *r, const kt_obj_slice_t *s) {
    kt_obj_t len = kt_obj_range_len(r);
    kt_obj_t step = s->step == kt_const_none ? small(1) : index_arg(s->step, "slice indices must be integers");
    if (sign(step) == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("slice step cannot be zero"));
    }
    bool up = sign(step) > 0;
    kt_obj_t lower = up ? small(0) : small(-1), upper = up ? len : sub(len, small(1));
    kt_obj_t start = slice_bound(s->start, up ? lower : upper, len, lower, upper);
    kt_obj_t stop = slice_bound(s->stop, up ? upper : lower, len, lower, upper);
    return kt_obj_new_range(add(r->start, mul(r->step, start)), add(r->start, mul(r->step, stop)), mul(r->step, step));
}

kt_obj_t range_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL;
    }
    const kt_obj_range_t *r = range_obj(self);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        return range_slice(r, (const kt_obj_slice_t *)KT_OBJ_TO_PTR(index));
    }
    kt_obj_t len = kt_obj_range_len(r);
    kt_obj_t i = index_arg(index, "range indices must be integers or slices");
    if (sign(i) < 0) {
        i = add(i, len);
    }
    if (sign(i) < 0 || !less(i, len)) {
        kt_raise_msg(&kt_type_IndexError, KT_ERROR_TEXT("range object index out of range"));
    }
    return add(r->start, mul(i, r->step));
}

void range_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    const kt_obj_range_t *r = range_obj(self);
    if (attr == KT_QSTR_start) {
        dest[0] = r->start;
    } else if (attr == KT_QSTR_stop) {
        dest[0] = r->stop;
    } else if (attr == KT_QSTR_step) {
        dest[0] = r->step;
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

// ---- Methods ----

kt_obj_t range_index(kt_obj_t self, kt_obj_t value) {
    kt_obj_t position = position_of(self, value);
    if (sign(position) < 0) {
        if (is_int(value)) {
            kt_raise_ValueError_varg(KT_ERROR_TEXT("%d is not in range"), (int)kt_obj_get_int_truncated(value));
        }
        kt_raise_ValueError(KT_ERROR_TEXT("sequence.index(x): x not in sequence"));
    }
    return position;
}
KT_DEFINE_CONST_FUN_OBJ_2(range_index_obj, range_index);

kt_obj_t range_count(kt_obj_t self, kt_obj_t value) {
    if (is_int(value)) {
        return small(holds(range_obj(self), as_int(value)));
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = range_getiter(self, &iter_buf);
    kt_obj_t count = small(0), item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (kt_obj_equal(item, value)) {
            count = add(count, small(1));
        }
    }
    return count;
}
KT_DEFINE_CONST_FUN_OBJ_2(range_count_obj, range_count);

// The items from the last down to the first.
kt_obj_t range_reversed(kt_obj_t self) {
    const kt_obj_range_t *r = range_obj(self);
    kt_obj_t last = add(r->start, mul(sub(kt_obj_range_len(r), small(1)), r->step));
    kt_obj_t step = kt_unary_op(KT_UNARY_OP_NEGATIVE, r->step);
    return iterate(last, sub(r->start, r->step), step, nullptr);
}
KT_DEFINE_CONST_FUN_OBJ_1(range_reversed_obj, range_reversed);

KT_CONSTINIT const kt_rom_map_elem_t range_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&range_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&range_count_obj)},
    {KT_ROM_QSTR(KT_QSTR___reversed__), KT_ROM_PTR(&range_reversed_obj)},
};
KT_DEFINE_CONST_DICT(range_locals_dict, range_locals_dict_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_range, KT_QSTR_range, KT_TYPE_FLAG_NONE, make_new, range_make_new, attr, range_attr,
                         print, range_print, unary_op, range_unary_op, binary_op, range_binary_op, subscr, range_subscr,
                         iter, range_getiter, locals_dict, &range_locals_dict);

kt_obj_t kt_obj_new_range(kt_obj_t start, kt_obj_t stop, kt_obj_t step) {
    kt_obj_range_t *r = kt_obj_malloc(kt_obj_range_t, &kt_type_range);
    r->start = start;
    r->stop = stop;
    r->step = step;
    return KT_OBJ_FROM_PTR(r);
}

kt_obj_t kt_obj_range_len(const kt_obj_range_t *r) {
    if (small_bounds(r)) {
        int64_t start = kt_obj_small_int_value(r->start), stop = kt_obj_small_int_value(r->stop);
        int64_t step = kt_obj_small_int_value(r->step);
        int64_t len = step > 0 ? (stop - start + step - 1) / step : (start - stop - step - 1) / -step;
        return kt_obj_new_int_from_ll(len < 0 ? 0 : len);
    }
    bool up = sign(r->step) > 0;
    kt_obj_t lo = up ? r->start : r->stop, hi = up ? r->stop : r->start;
    if (!less(lo, hi)) {
        return small(0);
    }
    kt_obj_t step = up ? r->step : kt_unary_op(KT_UNARY_OP_NEGATIVE, r->step);
    return add(floor_div(sub(sub(hi, lo), small(1)), step), small(1));
}
