// Lists (provisional core: construction, append, length, indexing, printing).

#include "py/objlist.h"

#include <cstring>

#include "py/misc.h"
#include "py/objtuple.h"
#include "py/print.h"

namespace {

kt_obj_list_t *list_obj(kt_obj_t o) { return (kt_obj_list_t *)KT_OBJ_TO_PTR(o); }

void list_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_obj_list_t *l = list_obj(self);
    kt_obj_print_sequence(print, "[", "]", l->len, l->items, kind == PRINT_JSON ? kind : PRINT_REPR);
}

kt_obj_t list_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_list_t *l = list_obj(self);
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(l->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)l->len);
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t list_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_obj_list_t *l = list_obj(self);
    if (value == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    size_t i = kt_get_index(&kt_type_list, l->len, index, false);
    if (value == KT_OBJ_SENTINEL) {
        return l->items[i];
    }
    l->items[i] = value;
    return kt_const_none;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_list, KT_QSTR_list, KT_TYPE_FLAG_JSON, print, list_print, unary_op, list_unary_op,
                         subscr, list_subscr);

void kt_obj_list_init(kt_obj_list_t *list, size_t n) {
    list->base.type = &kt_type_list;
    list->alloc = n < 4 ? 4 : n;
    list->len = n;
    list->items = m_new(kt_obj_t, list->alloc);
}

kt_obj_t kt_obj_new_list(size_t n, const kt_obj_t *items) {
    kt_obj_list_t *l = kt_obj_malloc(kt_obj_list_t, &kt_type_list);
    kt_obj_list_init(l, n);
    if (items != nullptr) {
        std::memcpy(l->items, items, n * sizeof(kt_obj_t));
    }
    return KT_OBJ_FROM_PTR(l);
}

kt_obj_t kt_obj_list_append(kt_obj_t self, kt_obj_t item) {
    kt_obj_list_t *l = list_obj(self);
    if (l->len >= l->alloc) {
        l->items = m_renew(kt_obj_t, l->items, l->alloc, l->alloc * 2);
        l->alloc *= 2;
    }
    l->items[l->len++] = item;
    return kt_const_none;
}
