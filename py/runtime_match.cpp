// The checks of the match statement's patterns that need the runtime: what counts as a
// sequence or a mapping, the lookups of a mapping pattern and the attributes of a class
// pattern.

#include "py/runtime_match.h"

#include "py/objarray.h"
#include "py/objdeque.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objrange.h"
#include "py/objset.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

bool derives_from(kt_obj_t o, const kt_obj_type_t *type) {
    return kt_obj_type_is_subclass_fast(kt_obj_get_type(o), type);
}

// The keys of a mapping pattern must differ: the same key twice is the program's mistake.
void check_distinct(const kt_obj_t *keys, size_t n) {
    for (size_t i = 1; i < n; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (kt_obj_equal(keys[i], keys[j])) {
                kt_raise_msg_varg(&kt_type_ValueError, KT_ERROR_TEXT("mapping pattern checks duplicate key (%R)"),
                                  keys[i]);
            }
        }
    }
}

// The built-in classes whose instances a class pattern's one positional sub-pattern matches
// whole, as CPython has them.
bool matches_itself(kt_obj_t cls) {
    static const kt_obj_type_t *const types[] = {&kt_type_bool, &kt_type_bytearray, &kt_type_bytes, &kt_type_dict,
                                                 &kt_type_float, &kt_type_frozenset, &kt_type_int, &kt_type_list,
                                                 &kt_type_set, &kt_type_str, &kt_type_tuple};
    for (const kt_obj_type_t *t : types) {
        if (cls == KT_OBJ_FROM_PTR(t)) {
            return true;
        }
    }
    return false;
}

const char *class_name(kt_obj_t cls) { return qstr_str(((const kt_obj_type_t *)KT_OBJ_TO_PTR(cls))->name); }

// getattr without raising AttributeError: null when the object has no such attribute.
kt_obj_t attr_or_null(kt_obj_t obj, qstr name) {
    kt_obj_t dest[2];
    kt_load_method_protected(obj, name, dest, false);
    if (dest[0] == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    return dest[1] == KT_OBJ_NULL ? dest[0] : kt_obj_new_bound_meth(dest[0], dest[1]);
}

} // namespace

kt_obj_t kt_match_sequence_len(kt_obj_t subject) {
    // Text and bytes are sequences that patterns leave alone.
    if (kt_obj_is_str_or_bytes(subject) || derives_from(subject, &kt_type_str) || derives_from(subject, &kt_type_bytes) ||
        derives_from(subject, &kt_type_bytearray)) {
        return kt_obj_new_small_int(-1);
    }
    static const kt_obj_type_t *const sequences[] = {&kt_type_list, &kt_type_tuple, &kt_type_range, &kt_type_deque,
                                                     &kt_type_array, &kt_type_memoryview};
    for (const kt_obj_type_t *t : sequences) {
        if (derives_from(subject, t)) {
            return kt_obj_len(subject);
        }
    }
    return kt_obj_new_small_int(-1);
}

bool kt_match_is_mapping(kt_obj_t subject) { return derives_from(subject, &kt_type_dict); }

kt_obj_t kt_match_keys(kt_obj_t subject, kt_obj_t keys) {
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(keys, &n, &items);
    check_distinct(items, n);
    kt_obj_t values = kt_obj_new_tuple(n, nullptr);
    kt_obj_t *out;
    kt_obj_tuple_get(values, &n, &out);
    kt_map_t *map = &kt_obj_dict_self(subject)->map;
    for (size_t i = 0; i < n; ++i) {
        kt_map_elem_t *e = kt_map_lookup(map, items[i], KT_MAP_LOOKUP);
        if (e == nullptr) {
            return kt_const_none;
        }
        out[i] = e->value;
    }
    return values;
}

kt_obj_t kt_match_mapping_rest(kt_obj_t subject, kt_obj_t keys) {
    // A plain dict of the other items, in the subject's order.
    kt_obj_dict_t *source = kt_obj_dict_self(subject);
    kt_obj_t rest = kt_obj_new_dict(0);
    size_t cur = 0;
    for (kt_map_elem_t *e; (e = kt_dict_iter_next(source, &cur)) != nullptr;) {
        kt_obj_dict_store(rest, e->key, e->value);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(keys, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        kt_map_lookup(kt_obj_dict_get_map(rest), items[i], KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    }
    return rest;
}

kt_obj_t kt_match_class(kt_obj_t subject, kt_obj_t pattern) {
    kt_obj_t *info;
    kt_obj_get_array_fixed_n(pattern, 3, &info);
    kt_obj_t cls = info[0];
    size_t n_pos = (size_t)kt_obj_small_int_value(info[1]);
    size_t n_kw;
    kt_obj_t *kw_names;
    kt_obj_tuple_get(info[2], &n_kw, &kw_names);
    if (!kt_obj_is_type(cls)) {
        kt_raise_TypeError(KT_ERROR_TEXT("called match pattern must be a class"));
    }
    if (!kt_obj_is_subclass(KT_OBJ_FROM_PTR(kt_obj_get_type(subject)), cls)) {
        return kt_const_none;
    }
    kt_obj_t attrs = kt_obj_new_tuple(n_pos + n_kw, nullptr);
    kt_obj_t *out;
    size_t n_out;
    kt_obj_tuple_get(attrs, &n_out, &out);
    kt_obj_t match_args = n_pos == 0 ? KT_OBJ_NULL : attr_or_null(cls, KT_QSTR___match_args__);
    if (n_pos > 0 && match_args == KT_OBJ_NULL && matches_itself(cls)) {
        if (n_pos > 1) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("%s() accepts 1 positional sub-pattern (%d given)"), class_name(cls),
                                    (int)n_pos);
        }
        out[0] = subject;
    } else if (n_pos > 0) {
        size_t n_args = 0;
        kt_obj_t *arg_names = nullptr;
        if (match_args != KT_OBJ_NULL) {
            if (!kt_obj_is_exact_type(match_args, &kt_type_tuple)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("%s.__match_args__ must be a tuple (got %s)"), class_name(cls),
                                        kt_obj_get_type_str(match_args));
            }
            kt_obj_tuple_get(match_args, &n_args, &arg_names);
        }
        if (n_pos > n_args) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("%s() accepts %d positional sub-pattern%s (%d given)"),
                                    class_name(cls), (int)n_args, n_args == 1 ? "" : "s", (int)n_pos);
        }
        for (size_t i = 0; i < n_pos; ++i) {
            if (!kt_obj_is_str(arg_names[i])) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("__match_args__ elements must be strings (got %s)"),
                                        kt_obj_get_type_str(arg_names[i]));
            }
            for (size_t k = 0; k < n_kw; ++k) {
                if (kt_obj_equal(arg_names[i], kw_names[k])) {
                    kt_raise_TypeError_varg(KT_ERROR_TEXT("%s() got multiple sub-patterns for attribute %R"),
                                            class_name(cls), arg_names[i]);
                }
            }
            out[i] = attr_or_null(subject, kt_obj_str_get_qstr(arg_names[i]));
            if (out[i] == KT_OBJ_NULL) {
                return kt_const_none;
            }
        }
    }
    for (size_t k = 0; k < n_kw; ++k) {
        out[n_pos + k] = attr_or_null(subject, kt_obj_str_get_qstr(kw_names[k]));
        if (out[n_pos + k] == KT_OBJ_NULL) {
            return kt_const_none;
        }
    }
    return attrs;
}
