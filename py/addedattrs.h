// Attributes a program adds to objects that have no instance dict of their own (functions,
// exceptions): a dict made on the first store.
#pragma once

#include "py/obj.h"

struct kt_obj_dict_t;

// The attribute, or KT_OBJ_NULL when the object has none of that name.
kt_obj_t kt_added_attr_get(const kt_obj_dict_t *attrs, qstr attr);
// Stores value (KT_OBJ_NULL deletes, raising AttributeError for a missing name), making the
// dict when needed; type_name words the error.
void kt_added_attr_store(kt_obj_dict_t **attrs, const char *type_name, qstr attr, kt_obj_t value);
