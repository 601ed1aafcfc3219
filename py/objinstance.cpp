// Instances of run-time classes: creation with __new__/__init__ and native bases, attribute
// access with properties, descriptors, __slots__ and a __dict__ that is the instance's own, and
// the slots that turn each operation into a special-method call or hand it to the native base.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objset.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/runtime.h"
#include "py/sequence.h"
#include "py/stackctrl.h"

namespace {

// Implements objects whose class is written in Python. An instance keeps its attributes in a map
// and, if its class descends from a built-in type, one native object in subobj[0]. Operations look
// up a special method along the class: a method found is called, KT_OBJ_SENTINEL means that a
// native base's slot answers and the work goes to the native object, and null usually means the
// operation is declined. The native object is made during construction, by a super().__init__()
// call or after __init__ returns; until then a marker holds its place and using it raises
// NotImplementedError.
kt_obj_instance_t *instance_obj(kt_obj_t o) { return (kt_obj_instance_t *)KT_OBJ_TO_PTR(o); }

const kt_obj_t native_marker = KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj);

bool is_class_of_metaclass(kt_obj_t o) { return (kt_obj_get_type(o)->flags & KT_TYPE_FLAG_METACLASS) != 0; }

// The one place that hands out an instance's native object: never the marker. A class made
// by a metaclass is its own native object, a type record.
kt_obj_t instance_native(kt_obj_t self) {
    if (is_class_of_metaclass(self)) {
        return self;
    }
    kt_obj_t native = instance_obj(self)->subobj[0];
    kt_obj_assert_native_inited(native);
    return native;
}

// The object a native base's slot works on and the native class whose slot that is.
struct native_target_t {
    kt_obj_t obj;
    const kt_obj_type_t *type;
};

native_target_t native_target(kt_obj_t self) {
    if (is_class_of_metaclass(self)) {
        return {self, &kt_type_type};
    }
    kt_obj_t native = instance_native(self);
    return {native, kt_obj_get_type(native)};
}

// Looks name up along the class of self (slot: offset of a native slot of interest, or 0).
void lookup_method(kt_obj_t self, qstr name, size_t slot_offset, kt_obj_t *dest) {
    // Cleared first so that a null dest[0] can be read as not found. dest[1] holds the self to
    // pass first, or null when the method takes none.
    dest[0] = KT_OBJ_NULL;
    dest[1] = KT_OBJ_NULL;
    kt_class_lookup_data_t lookup = {self, name, slot_offset, dest, false};
    kt_obj_class_lookup(&lookup, kt_obj_get_type(self));
}

// Calls a method pair with first (when not null) before the arguments.
kt_obj_t call_with_first(kt_obj_t fun, kt_obj_t first, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (first == KT_OBJ_NULL) {
        return kt_call_function_n_kw(fun, n_args, n_kw, args);
    }
    return kt_call_function_with_first(fun, first, n_args, n_kw, args);
}

kt_obj_t call_pair(const kt_obj_t *pair, size_t n_args, const kt_obj_t *args) {
    return call_with_first(pair[0], pair[1], n_args, 0, args);
}

bool is_int(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// ---- Attributes ----

// The instance's members map hands its attributes over to the dict d. It is left as an empty
// read-only table (which every lookup of its own misses at once) pointing at d.
void redirect_members(kt_obj_instance_t *self, kt_obj_t d) {
    kt_obj_instance_note_every_member_name();
    self->members = {};
    self->members.all_keys_are_qstrs = 1;
    self->members.is_fixed = 1;
    self->members.is_linear = 1;
    self->members.table = (kt_map_elem_t *)KT_OBJ_TO_PTR(d);
}

// The instance's attributes become the map of a dict object, which then stands for them: a
// store through either is seen by both.
kt_obj_t members_dict(kt_obj_instance_t *self) {
    if (self->members.is_fixed) {
        return KT_OBJ_FROM_PTR(self->members.table);
    }
    kt_obj_t d = kt_obj_new_dict(0);
    kt_map_t *map = kt_obj_dict_get_map(d);
    kt_map_deinit(map);
    *map = self->members;
    redirect_members(self, d);
    return d;
}

// obj.__dict__ = d makes d the instance's attributes; deleting it leaves none.
void replace_members_dict(kt_obj_instance_t *self, kt_obj_t value) {
    kt_obj_t d = value == KT_OBJ_NULL ? kt_obj_new_dict(0) : kt_obj_cast_to_native_base(value, &kt_type_dict);
    if (d == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("__dict__ must be set to a dictionary, not a '%s'"),
                                kt_obj_get_type_str(value));
    }
    redirect_members(self, d);
}

bool has_slots(const kt_obj_type_t *type) { return (type->flags & KT_TYPE_FLAG_SLOTS) != 0; }

// Whether a class with __slots__ lets its instances hold attr: one of its classes names it.
bool slot_allowed(const kt_obj_type_t *type, qstr attr) {
    for (;;) {
        if (!kt_obj_is_instance_type(type)) {
            return false;
        }
        kt_map_t *locals = &KT_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
        kt_map_elem_t *e = kt_map_lookup(locals, kt_obj_new_qstr(KT_QSTR___slots__), KT_MAP_LOOKUP);
        if (e != nullptr && kt_obj_is_str(e->value) && kt_obj_str_get_qstr(e->value) == attr) {
            return true;
        }
        if (e != nullptr && kt_obj_is_exact_type(e->value, &kt_type_tuple)) {
            size_t n;
            kt_obj_t *names;
            kt_obj_tuple_get(e->value, &n, &names);
            for (size_t i = 0; i < n; ++i) {
                if (kt_obj_is_str(names[i]) && kt_obj_str_get_qstr(names[i]) == attr) {
                    return true;
                }
            }
        }
        if (!KT_OBJ_TYPE_HAS_SLOT(type, parent)) {
            return false;
        }
        kt_obj_t parent = KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(type, parent));
        if (!kt_obj_is_type(parent)) {
            size_t n;
            kt_obj_t *bases;
            kt_obj_tuple_get(parent, &n, &bases);
            kt_cstack_check(); // all bases but the last are a recursion
            for (size_t i = 0; i + 1 < n; ++i) {
                if (slot_allowed((const kt_obj_type_t *)KT_OBJ_TO_PTR(bases[i]), attr)) {
                    return true;
                }
            }
            parent = bases[n - 1];
        }
        type = (const kt_obj_type_t *)KT_OBJ_TO_PTR(parent);
    }
}

void load_non_member(kt_obj_t self_in, qstr attr, kt_obj_t *dest, bool ask_getattr);

void instance_load_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest, bool ask_getattr) {
    kt_obj_instance_t *self = instance_obj(self_in);
    kt_map_elem_t *e = kt_map_lookup(kt_obj_instance_members(self), kt_obj_new_qstr(attr), KT_MAP_LOOKUP);
    if (e != nullptr) {
        dest[0] = e->value;
        return;
    }
    load_non_member(self_in, attr, dest, ask_getattr);
}

// Along the class (and what every object has), then __getattr__ when asked.
void load_non_member(kt_obj_t self_in, qstr attr, kt_obj_t *dest, bool ask_getattr) {
    kt_obj_instance_t *self = instance_obj(self_in);
    const kt_obj_type_t *type = self->base.type;
    if (attr == KT_QSTR___dict__) {
        if (!has_slots(type)) {
            dest[0] = members_dict(self);
        }
        return;
    }
    kt_class_lookup_data_t lookup = {self_in, attr, 0, dest, false};
    kt_obj_class_lookup(&lookup, type);
    if (dest[0] == KT_OBJ_NULL) {
        // What every object has, before __getattr__ is asked.
        kt_obj_class_lookup(&lookup, &kt_type_object);
    }
    kt_obj_t member = dest[0];
    if (member == KT_OBJ_NULL) {
        if (!ask_getattr || kt_obj_never_forwarded_to_getattr(attr)) {
            return;
        }
        kt_obj_t getattr[2];
        lookup_method(self_in, KT_QSTR___getattr__, 0, getattr);
        if (getattr[0] != KT_OBJ_NULL) {
            kt_obj_t name = kt_obj_new_qstr(attr);
            dest[0] = call_pair(getattr, 1, &name);
        }
        return;
    }
    if (!(type->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS) || dest[1] != KT_OBJ_NULL) {
        return;
    }
    if (kt_obj_is_exact_type(member, &kt_type_property)) {
        dest[0] = kt_obj_property_get(member, self_in);
        return;
    }
    if (kt_obj_is_obj(member) && !(kt_obj_get_type(member)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        kt_obj_t get[2];
        kt_load_method_maybe(member, KT_QSTR___get__, get);
        if (get[0] != KT_OBJ_NULL) {
            kt_obj_t args[2] = {self_in, KT_OBJ_FROM_PTR(type)};
            dest[0] = call_pair(get, 2, args);
        }
    }
}

void store_member(kt_obj_instance_t *self, qstr attr, kt_obj_t value, kt_obj_t *dest) {
    kt_obj_t key = kt_obj_new_qstr(attr);
    kt_map_t *members = kt_obj_instance_members(self);
    if (value == KT_OBJ_NULL) {
        kt_map_elem_t *e = kt_map_lookup(members, key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
        if (e == nullptr) {
            return; // failure: the caller raises AttributeError
        }
        e->value = KT_OBJ_NULL;
    } else {
        kt_obj_instance_member_slot(self, key)->value = value;
    }
    dest[0] = KT_OBJ_NULL;
}

// A data descriptor's __set__ or __delete__; true when member had one.
bool call_descriptor_store(kt_obj_t member, kt_obj_t self, kt_obj_t value) {
    if (member == KT_OBJ_NULL || !kt_obj_is_obj(member) || (kt_obj_get_type(member)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        return false;
    }
    kt_obj_t method[2];
    kt_load_method_maybe(member, value == KT_OBJ_NULL ? KT_QSTR___delete__ : KT_QSTR___set__, method);
    if (method[0] == KT_OBJ_NULL) {
        return false;
    }
    kt_obj_t args[2] = {self, value};
    call_pair(method, value == KT_OBJ_NULL ? 1 : 2, args);
    return true;
}

// The last step of a store: into the instance's attributes, if its class lets it hold the name.
void store_plain(kt_obj_instance_t *self, qstr attr, kt_obj_t value, kt_obj_t *dest) {
    if (has_slots(self->base.type) && !slot_allowed(self->base.type, attr)) {
        kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%q' object has no attribute '%q'"),
                          (qstr)self->base.type->name, attr);
    }
    store_member(self, attr, value, dest);
}

// A store through the class's property or data descriptor; true when it had one (dest[0] is
// null when that succeeded).
bool store_through_class(kt_obj_t self_in, qstr attr, kt_obj_t value, kt_obj_t *dest) {
    kt_obj_t member[2];
    lookup_method(self_in, attr, 0, member);
    if (member[0] != KT_OBJ_NULL && kt_obj_is_exact_type(member[0], &kt_type_property)) {
        if (kt_obj_property_set(member[0], self_in, value)) {
            dest[0] = KT_OBJ_NULL;
        }
        return true;
    }
    if (member[1] == KT_OBJ_NULL && call_descriptor_store(member[0], self_in, value)) {
        dest[0] = KT_OBJ_NULL;
        return true;
    }
    return false;
}

// The store every object does when its class does not take it over: __dict__ itself, or one
// attribute.
void store_own(kt_obj_instance_t *self, qstr attr, kt_obj_t value, kt_obj_t *dest) {
    if (attr == KT_QSTR___dict__ && !has_slots(self->base.type)) {
        replace_members_dict(self, value);
        dest[0] = KT_OBJ_NULL;
        return;
    }
    store_plain(self, attr, value, dest);
}

void instance_store_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    kt_obj_instance_t *self = instance_obj(self_in);
    kt_obj_t value = dest[1];
    if (!(self->base.type->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS)) {
        // No descriptors, hooks or __slots__: the common store.
        if (KT_UNLIKELY(attr == KT_QSTR___dict__)) {
            replace_members_dict(self, value);
            dest[0] = KT_OBJ_NULL;
            return;
        }
        store_member(self, attr, value, dest);
        return;
    }
    if (store_through_class(self_in, attr, value, dest)) {
        return;
    }
    kt_obj_t hook[2];
    lookup_method(self_in, value == KT_OBJ_NULL ? KT_QSTR___delattr__ : KT_QSTR___setattr__, 0, hook);
    // A hook bound to the native part is object's own (a str subclass finds it through str):
    // the instance's attributes are its to keep, not the native object's.
    if (hook[0] != KT_OBJ_NULL && hook[1] == self_in) {
        kt_obj_t args[2] = {kt_obj_new_qstr(attr), value};
        call_pair(hook, value == KT_OBJ_NULL ? 1 : 2, args);
        dest[0] = KT_OBJ_NULL;
        return;
    }
    store_own(self, attr, value, dest);
}

// ---- Native bases ----

kt_obj_t make_native(const kt_obj_type_t *native_base, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // The native type itself is passed, not the user's class, so make_new builds an ordinary
    // built-in object.
    return KT_OBJ_TYPE_GET_SLOT(native_base, make_new)(native_base, n_args, n_kw, args);
}

// __init__ run again on a made dict, list or set does what it does on a plain one: a dict takes
// the new items in, a list or set starts over from its argument; other natives keep their value.
void reinit_native(kt_obj_t native, size_t n_pos, size_t n_kw, const kt_obj_t *all) {
    bool is_dict = kt_obj_is_dict_or_ordereddict(native);
    const kt_obj_type_t *t = kt_obj_get_type(native);
    if (!is_dict && t != &kt_type_list && t != &kt_type_set) {
        return;
    }
    if (!is_dict) {
        kt_obj_t clear[2];
        kt_load_method(native, KT_QSTR_clear, clear);
        kt_call_method_n_kw(0, 0, clear);
    }
    kt_obj_t *call = (kt_obj_t *)kt_pystack_alloc((2 + n_pos + 2 * n_kw) * sizeof(kt_obj_t));
    kt_load_method(native, is_dict ? KT_QSTR_update : t == &kt_type_list ? KT_QSTR_extend : KT_QSTR_update, call);
    std::memcpy(call + 2, all, (n_pos + 2 * n_kw) * sizeof(kt_obj_t));
    if (n_pos > 0 || (is_dict && n_kw > 0)) {
        kt_call_method_n_kw(n_pos, is_dict ? n_kw : 0, call);
    }
    kt_pystack_free(call);
}

kt_obj_t native_base_init_wrapper(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t self = args[0];
    const kt_obj_type_t *type = kt_obj_get_type(self);
    if (!kt_obj_type_makes_instances(type)) {
        return kt_const_none; // a native object, or a class: made already
    }
    const kt_obj_type_t *native_base = kt_obj_class_native_base(type);
    if (native_base == nullptr) {
        return kt_const_none; // object.__init__: nothing to make
    }
    // Positionals, then the keyword pairs, as make_new takes them.
    size_t n_pos = n_args - 1, n_kw = kw_args->used;
    kt_obj_t *all = (kt_obj_t *)kt_pystack_alloc((n_pos + 2 * n_kw + 1) * sizeof(kt_obj_t));
    std::memcpy(all, args + 1, n_pos * sizeof(kt_obj_t));
    kt_map_to_pairs(kw_args, all + n_pos);
    kt_obj_t made = instance_obj(self)->subobj[0];
    if (made != native_marker) {
        reinit_native(made, n_pos, n_kw, all);
    } else {
        instance_obj(self)->subobj[0] = make_native(native_base, n_pos, n_kw, all);
    }
    kt_pystack_free(all);
    return kt_const_none;
}

} // namespace

kt_map_elem_t *kt_obj_instance_member_slot(kt_obj_instance_t *self, kt_obj_t key) {
    kt_map_elem_t *e = kt_map_lookup(kt_obj_instance_members(self), key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
    if (e->value != KT_OBJ_NULL) {
        return e; // a member already held: its name is noted
    }
    if (kt_obj_is_qstr(key)) {
        uint32_t *names = KT_STATE_VM(member_names);
        size_t bit = kt_obj_qstr_value(key) % KT_MEMBER_NAME_BITS;
        names[bit / 32] |= 1u << (bit % 32);
    } else {
        kt_obj_instance_note_every_member_name();
    }
    return e;
}

// A text not interned may equal a name interned later, and a dict that stands for an instance's
// members takes stores that bypass the slot above: no name is safe from then on.
void kt_obj_instance_note_every_member_name() {
    std::memset(KT_STATE_VM(member_names), 0xff, KT_MEMBER_NAME_BITS / 8);
}

void kt_obj_instance_load_non_member(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    load_non_member(self, attr, dest, true);
}

KT_DEFINE_CONST_FUN_OBJ_KW(kt_native_base_init_wrapper_obj, 1, native_base_init_wrapper);

bool kt_obj_never_forwarded_to_getattr(qstr attr) {
    return attr == KT_QSTR___getattr__ || attr == KT_QSTR___get__ || attr == KT_QSTR___set__ ||
           attr == KT_QSTR___delattr__ || attr == KT_QSTR___delete__ || attr == KT_QSTR___set_name__ ||
           attr == KT_QSTR___setattr__;
}

void kt_obj_assert_native_inited(kt_obj_t native_obj) {
    if (native_obj == native_marker) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("call super().__init__() first"));
    }
}

kt_obj_t kt_obj_cast_to_native_base(kt_obj_t obj, const kt_obj_type_t *native_type) {
    if (!kt_obj_is_obj(obj)) {
        return KT_OBJ_NULL;
    }
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    if (type == native_type) {
        return obj;
    }
    if (type->flags & KT_TYPE_FLAG_METACLASS) {
        return native_type == &kt_type_type ? obj : KT_OBJ_NULL; // a class is its own type record
    }
    if (kt_obj_is_instance_type(type)) {
        const kt_obj_type_t *native_base = kt_obj_class_native_base(type);
        if (native_base == nullptr || !kt_obj_type_is_subclass_fast(native_base, native_type)) {
            return KT_OBJ_NULL;
        }
        return instance_native(obj);
    }
    return kt_obj_type_is_subclass_fast(type, native_type) ? obj : KT_OBJ_NULL;
}

kt_obj_t kt_obj_cast_to_native_base_or_raise(kt_obj_t obj, const kt_obj_type_t *native_type) {
    kt_obj_t native = kt_obj_cast_to_native_base(obj, native_type);
    if (native == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("descriptor for '%q' objects doesn't apply to a '%q' object"),
                                (qstr)native_type->name, kt_obj_get_type_qstr(obj));
    }
    return native;
}

kt_obj_instance_t *kt_obj_new_instance(const kt_obj_type_t *cls, const kt_obj_type_t **native_base) {
    if (cls->flags & KT_TYPE_FLAG_METACLASS) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("object.__new__(%q) is not safe, use type.__new__()"), (qstr)cls->name);
    }
    const kt_obj_type_t *base = kt_obj_class_native_base(cls);
    kt_obj_instance_t *o = kt_obj_malloc_var(kt_obj_instance_t, kt_obj_t, base != nullptr ? 1 : 0, cls);
    kt_map_init(&o->members, 0);
    if (base != nullptr) {
        o->subobj[0] = native_marker;
    }
    if (native_base != nullptr) {
        *native_base = base;
    }
    return o;
}

kt_obj_t kt_obj_instance_make_new(const kt_obj_type_t *cls, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_obj_t new_fun[2];
    new_fun[0] = new_fun[1] = KT_OBJ_NULL;
    kt_class_lookup_data_t lookup = {KT_OBJ_NULL, KT_QSTR___new__, KT_CLASS_SLOT_OFFSET(make_new), new_fun, false};
    kt_obj_class_lookup(&lookup, cls);
    kt_obj_t self;
    const kt_obj_type_t *native_base = nullptr;
    bool called_new = new_fun[0] != KT_OBJ_NULL && new_fun[0] != KT_OBJ_SENTINEL;
    if (called_new) {
        // __new__ is a static method: it takes the class first.
        self = call_with_first(new_fun[0], KT_OBJ_FROM_PTR(cls), n_args, n_kw, args);
        if (kt_obj_get_type(self) != cls) {
            return self;
        }
    } else if (cls->flags & KT_TYPE_FLAG_METACLASS) {
        // A metaclass without a __new__ of its own makes a class as type does.
        if (n_args != 3) {
            kt_raise_TypeError(KT_ERROR_TEXT("type.__new__() takes exactly 3 arguments"));
        }
        self = kt_type_new(cls, args[0], args[1], args[2], n_kw, args + 3);
    } else {
        self = KT_OBJ_FROM_PTR(kt_obj_new_instance(cls, &native_base));
    }
    kt_obj_t init[2];
    lookup_method(self, KT_QSTR___init__, 0, init);
    if (init[0] != KT_OBJ_NULL) {
        kt_obj_t r = call_with_first(init[0], init[1], n_args, n_kw, args);
        if (r != kt_const_none) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("__init__() should return None, not '%s'"), kt_obj_get_type_str(r));
        }
    }
    if (!called_new && native_base != nullptr && instance_obj(self)->subobj[0] == native_marker) {
        instance_obj(self)->subobj[0] = make_native(native_base, n_args, n_kw, args);
    }
    return self;
}

kt_obj_t kt_obj_new_instance_of_native(const kt_obj_type_t *cls, kt_obj_t native) {
    kt_obj_instance_t *o = kt_obj_new_instance(cls, nullptr);
    o->subobj[0] = native;
    return KT_OBJ_FROM_PTR(o);
}

void kt_obj_instance_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] == KT_OBJ_NULL) {
        instance_load_attr(self, attr, dest, true);
    } else {
        instance_store_attr(self, attr, dest);
    }
}

kt_obj_t kt_obj_instance_load_plain(kt_obj_t self, qstr attr) {
    kt_obj_t dest[2] = {KT_OBJ_NULL, KT_OBJ_NULL};
    instance_load_attr(self, attr, dest, false);
    if (dest[0] == KT_OBJ_NULL) {
        kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%s' object has no attribute '%q'"),
                          kt_obj_get_type_str(self), attr);
    }
    return dest[1] == KT_OBJ_NULL ? dest[0] : kt_obj_new_bound_meth(dest[0], dest[1]);
}

void kt_obj_instance_store_plain(kt_obj_t self, qstr attr, kt_obj_t value) {
    kt_obj_t dest[2] = {KT_OBJ_SENTINEL, value};
    if (!store_through_class(self, attr, value, dest)) {
        store_own(instance_obj(self), attr, value, dest);
    }
    if (dest[0] != KT_OBJ_NULL) {
        kt_raise_msg_varg(&kt_type_AttributeError, KT_ERROR_TEXT("'%s' object has no attribute '%q'"),
                          kt_obj_get_type_str(self), attr);
    }
}

kt_obj_t kt_obj_index_value(kt_obj_t o) {
    if (is_int(o)) {
        return o;
    }
    if (o == kt_const_false || o == kt_const_true) {
        return kt_obj_new_small_int(o == kt_const_true);
    }
    if (!kt_obj_is_obj(o) || !kt_obj_type_makes_instances(kt_obj_get_type(o))) {
        return KT_OBJ_NULL;
    }
    kt_obj_t method[2];
    lookup_method(o, KT_QSTR___index__, 0, method);
    if (method[0] != KT_OBJ_NULL) {
        kt_obj_t r = call_pair(method, 0, nullptr);
        if (!is_int(r)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("__index__ returned non-int (type %s)"), kt_obj_get_type_str(r));
        }
        return r;
    }
    kt_obj_t native = kt_obj_cast_to_native_base(o, &kt_type_int);
    return native != KT_OBJ_NULL && is_int(native) ? native : KT_OBJ_NULL;
}

bool kt_obj_instance_is_callable(kt_obj_t self) {
    kt_obj_t call[2];
    lookup_method(self, KT_QSTR___call__, KT_CLASS_SLOT_OFFSET(call), call);
    return call[0] != KT_OBJ_NULL;
}

// ---- Special-method slots ----

namespace {

// The line a traceback ends with for an instance of a Python exception class: its name, then
// its own __str__ when it has one, else the message its native exception holds. A __str__ that
// raises must not hide the exception being reported.
bool print_exception_line(const kt_print_t *print, kt_obj_t self) {
    kt_obj_t native = instance_native(self);
    if (!kt_obj_is_native_exception_instance(native)) {
        return false;
    }
    qstr name = (qstr)kt_obj_get_type(self)->name;
    kt_obj_t method[2];
    lookup_method(self, KT_QSTR___str__, KT_CLASS_SLOT_OFFSET(print), method);
    // Without a __str__ of its own the class name is written here with no colon;
    // PRINT_EXC_SUBCLASS goes along so that the native printer does not add a name again.
    if (method[0] == KT_OBJ_SENTINEL || method[0] == KT_OBJ_NULL) {
        kt_printf(print, "%q", name);
        kt_obj_print_helper(print, native, (kt_print_kind_t)(PRINT_EXC | PRINT_EXC_SUBCLASS));
        return true;
    }
    kt_printf(print, "%q: ", name);
    nlr_buf_t nlr;
    // nlr_push returns 0 on the first pass and non-zero when an exception jumps back to it. The
    // handler is popped before printing, so only the __str__ call is covered.
    if (nlr_push(&nlr) == 0) {
        kt_obj_t text = call_pair(method, 0, nullptr);
        nlr_pop();
        kt_obj_print_helper(print, text, PRINT_STR);
    } else {
        kt_print_str(print, "<exception str() failed>");
    }
    return true;
}

// Text and exceptions print something else for str() than for repr(); other natives do not.
bool prints_own_str(kt_obj_t self) {
    native_target_t target = native_target(self);
    const kt_obj_type_t *t = target.type;
    return t == &kt_type_str || t == &kt_type_bytes || t == &kt_type_bytearray ||
           kt_obj_is_native_exception_instance(target.obj);
}

} // namespace

void kt_obj_instance_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    if (kind == PRINT_EXC && !is_class_of_metaclass(self) && print_exception_line(print, self)) {
        return;
    }
    kt_obj_t method[2];
    lookup_method(self, kind == PRINT_STR ? KT_QSTR___str__ : KT_QSTR___repr__, KT_CLASS_SLOT_OFFSET(print), method);
    if (kind == PRINT_STR && (method[0] == KT_OBJ_NULL || (method[0] == KT_OBJ_SENTINEL && !prints_own_str(self)))) {
        // str() of an object whose class has no __str__ of its own is its repr, which a
        // subclass may have changed (a dict subclass's __repr__ shows in print())
        kt_obj_t repr[2];
        lookup_method(self, KT_QSTR___repr__, KT_CLASS_SLOT_OFFSET(print), repr);
        if (method[0] == KT_OBJ_NULL || repr[0] != KT_OBJ_SENTINEL) {
            method[0] = repr[0];
            method[1] = repr[1];
        }
    }
    const kt_obj_type_t *type = kt_obj_get_type(self);
    if (method[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(self);
        if (kt_obj_is_native_exception_instance(target.obj) && kind != PRINT_STR) {
            kt_printf(print, "%q", (qstr)type->name);
            kind = (kt_print_kind_t)(kind | PRINT_EXC_SUBCLASS);
        }
        KT_OBJ_TYPE_GET_SLOT(target.type, print)(print, target.obj, kind);
    } else if (method[0] != KT_OBJ_NULL) {
        kt_obj_print_helper(print, call_pair(method, 0, nullptr), PRINT_STR);
    } else {
        kt_printf(print, "<%q object at %p>", (qstr)type->name, KT_OBJ_TO_PTR(self));
    }
}

kt_obj_t kt_obj_instance_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_cstack_check(); // __call__ may itself be an instance
    kt_obj_t call[2];
    lookup_method(self, KT_QSTR___call__, KT_CLASS_SLOT_OFFSET(call), call);
    if (call[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(self);
        return KT_OBJ_TYPE_GET_SLOT(target.type, call)(target.obj, n_args, n_kw, args);
    }
    if (call[0] == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object is not callable"), kt_obj_get_type_str(self));
    }
    return call_with_first(call[0], call[1], n_args, n_kw, args);
}

kt_obj_t kt_obj_instance_unary_op(kt_unary_op_t op, kt_obj_t self) {
    qstr name = kt_unary_op_method_name[op];
    if (name == KT_QSTRnull) {
        return KT_OBJ_NULL;
    }
    kt_obj_t method[2];
    if (op == KT_UNARY_OP_INT_MAYBE) {
        // An index or other exact integer asks __index__ first, as CPython's int() falls back to.
        lookup_method(self, KT_QSTR___index__, 0, method);
        if (method[0] != KT_OBJ_NULL) {
            kt_obj_t r = call_pair(method, 0, nullptr);
            if (!is_int(r)) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("__index__ returned non-int (type %s)"), kt_obj_get_type_str(r));
            }
            return r;
        }
    }
    lookup_method(self, name, KT_CLASS_SLOT_OFFSET(unary_op), method);
    if (method[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(self);
        return KT_OBJ_TYPE_HAS_SLOT(target.type, unary_op) ? KT_OBJ_TYPE_GET_SLOT(target.type, unary_op)(op, target.obj)
                                                           : KT_OBJ_NULL;
    }
    if (method[0] == KT_OBJ_NULL || method[0] == kt_const_none) {
        // A method set to None (__hash__ = None) declines. Without __hash__, a class that
        // defines equality is unhashable; others hash by identity.
        if (op != KT_UNARY_OP_HASH || method[0] == kt_const_none) {
            return KT_OBJ_NULL;
        }
        kt_obj_t eq[2];
        lookup_method(self, KT_QSTR___eq__, 0, eq);
        return eq[0] != KT_OBJ_NULL ? KT_OBJ_NULL : kt_small_int_from_word((kt_uint_t)self >> 2);
    }
    kt_obj_t r = call_pair(method, 0, nullptr);
    if (op == KT_UNARY_OP_HASH) {
        return kt_obj_is_small_int(r) ? r : kt_small_int_from_word((kt_uint_t)kt_obj_get_int_truncated(r));
    }
    if (op == KT_UNARY_OP_INT_MAYBE && !is_int(r)) {
        kt_raise_TypeError(nullptr);
    }
    return r;
}

namespace {

// Relies on the reflected operators being one unbroken run of the enum, from REVERSE_OR to
// REVERSE_POWER.
bool is_reflected(kt_binary_op_t op) { return op >= KT_BINARY_OP_REVERSE_OR && op <= KT_BINARY_OP_REVERSE_POWER; }

// o as a built-in object: itself, or the native object of an instance with a native base;
// KT_OBJ_NULL for an instance of a plain user class.
kt_obj_t native_operand(kt_obj_t o) {
    const kt_obj_type_t *type = kt_obj_get_type(o);
    if (!kt_obj_is_instance_type(type)) {
        return o;
    }
    return kt_obj_class_native_base(type) != nullptr ? instance_native(o) : KT_OBJ_NULL;
}

} // namespace

kt_obj_t kt_obj_instance_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    qstr name = kt_binary_op_method_name[op];
    if (name == KT_QSTRnull) {
        return KT_OBJ_NULL;
    }
    kt_obj_t method[2];
    lookup_method(lhs, name, KT_CLASS_SLOT_OFFSET(binary_op), method);
    if (method[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(lhs);
        if (!KT_OBJ_TYPE_HAS_SLOT(target.type, binary_op)) {
            return KT_OBJ_NULL;
        }
        kt_obj_t native = target.obj;
        kt_obj_t r = KT_OBJ_TYPE_GET_SLOT(target.type, binary_op)(op, native, rhs);
        kt_obj_t other = r == KT_OBJ_NULL && is_reflected(op) ? native_operand(rhs) : KT_OBJ_NULL;
        if (other != KT_OBJ_NULL) {
            // 1 + MyInt(2): the left operand declined a subclass it did not know. The inherited
            // reflected operator is the plain one on the native values, which runs no Python code.
            return kt_binary_op((kt_binary_op_t)(op - (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR)), other, native);
        }
        // An in-place operation answers with the object it changed: that is the instance.
        return r == native ? lhs : r;
    }
    if (method[0] == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    kt_obj_t r = call_pair(method, 1, &rhs);
    if (r == kt_const_notimplemented) {
        return KT_OBJ_NULL;
    }
    return op == KT_BINARY_OP_CONTAINS ? kt_obj_new_bool(kt_obj_is_true(r)) : r;
}


kt_obj_t kt_obj_instance_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    qstr name = value == KT_OBJ_SENTINEL ? KT_QSTR___getitem__
                : value == KT_OBJ_NULL   ? KT_QSTR___delitem__
                                         : KT_QSTR___setitem__;
    kt_obj_t method[2];
    lookup_method(self, name, KT_CLASS_SLOT_OFFSET(subscr), method);
    if (method[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(self);
        // A dict subclass's missing key goes to its __missing__, which the dict looks for.
        kt_obj_t on = kt_obj_is_dict_or_ordereddict(target.obj) ? self : target.obj;
        return KT_OBJ_TYPE_GET_SLOT(target.type, subscr)(on, index, value);
    }
    if (method[0] == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    kt_obj_t args[2] = {index, value};
    kt_obj_t r = call_pair(method, value == KT_OBJ_SENTINEL || value == KT_OBJ_NULL ? 1 : 2, args);
    return value == KT_OBJ_SENTINEL ? r : kt_const_none;
}

kt_obj_t kt_obj_instance_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    kt_obj_t method[2];
    lookup_method(self, KT_QSTR___iter__, KT_CLASS_SLOT_OFFSET(iter), method);
    if (method[0] == KT_OBJ_SENTINEL) {
        native_target_t target = native_target(self);
        const kt_obj_type_t *t = target.type;
        if (t->flags & KT_TYPE_FLAG_ITER_NEXT) {
            return target.obj;
        }
        kt_getiter_fun_t getiter = (t->flags & KT_TYPE_FLAG_ITER_PAIR) ? KT_OBJ_TYPE_GET_SLOT_AS(t, iter, iter_pair)->getiter
                                                                       : KT_OBJ_TYPE_GET_SLOT(t, iter);
        if (iter_buf == nullptr) {
            iter_buf = m_new_obj(kt_obj_iter_buf_t);
        }
        return getiter(target.obj, iter_buf);
    }
    if (method[0] == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    // What __iter__ gives must be an iterator, so the error shows here rather than at the first
    // step (or never, when nothing steps it).
    kt_obj_t iter = call_pair(method, 0, nullptr);
    const kt_obj_type_t *t = kt_obj_get_type(iter);
    if ((t->flags & KT_TYPE_FLAG_ITER_MASK) == 0 || (t->flags & KT_TYPE_FLAG_USER_CLASS)) {
        kt_obj_t next[2];
        kt_load_method_maybe(iter, KT_QSTR___next__, next);
        if (next[0] == KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("iter() returned non-iterator of type '%s'"), kt_obj_get_type_str(iter));
        }
    }
    return iter;
}

kt_int_t kt_obj_instance_get_buffer(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags) {
    if (is_class_of_metaclass(self) || kt_obj_class_native_base(kt_obj_get_type(self)) == nullptr) {
        return 1;
    }
    kt_obj_t native = instance_native(self);
    const kt_obj_type_t *t = kt_obj_get_type(native);
    return KT_OBJ_TYPE_HAS_SLOT(t, buffer) ? KT_OBJ_TYPE_GET_SLOT(t, buffer)(native, info, flags) : 1;
}
