// The heapq module: a binary min-heap kept in a list (heappush, heappop, heapify, heapreplace,
// heappushpop, and the max-heap forms merge and nlargest use), the lazy merge of sorted
// iterables, and nlargest/nsmallest, all with the key= and reverse= of their CPython forms.
//
// Items are compared with < only. A comparison may run Python code that changes the list, so
// the list is read afresh after each one, a change of its length raises RuntimeError, and the
// sifts swap items rather than holding one aside, so an exception never loses an item.

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

bool less(kt_obj_t a, kt_obj_t b) { return kt_obj_is_true(kt_binary_op(KT_BINARY_OP_LESS, a, b)); }

// ---- Sifting a list ----

struct heap_t {
    kt_obj_list_t *list;
    size_t len; // the length the sift started with
    bool max;   // a max-heap: the largest item first
};

// The list of a heap argument; fun names the function in the error.
heap_t heap_of(kt_obj_t o, bool max, const char *fun) {
    kt_obj_t list = kt_obj_cast_to_native_base(o, &kt_type_list);
    if (list == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%s() argument 1 must be list, not %s"), fun, kt_obj_get_type_str(o));
    }
    kt_obj_list_t *l = (kt_obj_list_t *)KT_OBJ_TO_PTR(list);
    return {l, l->len, max};
}

// Whether item i belongs above item j.
bool above(const heap_t &h, size_t i, size_t j) {
    kt_obj_t a = h.list->items[i], b = h.list->items[j];
    bool r = h.max ? less(b, a) : less(a, b);
    if (h.list->len != h.len) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("list changed size during iteration"));
    }
    return r;
}

void swap(const heap_t &h, size_t i, size_t j) {
    kt_obj_t t = h.list->items[i];
    h.list->items[i] = h.list->items[j];
    h.list->items[j] = t;
}

// Moves the item at pos up toward start while it belongs above its parent.
void sift_down(const heap_t &h, size_t start, size_t pos) {
    while (pos > start) {
        size_t parent = (pos - 1) >> 1;
        if (!above(h, pos, parent)) {
            break;
        }
        swap(h, pos, parent);
        pos = parent;
    }
}

// Moves the item at pos to a leaf along the path of the better children, then up to its place.
void sift_up(const heap_t &h, size_t pos) {
    size_t start = pos, end = h.len, limit = end >> 1;
    while (pos < limit) {
        size_t child = 2 * pos + 1;
        if (child + 1 < end && !above(h, child, child + 1)) {
            ++child;
        }
        swap(h, pos, child);
        pos = child;
    }
    sift_down(h, start, pos);
}

void heapify(const heap_t &h) {
    for (size_t i = h.len / 2; i-- > 0;) {
        sift_up(h, i);
    }
}

// Takes the last item off the list.
kt_obj_t pop_last(kt_obj_list_t *list) {
    kt_obj_t last = list->items[--list->len];
    list->items[list->len] = KT_OBJ_NULL;
    return last;
}

KT_NORETURN void raise_empty() { kt_raise_IndexError(KT_ERROR_TEXT("index out of range")); }

kt_obj_t heap_pop(kt_obj_t heap_in, bool max, const char *fun) {
    heap_t h = heap_of(heap_in, max, fun);
    if (h.len == 0) {
        raise_empty();
    }
    kt_obj_t last = pop_last(h.list);
    if (--h.len == 0) {
        return last;
    }
    kt_obj_t top = h.list->items[0];
    h.list->items[0] = last;
    sift_up(h, 0);
    return top;
}

kt_obj_t heap_replace(kt_obj_t heap_in, kt_obj_t item, bool max, const char *fun) {
    heap_t h = heap_of(heap_in, max, fun);
    if (h.len == 0) {
        raise_empty();
    }
    kt_obj_t top = h.list->items[0];
    h.list->items[0] = item;
    sift_up(h, 0);
    return top;
}

kt_obj_t heapq_heappush(kt_obj_t heap_in, kt_obj_t item) {
    heap_t h = heap_of(heap_in, false, "heappush");
    kt_obj_list_append(KT_OBJ_FROM_PTR(h.list), item);
    h.len = h.list->len;
    sift_down(h, 0, h.len - 1);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(heapq_heappush_obj, heapq_heappush);

kt_obj_t heapq_heappop(kt_obj_t heap) { return heap_pop(heap, false, "heappop"); }
KT_DEFINE_CONST_FUN_OBJ_1(heapq_heappop_obj, heapq_heappop);

kt_obj_t heapq_heappop_max(kt_obj_t heap) { return heap_pop(heap, true, "_heappop_max"); }
KT_DEFINE_CONST_FUN_OBJ_1(heapq_heappop_max_obj, heapq_heappop_max);

kt_obj_t heapq_heapreplace(kt_obj_t heap, kt_obj_t item) { return heap_replace(heap, item, false, "heapreplace"); }
KT_DEFINE_CONST_FUN_OBJ_2(heapq_heapreplace_obj, heapq_heapreplace);

kt_obj_t heapq_heapreplace_max(kt_obj_t heap, kt_obj_t item) { return heap_replace(heap, item, true, "_heapreplace_max"); }
KT_DEFINE_CONST_FUN_OBJ_2(heapq_heapreplace_max_obj, heapq_heapreplace_max);

// Push then pop, in one sift: the item itself when it would come out first.
kt_obj_t heapq_heappushpop(kt_obj_t heap_in, kt_obj_t item) {
    heap_t h = heap_of(heap_in, false, "heappushpop");
    if (h.len == 0) {
        return item;
    }
    bool item_first = !less(h.list->items[0], item);
    if (item_first) {
        return item;
    }
    if (h.list->len == 0) {
        raise_empty();
    }
    h.len = h.list->len;
    kt_obj_t top = h.list->items[0];
    h.list->items[0] = item;
    sift_up(h, 0);
    return top;
}
KT_DEFINE_CONST_FUN_OBJ_2(heapq_heappushpop_obj, heapq_heappushpop);

kt_obj_t heapq_heapify(kt_obj_t heap) {
    heapify(heap_of(heap, false, "heapify"));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(heapq_heapify_obj, heapq_heapify);

kt_obj_t heapq_heapify_max(kt_obj_t heap) {
    heapify(heap_of(heap, true, "_heapify_max"));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(heapq_heapify_max_obj, heapq_heapify_max);

// ---- Entries ordered by key, then by arrival ----
// merge, nlargest and nsmallest keep (key, order, value) entries in a heap of their own. Equal
// keys go by order, so the first of equal items comes out first, as a stable sort gives them.

struct entry_t {
    kt_obj_t key;
    kt_obj_t value;
    kt_obj_t source; // merge: the iterator the value came from
    size_t order;
};

struct entries_t {
    entry_t *items;
    size_t len;
    bool largest_first;
};

bool entry_before(const entries_t &e, const entry_t &a, const entry_t &b) {
    if (a.key == b.key || kt_obj_equal(a.key, b.key)) {
        return a.order < b.order;
    }
    return e.largest_first ? less(b.key, a.key) : less(a.key, b.key);
}

void entry_swap(entries_t &e, size_t i, size_t j) {
    entry_t t = e.items[i];
    e.items[i] = e.items[j];
    e.items[j] = t;
}

// The entry that comes first is at 0 when before is entry_before, last when it is reversed.
void entries_sift(entries_t &e, size_t pos, bool reversed) {
    for (;;) {
        size_t best = pos, child = 2 * pos + 1;
        for (size_t c = child; c < child + 2 && c < e.len; ++c) {
            bool first = reversed ? entry_before(e, e.items[best], e.items[c])
                                  : entry_before(e, e.items[c], e.items[best]);
            if (first) {
                best = c;
            }
        }
        if (best == pos) {
            return;
        }
        entry_swap(e, pos, best);
        pos = best;
    }
}

void entries_heapify(entries_t &e, bool reversed) {
    for (size_t i = e.len / 2; i-- > 0;) {
        entries_sift(e, i, reversed);
    }
}

kt_obj_t key_of(kt_obj_t key, kt_obj_t value) { return key == kt_const_none ? value : kt_call_function_1(key, value); }

// ---- merge ----

struct merge_t {
    kt_obj_base_t base;
    kt_obj_t iterables; // a tuple, until the first step reads the first item of each
    kt_obj_t key;
    entries_t heap;
};

kt_obj_t merge_make_new(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_reverse, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(0, nullptr, kw, 2, allowed, vals);
    merge_t *o = kt_obj_malloc(merge_t, type);
    o->iterables = kt_obj_new_tuple(n_args, args);
    o->key = vals[0].u_obj;
    o->heap = {nullptr, 0, vals[1].u_bool};
    return KT_OBJ_FROM_PTR(o);
}

// A value from the entry's source into the entry; false when the source is spent.
bool merge_refill(const merge_t *self, entry_t *e) {
    kt_obj_t value = kt_iternext(e->source);
    if (value == KT_OBJ_NULL) {
        return false;
    }
    e->value = value;
    e->key = key_of(self->key, value);
    return true;
}

void merge_start(merge_t *self) {
    size_t n;
    kt_obj_t *iterables;
    kt_obj_get_array(self->iterables, &n, &iterables);
    self->heap.items = m_new0(entry_t, n == 0 ? 1 : n);
    for (size_t i = 0; i < n; ++i) {
        entry_t *e = &self->heap.items[self->heap.len];
        e->source = kt_getiter(iterables[i], nullptr);
        e->order = i;
        if (merge_refill(self, e)) {
            ++self->heap.len;
        }
    }
    self->iterables = KT_OBJ_NULL;
    entries_heapify(self->heap, false);
}

kt_obj_t merge_iternext(kt_obj_t self_in) {
    merge_t *self = (merge_t *)KT_OBJ_TO_PTR(self_in);
    if (self->iterables != KT_OBJ_NULL) {
        merge_start(self);
    }
    entries_t &h = self->heap;
    if (h.len == 0) {
        return KT_OBJ_NULL;
    }
    kt_obj_t value = h.items[0].value;
    if (!merge_refill(self, &h.items[0])) {
        h.items[0] = h.items[--h.len];
        h.items[h.len] = entry_t{};
    }
    entries_sift(h, 0, false);
    return value;
}

void merge_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_printf(print, "<heapq.merge object at %p>", KT_OBJ_TO_PTR(self));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(heapq_merge_type, KT_QSTR_merge, KT_TYPE_FLAG_ITER_NEXT, print, merge_print, iternext,
                         merge_iternext);

namespace {

kt_obj_t heapq_merge(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    return merge_make_new(&heapq_merge_type, n_args, args, kw);
}
KT_DEFINE_CONST_FUN_OBJ_KW(heapq_merge_obj, 0, heapq_merge);

// ---- nlargest and nsmallest ----

struct select_args_t {
    kt_int_t n;
    kt_obj_t iterable, key;
};

select_args_t parse_select(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_n, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_key, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, args, kw, 3, allowed, vals);
    return {vals[0].u_int, vals[1].u_obj, vals[2].u_obj};
}

// The single best item: the first whose key no later one beats.
kt_obj_t select_one(const select_args_t &a, bool largest) {
    kt_obj_t iter = kt_getiter(a.iterable, nullptr);
    kt_obj_t best = kt_iternext(iter);
    if (best == KT_OBJ_NULL) {
        return kt_obj_new_list(0, nullptr);
    }
    kt_obj_t best_key = key_of(a.key, best), item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_obj_t k = key_of(a.key, item);
        if (largest ? less(best_key, k) : less(k, best_key)) {
            best = item;
            best_key = k;
        }
    }
    return kt_obj_new_list(1, &best);
}

// The n best items in order, as sorted(iterable, key=key, reverse=largest)[:n] gives them (equal
// keys in arrival order), keeping only n entries: a heap whose root is the worst of the best so
// far.
kt_obj_t select(size_t n_args, const kt_obj_t *args, kt_map_t *kw, bool largest) {
    select_args_t a = parse_select(n_args, args, kw);
    if (a.n == 1) {
        return select_one(a, largest);
    }
    size_t n = a.n < 0 ? 0 : (size_t)a.n;
    // The entries grow as items arrive: nlargest(10**6, small) stays small.
    size_t alloc = n < 16 ? (n == 0 ? 1 : n) : 16;
    entries_t best = {m_new0(entry_t, alloc), 0, largest};
    kt_obj_t iter = kt_getiter(a.iterable, nullptr), item;
    for (size_t order = 0; best.len < n && (item = kt_iternext(iter)) != KT_OBJ_NULL; ++order) {
        if (best.len == alloc) {
            size_t grown = alloc * 2 < n ? alloc * 2 : n;
            best.items = m_renew(entry_t, best.items, alloc, grown);
            alloc = grown;
        }
        best.items[best.len++] = {key_of(a.key, item), item, KT_OBJ_NULL, order};
    }
    entries_heapify(best, true);
    for (size_t order = n; best.len == n && n > 0 && (item = kt_iternext(iter)) != KT_OBJ_NULL; ++order) {
        entry_t e = {key_of(a.key, item), item, KT_OBJ_NULL, order};
        if (entry_before(best, e, best.items[0])) {
            best.items[0] = e;
            entries_sift(best, 0, true);
        }
    }
    // Taking the worst off the root each time fills the result from its end.
    size_t count = best.len;
    kt_obj_t result = kt_obj_new_list(count, nullptr);
    kt_obj_t *out = ((kt_obj_list_t *)KT_OBJ_TO_PTR(result))->items;
    while (best.len > 0) {
        out[best.len - 1] = best.items[0].value;
        best.items[0] = best.items[--best.len];
        entries_sift(best, 0, true);
    }
    m_del(entry_t, best.items, alloc);
    return result;
}

kt_obj_t heapq_nlargest(size_t n_args, const kt_obj_t *args, kt_map_t *kw) { return select(n_args, args, kw, true); }
KT_DEFINE_CONST_FUN_OBJ_KW(heapq_nlargest_obj, 2, heapq_nlargest);

kt_obj_t heapq_nsmallest(size_t n_args, const kt_obj_t *args, kt_map_t *kw) { return select(n_args, args, kw, false); }
KT_DEFINE_CONST_FUN_OBJ_KW(heapq_nsmallest_obj, 2, heapq_nsmallest);

KT_CONSTINIT const kt_rom_map_elem_t heapq_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_heapq)},
    {KT_ROM_QSTR(KT_QSTR_heapify), KT_ROM_PTR(&heapq_heapify_obj)},
    {KT_ROM_QSTR(KT_QSTR_heappop), KT_ROM_PTR(&heapq_heappop_obj)},
    {KT_ROM_QSTR(KT_QSTR_heappush), KT_ROM_PTR(&heapq_heappush_obj)},
    {KT_ROM_QSTR(KT_QSTR_heappushpop), KT_ROM_PTR(&heapq_heappushpop_obj)},
    {KT_ROM_QSTR(KT_QSTR_heapreplace), KT_ROM_PTR(&heapq_heapreplace_obj)},
    {KT_ROM_QSTR(KT_QSTR_merge), KT_ROM_PTR(&heapq_merge_obj)},
    {KT_ROM_QSTR(KT_QSTR_nlargest), KT_ROM_PTR(&heapq_nlargest_obj)},
    {KT_ROM_QSTR(KT_QSTR_nsmallest), KT_ROM_PTR(&heapq_nsmallest_obj)},
    {KT_ROM_QSTR(KT_QSTR__heapify_max), KT_ROM_PTR(&heapq_heapify_max_obj)},
    {KT_ROM_QSTR(KT_QSTR__heappop_max), KT_ROM_PTR(&heapq_heappop_max_obj)},
    {KT_ROM_QSTR(KT_QSTR__heapreplace_max), KT_ROM_PTR(&heapq_heapreplace_max_obj)},
};
KT_DEFINE_CONST_DICT(heapq_module_globals, heapq_module_globals_table);

} // namespace

// Found through the generated module table.
extern const kt_obj_module_t heapq_module;
KT_DEFINE_CONST_MODULE(heapq_module, heapq_module_globals);
KT_REGISTER_MODULE(KT_QSTR_heapq, heapq_module);
