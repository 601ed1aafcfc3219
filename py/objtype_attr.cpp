// Attributes of classes: their own records (__name__, __dict__, __bases__, __mro__, ...), the
// lookup along their bases, the special methods of a native base and of object, then what their
// metaclass offers (type's methods, a metaclass's methods and properties, its __getattr__);
// stores and deletes, a metaclass's data descriptors first. Also the methods of type itself.

#include "py/objtype.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Resolves loads, stores and deletes of attributes on a class object, and holds the method table
// of type. kt_obj_class_attr is the way in: a null dest[0] asks for a load, which class_load_attr
// answers; otherwise dest[1] is the value to store, or null for a delete. A load puts its answer
// in dest[0], with the object to bind in dest[1] for a method, while a store reports success by
// setting dest[0] to null. A store tries the metaclass's hook, then its descriptors, then the
// class's own dict, subject to flags set when the class was made.
const kt_obj_type_t *type_ptr(kt_obj_t o) { return (const kt_obj_type_t *)KT_OBJ_TO_PTR(o); }
kt_obj_type_t *mutable_type(const kt_obj_type_t *t) { return const_cast<kt_obj_type_t *>(t); }

// The slot holds either one class or a tuple of several, as alloc_class fills it, so the caller
// has to tell the two apart.
kt_obj_t parent_of(const kt_obj_type_t *t) {
    return KT_OBJ_TYPE_HAS_SLOT(t, parent) ? KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(t, parent)) : KT_OBJ_NULL;
}

kt_obj_dict_t *own_dict(const kt_obj_type_t *t) {
    return KT_OBJ_TYPE_HAS_SLOT(t, locals_dict) ? KT_OBJ_TYPE_GET_SLOT(t, locals_dict) : nullptr;
}

// The entry of the class's own dict (not its bases'), or KT_OBJ_NULL.
kt_obj_t own_entry(const kt_obj_type_t *t, qstr attr) {
    kt_obj_dict_t *d = own_dict(t);
    // A native type may have no dict at all, which counts as having no entry.
    kt_map_elem_t *e = d != nullptr ? kt_map_lookup(&d->map, kt_obj_new_qstr(attr), KT_MAP_LOOKUP) : nullptr;
    return e != nullptr ? e->value : KT_OBJ_NULL;
}

// Turns the parent slot back into a tuple. For class C(A) the slot holds A itself and the result
// is (A,); for class D(A, B) it already holds the tuple, which is returned as it is. A class
// without a parent gives (object,), and object itself gives an empty tuple.
kt_obj_t class_bases(const kt_obj_type_t *t) {
    if (t == &kt_type_object) {
        return kt_const_empty_tuple;
    }
    kt_obj_t parent = parent_of(t);
    if (parent == KT_OBJ_NULL) {
        parent = KT_OBJ_FROM_PTR(&kt_type_object);
    }
    return kt_obj_is_type(parent) ? kt_obj_new_tuple(1, &parent) : parent;
}

// A read-only dict of the class's own names; a native type lists its special methods too.
kt_obj_t class_dict(const kt_obj_type_t *t) {
    kt_obj_dict_t *d = own_dict(t);
    if (kt_obj_is_instance_type(t)) {
        // Work on a copy, so that neither the removal nor the fixed mark below touches the dict
        // the class lives on.
        kt_obj_t copy = kt_obj_dict_copy(KT_OBJ_FROM_PTR(d));
        // The qualified name is the class's own record, as its name is.
        kt_map_lookup(kt_obj_dict_get_map(copy), kt_obj_new_qstr(KT_QSTR___qualname__), KT_MAP_LOOKUP_REMOVE_IF_FOUND);
        // The mark comes after the removal, which still has to change the copy.
        kt_obj_dict_get_map(copy)->is_fixed = 1;
        return copy;
    }
    kt_obj_t all = d != nullptr ? kt_obj_dict_copy(KT_OBJ_FROM_PTR(d)) : kt_obj_new_dict(0);
    kt_obj_special_methods_into(t, all);
    kt_obj_dict_get_map(all)->is_fixed = 1;
    return all;
}

// The records every class answers for itself; false for other names.
bool load_own_record(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    const kt_obj_type_t *t = type_ptr(self);
    kt_obj_t v = KT_OBJ_NULL;
    // These names are settled before the metaclass or the bases are looked at, so a metaclass
    // property with one of these names is not consulted on a load.
    switch (attr) {
        case KT_QSTR___name__:
            v = kt_obj_new_qstr(t->name);
            break;
        case KT_QSTR___dict__:
            v = class_dict(t);
            break;
        case KT_QSTR___bases__:
            v = class_bases(t);
            break;
        case KT_QSTR___base__: {
            size_t n;
            kt_obj_t *items;
            kt_obj_t bases = class_bases(t);
            kt_obj_tuple_get(bases, &n, &items);
            // With bases (A, B) this gives A; object has an empty tuple and gives None.
            v = n > 0 ? items[0] : kt_const_none;
            break;
        }
        case KT_QSTR___mro__:
            v = kt_obj_class_mro(t);
            break;
        // These come from the class's own dict alone: a subclass does not inherit them.
        case KT_QSTR___qualname__:
            // The entry is still in the real dict, although class_dict drops it from the copy it
            // hands out.
            v = own_entry(t, attr);
            v = v != KT_OBJ_NULL ? v : kt_obj_new_qstr(t->name);
            break;
        case KT_QSTR___module__:
            v = own_entry(t, attr);
            v = v != KT_OBJ_NULL ? v : kt_obj_new_qstr(KT_QSTR_builtins);
            break;
        case KT_QSTR___doc__:
            v = own_entry(t, attr);
            v = v != KT_OBJ_NULL ? v : kt_const_none;
            break;
        case KT_QSTR___annotations__: {
            v = own_entry(t, attr);
            kt_obj_dict_t *d = own_dict(t);
            if (v == KT_OBJ_NULL) {
                // The first read makes an empty dict and keeps it in the class, so that a later
                // read returns the same dict with what was added to it. Where the class's dict is
                // fixed or missing nothing can be kept, and the next read makes another.
                v = kt_obj_new_dict(0);
                if (d != nullptr && !d->map.is_fixed) {
                    kt_obj_dict_store(KT_OBJ_FROM_PTR(d), kt_obj_new_qstr(attr), v);
                }
            }
            break;
        }
        default:
            // dest has not been touched at this point, so the caller can go on searching with it.
            return false;
    }
    dest[0] = v;
    return true;
}

// Expects dest[0] to be non-null on entry and dest[1] to hold the value, or null for a delete.
// Setting dest[0] to null is the sign of success; a plain return with dest[0] unchanged means the
// class did not take the change, as with a fixed or missing dict or the delete of an absent name.
void store_in_class(kt_obj_type_t *t, qstr attr, kt_obj_t *dest) {
    kt_obj_dict_t *locals = own_dict(t);
    if (locals == nullptr || locals->map.is_fixed) {
        return;
    }
    kt_obj_t key = kt_obj_new_qstr(attr);
    if (dest[1] == KT_OBJ_NULL) {
        kt_map_elem_t *e = kt_map_lookup(&locals->map, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
        if (e != nullptr) {
            e->value = KT_OBJ_NULL;
            dest[0] = KT_OBJ_NULL;
        }
        return;
    }
    // The name lives in the type record, where load_own_record reads it, so it is written there
    // and not into the dict.
    if (attr == KT_QSTR___name__) {
        if (!kt_obj_is_str(dest[1])) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("can only assign string to %q.__name__, not '%s'"),
                                    (qstr)t->name, kt_obj_get_type_str(dest[1]));
        }
        t->name = (uint16_t)kt_obj_str_get_qstr(dest[1]);
        dest[0] = KT_OBJ_NULL;
        return;
    }
    // Once the flag is set there is nothing left to find out, so the descriptor test, which looks
    // up attributes on the value, is skipped.
    if (!(t->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS) && kt_obj_is_special_accessor(key, dest[1])) {
        // kt_type_new copies this flag from the bases into a subclass once, when the subclass is
        // made. Setting it on the base later would not reach the subclasses that exist, so the
        // store is refused.
        if (t->flags & KT_TYPE_FLAG_SUBCLASSED) {
            kt_raise_AttributeError(KT_ERROR_TEXT("can't add special method to already-subclassed class"));
        }
        t->flags |= KT_TYPE_FLAG_SPECIAL_ACCESSORS;
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(locals), key, dest[1]);
    dest[0] = KT_OBJ_NULL;
}

// What the metaclass offers a class: the member along the metaclass's bases, methods bound to
// the class (type's own methods at the end of the walk).
void metaclass_lookup(kt_obj_t cls, qstr attr, kt_obj_t *dest) {
    // Both cells are cleared first, so a null dest[0] afterwards means not found. A non-null
    // dest[1] marks a method bound to the class, which the callers use to tell methods from plain
    // members.
    dest[0] = dest[1] = KT_OBJ_NULL;
    kt_class_lookup_data_t lookup = {cls, attr, 0, dest, false};
    kt_obj_class_lookup(&lookup, kt_obj_get_type(cls));
}

// Plain functions carry KT_TYPE_FLAG_METHOD_BINDS and are ruled out before the lookup, as are
// values that are not heap or static objects, such as small integers.
bool is_descriptor_with(kt_obj_t member, qstr method) {
    if (!kt_obj_is_obj(member) || (kt_obj_get_type(member)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        return false;
    }
    kt_obj_t dest[2];
    kt_load_method_maybe(member, method, dest);
    return dest[0] != KT_OBJ_NULL;
}

// A metaclass's property or data descriptor answers for the class, as for any instance.
kt_obj_t descriptor_get(kt_obj_t member, kt_obj_t cls) {
    if (kt_obj_is_exact_type(member, &kt_type_property)) {
        return kt_obj_property_get(member, cls);
    }
    kt_obj_t call[4];
    kt_load_method(member, KT_QSTR___get__, call);
    // The first two cells hold the method and its self, so the arguments start at the third:
    // __get__(cls, metaclass).
    call[2] = cls;
    call[3] = KT_OBJ_FROM_PTR(kt_obj_get_type(cls));
    return kt_call_method_n_kw(2, 0, call);
}

bool is_data_descriptor(kt_obj_t member) {
    return kt_obj_is_exact_type(member, &kt_type_property) || is_descriptor_with(member, KT_QSTR___set__);
}

// Searches from the strongest claim to the weakest, and the first hit ends it: the class's own
// records, a data descriptor of the metaclass, the class and its bases, special methods, other
// members of the metaclass, and last the metaclass's __getattr__. When all of them fail, dest[0]
// stays null.
void class_load_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (load_own_record(self, attr, dest)) {
        return;
    }
    const kt_obj_type_t *t = type_ptr(self);
    const kt_obj_type_t *meta = kt_obj_get_type(self);
    kt_obj_t meta_member[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
    // With type itself as the metaclass this early lookup is skipped: the table of type below
    // holds functions and static or class methods, but no data descriptor that could override the
    // class.
    if (meta != &kt_type_type) {
        metaclass_lookup(self, attr, meta_member);
        if (meta_member[1] == KT_OBJ_NULL && meta_member[0] != KT_OBJ_NULL && is_data_descriptor(meta_member[0])) {
            // This has to come before the search of the class. With a property x on the metaclass
            // and x = 1 in the class, C.x gives the property's value.
            dest[0] = descriptor_get(meta_member[0], self);
            return;
        }
    }
    kt_class_lookup_data_t lookup = {self, attr, 0, dest, true};
    kt_obj_class_lookup(&lookup, t);
    if (dest[0] != KT_OBJ_NULL) {
        // An object of a class with __get__ answers for the class too, as __get__(None, cls).
        if (dest[1] == KT_OBJ_NULL && kt_obj_is_obj(dest[0]) &&
            kt_obj_type_makes_instances(kt_obj_get_type(dest[0])) && is_descriptor_with(dest[0], KT_QSTR___get__)) {
            kt_obj_t call[4];
            kt_load_method(dest[0], KT_QSTR___get__, call);
            call[2] = kt_const_none;
            call[3] = self;
            dest[0] = kt_call_method_n_kw(2, 0, call);
        }
        return;
    }
    if (kt_obj_special_method_of_class(t, attr, dest)) {
        return;
    }
    // The early lookup was skipped for type, so its methods, such as mro, are looked up here,
    // after names the class defines itself.
    if (meta == &kt_type_type) {
        metaclass_lookup(self, attr, dest);
        return;
    }
    if (meta_member[0] != KT_OBJ_NULL) {
        // A member found earlier that was no data descriptor gets its turn now. With a __get__ it
        // is asked for the value; otherwise the pair is passed on as found, including the self of
        // a bound method.
        if (meta_member[1] == KT_OBJ_NULL && is_descriptor_with(meta_member[0], KT_QSTR___get__)) {
            dest[0] = descriptor_get(meta_member[0], self);
        } else {
            dest[0] = meta_member[0];
            dest[1] = meta_member[1];
        }
        return;
    }
    // Some names are held back from __getattr__, and a load of one of them ends here as not found.
    if (!kt_obj_never_forwarded_to_getattr(attr)) {
        kt_obj_t getattr[3];
        metaclass_lookup(self, KT_QSTR___getattr__, getattr);
        if (getattr[0] != KT_OBJ_NULL) {
            // The cells are the method, the class as its self, and the name as the one argument.
            getattr[2] = kt_obj_new_qstr(attr);
            dest[0] = kt_call_method_n_kw(1, 0, getattr);
        }
    }
}

// A store through a metaclass's property or data descriptor; true when there was one.
bool metaclass_descriptor_store(kt_obj_t self, qstr attr, kt_obj_t value) {
    kt_obj_t member[2];
    metaclass_lookup(self, attr, member);
    // A bound method has its second cell set and is no descriptor, so a store to that name goes on
    // to the class's own dict.
    if (member[0] == KT_OBJ_NULL || member[1] != KT_OBJ_NULL) {
        return false;
    }
    if (kt_obj_is_exact_type(member[0], &kt_type_property)) {
        return kt_obj_property_set(member[0], self, value);
    }
    // A delete needs __delete__ and a store needs __set__; a descriptor that lacks the one asked
    // for does not take the change.
    qstr method = value == KT_OBJ_NULL ? KT_QSTR___delete__ : KT_QSTR___set__;
    if (!is_descriptor_with(member[0], method)) {
        return false;
    }
    kt_obj_t call[4];
    kt_load_method(member[0], method, call);
    call[2] = self;
    call[3] = value;
    // For a delete call[3] is null, and the count of 1 keeps it out of the call: __delete__(cls)
    // against __set__(cls, value).
    kt_call_method_n_kw(value == KT_OBJ_NULL ? 1 : 2, 0, call);
    return true;
}

} // namespace

namespace {

bool is_builtin_function(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return t == &kt_type_fun_builtin_0 || t == &kt_type_fun_builtin_1 || t == &kt_type_fun_builtin_2 ||
           t == &kt_type_fun_builtin_3 || t == &kt_type_fun_builtin_var;
}

// A metaclass's own __setattr__ or __delattr__ takes a store into its classes; true when it did.
bool metaclass_store_hook(kt_obj_t self, qstr attr, kt_obj_t value) {
    kt_obj_t hook[4];
    metaclass_lookup(self, value == KT_OBJ_NULL ? KT_QSTR___delattr__ : KT_QSTR___setattr__, hook);
    // A hook counts when it was found as a bound method and is not built in; a built-in one stands
    // for the default store, which the caller performs itself.
    if (hook[0] == KT_OBJ_NULL || hook[1] == KT_OBJ_NULL || is_builtin_function(hook[0])) {
        return false; // type's own store
    }
    hook[2] = kt_obj_new_qstr(attr);
    hook[3] = value;
    // The hook gets (name, value) for a store and (name) for a delete, and what it returns is
    // dropped.
    kt_call_method_n_kw(value == KT_OBJ_NULL ? 1 : 2, 0, hook);
    return true;
}

} // namespace

// Stores without asking the metaclass's __setattr__ or __delattr__, so a call made from inside
// such a hook does not lead back into it. A null value deletes. The result is false when the class
// did not take the change.
bool kt_obj_class_store_plain(kt_obj_t self, qstr attr, kt_obj_t value) {
    if (kt_obj_get_type(self) != &kt_type_type && metaclass_descriptor_store(self, attr, value)) {
        return true;
    }
    const kt_obj_type_t *t = type_ptr(self);
    // Native types are refused here, before the cast below takes the const away from their record.
    if (!kt_obj_is_instance_type(t)) {
        return false;
    }
    // The sentinel marks the request as a store; store_in_class swaps it for null when it
    // succeeds, which the return tests.
    kt_obj_t dest[2] = {KT_OBJ_SENTINEL, value};
    store_in_class(mutable_type(t), attr, dest);
    return dest[0] == KT_OBJ_NULL;
}

// alloc_class puts this into the attr slot of a new metaclass, so that the instances of that
// metaclass, which are classes, are served here. A failed store leaves dest[0] non-null for the
// caller to deal with.
void kt_obj_class_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        class_load_attr(self, attr, dest);
        return;
    }
    if (kt_obj_get_type(self) != &kt_type_type && metaclass_store_hook(self, attr, dest[1])) {
        dest[0] = KT_OBJ_NULL;
        return;
    }
    if (kt_obj_class_store_plain(self, attr, dest[1])) {
        dest[0] = KT_OBJ_NULL;
    }
}

// ---- The methods of type ----

namespace {

// Guards the cast in type.__new__: the argument must be a class, and one that derives from type.
kt_obj_t metatype_arg(kt_obj_t mcs) {
    if (!kt_obj_is_type(mcs) || !kt_obj_is_subclass_fast(mcs, KT_OBJ_FROM_PTR(&kt_type_type))) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("type.__new__(X): X is not a type object (%s)"),
                                kt_obj_get_type_str(mcs));
    }
    return mcs;
}

// type.__new__(metaclass, name, bases, namespace, **kwargs), as a metaclass's __new__ calls it.
kt_obj_t type___new__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    const kt_obj_type_t *meta = type_ptr(metatype_arg(args[0]));
    // The count includes the metaclass, so 2 is the one-argument form type(x), which returns the
    // class of x. The form that makes a class has 4: metaclass, name, bases and namespace.
    if (n_args == 2 && kw_args->used == 0) {
        return KT_OBJ_FROM_PTR(kt_obj_get_type(args[1]));
    }
    if (n_args != 4) {
        kt_raise_TypeError(KT_ERROR_TEXT("type.__new__() takes exactly 3 arguments"));
    }
    // Two cells for each keyword, plus one so that the array is not empty without keywords: 0
    // keywords take 1 cell, 3 take 7.
    kt_obj_t *kw = m_new(kt_obj_t, 2 * kw_args->used + 1);
    size_t n_kw = kt_map_to_pairs(kw_args, kw);
    kt_obj_t cls = kt_type_new(meta, args[1], args[2], args[3], n_kw, kw);
    m_del(kt_obj_t, kw, 2 * kw_args->used + 1);
    return cls;
}
KT_DEFINE_CONST_FUN_OBJ_KW(type___new___fun_obj, 1, type___new__);
KT_CONSTINIT const kt_obj_static_class_method_t type___new___obj = {{&kt_type_staticmethod},
                                                                    KT_ROM_PTR(&type___new___fun_obj)};

// The class is complete once __new__ has made it.
kt_obj_t type___init__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    (void)args;
    (void)kw_args;
    // Arguments are accepted and ignored, because the keywords of a class statement arrive here as
    // well as in __new__.
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(type___init___obj, 1, type___init__);

// type.__call__(cls, *args, **kwargs): what calling a class does, for a metaclass's __call__
// to reach through super().
kt_obj_t type___call__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t cls = args[0];
    if (!kt_obj_is_type(cls)) {
        kt_raise_TypeError(KT_ERROR_TEXT("descriptor '__call__' requires a 'type' object"));
    }
    const kt_obj_type_t *t = type_ptr(cls);
    // A type without a make_new slot has no way to build an instance, and the call below would go
    // through an absent slot.
    if (!KT_OBJ_TYPE_HAS_SLOT(t, make_new)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("cannot create '%q' instances"), (qstr)t->name);
    }
    // The class itself is left out of the count. For args (cls, a, b) and one keyword this is 2 +
    // 2 = 4 words: a, b, key, value.
    size_t n_words = n_args - 1 + 2 * kw_args->used;
    kt_obj_t *all = m_new(kt_obj_t, n_words + 1);
    for (size_t i = 1; i < n_args; ++i) {
        all[i - 1] = args[i];
    }
    // The keyword pairs go straight after the n_args - 1 positional values, which is where
    // make_new is told to find them.
    size_t n_kw = kt_map_to_pairs(kw_args, all + n_args - 1);
    // The slot is called directly and the metaclass's __call__ is not looked up again, so
    // super().__call__ inside one does not return to it.
    kt_obj_t result = KT_OBJ_TYPE_GET_SLOT(t, make_new)(t, n_args - 1, n_kw, all);
    m_del(kt_obj_t, all, n_words + 1);
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_KW(type___call___obj, 1, type___call__);

kt_obj_t type___prepare__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    (void)args;
    (void)kw_args;
    // The name, bases and keywords play no part. prepare_namespace uses the same empty dict when
    // it finds no __prepare__.
    return kt_obj_new_dict(0);
}
KT_DEFINE_CONST_FUN_OBJ_KW(type___prepare___fun_obj, 1, type___prepare__);
KT_CONSTINIT const kt_obj_static_class_method_t type___prepare___obj = {{&kt_type_classmethod},
                                                                        KT_ROM_PTR(&type___prepare___fun_obj)};

// Every cast of a class argument in mro, and the subclass tests below, rely on this check.
kt_obj_t class_arg(kt_obj_t cls) {
    if (!kt_obj_is_type(cls)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("descriptor requires a 'type' object but received a '%s'"),
                                kt_obj_get_type_str(cls));
    }
    return cls;
}

kt_obj_t type_mro(kt_obj_t cls) {
    kt_obj_t mro = kt_obj_class_mro(type_ptr(class_arg(cls)));
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(mro, &n, &items);
    // The list is a new one, so the caller may change it without changing the class's order of
    // bases.
    return kt_obj_new_list(n, items);
}
KT_DEFINE_CONST_FUN_OBJ_1(type_mro_obj, type_mro);

// The plain tests, which a metaclass's own hooks reach through super().
kt_obj_t type___instancecheck__(kt_obj_t cls, kt_obj_t obj) {
    // Reduces the instance test to a subclass test on the object's type, without consulting hooks
    // on the metaclass here.
    return kt_obj_new_bool(kt_obj_is_subclass(KT_OBJ_FROM_PTR(kt_obj_get_type(obj)), class_arg(cls)));
}
KT_DEFINE_CONST_FUN_OBJ_2(type___instancecheck___obj, type___instancecheck__);

kt_obj_t type___subclasscheck__(kt_obj_t cls, kt_obj_t sub) {
    if (!kt_obj_is_type(sub)) {
        kt_raise_TypeError(KT_ERROR_TEXT("issubclass() arg 1 must be a class"));
    }
    return kt_obj_new_bool(kt_obj_is_subclass(sub, class_arg(cls)));
}
KT_DEFINE_CONST_FUN_OBJ_2(type___subclasscheck___obj, type___subclasscheck__);

// A metaclass's walk along its bases ends in these entries, so a method of the same name on the
// metaclass itself is found first.
KT_CONSTINIT const kt_rom_map_elem_t type_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___new__), KT_ROM_PTR(&type___new___obj)},
    {KT_ROM_QSTR(KT_QSTR___init__), KT_ROM_PTR(&type___init___obj)},
    {KT_ROM_QSTR(KT_QSTR___call__), KT_ROM_PTR(&type___call___obj)},
    {KT_ROM_QSTR(KT_QSTR___prepare__), KT_ROM_PTR(&type___prepare___obj)},
    {KT_ROM_QSTR(KT_QSTR___instancecheck__), KT_ROM_PTR(&type___instancecheck___obj)},
    {KT_ROM_QSTR(KT_QSTR___subclasscheck__), KT_ROM_PTR(&type___subclasscheck___obj)},
    {KT_ROM_QSTR(KT_QSTR_mro), KT_ROM_PTR(&type_mro_obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_type_locals_dict, type_locals_table);
