// property, staticmethod and classmethod: wrappers whose effect the attribute lookup applies.

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objdict.h"
#include "py/objtype.h"
#include "py/runtime.h"

namespace {

// Makes the property, staticmethod and classmethod objects and answers attribute reads on them. A
// property keeps its getter, setter and deleter in proxy in that order, with None for one not
// given, and the two functions at the end run them for an object. The other two types share one
// record and one set of functions, so the type pointer is what tells them apart. A property is not
// changed after it is made; its decorator methods return a new one.
kt_obj_property_t *property_obj(kt_obj_t o) { return (kt_obj_property_t *)KT_OBJ_TO_PTR(o); }

kt_obj_t new_property(const kt_obj_t *proxy) {
    kt_obj_property_t *p = kt_obj_malloc(kt_obj_property_t, &kt_type_property);
    for (size_t i = 0; i < 3; ++i) {
        p->proxy[i] = proxy[i];
    }
    return KT_OBJ_FROM_PTR(p);
}

// property([getter[, setter[, deleter]]], doc=None): the functions only by position.
kt_obj_t property_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    if (n_args > 3) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("function expected at most %d arguments, got %d"), 3, (int)n_args);
    }
    // Keywords follow the positional arguments as name, value pairs: with n_args 2 the first name
    // is at args[2] and the next at args[4].
    for (size_t i = 0; i < n_kw; ++i) {
        if (args[n_args + 2 * i] != kt_obj_new_qstr(KT_QSTR_doc)) {
            kt_raise_TypeError(KT_ERROR_TEXT("unexpected keyword argument"));
        }
    }
    // None stands for a function not given, and it is what the getter and setter paths test for. A
    // property without any function is therefore valid.
    kt_obj_t proxy[3] = {kt_const_none, kt_const_none, kt_const_none};
    for (size_t i = 0; i < n_args; ++i) {
        proxy[i] = args[i];
    }
    return new_property(proxy);
}

kt_obj_t property_with(kt_obj_t self, size_t which, kt_obj_t fun) {
    // Working on a copy leaves self as it was, so a subclass can add a setter to a property of its
    // base without altering the base.
    kt_obj_t proxy[3];
    for (size_t i = 0; i < 3; ++i) {
        proxy[i] = property_obj(self)->proxy[i];
    }
    proxy[which] = fun;
    return new_property(proxy);
}

kt_obj_t property_getter(kt_obj_t self, kt_obj_t fun) { return property_with(self, 0, fun); }
KT_DEFINE_CONST_FUN_OBJ_2(property_getter_obj, property_getter);
kt_obj_t property_setter(kt_obj_t self, kt_obj_t fun) { return property_with(self, 1, fun); }
KT_DEFINE_CONST_FUN_OBJ_2(property_setter_obj, property_setter);
kt_obj_t property_deleter(kt_obj_t self, kt_obj_t fun) { return property_with(self, 2, fun); }
KT_DEFINE_CONST_FUN_OBJ_2(property_deleter_obj, property_deleter);

KT_CONSTINIT const kt_rom_map_elem_t property_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_getter), KT_ROM_PTR(&property_getter_obj)},
    {KT_ROM_QSTR(KT_QSTR_setter), KT_ROM_PTR(&property_setter_obj)},
    {KT_ROM_QSTR(KT_QSTR_deleter), KT_ROM_PTR(&property_deleter_obj)},
};
KT_DEFINE_CONST_DICT(property_locals_dict, property_locals_table);

// Whether a wrapped function was marked abstract: decorators stacked on an abstract method
// keep it abstract.
kt_obj_t is_abstract(kt_obj_t fun) {
    kt_obj_t dest[2];
    // The lookup leaves dest[0] null when the mark is missing instead of raising, so an ordinary
    // function counts as not abstract.
    kt_load_method_maybe(fun, KT_QSTR___isabstractmethod__, dest);
    return dest[0] == KT_OBJ_NULL ? kt_const_false : kt_obj_new_bool(kt_obj_is_true(dest[0]));
}

// fget, fset and fdel, the functions the property was made with.
void property_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    const kt_obj_t *proxy = property_obj(self)->proxy;
    if (attr == KT_QSTR_fget || attr == KT_QSTR_fset || attr == KT_QSTR_fdel) {
        // The indexes must keep to the order in which property_make_new fills proxy.
        dest[0] = proxy[attr == KT_QSTR_fget ? 0 : attr == KT_QSTR_fset ? 1 : 2];
    } else if (attr == KT_QSTR___isabstractmethod__) {
        dest[0] = kt_const_false;
        // One abstract function makes the whole property abstract, so the loop stops at the first
        // it finds.
        for (size_t i = 0; i < 3 && dest[0] == kt_const_false; ++i) {
            if (proxy[i] != kt_const_none) {
                dest[0] = is_abstract(proxy[i]);
            }
        }
    } else {
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

// __get__(obj, owner=None): the function itself, or for a classmethod the function bound to
// the class, as an attribute lookup gives them.
kt_obj_t wrapper_get(size_t n_args, const kt_obj_t *args) {
    kt_obj_t fun = ((kt_obj_static_class_method_t *)KT_OBJ_TO_PTR(args[0]))->fun;
    if (kt_obj_is_exact_type(args[0], &kt_type_staticmethod)) {
        return fun;
    }
    // n_args counts the wrapper itself, so args[2] exists only when it is 3. Without an owner, or
    // with None, the class is taken from the object in args[1].
    kt_obj_t owner = n_args > 2 && args[2] != kt_const_none ? args[2] : KT_OBJ_FROM_PTR(kt_obj_get_type(args[1]));
    return kt_obj_new_bound_meth(fun, owner);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(wrapper_get_obj, 2, 3, wrapper_get);

// __func__ (and __wrapped__), the function a staticmethod or classmethod wraps.
void wrapper_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    kt_obj_t fun = ((kt_obj_static_class_method_t *)KT_OBJ_TO_PTR(self))->fun;
    if (attr == KT_QSTR___func__ || attr == KT_QSTR___wrapped__) {
        dest[0] = fun;
    } else if (attr == KT_QSTR___isabstractmethod__) {
        dest[0] = is_abstract(fun);
    } else if (attr == KT_QSTR___get__) {
        // Returning a function with self in dest[1] makes a method bound to this wrapper, which is
        // how wrapper_get finds the wrapper in args[0].
        dest[0] = KT_OBJ_FROM_PTR(&wrapper_get_obj);
        dest[1] = self;
    }
}

kt_obj_t wrapper_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // Exactly one positional argument and no keywords, so args[0] can be read without a further
    // test.
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    // The type being called is stored in the object, which is why one constructor can serve both
    // wrapper types.
    kt_obj_static_class_method_t *o = kt_obj_malloc(kt_obj_static_class_method_t, type);
    o->fun = args[0];
    return KT_OBJ_FROM_PTR(o);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_property, KT_QSTR_property, KT_TYPE_FLAG_NONE, make_new, property_make_new,
                         attr, property_attr, locals_dict, &property_locals_dict);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_staticmethod, KT_QSTR_staticmethod, KT_TYPE_FLAG_NONE, make_new, wrapper_make_new,
                         attr, wrapper_attr);
KT_DEFINE_CONST_OBJ_TYPE(kt_type_classmethod, KT_QSTR_classmethod, KT_TYPE_FLAG_NONE, make_new, wrapper_make_new,
                         attr, wrapper_attr);

kt_obj_t kt_obj_property_get(kt_obj_t property, kt_obj_t obj) {
    kt_obj_t getter = property_obj(property)->proxy[0];
    // A missing getter raises here, unlike a missing setter or deleter, which is reported by the
    // return value.
    if (getter == kt_const_none) {
        kt_raise_AttributeError(KT_ERROR_TEXT("unreadable attribute"));
    }
    return kt_call_function_1(getter, obj);
}

bool kt_obj_property_set(kt_obj_t property, kt_obj_t obj, kt_obj_t value) {
    // A null value asks for deletion and picks index 2; any other value, None included, is a store
    // and picks index 1.
    kt_obj_t fun = property_obj(property)->proxy[value == KT_OBJ_NULL ? 2 : 1];
    if (fun == kt_const_none) {
        // False says that there was no function to call, leaving the choice of error to the
        // caller. True means that the function ran and returned.
        return false;
    }
    if (value == KT_OBJ_NULL) {
        kt_call_function_1(fun, obj);
    } else {
        kt_call_function_2(fun, obj, value);
    }
    return true;
}
