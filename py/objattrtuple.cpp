// Attribute tuples: small records of modules (os.uname() and the like) whose items are also
// reachable by field name. The item after the counted ones points to the field names.

#include "py/objexcept.h"
#include "py/objtuple.h"
#include "py/print.h"

namespace {

const qstr *fields_of(kt_obj_tuple_t *t) { return (const qstr *)KT_OBJ_TO_PTR(t->items[t->len]); }

void attrtuple_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(self);
    kt_obj_attrtuple_print_helper(print, fields_of(t), t);
}

void attrtuple_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    kt_obj_tuple_t *t = (kt_obj_tuple_t *)KT_OBJ_TO_PTR(self);
    const qstr *fields = fields_of(t);
    for (size_t i = 0; i < t->len; ++i) {
        if (fields[i] == attr) {
            dest[0] = t->items[i];
            return;
        }
    }
}

} // namespace

// Compares with plain tuples too, as the record it is.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_attrtuple, KT_QSTR_tuple, KT_TYPE_FLAG_EQ_ANY_TYPE, print, attrtuple_print, unary_op,
                         kt_obj_tuple_unary_op, binary_op, kt_obj_tuple_binary_op, attr, attrtuple_attr, subscr,
                         kt_obj_tuple_subscr, iter, kt_obj_tuple_getiter);

kt_obj_t kt_obj_new_attrtuple(const qstr *fields, size_t n, const kt_obj_t *items) {
    kt_obj_tuple_t *t = kt_obj_malloc_var(kt_obj_tuple_t, kt_obj_t, n + 1, &kt_type_attrtuple);
    t->len = n;
    for (size_t i = 0; i < n; ++i) {
        t->items[i] = items[i];
    }
    t->items[n] = KT_OBJ_FROM_PTR((void *)fields);
    return KT_OBJ_FROM_PTR(t);
}

void kt_obj_attrtuple_print_helper(const kt_print_t *print, const qstr *fields, kt_obj_tuple_t *o) {
    kt_print_str(print, "(");
    for (size_t i = 0; i < o->len; ++i) {
        if (i > 0) {
            kt_print_str(print, ", ");
        }
        kt_printf(print, "%q=", fields[i]);
        kt_obj_print_helper(print, o->items[i], PRINT_REPR);
    }
    kt_print_str(print, ")");
}
