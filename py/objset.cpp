// set and frozenset: construction, the set algebra as operators and methods, hashing of
// frozensets, iteration in the caller's buffer and printing. Methods take any iterable where
// a set is expected.

#include "py/objset.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Implements the mutable and the frozen set with one struct and one group of functions, which tell
// the two apart by base.type. Keys are found, added, removed or toggled through kt_set_lookup, and
// walks over a table go through next_key. The updating helpers change the set they are given, so
// callers pass the original for an in-place form and a fresh copy otherwise. Operators need a set
// on both sides, while methods also take other iterables and first resolve their receiver to its
// native set, which lets subclass instances work.
kt_obj_set_t *set_obj(kt_obj_t o) { return (kt_obj_set_t *)KT_OBJ_TO_PTR(o); }

// Exact types only; instances of subclasses are resolved by as_set.
bool is_set_or_frozenset(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_set) || kt_obj_is_exact_type(o, &kt_type_frozenset);
}

// The set under o (a set, a frozenset or the native set of a subclass instance), or null.
kt_obj_set_t *as_set(kt_obj_t o) {
    if (is_set_or_frozenset(o)) {
        return set_obj(o);
    }
    kt_obj_t s = kt_obj_cast_to_native_base(o, &kt_type_set);
    if (s == KT_OBJ_NULL) {
        s = kt_obj_cast_to_native_base(o, &kt_type_frozenset);
    }
    return s == KT_OBJ_NULL ? nullptr : set_obj(s);
}

kt_obj_set_t *set_self(kt_obj_t o) {
    kt_obj_set_t *s = as_set(o);
    if (s == nullptr) {
        // Called for its exception: as_set has already found neither kind of native set under o.
        kt_obj_cast_to_native_base_or_raise(o, &kt_type_set);
    }
    return s;
}

kt_obj_t new_set_of_type(const kt_obj_type_t *type, size_t n) {
    kt_obj_set_t *s = kt_obj_malloc(kt_obj_set_t, type);
    kt_set_init(&s->set, n);
    return KT_OBJ_FROM_PTR(s);
}

bool contains(kt_obj_set_t *s, kt_obj_t item) { return kt_set_lookup(&s->set, item, KT_MAP_LOOKUP) != KT_OBJ_NULL; }

// Items already present are left as they are, so duplicates in the iterable collapse. The iterator
// may live in iter_buf and must not outlast this call.
void add_all(kt_obj_set_t *s, kt_obj_t iterable) {
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_set_lookup(&s->set, item, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    }
}

// The next live key at or after *cur; KT_OBJ_NULL at the end. Re-reads the table each call.
kt_obj_t next_key(kt_obj_set_t *s, size_t *cur) {
    // *cur is a slot index, not a count of keys: unfilled slots are skipped, and the cursor is
    // left one past the slot returned.
    for (size_t i = *cur; i < s->set.alloc; ++i) {
        if (kt_set_slot_is_filled(&s->set, i)) {
            *cur = i + 1;
            return s->set.table[i];
        }
    }
    *cur = s->set.alloc;
    return KT_OBJ_NULL;
}

// Asks for as many slots as s has and copies the table slot for slot, so each key stays where
// lookups expect it and nothing is hashed or compared again.
kt_obj_t copy_of_type(kt_obj_set_t *s, const kt_obj_type_t *type) {
    kt_obj_t c = new_set_of_type(type, s->set.alloc);
    // The raw copy bypasses kt_set_lookup, so the count has to be carried over by hand.
    set_obj(c)->set.used = s->set.used;
    // A set without slots can have a null table, which memcpy must not be given even for zero
    // bytes.
    if (s->set.alloc != 0) {
        std::memcpy(set_obj(c)->set.table, s->set.table, s->set.alloc * sizeof(kt_obj_t));
    }
    return c;
}

// o itself when it is a set, else a temporary set of its items.
kt_obj_set_t *set_of(kt_obj_t o, bool *temporary) {
    kt_obj_set_t *s = as_set(o);
    *temporary = s == nullptr;
    if (s == nullptr) {
        s = set_obj(new_set_of_type(&kt_type_set, 0));
        add_all(s, o);
    }
    return s;
}

// Pass the flag that set_of filled in: clearing a set that was not temporary would empty the
// caller's own object.
void release(kt_obj_set_t *s, bool temporary) {
    if (temporary) {
        kt_set_clear(&s->set);
    }
}

bool is_subset(kt_obj_set_t *a, kt_obj_set_t *b) {
    // Keys are distinct, so a larger set cannot fit into a smaller one. This also lets callers
    // prove equality from equal counts plus one subset walk.
    if (a->set.used > b->set.used) {
        return false;
    }
    size_t cur = 0;
    kt_obj_t key;
    while ((key = next_key(a, &cur)) != KT_OBJ_NULL) {
        if (!contains(b, key)) {
            return false;
        }
    }
    return true;
}

// ---- The algebra; each result has the type of the left operand ----

void difference_update(kt_obj_set_t *s, kt_obj_t other) {
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(other, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_set_lookup(&s->set, item, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    }
}

// Walks other and probes s, so other needs no table of its own. {1, 2, 3} with [2, 2, 5] gives
// {2}: 5 is not in s and the second 2 is already in the result. The keys stored are other's
// objects, not those of s.
kt_obj_t intersection(kt_obj_set_t *s, kt_obj_t other) {
    kt_obj_t result = new_set_of_type(s->base.type, 0);
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(other, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (contains(s, item)) {
            kt_set_lookup(&set_obj(result)->set, item, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        }
    }
    return result;
}

void intersection_update(kt_obj_set_t *s, kt_obj_t other) {
    // The result is complete before s is touched, so other may be s itself.
    kt_obj_t result = intersection(s, other);
    kt_set_clear(&s->set);
    s->set = set_obj(result)->set;
    // s now owns the result's table; blanking the result keeps two sets from sharing one.
    set_obj(result)->set = kt_set_t{0, 0, nullptr};
}

void symmetric_difference_update(kt_obj_set_t *s, kt_obj_t other) {
    bool temporary;
    // other must become a set first because each key toggles membership. The list [1, 1] taken
    // directly would add 1 to an empty set and then remove it again.
    kt_obj_set_t *o = set_of(other, &temporary);
    size_t cur = 0;
    kt_obj_t key;
    while ((key = next_key(o, &cur)) != KT_OBJ_NULL) {
        kt_set_lookup(&s->set, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND);
    }
    release(o, temporary);
}

// ---- Slots ----

kt_obj_t set_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, false));
    // A subclass is reduced to its native base, so the object made here carries exactly
    // kt_type_set or kt_type_frozenset.
    const kt_obj_type_t *native = kt_obj_type_is_subclass_fast(type, &kt_type_frozenset) ? &kt_type_frozenset
                                                                                          : &kt_type_set;
    // A frozenset cannot change, so the argument itself can serve as the result without a copy.
    if (native == &kt_type_frozenset && n_args == 1 && kt_obj_is_exact_type(args[0], &kt_type_frozenset)) {
        return args[0];
    }
    kt_obj_t s = new_set_of_type(native, 0);
    if (n_args == 1) {
        add_all(set_obj(s), args[0]);
    }
    return s;
}

void set_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_obj_set_t *s = set_obj(self);
    bool frozen = s->base.type == &kt_type_frozenset;
    // An empty set is spelled as a call, because {} denotes a dict in Python.
    if (s->set.used == 0) {
        kt_print_str(print, frozen ? "frozenset()" : "set()");
        return;
    }
    kt_print_str(print, frozen ? "frozenset({" : "{");
    size_t cur = 0;
    bool first = true;
    kt_obj_t key;
    while ((key = next_key(s, &cur)) != KT_OBJ_NULL) {
        if (!first) {
            kt_print_str(print, ", ");
        }
        first = false;
        kt_obj_print_helper(print, key, PRINT_REPR);
    }
    kt_print_str(print, frozen ? "})" : "}");
}

kt_obj_t set_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_set_t *s = set_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(s->set.used != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)s->set.used);
        case KT_UNARY_OP_HASH: {
            // A set can change after being used as a key, so only frozensets have a hash.
            if (s->base.type != &kt_type_frozenset) {
                return KT_OBJ_NULL;
            }
            // Addition does not depend on order, so equal frozensets hash alike even when their
            // keys sit in different slots. The sum is unsigned and may wrap.
            kt_uint_t h = (kt_uint_t)(uintptr_t)&kt_type_frozenset;
            size_t cur = 0;
            kt_obj_t key;
            while ((key = next_key(s, &cur)) != KT_OBJ_NULL) {
                h += (kt_uint_t)kt_obj_small_int_value(kt_unary_op(KT_UNARY_OP_HASH, key));
            }
            return kt_small_int_from_word(h);
        }
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t set_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_set_t *a = set_obj(lhs);
    // Handled before as_set because here rhs is an item to look for, not a second set.
    if (op == KT_BINARY_OP_CONTAINS) {
        return kt_obj_new_bool(contains(a, rhs));
    }
    kt_obj_set_t *b = as_set(rhs);
    if (b == nullptr) {
        // A set simply differs from a non-set; for the other operators KT_OBJ_NULL reports that
        // the operand is not supported.
        return op == KT_BINARY_OP_EQUAL ? kt_const_false : KT_OBJ_NULL;
    }
    bool in_place = op >= KT_BINARY_OP_INPLACE_OR && op <= KT_BINARY_OP_INPLACE_POWER;
    if (in_place) {
        // Maps an in-place operator to its plain form by a fixed offset, which holds only while
        // both groups of the enum keep the same order.
        op = (kt_binary_op_t)(op + (KT_BINARY_OP_OR - KT_BINARY_OP_INPLACE_OR));
    }
    // The in-place forms change a set itself; a frozenset gives a new object.
    kt_obj_t target = (in_place && a->base.type == &kt_type_set) ? lhs : KT_OBJ_NULL;
    switch (op) {
        case KT_BINARY_OP_LESS:
            // The strict count comparison makes this a proper subset: a set is not less than
            // itself.
            return kt_obj_new_bool(a->set.used < b->set.used && is_subset(a, b));
        case KT_BINARY_OP_MORE:
            return kt_obj_new_bool(b->set.used < a->set.used && is_subset(b, a));
        case KT_BINARY_OP_LESS_EQUAL:
            return kt_obj_new_bool(is_subset(a, b));
        case KT_BINARY_OP_MORE_EQUAL:
            return kt_obj_new_bool(is_subset(b, a));
        case KT_BINARY_OP_EQUAL:
            // With equal counts, a subset of distinct keys must be the whole set.
            return kt_obj_new_bool(a->set.used == b->set.used && is_subset(a, b));
        case KT_BINARY_OP_OR:
            // Without an in-place target the work is done on a copy, leaving the left operand
            // unchanged.
            target = target != KT_OBJ_NULL ? target : copy_of_type(a, a->base.type);
            add_all(set_obj(target), rhs);
            return target;
        case KT_BINARY_OP_SUBTRACT:
            target = target != KT_OBJ_NULL ? target : copy_of_type(a, a->base.type);
            difference_update(set_obj(target), rhs);
            return target;
        case KT_BINARY_OP_XOR:
            target = target != KT_OBJ_NULL ? target : copy_of_type(a, a->base.type);
            symmetric_difference_update(set_obj(target), rhs);
            return target;
        case KT_BINARY_OP_AND:
            // No copy is needed for the plain form, since intersection builds a new set anyway.
            if (target != KT_OBJ_NULL) {
                intersection_update(a, rhs);
                return target;
            }
            return intersection(a, rhs);
        default:
            return KT_OBJ_NULL;
    }
}

// The set, the next slot, and the set's size when the iteration began.
kt_obj_t set_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    // The cursor is a slot index, which means nothing once the table has been rebuilt, so a
    // changed count stops the iteration with an error.
    if (set_obj(it->buf[0])->set.used != (size_t)kt_obj_small_int_value(it->buf[2])) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("Set changed size during iteration"));
    }
    size_t cur = (size_t)kt_obj_small_int_value(it->buf[1]);
    kt_obj_t key = next_key(set_obj(it->buf[0]), &cur);
    // The position is kept as a small int object, and at the end it equals alloc.
    it->buf[1] = kt_obj_new_small_int((kt_int_t)cur);
    return key;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_set_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, set_it_iternext);

namespace {

kt_obj_t set_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    // Starts at slot 0. The size must be recorded before the first step, because set_it_iternext
    // compares against it on every call.
    kt_obj_t iter = kt_obj_index_iter_init(&kt_type_set_iterator, iter_buf, self, 0);
    ((kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(iter))->buf[2] = kt_obj_new_small_int((kt_int_t)set_obj(self)->set.used);
    return iter;
}

// ---- Methods ----

kt_obj_set_t *mutable_set_self(kt_obj_t o) {
    // Only kt_type_set is accepted, so a mutating method raises for a frozenset instead of
    // changing it.
    return set_obj(kt_obj_cast_to_native_base_or_raise(o, &kt_type_set));
}

kt_obj_t set_add(kt_obj_t self, kt_obj_t item) {
    kt_set_lookup(&mutable_set_self(self)->set, item, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_add_obj, set_add);

kt_obj_t set_clear(kt_obj_t self) {
    kt_set_clear(&mutable_set_self(self)->set);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(set_clear_obj, set_clear);

kt_obj_t set_copy(kt_obj_t self) {
    kt_obj_set_t *s = set_self(self);
    // The type comes from the native set, so copying a subclass instance gives a plain set or
    // frozenset.
    return copy_of_type(s, s->base.type);
}
KT_DEFINE_CONST_FUN_OBJ_1(set_copy_obj, set_copy);

kt_obj_t set_discard(kt_obj_t self, kt_obj_t item) {
    // The lookup result is ignored, which is the difference from set_remove: a missing item is not
    // an error.
    kt_set_lookup(&mutable_set_self(self)->set, item, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_discard_obj, set_discard);

kt_obj_t set_remove(kt_obj_t self, kt_obj_t item) {
    // A removing lookup gives KT_OBJ_NULL when the item was absent, which becomes a KeyError
    // carrying that item.
    if (kt_set_lookup(&mutable_set_self(self)->set, item, KT_MAP_LOOKUP_REMOVE_IF_FOUND) == KT_OBJ_NULL) {
        kt_raise_type_arg(&kt_type_KeyError, item);
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_remove_obj, set_remove);

kt_obj_t set_pop(kt_obj_t self) {
    kt_obj_t item = kt_set_remove_first(&mutable_set_self(self)->set);
    // KT_OBJ_NULL is not a valid key, so it can signal that the set was empty.
    if (item == KT_OBJ_NULL) {
        kt_raise_msg(&kt_type_KeyError, KT_ERROR_TEXT("pop from an empty set"));
    }
    return item;
}
KT_DEFINE_CONST_FUN_OBJ_1(set_pop_obj, set_pop);

// The shape shared by add_all, difference_update and intersection_update: change s by one other
// operand. It lets one loop serve each method that takes several operands.
typedef void (*set_update_fun_t)(kt_obj_set_t *s, kt_obj_t other);

// s.op(*others) on a copy of s (union, difference, intersection), or on s itself (the _update
// forms and update).
kt_obj_t apply_to_copy(size_t n_args, const kt_obj_t *args, set_update_fun_t op) {
    // Only the copy is changed, so a frozenset may be the receiver too.
    kt_obj_set_t *s = set_self(args[0]);
    kt_obj_t r = copy_of_type(s, s->base.type);
    // args[0] is the receiver, so the operands start at 1; with none, the result is a plain copy.
    for (size_t i = 1; i < n_args; ++i) {
        op(set_obj(r), args[i]);
    }
    return r;
}

kt_obj_t apply_in_place(size_t n_args, const kt_obj_t *args, set_update_fun_t op) {
    kt_obj_set_t *s = mutable_set_self(args[0]);
    // Operands take effect one after another, so if a later one raises, the changes from earlier
    // ones remain.
    for (size_t i = 1; i < n_args; ++i) {
        op(s, args[i]);
    }
    return kt_const_none;
}

kt_obj_t set_union(size_t n_args, const kt_obj_t *args) { return apply_to_copy(n_args, args, add_all); }
KT_DEFINE_CONST_FUN_OBJ_VAR(set_union_obj, 1, set_union);
kt_obj_t set_update(size_t n_args, const kt_obj_t *args) { return apply_in_place(n_args, args, add_all); }
KT_DEFINE_CONST_FUN_OBJ_VAR(set_update_obj, 1, set_update);
kt_obj_t set_difference(size_t n_args, const kt_obj_t *args) {
    return apply_to_copy(n_args, args, difference_update);
}
KT_DEFINE_CONST_FUN_OBJ_VAR(set_difference_obj, 1, set_difference);
kt_obj_t set_difference_update(size_t n_args, const kt_obj_t *args) {
    return apply_in_place(n_args, args, difference_update);
}
KT_DEFINE_CONST_FUN_OBJ_VAR(set_difference_update_obj, 1, set_difference_update);
kt_obj_t set_intersection(size_t n_args, const kt_obj_t *args) {
    // Each operand narrows the copy further: {1, 2, 3} with [1, 2] and then [2, 3] goes to {1, 2}
    // and ends as {2}.
    return apply_to_copy(n_args, args, intersection_update);
}
KT_DEFINE_CONST_FUN_OBJ_VAR(set_intersection_obj, 1, set_intersection);
kt_obj_t set_intersection_update(size_t n_args, const kt_obj_t *args) {
    return apply_in_place(n_args, args, intersection_update);
}
KT_DEFINE_CONST_FUN_OBJ_VAR(set_intersection_update_obj, 1, set_intersection_update);

kt_obj_t set_symmetric_difference(kt_obj_t self, kt_obj_t other) {
    kt_obj_set_t *s = set_self(self);
    kt_obj_t r = copy_of_type(s, s->base.type);
    symmetric_difference_update(set_obj(r), other);
    return r;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_symmetric_difference_obj, set_symmetric_difference);

kt_obj_t set_symmetric_difference_update(kt_obj_t self, kt_obj_t other) {
    symmetric_difference_update(mutable_set_self(self), other);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_symmetric_difference_update_obj, set_symmetric_difference_update);

kt_obj_t set_isdisjoint(kt_obj_t self, kt_obj_t other) {
    kt_obj_set_t *s = set_self(self);
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(other, &iter_buf);
    kt_obj_t item;
    // Stops at the first common item, so other may be left partly consumed. An empty other is
    // disjoint from everything.
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (contains(s, item)) {
            return kt_const_false;
        }
    }
    return kt_const_true;
}
KT_DEFINE_CONST_FUN_OBJ_2(set_isdisjoint_obj, set_isdisjoint);

kt_obj_t subset_test(kt_obj_t self, kt_obj_t other, bool superset) {
    kt_obj_set_t *s = set_self(self);
    bool temporary;
    // A set is needed both for lookups and for the count check in is_subset. The list [1, 1]
    // becomes one key, so {1} still counts as its superset.
    kt_obj_set_t *o = set_of(other, &temporary);
    // The answer must be taken before release, which may clear o.
    bool r = superset ? is_subset(o, s) : is_subset(s, o);
    release(o, temporary);
    return kt_obj_new_bool(r);
}

kt_obj_t set_issubset(kt_obj_t self, kt_obj_t other) { return subset_test(self, other, false); }
KT_DEFINE_CONST_FUN_OBJ_2(set_issubset_obj, set_issubset);
kt_obj_t set_issuperset(kt_obj_t self, kt_obj_t other) { return subset_test(self, other, true); }
KT_DEFINE_CONST_FUN_OBJ_2(set_issuperset_obj, set_issuperset);

// Unlike the operator, which reads its operand as a native set directly, this also resolves
// subclass instances.
kt_obj_t set_contains(kt_obj_t self, kt_obj_t item) { return kt_obj_new_bool(contains(set_self(self), item)); }
KT_DEFINE_CONST_FUN_OBJ_2(set_contains_obj, set_contains);

KT_CONSTINIT const kt_rom_map_elem_t set_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_add), KT_ROM_PTR(&set_add_obj)},
    {KT_ROM_QSTR(KT_QSTR_clear), KT_ROM_PTR(&set_clear_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&set_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_discard), KT_ROM_PTR(&set_discard_obj)},
    {KT_ROM_QSTR(KT_QSTR_difference), KT_ROM_PTR(&set_difference_obj)},
    {KT_ROM_QSTR(KT_QSTR_difference_update), KT_ROM_PTR(&set_difference_update_obj)},
    {KT_ROM_QSTR(KT_QSTR_intersection), KT_ROM_PTR(&set_intersection_obj)},
    {KT_ROM_QSTR(KT_QSTR_intersection_update), KT_ROM_PTR(&set_intersection_update_obj)},
    {KT_ROM_QSTR(KT_QSTR_isdisjoint), KT_ROM_PTR(&set_isdisjoint_obj)},
    {KT_ROM_QSTR(KT_QSTR_issubset), KT_ROM_PTR(&set_issubset_obj)},
    {KT_ROM_QSTR(KT_QSTR_issuperset), KT_ROM_PTR(&set_issuperset_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&set_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&set_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_symmetric_difference), KT_ROM_PTR(&set_symmetric_difference_obj)},
    {KT_ROM_QSTR(KT_QSTR_symmetric_difference_update), KT_ROM_PTR(&set_symmetric_difference_update_obj)},
    {KT_ROM_QSTR(KT_QSTR_union), KT_ROM_PTR(&set_union_obj)},
    {KT_ROM_QSTR(KT_QSTR_update), KT_ROM_PTR(&set_update_obj)},
    {KT_ROM_QSTR(KT_QSTR___contains__), KT_ROM_PTR(&set_contains_obj)},
};
KT_DEFINE_CONST_DICT(set_locals_dict, set_locals_table);

KT_CONSTINIT const kt_rom_map_elem_t frozenset_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&set_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_difference), KT_ROM_PTR(&set_difference_obj)},
    {KT_ROM_QSTR(KT_QSTR_intersection), KT_ROM_PTR(&set_intersection_obj)},
    {KT_ROM_QSTR(KT_QSTR_isdisjoint), KT_ROM_PTR(&set_isdisjoint_obj)},
    {KT_ROM_QSTR(KT_QSTR_issubset), KT_ROM_PTR(&set_issubset_obj)},
    {KT_ROM_QSTR(KT_QSTR_issuperset), KT_ROM_PTR(&set_issuperset_obj)},
    {KT_ROM_QSTR(KT_QSTR_symmetric_difference), KT_ROM_PTR(&set_symmetric_difference_obj)},
    {KT_ROM_QSTR(KT_QSTR_union), KT_ROM_PTR(&set_union_obj)},
    {KT_ROM_QSTR(KT_QSTR___contains__), KT_ROM_PTR(&set_contains_obj)},
};
KT_DEFINE_CONST_DICT(frozenset_locals_dict, frozenset_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_set, KT_QSTR_set, KT_TYPE_FLAG_NONE, make_new, set_make_new, print, set_print,
                         unary_op, set_unary_op, binary_op, set_binary_op, iter, set_getiter, locals_dict,
                         &set_locals_dict);
// Runs the same slot functions as kt_type_set; they look at base.type where the two must differ.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_frozenset, KT_QSTR_frozenset, KT_TYPE_FLAG_EQ_ANY_TYPE, make_new, set_make_new,
                         print, set_print, unary_op, set_unary_op, binary_op, set_binary_op, iter, set_getiter,
                         locals_dict, &frozenset_locals_dict);

kt_obj_t kt_obj_new_set(size_t n, const kt_obj_t *items) {
    kt_obj_t s = new_set_of_type(&kt_type_set, 0);
    // Duplicates among the items collapse, so the set can end up with fewer than n keys. Null
    // items give an empty set whatever n is.
    for (size_t i = 0; items != nullptr && i < n; ++i) {
        kt_set_lookup(&set_obj(s)->set, items[i], KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    }
    return s;
}

// Reads self as a native set without a cast or type check, so the caller must not pass a subclass
// instance. A frozenset is not refused, so this must not be used on one already in use as a key.
void kt_obj_set_store(kt_obj_t self, kt_obj_t item) {
    kt_set_lookup(&set_obj(self)->set, item, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
}
