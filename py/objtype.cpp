// The type of type records (classes made at run time extend it).

#include "py/obj.h"
#include "py/print.h"

namespace {

void type_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_type_t *t = (const kt_obj_type_t *)KT_OBJ_TO_PTR(self);
    kt_printf(print, "<class '%q'>", (qstr)t->name);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_type, KT_QSTR_type, KT_TYPE_FLAG_NONE, print, type_print);
