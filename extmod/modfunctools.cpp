// The _functools module: reduce, cmp_to_key with its key wrapper class, the attribute dict and
// call helper the partial and cache wrapper share, and the module table.

#include "extmod/functools.h"

#include <algorithm>

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/runtime.h"

// Provides reduce, comparison keys and two helpers for callable objects, and binds them into a
// module table. This first helper serves attributes from a dict that is created on demand. It
// follows the runtime's attribute protocol: a null dest[0] asks for a load, otherwise dest[1]
// holds the value to store, or null to delete, and clearing dest[0] reports success. The second
// helper joins two argument lists and keyword pairs into one call. For keys, cmp_to_key makes a
// wrapper without an object, calling that makes keys, and comparing two keys runs the user's
// function.
void functools_attr_dict(kt_obj_dict_t **dict, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        // Only a request for __dict__ itself creates the dict on a load; looking up an ordinary
        // name leaves it null. The caller gets the live dict, so changes made through it show up
        // as attributes.
        if (attr == KT_QSTR___dict__ && *dict == nullptr) {
            *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(0));
        }
        if (attr == KT_QSTR___dict__) {
            dest[0] = KT_OBJ_FROM_PTR(*dict);
            return;
        }
        kt_obj_t value = *dict == nullptr ? KT_OBJ_NULL : kt_obj_dict_get(KT_OBJ_FROM_PTR(*dict), kt_obj_new_qstr(attr));
        if (value != KT_OBJ_NULL) {
            dest[0] = value;
        } else {
            dest[1] = KT_OBJ_SENTINEL; // not here: the methods next
        }
        return;
    }
    kt_obj_t value = dest[1];
    if (attr == KT_QSTR___dict__) {
        // The pointer is stored as a kt_obj_dict_t and its map is used directly later, so only an
        // exact dict will do. The object shares the dict it is given and does not copy it.
        if (value != KT_OBJ_NULL && kt_obj_is_exact_type(value, &kt_type_dict)) {
            *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(value);
            dest[0] = KT_OBJ_NULL;
        } else if (value != KT_OBJ_NULL) {
            kt_raise_TypeError(KT_ERROR_TEXT("__dict__ must be set to a dictionary"));
        }
        // Deleting __dict__ also ends here, with dest[0] untouched, so it is reported as not done.
        return;
    }
    if (*dict == nullptr) {
        if (value == KT_OBJ_NULL) {
            return; // nothing to delete: AttributeError
        }
        *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
    }
    kt_map_t *map = &(*dict)->map;
    if (value == KT_OBJ_NULL) {
        // Removing a name that is not there leaves dest[0] set, the same failure signal as having
        // no dict.
        if (kt_map_lookup(map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP_REMOVE_IF_FOUND) != nullptr) {
            dest[0] = KT_OBJ_NULL;
        }
        return;
    }
    // The lookup returns the slot whether the name was found or added, so one line covers both new
    // and replaced attributes.
    kt_map_lookup(map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    dest[0] = KT_OBJ_NULL;
}

kt_obj_t functools_call(kt_obj_t fun, size_t n_first, const kt_obj_t *first, size_t n_second, const kt_obj_t *second,
                        size_t n_kw, const kt_obj_t *kw_pairs) {
    // A keyword argument takes two words, its name and its value.
    size_t n_words = n_first + n_second + 2 * n_kw;
    // The extra word keeps the request above zero bytes when there are no arguments.
    kt_obj_t *all = (kt_obj_t *)kt_pystack_alloc((n_words + 1) * sizeof(kt_obj_t));
    // The callee expects all positional arguments first and then the keyword pairs. With first =
    // [1], second = [2] and one pair k=3, the array is 1, 2, k, 3, with two positional arguments
    // and one keyword.
    std::copy_n(first, n_first, all);
    std::copy_n(second, n_second, all + n_first);
    std::copy_n(kw_pairs, 2 * n_kw, all + n_first + n_second);
    kt_obj_t result = kt_call_function_n_kw(fun, n_first + n_second, n_kw, all);
    kt_pystack_free(all);
    return result;
}

namespace {

// ---- reduce ----

kt_obj_t functools_reduce(size_t n_args, const kt_obj_t *args) {
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(args[1], &buf);
    // Without an initial value the first item becomes the total, so a one-item iterable returns
    // that item and the function is never called. A null here means the iterator was already
    // exhausted.
    kt_obj_t total = n_args > 2 ? args[2] : kt_iternext(iter);
    if (total == KT_OBJ_NULL) {
        kt_raise_TypeError(KT_ERROR_TEXT("reduce() of empty iterable with no initial value"));
    }
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        // The running total is the left operand: subtracting over 10, 3, 2 gives (10 - 3) - 2 = 5.
        total = kt_call_function_2(args[0], total, item);
    }
    return total;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(functools_reduce_obj, 2, 3, functools_reduce);

// ---- cmp_to_key ----

// What cmp_to_key(mycmp) gives is a wrapper without an object; called with one, it makes the
// key for it, which compares by mycmp.
struct keywrapper_t {
    kt_obj_base_t base;
    kt_obj_t cmp;
    kt_obj_t object; // null in the maker
};

} // namespace

// Declared ahead because new_keywrapper needs the type's address, while the type's definition
// needs the handlers that follow.
extern const kt_obj_type_t functools_keywrapper_type;

namespace {

kt_obj_t new_keywrapper(kt_obj_t cmp, kt_obj_t object) {
    keywrapper_t *o = kt_obj_malloc(keywrapper_t, &functools_keywrapper_type);
    o->cmp = cmp;
    o->object = object;
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t functools_cmp_to_key(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_mycmp, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[1];
    kt_arg_parse_all(n_args, args, kw, 1, allowed, vals);
    return new_keywrapper(vals[0].u_obj, KT_OBJ_NULL);
}
KT_DEFINE_CONST_FUN_OBJ_KW(functools_cmp_to_key_obj, 0, functools_cmp_to_key);

// Only the comparison function is taken from self, so calling a finished key also works and makes
// another key with the same function.
kt_obj_t keywrapper_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[1];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 1, allowed, vals);
    return new_keywrapper(((keywrapper_t *)KT_OBJ_TO_PTR(self_in))->cmp, vals[0].u_obj);
}

// Relies on the comparison operators coming first in kt_binary_op_t, with NOT_EQUAL the last of
// them.
bool is_comparison(kt_binary_op_t op) { return op <= KT_BINARY_OP_NOT_EQUAL; }

// mycmp(a, b) compared with 0 by the same operator.
kt_obj_t keywrapper_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if (!is_comparison(op)) {
        return KT_OBJ_NULL;
    }
    // The right operand is cast just below, so its type must be checked first.
    if (!kt_obj_is_exact_type(rhs, &functools_keywrapper_type)) {
        kt_raise_TypeError(KT_ERROR_TEXT("other argument must be K instance"));
    }
    keywrapper_t *a = (keywrapper_t *)KT_OBJ_TO_PTR(lhs), *b = (keywrapper_t *)KT_OBJ_TO_PTR(rhs);
    if (a->object == KT_OBJ_NULL || b->object == KT_OBJ_NULL) {
        kt_raise_AttributeError(KT_ERROR_TEXT("object"));
    }
    // The left key's function decides, even if the right key was made with another one.
    kt_obj_t r = kt_call_function_2(a->cmp, a->object, b->object);
    // If mycmp gives -1, then a < b becomes -1 < 0, which is true, and a == b becomes -1 == 0,
    // which is false. The result may be any object that can be compared with 0.
    return kt_binary_op(op, r, kt_obj_new_small_int(0));
}

kt_obj_t keywrapper_unary_op(kt_unary_op_t op, kt_obj_t self) {
    // Keys are equal whenever mycmp gives 0, and no hash computed here could be sure to agree with
    // that.
    if (op == KT_UNARY_OP_HASH) {
        kt_raise_TypeError(KT_ERROR_TEXT("unhashable type: 'functools.KeyWrapper'"));
    }
    return KT_OBJ_NULL;
}

// The wrapped object is the attribute obj.
void keywrapper_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    keywrapper_t *self = (keywrapper_t *)KT_OBJ_TO_PTR(self_in);
    if (attr != KT_QSTR_obj) {
        // A load gets the sentinel, which sends the lookup on; a store or delete keeps dest as it
        // was and so is refused.
        dest[1] = dest[0] == KT_OBJ_NULL ? KT_OBJ_SENTINEL : dest[1];
        return;
    }
    if (dest[0] == KT_OBJ_NULL) {
        // In a maker the object is null, so the load finds nothing and the attribute counts as
        // missing.
        dest[0] = self->object;
    } else if (dest[1] != KT_OBJ_NULL) {
        // Storing obj on a maker gives it an object and so turns it into a key. A delete matches
        // neither branch and leaves dest[0] set, which refuses it.
        self->object = dest[1];
        dest[0] = KT_OBJ_NULL;
    }
}

void keywrapper_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_printf(print, "<functools.KeyWrapper object at %p>", KT_OBJ_TO_PTR(self));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(functools_keywrapper_type, KT_QSTR_KeyWrapper, KT_TYPE_FLAG_NONE, call, keywrapper_call,
                         print, keywrapper_print, unary_op, keywrapper_unary_op, binary_op, keywrapper_binary_op,
                         attr, keywrapper_attr);

namespace {

KT_CONSTINIT const kt_rom_map_elem_t functools_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR__functools)},
    {KT_ROM_QSTR(KT_QSTR_cmp_to_key), KT_ROM_PTR(&functools_cmp_to_key_obj)},
    {KT_ROM_QSTR(KT_QSTR_partial), KT_ROM_PTR(&functools_partial_type)},
    {KT_ROM_QSTR(KT_QSTR_reduce), KT_ROM_PTR(&functools_reduce_obj)},
    {KT_ROM_QSTR(KT_QSTR__lru_cache_wrapper), KT_ROM_PTR(&functools_lru_cache_wrapper_type)},
};
KT_DEFINE_CONST_DICT(functools_module_globals, functools_module_globals_table);

} // namespace

// Found through the generated module table.
extern const kt_obj_module_t functools_module;
KT_DEFINE_CONST_MODULE(functools_module, functools_module_globals);
KT_REGISTER_MODULE(KT_QSTR__functools, functools_module);
