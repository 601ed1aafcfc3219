// The iterator classes of builtins: enumerate, zip, map, filter and reversed. Each object is its
// own iterator; the iterators it draws from live on the heap with it.

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// ---- enumerate ----

struct enumerate_t {
    kt_obj_base_t base;
    kt_obj_t iter;
    kt_obj_t count; // any int: counting goes on past the small ints
};

// Both arguments may come by position or by keyword; only the iterable is required. A start that
// is already an exact int object is kept as it is, so a count too large for a small int can be
// given from the outset.
kt_obj_t enumerate_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_start, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    kt_obj_t start = vals[1].u_obj;
    if (start == KT_OBJ_NULL) {
        start = kt_obj_new_small_int(0);
    } else if (!kt_obj_is_small_int(start) && !kt_obj_is_exact_type(start, &kt_type_int)) {
        start = kt_obj_new_int(kt_obj_get_int(start)); // a bool, or the value an int subclass holds
    }
    enumerate_t *o = kt_obj_malloc(enumerate_t, type);
    o->iter = kt_getiter(vals[0].u_obj, nullptr);
    o->count = start;
    return KT_OBJ_FROM_PTR(o);
}

// KT_OBJ_NULL from the source is handed on as the end of this iterator too, and the count stays
// where it was. With start 5 and items a, b the results are (5, a) and (6, b).
kt_obj_t enumerate_iternext(kt_obj_t self_in) {
    enumerate_t *self = (enumerate_t *)KT_OBJ_TO_PTR(self_in);
    kt_obj_t item = kt_iternext(self->iter);
    if (item == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    // The pair takes the count before the addition below replaces it.
    kt_obj_t pair[2] = {self->count, item};
    // The runtime's own addition is used rather than machine arithmetic, so the sum may leave the
    // small int range and become an int object.
    self->count = kt_binary_op(KT_BINARY_OP_ADD, self->count, kt_obj_new_small_int(1));
    return kt_obj_new_tuple(2, pair);
}

// ---- zip and map ----

struct multi_t {
    kt_obj_base_t base;
    kt_obj_t fun; // map only
    size_t n;
    // Holds n iterators in the order of the arguments; n is fixed when the object is made.
    kt_obj_t iters[];
};

// Shared by zip and map. The iterables are asked for their iterators from left to right, so one
// that can't be iterated raises before the later ones are touched. n may be 0, which happens for
// zip() without arguments.
multi_t *new_multi(const kt_obj_type_t *type, kt_obj_t fun, size_t n, const kt_obj_t *iterables) {
    multi_t *o = kt_obj_malloc_var(multi_t, kt_obj_t, n, type);
    o->fun = fun;
    o->n = n;
    for (size_t i = 0; i < n; ++i) {
        o->iters[i] = kt_getiter(iterables[i], nullptr);
    }
    return o;
}

// zip keeps strict=True in the slot map uses for its function.
kt_obj_t zip_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_strict, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t strict;
    // The keyword pairs follow the positional arguments in args, so parsing starts past the
    // iterables and is told of 0 positionals. For zip(a, b, strict=True), n_args is 2 and args + 2
    // points at the strict pair.
    kt_arg_parse_all_kw_array(0, n_kw, args + n_args, 1, allowed, &strict);
    return KT_OBJ_FROM_PTR(new_multi(type, kt_obj_new_bool(strict.u_bool), n_args, args));
}

// A strict zip whose iterator `ended` ran out: the others must end at the same item.
KT_NORETURN void raise_unequal_lengths(size_t ended, bool longer) {
    const char *which = longer ? "longer" : "shorter";
    // ended counts from 0 but the message counts from 1, and a single predecessor needs the
    // singular wording. With ended 2 and longer false the text is "argument 3 is shorter than
    // arguments 1-2". ended must not be 0, which both calls in check_all_ended ensure.
    if (ended == 1) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("zip() argument %d is %s than argument 1"), (int)ended + 1, which);
    }
    kt_raise_ValueError_varg(KT_ERROR_TEXT("zip() argument %d is %s than arguments 1-%d"), (int)ended + 1, which,
                             (int)ended);
}

// Returns only if all the iterators ended in the same round. When ended is not 0, the iterators
// before it have already given an item this round, so it is the shorter one. When it is 0, the
// others have not been asked yet, and each is asked once here. For lengths 1 and 2, the second
// round ends at iterator 0, then iterator 1 still gives an item and argument 2 is reported as
// longer.
void check_all_ended(multi_t *self, size_t ended) {
    if (ended != 0) {
        raise_unequal_lengths(ended, false);
    }
    for (size_t i = 1; i < self->n; ++i) {
        if (kt_iternext(self->iters[i]) != KT_OBJ_NULL) {
            raise_unequal_lengths(i, true);
        }
    }
}

// The next item of every iterator into items; false as soon as one ends (the number of the
// one that ended goes to *ended).
bool next_of_all(multi_t *self, kt_obj_t *items, size_t *ended) {
    // Items already taken in a round that fails are not put back: zipping a longer first iterable
    // with a shorter second one uses up one extra item of the first.
    for (size_t i = 0; i < self->n; ++i) {
        items[i] = kt_iternext(self->iters[i]);
        if (items[i] == KT_OBJ_NULL) {
            *ended = i;
            return false;
        }
    }
    // With n equal to 0 this is reached at once, so an empty set of iterators never reports an
    // end; callers must rule that case out.
    return true;
}

kt_obj_t zip_iternext(kt_obj_t self_in) {
    multi_t *self = (multi_t *)KT_OBJ_TO_PTR(self_in);
    // Without this test zip() would give empty tuples forever, since next_of_all succeeds when
    // there is nothing to ask.
    if (self->n == 0) {
        return KT_OBJ_NULL;
    }
    // A new tuple is made for each round and filled in place, which saves a copy. If an iterator
    // ends midway, the partly filled tuple is never handed out.
    kt_obj_t tuple = kt_obj_new_tuple(self->n, nullptr);
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(tuple);
    size_t ended;
    if (next_of_all(self, t->items, &ended)) {
        return tuple;
    }
    if (self->fun == kt_const_true) {
        check_all_ended(self, ended);
    }
    return KT_OBJ_NULL;
}

// At least one iterable must follow the function, so n is 1 or more and map_iternext needs no test
// for an empty set. Whether args[0] can be called is not checked here; that shows at the first
// item.
kt_obj_t map_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, KT_OBJ_FUN_ARGS_MAX, false));
    return KT_OBJ_FROM_PTR(new_multi(type, args[0], n_args - 1, args + 1));
}

kt_obj_t map_iternext(kt_obj_t self_in) {
    multi_t *self = (multi_t *)KT_OBJ_TO_PTR(self_in);
    kt_obj_t *items = m_new(kt_obj_t, self->n);
    size_t ended;
    if (!next_of_all(self, items, &ended)) {
        return KT_OBJ_NULL;
    }
    // The items become n positional arguments. Mapping over [1, 2] and [10, 20, 30] calls fun(1,
    // 10) and fun(2, 20); the next round ends at the first iterator, so 30 is never taken.
    kt_obj_t result = kt_call_function_n_kw(self->fun, self->n, 0, items);
    m_del(kt_obj_t, items, self->n);
    return result;
}

// ---- filter ----

struct filter_t {
    kt_obj_base_t base;
    kt_obj_t fun;
    kt_obj_t iter;
};

kt_obj_t filter_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, 2, false));
    filter_t *o = kt_obj_malloc(filter_t, type);
    o->fun = args[0];
    o->iter = kt_getiter(args[1], nullptr);
    return KT_OBJ_FROM_PTR(o);
}

// One call may use up many items, as it goes on until an item passes or the source ends. The item
// itself is returned, not the outcome of the test: with None as the function, [0, 3, 0, 5] gives 3
// and 5.
kt_obj_t filter_iternext(kt_obj_t self_in) {
    filter_t *self = (filter_t *)KT_OBJ_TO_PTR(self_in);
    kt_obj_t item;
    while ((item = kt_iternext(self->iter)) != KT_OBJ_NULL) {
        kt_obj_t test = self->fun == kt_const_none ? item : kt_call_function_1(self->fun, item);
        if (kt_obj_is_true(test)) {
            return item;
        }
    }
    return KT_OBJ_NULL;
}

// ---- reversed ----

struct reversed_t {
    kt_obj_base_t base;
    kt_obj_t seq;
    size_t remaining; // items left; for text, the bytes before the next character
    bool text;        // text steps back over its bytes: indexing would count from the start
};

kt_obj_t reversed_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    kt_obj_t dest[2];
    // An object's own __reversed__ comes first, and its result is returned as it is, so reversed()
    // need not give a reversed_t.
    kt_load_method_maybe(args[0], KT_QSTR___reversed__, dest);
    if (dest[0] != KT_OBJ_NULL) {
        return kt_call_method_n_kw(0, 0, dest);
    }
    reversed_t *o = kt_obj_malloc(reversed_t, type);
    o->seq = args[0];
    o->text = kt_obj_is_str(args[0]);
    if (o->text) {
        kt_obj_str_get_data(args[0], &o->remaining);
    } else {
        // The length is read once, here; items appended to the sequence later are not visited.
        o->remaining = (size_t)kt_obj_get_int(kt_obj_len(args[0]));
    }
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t reversed_iternext(kt_obj_t self_in) {
    reversed_t *self = (reversed_t *)KT_OBJ_TO_PTR(self_in);
    if (self->remaining == 0) {
        return KT_OBJ_NULL;
    }
    if (self->text) {
        size_t len;
        const char *data = kt_obj_str_get_data(self->seq, &len);
        size_t start = self->remaining - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx, so this steps back to the lead byte of
        // the character. For the bytes 61 c3 a9 with remaining 3, start goes from 2 to 1, the two
        // bytes c3 a9 are returned and remaining becomes 1.
        while (start > 0 && ((uint8_t)data[start] & 0xc0) == 0x80) {
            --start;
        }
        size_t n = self->remaining - start;
        self->remaining = start;
        return kt_obj_new_str_via_qstr(data + start, n);
    }
    // Lowered before use, as the last index is one less than the length: with 3 items left, index
    // 2 is read. If the read raises, the next call goes on with the index below.
    --self->remaining;
    return kt_obj_subscr(self->seq, kt_obj_new_int((kt_int_t)self->remaining), KT_OBJ_SENTINEL);
}

} // namespace

// The functions above are local to this file and are reached through the make_new and iternext
// slots of these types.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_enumerate, KT_QSTR_enumerate, KT_TYPE_FLAG_ITER_NEXT, make_new, enumerate_make_new,
                         iternext, enumerate_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_zip, KT_QSTR_zip, KT_TYPE_FLAG_ITER_NEXT, make_new, zip_make_new, iternext,
                         zip_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_map, KT_QSTR_map, KT_TYPE_FLAG_ITER_NEXT, make_new, map_make_new, iternext,
                         map_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_filter, KT_QSTR_filter, KT_TYPE_FLAG_ITER_NEXT, make_new, filter_make_new, iternext,
                         filter_iternext);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_reversed, KT_QSTR_reversed, KT_TYPE_FLAG_ITER_NEXT, make_new, reversed_make_new,
                         iternext, reversed_iternext);
