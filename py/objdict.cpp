// Dictionaries and OrderedDict: construction, methods, equality, subscripts, iteration and
// printing. A dict over a read-only table refuses every change.

#include "py/objdict.h"


#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/reprguard.h"
#include "py/runtime.h"

namespace {

// Implements two Python types over one struct, a type pointer plus a kt_map_t. Both types share
// the same slot functions and method table, and code that must tell them apart does so at run time
// through the type. Functions that may receive a subclass instance first reach its native dict
// through as_dict or kt_obj_dict_self, while dict_obj is a bare cast that needs a native dict
// already. Changes go through check_not_fixed before the map is altered. Walks over a dict's
// entries use kt_dict_iter_next with a cursor held by the caller, so a walk keeps no state in the
// dict.
kt_obj_dict_t *dict_obj(kt_obj_t o) { return (kt_obj_dict_t *)KT_OBJ_TO_PTR(o); }

// Raises instead of returning a status, so callers simply carry on afterwards. It has to run
// before a lookup that adds or removes, since that lookup already alters the table.
void check_not_fixed(kt_obj_dict_t *d) {
    if (d->map.is_fixed) {
        // A module's constant table, or a snapshot such as an instance's __dict__.
        kt_raise_TypeError(KT_ERROR_TEXT("this dict is read-only"));
    }
}

// The dict under o (a dict, OrderedDict or the native dict of a subclass instance), or null.
kt_obj_dict_t *as_dict(kt_obj_t o) {
    // The cast yields KT_OBJ_NULL for an object with no dict underneath, which lets callers test
    // for a dict without raising; kt_obj_dict_self is the raising counterpart.
    kt_obj_t d = kt_obj_cast_to_native_base(o, &kt_type_dict);
    return d == KT_OBJ_NULL ? nullptr : dict_obj(d);
}

bool is_ordered_type(const kt_obj_type_t *type) { return kt_obj_type_is_subclass_fast(type, &kt_type_ordereddict); }

void dict_init_of_type(kt_obj_dict_t *d, const kt_obj_type_t *type, size_t n) {
    kt_obj_dict_init(d, n);
    // Must follow kt_obj_dict_init, which sets the type to kt_type_dict and would otherwise undo
    // this assignment.
    d->base.type = type;
}

kt_obj_t new_dict_of_type(const kt_obj_type_t *type, size_t n) {
    kt_obj_dict_t *d = kt_obj_malloc(kt_obj_dict_t, type);
    dict_init_of_type(d, type, n);
    return KT_OBJ_FROM_PTR(d);
}

// Inserts or overwrites in one lookup. The result is dereferenced without a null test, which
// relies on an adding lookup giving back an entry. The lookup can run a key's own Python equality
// code.
void dict_store(kt_obj_dict_t *d, kt_obj_t key, kt_obj_t value) {
    check_not_fixed(d);
    kt_map_lookup(&d->map, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
}

// The key itself becomes the exception's argument. As this does not return, callers may use the
// entry pointer after their null test without an else branch.
KT_NORETURN void raise_key_error(kt_obj_t key) { kt_raise_type_arg(&kt_type_KeyError, key); }

// Adds the items of arg: another dict's entries, or the 2-item elements of an iterable.
void dict_update_from(kt_obj_dict_t *d, kt_obj_t arg) {
    kt_obj_dict_t *other = as_dict(arg);
    // Updating a dict from itself changes nothing, and leaving here avoids storing into the table
    // that the loop below would be walking.
    if (other == d) {
        return;
    }
    if (other != nullptr) {
        size_t cur = 0;
        kt_map_elem_t *e;
        // Entries are copied in the source's order, and a key that d already has gets the new
        // value.
        while ((e = kt_dict_iter_next(other, &cur)) != nullptr) {
            dict_store(d, e->key, e->value);
        }
        return;
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(arg, &iter_buf);
    kt_obj_t element;
    while ((element = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The element can be any iterable, not just a tuple: the two-character string "ab" stores
        // "a" with value "b".
        kt_obj_t inner = kt_getiter(element, nullptr);
        kt_obj_t key = kt_iternext(inner);
        kt_obj_t value = key == KT_OBJ_NULL ? KT_OBJ_NULL : kt_iternext(inner);
        // Rejects both short and long elements: a missing first or second item leaves value null,
        // and a third item makes the extra kt_iternext succeed. Pairs stored before the bad
        // element stay in d, so [(1, 2), (3,)] stores 1: 2 and then raises.
        if (value == KT_OBJ_NULL || kt_iternext(inner) != KT_OBJ_NULL) {
            kt_raise_ValueError(KT_ERROR_TEXT("dictionary update sequence has the wrong length"));
        }
        dict_store(d, key, value);
    }
}

// The keyword pairs that follow n_args positionals in args.
void dict_update_from_kw(kt_obj_dict_t *d, size_t n_kw, const kt_obj_t *pairs) {
    // Keys and values alternate, so pair i sits at 2 * i and 2 * i + 1; with i = 1 the key is
    // pairs[2] and the value pairs[3].
    for (size_t i = 0; i < n_kw; ++i) {
        dict_store(d, pairs[2 * i], pairs[2 * i + 1]);
    }
}

kt_obj_t dict_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // Accepts at most one positional argument, plus keywords.
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 1, true));
    // The object made here has one of the two native types even when type is a subclass, so
    // base.type of a dict built this way is kt_type_dict or kt_type_ordereddict.
    kt_obj_t self = new_dict_of_type(is_ordered_type(type) ? &kt_type_ordereddict : &kt_type_dict, 0);
    if (n_args == 1) {
        dict_update_from(dict_obj(self), args[0]);
    }
    // Keywords start right after the positionals, hence args + n_args. They are stored last so
    // that they win: dict({"a": 1}, a=2) gives {"a": 2}.
    dict_update_from_kw(dict_obj(self), n_kw, args + n_args);
    return self;
}

void print_key(const kt_print_t *print, kt_obj_t key, kt_print_kind_t kind) {
    // JSON object keys have to be strings, so a key such as 1 is wrapped and comes out as "1".
    // Interned and plain str keys are left alone, as adding quotes here would double those from
    // their own JSON printing.
    bool quote = kind == PRINT_JSON && !kt_obj_is_qstr(key) && !kt_obj_is_exact_type(key, &kt_type_str);
    if (quote) {
        kt_print_str(print, "\"");
    }
    kt_obj_print_helper(print, key, kind);
    if (quote) {
        kt_print_str(print, "\"");
    }
}

void dict_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_dict_t *d = dict_obj(self);
    const char *item_sep = ", ";
    const char *key_sep = ": ";
    if (kind == PRINT_JSON) {
        // With PRINT_JSON the caller must pass a print object that really is a kt_print_ext_t,
        // because the separators are read through this cast.
        item_sep = ((const kt_print_ext_t *)print)->item_separator;
        key_sep = ((const kt_print_ext_t *)print)->key_separator;
    } else {
        // Contents print in repr form even for str(), so a string key or value keeps its quotes
        // inside the braces.
        kind = PRINT_REPR;
    }
    // An OrderedDict prints as OrderedDict({...}) around its items; JSON output has no place for
    // the type name.
    bool named = d->base.type != &kt_type_dict && kind != PRINT_JSON;
    kt_repr_guard_t guard;
    // Fails when this dict is already being printed further up, as with d["me"] = d. The
    // placeholder then ends the recursion, and the early return skips kt_repr_leave because
    // nothing was entered.
    if (!kt_repr_enter(&guard, self)) {
        kt_print_str(print, named ? "..." : "{...}");
        return;
    }
    if (named) {
        kt_printf(print, "%q(", (qstr)d->base.type->name);
    }
    kt_print_str(print, "{");
    size_t cur = 0;
    bool first = true;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next(d, &cur)) != nullptr) {
        // Both fields are copied before printing, since printing a key can run Python code that
        // changes the table and leaves e stale.
        kt_obj_t key = e->key, value = e->value;
        if (!first) {
            kt_print_str(print, item_sep);
        }
        first = false;
        print_key(print, key, kind);
        kt_print_str(print, key_sep);
        kt_obj_print_helper(print, value, kind);
    }
    kt_print_str(print, "}");
    if (named) {
        kt_print_str(print, ")");
    }    kt_repr_leave(&guard);
}

kt_obj_t dict_unary_op(kt_unary_op_t op, kt_obj_t self) {
    size_t used = dict_obj(self)->map.used;
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(used != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)used);
        default:
            // KT_OBJ_NULL tells the caller that the operation is not supported here.
            return KT_OBJ_NULL;
    }
}

// Same items, and for two ordered dicts the same order too. Lookups and value comparisons may
// run Python code that changes either dict, so every step re-reads the tables.
bool dict_equal(kt_obj_dict_t *a, kt_obj_dict_t *b) {
    if (a->map.used != b->map.used) {
        return false;
    }
    // Order counts only if both sides are ordered. OrderedDicts holding a, b and b, a differ at
    // the first step, yet either one equals a plain dict with the same items.
    bool in_order = is_ordered_type(a->base.type) && is_ordered_type(b->base.type);
    size_t cur_a = 0, cur_b = 0;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next(a, &cur_a)) != nullptr) {
        kt_obj_t key = e->key, value = e->value;
        kt_obj_t other;
        if (in_order) {
            // Steps b in parallel with a, using a cursor of its own, so entries are paired by
            // position instead of by lookup.
            kt_map_elem_t *f = kt_dict_iter_next(b, &cur_b);
            if (f == nullptr || !kt_obj_same_or_equal(key, f->key)) {
                return false;
            }
            other = f->value;
        } else {
            // With equal sizes, finding each key of a in b is enough; b needs no walk of its own.
            kt_map_elem_t *f = kt_map_lookup(&b->map, key, KT_MAP_LOOKUP);
            if (f == nullptr) {
                return false;
            }
            other = f->value;
        }
        if (!kt_obj_same_or_equal(value, other)) {
            return false;
        }
    }
    // The sizes matched at the start; what a comparison did to them since does not count.
    return !in_order || a->map.used == b->map.used;
}

kt_obj_t dict_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_dict_t *d = dict_obj(lhs);
    switch (op) {
        case KT_BINARY_OP_CONTAINS:
            return kt_obj_new_bool(kt_map_lookup(&d->map, rhs, KT_MAP_LOOKUP) != nullptr);
        case KT_BINARY_OP_EQUAL: {
            kt_obj_dict_t *other = as_dict(rhs);
            return kt_obj_new_bool(other != nullptr && dict_equal(d, other));
        }
        case KT_BINARY_OP_OR: {
            // The operator form takes dicts only, and another right operand is reported as
            // unsupported. The in-place form below also accepts an iterable of pairs.
            if (as_dict(rhs) == nullptr) {
                return KT_OBJ_NULL;
            }
            // The copy keeps the left operand's type and order, and the right side wins on shared
            // keys: {"a": 1} | {"a": 2, "b": 3} gives {"a": 2, "b": 3}.
            kt_obj_t r = kt_obj_dict_copy(lhs);
            dict_update_from(dict_obj(r), rhs);
            return r;
        }
        case KT_BINARY_OP_INPLACE_OR:
            dict_update_from(d, rhs);
            return lhs;
        default:
            return KT_OBJ_NULL;
    }
}

// A subclass's __missing__ answers for a key the dict lacks; KT_OBJ_NULL when it has none.
KT_NOINLINE kt_obj_t missing_of_subclass(kt_obj_t self, kt_obj_t key) {
    // The two native types define no __missing__, so the class lookup is skipped for them.
    if (kt_obj_is_dict_or_ordereddict(self)) {
        return KT_OBJ_NULL;
    }
    // Laid out as a method call: the lookup fills the first two slots with the function and its
    // self, and the key already waits as the single argument. If nothing is found, method[0] stays
    // null.
    kt_obj_t method[3] = {KT_OBJ_NULL, KT_OBJ_NULL, key};
    kt_class_lookup_data_t lookup = {self, KT_QSTR___missing__, 0, method, false};
    kt_obj_class_lookup(&lookup, kt_obj_get_type(self));
    return method[0] != KT_OBJ_NULL ? kt_call_method_n_kw(1, 0, method) : KT_OBJ_NULL;
}

// One entry point for three operations, chosen by value: KT_OBJ_SENTINEL loads, KT_OBJ_NULL
// deletes, and another value is stored. The original self is kept next to the native dict d
// because __missing__ has to be looked up on the subclass instance.
kt_obj_t dict_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_obj_dict_t *d = kt_obj_dict_self(self);
    if (value == KT_OBJ_SENTINEL) {
        kt_map_elem_t *e = kt_map_lookup(&d->map, index, KT_MAP_LOOKUP);
        if (e == nullptr) {
            // The answer from __missing__ is returned but not stored, so a subclass that wants to
            // keep it must insert it itself.
            kt_obj_t missing = missing_of_subclass(self, index);
            if (missing == KT_OBJ_NULL) {
                raise_key_error(index);
            }
            return missing;
        }
        return e->value;
    }
    if (value == KT_OBJ_NULL) {
        kt_obj_dict_delete(KT_OBJ_FROM_PTR(d), index);
    } else {
        dict_store(d, index, value);
    }
    return kt_const_none;
}

kt_obj_t dict_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    return kt_obj_dict_getiter_kind(self, iter_buf, KT_DICT_VIEW_KEYS);
}

// ---- Methods ----

kt_obj_t dict_clear(kt_obj_t self) {
    kt_obj_dict_t *d = kt_obj_dict_self(self);
    check_not_fixed(d);
    kt_map_clear(&d->map);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(dict_clear_obj, dict_clear);

// Copies the native dict underneath, so copying a subclass instance gives a dict or OrderedDict
// without the subclass or its attributes.
kt_obj_t dict_copy_method(kt_obj_t self) { return kt_obj_dict_copy(KT_OBJ_FROM_PTR(kt_obj_dict_self(self))); }
KT_DEFINE_CONST_FUN_OBJ_1(dict_copy_obj, dict_copy_method);

// Called as a class method: args[0] is the class, args[1] the iterable of keys and args[2] the
// optional value. That one value object is shared by the keys, so fromkeys([1, 2], []) puts the
// same list under both.
kt_obj_t dict_fromkeys(size_t n_args, const kt_obj_t *args) {
    kt_obj_t cls = args[0];
    kt_obj_t value = n_args > 2 ? args[2] : kt_const_none;
    kt_obj_t len = kt_obj_len_maybe(args[1]);
    // The length merely presizes the table; an iterable of unknown length starts from 0 and the
    // table grows as keys arrive.
    size_t hint = len == KT_OBJ_NULL ? 0 : (size_t)kt_obj_small_int_value(len);
    const kt_obj_type_t *type = (const kt_obj_type_t *)KT_OBJ_TO_PTR(cls);
    bool native = type == &kt_type_dict || type == &kt_type_ordereddict;
    // A subclass is called without arguments, so its constructor must allow that. It may return an
    // object of another type, which is why the loop stores through the generic kt_obj_subscr and
    // not dict_store.
    kt_obj_t self = native ? new_dict_of_type(type, hint) : kt_call_function_0(cls);
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(args[1], &iter_buf);
    kt_obj_t key;
    while ((key = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_obj_subscr(self, key, value);
    }
    return self;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_fromkeys_fun_obj, 2, 3, dict_fromkeys);
KT_CONSTINIT const kt_obj_static_class_method_t dict_fromkeys_obj = {{&kt_type_classmethod},
                                                                  KT_ROM_PTR(&dict_fromkeys_fun_obj)};

kt_obj_t dict_get(size_t n_args, const kt_obj_t *args) {
    // Looks in the map directly, so unlike a subscript load this does not consult __missing__.
    kt_map_elem_t *e = kt_map_lookup(&kt_obj_dict_self(args[0])->map, args[1], KT_MAP_LOOKUP);
    if (e != nullptr) {
        return e->value;
    }
    return n_args > 2 ? args[2] : kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_get_obj, 2, 3, dict_get);

kt_obj_t dict_items(kt_obj_t self) { return kt_obj_new_dict_view(self, KT_DICT_VIEW_ITEMS); }
KT_DEFINE_CONST_FUN_OBJ_1(dict_items_obj, dict_items);
kt_obj_t dict_keys(kt_obj_t self) { return kt_obj_new_dict_view(self, KT_DICT_VIEW_KEYS); }
KT_DEFINE_CONST_FUN_OBJ_1(dict_keys_obj, dict_keys);
kt_obj_t dict_values(kt_obj_t self) { return kt_obj_new_dict_view(self, KT_DICT_VIEW_VALUES); }
KT_DEFINE_CONST_FUN_OBJ_1(dict_values_obj, dict_values);

kt_obj_t dict_move_to_end(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_last, KT_ARG_BOOL, {.u_bool = true}},
    };
    kt_arg_val_t vals[2];
    // Skips self, which is args[0]. Results follow the order of the allowed table: vals[0] is the
    // key and vals[1] is last.
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t self = args[0];
    // Both types share one method table, so a plain dict finds this method too and has to be
    // turned away here.
    if (!is_ordered_type(kt_obj_get_type(self))) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("method only for %q"), (qstr)KT_QSTR_OrderedDict);
    }
    kt_obj_dict_t *d = kt_obj_dict_self(self);
    check_not_fixed(d);
    kt_map_elem_t *e = kt_map_lookup(&d->map, vals[0].u_obj, KT_MAP_LOOKUP);
    if (e == nullptr) {
        raise_key_error(vals[0].u_obj);
    }
    // True moves the entry to the end and False to the front, so for a, b, c moving a with the
    // default gives b, c, a.
    kt_map_move_entry(&d->map, e, vals[1].u_bool);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(dict_move_to_end_obj, 2, dict_move_to_end);

kt_obj_t dict_pop(size_t n_args, const kt_obj_t *args) {
    kt_obj_dict_t *d = kt_obj_dict_self(args[0]);
    // Comes before the lookup, so a read-only dict raises even when the key is absent and a
    // default was given.
    check_not_fixed(d);
    kt_map_elem_t *e = kt_map_lookup(&d->map, args[1], KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    if (e == nullptr) {
        if (n_args < 3) {
            raise_key_error(args[1]);
        }
        return args[2];
    }
    // The removed entry still holds its value. It has to be read out before the slot is cleared,
    // and clearing drops the table's reference to it.
    kt_obj_t value = e->value;
    e->value = KT_OBJ_NULL;
    return value;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_pop_obj, 2, 3, dict_pop);

// The entry inserted last; an OrderedDict also gives its first with last=False.
kt_obj_t dict_popitem(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t self = args[0];
    bool last = true;
    // A call without arguments skips parsing and takes the last entry. The type test is made on
    // the original object, so subclasses of OrderedDict may pass last too.
    if (n_args > 1 || kw_args->used != 0) {
        if (!is_ordered_type(kt_obj_get_type(self))) {
            kt_raise_TypeError(KT_ERROR_TEXT("popitem() takes no arguments"));
        }
        static constinit const kt_arg_t allowed[] = {
            {KT_QSTR_last, KT_ARG_BOOL, {.u_bool = true}},
        };
        kt_arg_val_t vals[1];
        kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
        last = vals[0].u_bool;
    }
    kt_obj_dict_t *d = kt_obj_dict_self(self);
    check_not_fixed(d);
    kt_map_elem_t item;
    bool found;
    if (last) {
        found = kt_map_pop_last(&d->map, &item);
    } else {
        size_t cur = 0;
        // The first filled slot holds the oldest entry, so with a, b, c this picks a.
        kt_map_elem_t *first = kt_dict_iter_next(d, &cur);
        found = first != nullptr;
        if (found) {
            // The key is saved first because the removing lookup can run Python code that changes
            // the table, after which first may no longer be valid.
            item.key = first->key;
            kt_map_elem_t *e = kt_map_lookup(&d->map, item.key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
            if (e == nullptr) {
                raise_key_error(item.key); // a key's __eq__ removed it meanwhile
            }
            item.value = e->value;
            e->value = KT_OBJ_NULL;
        }
    }
    if (!found) {
        // item is filled in only when an entry was found, so this must raise before the pair below
        // is built.
        kt_raise_msg_varg(&kt_type_KeyError, KT_ERROR_TEXT("popitem(): %q is empty"), (qstr)KT_QSTR_dict);
    }
    kt_obj_t pair[2] = {item.key, item.value};
    return kt_obj_new_tuple(2, pair);
}
KT_DEFINE_CONST_FUN_OBJ_KW(dict_popitem_obj, 1, dict_popitem);

kt_obj_t dict_setdefault(size_t n_args, const kt_obj_t *args) {
    kt_obj_dict_t *d = kt_obj_dict_self(args[0]);
    check_not_fixed(d);
    kt_map_elem_t *e = kt_map_lookup(&d->map, args[1], KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    // A null value marks an entry that the lookup has just added, since stored values are real
    // objects. It must be filled at once, or the dict would be left with a key without a value. An
    // existing value, None included, is kept.
    if (e->value == KT_OBJ_NULL) {
        e->value = n_args > 2 ? args[2] : kt_const_none;
    }
    return e->value;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(dict_setdefault_obj, 2, 3, dict_setdefault);

kt_obj_t dict_update(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_dict_t *d = kt_obj_dict_self(args[0]);
    // Checked here as well as in dict_store, so that an update with nothing to add is refused too.
    check_not_fixed(d);
    // n_args counts self, so 2 means one real argument. The function object sets only a minimum,
    // which leaves the upper limit to this test.
    if (n_args > 2) {
        kt_raise_TypeError(KT_ERROR_TEXT("update expected at most 1 argument"));
    }
    if (n_args == 2) {
        dict_update_from(d, args[1]);
    }
    // The loop runs over alloc, not used, because filled slots can have gaps between them.
    // Keywords come after the positional argument and so override it.
    for (size_t i = 0; i < kw_args->alloc; ++i) {
        if (kt_map_slot_is_filled(kw_args, i)) {
            dict_store(d, kw_args->table[i].key, kw_args->table[i].value);
        }
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(dict_update_obj, 1, dict_update);

// The subscript as methods, so a subclass can reach the dict's own through super().
kt_obj_t dict_getitem(kt_obj_t self, kt_obj_t key) { return dict_subscr(self, key, KT_OBJ_SENTINEL); }
KT_DEFINE_CONST_FUN_OBJ_2(dict_getitem_obj, dict_getitem);
kt_obj_t dict_setitem(kt_obj_t self, kt_obj_t key, kt_obj_t value) { return dict_subscr(self, key, value); }
KT_DEFINE_CONST_FUN_OBJ_3(dict_setitem_obj, dict_setitem);
kt_obj_t dict_delitem(kt_obj_t self, kt_obj_t key) { return dict_subscr(self, key, KT_OBJ_NULL); }
KT_DEFINE_CONST_FUN_OBJ_2(dict_delitem_obj, dict_delitem);

// Serves both types, so methods meant for ordered dicts alone must check the type themselves.
KT_CONSTINIT const kt_rom_map_elem_t dict_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_clear), KT_ROM_PTR(&dict_clear_obj)},
    {KT_ROM_QSTR(KT_QSTR_copy), KT_ROM_PTR(&dict_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR_fromkeys), KT_ROM_PTR(&dict_fromkeys_obj)},
    {KT_ROM_QSTR(KT_QSTR_get), KT_ROM_PTR(&dict_get_obj)},
    {KT_ROM_QSTR(KT_QSTR_items), KT_ROM_PTR(&dict_items_obj)},
    {KT_ROM_QSTR(KT_QSTR_keys), KT_ROM_PTR(&dict_keys_obj)},
    {KT_ROM_QSTR(KT_QSTR_move_to_end), KT_ROM_PTR(&dict_move_to_end_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&dict_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_popitem), KT_ROM_PTR(&dict_popitem_obj)},
    {KT_ROM_QSTR(KT_QSTR_setdefault), KT_ROM_PTR(&dict_setdefault_obj)},
    {KT_ROM_QSTR(KT_QSTR_update), KT_ROM_PTR(&dict_update_obj)},
    {KT_ROM_QSTR(KT_QSTR_values), KT_ROM_PTR(&dict_values_obj)},
    {KT_ROM_QSTR(KT_QSTR___getitem__), KT_ROM_PTR(&dict_getitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___setitem__), KT_ROM_PTR(&dict_setitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___delitem__), KT_ROM_PTR(&dict_delitem_obj)},
    {KT_ROM_QSTR(KT_QSTR___reversed__), KT_ROM_PTR(&kt_dict_reversed_obj)},
};
KT_DEFINE_CONST_DICT(dict_locals_dict, dict_locals_table);

} // namespace

// Equality accepts any dict on the right (OrderedDict and subclasses included), so both
// operand orders agree.
#define KT_DICT_FLAGS (KT_TYPE_FLAG_JSON | KT_TYPE_FLAG_EQ_ANY_TYPE)
KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict, KT_QSTR_dict, KT_DICT_FLAGS, make_new, dict_make_new, print, dict_print,
                         unary_op, dict_unary_op, binary_op, dict_binary_op, subscr, dict_subscr, iter, dict_getiter,
                         locals_dict, &dict_locals_dict);
// The parent link makes an OrderedDict count as a dict in subclass tests and native-base casts,
// while base.type still tells the two apart.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_ordereddict, KT_QSTR_OrderedDict, KT_DICT_FLAGS, make_new, dict_make_new, print,
                         dict_print, unary_op, dict_unary_op, binary_op, dict_binary_op, subscr, dict_subscr, iter,
                         dict_getiter, locals_dict, &dict_locals_dict, parent, &kt_type_dict);

// constinit requires a compile-time initialiser, so this object is ready before any start-up code
// runs.
constinit const kt_obj_dict_t kt_const_empty_dict_obj = {{&kt_type_dict}, {1, 1, 1, 0, 0, 0, nullptr}};

void kt_obj_dict_init(kt_obj_dict_t *dict, size_t n_args) {
    dict->base.type = &kt_type_dict;
    kt_map_init(&dict->map, n_args);
}

kt_obj_t kt_obj_new_dict(size_t n_args) { return new_dict_of_type(&kt_type_dict, n_args); }

// self must be a native dict, as it is cast without a check. Returning it lets calls be chained.
kt_obj_t kt_obj_dict_store(kt_obj_t self, kt_obj_t key, kt_obj_t value) {
    dict_store(dict_obj(self), key, value);
    return self;
}

// Reports a missing key as KT_OBJ_NULL instead of raising, and leaves __missing__ out of it.
kt_obj_t kt_obj_dict_get(kt_obj_t self, kt_obj_t key) {
    kt_map_elem_t *e = kt_map_lookup(&dict_obj(self)->map, key, KT_MAP_LOOKUP);
    return e == nullptr ? KT_OBJ_NULL : e->value;
}

kt_obj_t kt_obj_dict_delete(kt_obj_t self, kt_obj_t key) {
    kt_obj_dict_t *d = dict_obj(self);
    check_not_fixed(d);
    kt_map_elem_t *e = kt_map_lookup(&d->map, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    if (e == nullptr) {
        raise_key_error(key);
    }
    // Drops the reference that the removed entry still holds to its value.
    e->value = KT_OBJ_NULL;
    return self;
}

size_t kt_obj_dict_len(kt_obj_t self) { return dict_obj(self)->map.used; }

kt_obj_t kt_obj_dict_copy(kt_obj_t self) {
    kt_obj_dict_t *d = dict_obj(self);
    // The copy takes the source's own type, so an OrderedDict stays ordered. The copy is shallow:
    // keys and values are the same objects.
    kt_obj_dict_t *c = kt_obj_malloc(kt_obj_dict_t, d->base.type);
    kt_map_copy(&c->map, &d->map);
    return KT_OBJ_FROM_PTR(c);
}

// Tests for the exact types, so an instance of a Python subclass gives false; missing_of_subclass
// depends on that.
bool kt_obj_is_dict_or_ordereddict(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_dict) || kt_obj_is_exact_type(o, &kt_type_ordereddict);
}

kt_obj_dict_t *kt_obj_dict_self(kt_obj_t o) {
    return dict_obj(kt_obj_cast_to_native_base_or_raise(o, &kt_type_dict));
}

// Start with *cur at 0 and pass the same cursor until null comes back. With slots a, empty, c the
// calls return a (cursor 1), c (cursor 3), then null. The table and its size are read afresh on
// each call, so the map may be reallocated between calls, but a returned pointer is good only
// until the table changes.
kt_map_elem_t *kt_dict_iter_next(kt_obj_dict_t *dict, size_t *cur) {
    kt_map_t *map = &dict->map;
    for (size_t i = *cur; i < map->alloc; ++i) {
        if (kt_map_slot_is_filled(map, i)) {
            *cur = i + 1;
            return &map->table[i];
        }
    }
    *cur = map->alloc;
    return nullptr;
}
