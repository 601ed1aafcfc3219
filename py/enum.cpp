// Enumeration members: printing, lookup by value, and argument conversion.

#include "py/enum.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/print.h"

void kt_enum_print_member(const kt_print_t *print, kt_obj_t self, qstr module_name, qstr class_name) {
    const kt_enum_member_t *member = (const kt_enum_member_t *)KT_OBJ_TO_PTR(self);
    kt_printf(print, "%q.%q.%q", module_name, class_name, (qstr)member->name);
}

kt_obj_t kt_enum_find_member(const kt_obj_type_t *enum_type, int value) {
    const kt_map_t *table = &KT_OBJ_TYPE_GET_SLOT(enum_type, locals_dict)->map;
    for (size_t i = 0; i < table->alloc; ++i) {
        kt_obj_t candidate = table->table[i].value;
        if (kt_obj_is_exact_type(candidate, enum_type) &&
            ((const kt_enum_member_t *)KT_OBJ_TO_PTR(candidate))->value == value) {
            return candidate;
        }
    }
    return kt_const_none;
}

int kt_enum_get_value(kt_obj_t obj, const kt_obj_type_t *enum_type, qstr arg_name) {
    kt_arg_validate_type(obj, enum_type, arg_name);
    return ((const kt_enum_member_t *)KT_OBJ_TO_PTR(obj))->value;
}
