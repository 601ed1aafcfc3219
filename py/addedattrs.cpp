// Attribute dicts made on demand for objects without an instance dict.

#include "py/addedattrs.h"

#include "py/objdict.h"
#include "py/runtime.h"

// Reads, stores and deletes attributes in a dict whose pointer the owning object holds, null until
// the first store makes it, so a lookup on an object nothing was added to returns before any map
// is touched.
kt_obj_t kt_added_attr_get(const kt_obj_dict_t *attrs, qstr attr) {
    if (attrs == nullptr) {
        return KT_OBJ_NULL;
    }
    kt_map_elem_t *elem = kt_map_lookup((kt_map_t *)&attrs->map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP);
    return elem == nullptr ? KT_OBJ_NULL : elem->value;
}

static kt_obj_dict_t *dict_made(kt_obj_dict_t **attrs) {
    if (*attrs == nullptr) {
        *attrs = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(1));
    }
    return *attrs;
}

void kt_added_attr_store(kt_obj_dict_t **attrs, const char *type_name, qstr attr, kt_obj_t value) {
    if (value == KT_OBJ_NULL) {
        // The null test comes first, so a delete never makes a dict, and a missing dict gives the
        // same error as a missing name.
        if (*attrs == nullptr ||
            kt_map_lookup(&(*attrs)->map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP_REMOVE_IF_FOUND) == nullptr) {
            kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%s' object has no attribute '%q'"), type_name,
                              attr);
        }
        return;
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(dict_made(attrs)), kt_obj_new_qstr(attr), value);
}
