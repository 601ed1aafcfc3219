// NoneType.

#include "py/obj.h"
#include "py/print.h"

namespace {

// Prints the None value, as null for JSON and as None for every other print kind.
void none_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)self;
    kt_print_str(print, kind == PRINT_JSON ? "null" : "None");
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_NoneType, KT_QSTR_NoneType, KT_TYPE_FLAG_JSON, print, none_print);
