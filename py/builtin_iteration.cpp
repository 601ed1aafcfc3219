// The built-in functions that walk an iterable: iter, next, all, any, sum, min, max and sorted.

#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/state.h"

namespace {

// Drives iterators to their end, marked by a null object, and reduces the items to a truth value,
// a sum, a best item or a sorted list. The reducing functions lend kt_getiter a buffer in their
// own stack frame, since the iterator is needed only during the call; iter() passes none because
// its result outlives the call. all and any share one scan, while max and min share one search
// that differs only in the comparison operator.
kt_obj_t builtin_iter(kt_obj_t o) { return kt_getiter(o, nullptr); }

kt_obj_t iterator_next(kt_obj_t iter) {
    kt_obj_t value = kt_iternext_allow_raise(iter);
    if (value == KT_OBJ_NULL) {
        // The null end becomes an exception here, built from the argument held in the thread
        // state.
        kt_raise_StopIteration(KT_STATE_THREAD(stop_iteration_arg));
    }
    return value;
}

// next(iterator[, default]): the default stands for the end, not for an exception the iterator
// raises.
kt_obj_t builtin_next(size_t n_args, const kt_obj_t *args) {
    if (n_args == 1) {
        return iterator_next(args[0]);
    }
    kt_obj_t value = kt_iternext(args[0]);
    return value == KT_OBJ_NULL ? args[1] : value;
}

// all/any: stops at the first item whose truth is stop_at.
kt_obj_t truth_scan(kt_obj_t iterable, bool stop_at) {
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(iterable, &buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // all over 1, 0, 2 stops at 0 and returns False without fetching 2.
        if (kt_obj_is_true(item) == stop_at) {
            return kt_obj_new_bool(stop_at);
        }
    }
    // Reached when no item matched, which includes an empty iterable: all gives True and any gives
    // False.
    return kt_obj_new_bool(!stop_at);
}

kt_obj_t builtin_all(kt_obj_t iterable) { return truth_scan(iterable, false); }
kt_obj_t builtin_any(kt_obj_t iterable) { return truth_scan(iterable, true); }

kt_obj_t builtin_sum(size_t n_args, const kt_obj_t *args) {
    kt_obj_t total = n_args > 1 ? args[1] : kt_obj_new_small_int(0);
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(args[0], &buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The start value is the left operand of the first addition, and an empty iterable returns
        // it as it is. This is the plain add, not the in-place one.
        total = kt_binary_op(KT_BINARY_OP_ADD, total, item);
    }
    return total;
}

// Null means the keyword was not passed, which keeps it distinct from an explicit None.
kt_obj_t keyword(kt_map_t *kw_args, qstr name) {
    kt_map_elem_t *e = kt_map_lookup(kw_args, kt_obj_new_qstr(name), KT_MAP_LOOKUP);
    return e != nullptr ? e->value : KT_OBJ_NULL;
}

// The first item whose key is not beaten by a later one: a later item wins only when its key
// compares strictly better, so the first of equal items is the answer.
kt_obj_t best_of(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args, kt_binary_op_t better) {
    kt_obj_t key_fn = keyword(kw_args, KT_QSTR_key);
    kt_obj_t default_value = keyword(kw_args, KT_QSTR_default);
    kt_obj_iter_buf_t buf;
    // A single positional argument is the iterable to search; several are themselves the
    // candidates.
    kt_obj_t iter = n_args == 1 ? kt_getiter(args[0], &buf) : kt_getiter(kt_obj_new_tuple(n_args, args), &buf);
    kt_obj_t best = KT_OBJ_NULL, best_key = KT_OBJ_NULL, item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The key function runs once per item, and its result is kept beside the best item for
        // later comparisons. A key of None counts as no key.
        kt_obj_t key = key_fn == KT_OBJ_NULL || key_fn == kt_const_none ? item : kt_call_function_1(key_fn, item);
        // For max over "aa", "b", "cc" with key=len, the keys are 2, 1, 2; the last is not more
        // than 2, so "aa" stays.
        if (best == KT_OBJ_NULL || kt_obj_is_true(kt_binary_op(better, key, best_key))) {
            best = item;
            best_key = key;
        }
    }
    if (best == KT_OBJ_NULL) {
        // An explicit default of None is returned too, since only null stands for a missing one.
        if (default_value != KT_OBJ_NULL && n_args == 1) {
            return default_value;
        }
        kt_raise_ValueError(KT_ERROR_TEXT("arg is an empty sequence"));
    }
    return best;
}

kt_obj_t builtin_max(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return best_of(n_args, args, kw_args, KT_BINARY_OP_MORE);
}

kt_obj_t builtin_min(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return best_of(n_args, args, kw_args, KT_BINARY_OP_LESS);
}

kt_obj_t builtin_sorted(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // The function object sets only a minimum of one positional argument, so extra ones are turned
    // away here.
    if (n_args > 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("must use keyword argument for key function"));
    }
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(args[0], &buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_obj_list_append(list, item);
    }
    // The items were copied to a new list, so sorting leaves the caller's iterable in its order.
    // The keywords go unread to the list sort, which takes the list as its first argument.
    kt_obj_list_sort(1, &list, kw_args);
    return list;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_iter_obj, builtin_iter);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_next_obj, 1, 2, builtin_next);
KT_DEFINE_CONST_FUN_OBJ_1(kt_iterator_next_obj, iterator_next);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_all_obj, builtin_all);
KT_DEFINE_CONST_FUN_OBJ_1(kt_builtin_any_obj, builtin_any);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_sum_obj, 1, 2, builtin_sum);
// The minimum of one positional argument is what lets best_of read args[0].
KT_DEFINE_CONST_FUN_OBJ_KW(kt_builtin_max_obj, 1, builtin_max);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_builtin_min_obj, 1, builtin_min);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_builtin_sorted_obj, 1, builtin_sorted);
