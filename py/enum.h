// Enumeration members of the product modules (Direction.OUTPUT, Colorspace.RGB565): read-only
// objects holding their class, a signed 16-bit value and a name. Each enumeration class lists
// its members in its constant table; a class declares itself with
//
//   KT_DEFINE_ENUM_PRINT(direction_print, KT_QSTR_digitalio, KT_QSTR_Direction);
//   KT_DEFINE_CONST_OBJ_TYPE(digitalio_direction_type, KT_QSTR_Direction, KT_TYPE_FLAG_NONE,
//                            print, direction_print, locals_dict, &direction_locals_dict);
//
// and its members with KT_ENUM_MEMBER(digitalio_direction_type, 1, KT_QSTR_OUTPUT).
#pragma once

#include "py/obj.h"

struct kt_enum_member_t {
    kt_obj_base_t base;
    int16_t value;
    uint16_t name; // qstr
};

#define KT_ENUM_MEMBER(enum_type, member_value, name_qstr) {{&(enum_type)}, (int16_t)(member_value), (uint16_t)(name_qstr)}

// "module.Class.MEMBER", with the names given (a class may print under another name than the
// one a module exports it by).
void kt_enum_print_member(const kt_print_t *print, kt_obj_t self, qstr module_name, qstr class_name);
#define KT_DEFINE_ENUM_PRINT(fun_name, module_qstr, class_qstr)                              \
    void fun_name(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {            \
        (void)kind;                                                                          \
        kt_enum_print_member(print, self, (module_qstr), (class_qstr));                     \
    }

// The first member of the class's constant table with this value, or None.
kt_obj_t kt_enum_find_member(const kt_obj_type_t *enum_type, int value);
// The value of a member of enum_type; TypeError naming arg_name for anything else.
int kt_enum_get_value(kt_obj_t obj, const kt_obj_type_t *enum_type, qstr arg_name);
