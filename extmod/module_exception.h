// Exception classes that belong to one module (zlib.error, struct.error, binascii.Error ...):
// read-only type records that behave like the built-in exception classes.
#pragma once

#include "py/objexcept.h"

#define KT_DEFINE_MODULE_EXCEPTION(type_name, name_qstr, base_type)                                            \
    KT_DEFINE_CONST_OBJ_TYPE(type_name, name_qstr, KT_TYPE_FLAG_NONE, make_new, kt_obj_exception_make_new, print, \
                             kt_obj_exception_print, attr, kt_obj_exception_attr, parent, &(base_type))
