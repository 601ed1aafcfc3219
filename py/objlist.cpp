// Lists: construction, growth, methods, operators, subscripts and slices, iteration and
// printing. Loops that may call back into Python (comparisons, repr, equality) re-read the
// length and the items pointer at every step, since the callback may change the list.

#include "py/objlist.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/reprguard.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Implements the list type around one struct whose items array holds len live items in alloc
// slots. The type slots and the Python methods meet in a few helpers: list_extend and
// kt_obj_list_append add items, list_pop_at takes one out, and list_store_slice and
// list_store_extended replace ranges. Growing may move the array, so an items pointer read before
// such a call is stale after it. Methods unwrap self through list_self, while list_obj is a bare
// cast for a value already known to be a native list.
kt_obj_list_t *list_obj(kt_obj_t o) { return (kt_obj_list_t *)KT_OBJ_TO_PTR(o); }

// The list a method or slot was given (the native list of a subclass instance included).
kt_obj_list_t *list_self(kt_obj_t o) {
    return list_obj(kt_obj_cast_to_native_base_or_raise(o, &kt_type_list));
}

// Sets the allocation to exactly alloc slots; new slots are zero.
void list_resize(kt_obj_list_t *l, size_t alloc) {
    // The renew and the clearing below both need the old slot count, so l->alloc is updated last.
    l->items = m_renew(kt_obj_t, l->items, l->alloc, alloc);
    if (alloc > l->alloc) {
        std::memset(l->items + l->alloc, 0, (alloc - l->alloc) * sizeof(kt_obj_t));
    }
    l->alloc = alloc;
}

// Makes room for extra more items with no slack: len 5, alloc 6 and extra 3 give 8 slots. len is
// left for the caller to raise.
void list_grow_for(kt_obj_list_t *l, size_t extra) {
    if (l->len + extra > l->alloc) {
        list_resize(l, l->len + extra);
    }
}

void list_extend_from_list(kt_obj_list_t *l, kt_obj_list_t *other) {
    size_t n = other->len; // read first: other may be l itself
    if (l->len + n > l->alloc) {
        // The slack lets a few appends follow without another resize: len 6 plus n 5 gives 15
        // slots, 11 of them used. other->items is read after this, so a list extended by itself
        // copies from the moved array.
        list_resize(l, l->len + n + KT_LIST_MIN_ALLOC);
    }
    std::memcpy(l->items + l->len, other->items, n * sizeof(kt_obj_t));
    l->len += n;
}

// Lists and their subclasses take the bulk copy, everything else is iterated. l.extend(l) depends
// on this split: an iterator over l would meet each item just appended and never finish.
void list_extend(kt_obj_list_t *l, kt_obj_t iterable) {
    kt_obj_t other = kt_obj_cast_to_native_base(iterable, &kt_type_list);
    if (other != KT_OBJ_NULL) {
        list_extend_from_list(l, list_obj(other));
        return;
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // Items go in one by one, so those already added stay in the list if the iterable raises
        // midway.
        kt_obj_list_append(KT_OBJ_FROM_PTR(l), item);
    }
}

// Removes item i, closes the gap and returns the item. i must be below len, as nothing is checked
// here.
kt_obj_t list_pop_at(kt_obj_list_t *l, size_t i) {
    kt_obj_t item = l->items[i];
    l->len -= 1;
    std::memmove(l->items + i, l->items + i + 1, (l->len - i) * sizeof(kt_obj_t));
    l->items[l->len] = KT_OBJ_NULL; // the collector must not keep the item alive through here
    // With 16 slots, going from 8 items to 7 drops the allocation to 8, which leaves one slot free
    // for the next append. Lists of KT_LIST_MIN_ALLOC slots or fewer are not shrunk.
    if (l->alloc > KT_LIST_MIN_ALLOC && l->len < l->alloc / 2) {
        list_resize(l, l->alloc / 2);
    }
    return item;
}

kt_obj_t list_of(kt_obj_t iterable) {
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    list_extend(list_obj(list), iterable);
    return list;
}

kt_obj_t list_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    return n_args == 1 ? list_of(args[0]) : kt_obj_new_list(0, nullptr);
}

void list_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_list_t *l = list_obj(self);
    // The cast holds only for PRINT_JSON, where the printer must be a kt_print_ext_t carrying its
    // own separator.
    const char *sep = kind == PRINT_JSON ? ((const kt_print_ext_t *)print)->item_separator : ", ";
    if (kind != PRINT_JSON) {
        // Items print as their repr even under str(), so str(['a']) keeps the quotes.
        kind = PRINT_REPR;
    }
    kt_repr_guard_t guard;
    // A list that contains itself would recurse without end; meeting it again while it is still
    // being printed gives [...] instead.
    if (!kt_repr_enter(&guard, self)) {
        kt_print_str(print, "[...]");
        return;
    }
    kt_print_str(print, "[");
    for (size_t i = 0; i < l->len; ++i) {
        if (i > 0) {
            kt_print_str(print, sep);
        }
        kt_obj_print_helper(print, l->items[i], kind);
    }
    kt_print_str(print, "]");
    kt_repr_leave(&guard);
}

kt_obj_t list_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_list_t *l = list_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(l->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)l->len);
        default:
            return KT_OBJ_NULL;
    }
}

// KT_OBJ_NULL means the list has no answer for this operator or operand; the caller decides what
// follows.
kt_obj_t list_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_list_t *l = list_obj(lhs);
    switch (op) {
        case KT_BINARY_OP_ADD: {
            kt_obj_t other = kt_obj_cast_to_native_base(rhs, &kt_type_list);
            if (other == KT_OBJ_NULL) {
                return KT_OBJ_NULL;
            }
            // The left operand is copied and the copy extended, so neither operand changes. Plain
            // + needs a list on the right, while += accepts other iterables through list_extend.
            kt_obj_t r = kt_obj_new_list(l->len, l->items);
            list_extend_from_list(list_obj(r), list_obj(other));
            return r;
        }
        case KT_BINARY_OP_INPLACE_ADD:
            list_extend(l, rhs);
            return lhs;
        case KT_BINARY_OP_MULTIPLY:
        case KT_BINARY_OP_REVERSE_MULTIPLY:
        case KT_BINARY_OP_INPLACE_MULTIPLY: {
            kt_int_t times;
            if (!kt_obj_get_int_maybe(rhs, &times)) {
                return KT_OBJ_NULL;
            }
            size_t len = l->len;
            size_t n = kt_seq_multiply_len(len, times);
            kt_obj_t r = kt_obj_new_list(n, nullptr);
            // times may be zero or negative. Its cast to size_t is reached only for a nonzero
            // result length.
            if (n != 0) {
                kt_seq_multiply(l->items, sizeof(kt_obj_t), len, (size_t)times, list_obj(r)->items);
            }
            if (op != KT_BINARY_OP_INPLACE_MULTIPLY) {
                return r;
            }
            // *= repeats the list itself, as += extends it.
            *l = *list_obj(r);
            return lhs;
        }
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_MORE_EQUAL: {
            kt_obj_t other = kt_obj_cast_to_native_base(rhs, &kt_type_list);
            if (other == KT_OBJ_NULL) {
                // Equality with something that is not a list is simply false, but an ordering has
                // no answer.
                return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
            }
            return kt_obj_new_bool(kt_seq_cmp_objs(op, lhs, other));
        }
        case KT_BINARY_OP_CONTAINS:
            return kt_obj_new_bool(kt_seq_find_obj(lhs, rhs, 0, SIZE_MAX) >= 0);
        default:
            return KT_OBJ_NULL;
    }
}

// l[start:stop] = items[0..n) with step 1; the list grows to exactly the length needed.
void list_store_slice(kt_obj_list_t *l, const kt_bound_slice_t *s, size_t n, kt_obj_t *items) {
    // The bounds must lie within the list with start not above stop, or the unsigned difference
    // would wrap.
    size_t start = (size_t)s->start, stop = (size_t)s->stop;
    size_t removed = stop - start;
    if (items == l->items && n != 0) {
        // Assigning a list to a slice of itself: work from a copy.
        kt_obj_t *copy = m_new(kt_obj_t, n);
        std::memcpy(copy, items, n * sizeof(kt_obj_t));
        items = copy;
    }
    // Replacing [1:2] of a 4-item list with 3 items gives grow 2: the two items from index 2 move
    // to index 4 and len becomes 6. l->items is read again after growing because the array may
    // have moved.
    if (n > removed) {
        size_t grow = n - removed;
        list_grow_for(l, grow);
        std::memmove(l->items + stop + grow, l->items + stop, (l->len - stop) * sizeof(kt_obj_t));
        l->len += grow;
    } else if (n < removed) {
        size_t shrink = removed - n;
        // Deleting [1:3] of 5 items moves the two items from index 3 down to index 1, then zeroes
        // the last two slots so that the collector does not follow stale words. The allocation
        // keeps its size.
        std::memmove(l->items + stop - shrink, l->items + stop, (l->len - stop) * sizeof(kt_obj_t));
        std::memset(l->items + l->len - shrink, 0, shrink * sizeof(kt_obj_t));
        l->len -= shrink;
    }
    if (n != 0) {
        std::memcpy(l->items + start, items, n * sizeof(kt_obj_t));
    }
}

// l[slice] = items[0..n) for a step other than 1: one item for each position the slice selects.
void list_store_extended(kt_obj_list_t *l, const kt_bound_slice_t *s, size_t n, const kt_obj_t *items) {
    size_t count = kt_seq_slice_count(s);
    // The selected positions are scattered, so the list cannot grow or shrink to fit: l[::2] on 5
    // items selects 3 and takes exactly 3 values.
    if (n != count) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("attempt to assign sequence of size %u to extended slice of size %u"),
                                 (unsigned)n, (unsigned)count);
    }
    if (items == l->items) {
        kt_obj_t *copy;
        kt_obj_get_array(kt_obj_new_tuple(n, items), &n, &copy); // assigning the list to itself
        items = copy;
    }
    // The index is signed because a negative step walks down: l[::-1] on 5 items stores at 4 to 0,
    // and i ends at -1 without being used.
    int64_t i = s->start;
    for (size_t k = 0; k < n; ++k, i += s->step) {
        l->items[i] = items[k];
    }
}

// Serves loads, deletes and stores, told apart by value: KT_OBJ_SENTINEL loads, KT_OBJ_NULL
// deletes, and other values are stored.
kt_obj_t list_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_obj_list_t *l = list_self(self);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_bound_slice_t s;
        bool contiguous = kt_seq_get_fast_slice_indexes(l->len, index, &s);
        if (value == KT_OBJ_SENTINEL) {
            return kt_seq_extract_slice(l->items, &s);
        }
        // Only a stepped deletion is handled here. A contiguous one goes on with n 0 and becomes a
        // slice store of nothing.
        if (value == KT_OBJ_NULL && !contiguous) {
            l->len = kt_seq_delete_slice(l->items, sizeof(kt_obj_t), l->len, &s);
            return kt_const_none;
        }
        size_t n = 0;
        kt_obj_t *items = nullptr;
        if (value != KT_OBJ_NULL) {
            // Other iterables, subclass instances included, are first collected into a temporary
            // list, so iteration is over before this list is modified.
            if (!kt_obj_is_exact_type(value, &kt_type_list) && !kt_obj_is_exact_type(value, &kt_type_tuple)) {
                value = list_of(value);
            }
            kt_obj_get_array(value, &n, &items);
            // Producing the items may have run code that changed this list.
            contiguous = kt_seq_get_fast_slice_indexes(l->len, index, &s);
        }
        if (contiguous) {
            list_store_slice(l, &s, n, items);
        } else {
            list_store_extended(l, &s, n, items);
        }
        return kt_const_none;
    }
    size_t i = kt_get_index(&kt_type_list, l->len, index, false);
    if (value == KT_OBJ_SENTINEL) {
        return l->items[i];
    }
    if (value == KT_OBJ_NULL) {
        list_pop_at(l, i);
    } else {
        l->items[i] = value;
    }
    return kt_const_none;
}

// buf[0] holds the list and buf[1] the next index. The length is compared anew at each step, so
// items appended during a loop are visited and a shortened list ends it early.
kt_obj_t list_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_obj_list_t *l = list_obj(it->buf[0]);
    size_t i = (size_t)kt_obj_small_int_value(it->buf[1]);
    if (i >= l->len) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)(i + 1));
    return l->items[i];
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_list_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, list_it_iternext);

namespace {

// The state is set up in the caller's iter_buf, starting at index 0, in the layout
// list_it_iternext reads.
kt_obj_t list_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    return kt_obj_index_iter_init(&kt_type_list_iterator, iter_buf, self, 0);
}

// ---- Methods ----

kt_obj_t list_append(kt_obj_t self, kt_obj_t item) {
    return kt_obj_list_append(KT_OBJ_FROM_PTR(list_self(self)), item);
}
KT_DEFINE_CONST_FUN_OBJ_2(list_append_obj, list_append);

kt_obj_t list_clear(kt_obj_t self) {
    kt_obj_list_t *l = list_self(self);
    l->len = 0;
    // Gives the storage back instead of only resetting len. The slots that remain are zeroed
    // below, so they do not keep old items alive.
    l->items = m_renew(kt_obj_t, l->items, l->alloc, KT_LIST_MIN_ALLOC);
    l->alloc = KT_LIST_MIN_ALLOC;
    std::memset(l->items, 0, KT_LIST_MIN_ALLOC * sizeof(kt_obj_t));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(list_clear_obj, list_clear);

kt_obj_t list_copy(kt_obj_t self) {
    kt_obj_list_t *l = list_self(self);
    // A shallow copy: the new list has its own array but shares the item objects.
    return kt_obj_new_list(l->len, l->items);
}
KT_DEFINE_CONST_FUN_OBJ_1(list_copy_obj, list_copy);

kt_obj_t list_count(kt_obj_t self, kt_obj_t value) {
    return kt_seq_count_obj(KT_OBJ_FROM_PTR(list_self(self)), value);
}
KT_DEFINE_CONST_FUN_OBJ_2(list_count_obj, list_count);

kt_obj_t list_extend_method(kt_obj_t self, kt_obj_t iterable) {
    list_extend(list_self(self), iterable);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(list_extend_obj, list_extend_method);

kt_obj_t list_index(size_t n_args, const kt_obj_t *args) {
    // args[0] is replaced by the native list so that subclass instances work. Absent bounds become
    // KT_OBJ_NULL, and n_args still tells how many were given.
    kt_obj_t a[4] = {KT_OBJ_FROM_PTR(list_self(args[0])), args[1], n_args > 2 ? args[2] : KT_OBJ_NULL,
                     n_args > 3 ? args[3] : KT_OBJ_NULL};
    return kt_seq_index_obj(n_args, a);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(list_index_obj, 2, 4, list_index);

kt_obj_t list_insert(kt_obj_t self, kt_obj_t index, kt_obj_t item) {
    kt_obj_list_t *l = list_self(self);
    kt_int_t i = kt_obj_get_int(index);
    kt_int_t len = (kt_int_t)l->len;
    // Positions out of range are clamped, not refused: on 3 items, -1 becomes 2, -5 becomes 0 and
    // 9 becomes 3, which appends.
    if (i < 0) {
        i += len;
    }
    i = i < 0 ? 0 : (i > len ? len : i);
    // The placeholder gets the list grown and len raised, and is then overwritten. The local len
    // keeps the old count, so inserting at 1 among 3 items moves 2 of them.
    kt_obj_list_append(KT_OBJ_FROM_PTR(l), kt_const_none);
    std::memmove(l->items + i + 1, l->items + i, (size_t)(len - i) * sizeof(kt_obj_t));
    l->items[i] = item;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(list_insert_obj, list_insert);

kt_obj_t list_pop(size_t n_args, const kt_obj_t *args) {
    kt_obj_list_t *l = list_self(args[0]);
    if (l->len == 0) {
        kt_raise_msg_varg(&kt_type_IndexError, KT_ERROR_TEXT("pop from empty %q"), (qstr)KT_QSTR_list);
    }
    size_t i = l->len - 1;
    if (n_args == 2) {
        i = kt_get_index(&kt_type_list, l->len, args[1], false);
    }
    return list_pop_at(l, i);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(list_pop_obj, 1, 2, list_pop);

kt_obj_t list_remove(kt_obj_t self, kt_obj_t value) {
    kt_obj_t args[2] = {self, value};
    kt_obj_t i = list_index(2, args);
    list_pop_at(list_self(self), (size_t)kt_obj_small_int_value(i));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(list_remove_obj, list_remove);

kt_obj_t list_reverse(kt_obj_t self) {
    kt_obj_list_t *l = list_self(self);
    kt_seq_reverse(l->items, l->len);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(list_reverse_obj, list_reverse);

// Only the list itself is required; key and reverse are keyword-only and parsed in
// kt_obj_list_sort.
KT_DEFINE_CONST_FUN_OBJ_KW(list_sort_obj, 1, kt_obj_list_sort);

KT_CONSTINIT const kt_rom_map_elem_t list_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&list_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_clear), KT_ROM_PTR(&list_clear_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&list_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&list_count_obj)},
    {KT_ROM_QSTR(KT_QSTR_extend), KT_ROM_PTR(&list_extend_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&list_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_insert), KT_ROM_PTR(&list_insert_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&list_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&list_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_reverse), KT_ROM_PTR(&list_reverse_obj)},
    {KT_ROM_QSTR(KT_QSTR_sort), KT_ROM_PTR(&list_sort_obj)},
};
KT_DEFINE_CONST_DICT(list_locals_dict, list_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_list, KT_QSTR_list, KT_TYPE_FLAG_JSON, make_new, list_make_new, print, list_print,
                         unary_op, list_unary_op, binary_op, list_binary_op, subscr, list_subscr, iter, list_getiter,
                         locals_dict, &list_locals_dict);

// Sets up a list in memory the caller provides. len is n from the start, before the caller has
// stored the items.
void kt_obj_list_init(kt_obj_list_t *list, size_t n) {
    list->base.type = &kt_type_list;
    list->alloc = n < KT_LIST_MIN_ALLOC ? KT_LIST_MIN_ALLOC : n;
    list->len = n;
    list->items = m_new(kt_obj_t, list->alloc);
}

// Copies the n words, so the new list never shares the array it was given.
kt_obj_t kt_obj_new_list(size_t n, const kt_obj_t *items) {
    kt_obj_list_t *l = kt_obj_malloc(kt_obj_list_t, &kt_type_list);
    kt_obj_list_init(l, n);
    if (items != nullptr && n != 0) {
        std::memcpy(l->items, items, n * sizeof(kt_obj_t));
    }
    return KT_OBJ_FROM_PTR(l);
}

// self must already be a native list, as nothing is unwrapped here. A full list doubles, so a
// fifth item takes 4 slots to 8 and long runs of appends stay cheap.
kt_obj_t kt_obj_list_append(kt_obj_t self, kt_obj_t item) {
    kt_obj_list_t *l = list_obj(self);
    if (l->len >= l->alloc) {
        // A list detached by a running sort has no slots at all.
        list_resize(l, l->alloc == 0 ? KT_LIST_MIN_ALLOC : l->alloc * 2);
    }
    l->items[l->len++] = item;
    return kt_const_none;
}

// Hands out the list's own array: writes through it change the list, and the pointer lasts only
// until the next resize.
void kt_obj_list_get(kt_obj_t self, size_t *len, kt_obj_t **items) {
    kt_obj_list_t *l = list_obj(self);
    *len = l->len;
    *items = l->items;
}
