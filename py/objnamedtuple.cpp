// collections.namedtuple: tuple types whose items are also fields by name.

#include "py/objnamedtuple.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

const kt_obj_namedtuple_type_t *nt_type(kt_obj_t o) {
    return (const kt_obj_namedtuple_type_t *)kt_obj_get_type(o);
}

// The index of the field named attr, or -1.
kt_int_t field_index(const kt_obj_namedtuple_type_t *type, qstr attr) {
    for (size_t i = 0; i < type->n_fields; ++i) {
        if (type->fields[i] == attr) {
            return (kt_int_t)i;
        }
    }
    return -1;
}

void namedtuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "%q", (qstr)kt_obj_get_type(self)->name);
    kt_obj_attrtuple_print_helper(print, nt_type(self)->fields, (kt_obj_tuple_t *)KT_OBJ_TO_PTR(self));
}

void namedtuple_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // fields are read-only
    }
    kt_int_t i = field_index(nt_type(self), attr);
    if (i >= 0) {
        dest[0] = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(self))->items[i];
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the tuple methods
    }
}

kt_obj_t namedtuple_make_new(const kt_obj_type_t *type_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_namedtuple_type_t *type = (const kt_obj_namedtuple_type_t *)type_in;
    size_t n = type->n_fields;
    if (n_args + n_kw != n) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("function takes %d positional arguments but %d were given"), (int)n,
                                (int)(n_args + n_kw));
    }
    kt_obj_tuple_t *t = kt_obj_malloc_var(kt_obj_tuple_t, kt_obj_t, n, type_in);
    t->len = n;
    for (size_t i = 0; i < n_args; ++i) {
        t->items[i] = args[i];
    }
    for (size_t k = 0; k < n_kw; ++k) {
        kt_obj_t key = args[n_args + 2 * k];
        kt_int_t i = kt_obj_is_qstr(key) ? field_index(type, kt_obj_qstr_value(key)) : -1;
        if (i < 0) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("unexpected keyword argument '%q'"),
                                    kt_obj_is_qstr(key) ? kt_obj_qstr_value(key) : (qstr)KT_QSTR_);
        }
        if (t->items[i] != KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("function got multiple values for argument '%q'"),
                                    kt_obj_qstr_value(key));
        }
        t->items[i] = args[n_args + 2 * k + 1];
    }
    return KT_OBJ_FROM_PTR(t);
}

qstr field_name(kt_obj_t o) {
    if (kt_obj_is_qstr(o)) {
        return kt_obj_qstr_value(o);
    }
    size_t len;
    const char *text = kt_obj_str_get_data(o, &len);
    return qstr_from_strn(text, len);
}

// The field names of a string: words separated by spaces or commas.
kt_obj_t split_field_names(kt_obj_t text_in) {
    size_t len;
    const char *text = kt_obj_str_get_data(text_in, &len);
    kt_obj_t names = kt_obj_new_list(0, nullptr);
    size_t i = 0;
    while (i < len) {
        while (i < len && (text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        size_t start = i;
        while (i < len && !(text[i] == ' ' || text[i] == ',' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        if (i > start) {
            kt_obj_list_append(names, kt_obj_new_qstr(qstr_from_strn(text + start, i - start)));
        }
    }
    return names;
}

kt_obj_t namedtuple(kt_obj_t name, kt_obj_t fields) {
    if (kt_obj_is_qstr(fields) || kt_obj_is_exact_type(fields, &kt_type_str)) {
        fields = split_field_names(fields);
    } else if (!kt_obj_is_exact_type(fields, &kt_type_list) && !kt_obj_is_exact_type(fields, &kt_type_tuple)) {
        fields = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_list), fields);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_get_array(fields, &n, &items);
    return kt_obj_new_namedtuple_type(field_name(name), n, items);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_2(kt_collections_namedtuple_obj, namedtuple);

kt_obj_namedtuple_type_t *kt_obj_new_namedtuple_base(size_t n_fields, const kt_obj_t *fields) {
    kt_obj_namedtuple_type_t *t = (kt_obj_namedtuple_type_t *)m_malloc(
        m_size_add(sizeof(kt_obj_namedtuple_type_t), m_size_mul(n_fields, sizeof(qstr))));
    t->n_fields = n_fields;
    for (size_t i = 0; i < n_fields; ++i) {
        t->fields[i] = field_name(fields[i]);
    }
    return t;
}

kt_obj_t kt_obj_new_namedtuple_type(qstr name, size_t n_fields, const kt_obj_t *fields) {
    kt_obj_namedtuple_type_t *nt = kt_obj_new_namedtuple_base(n_fields, fields);
    kt_obj_full_type_t *t = &nt->base;
    t->base.type = &kt_type_type;
    t->flags = KT_TYPE_FLAG_EQ_ANY_TYPE;
    t->name = (uint16_t)name;
    kt_obj_full_type_set_slot(t, KT_SLOT_make_new, {.make_new = namedtuple_make_new});
    kt_obj_full_type_set_slot(t, KT_SLOT_print, {.print = namedtuple_print});
    kt_obj_full_type_set_slot(t, KT_SLOT_unary_op, {.unary_op = kt_obj_tuple_unary_op});
    kt_obj_full_type_set_slot(t, KT_SLOT_binary_op, {.binary_op = kt_obj_tuple_binary_op});
    kt_obj_full_type_set_slot(t, KT_SLOT_attr, {.attr = namedtuple_attr});
    kt_obj_full_type_set_slot(t, KT_SLOT_subscr, {.subscr = kt_obj_tuple_subscr});
    kt_obj_full_type_set_slot(t, KT_SLOT_iter, {.iter = kt_obj_tuple_getiter});
    kt_obj_full_type_set_slot(t, KT_SLOT_parent, {.parent = &kt_type_tuple});
    kt_obj_full_type_set_slot(t, KT_SLOT_locals_dict, {.locals_dict = &kt_tuple_locals_dict});
    return KT_OBJ_FROM_PTR(t);
}
