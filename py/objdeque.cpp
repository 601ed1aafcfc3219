// collections.deque: a ring of item slots that grows as needed. With a maxlen a full deque drops
// the item at the other end, or with the overflow flag refuses the new one with IndexError.

#include "py/objdeque.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/reprguard.h"
#include "py/runtime.h"
#include "py/sequence.h"
#include "py/vstr.h"

namespace {

// Keeps a double-ended queue in a circular array, where item i sits i slots after first, wrapping
// at the end of the array. The Python methods and operator slots reach it through a few
// primitives: taking from or adding to either end, and make_room, which grows the ring. Additions
// first ask full_before_adding, which applies maxlen by dropping an item, refusing or ignoring the
// new one. Each change of length or order raises the change counter, which iterators and searches
// compare to detect a deque altered under them. Storing over an existing item does not count as
// such a change.
struct deque_t {
    kt_obj_base_t base;
    size_t alloc;      // ring slots
    size_t first;      // the slot of the leftmost item
    size_t len;        // items
    kt_int_t maxlen;   // -1: no limit
    // DEQUE_FLAG_ bits as given to the constructor; copies inherit them.
    kt_uint_t flags;
    kt_uint_t changes; // counts the changes of length and order, so an iterator notices them
    kt_obj_t *items;
};

// Makes an addition to a full deque raise instead of dropping an item.
#define DEQUE_FLAG_CHECK_OVERFLOW (1)

constexpr size_t min_alloc = 8;

deque_t *deque_obj(kt_obj_t o) { return (deque_t *)KT_OBJ_TO_PTR(o); }
// For methods, whose receiver may be an instance of a subclass or a wrong object; the latter
// raises.
deque_t *deque_self(kt_obj_t o) { return deque_obj(kt_obj_cast_to_native_base_or_raise(o, &kt_type_deque)); }

// The slot of item i (i < alloc): the ring wraps once at most.
size_t slot_of(const deque_t *d, size_t i) {
    // With alloc 8 and first 6, item 1 is in slot 7 and item 3 in slot 9 - 8 = 1. One subtraction
    // is enough because first and i are both below alloc.
    size_t slot = d->first + i;
    return slot >= d->alloc ? slot - d->alloc : slot;
}
kt_obj_t &item_at(deque_t *d, size_t i) { return d->items[slot_of(d, i)]; }

// The sign test comes first, as -1 cast to size_t would be a huge limit.
bool is_full(const deque_t *d) { return d->maxlen >= 0 && d->len == (size_t)d->maxlen; }

// Room for one more item: the items move to a ring twice as large, leftmost in slot 0.
void make_room(deque_t *d) {
    if (d->len < d->alloc) {
        return;
    }
    // Goes through the checked multiplication, so a size that cannot be represented raises before
    // anything is changed.
    size_t alloc = kt_seq_multiply_len(d->alloc, 2);
    kt_obj_t *items = m_new(kt_obj_t, alloc);
    for (size_t i = 0; i < d->len; ++i) {
        // Reads through the old ring, so items, alloc and first may only be replaced after this
        // loop. With first 6 and alloc 8, old slots 6, 7, 0 become new slots 0, 1, 2.
        items[i] = item_at(d, i);
    }
    std::memset(items + d->len, 0, (alloc - d->len) * sizeof(kt_obj_t));
    m_del(kt_obj_t, d->items, d->alloc);
    d->items = items;
    d->alloc = alloc;
    d->first = 0;
}

KT_NORETURN void raise_empty() { kt_raise_IndexError(KT_ERROR_TEXT("pop from an empty deque")); }

kt_obj_t take_right(deque_t *d) {
    if (d->len == 0) {
        raise_empty();
    }
    ++d->changes;
    // The length drops first, so the index names the last item and the slot is outside the deque
    // once cleared.
    kt_obj_t &slot = item_at(d, --d->len);
    kt_obj_t item = slot;
    // A stale word left here would keep the item reachable for the collector.
    slot = KT_OBJ_NULL;
    return item;
}

kt_obj_t take_left(deque_t *d) {
    if (d->len == 0) {
        raise_empty();
    }
    ++d->changes;
    kt_obj_t item = d->items[d->first];
    d->items[d->first] = KT_OBJ_NULL;
    // Moves on by one slot with the wrap: in a ring of 8, slot 7 is followed by slot 0.
    d->first = slot_of(d, 1);
    --d->len;
    return item;
}

// False when the deque holds no items at all (maxlen 0).
bool full_before_adding(deque_t *d, bool at_right) {
    // True tells the caller to go ahead and add; in the full case a place has been freed by then.
    if (!is_full(d)) {
        return true;
    }
    // Tested before the empty case, so with this flag even a deque of maxlen 0 raises.
    if (d->flags & DEQUE_FLAG_CHECK_OVERFLOW) {
        kt_raise_IndexError(KT_ERROR_TEXT("full"));
    }
    if (d->len == 0) {
        return false;
    }
    // The item dropped is the one at the end opposite to the addition.
    at_right ? take_left(d) : take_right(d);
    return true;
}

void deque_append(deque_t *d, kt_obj_t item) {
    if (!full_before_adding(d, true)) {
        return;
    }
    // Must come before the item is placed: it guarantees len < alloc, without which the new item
    // would wrap onto the leftmost one.
    make_room(d);
    ++d->changes;
    item_at(d, d->len++) = item;
}

void deque_appendleft(deque_t *d, kt_obj_t item) {
    if (!full_before_adding(d, false)) {
        return;
    }
    make_room(d);
    ++d->changes;
    // Steps back one slot, from slot 0 to the last one of the ring.
    d->first = d->first == 0 ? d->alloc - 1 : d->first - 1;
    d->items[d->first] = item;
    ++d->len;
}

// The items of iterable, appended on one side; the deque's own items are read first.
void deque_extend_side(deque_t *d, kt_obj_t iterable, bool at_right) {
    // Extending a deque with itself works on a list of its items; otherwise the first append would
    // change the counter and the iterator would raise at its next step.
    if (kt_obj_cast_to_native_base(iterable, &kt_type_deque) == KT_OBJ_FROM_PTR(d)) {
        iterable = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_list), iterable);
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // Adding on the left one by one reverses the order: extending [9] on the left with 1, 2
        // gives [2, 1, 9].
        at_right ? deque_append(d, item) : deque_appendleft(d, item);
    }
}

deque_t *new_deque(kt_int_t maxlen, kt_uint_t flags) {
    deque_t *d = kt_obj_malloc(deque_t, &kt_type_deque);
    // A small maxlen sets the exact ring size, which then never has to grow: 3 gives 3 slots,
    // while 20 or no limit starts with 8. A maxlen of 0 still gets 1 slot, because doubling 0
    // would never make room.
    d->alloc = maxlen >= 0 && (size_t)maxlen < min_alloc ? (maxlen == 0 ? 1 : (size_t)maxlen) : min_alloc;
    d->first = d->len = 0;
    d->maxlen = maxlen;
    d->flags = flags;
    d->changes = 0;
    d->items = m_new(kt_obj_t, d->alloc);
    return d;
}

// deque(iterable=(), maxlen=None[, flags]).
kt_obj_t deque_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxlen, KT_ARG_OBJ, {.u_obj = kt_const_none}},
        {KT_QSTR_flags, KT_ARG_INT, {.u_int = 0}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_int_t maxlen = -1;
    // None becomes -1, the internal mark for no limit, so a negative number from the caller has to
    // be refused.
    if (vals[1].u_obj != kt_const_none) {
        maxlen = kt_obj_get_int(vals[1].u_obj);
        if (maxlen < 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("maxlen must be non-negative"));
        }
    }
    deque_t *d = new_deque(maxlen, (kt_uint_t)vals[2].u_int);
    if (vals[0].u_obj != KT_OBJ_NULL) {
        // Filled by ordinary appends, so the limit applies here too: 1, 2, 3, 4 with maxlen 3
        // leaves [2, 3, 4], or raises IndexError with the overflow flag.
        deque_extend_side(d, vals[0].u_obj, true);
    }
    return KT_OBJ_FROM_PTR(d);
}

// The copy takes over maxlen and flags and never overflows, since the source is within the same
// limit. Its items start at slot 0 wherever they were in the source.
kt_obj_t deque_copy_of(deque_t *d) {
    deque_t *c = new_deque(d->maxlen, d->flags);
    for (size_t i = 0; i < d->len; ++i) {
        deque_append(c, item_at(d, i));
    }
    return KT_OBJ_FROM_PTR(c);
}

void deque_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    deque_t *d = deque_obj(self);
    kt_repr_guard_t guard;
    // A deque that contains itself would otherwise print without end; the inner occurrence becomes
    // a placeholder.
    if (!kt_repr_enter(&guard, self)) {
        kt_print_str(print, "[...]");
        return;
    }
    kt_print_str(print, "deque([");
    for (size_t i = 0; i < d->len; ++i) {
        if (i != 0) {
            kt_print_str(print, ", ");
        }
        kt_obj_print_helper(print, item_at(d, i), PRINT_REPR);
    }
    kt_print_str(print, "]");
    if (d->maxlen >= 0) {
        kt_printf(print, ", maxlen=%d", (int)d->maxlen);
    }
    kt_print_str(print, ")");
    kt_repr_leave(&guard);
}

kt_obj_t deque_unary_op(kt_unary_op_t op, kt_obj_t self) {
    deque_t *d = deque_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(d->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)d->len);
        default:
            return KT_OBJ_NULL;
    }
}

// The first position in start..end whose item is value, or -1. Comparisons may change the
// deque: the length is read again at every step.
kt_int_t find(deque_t *d, kt_obj_t value, size_t start, size_t end) {
    // Callers may pass SIZE_MAX as end to search up to the current length.
    kt_uint_t changes = d->changes;
    for (size_t i = start; i < end && i < d->len; ++i) {
        bool equal = kt_obj_same_or_equal(item_at(d, i), value);
        // Checked before the result is used, since a position found in a deque that has since been
        // changed could name another item.
        if (d->changes != changes) {
            kt_raise_RuntimeError(KT_ERROR_TEXT("deque mutated during iteration"));
        }
        if (equal) {
            return (kt_int_t)i;
        }
    }
    return -1;
}

// Lexicographic comparison of two deques, item by item.
bool compare(kt_binary_op_t op, deque_t *a, deque_t *b) {
    size_t i = 0;
    // Stops at the first differing pair or at the end of the shorter deque. Both lengths are read
    // again each time, as an item's comparison may run Python code.
    while (i < a->len && i < b->len && kt_obj_same_or_equal(item_at(a, i), item_at(b, i))) {
        ++i;
    }
    if (i < a->len && i < b->len) {
        // The first difference decides: [1, 5] < [1, 7] comes down to 5 < 7, and equality is
        // already false.
        return op != KT_BINARY_OP_EQUAL && kt_obj_is_true(kt_binary_op(op, item_at(a, i), item_at(b, i)));
    }
    // One deque is a prefix of the other, so the lengths decide: [1, 2] < [1, 2, 3] holds because
    // 2 < 3.
    switch (op) {
        case KT_BINARY_OP_EQUAL:
            return a->len == b->len;
        case KT_BINARY_OP_LESS:
            return a->len < b->len;
        case KT_BINARY_OP_LESS_EQUAL:
            return a->len <= b->len;
        case KT_BINARY_OP_MORE:
            return a->len > b->len;
        // Only MORE_EQUAL is left, as the binary slot passes on just five operators.
        default:
            return a->len >= b->len;
    }
}

kt_obj_t deque_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    deque_t *d = deque_obj(lhs);
    kt_obj_t other = kt_obj_cast_to_native_base(rhs, &kt_type_deque);
    switch (op) {
        case KT_BINARY_OP_CONTAINS:
            return kt_obj_new_bool(find(d, rhs, 0, SIZE_MAX) >= 0);
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_MORE_EQUAL:
            if (other == KT_OBJ_NULL) {
                // Equality with another type has an answer, false; ordering has none and is
                // reported as unsupported.
                return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
            }
            return kt_obj_new_bool(compare(op, d, deque_obj(other)));
        case KT_BINARY_OP_ADD:
        case KT_BINARY_OP_INPLACE_ADD: {
            // Plain + wants a deque on the right, while += accepts what extend accepts.
            if (other == KT_OBJ_NULL && op == KT_BINARY_OP_ADD) {
                return KT_OBJ_NULL;
            }
            // The copy carries the left operand's maxlen, so the sum is trimmed too: [1, 2] with
            // maxlen 3 plus [3, 4] gives [2, 3, 4].
            kt_obj_t r = op == KT_BINARY_OP_ADD ? deque_copy_of(d) : lhs;
            deque_extend_side(deque_obj(r), rhs, true);
            return r;
        }
        case KT_BINARY_OP_MULTIPLY:
        case KT_BINARY_OP_INPLACE_MULTIPLY: {
            kt_int_t times;
            if (!kt_obj_get_int_maybe(rhs, &times)) {
                return KT_OBJ_NULL;
            }
            kt_obj_t r = op == KT_BINARY_OP_MULTIPLY ? deque_copy_of(d) : lhs;
            deque_t *out = deque_obj(r);
            size_t n = out->len;
            kt_seq_multiply_len(n, times); // refuses a count that cannot fit
            // Zero or a negative count empties the result, which for *= is the deque itself.
            if (times <= 0) {
                while (out->len != 0) {
                    take_right(out);
                }
            }
            for (kt_int_t k = 1; k < times && n != 0; ++k) {
                for (size_t i = 0; i < n; ++i) {
                    // The source is counted back from the right end, so it stays correct while a
                    // maxlen drops items on the left. Doubling [1, 2] with maxlen 3 appends 1,
                    // then 2, and leaves [2, 1, 2].
                    deque_append(out, item_at(out, out->len - n));
                }
            }
            return r;
        }
        default:
            return KT_OBJ_NULL;
    }
}

// Items counted from the left end; the index is checked against the length.
kt_obj_t deque_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    deque_t *d = deque_self(self);
    size_t i = kt_get_index(&kt_type_deque, d->len, index, false);
    // The value argument selects the action: the sentinel reads, KT_OBJ_NULL deletes and anything
    // else is stored.
    if (value == KT_OBJ_SENTINEL) {
        return item_at(d, i);
    }
    if (value != KT_OBJ_NULL) {
        // The change counter is left alone, so items may be replaced while a loop runs over the
        // deque.
        item_at(d, i) = value;
        return kt_const_none;
    }
    ++d->changes;
    // Closes the gap by moving the later items one place left: deleting index 1 of [a, b, c, d]
    // gives [a, c, d], with the vacated last slot cleared.
    for (; i + 1 < d->len; ++i) {
        item_at(d, i) = item_at(d, i + 1);
    }
    item_at(d, --d->len) = KT_OBJ_NULL;
    return kt_const_none;
}

// Keeps the low 30 bits, so the count fits a small integer. The stored and the current count must
// both pass through here to be comparable.
kt_obj_t changes_word(const deque_t *d) { return kt_obj_new_small_int((kt_int_t)(d->changes & 0x3fffffff)); }

// The iterator in the caller's buffer: the deque, the next position and the deque's change
// count when iteration began (a deque with maxlen appended to inside the loop never ends).
kt_obj_t deque_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    deque_t *d = deque_obj(it->buf[0]);
    // Checked before the end test, so a change made during the last pass of a loop raises instead
    // of ending it quietly.
    if (it->buf[2] != changes_word(d)) {
        kt_raise_RuntimeError(KT_ERROR_TEXT("deque mutated during iteration"));
    }
    size_t i = (size_t)kt_obj_small_int_value(it->buf[1]);
    if (i >= d->len) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)(i + 1));
    return item_at(d, i);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_deque_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, deque_it_iternext);

namespace {

kt_obj_t deque_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    kt_obj_t iter = kt_obj_index_iter_init(&kt_type_deque_iterator, iter_buf, self, 0);
    ((kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(iter))->buf[2] = changes_word(deque_obj(self));
    return iter;
}

void deque_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    if (attr == KT_QSTR_maxlen) {
        deque_t *d = deque_obj(self);
        dest[0] = d->maxlen < 0 ? kt_const_none : kt_obj_new_int(d->maxlen);
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

// ---- Methods ----

kt_obj_t deque_append_method(kt_obj_t self, kt_obj_t item) {
    deque_append(deque_self(self), item);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_append_obj, deque_append_method);

kt_obj_t deque_appendleft_method(kt_obj_t self, kt_obj_t item) {
    deque_appendleft(deque_self(self), item);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_appendleft_obj, deque_appendleft_method);

kt_obj_t deque_extend_method(kt_obj_t self, kt_obj_t iterable) {
    deque_extend_side(deque_self(self), iterable, true);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_extend_obj, deque_extend_method);

kt_obj_t deque_extendleft(kt_obj_t self, kt_obj_t iterable) {
    deque_extend_side(deque_self(self), iterable, false);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_extendleft_obj, deque_extendleft);

kt_obj_t deque_pop(kt_obj_t self) { return take_right(deque_self(self)); }
KT_DEFINE_CONST_FUN_OBJ_1(deque_pop_obj, deque_pop);

kt_obj_t deque_popleft(kt_obj_t self) { return take_left(deque_self(self)); }
KT_DEFINE_CONST_FUN_OBJ_1(deque_popleft_obj, deque_popleft);

kt_obj_t deque_clear(kt_obj_t self) {
    deque_t *d = deque_self(self);
    ++d->changes;
    // Clears the whole ring, so no old item stays reachable; the slots themselves are kept for
    // reuse.
    std::memset(d->items, 0, d->alloc * sizeof(kt_obj_t));
    d->first = d->len = 0;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(deque_clear_obj, deque_clear);

kt_obj_t deque_copy(kt_obj_t self) { return deque_copy_of(deque_self(self)); }
KT_DEFINE_CONST_FUN_OBJ_1(deque_copy_obj, deque_copy);

kt_obj_t deque_count(kt_obj_t self, kt_obj_t value) {
    deque_t *d = deque_self(self);
    kt_int_t count = 0;
    // Each search resumes one past the previous match, the first one at -1 + 1 = 0, until find
    // returns -1.
    for (kt_int_t i = -1; (i = find(d, value, (size_t)(i + 1), SIZE_MAX)) >= 0;) {
        ++count;
    }
    return kt_obj_new_small_int(count);
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_count_obj, deque_count);

KT_NORETURN void raise_not_in_deque(kt_obj_t value) {
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    kt_obj_print_helper(&print, value, PRINT_REPR);
    vstr_add_str(&text, " is not in deque");
    kt_raise_type_arg(&kt_type_ValueError, kt_obj_new_str_from_vstr(&text));
}

// index(value[, start[, stop]]), the bounds as for a slice.
kt_obj_t deque_index(size_t n_args, const kt_obj_t *args) {
    deque_t *d = deque_self(args[0]);
    size_t start = n_args > 2 ? kt_get_index(&kt_type_deque, d->len, args[2], true) : 0;
    // args[0] is the deque and args[1] the value, so the bounds start at args[2].
    size_t end = n_args > 3 ? kt_get_index(&kt_type_deque, d->len, args[3], true) : d->len;
    kt_int_t i = find(d, args[1], start, end);
    if (i < 0) {
        raise_not_in_deque(args[1]);
    }
    return kt_obj_new_small_int(i);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(deque_index_obj, 2, 4, deque_index);

kt_obj_t deque_remove(kt_obj_t self, kt_obj_t value) {
    deque_t *d = deque_self(self);
    kt_int_t i = find(d, value, 0, SIZE_MAX);
    if (i < 0) {
        raise_not_in_deque(value);
    }
    // Deletes through the subscript slot. The position still holds, because find raises if a
    // comparison changed the deque.
    deque_subscr(self, kt_obj_new_small_int(i), KT_OBJ_NULL);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(deque_remove_obj, deque_remove);

// insert(i, value): i counts as in list.insert (clamped to the ends).
kt_obj_t deque_insert(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    deque_t *d = deque_self(self);
    // Raises even without the overflow flag, unlike append, which would drop an item.
    if (is_full(d)) {
        kt_raise_IndexError(KT_ERROR_TEXT("deque already at its maximum size"));
    }
    size_t i = kt_get_index(&kt_type_deque, d->len, index, true);
    // Appended only to gain a place at the right end; the loop then shifts items over it.
    // Inserting v at 1 in [a, b, c] goes from [a, b, c, v] to [a, b, b, c] and then [a, v, b, c].
    deque_append(d, value);
    for (size_t k = d->len - 1; k > i; --k) {
        item_at(d, k) = item_at(d, k - 1);
    }
    item_at(d, i) = value;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(deque_insert_obj, deque_insert);

kt_obj_t deque_reverse(kt_obj_t self) {
    deque_t *d = deque_self(self);
    ++d->changes;
    // j is one past the right partner, so it never goes below zero; a middle item is left in
    // place.
    for (size_t i = 0, j = d->len; i + 1 < j; ++i, --j) {
        kt_obj_t t = item_at(d, i);
        item_at(d, i) = item_at(d, j - 1);
        item_at(d, j - 1) = t;
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(deque_reverse_obj, deque_reverse);

// rotate(n=1): n steps to the right (negative: to the left), the shorter way round.
kt_obj_t deque_rotate(size_t n_args, const kt_obj_t *args) {
    deque_t *d = deque_self(args[0]);
    // Also keeps a length of 0 out of the modulo below.
    if (d->len <= 1) {
        return kt_const_none;
    }
    kt_obj_t n = n_args > 1 ? args[1] : kt_obj_new_small_int(1);
    if (!kt_obj_is_small_int(n) && !kt_obj_is_exact_type(n, &kt_type_int)) {
        n = kt_obj_new_int(kt_obj_get_int(n));
    }
    // Python's modulo: any count, big ones included, becomes a step count in [0, len).
    kt_obj_t steps = kt_binary_op(KT_BINARY_OP_MODULO, n, kt_obj_new_small_int((kt_int_t)d->len));
    size_t right = (size_t)kt_obj_small_int_value(steps);
    ++d->changes;
    // With 5 items, n = 7 becomes 2 steps right; n = -1 becomes 4, done as 5 - 4 = 1 step left.
    if (right <= d->len / 2) {
        for (size_t k = 0; k < right; ++k) {
            kt_obj_t item = item_at(d, d->len - 1);
            // Cleared before the item is stored again, because in a completely filled ring the old
            // and the new slot are the same one.
            item_at(d, d->len - 1) = KT_OBJ_NULL;
            d->first = d->first == 0 ? d->alloc - 1 : d->first - 1;
            d->items[d->first] = item;
        }
    } else {
        for (size_t k = right; k < d->len; ++k) {
            kt_obj_t item = d->items[d->first];
            d->items[d->first] = KT_OBJ_NULL;
            d->first = slot_of(d, 1);
            item_at(d, d->len - 1) = item;
        }
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(deque_rotate_obj, 1, 2, deque_rotate);

KT_CONSTINIT const kt_rom_map_elem_t deque_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&deque_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_appendleft), KT_ROM_PTR(&deque_appendleft_obj)},
    {KT_ROM_QSTR(KT_QSTR_extend), KT_ROM_PTR(&deque_extend_obj)},
    {KT_ROM_QSTR(KT_QSTR_extendleft), KT_ROM_PTR(&deque_extendleft_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&deque_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_popleft), KT_ROM_PTR(&deque_popleft_obj)},
    {KT_ROM_QSTR(KT_QSTR_clear), KT_ROM_PTR(&deque_clear_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&deque_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&deque_count_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&deque_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_insert), KT_ROM_PTR(&deque_insert_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&deque_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_reverse), KT_ROM_PTR(&deque_reverse_obj)},
    {KT_ROM_QSTR(KT_QSTR_rotate), KT_ROM_PTR(&deque_rotate_obj)},
    {KT_ROM_QSTR(KT_QSTR___copy__), KT_ROM_PTR(&deque_copy_obj)},
};
KT_DEFINE_CONST_DICT(deque_locals_dict, deque_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_deque, KT_QSTR_deque, KT_TYPE_FLAG_NONE, make_new, deque_make_new, print, deque_print,
                         unary_op, deque_unary_op, binary_op, deque_binary_op, subscr, deque_subscr, iter,
                         deque_getiter, attr, deque_attr, locals_dict, &deque_locals_dict);
