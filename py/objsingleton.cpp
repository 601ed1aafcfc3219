// Ellipsis and NotImplemented.

#include "py/obj.h"
#include "py/print.h"

namespace {

// Gives Ellipsis and NotImplemented one shared type that prints by name: each constant carries its
// own name as a qstr, and the printer writes that out.
void singleton_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "%q", ((const kt_obj_singleton_t *)KT_OBJ_TO_PTR(self))->name);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_singleton, KT_QSTR_, KT_TYPE_FLAG_NONE, print, singleton_print);

constinit const kt_obj_singleton_t kt_const_ellipsis_obj = {{&kt_type_singleton}, KT_QSTR_Ellipsis};
constinit const kt_obj_singleton_t kt_const_notimplemented_obj = {{&kt_type_singleton}, KT_QSTR_NotImplemented};
