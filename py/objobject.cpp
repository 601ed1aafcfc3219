// object: the root of every class. Its methods (__init__, __new__, __setattr__, __delattr__)
// join its locals dict together with the built-in function objects.

#include "py/obj.h"
#include "py/objexcept.h"
#include "py/print.h"

namespace {

kt_obj_t object_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)args;
    if (n_args != 0 || n_kw != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("object() takes no arguments"));
    }
    kt_obj_base_t *o = kt_obj_malloc(kt_obj_base_t, type);
    return KT_OBJ_FROM_PTR(o);
}

void object_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<%q object at %p>", (qstr)kt_obj_get_type(self)->name, KT_OBJ_TO_PTR(self));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_object, KT_QSTR_object, KT_TYPE_FLAG_NONE, make_new, object_make_new, print,
                         object_print);
