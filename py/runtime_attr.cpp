// Attribute loading with the two-slot method protocol, member conversion and attribute storing.

#include "py/builtins.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/runtime.h"


namespace {

bool is_type_object(kt_obj_t o) { return kt_obj_is_type(o); }

const kt_obj_type_t *parent_of(const kt_obj_type_t *t) {
    if (!KT_OBJ_TYPE_HAS_SLOT(t, parent)) {
        return nullptr;
    }
    const kt_obj_type_t *p = (const kt_obj_type_t *)KT_OBJ_TYPE_GET_SLOT(t, parent);
    // A tuple of bases: follow the first one.
    return kt_obj_is_type(KT_OBJ_FROM_PTR(p)) ? p : nullptr;
}

kt_obj_dict_t *locals_of(const kt_obj_type_t *type) {
    return KT_OBJ_TYPE_HAS_SLOT(type, locals_dict) ? KT_OBJ_TYPE_GET_SLOT(type, locals_dict) : nullptr;
}

// Finds attr in the method table of type; true when found (dest filled).
bool lookup_in_locals(kt_obj_t obj, const kt_obj_type_t *type, qstr attr, kt_obj_t *dest) {
    kt_obj_dict_t *locals = locals_of(type);
    if (locals == nullptr) {
        return false;
    }
    kt_map_elem_t *e = kt_map_lookup(&locals->map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP);
    if (e == nullptr) {
        return false;
    }
    // Properties count only in classes that declare special accessors.
    if (kt_obj_is_exact_type(e->value, &kt_type_property) && !(type->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS)) {
        return false;
    }
    kt_convert_member_lookup(obj, type, e->value, dest);
    return true;
}

// Where an attribute not in its type's table comes from: a class's bases when the class has no
// attribute slot of its own, a native object's operations as methods and what every object has.
// Out of line, so the common lookups stay short.
KT_NOINLINE void load_method_elsewhere(kt_obj_t obj, const kt_obj_type_t *type, qstr attr, kt_obj_t *dest) {
    if (is_type_object(obj)) {
        for (const kt_obj_type_t *t = (const kt_obj_type_t *)KT_OBJ_TO_PTR(obj); t != nullptr; t = parent_of(t)) {
            if (lookup_in_locals(KT_OBJ_NULL, t, attr, dest)) {
                return;
            }
        }
        return;
    }
    if (!kt_obj_is_instance_type(type)) {
        kt_obj_special_method_of(obj, attr, dest);
    }
}

} // namespace

// Writes dest[1] only when there is something to bind, so callers must clear both slots first. A
// null obj means the member was reached through a class rather than an instance.
void kt_convert_member_lookup(kt_obj_t obj, const kt_obj_type_t *type, kt_obj_t member, kt_obj_t *dest) {
    if (!kt_obj_is_obj(member)) {
        dest[0] = member;
        return;
    }
    const kt_obj_type_t *mt = kt_obj_get_type(member);
    if (mt->flags & KT_TYPE_FLAG_METHOD_BINDS) {
        if ((mt->flags & KT_TYPE_FLAG_NATIVE_FUN) && (type->flags & KT_TYPE_FLAG_USER_CLASS)) {
            dest[0] = member; // native functions stored in a user class stay unbound
        } else if ((mt->flags & KT_TYPE_FLAG_NATIVE_FUN) && obj == KT_OBJ_NULL && type != &kt_type_object) {
            // A native method taken from its class: check the type of the self it gets.
            dest[0] = kt_obj_new_checked_fun(type, member);
        } else {
            // With a null obj this leaves a plain function unbound, and the caller then passes
            // self explicitly.
            dest[0] = member;
            dest[1] = obj;
        }
        return;
    }
    if (mt == &kt_type_staticmethod || mt == &kt_type_classmethod) {
        dest[0] = ((const kt_obj_static_class_method_t *)KT_OBJ_TO_PTR(member))->fun;
        if (mt == &kt_type_classmethod) {
            // A class method receives a class as self: obj when it is itself a class, otherwise
            // the type of the instance, or the class being searched when there is no object.
            const kt_obj_type_t *cls = obj == KT_OBJ_NULL ? type : kt_obj_get_type(obj);
            dest[1] = kt_obj_is_type(obj) ? obj : KT_OBJ_FROM_PTR(cls);
        }
        return;
    }
    // The getter runs during the lookup, so dest[0] is the finished value and dest[1] stays null.
    // Reached through a class, the property object itself is returned.
    if (mt == &kt_type_property && obj != KT_OBJ_NULL && !(type->flags & KT_TYPE_FLAG_USER_CLASS)) {
        dest[0] = kt_obj_property_get(member, obj);
        return;
    }
    dest[0] = member;
}

void kt_load_method_maybe(kt_obj_t obj, qstr attr, kt_obj_t *dest) {
    dest[0] = KT_OBJ_NULL;
    dest[1] = KT_OBJ_NULL;
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    if (attr == KT_QSTR___class__) {
        dest[0] = KT_OBJ_FROM_PTR(type);
        return;
    }
    if (attr == KT_QSTR___next__ && (type->flags & KT_TYPE_FLAG_ITER_MASK) != 0 &&
        (type->flags & KT_TYPE_FLAG_ITER_MASK) != KT_TYPE_FLAG_ITER_STREAM) {
        dest[0] = KT_OBJ_FROM_PTR(&kt_iterator_next_obj);
        dest[1] = obj;
        return;
    }
    if (KT_OBJ_TYPE_HAS_SLOT(type, attr)) {
        KT_OBJ_TYPE_GET_SLOT(type, attr)(obj, attr, dest);
        if (dest[1] != KT_OBJ_SENTINEL) {
            return;
        }
        dest[1] = KT_OBJ_NULL;
    }
    if (lookup_in_locals(obj, type, attr, dest)) {
        return;
    }
    load_method_elsewhere(obj, type, attr, dest);
}

void kt_load_method(kt_obj_t obj, qstr attr, kt_obj_t *dest) {
    kt_load_method_maybe(obj, attr, dest);
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    kt_obj_t exc;
    if (is_type_object(obj)) {
        exc = kt_obj_new_exception_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("type object '%q' has no attribute '%q'"),
                                            (qstr)((const kt_obj_type_t *)KT_OBJ_TO_PTR(obj))->name, attr);
    } else if (kt_obj_is_exact_type(obj, &kt_type_module)) {
        kt_map_elem_t *name = kt_map_lookup(&kt_obj_module_get_globals(obj)->map, kt_obj_new_qstr(KT_QSTR___name__),
                                            KT_MAP_LOOKUP);
        exc = kt_obj_new_exception_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("module '%s' has no attribute '%q'"),
                                            name != nullptr && kt_obj_is_str(name->value) ? kt_obj_str_get_str(name->value) : "?",
                                            attr);
    } else {
        exc = kt_obj_new_exception_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%s' object has no attribute '%q'"),
                                            kt_obj_get_type_str(obj), attr);
    }
    // What was looked up where, as CPython gives them.
    kt_obj_exception_set_attr(exc, KT_QSTR_name, kt_obj_new_qstr(attr));
    kt_obj_exception_set_attr(exc, KT_QSTR_obj, obj);
    nlr_raise(exc);
}

kt_obj_t kt_load_attr(kt_obj_t obj, qstr attr) {
    kt_obj_t dest[2];
    kt_load_method(obj, attr, dest);
    // No self means the value is complete. Otherwise both slots go into one bound-method object
    // that can outlive this frame.
    if (dest[1] == KT_OBJ_NULL) {
        return dest[0];
    }
    return kt_obj_new_bound_meth(dest[0], dest[1]);
}

void kt_load_method_protected(kt_obj_t obj, qstr attr, kt_obj_t *dest, bool catch_all_exc) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_load_method_maybe(obj, attr, dest);
        // The catch point lives in this frame, so it must be removed before returning.
        nlr_pop();
        return;
    }
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    // A missing attribute gives null slots without any exception; this filters what attr handlers
    // and property getters raise.
    if (!catch_all_exc && !kt_obj_exception_match(exc, &kt_type_AttributeError)) {
        nlr_raise(exc);
    }
    dest[0] = KT_OBJ_NULL;
    dest[1] = KT_OBJ_NULL;
}

void kt_store_attr(kt_obj_t obj, qstr attr, kt_obj_t value) {
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    if (KT_OBJ_TYPE_HAS_SLOT(type, attr)) {
        // A null value asks for deletion. The handler reports success by setting dest[0] to null;
        // otherwise the search goes on to native properties.
        kt_obj_t dest[2] = {KT_OBJ_SENTINEL, value};
        KT_OBJ_TYPE_GET_SLOT(type, attr)(obj, attr, dest);
        if (dest[0] == KT_OBJ_NULL) {
            return;
        }
    }
    // A property of a native class.
    if (KT_OBJ_TYPE_HAS_SLOT(type, locals_dict) && (type->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS)) {
        kt_map_elem_t *e =
            kt_map_lookup(&KT_OBJ_TYPE_GET_SLOT(type, locals_dict)->map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP);
        if (e != nullptr && kt_obj_is_exact_type(e->value, &kt_type_property) &&
            kt_obj_property_set(e->value, obj, value)) {
            return;
        }
    }
    if (value == KT_OBJ_NULL) {
        kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%s' object has no attribute '%q'"),
                          kt_obj_get_type_str(obj), attr);
    }
    kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("can't set attribute '%q'"), attr);
}

// On entry dest[1] and dest[2] hold the inputs of the super lookup. They are passed by value, so
// dest can be reused for the resulting pair.
void kt_load_super_method(qstr attr, kt_obj_t *dest) { kt_obj_super_load_method(dest[1], dest[2], attr, dest); }
