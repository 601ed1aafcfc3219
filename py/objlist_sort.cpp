// list.sort: an in-place quicksort (last element as pivot, not stable, keys not cached). The
// items are detached from the list while it runs, so a key function or __lt__ that changes the
// list cannot pull the array from under the sort; such a change is reported afterwards.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

struct sort_order_t {
    kt_obj_t key; // KT_OBJ_NULL: compare the items themselves
    bool reverse;
};

// Whether the cursor may advance past item a while comparing with b: a < b normally, not
// (a < b) when reversed.
bool keeps_order(const sort_order_t *order, kt_obj_t a, kt_obj_t b) {
    if (order->key != KT_OBJ_NULL) {
        a = kt_call_function_1(order->key, a);
        b = kt_call_function_1(order->key, b);
    }
    return (kt_binary_op(KT_BINARY_OP_LESS, a, b) == kt_const_true) != order->reverse;
}

void swap(kt_obj_t *items, size_t i, size_t j) {
    kt_obj_t t = items[i];
    items[i] = items[j];
    items[j] = t;
}

// Sorts items[lo..hi] inclusive. Both cursors stay inside the range, whatever the comparisons
// answer (a reversed order advances over items equal to the pivot).
void quicksort(kt_obj_t *items, size_t lo, size_t hi, const sort_order_t *order) {
    while (lo < hi) {
        kt_cstack_check();
        kt_obj_t pivot = items[hi];
        size_t left = lo, right = hi;
        for (;;) {
            while (left < right && keeps_order(order, items[left], pivot)) {
                ++left;
            }
            while (left < right && keeps_order(order, pivot, items[right - 1])) {
                --right;
            }
            if (left + 1 >= right) {
                break;
            }
            --right;
            swap(items, left, right);
            ++left;
        }
        // left is the first item not kept before the pivot: the pivot's place.
        swap(items, left, hi);
        // Recurse into the smaller part, loop on the larger one.
        if (left - lo < hi - left) {
            if (left > lo) {
                quicksort(items, lo, left - 1, order);
            }
            lo = left + 1;
        } else {
            quicksort(items, left + 1, hi, order);
            if (left == lo) {
                return;
            }
            hi = left - 1;
        }
    }
}

} // namespace

namespace {

// The list's own state while its items are detached; put back however the sort ends.
struct detached_list_t {
    nlr_jump_callback_node_t node;
    kt_obj_list_t *list;
    kt_obj_t *items;
    size_t len;
    size_t alloc;
};

// Reattaches the sorted items; true when the list was changed while they were away.
bool reattach(detached_list_t *d) {
    kt_obj_list_t *l = d->list;
    bool modified = l->items != nullptr || l->len != 0;
    l->items = d->items;
    l->len = d->len;
    l->alloc = d->alloc;
    return modified;
}

void reattach_on_jump(nlr_jump_callback_node_t *node) { reattach((detached_list_t *)node); }

} // namespace

void kt_obj_list_sort_in_place(kt_obj_t self, kt_obj_t key, bool reverse) {
    kt_obj_list_t *l = (kt_obj_list_t *)KT_OBJ_TO_PTR(self);
    if (l->len < 2) {
        return;
    }
    detached_list_t d = {{}, l, l->items, l->len, l->alloc};
    l->items = nullptr;
    l->len = 0;
    l->alloc = 0;
    nlr_push_jump_callback(&d.node, reattach_on_jump);
    sort_order_t order = {key == kt_const_none ? KT_OBJ_NULL : key, reverse};
    quicksort(d.items, 0, d.len - 1, &order);
    nlr_pop_jump_callback(false);
    if (reattach(&d)) {
        kt_raise_ValueError(KT_ERROR_TEXT("list modified during sort"));
    }
}

kt_obj_t kt_obj_list_sort(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
        {KT_QSTR_reverse, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t self = kt_obj_cast_to_native_base_or_raise(args[0], &kt_type_list);
    kt_obj_list_sort_in_place(self, vals[0].u_obj, vals[1].u_bool);
    return kt_const_none;
}
