// object: the root of every class, with the methods a class reaches through super() or by
// name (__init__, __new__, __setattr__, __delattr__).

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtype.h"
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

KT_NORETURN void raise_not_user_type() { kt_raise_TypeError(KT_ERROR_TEXT("arg must be user-type")); }

kt_obj_instance_t *user_instance(kt_obj_t self) {
    if (!kt_obj_is_obj(self) || !kt_obj_is_instance_type(kt_obj_get_type(self))) {
        raise_not_user_type();
    }
    return (kt_obj_instance_t *)KT_OBJ_TO_PTR(self);
}

kt_obj_t name_key(kt_obj_t name) {
    if (!kt_obj_is_qstr(name) && !kt_obj_is_exact_type(name, &kt_type_str)) {
        kt_raise_TypeError(nullptr);
    }
    return name;
}

kt_obj_t object___init__(kt_obj_t self) {
    (void)self;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(object___init___obj, object___init__);

kt_obj_t object___new__(kt_obj_t cls) {
    if (!kt_obj_is_type(cls) || !kt_obj_is_instance_type((const kt_obj_type_t *)KT_OBJ_TO_PTR(cls))) {
        raise_not_user_type();
    }
    return KT_OBJ_FROM_PTR(kt_obj_new_instance((const kt_obj_type_t *)KT_OBJ_TO_PTR(cls), nullptr));
}
KT_DEFINE_CONST_FUN_OBJ_1(object___new___fun_obj, object___new__);
KT_CONSTINIT const kt_obj_static_class_method_t object___new___obj = {{&kt_type_staticmethod},
                                                                   KT_ROM_PTR(&object___new___fun_obj)};

kt_obj_t object___setattr__(kt_obj_t self, kt_obj_t name, kt_obj_t value) {
    kt_obj_instance_t *o = user_instance(self);
    kt_obj_instance_member_slot(o, name_key(name))->value = value;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(object___setattr___obj, object___setattr__);

kt_obj_t object___delattr__(kt_obj_t self, kt_obj_t name) {
    kt_obj_instance_t *o = user_instance(self);
    kt_map_elem_t *e = kt_map_lookup(&o->members, name_key(name), KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    if (e == nullptr) {
        kt_raise_AttributeError(KT_ERROR_TEXT("no such attribute"));
    }
    e->value = KT_OBJ_NULL;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(object___delattr___obj, object___delattr__);

KT_CONSTINIT const kt_rom_map_elem_t object_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___init__), KT_ROM_PTR(&object___init___obj)},
    {KT_ROM_QSTR(KT_QSTR___new__), KT_ROM_PTR(&object___new___obj)},
    {KT_ROM_QSTR(KT_QSTR___setattr__), KT_ROM_PTR(&object___setattr___obj)},
    {KT_ROM_QSTR(KT_QSTR___delattr__), KT_ROM_PTR(&object___delattr___obj)},
};
KT_DEFINE_CONST_DICT(object_locals_dict, object_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_object, KT_QSTR_object, KT_TYPE_FLAG_NONE, make_new, object_make_new, print,
                         object_print, locals_dict, &object_locals_dict);
