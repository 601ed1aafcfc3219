// Classes made at run time and their instances: the type record of a class statement, the
// lookup along the bases, instance attributes, special-method dispatch, instance creation with
// native bases, super, property, staticmethod, classmethod and the subclass tests.
#pragma once

#include "py/map.h"
#include "py/obj.h"
#include "py/state.h"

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

inline bool kt_obj_is_type(kt_obj_t o) { return o != KT_OBJ_NULL && kt_obj_is_exact_type(o, &kt_type_type); }
inline bool kt_obj_is_instance_type(const kt_obj_type_t *type) { return (type->flags & KT_TYPE_FLAG_USER_CLASS) != 0; }
#define KT_CLASS_SLOT_OFFSET(slot) (offsetof(kt_obj_type_t, slot_index_##slot))

void kt_obj_class_lookup(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type);

// A new instance with empty members; *native_base receives the native base class or null.
kt_obj_instance_t *kt_obj_new_instance(const kt_obj_type_t *cls, const kt_obj_type_t **native_base);
kt_obj_t kt_obj_instance_make_new(const kt_obj_type_t *cls, size_t n_args, size_t n_kw, const kt_obj_t *args);
bool kt_obj_instance_is_callable(kt_obj_t self);
// The native base class of a class (its one native ancestor other than object), or null.
const kt_obj_type_t *kt_obj_class_native_base(const kt_obj_type_t *cls);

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
