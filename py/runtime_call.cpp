// Calls: plain, method-pair, star and double-star calls, and the protected call.

#include <algorithm>

#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/runtime.h"

// Every call ends in this function, which takes one flat array: n_args positional values followed
// by n_kw key and value pairs. The fixed-size helpers build that array from their parameters, and
// the method form selects a part of an array that already has the right order. Star calls first
// expand their arguments into a growing block on the Python stack, positional values before
// keyword pairs, and then make the same flat call.
kt_obj_t kt_call_function_n_kw(kt_obj_t fun, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_type_t *type = kt_obj_get_type(fun);
    if (KT_OBJ_TYPE_HAS_SLOT(type, call)) {
        return KT_OBJ_TYPE_GET_SLOT(type, call)(fun, n_args, n_kw, args);
    }
    // Calling a class constructs an instance (until classes carry their own call slot).
    if (type == &kt_type_type) {
        const kt_obj_type_t *cls = (const kt_obj_type_t *)KT_OBJ_TO_PTR(fun);
        if (KT_OBJ_TYPE_HAS_SLOT(cls, make_new)) {
            return KT_OBJ_TYPE_GET_SLOT(cls, make_new)(cls, n_args, n_kw, args);
        }
        kt_raise_TypeError_varg(KT_ERROR_TEXT("cannot create '%q' instances"), (qstr)cls->name);
    }
    kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object is not callable"), kt_obj_get_type_str(fun));
}

kt_obj_t kt_call_function_0(kt_obj_t fun) { return kt_call_function_n_kw(fun, 0, 0, nullptr); }

kt_obj_t kt_call_function_1(kt_obj_t fun, kt_obj_t arg) { return kt_call_function_n_kw(fun, 1, 0, &arg); }

kt_obj_t kt_call_function_2(kt_obj_t fun, kt_obj_t arg1, kt_obj_t arg2) {
    kt_obj_t args[2] = {arg1, arg2};
    return kt_call_function_n_kw(fun, 2, 0, args);
}

// args holds the function, its self or null, then the arguments. Self already sits just before the
// arguments, so binding needs no copy: with n_args 2 and a self, three values are passed from args
// + 1; without one, two are passed from args + 2.
kt_obj_t kt_call_method_n_kw(size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (args[1] == KT_OBJ_NULL) {
        return kt_call_function_n_kw(args[0], n_args, n_kw, args + 2);
    }
    return kt_call_function_n_kw(args[0], n_args + 1, n_kw, args + 1);
}

kt_obj_t kt_call_function_1_protected(kt_obj_t fun, kt_obj_t arg) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_obj_t result = kt_call_function_1(fun, arg);
        nlr_pop();
        return result;
    }
    kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    return KT_OBJ_NULL;
}

// ---- Star and double-star calls -----------------------------------------------------------------

namespace {

// The argument array being collected: the top block of the Python stack, so it can grow in
// place.
struct arg_array_t {
    kt_obj_t *items;
    // Capacity in objects, not bytes.
    size_t alloc;
    size_t len;
};

// Capacity doubles, or grows to the exact need if that is more: a full block of 4 becomes 8 for
// one more item but 14 for ten. The block must be on top of the Python stack here, so anything
// allocated above it has to be released first.
void ensure_room(arg_array_t *a, size_t more) {
    if (a->len + more <= a->alloc) {
        return;
    }
    size_t alloc = a->alloc * 2;
    if (alloc < a->len + more) {
        alloc = a->len + more;
    }
    // Releasing the top block and taking a larger one keeps its address and contents.
    kt_pystack_free(a->items);
    a->items = (kt_obj_t *)kt_pystack_alloc(alloc * sizeof(kt_obj_t));
    a->alloc = alloc;
}

void push(arg_array_t *a, kt_obj_t o) {
    ensure_room(a, 1);
    a->items[a->len++] = o;
}

void expand_star(arg_array_t *a, kt_obj_t seq) {
    // Only exact tuples and lists are copied in bulk; subclass instances go through their
    // iterator.
    if (kt_obj_is_exact_type(seq, &kt_type_tuple) || kt_obj_is_exact_type(seq, &kt_type_list)) {
        size_t n;
        kt_obj_t *items;
        kt_obj_get_array(seq, &n, &items);
        ensure_room(a, n);
        std::copy_n(items, n, a->items + a->len);
        a->len += n;
        return;
    }
    kt_obj_t iter = kt_getiter(seq, nullptr);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        push(a, item);
    }
}

// Keyword names are passed on as qstrs, so a string object is interned by its text and any other
// key raises TypeError.
kt_obj_t interned_key(kt_obj_t key) {
    if (kt_obj_is_qstr(key)) {
        return key;
    }
    if (!kt_obj_is_exact_type(key, &kt_type_str)) {
        kt_raise_TypeError(KT_ERROR_TEXT("keywords must be strings"));
    }
    size_t len;
    const char *text = kt_obj_str_get_data(key, &len);
    return kt_obj_new_qstr(qstr_from_strn(text, len));
}

void push_pair(arg_array_t *a, kt_obj_t key, kt_obj_t value) {
    ensure_room(a, 2);
    a->items[a->len++] = interned_key(key);
    a->items[a->len++] = value;
}

void expand_double_star(arg_array_t *a, kt_obj_t mapping) {
    if (kt_obj_is_exact_type(mapping, &kt_type_dict)) {
        kt_map_t *map = &((kt_obj_dict_t *)KT_OBJ_TO_PTR(mapping))->map;
        for (size_t i = 0; i < map->alloc; ++i) {
            // The table can have unused slots between entries, so the whole allocation is walked.
            if (kt_map_slot_is_filled(map, i)) {
                push_pair(a, map->table[i].key, map->table[i].value);
            }
        }
        return;
    }
    // The first two slots keep the method pair and the third takes the current key, so one lookup
    // serves the whole loop.
    kt_obj_t getitem[3];
    kt_load_method(mapping, KT_QSTR___getitem__, getitem);
    kt_obj_t keys[2];
    kt_load_method(mapping, KT_QSTR_keys, keys);
    kt_obj_t iter = kt_getiter(kt_call_method_n_kw(0, 0, keys), nullptr);
    kt_obj_t key;
    while ((key = kt_iternext(iter)) != KT_OBJ_NULL) {
        getitem[2] = key;
        push_pair(a, key, kt_call_method_n_kw(1, 0, getitem));
    }
}

} // namespace

kt_obj_t kt_call_method_n_kw_var(bool have_self, size_t n_args_n_kw, const kt_obj_t *args) {
    // Each count takes one byte: 0x0203 means 3 positional arguments and 2 keyword pairs.
    size_t n_args = n_args_n_kw & 0xff;
    size_t n_kw = (n_args_n_kw >> 8) & 0xff;
    kt_obj_t fun = args[0];
    const kt_obj_t *pos = args + 1 + (have_self ? 1 : 0);
    const kt_obj_t *pairs = pos + n_args;
    // The word after the last pair is a bitmap in which bit i marks pos[i] as a star argument.
    kt_uint_t star_flags = (kt_uint_t)kt_obj_small_int_value(pairs[2 * n_kw]);

    // Only a starting size, as ensure_room covers any shortfall. For f(a, *t) with three items in
    // t it is 2 + 1 + 3 = 6, of which 4 are used without a self.
    size_t estimate = n_args + 1 + 2 * n_kw;
    for (size_t i = 0; i < n_args; ++i) {
        if (star_flags & (1u << i)) {
            kt_obj_t len = kt_obj_len_maybe(pos[i]);
            if (len != KT_OBJ_NULL) {
                estimate += (size_t)kt_obj_small_int_value(len);
            }
        }
    }
    for (size_t i = 0; i < n_kw; ++i) {
        // A null key marks its value as a double-star mapping.
        if (pairs[2 * i] == KT_OBJ_NULL && kt_obj_is_exact_type(pairs[2 * i + 1], &kt_type_dict)) {
            estimate += 2 * ((kt_obj_dict_t *)KT_OBJ_TO_PTR(pairs[2 * i + 1]))->map.used;
        }
    }

    arg_array_t a = {(kt_obj_t *)kt_pystack_alloc(estimate * sizeof(kt_obj_t)), estimate, 0};
    // A method slot pair with no self (a function found on a module or class) holds null there.
    if (have_self && args[1] != KT_OBJ_NULL) {
        a.items[a.len++] = args[1];
    }
    for (size_t i = 0; i < n_args; ++i) {
        if (star_flags & (1u << i)) {
            expand_star(&a, pos[i]);
        } else {
            push(&a, pos[i]);
        }
    }
    // Must be read between the two loops: everything added afterwards is keyword pairs, two slots
    // each.
    size_t n_pos_total = a.len;
    for (size_t i = 0; i < n_kw; ++i) {
        if (pairs[2 * i] != KT_OBJ_NULL) {
            ensure_room(&a, 2);
            a.items[a.len++] = pairs[2 * i];
            a.items[a.len++] = pairs[2 * i + 1];
        } else {
            expand_double_star(&a, pairs[2 * i + 1]);
        }
    }
    kt_obj_t result = kt_call_function_n_kw(fun, n_pos_total, (a.len - n_pos_total) / 2, a.items);
    // The callee reads its arguments straight from this block, so it is released only after the
    // call.
    kt_pystack_free(a.items);
    return result;
}
