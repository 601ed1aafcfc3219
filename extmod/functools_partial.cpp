// functools.partial: a callable that calls its function with the arguments it was made with
// first and its keywords merged under the call's. A partial of a partial takes over the inner
// one's function and arguments, so calls through it stay one level deep.

#include "extmod/functools.h"

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

struct partial_t {
    kt_obj_base_t base;
    kt_obj_t func;
    kt_obj_t args;           // a tuple
    kt_obj_t keywords;       // a dict, which the program may change
    kt_obj_dict_t *attrs;    // other attributes, or null
};

partial_t *partial_of(kt_obj_t o) {
    return (partial_t *)KT_OBJ_TO_PTR(kt_obj_cast_to_native_base_or_raise(o, &functools_partial_type));
}

kt_obj_t partial_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (n_args == 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("type 'partial' takes at least one argument"));
    }
    kt_obj_t func = args[0];
    if (!kt_obj_is_callable(func)) {
        kt_raise_TypeError(KT_ERROR_TEXT("the first argument must be callable"));
    }
    size_t n_inner = 0;
    kt_obj_t *inner_args = nullptr;
    kt_obj_t keywords = kt_obj_new_dict(n_kw);
    if (kt_obj_is_exact_type(func, &functools_partial_type)) {
        partial_t *inner = (partial_t *)KT_OBJ_TO_PTR(func);
        if (inner->attrs == nullptr || inner->attrs->map.used == 0) {
            kt_obj_tuple_get(inner->args, &n_inner, &inner_args);
            keywords = kt_obj_dict_copy(inner->keywords);
            func = inner->func;
        }
    }
    partial_t *o = kt_obj_malloc(partial_t, type);
    o->func = func;
    o->args = kt_obj_new_tuple(n_inner + n_args - 1, nullptr);
    kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(o->args))->items;
    for (size_t i = 0; i < n_inner; ++i) {
        items[i] = inner_args[i];
    }
    for (size_t i = 1; i < n_args; ++i) {
        items[n_inner + i - 1] = args[i];
    }
    for (size_t i = 0; i < n_kw; ++i) {
        kt_obj_dict_store(keywords, args[n_args + 2 * i], args[n_args + 2 * i + 1]);
    }
    o->keywords = keywords;
    o->attrs = nullptr;
    return KT_OBJ_FROM_PTR(o);
}

// The partial's keywords, each replaced by the call's keyword of the same name, then the call's
// other keywords, as {**keywords, **call_keywords} orders them.
size_t merge_keywords(kt_map_t *own, size_t n_kw, const kt_obj_t *call_kw, kt_obj_t *out) {
    size_t n = 0;
    for (size_t i = 0; i < own->alloc; ++i) {
        if (!kt_map_slot_is_filled(own, i)) {
            continue;
        }
        kt_obj_t key = own->table[i].key, value = own->table[i].value;
        for (size_t k = 0; k < n_kw; ++k) {
            if (call_kw[2 * k] == key || kt_obj_equal(call_kw[2 * k], key)) {
                value = call_kw[2 * k + 1];
            }
        }
        out[n++] = key;
        out[n++] = value;
    }
    for (size_t k = 0; k < n_kw; ++k) {
        if (kt_map_lookup(own, call_kw[2 * k], KT_MAP_LOOKUP) == nullptr) {
            out[n++] = call_kw[2 * k];
            out[n++] = call_kw[2 * k + 1];
        }
    }
    return n / 2;
}

kt_obj_t partial_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    partial_t *self = partial_of(self_in);
    size_t n_own;
    kt_obj_t *own;
    kt_obj_tuple_get(self->args, &n_own, &own);
    kt_map_t *keywords = kt_obj_dict_get_map(self->keywords);
    if (keywords->used == 0) {
        return functools_call(self->func, n_own, own, n_args, args, n_kw, args + n_args);
    }
    kt_obj_t *merged = m_new(kt_obj_t, 2 * (keywords->used + n_kw));
    size_t n_merged = merge_keywords(keywords, n_kw, args + n_args, merged);
    kt_obj_t result = functools_call(self->func, n_own, own, n_args, args, n_merged, merged);
    m_del(kt_obj_t, merged, 2 * (keywords->used + n_kw));
    return result;
}

// functools.partial(func, 1, key='a'): a class derived from partial shows its own name.
void partial_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    partial_t *self = partial_of(self_in);
    const kt_obj_type_t *type = kt_obj_get_type(self_in);
    if (type == &functools_partial_type) {
        kt_printf(print, "functools.partial(");
    } else {
        kt_printf(print, "%q(", (qstr)type->name);
    }
    kt_obj_print_helper(print, self->func, PRINT_REPR);
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(self->args, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        kt_printf(print, ", ");
        kt_obj_print_helper(print, items[i], PRINT_REPR);
    }
    kt_map_t *keywords = kt_obj_dict_get_map(self->keywords);
    for (size_t i = 0; i < keywords->alloc; ++i) {
        if (kt_map_slot_is_filled(keywords, i)) {
            kt_printf(print, ", ");
            kt_obj_print_helper(print, keywords->table[i].key, PRINT_STR);
            kt_printf(print, "=");
            kt_obj_print_helper(print, keywords->table[i].value, PRINT_REPR);
        }
    }
    kt_printf(print, ")");
}

// func, args and keywords read only; any other attribute in the partial's own dict.
void partial_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    partial_t *self = partial_of(self_in);
    kt_obj_t *field = attr == KT_QSTR_func ? &self->func
                      : attr == KT_QSTR_args ? &self->args
                      : attr == KT_QSTR_keywords ? &self->keywords
                                                 : nullptr;
    if (field == nullptr) {
        functools_attr_dict(&self->attrs, attr, dest);
    } else if (dest[0] == KT_OBJ_NULL) {
        dest[0] = *field;
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(functools_partial_type, KT_QSTR_partial, KT_TYPE_FLAG_NONE, make_new, partial_make_new, call,
                         partial_call, print, partial_print, attr, partial_attr);
