// Exception groups: BaseExceptionGroup and ExceptionGroup, their split, subgroup and derive,
// and what the except* clauses of a try statement do with them.

#include "py/objexcept_group.h"

#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"

// ExceptionGroup is both a BaseExceptionGroup and an Exception.
namespace {
// Builds exception groups and cuts them into parts. A recursive split walks a group's tree against
// a condition and has derive_from rebuild each part, so nesting, history and notes survive; the
// split and subgroup methods and the except* helpers all go through it. For a try statement,
// kt_except_star_split divides what is still unhandled, and kt_except_star_reraise then merges
// what remains with what the handlers raised. The identity of leaf exceptions ties these steps
// together: a part may be a new group, but its leaves are the same objects as in the original.
struct bases_t {
    kt_obj_base_t base;
    size_t len;
    kt_obj_t items[2];
};
// Laid out like a tuple object (type, length, items), so the parent slot of ExceptionGroup can
// carry two bases. The second base makes a nested ExceptionGroup count as an Exception when
// kt_exception_group_make_new checks its items.
const bases_t exception_group_bases = {
    {&kt_type_tuple}, 2, {KT_ROM_PTR(&kt_type_BaseExceptionGroup), KT_ROM_PTR(&kt_type_Exception)}};
} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_BaseExceptionGroup, KT_QSTR_BaseExceptionGroup, KT_TYPE_FLAG_NONE, make_new,
                         kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr, parent,
                         &kt_type_BaseException);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_ExceptionGroup, KT_QSTR_ExceptionGroup, KT_TYPE_FLAG_NONE, make_new,
                         kt_obj_exception_make_new, print, kt_obj_exception_print, attr, kt_obj_exception_attr, parent,
                         &exception_group_bases);

namespace {

kt_obj_t exceptions_of(kt_obj_t group) { return kt_load_attr(group, KT_QSTR_exceptions); }

// ---- Conditions of split and subgroup -----------------------------------------------------------

struct condition_t {
    // The kind selects how holds reads value. TYPES and PREDICATE come from user conditions, while
    // LEAVES is built only by kt_except_star_reraise.
    enum { TYPES, PREDICATE, LEAVES } kind;
    kt_obj_t value; // an exception class or a tuple of them, a callable, or a list of leaves
};

// Accepts one exception class or an exact tuple of them. Nested tuples fail the item check, and an
// empty tuple passes because the loop finds nothing to refuse.
bool is_exception_types(kt_obj_t o) {
    if (kt_obj_is_exception_type(o)) {
        return true;
    }
    if (!kt_obj_is_exact_type(o, &kt_type_tuple)) {
        return false;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(o, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        if (!kt_obj_is_exception_type(items[i])) {
            return false;
        }
    }
    return true;
}

condition_t condition_of(kt_obj_t cond) {
    // Must come before the callable test: exception classes are callable too, and would otherwise
    // be called as predicates.
    if (is_exception_types(cond)) {
        return {condition_t::TYPES, cond};
    }
    if (kt_obj_is_callable(cond)) {
        return {condition_t::PREDICATE, cond};
    }
    kt_raise_TypeError(KT_ERROR_TEXT("expected a function, exception type or tuple of exception types"));
}

// Tests one node, group or leaf, without looking inside it; descending is left to split. A
// predicate runs user code, so it may raise out of the whole walk.
bool holds(const condition_t &c, kt_obj_t exc) {
    switch (c.kind) {
        case condition_t::TYPES:
            return kt_obj_is_subclass(KT_OBJ_FROM_PTR(kt_obj_get_type(exc)), c.value);
        case condition_t::PREDICATE:
            return kt_obj_is_true(kt_call_function_n_kw(c.value, 1, 0, &exc));
        default: {
            size_t n;
            kt_obj_t *items;
            kt_obj_list_get(c.value, &n, &items);
            for (size_t i = 0; i < n; ++i) {
                // Compares object identity, not equality, so two separate ValueError("x") objects
                // are never confused.
                if (items[i] == exc) {
                    return true;
                }
            }
            return false;
        }
    }
}

// ---- Deriving groups ------------------------------------------------------------------------------

// self.derive(excs), with the history and notes of self: what split makes of each part.
kt_obj_t derive_from(kt_obj_t self, kt_obj_t excs) {
    kt_obj_t dest[3];
    // Looked up on the object rather than calling group_derive directly, so a subclass that
    // overrides derive decides the class of its parts.
    kt_load_method(self, KT_QSTR_derive, dest);
    dest[2] = excs;
    kt_obj_t derived = kt_call_method_n_kw(1, 0, dest);
    // An override can return anything, so the result is checked before the native exception fields
    // are written below.
    if (!kt_obj_is_exception_group(derived)) {
        kt_raise_TypeError(KT_ERROR_TEXT("derive must return an instance of BaseExceptionGroup"));
    }
    kt_obj_exception_t *from = kt_obj_exception_get_native(self);
    kt_obj_exception_t *to = kt_obj_exception_get_native(derived);
    to->traceback = from->traceback;
    to->cause = from->cause;
    to->context = from->context;
    to->suppress_context = from->suppress_context;
    kt_obj_t dest_notes[2];
    kt_load_method_protected(self, KT_QSTR___notes__, dest_notes, false);
    // A null second slot means a plain attribute was found, not a method bound to self. A group
    // without notes leaves the first slot null and the part gets none.
    if (dest_notes[0] != KT_OBJ_NULL && dest_notes[1] == KT_OBJ_NULL) {
        kt_obj_exception_set_attr(derived, KT_QSTR___notes__, dest_notes[0]);
    }
    return derived;
}

// The parts of self that hold and, when rest is wanted, those that do not; null for an empty part.
void split(kt_obj_t self, const condition_t &c, kt_obj_t *match, kt_obj_t *rest) {
    // A group that holds as a whole is returned itself, not copied, and its members are not
    // tested. Otherwise members are divided one by one: for G[V1, H[T1, V2]] and ValueError, H
    // first yields H[V2] and H[T1], then G yields G[V1, H[V2]] as match and G[H[T1]] as rest.
    if (holds(c, self)) {
        *match = self;
        if (rest != nullptr) {
            *rest = KT_OBJ_NULL;
        }
        return;
    }
    kt_obj_t matched = kt_obj_new_list(0, nullptr);
    kt_obj_t others = kt_obj_new_list(0, nullptr);
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(exceptions_of(self), &n, &items);
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t e = items[i];
        if (kt_obj_is_exception_group(e)) {
            // The call below writes m on every path but leaves r alone when no rest is wanted, so
            // r has to start as null for the test after it.
            kt_obj_t m, r = KT_OBJ_NULL;
            split(e, c, &m, rest != nullptr ? &r : nullptr);
            if (m != KT_OBJ_NULL) {
                kt_obj_list_append(matched, m);
            }
            if (r != KT_OBJ_NULL) {
                kt_obj_list_append(others, r);
            }
        } else {
            // Non-matching leaves are collected even when rest is null; the list is then simply
            // dropped.
            kt_obj_list_append(holds(c, e) ? matched : others, e);
        }
    }
    *match = kt_obj_len(matched) == kt_obj_new_small_int(0) ? KT_OBJ_NULL : derive_from(self, matched);
    // Without this test subgroup would run a possibly overridden derive for a part nobody asked
    // for.
    if (rest != nullptr) {
        *rest = kt_obj_len(others) == kt_obj_new_small_int(0) ? KT_OBJ_NULL : derive_from(self, others);
    }
}

kt_obj_t none_if_null(kt_obj_t o) { return o == KT_OBJ_NULL ? kt_const_none : o; }

// ---- Methods ----------------------------------------------------------------------------------------

kt_obj_t group_split(kt_obj_t self, kt_obj_t cond) {
    kt_obj_t parts[2];
    split(self, condition_of(cond), &parts[0], &parts[1]);
    parts[0] = none_if_null(parts[0]);
    parts[1] = none_if_null(parts[1]);
    return kt_obj_new_tuple(2, parts);
}
KT_DEFINE_CONST_FUN_OBJ_2(group_split_obj, group_split);

kt_obj_t group_subgroup(kt_obj_t self, kt_obj_t cond) {
    kt_obj_t match;
    split(self, condition_of(cond), &match, nullptr);
    return none_if_null(match);
}
KT_DEFINE_CONST_FUN_OBJ_2(group_subgroup_obj, group_subgroup);

// The default derive keeps the message but asks for the base group type, not the class of self, so
// a subclass without its own derive gets parts that are not of that subclass.
kt_obj_t group_derive(kt_obj_t self, kt_obj_t excs) {
    kt_obj_t args[2] = {kt_obj_exception_get_value(self), excs};
    return kt_obj_exception_make_new(&kt_type_BaseExceptionGroup, 2, 0, args);
}
KT_DEFINE_CONST_FUN_OBJ_2(group_derive_obj, group_derive);

// ---- except* --------------------------------------------------------------------------------------

// The leaf exceptions of an exception (itself when it is no group), into list.
void add_leaves(kt_obj_t exc, kt_obj_t list) {
    if (!kt_obj_is_exception_group(exc)) {
        kt_obj_list_append(list, exc);
        return;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(exceptions_of(exc), &n, &items);
    for (size_t i = 0; i < n; ++i) {
        add_leaves(items[i], list);
    }
}

bool contains(kt_obj_t list, kt_obj_t item) {
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        if (items[i] == item) {
            return true;
        }
    }
    return false;
}

// Groups are refused as types because except* already looks inside them and wraps what it matches
// in a group, which would make such a clause ambiguous.
void check_except_star_types(kt_obj_t types) {
    if (!is_exception_types(types)) {
        kt_raise_TypeError(KT_ERROR_TEXT("catching classes that do not inherit from BaseException is not allowed"));
    }
    size_t n = 1;
    // A single class is viewed as an array of one, so the loop serves both forms.
    kt_obj_t *items = &types;
    if (kt_obj_is_exact_type(types, &kt_type_tuple)) {
        kt_obj_tuple_get(types, &n, &items);
    }
    for (size_t i = 0; i < n; ++i) {
        if (kt_obj_is_subclass(items[i], KT_OBJ_FROM_PTR(&kt_type_BaseExceptionGroup))) {
            kt_raise_TypeError(KT_ERROR_TEXT("catching ExceptionGroup with except* is not allowed. Use except instead."));
        }
    }
}

} // namespace

bool kt_obj_is_exception_group(kt_obj_t o) {
    return kt_obj_is_exception_instance(o) && kt_obj_exception_match(o, &kt_type_BaseExceptionGroup);
}

// Checks everything before the group is created. The class can still change: BaseExceptionGroup
// over a ValueError becomes ExceptionGroup, over a KeyboardInterrupt it stays as it is, and an
// explicit ExceptionGroup over a KeyboardInterrupt raises TypeError.
kt_obj_t kt_exception_group_make_new(const kt_obj_type_t *type, size_t n_args, const kt_obj_t *args) {
    if (n_args != 2) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("BaseExceptionGroup.__new__() takes exactly 2 arguments (%d given)"),
                                (int)n_args);
    }
    if (!kt_obj_is_str(args[0])) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("BaseExceptionGroup.__new__() argument 1 must be str, not %s"),
                                kt_obj_get_type_str(args[0]));
    }
    kt_obj_t seq = args[1];
    // Both forms are needed internally: split hands derive a list, and kt_except_star_split passes
    // a tuple. Subclasses of either are refused.
    if (!kt_obj_is_exact_type(seq, &kt_type_tuple) && !kt_obj_is_exact_type(seq, &kt_type_list)) {
        kt_raise_TypeError(KT_ERROR_TEXT("second argument (exceptions) must be a sequence"));
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(seq, &n, &items);
    if (n == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("second argument (exceptions) must be a non-empty sequence"));
    }
    bool all_exceptions = true;
    for (size_t i = 0; i < n; ++i) {
        if (!kt_obj_is_exception_instance(items[i])) {
            kt_raise_ValueError_varg(KT_ERROR_TEXT("Item %d of second argument (exceptions) is not an exception"), (int)i);
        }
        all_exceptions = all_exceptions && kt_obj_exception_match(items[i], &kt_type_Exception);
    }
    // Only the exact base type is switched; a user subclass of BaseExceptionGroup keeps its class.
    if (type == &kt_type_BaseExceptionGroup && all_exceptions) {
        type = &kt_type_ExceptionGroup; // what a group of ordinary exceptions is
    } else if (kt_obj_type_is_subclass_fast(type, &kt_type_Exception) && !all_exceptions) {
        kt_raise_TypeError(KT_ERROR_TEXT("Cannot nest BaseExceptions in an ExceptionGroup"));
    }
    kt_obj_t group = kt_obj_exception_new_unchecked(type, 2, args);
    // Stored as a fresh tuple, so later changes to a list the caller passed do not reach the
    // group. split and add_leaves read this attribute as a tuple.
    kt_obj_exception_set_attr(group, KT_QSTR_exceptions, kt_obj_new_tuple(n, items));
    return group;
}

bool kt_exception_group_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    switch (attr) {
        case KT_QSTR_message:
            dest[0] = kt_obj_exception_get_value(self);
            return true;
        case KT_QSTR_split:
            dest[0] = KT_OBJ_FROM_PTR(&group_split_obj);
            break;
        case KT_QSTR_subgroup:
            dest[0] = KT_OBJ_FROM_PTR(&group_subgroup_obj);
            break;
        case KT_QSTR_derive:
            dest[0] = KT_OBJ_FROM_PTR(&group_derive_obj);
            break;
        default:
            return false;
    }
    // Reached only by the methods: filling the second slot binds them to self, whereas message
    // returned earlier as a plain value.
    dest[1] = self;
    return true;
}

kt_obj_t kt_except_star_split(kt_obj_t rest, kt_obj_t types) {
    // Runs before the None test, so a clause with an invalid type raises even when earlier clauses
    // left nothing to match.
    check_except_star_types(types);
    kt_obj_t parts[2] = {kt_const_none, rest}; // (match, rest)
    if (rest == kt_const_none) {
        return kt_obj_new_tuple(2, parts);
    }
    condition_t c = {condition_t::TYPES, types};
    if (!kt_obj_is_exception_group(rest)) {
        // A single exception that matches is handled as a group of one.
        if (holds(c, rest)) {
            kt_obj_t one = kt_obj_new_tuple(1, &rest);
            kt_obj_t args[2] = {kt_obj_new_qstr(KT_QSTR_), one};
            parts[0] = kt_exception_group_make_new(&kt_type_BaseExceptionGroup, 2, args);
            parts[1] = kt_const_none;
        }
        return kt_obj_new_tuple(2, parts);
    }
    kt_obj_t m, r;
    split(rest, c, &m, &r);
    parts[0] = none_if_null(m);
    parts[1] = none_if_null(r);
    return kt_obj_new_tuple(2, parts);
}

// Either returns, when nothing is left, or raises and does not come back.
void kt_except_star_reraise(kt_obj_t orig, kt_obj_t raised) {
    kt_obj_t excs = kt_obj_new_list(0, nullptr);
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(raised, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        if (items[i] != kt_const_none) {
            kt_obj_list_append(excs, items[i]);
        }
    }
    // From here n and items describe the filtered list, which is not changed again, so the pointer
    // stays valid through the loop below.
    kt_obj_list_get(excs, &n, &items);
    if (n == 0) {
        return; // every part was handled
    }
    if (!kt_obj_is_exception_group(orig)) {
        nlr_raise(items[0]); // one clause ran for a single exception: what it left, or raised
    }
    // What holds only leaves of the original was re-raised or left unhandled: those leaves go
    // back in the original's shape; anything else was raised by a handler.
    kt_obj_t orig_leaves = kt_obj_new_list(0, nullptr);
    add_leaves(orig, orig_leaves);
    kt_obj_t kept = kt_obj_new_list(0, nullptr);
    kt_obj_t new_ones = kt_obj_new_list(0, nullptr);
    // Sorts each item by its leaves. With original G[V1, T1, K1] and items G[V1], O1 and G[K1],
    // kept becomes [V1, K1] and new_ones [O1]. An item mixing original and new leaves goes whole
    // into new_ones.
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t leaves = kt_obj_new_list(0, nullptr);
        add_leaves(items[i], leaves);
        size_t n_leaves;
        kt_obj_t *leaf_items;
        kt_obj_list_get(leaves, &n_leaves, &leaf_items);
        bool all_original = true;
        for (size_t j = 0; j < n_leaves && all_original; ++j) {
            all_original = contains(orig_leaves, leaf_items[j]);
        }
        if (!all_original) {
            kt_obj_list_append(new_ones, items[i]);
            continue;
        }
        // Duplicates do no harm, since kept is only asked for membership.
        for (size_t j = 0; j < n_leaves; ++j) {
            kt_obj_list_append(kept, leaf_items[j]);
        }
    }
    kt_obj_t reraised = KT_OBJ_NULL;
    if (kt_obj_len(kept) != kt_obj_new_small_int(0)) {
        condition_t c = {condition_t::LEAVES, kept};
        // No group is ever in kept, so the walk goes down to the leaves and derives a new group
        // even when all of them are kept.
        split(orig, c, &reraised, nullptr);
    }
    size_t n_new;
    kt_obj_t *new_items;
    // Read before reraised is appended, so n_new counts only what handlers raised, and new_items
    // is not used after the list grows.
    kt_obj_list_get(new_ones, &n_new, &new_items);
    // There was at least one item, so with no new ones kept was filled and reraised is set.
    if (n_new == 0) {
        nlr_raise(reraised);
    }
    if (n_new == 1 && reraised == KT_OBJ_NULL) {
        nlr_raise(new_items[0]); // one exception a handler raised, nothing else: as it is
    }
    if (reraised != KT_OBJ_NULL) {
        kt_obj_list_append(new_ones, reraised);
    }
    // In the example above this wraps O1 and G[V1, K1]; the constructor picks ExceptionGroup if
    // every member is an Exception.
    kt_obj_t args[2] = {kt_obj_new_qstr(KT_QSTR_), new_ones};
    nlr_raise(kt_exception_group_make_new(&kt_type_BaseExceptionGroup, 2, args));
}
