// Classes made at run time and their instances: the type record of a class statement, the
// lookup along the bases, instance attributes, special-method dispatch, instance creation with
// native bases, super, property, staticmethod, classmethod and the subclass tests.
#pragma once

#include "py/map.h"
#include "py/obj.h"
#include "py/state.h"
#include "py/objdict.h"

struct kt_obj_tuple_t;

// An instance of a run-time class.
struct kt_obj_instance_t {
    kt_obj_base_t base;
    kt_map_t members;
    // The native object of the one native base (when there is one); the marker
    // kt_native_base_init_wrapper_obj until it is made.
    kt_obj_t subobj[];
};

// Passed to kt_obj_class_lookup.
struct kt_class_lookup_data_t {
    kt_obj_t obj; // the object looked up for (an instance), the class itself when is_type is set, or null
    qstr attr;
    size_t slot_offset;     // offsetof(kt_obj_type_t, slot_index_<slot>), or 0
    kt_obj_t *dest;
    bool is_type;
    // Filled by the lookup: the namespace entry that answered and its class, and whether a
    // class made in C was looked at (whose answers may depend on the object).
    kt_map_elem_t *found;
    const kt_obj_type_t *found_in;
    bool met_native;
};

struct kt_obj_super_t {
    kt_obj_base_t base;
    kt_obj_t type;
    kt_obj_t obj;
};

struct kt_obj_property_t {
    kt_obj_base_t base;
    kt_obj_t proxy[3]; // getter, setter, deleter: callables or None
};

struct kt_obj_static_class_method_t {
    kt_obj_base_t base;
    kt_obj_t fun;
};

extern const kt_obj_type_t kt_type_super;
extern const kt_obj_type_t kt_type_property;
extern const kt_obj_type_t kt_type_staticmethod;
extern const kt_obj_type_t kt_type_classmethod;

// Stands in a native base's slot until the native object is made; called as a method of the
// instance (super().__init__(...)) it makes that object.
extern const struct kt_obj_fun_builtin_var_t kt_native_base_init_wrapper_obj;

// Builtins of this part.
extern const struct kt_obj_fun_builtin_var_t kt_builtin___build_class___obj;
extern const struct kt_obj_fun_builtin_fixed_t kt_builtin_isinstance_obj;
extern const struct kt_obj_fun_builtin_fixed_t kt_builtin_issubclass_obj;

// ---- Lookup and instances ---------------------------------------------------------------------

// A class: an instance of type or of a metaclass.
inline bool kt_obj_is_type(kt_obj_t o) {
    if (o == KT_OBJ_NULL || !kt_obj_is_obj(o)) {
        return false;
    }
    const kt_obj_type_t *t = ((const kt_obj_base_t *)KT_OBJ_TO_PTR(o))->type;
    return t == &kt_type_type || (t->flags & KT_TYPE_FLAG_METACLASS) != 0;
}
inline bool kt_obj_is_instance_type(const kt_obj_type_t *type) { return (type->flags & KT_TYPE_FLAG_USER_CLASS) != 0; }
// Whether objects of this class are kt_obj_instance_t records (a metaclass's are classes).
inline bool kt_obj_type_makes_instances(const kt_obj_type_t *type) {
    return (type->flags & (KT_TYPE_FLAG_USER_CLASS | KT_TYPE_FLAG_METACLASS)) == KT_TYPE_FLAG_USER_CLASS;
}
// The attributes an instance holds: its own map, or the dict its __dict__ became.
inline kt_map_t *kt_obj_instance_members(kt_obj_instance_t *o) {
    // A member map never owned by the instance is the dict object it was handed to.
    return o->members.is_fixed ? &((kt_obj_dict_t *)(void *)o->members.table)->map : &o->members;
}
#define KT_CLASS_SLOT_OFFSET(slot) (offsetof(kt_obj_type_t, slot_index_##slot))

void kt_obj_class_lookup(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type);

// A new instance with empty members; *native_base receives the native base class or null.
kt_obj_instance_t *kt_obj_new_instance(const kt_obj_type_t *cls, const kt_obj_type_t **native_base);
kt_obj_t kt_obj_instance_make_new(const kt_obj_type_t *cls, size_t n_args, size_t n_kw, const kt_obj_t *args);
// An instance of cls (a class with a native base) holding the native object already made.
kt_obj_t kt_obj_new_instance_of_native(const kt_obj_type_t *cls, kt_obj_t native);
bool kt_obj_instance_is_callable(kt_obj_t self);
// Loads and stores of an instance's attribute past its class's __getattr__, __setattr__ and
// __delattr__ (what object.__getattribute__, __setattr__ and __delattr__ do); AttributeError
// when there is no such attribute.
kt_obj_t kt_obj_instance_load_plain(kt_obj_t self, qstr attr);
void kt_obj_instance_store_plain(kt_obj_t self, qstr attr, kt_obj_t value);
// The native base class of a class (its one native ancestor other than object), or null.
const kt_obj_type_t *kt_obj_class_native_base(const kt_obj_type_t *cls);
// How many native bases the class has (object and bare classes count 0); the last one found goes
// to *native_base.
size_t kt_obj_class_native_base_count(const kt_obj_type_t *type, const kt_obj_type_t **native_base);
// The classes in lookup order without repeats, object last, as a tuple (__mro__).
kt_obj_t kt_obj_class_mro(const kt_obj_type_t *type);

// ---- Class creation and class attributes --------------------------------------------------------

// The most derived of meta and the classes of the bases (TypeError when they conflict).
const kt_obj_type_t *kt_type_winning_metaclass(const kt_obj_type_t *meta, kt_obj_t bases);
// A new class of the metaclass meta (or of a more derived one among the bases' metaclasses) with
// the n_kw keyword pairs kw for __init_subclass__: type(name, bases, dict) and type.__new__.
kt_obj_t kt_type_new(const kt_obj_type_t *meta, kt_obj_t name, kt_obj_t bases, kt_obj_t dict, size_t n_kw,
                     const kt_obj_t *kw);
// The attribute slot of classes, whether their metaclass is type or a class derived from it.
void kt_obj_class_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
// A store (value) or delete (KT_OBJ_NULL) into a class past its metaclass's __setattr__ and
// __delattr__, as object.__setattr__ makes it; false when the class takes no attributes.
bool kt_obj_class_store_plain(kt_obj_t self, qstr attr, kt_obj_t value);
// A class dict entry that needs the careful attribute path: __setattr__, __delattr__, a property
// or a descriptor.
bool kt_obj_is_special_accessor(kt_obj_t key, kt_obj_t value);
// The names __getattr__ is never asked for.
bool kt_obj_never_forwarded_to_getattr(qstr attr);
extern kt_obj_dict_t kt_type_locals_dict;

// ---- Special methods of native types ------------------------------------------------------------
// A native type's operations, reached as methods (list.__getitem__, (5).__add__, type.__call__):
// made on demand from its slots, for the names the type answers to.

// The class of those methods (list.__getitem__ prints as a slot wrapper).
extern const kt_obj_type_t kt_type_slot_method;
// The special method attr of obj's native type bound to obj, into dest; false when it has none.
bool kt_obj_special_method_of(kt_obj_t obj, qstr attr, kt_obj_t *dest);
// The special method attr a class takes from its native base or from object, unbound; false
// when there is none.
bool kt_obj_special_method_of_class(const kt_obj_type_t *cls, qstr attr, kt_obj_t *dest);
// The special method attr of the native type as super() finds it for obj; false when it has none.
bool kt_obj_special_method_for_super(const kt_obj_type_t *native, kt_obj_t obj, qstr attr, kt_obj_t *dest);
// Adds the native type's special methods to the dict (for __dict__).
void kt_obj_special_methods_into(const kt_obj_type_t *type, kt_obj_t dict);

// The slots of every run-time class.
void kt_obj_instance_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
kt_obj_t kt_obj_instance_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args);
kt_obj_t kt_obj_instance_unary_op(kt_unary_op_t op, kt_obj_t self);
kt_obj_t kt_obj_instance_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
void kt_obj_instance_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
// Loads attr for an instance known not to hold it among its members: along its class, then
// __getattr__. dest[0] stays null when nothing answers.
void kt_obj_instance_load_non_member(kt_obj_t self, qstr attr, kt_obj_t *dest);
// The member named key (an interned or plain string) of an instance, added when missing: every
// store of a member goes through here, which keeps the record of member names.
kt_map_elem_t *kt_obj_instance_member_slot(kt_obj_instance_t *self, kt_obj_t key);
void kt_obj_instance_note_every_member_name();
// False when no instance has ever held a member named attr.
inline bool kt_obj_instance_name_maybe_member(qstr attr) {
    size_t bit = attr % KT_MEMBER_NAME_BITS;
    return (KT_STATE_VM(member_names)[bit / 32] >> (bit % 32)) & 1;
}
kt_obj_t kt_obj_instance_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value);
kt_obj_t kt_obj_instance_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf);
kt_int_t kt_obj_instance_get_buffer(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags);

// obj itself when its class is native_type, its native object when its class derives from
// native_type, else KT_OBJ_NULL. A native object not made yet raises NotImplementedError, so no
// native code ever works on the marker.
kt_obj_t kt_obj_cast_to_native_base(kt_obj_t obj, const kt_obj_type_t *native_type);
// The same, raising TypeError naming native_type when obj is neither.
kt_obj_t kt_obj_cast_to_native_base_or_raise(kt_obj_t obj, const kt_obj_type_t *native_type);
void kt_obj_assert_native_inited(kt_obj_t native_obj);
// What a native method of type found for obj is called with as its self.
kt_obj_t kt_obj_method_self(kt_obj_t obj, const kt_obj_type_t *type);
// The object a native type's storage is read from: obj itself, or for an instance of a class
// derived from a native type its native object (NotImplementedError when not made yet).
kt_obj_t kt_obj_native_of(kt_obj_t obj);

// An integer as an index: an int (a bool as 0 or 1), an int subclass's value, or what an object's
// __index__ gives; KT_OBJ_NULL for anything else.
kt_obj_t kt_obj_index_value(kt_obj_t o);

// ---- Subclass tests ---------------------------------------------------------------------------

bool kt_obj_is_subclass_fast(kt_obj_t object, kt_obj_t classinfo);
bool kt_obj_is_subclass(kt_obj_t object, kt_obj_t classinfo);
kt_obj_t kt_builtin_isinstance(kt_obj_t obj, kt_obj_t classinfo);
kt_obj_t kt_builtin_issubclass(kt_obj_t cls, kt_obj_t classinfo);

// ---- super ------------------------------------------------------------------------------------

// Loads attr through a super object for (type, obj) into dest (a method pair).
void kt_obj_super_load_method(kt_obj_t type, kt_obj_t obj, qstr attr, kt_obj_t *dest);

// ---- Member conversion helpers for the runtime -----------------------------------------------

// The getter's result for obj (AttributeError when the property has no getter).
kt_obj_t kt_obj_property_get(kt_obj_t property, kt_obj_t obj);
// Calls the setter (value) or deleter (value null); false when that function is None.
bool kt_obj_property_set(kt_obj_t property, kt_obj_t obj, kt_obj_t value);
