// The type of type records: type(x), type(name, bases, dict), calling a class, class
// attributes; the depth-first lookup along the bases; the subclass tests and the class
// statement's __build_class__.

#include "py/objtype.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objcomplex.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objrange.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

const kt_obj_type_t *type_ptr(kt_obj_t o) { return (const kt_obj_type_t *)KT_OBJ_TO_PTR(o); }
kt_obj_type_t *mutable_type(const kt_obj_type_t *t) { return const_cast<kt_obj_type_t *>(t); }

// The parent slot: a type, a tuple of types, or KT_OBJ_NULL.
kt_obj_t parent_of(const kt_obj_type_t *t) {
    return KT_OBJ_TYPE_HAS_SLOT(t, parent) ? KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(t, parent)) : KT_OBJ_NULL;
}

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
        kt_obj_is_obj(lookup->obj) && kt_obj_is_instance_type(kt_obj_get_type(lookup->obj))) {
        // Attributes the native base provides through its attribute slot; an instance whose
        // native object is not made yet has none.
        kt_obj_t native_obj = ((kt_obj_instance_t *)KT_OBJ_TO_PTR(lookup->obj))->subobj[0];
        if (native_obj != KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj)) {
            kt_load_method_maybe(native_obj, lookup->attr, dest);
            if (dest[0] != KT_OBJ_NULL) {
                // An exception's methods take the instance, so that it is what with_traceback
                // returns and split derives from; they reach the native object themselves.
                if (dest[1] == native_obj && kt_obj_is_native_exception_instance(native_obj)) {
                    dest[1] = lookup->obj;
                }
                return true;
            }
        }
    }
    return false;
}

// Counts the native bases of a class (object and bare classes count 0); the last one found
// goes to *native_base.
size_t count_native_bases(const kt_obj_type_t *type, const kt_obj_type_t **native_base) {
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
                count += count_native_bases(type_ptr(items[i]), native_base);
            }
            return count;
        }
        type = type_ptr(parent);
    }
}

// ---- type(...) and class creation ----

bool has_attr_protected(kt_obj_t o, qstr attr) {
    kt_obj_t dest[2];
    kt_load_method_protected(o, attr, dest, true);
    return dest[0] != KT_OBJ_NULL;
}

bool is_special_accessor(kt_obj_t key, kt_obj_t value) {
    if (key == kt_obj_new_qstr(KT_QSTR___setattr__) || key == kt_obj_new_qstr(KT_QSTR___delattr__) ||
        kt_obj_is_exact_type(value, &kt_type_property)) {
        return true;
    }
    if (!kt_obj_is_obj(value) || (kt_obj_get_type(value)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        return false; // functions are never descriptors here
    }
    return has_attr_protected(value, KT_QSTR___get__) || has_attr_protected(value, KT_QSTR___set__) ||
           has_attr_protected(value, KT_QSTR___delete__);
}

// The number of slots a class record needs: 10, 11 with bases, 12 when the first base has a
// protocol.
struct class_layout_t {
    const kt_obj_type_t *first_base;
    bool has_bases;
    bool has_protocol;
};

constinit const kt_obj_type_slot_t instance_slots[] = {
    {.make_new = kt_obj_instance_make_new}, {.print = kt_obj_instance_print},
    {.call = kt_obj_instance_call},         {.unary_op = kt_obj_instance_unary_op},
    {.binary_op = kt_obj_instance_binary_op}, {.attr = kt_obj_instance_attr},
    {.subscr = kt_obj_instance_subscr},     {.iter = kt_obj_instance_getiter},
    {.buffer = kt_obj_instance_get_buffer},
};
static_assert(offsetof(kt_obj_type_t, slot_index_buffer) - offsetof(kt_obj_type_t, slot_index_make_new) == 8);

kt_obj_type_t *alloc_class(qstr name, kt_obj_t bases_tuple, kt_obj_dict_t *locals, const class_layout_t *layout) {
    size_t n_slots = 10 + (layout->has_bases ? 1 : 0) + (layout->has_protocol ? 1 : 0);
    kt_obj_type_t *t = (kt_obj_type_t *)m_malloc(sizeof(kt_obj_type_t) + n_slots * sizeof(kt_obj_type_slot_t));
    t->base.type = &kt_type_type;
    t->flags = KT_TYPE_FLAGS_USER_CLASS_DEFAULT;
    t->name = (uint16_t)name;
    // Slots 1 to 9 are make_new to buffer, in the order of their index bytes.
    uint8_t *slot_index = (uint8_t *)t + offsetof(kt_obj_type_t, slot_index_make_new);
    for (size_t i = 0; i < KT_ARRAY_SIZE(instance_slots); ++i) {
        slot_index[i] = (uint8_t)(i + 1);
        t->slots[i] = instance_slots[i];
    }
    t->slot_index_locals_dict = 10;
    t->slots[9].locals_dict = locals;
    if (layout->has_bases) {
        size_t n;
        kt_obj_t *items;
        kt_obj_tuple_get(bases_tuple, &n, &items);
        t->slot_index_parent = 11;
        t->slots[10].parent = n == 1 ? KT_OBJ_TO_PTR(items[0]) : KT_OBJ_TO_PTR(bases_tuple);
    }
    if (layout->has_protocol) {
        t->slot_index_protocol = 12;
        t->slots[11].protocol = KT_OBJ_TYPE_GET_SLOT(layout->first_base, protocol);
    }
    return t;
}

void check_bases(kt_obj_t bases_tuple, uint16_t *inherited_flags) {
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(bases_tuple, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        if (!kt_obj_is_type(items[i])) {
            kt_raise_TypeError(nullptr);
        }
        const kt_obj_type_t *base = type_ptr(items[i]);
        // bool's two values are the only ones it may have, as in CPython.
        if (!KT_OBJ_TYPE_HAS_SLOT(base, make_new) || base == &kt_type_bool) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("type '%q' is not an acceptable base type"), (qstr)base->name);
        }
        if (kt_obj_is_instance_type(base)) {
            mutable_type(base)->flags |= KT_TYPE_FLAG_SUBCLASSED;
        }
        *inherited_flags |= base->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS;
    }
}

// Sets the accessor flag and collects the (bound __set_name__, key) pairs of the class dict.
kt_obj_t scan_class_dict(kt_obj_type_t *t, kt_obj_dict_t *locals) {
    kt_obj_t set_names = KT_OBJ_NULL;
    size_t cur = 0;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next(locals, &cur)) != nullptr) {
        kt_obj_t key = e->key, value = e->value;
        if (is_special_accessor(key, value)) {
            t->flags |= KT_TYPE_FLAG_SPECIAL_ACCESSORS;
        }
        if (kt_obj_is_obj(value) && !(kt_obj_get_type(value)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
            kt_obj_t dest[2];
            kt_load_method_protected(value, KT_QSTR___set_name__, dest, true);
            if (dest[0] != KT_OBJ_NULL) {
                if (set_names == KT_OBJ_NULL) {
                    set_names = kt_obj_new_list(0, nullptr);
                }
                kt_obj_list_append(set_names, kt_obj_new_tuple(2, dest));
                kt_obj_list_append(set_names, key);
            }
        }
    }
    return set_names;
}

void call_set_names(kt_obj_t cls, kt_obj_t set_names) {
    if (set_names == KT_OBJ_NULL) {
        return;
    }
    for (size_t i = 0;; i += 2) {
        size_t n;
        kt_obj_t *items;
        kt_obj_list_get(set_names, &n, &items);
        if (i + 1 >= n) {
            return;
        }
        kt_obj_t *pair = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(items[i]))->items;
        kt_obj_t call[4] = {pair[0], pair[1], cls, items[i + 1]};
        kt_call_method_n_kw(2, 0, call);
    }
}

kt_obj_t type_new(kt_obj_t name_in, kt_obj_t bases_tuple, kt_obj_t dict_in) {
    if (!kt_obj_is_qstr(name_in) && !kt_obj_is_exact_type(name_in, &kt_type_str)) {
        kt_raise_TypeError(nullptr);
    }
    if (!kt_obj_is_exact_type(bases_tuple, &kt_type_tuple) || !kt_obj_is_dict_or_ordereddict(dict_in)) {
        kt_raise_TypeError(nullptr);
    }
    size_t name_len;
    const char *name_text = kt_obj_str_get_data(name_in, &name_len);
    qstr name = kt_obj_is_qstr(name_in) ? kt_obj_qstr_value(name_in) : qstr_from_strn(name_text, name_len);
    uint16_t inherited = 0;
    check_bases(bases_tuple, &inherited);
    size_t n_bases;
    kt_obj_t *bases;
    kt_obj_tuple_get(bases_tuple, &n_bases, &bases);
    class_layout_t layout = {n_bases > 0 ? type_ptr(bases[0]) : nullptr, n_bases > 0, false};
    layout.has_protocol = layout.first_base != nullptr && KT_OBJ_TYPE_HAS_SLOT(layout.first_base, protocol);
    kt_obj_dict_t *locals = (kt_obj_dict_t *)KT_OBJ_TO_PTR(dict_in);
    kt_obj_type_t *t = alloc_class(name, bases_tuple, locals, &layout);
    // A new class may sit where a collected one was: remembered lookups start again.
    locals->map.is_namespace = 1;
    ++KT_STATE_VM(namespace_epoch);
    t->flags |= inherited;
    kt_obj_t set_names = scan_class_dict(t, locals);
    const kt_obj_type_t *native_base = nullptr;
    if (count_native_bases(t, &native_base) > 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("multiple bases have instance lay-out conflict"));
    }
    kt_map_elem_t *new_fun = kt_map_lookup(&locals->map, kt_obj_new_qstr(KT_QSTR___new__), KT_MAP_LOOKUP);
    if (new_fun != nullptr && kt_obj_is_obj(new_fun->value) && kt_obj_get_type(new_fun->value)->name == KT_QSTR_function) {
        kt_obj_static_class_method_t *sm = kt_obj_malloc(kt_obj_static_class_method_t, &kt_type_staticmethod);
        sm->fun = new_fun->value;
        new_fun->value = KT_OBJ_FROM_PTR(sm);
    }
    kt_obj_t cls = KT_OBJ_FROM_PTR(t);
    call_set_names(cls, set_names);
    return cls;
}

kt_obj_t type_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 3, false));
    if (n_args == 1) {
        return KT_OBJ_FROM_PTR(kt_obj_get_type(args[0]));
    }
    if (n_args != 3) {
        kt_raise_TypeError(KT_ERROR_TEXT("type takes 1 or 3 arguments"));
    }
    return type_new(args[0], args[1], args[2]);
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
    return KT_OBJ_TYPE_GET_SLOT(t, make_new)(t, n_args, n_kw, args);
}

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

kt_obj_t class_dict(const kt_obj_type_t *t) {
    if (!KT_OBJ_TYPE_HAS_SLOT(t, locals_dict)) {
        return KT_OBJ_FROM_PTR(&kt_const_empty_dict_obj);
    }
    kt_obj_t d = KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(t, locals_dict));
    if (kt_obj_dict_get_map(d)->is_fixed) {
        return d;
    }
    kt_obj_t copy = kt_obj_dict_copy(d);
    kt_obj_dict_get_map(copy)->is_fixed = 1;
    return copy;
}

void type_store_attr(kt_obj_type_t *t, qstr attr, kt_obj_t *dest) {
    if (!KT_OBJ_TYPE_HAS_SLOT(t, locals_dict)) {
        return;
    }
    kt_obj_dict_t *locals = KT_OBJ_TYPE_GET_SLOT(t, locals_dict);
    if (locals->map.is_fixed) {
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
    if (!(t->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS) && is_special_accessor(key, dest[1])) {
        if (t->flags & KT_TYPE_FLAG_SUBCLASSED) {
            kt_raise_AttributeError(KT_ERROR_TEXT("can't add special method to already-subclassed class"));
        }
        t->flags |= KT_TYPE_FLAG_SPECIAL_ACCESSORS;
    }
    kt_obj_dict_store(KT_OBJ_FROM_PTR(locals), key, dest[1]);
    dest[0] = KT_OBJ_NULL;
}

// A descriptor of a class written in Python, read from the class itself: what its
// __get__(None, cls) gives (partialmethod, cached_property and the like answer for the class).
void class_descriptor_get(const kt_obj_type_t *t, kt_obj_t *dest) {
    kt_obj_t member = dest[0];
    if (!(t->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS) || member == KT_OBJ_NULL || member == KT_OBJ_SENTINEL ||
        dest[1] != KT_OBJ_NULL || !kt_obj_is_obj(member) || !kt_obj_is_instance_type(kt_obj_get_type(member))) {
        return;
    }
    kt_obj_t get[2];
    kt_load_method_maybe(member, KT_QSTR___get__, get);
    if (get[0] != KT_OBJ_NULL) {
        kt_obj_t call[4] = {get[0], get[1], kt_const_none, KT_OBJ_FROM_PTR(t)};
        dest[0] = get[1] == KT_OBJ_NULL ? kt_call_function_2(get[0], call[2], call[3]) : kt_call_method_n_kw(2, 0, call);
    }
}

void type_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    const kt_obj_type_t *t = type_ptr(self);
    if (dest[0] != KT_OBJ_NULL) {
        if (kt_obj_is_instance_type(t)) {
            type_store_attr(mutable_type(t), attr, dest);
        }
        return;
    }
    if (attr == KT_QSTR___name__) {
        dest[0] = kt_obj_new_qstr(t->name);
    } else if (attr == KT_QSTR___dict__) {
        dest[0] = class_dict(t);
    } else if (attr == KT_QSTR___bases__) {
        dest[0] = class_bases(t);
    } else {
        kt_class_lookup_data_t lookup = {self, attr, 0, dest, true};
        kt_obj_class_lookup(&lookup, t);
        class_descriptor_get(t, dest);
        // Every class has a module; the native ones that do not say another are built in.
        if (dest[0] == KT_OBJ_NULL && attr == KT_QSTR___module__ && !kt_obj_is_instance_type(t)) {
            dest[0] = KT_ROM_QSTR(KT_QSTR_builtins);
        }
    }
}

// ---- __build_class__ ----

struct saved_locals_t {
    nlr_jump_callback_node_t node;
    kt_obj_dict_t *locals;
};

void restore_locals(nlr_jump_callback_node_t *node) { kt_locals_set(((saved_locals_t *)node)->locals); }

kt_obj_t build_class(size_t n_args, const kt_obj_t *args) {
    saved_locals_t saved = {{}, kt_locals_get()};
    kt_obj_t class_locals = kt_obj_new_dict(0);
    kt_locals_set((kt_obj_dict_t *)KT_OBJ_TO_PTR(class_locals));
    nlr_push_jump_callback(&saved.node, restore_locals);
    kt_obj_t cell = kt_call_function_0(args[0]);
    nlr_pop_jump_callback(true);

    kt_obj_t meta = n_args > 2 ? KT_OBJ_FROM_PTR(kt_obj_get_type(args[2])) : KT_OBJ_FROM_PTR(&kt_type_type);
    kt_obj_t meta_args[3] = {args[1], kt_obj_new_tuple(n_args - 2, args + 2), class_locals};
    kt_obj_t cls = kt_call_function_n_kw(meta, 3, 0, meta_args);
    if (kt_obj_is_exact_type(cell, &kt_type_cell)) {
        kt_obj_cell_set(cell, cls);
    }
    return cls;
}

kt_obj_t builtin_isinstance(kt_obj_t obj, kt_obj_t classinfo) { return kt_builtin_isinstance(obj, classinfo); }
kt_obj_t builtin_issubclass(kt_obj_t cls, kt_obj_t classinfo) { return kt_builtin_issubclass(cls, classinfo); }

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_type, KT_QSTR_type, KT_TYPE_FLAG_NONE, make_new, type_make_new, print, type_print,
                         call, type_call, attr, type_attr);

KT_DEFINE_CONST_FUN_OBJ_VAR(kt_builtin___build_class___obj, 2, build_class);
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
    count_native_bases(cls, &native_base);
    return native_base;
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
    } else if (kt_obj_is_exact_type(classinfo, &kt_type_tuple)) {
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

kt_obj_t kt_builtin_isinstance(kt_obj_t obj, kt_obj_t classinfo) {
    return kt_obj_new_bool(kt_obj_is_subclass(KT_OBJ_FROM_PTR(kt_obj_get_type(obj)), classinfo));
}

kt_obj_t kt_builtin_issubclass(kt_obj_t cls, kt_obj_t classinfo) {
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
    if (!kt_obj_is_instance_type(type) || kt_obj_class_native_base(type) == nullptr) {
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
