// The type of classes: type(x), calling and subscripting a class, the depth-first lookup along
// the bases and its order (__mro__), the subclass tests with a metaclass's hooks, and the native
// object an instance of a class derived from a native type carries.

#include "py/objtype.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objcomplex.h"
#include "py/objdeque.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objrange.h"
#include "py/objset.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

const kt_obj_type_t *type_ptr(kt_obj_t o) { return (const kt_obj_type_t *)KT_OBJ_TO_PTR(o); }

// The parent slot: a type, a tuple of types, or KT_OBJ_NULL.
kt_obj_t parent_of(const kt_obj_type_t *t) {
    return KT_OBJ_TYPE_HAS_SLOT(t, parent) ? KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(t, parent)) : KT_OBJ_NULL;
}

// slot_offset locates a slot's index byte inside the type record, and a zero byte means the slot
// is absent. Iteration can also be declared through flags, so iter gets a second test.
bool has_native_slot(const kt_obj_type_t *t, size_t slot_offset) {
    if (((const uint8_t *)t)[slot_offset] != 0) {
        return true;
    }
    return slot_offset == KT_CLASS_SLOT_OFFSET(iter) && (t->flags & KT_TYPE_FLAG_ITER_MASK) != 0;
}

// Steps 1 to 3 of the lookup at one class; true when it answered.
// What a lookup for an object answers with a member found in the namespace of type.
void take_member(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type, kt_obj_t member) {
    // The common case first: a function of a user class binds to the instance.
    if (kt_obj_is_obj(member) && kt_obj_get_type(member) == &kt_type_fun_bc && kt_obj_is_instance_type(type)) {
        lookup->dest[0] = member;
        lookup->dest[1] = lookup->obj;
        return;
    }
    if (kt_obj_is_exact_type(member, &kt_type_property)) {
        lookup->dest[0] = member;
    } else {
        kt_convert_member_lookup(kt_obj_method_self(lookup->obj, type), type, member, lookup->dest);
    }
}

bool lookup_at(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type) {
    kt_obj_t *dest = lookup->dest;
    bool native = !kt_obj_is_instance_type(type);
    lookup->met_native = lookup->met_native || native;
    if (lookup->slot_offset != 0 && native && has_native_slot(type, lookup->slot_offset)) {
        dest[0] = KT_OBJ_SENTINEL;
        return true;
    }
    if (KT_OBJ_TYPE_HAS_SLOT(type, locals_dict)) {
        kt_map_t *locals = &KT_OBJ_TYPE_GET_SLOT(type, locals_dict)->map;
        kt_map_elem_t *e = kt_map_lookup(locals, kt_obj_new_qstr(lookup->attr), KT_MAP_LOOKUP);
        if (e != nullptr) {
            lookup->found = e;
            lookup->found_in = type;
            if (lookup->is_type) {
                kt_convert_member_lookup(KT_OBJ_NULL, type_ptr(lookup->obj), e->value, dest);
            } else {
                take_member(lookup, type, e->value);
            }
            return true;
        }
    }
    if (lookup->obj != KT_OBJ_NULL && !lookup->is_type && native && type != &kt_type_object &&
        kt_obj_is_obj(lookup->obj) && kt_obj_type_makes_instances(kt_obj_get_type(lookup->obj))) {
        // Attributes the native base provides through its attribute slot; an instance whose
        // native object is not made yet has none.
        kt_obj_t native_obj = ((kt_obj_instance_t *)KT_OBJ_TO_PTR(lookup->obj))->subobj[0];
        if (native_obj != KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj)) {
            kt_load_method_maybe(native_obj, lookup->attr, dest);
            if (dest[0] != KT_OBJ_NULL) {
                // The native's operations see the instance (its own __str__), and an exception's
                // methods take it too, so that it is what with_traceback returns and split derives
                // from; they reach the native object themselves.
                if (dest[1] == native_obj &&
                    (kt_obj_is_exact_type(dest[0], &kt_type_slot_method) || kt_obj_is_native_exception_instance(native_obj))) {
                    dest[1] = lookup->obj;
                }
                return true;
            }
        }
    }
    return false;
}

} // namespace

size_t kt_obj_class_native_base_count(const kt_obj_type_t *type, const kt_obj_type_t **native_base) {
    size_t count = 0;
    for (;;) {
        if (type == &kt_type_object) {
            return count;
        }
        if (!kt_obj_is_instance_type(type)) {
            *native_base = type;
            return count + 1;
        }
        kt_obj_t parent = parent_of(type);
        if (parent == KT_OBJ_NULL) {
            return count;
        }
        if (!kt_obj_is_type(parent)) {
            size_t n;
            kt_obj_t *items;
            kt_obj_tuple_get(parent, &n, &items);
            kt_cstack_check(); // each further base is a recursion
            for (size_t i = 0; i < n; ++i) {
                count += kt_obj_class_native_base_count(type_ptr(items[i]), native_base);
            }
            return count;
        }
        type = type_ptr(parent);
    }
}

namespace {

// type(x) gives the class of x; type(name, bases, dict, **kwargs) makes a class.
kt_obj_t type_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (n_args == 1 && n_kw == 0) {
        return KT_OBJ_FROM_PTR(kt_obj_get_type(args[0]));
    }
    if (n_args != 3) {
        kt_raise_TypeError(KT_ERROR_TEXT("type() takes 1 or 3 arguments"));
    }
    if (type == &kt_type_type && kt_obj_is_exact_type(args[1], &kt_type_tuple)) {
        // type(name, bases, ns) with a base of another metaclass makes the class with that one
        const kt_obj_type_t *winner = kt_type_winning_metaclass(type, args[1]);
        if (winner != type) {
            return kt_call_function_n_kw(KT_OBJ_FROM_PTR(winner), n_args, n_kw, args);
        }
    }
    return kt_type_new(type, args[0], args[1], args[2], n_kw, args + 3);
}

void type_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<class '%q'>", (qstr)type_ptr(self)->name);
}

kt_obj_t type_call(kt_obj_t self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_type_t *t = type_ptr(self);
    if (!KT_OBJ_TYPE_HAS_SLOT(t, make_new)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("cannot create '%q' instances"), (qstr)t->name);
    }
    // The type is passed along because one make_new can serve many classes, as
    // kt_obj_instance_make_new does for those built here.
    return KT_OBJ_TYPE_GET_SLOT(t, make_new)(t, n_args, n_kw, args);
}

// C[x] on a class asks its __class_getitem__ (a class method).
// The built-in containers (and classes derived from them) are generic in annotations:
// list[int] is types.GenericAlias(list, int).
bool is_builtin_generic(const kt_obj_type_t *t) {
    const kt_obj_type_t *native = kt_obj_is_instance_type(t) ? kt_obj_class_native_base(t) : t;
    return native == &kt_type_list || native == &kt_type_dict || native == &kt_type_tuple ||
           native == &kt_type_set || native == &kt_type_frozenset || native == &kt_type_type ||
           native == &kt_type_deque || native == &kt_type_ordereddict;
}

kt_obj_t builtin_generic_alias(kt_obj_t cls, kt_obj_t index) {
    kt_obj_t types = kt_import_name(KT_QSTR_types, kt_const_none, kt_obj_new_small_int(0));
    kt_obj_t args[2] = {cls, index};
    return kt_call_function_n_kw(kt_load_attr(types, KT_QSTR_GenericAlias), 2, 0, args);
}

// int | None and the like: the types.UnionType annotations write; other operands are theirs to
// answer (a typing alias's __ror__).
kt_obj_t type_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    if ((op != KT_BINARY_OP_OR && op != KT_BINARY_OP_REVERSE_OR) || (!kt_obj_is_type(rhs) && rhs != kt_const_none)) {
        return KT_OBJ_NULL;
    }
    kt_obj_t types = kt_import_name(KT_QSTR_types, kt_const_none, kt_obj_new_small_int(0));
    kt_obj_t args[2] = {op == KT_BINARY_OP_OR ? lhs : rhs, op == KT_BINARY_OP_OR ? rhs : lhs};
    return kt_call_function_n_kw(kt_load_attr(types, KT_QSTR__union_of), 2, 0, args);
}

kt_obj_t type_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    if (value != KT_OBJ_SENTINEL) {
        return KT_OBJ_NULL;
    }
    kt_obj_t method[3];
    kt_load_method_maybe(self, KT_QSTR___class_getitem__, method);
    if (method[0] == KT_OBJ_NULL) {
        return is_builtin_generic(type_ptr(self)) ? builtin_generic_alias(self, index) : KT_OBJ_NULL;
    }
    method[2] = index;
    return kt_call_method_n_kw(1, 0, method);
}

kt_obj_t builtin_isinstance(kt_obj_t obj, kt_obj_t classinfo) { return kt_builtin_isinstance(obj, classinfo); }
kt_obj_t builtin_issubclass(kt_obj_t cls, kt_obj_t classinfo) { return kt_builtin_issubclass(cls, classinfo); }

// The metaclass's __instancecheck__ or __subclasscheck__ of a class whose metaclass is not
// type, called with what is tested; KT_OBJ_NULL when there is none to ask.
kt_obj_t ask_metaclass_hook(kt_obj_t cls, qstr hook, kt_obj_t tested) {
    kt_obj_t method[3] = {KT_OBJ_NULL, KT_OBJ_NULL, tested};
    if (!kt_obj_is_type(cls)) {
        // An object of a class with the hook stands for a set of classes (a type alias).
        if (!kt_obj_is_obj(cls) || !kt_obj_type_makes_instances(kt_obj_get_type(cls))) {
            return KT_OBJ_NULL;
        }
        kt_class_lookup_data_t lookup = {cls, hook, 0, method, false};
        kt_obj_class_lookup(&lookup, kt_obj_get_type(cls));
    } else if (kt_obj_get_type(cls) == &kt_type_type) {
        return KT_OBJ_NULL;
    } else {
        kt_class_lookup_data_t lookup = {cls, hook, 0, method, false};
        kt_obj_class_lookup(&lookup, kt_obj_get_type(cls));
    }
    if (method[0] == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    return kt_obj_new_bool(kt_obj_is_true(kt_call_method_n_kw(1, 0, method)));
}

// A tuple of classes answers for any of its items, each asked as isinstance/issubclass would.
bool is_tuple(kt_obj_t o) { return kt_obj_is_exact_type(o, &kt_type_tuple); }

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_type, KT_QSTR_type, KT_TYPE_FLAG_NONE, make_new, type_make_new, print, type_print,
                         call, type_call, attr, kt_obj_class_attr, subscr, type_subscr, binary_op, type_binary_op, locals_dict,
                         &kt_type_locals_dict);

KT_DEFINE_CONST_FUN_OBJ_2(kt_builtin_isinstance_obj, builtin_isinstance);
KT_DEFINE_CONST_FUN_OBJ_2(kt_builtin_issubclass_obj, builtin_issubclass);

namespace {

void walk_bases(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type) {
    for (;;) {
        if (lookup_at(lookup, type)) {
            return;
        }
        kt_obj_t parent = parent_of(type);
        if (parent == KT_OBJ_NULL) {
            return;
        }
        if (!kt_obj_is_type(parent)) {
            // A tuple of bases: all but the last depth-first here, the last by this loop.
            kt_cstack_check();
            size_t n;
            kt_obj_t *items;
            kt_obj_tuple_get(parent, &n, &items);
            for (size_t i = 0; i + 1 < n; ++i) {
                if (items[i] == KT_OBJ_FROM_PTR(&kt_type_object)) {
                    continue;
                }
                walk_bases(lookup, type_ptr(items[i]));
                if (lookup->dest[0] != KT_OBJ_NULL) {
                    return;
                }
            }
            parent = items[n - 1];
        }
        type = type_ptr(parent);
        // object is searched only on purpose (super's fallback, native lookups): a plain class
        // must not find object's native slots, its instances have no native object.
        if (type == &kt_type_object) {
            return;
        }
    }
}

kt_method_cache_entry_t &method_cache_slot(const kt_obj_type_t *type, qstr attr) {
    uint32_t h = ((uint32_t)(uintptr_t)type >> 4) * 0x9E3779B1u ^ (uint32_t)attr * 0x85EBCA6Bu;
    return KT_STATE_VM(method_cache)[(h >> 16) % KT_METHOD_CACHE_SIZE];
}

} // namespace

// Lookups for an instance along bases that are all classes made at run time depend only on the
// class namespaces, so their answer (the entry found, or none) is remembered per class and
// name until a class is made or a namespace gains or loses a key. The entry itself is read
// again on each use, so rebinding a method needs no invalidation.
void kt_obj_class_lookup(kt_class_lookup_data_t *lookup, const kt_obj_type_t *type) {
    bool cacheable = !lookup->is_type && lookup->obj != KT_OBJ_NULL && kt_obj_is_instance_type(type);
    if (!cacheable) {
        walk_bases(lookup, type);
        return;
    }
    uint32_t epoch = KT_STATE_VM(namespace_epoch);
    kt_method_cache_entry_t &c = method_cache_slot(type, lookup->attr);
    if (c.type == type && c.attr == lookup->attr && c.epoch == epoch) {
        if (c.found == nullptr) {
            return;
        }
        if (c.found->key == kt_obj_new_qstr(lookup->attr)) {
            take_member(lookup, c.found_in, c.found->value);
            return;
        }
    }
    lookup->found = nullptr;
    lookup->met_native = false;
    walk_bases(lookup, type);
    // A namespace changed by the walk itself (an __eq__ of a key) leaves nothing to remember.
    if (lookup->met_native || KT_STATE_VM(namespace_epoch) != epoch ||
        (lookup->found != nullptr && lookup->found->key != kt_obj_new_qstr(lookup->attr))) {
        return;
    }
    c = {type, epoch, lookup->found, lookup->found_in, lookup->attr};
}

const kt_obj_type_t *kt_obj_class_native_base(const kt_obj_type_t *cls) {
    const kt_obj_type_t *native_base = nullptr;
    kt_obj_class_native_base_count(cls, &native_base);
    return native_base;
}

namespace {

void add_to_mro(kt_obj_t mro, const kt_obj_type_t *t) {
    for (;;) {
        if (t == &kt_type_object) {
            return;
        }
        size_t n;
        kt_obj_t *items;
        kt_obj_list_get(mro, &n, &items);
        bool seen = false;
        for (size_t i = 0; i < n && !seen; ++i) {
            seen = items[i] == KT_OBJ_FROM_PTR(t);
        }
        if (!seen) {
            kt_obj_list_append(mro, KT_OBJ_FROM_PTR(t));
        }
        kt_obj_t parent = parent_of(t);
        if (parent == KT_OBJ_NULL) {
            return;
        }
        if (!kt_obj_is_type(parent)) {
            kt_obj_tuple_get(parent, &n, &items);
            kt_cstack_check(); // all bases but the last are a recursion
            for (size_t i = 0; i + 1 < n; ++i) {
                add_to_mro(mro, type_ptr(items[i]));
            }
            parent = items[n - 1];
        }
        t = type_ptr(parent);
    }
}

} // namespace

kt_obj_t kt_obj_class_mro(const kt_obj_type_t *t) {
    kt_obj_t mro = kt_obj_new_list(0, nullptr);
    add_to_mro(mro, t);
    kt_obj_list_append(mro, KT_OBJ_FROM_PTR(&kt_type_object));
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(mro, &n, &items);
    return kt_obj_new_tuple(n, items);
}

bool kt_obj_is_subclass_fast(kt_obj_t object, kt_obj_t classinfo) {
    for (;;) {
        if (object == classinfo) {
            return true;
        }
        if (!kt_obj_is_type(object)) {
            return false;
        }
        kt_obj_t parent = parent_of(type_ptr(object));
        if (parent == KT_OBJ_NULL) {
            return false;
        }
        if (!kt_obj_is_type(parent)) {
            size_t n;
            kt_obj_t *items;
            kt_obj_tuple_get(parent, &n, &items);
            kt_cstack_check(); // all bases but the last are a recursion
            for (size_t i = 0; i + 1 < n; ++i) {
                if (kt_obj_is_subclass_fast(items[i], classinfo)) {
                    return true;
                }
            }
            parent = items[n - 1];
        }
        object = parent;
    }
}

bool kt_obj_is_subclass(kt_obj_t object, kt_obj_t classinfo) {
    size_t n;
    kt_obj_t *items;
    if (kt_obj_is_type(classinfo)) {
        n = 1;
        items = &classinfo;
    } else if (is_tuple(classinfo)) {
        kt_obj_tuple_get(classinfo, &n, &items);
    } else {
        kt_raise_TypeError(KT_ERROR_TEXT("issubclass() arg 2 must be a class or a tuple of classes"));
    }
    for (size_t i = 0; i < n; ++i) {
        if (items[i] == KT_OBJ_FROM_PTR(&kt_type_object) || kt_obj_is_subclass_fast(object, items[i])) {
            return true;
        }
    }
    return false;
}

namespace {

// A tuple of classes answers for any of its items (tuples may nest); false when classinfo is
// not a tuple, with *answer left alone.
bool any_in_tuple(kt_obj_t (*test)(kt_obj_t, kt_obj_t), kt_obj_t tested, kt_obj_t classinfo, kt_obj_t *answer) {
    if (!is_tuple(classinfo)) {
        return false;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(classinfo, &n, &items);
    kt_cstack_check();
    *answer = kt_const_false;
    for (size_t i = 0; i < n && *answer == kt_const_false; ++i) {
        *answer = test(tested, items[i]);
    }
    return true;
}

} // namespace

kt_obj_t kt_builtin_isinstance(kt_obj_t obj, kt_obj_t classinfo) {
    kt_obj_t cls = KT_OBJ_FROM_PTR(kt_obj_get_type(obj));
    if (cls == classinfo) {
        return kt_const_true; // the exact class never asks a hook
    }
    kt_obj_t answer = ask_metaclass_hook(classinfo, KT_QSTR___instancecheck__, obj);
    if (answer != KT_OBJ_NULL || any_in_tuple(kt_builtin_isinstance, obj, classinfo, &answer)) {
        return answer;
    }
    return kt_obj_new_bool(kt_obj_is_subclass(cls, classinfo));
}

kt_obj_t kt_builtin_issubclass(kt_obj_t cls, kt_obj_t classinfo) {
    kt_obj_t answer = ask_metaclass_hook(classinfo, KT_QSTR___subclasscheck__, cls);
    if (answer != KT_OBJ_NULL || any_in_tuple(kt_builtin_issubclass, cls, classinfo, &answer)) {
        return answer;
    }
    if (!kt_obj_is_type(cls)) {
        kt_raise_TypeError(KT_ERROR_TEXT("issubclass() arg 1 must be a class"));
    }
    return kt_obj_new_bool(kt_obj_is_subclass(cls, classinfo));
}

kt_obj_t kt_obj_native_of(kt_obj_t obj) {
    if (!kt_obj_is_obj(obj)) {
        return obj;
    }
    const kt_obj_type_t *type = kt_obj_get_type(obj);
    if (!kt_obj_type_makes_instances(type) || kt_obj_class_native_base(type) == nullptr) {
        return obj;
    }
    kt_obj_t native_obj = ((kt_obj_instance_t *)KT_OBJ_TO_PTR(obj))->subobj[0];
    kt_obj_assert_native_inited(native_obj);
    return native_obj;
}

// The str, bytes, number and range methods read their operand's own storage, so an instance of
// a subclass hands them its native object (the text or number it holds).
kt_obj_t kt_obj_method_self(kt_obj_t obj, const kt_obj_type_t *type) {
    if (type == &kt_type_str || type == &kt_type_bytes || type == &kt_type_int || type == &kt_type_float ||
        type == &kt_type_complex || type == &kt_type_range) {
        return kt_obj_native_of(obj);
    }
    return obj;
}
