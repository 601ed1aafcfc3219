// Making classes: type(name, bases, dict) and a metaclass's type.__new__, the class statement's
// __build_class__ (the metaclass, the namespace of its __prepare__, class keywords), and what a
// new class does at once: __set_name__ on its attributes, its bases' __init_subclass__, and
// __slots__.

#include "py/objtype.h"

#include "py/misc.h"
#include "py/nlr.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/state.h"

namespace {

// Makes a class record from a class statement or a call of type.__new__. build_class settles the
// bases, metaclass and namespace, runs the body and calls the metaclass, which reaches kt_type_new
// through type.__new__. That function checks the bases, lays out the record and sets its flags
// before it calls __set_name__ and __init_subclass__, so those hooks meet a record that is ready
// for use. A plain or ordered dict given as the namespace becomes the class's own dict without a
// copy, so edits made here show in the caller's dict too.
const kt_obj_type_t *type_ptr(kt_obj_t o) { return (const kt_obj_type_t *)KT_OBJ_TO_PTR(o); }
kt_obj_type_t *mutable_type(const kt_obj_type_t *t) { return const_cast<kt_obj_type_t *>(t); }

bool has_attr_protected(kt_obj_t o, qstr attr) {
    kt_obj_t dest[2];
    kt_load_method_protected(o, attr, dest, true);
    return dest[0] != KT_OBJ_NULL;
}

} // namespace

// Tells whether storing value under key in a class calls for KT_TYPE_FLAG_SPECIAL_ACCESSORS.
// scan_class_dict asks it for the entries of a new class and store_in_class for a later
// assignment. Keys are compared by identity, so key must be an interned name for the first two
// tests to match.
bool kt_obj_is_special_accessor(kt_obj_t key, kt_obj_t value) {
    if (key == kt_obj_new_qstr(KT_QSTR___setattr__) || key == kt_obj_new_qstr(KT_QSTR___delattr__) ||
        kt_obj_is_exact_type(value, &kt_type_property)) {
        return true;
    }
    if (!kt_obj_is_obj(value) || (kt_obj_get_type(value)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        return false; // functions are never descriptors here
    }
    // One of the three methods is enough, so a descriptor with nothing but __delete__ counts too.
    return has_attr_protected(value, KT_QSTR___get__) || has_attr_protected(value, KT_QSTR___set__) ||
           has_attr_protected(value, KT_QSTR___delete__);
}

namespace {

// The number of slots a class record needs: 10, 11 with bases, 12 when the first base has a
// protocol.
struct class_layout_t {
    // Null for a class without bases. has_protocol is then false as well, so alloc_class does not
    // read through it.
    const kt_obj_type_t *first_base;
    bool has_bases;
    bool has_protocol;
    bool is_metaclass; // it derives from type: its instances are classes
};

// The order is part of the layout: alloc_class numbers these by position, so make_new gets index
// 1, attr 6 and buffer 9, and it writes those numbers to consecutive index bytes.
constinit const kt_obj_type_slot_t instance_slots[] = {
    {.make_new = kt_obj_instance_make_new}, {.print = kt_obj_instance_print},
    {.call = kt_obj_instance_call},         {.unary_op = kt_obj_instance_unary_op},
    {.binary_op = kt_obj_instance_binary_op}, {.attr = kt_obj_instance_attr},
    {.subscr = kt_obj_instance_subscr},     {.iter = kt_obj_instance_getiter},
    {.buffer = kt_obj_instance_get_buffer},
};
// Nine consecutive bytes have a distance of 8 from first to last. A field added between them would
// make the loop in alloc_class write to the wrong one.
static_assert(offsetof(kt_obj_type_t, slot_index_buffer) - offsetof(kt_obj_type_t, slot_index_make_new) == 8);

// Allocates and fills the record in one block, with the slots behind it. Index bytes count from 1
// and the array from 0, so index 10 means slots[9]. The bases must have passed check_bases
// already.
kt_obj_type_t *alloc_class(const kt_obj_type_t *meta, qstr name, kt_obj_t bases_tuple, kt_obj_dict_t *locals,
                           const class_layout_t *layout) {
    // No bases take 10 slots, one plain base 11, and a first base with a protocol 10 + 1 + 1 = 12.
    // A protocol implies a base, so index 12 lies inside the block whenever it is used.
    size_t n_slots = 10 + (layout->has_bases ? 1 : 0) + (layout->has_protocol ? 1 : 0);
    kt_obj_type_t *t = (kt_obj_type_t *)m_malloc(sizeof(kt_obj_type_t) + n_slots * sizeof(kt_obj_type_slot_t));
    t->base.type = meta;
    t->flags = KT_TYPE_FLAGS_USER_CLASS_DEFAULT;
    t->name = (uint16_t)name;
    // Slots 1 to 9 are make_new to buffer, in the order of their index bytes.
    uint8_t *slot_index = (uint8_t *)t + offsetof(kt_obj_type_t, slot_index_make_new);
    for (size_t i = 0; i < KT_ARRAY_SIZE(instance_slots); ++i) {
        slot_index[i] = (uint8_t)(i + 1);
        t->slots[i] = instance_slots[i];
    }
    if (layout->is_metaclass) {
        // Its instances are classes: their attributes are a class's.
        t->flags |= KT_TYPE_FLAG_METACLASS;
        // This has to follow the loop, which has just put the instance handler in the same place.
        t->slots[KT_SLOT_attr].attr = kt_obj_class_attr;
    }
    t->slot_index_locals_dict = 10;
    // The pointer is stored, not a copy, so stores into the class later go to this same dict.
    t->slots[9].locals_dict = locals;
    if (layout->has_bases) {
        size_t n;
        kt_obj_t *items;
        kt_obj_tuple_get(bases_tuple, &n, &items);
        t->slot_index_parent = 11;
        // A single base is stored directly and several as their tuple; class_bases undoes this
        // when Python code asks for __bases__.
        t->slots[10].parent = n == 1 ? KT_OBJ_TO_PTR(items[0]) : KT_OBJ_TO_PTR(bases_tuple);
    }
    if (layout->has_protocol) {
        t->slot_index_protocol = 12;
        // The protocol comes from the first base alone; one on a later base is not carried over.
        t->slots[11].protocol = KT_OBJ_TYPE_GET_SLOT(layout->first_base, protocol);
    }
    return t;
}

// Later steps cast the bases without a test, so this runs before them and raises TypeError for an
// entry that is not a class. An empty tuple passes and adds no flags.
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
            // From now on store_in_class refuses to add a first special accessor to this base,
            // because the flag is copied to the subclass now and would not be copied again.
            mutable_type(base)->flags |= KT_TYPE_FLAG_SUBCLASSED;
        }
        *inherited_flags |= base->flags & KT_TYPE_FLAG_SPECIAL_ACCESSORS;
    }
}

// The most derived of the metaclass asked for and the classes of the bases; they must lie on
// one line of descent.
const kt_obj_type_t *winning_metaclass(const kt_obj_type_t *meta, kt_obj_t bases_tuple) {
    size_t n;
    kt_obj_t *items;
    kt_obj_tuple_get(bases_tuple, &n, &items);
    kt_obj_t winner = KT_OBJ_FROM_PTR(meta);
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t base_meta = KT_OBJ_FROM_PTR(kt_obj_get_type(items[i]));
        // The winner already derives from this metaclass or is the same, so it stays. Asked for
        // type, with bases whose metaclasses are M and then N(M), the winner moves from type to M
        // to N.
        if (kt_obj_is_subclass_fast(winner, base_meta)) {
            continue;
        }
        // Neither one derives from the other, so no single metaclass among them can serve all the
        // bases.
        if (!kt_obj_is_subclass_fast(base_meta, winner)) {
            kt_raise_TypeError(KT_ERROR_TEXT("metaclass conflict: the metaclass of a derived class must be a "
                                             "(non-strict) subclass of the metaclasses of all its bases"));
        }
        winner = base_meta;
    }
    return type_ptr(winner);
}

// Functions and closures count; a value already wrapped as a static or class method does not, so
// an explicit decorator is not wrapped a second time.
bool is_plain_function(kt_obj_t o) {
    return kt_obj_is_fun_bc(o) || kt_obj_is_exact_type(o, &kt_type_closure);
}

// Changes the value inside the entry, so the key keeps its place in the dict.
void wrap_function(kt_map_elem_t *e, const kt_obj_type_t *wrapper) {
    kt_obj_static_class_method_t *m = kt_obj_malloc(kt_obj_static_class_method_t, wrapper);
    m->fun = e->value;
    e->value = KT_OBJ_FROM_PTR(m);
}

// __new__ is a static method and __init_subclass__ and __class_getitem__ are class methods
// without saying so; a class that defines equality but no hash is unhashable.
void apply_implicit_methods(kt_obj_dict_t *locals) {
    static constexpr struct {
        uint16_t name;
        bool is_static;
    } implicit[] = {
        {KT_QSTR___new__, true},
        {KT_QSTR___init_subclass__, false},
        {KT_QSTR___class_getitem__, false},
    };
    for (const auto &m : implicit) {
        kt_map_elem_t *e = kt_map_lookup(&locals->map, kt_obj_new_qstr(m.name), KT_MAP_LOOKUP);
        // A name that is absent, or bound to something other than a plain function, is left as the
        // class body wrote it.
        if (e != nullptr && is_plain_function(e->value)) {
            wrap_function(e, m.is_static ? &kt_type_staticmethod : &kt_type_classmethod);
        }
    }
    if (kt_map_lookup(&locals->map, kt_obj_new_qstr(KT_QSTR___eq__), KT_MAP_LOOKUP) != nullptr) {
        kt_map_elem_t *e = kt_map_lookup(&locals->map, kt_obj_new_qstr(KT_QSTR___hash__), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND);
        // The lookup adds the entry when it is missing, and a null value shows that it was just
        // added. A __hash__ the class defines next to its __eq__ is therefore kept.
        if (e->value == KT_OBJ_NULL) {
            e->value = kt_const_none;
        }
    }
}

// Sets the accessor flag and collects the (bound __set_name__, key) pairs of the class dict.
kt_obj_t scan_class_dict(kt_obj_type_t *t, kt_obj_dict_t *locals) {
    kt_obj_t set_names = KT_OBJ_NULL;
    size_t cur = 0;
    kt_map_elem_t *e;
    while ((e = kt_dict_iter_next(locals, &cur)) != nullptr) {
        kt_obj_t key = e->key, value = e->value;
        if (kt_obj_is_special_accessor(key, value)) {
            t->flags |= KT_TYPE_FLAG_SPECIAL_ACCESSORS;
        }
        // Functions are passed over before the lookup; they are the bulk of a usual class dict and
        // have no __set_name__ to find.
        if (kt_obj_is_obj(value) && !(kt_obj_get_type(value)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
            kt_obj_t dest[2];
            kt_load_method_protected(value, KT_QSTR___set_name__, dest, true);
            if (dest[0] != KT_OBJ_NULL) {
                if (set_names == KT_OBJ_NULL) {
                    set_names = kt_obj_new_list(0, nullptr);
                }
                // The list is flat, a pair and then its key, so two such attributes give four
                // items.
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
        // With four items the loop runs for i = 0 and i = 2, and stops at i = 4, where 5 is past
        // the end.
        if (i + 1 >= n) {
            return;
        }
        kt_obj_t *pair = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(items[i]))->items;
        // The saved method and its self come first, then the two arguments, as __set_name__(cls,
        // key).
        kt_obj_t call[4] = {pair[0], pair[1], cls, items[i + 1]};
        kt_call_method_n_kw(2, 0, call);
    }
}

// The first __init_subclass__ along the bases (object's takes no keywords), bound to the class.
void call_init_subclass(kt_obj_t cls, size_t n_kw, const kt_obj_t *kw) {
    // Two cells for the method and its self, then a key and a value for each keyword: 2 keywords
    // take 6 cells.
    kt_obj_t *call = m_new(kt_obj_t, 2 + 2 * n_kw);
    // Looked up as super() would do it from the new class, so an __init_subclass__ that this class
    // defines is passed over here and serves its later subclasses.
    kt_obj_super_load_method(cls, cls, KT_QSTR___init_subclass__, call);
    for (size_t i = 0; i < 2 * n_kw; ++i) {
        call[2 + i] = kw[i];
    }
    kt_call_method_n_kw(0, n_kw, call);
    m_del(kt_obj_t, call, 2 + 2 * n_kw);
}

// ---- __slots__ ----

kt_obj_t slot_names(kt_obj_t slots) {
    // A string is one name and not a sequence of letters: "ab" gives ("ab",).
    if (kt_obj_is_str(slots)) {
        kt_obj_t name = kt_obj_new_qstr(kt_obj_str_get_qstr(slots));
        return kt_obj_new_tuple(1, &name);
    }
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    kt_obj_t iter = kt_getiter(slots, nullptr);
    kt_obj_t name;
    while ((name = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (!kt_obj_is_str(name)) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("__slots__ items must be strings, not '%s'"),
                                    kt_obj_get_type_str(name));
        }
        // The names are interned so that apply_slots can compare them by identity and look them up
        // as keys of the class dict.
        kt_obj_list_append(list, kt_obj_new_qstr(kt_obj_str_get_qstr(name)));
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    return kt_obj_new_tuple(n, items);
}

// A class with __slots__ (and bases that all have them) keeps its instances to those names.
void apply_slots(kt_obj_type_t *t, kt_obj_dict_t *locals, kt_obj_t bases_tuple) {
    kt_map_elem_t *e = kt_map_lookup(&locals->map, kt_obj_new_qstr(KT_QSTR___slots__), KT_MAP_LOOKUP);
    if (e == nullptr) {
        return;
    }
    kt_obj_t slots = slot_names(e->value);
    if (!kt_obj_is_str(e->value) && !kt_obj_is_exact_type(e->value, &kt_type_tuple)) {
        e->value = slots; // a list or any other iterable is read once, as the class is made
    }
    size_t n;
    kt_obj_t *names;
    kt_obj_tuple_get(slots, &n, &names);
    bool keeps_dict = false;
    for (size_t i = 0; i < n; ++i) {
        // Naming __dict__ among the slots asks for free attributes, so the class stays
        // unrestricted, though its other names are still checked for conflicts.
        if (names[i] == kt_obj_new_qstr(KT_QSTR___dict__)) {
            keeps_dict = true;
        } else if (names[i] != kt_obj_new_qstr(KT_QSTR___weakref__) &&
                   kt_map_lookup(&locals->map, names[i], KT_MAP_LOOKUP) != nullptr) {
            // __slots__ = ("x",) together with x = 1 in the body ends here, since both claim the
            // same name.
            kt_raise_ValueError_varg(KT_ERROR_TEXT("'%q' in __slots__ conflicts with class variable"),
                                     kt_obj_qstr_value(names[i]));
        }
    }
    kt_obj_t *bases;
    kt_obj_tuple_get(bases_tuple, &n, &bases);
    for (size_t i = 0; i < n; ++i) {
        const kt_obj_type_t *base = type_ptr(bases[i]);
        // A base written in Python without the slots flag already gives its instances free
        // attributes, so limiting them here would be wrong. Native bases do not count against the
        // limit.
        if (kt_obj_is_instance_type(base) && !(base->flags & KT_TYPE_FLAG_SLOTS)) {
            keeps_dict = true;
        }
    }
    if (!keeps_dict) {
        // Stores take the careful path, where the names are checked.
        t->flags |= KT_TYPE_FLAG_SLOTS | KT_TYPE_FLAG_SPECIAL_ACCESSORS;
    }
}

// A dict for the class: the namespace itself, or a copy of what a dict subclass holds.
kt_obj_dict_t *class_dict_of(kt_obj_t dict_in) {
    if (kt_obj_is_dict_or_ordereddict(dict_in)) {
        return (kt_obj_dict_t *)KT_OBJ_TO_PTR(dict_in);
    }
    // An instance of a dict subclass carries its entries in a native dict inside. That part is
    // copied, so later changes to the namespace object do not reach the class.
    kt_obj_t native = kt_obj_cast_to_native_base(dict_in, &kt_type_dict);
    if (native == KT_OBJ_NULL) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("type.__new__() argument 3 must be dict, not %s"),
                                kt_obj_get_type_str(dict_in));
    }
    return (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_dict_copy(native));
}

} // namespace

const kt_obj_type_t *kt_type_winning_metaclass(const kt_obj_type_t *meta, kt_obj_t bases) {
    return winning_metaclass(meta, bases);
}

// Takes keywords as n_kw pairs of key and value in kw, and passes them on to __init_subclass__ and
// nothing else. The steps depend on their order: bases are checked before they are cast, the dict
// is adjusted before it is scanned, and the flags are complete before Python hooks see the class.
kt_obj_t kt_type_new(const kt_obj_type_t *meta, kt_obj_t name_in, kt_obj_t bases_tuple, kt_obj_t dict_in,
                     size_t n_kw, const kt_obj_t *kw) {
    if (!kt_obj_is_str(name_in) || !kt_obj_is_exact_type(bases_tuple, &kt_type_tuple)) {
        kt_raise_TypeError(nullptr);
    }
    qstr name = kt_obj_str_get_qstr(name_in);
    kt_obj_dict_t *locals = class_dict_of(dict_in);
    uint16_t inherited = 0;
    check_bases(bases_tuple, &inherited);
    // The metaclass passed in is a lower bound; a base with a more derived one replaces it.
    meta = winning_metaclass(meta, bases_tuple);
    size_t n_bases;
    kt_obj_t *bases;
    kt_obj_tuple_get(bases_tuple, &n_bases, &bases);
    class_layout_t layout = {n_bases > 0 ? type_ptr(bases[0]) : nullptr, n_bases > 0, false, false};
    layout.has_protocol = layout.first_base != nullptr && KT_OBJ_TYPE_HAS_SLOT(layout.first_base, protocol);
    for (size_t i = 0; i < n_bases; ++i) {
        const kt_obj_type_t *base = type_ptr(bases[i]);
        // One base that derives from type, at whatever position, is enough. The flag that
        // alloc_class sets from this carries the property on to further generations.
        layout.is_metaclass |= base == &kt_type_type || (base->flags & KT_TYPE_FLAG_METACLASS) != 0;
    }
    // Done before the scan, so that the scan sees the wrapped methods and a __hash__ entry added
    // here does not disturb its walk.
    apply_implicit_methods(locals);
    kt_obj_type_t *t = alloc_class(meta, name, bases_tuple, locals, &layout);
    // A new class may sit where a collected one was: remembered lookups start again.
    locals->map.is_namespace = 1;
    ++KT_STATE_VM(namespace_epoch);
    // Added to the flags alloc_class gave, so a base with a descriptor or its own __setattr__
    // keeps its subclass on the same path for instance attributes.
    t->flags |= inherited;
    kt_obj_t set_names = scan_class_dict(t, locals);
    const kt_obj_type_t *native_base = nullptr;
    // The new record is already linked to its bases, so the count can walk them. class C(list,
    // dict) has two native bases and is refused.
    if (kt_obj_class_native_base_count(t, &native_base) > 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("multiple bases have instance lay-out conflict"));
    }
    // Runs before the hooks below, so an instance made inside one of them is already held to the
    // slot names.
    apply_slots(t, locals, bases_tuple);
    kt_obj_t cls = KT_OBJ_FROM_PTR(t);
    // Attributes learn their names first, so an __init_subclass__ of a base can rely on
    // descriptors that __set_name__ has set up.
    call_set_names(cls, set_names);
    call_init_subclass(cls, n_kw, kw);
    return cls;
}

// ---- __build_class__ ----

namespace {

// The node must stay the first member: restore_locals gets a pointer to it and casts that to the
// whole struct. The struct lives on the stack of run_body for as long as the callback is
// registered.
struct saved_locals_t {
    nlr_jump_callback_node_t node;
    kt_obj_dict_t *locals;
    kt_obj_t mapping;
};

void restore_locals(nlr_jump_callback_node_t *node) {
    saved_locals_t *saved = (saved_locals_t *)node;
    kt_locals_set_mapping(saved->locals, saved->mapping);
}

// The class body runs with the namespace as its locals; a dict subclass sees every store.
kt_obj_t run_body(kt_obj_t body, kt_obj_t ns) {
    kt_obj_dict_t *dict;
    kt_obj_t mapping = KT_OBJ_NULL;
    if (kt_obj_is_dict_or_ordereddict(ns)) {
        dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(ns);
    } else {
        kt_obj_t native = kt_obj_cast_to_native_base(ns, &kt_type_dict);
        if (native == KT_OBJ_NULL) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("__prepare__() must return a mapping, not %s"),
                                    kt_obj_get_type_str(ns));
        }
        dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(native);
        // The native dict inside serves as the locals, while the mapping keeps the outer object so
        // that its own methods take part in stores.
        mapping = ns;
    }
    // The current locals are read before the switch below; after it they could no longer be
    // recovered.
    saved_locals_t saved = {{}, kt_locals_get(), kt_locals_mapping_get()};
    kt_locals_set_mapping(dict, mapping);
    nlr_push_jump_callback(&saved.node, restore_locals);
    kt_obj_t cell = kt_call_function_0(body);
    // The callback runs on this normal exit as well, so the old locals come back by the same route
    // as after an exception.
    nlr_pop_jump_callback(true);
    return cell;
}

// The namespace the metaclass prepares, or a new dict.
kt_obj_t prepare_namespace(kt_obj_t meta, kt_obj_t name, kt_obj_t bases, size_t n_kw, const kt_obj_t *kw) {
    kt_obj_t *call = m_new(kt_obj_t, 4 + 2 * n_kw);
    // The metaclass may be a callable that is not a class, such as a function, and then usually
    // has no __prepare__.
    kt_load_method_protected(meta, KT_QSTR___prepare__, call, false);
    if (call[0] == KT_OBJ_NULL) {
        return kt_obj_new_dict(0);
    }
    call[2] = name;
    call[3] = bases;
    for (size_t i = 0; i < 2 * n_kw; ++i) {
        call[4 + i] = kw[i];
    }
    // Called as __prepare__(name, bases, **kwargs), with the metaclass keyword already taken out
    // by build_class.
    kt_obj_t ns = kt_call_method_n_kw(2, n_kw, call);
    m_del(kt_obj_t, call, 4 + 2 * n_kw);
    return ns;
}

// The bases a class statement names, with each object that is not a class replaced by what its
// __mro_entries__ gives (a generic alias stands for its origin); null when none was replaced.
kt_obj_t resolve_bases(kt_obj_t orig_bases, size_t n, const kt_obj_t *given) {
    kt_obj_t resolved = KT_OBJ_NULL;
    for (size_t i = 0; i < n; ++i) {
        // The third cell is the argument of __mro_entries__, set in advance: the tuple of bases as
        // written, before replacements.
        kt_obj_t method[3] = {KT_OBJ_NULL, KT_OBJ_NULL, orig_bases};
        if (!kt_obj_is_type(given[i])) {
            kt_load_method_protected(given[i], KT_QSTR___mro_entries__, method, false);
        }
        // A class, or an object without the method, stays as it is. It needs copying only when a
        // list has been started.
        if (method[0] == KT_OBJ_NULL) {
            if (resolved != KT_OBJ_NULL) {
                kt_obj_list_append(resolved, given[i]);
            }
            continue;
        }
        if (resolved == KT_OBJ_NULL) {
            // The list starts at the first replacement, with the i bases before it. For (A, alias,
            // B) it begins as [A], then takes what alias gives, then B.
            resolved = kt_obj_new_list(i, (kt_obj_t *)given);
        }
        kt_obj_t entries = kt_call_method_n_kw(1, 0, method);
        if (!kt_obj_is_exact_type(entries, &kt_type_tuple)) {
            kt_raise_TypeError(KT_ERROR_TEXT("__mro_entries__ must return a tuple"));
        }
        size_t n_entries;
        kt_obj_t *items;
        kt_obj_tuple_get(entries, &n_entries, &items);
        // One base may give several entries or none; an empty tuple drops it from the bases.
        for (size_t j = 0; j < n_entries; ++j) {
            kt_obj_list_append(resolved, items[j]);
        }
    }
    if (resolved == KT_OBJ_NULL) {
        return KT_OBJ_NULL;
    }
    size_t n_resolved;
    kt_obj_t *items;
    kt_obj_list_get(resolved, &n_resolved, &items);
    return kt_obj_new_tuple(n_resolved, items);
}

// __build_class__(body, name, *bases, metaclass=..., **kwargs)
kt_obj_t build_class(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    kt_obj_t body = args[0], name = args[1];
    // The body and the name are not bases, so class C(A, B) arrives with 4 arguments and has 2
    // here.
    kt_obj_t orig_bases = kt_obj_new_tuple(n_args - 2, args + 2);
    kt_obj_t bases = resolve_bases(orig_bases, n_args - 2, args + 2);
    bool bases_replaced = bases != KT_OBJ_NULL;
    if (!bases_replaced) {
        bases = orig_bases;
    }
    size_t n_bases;
    kt_obj_t *base_items;
    kt_obj_tuple_get(bases, &n_bases, &base_items);
    // The metaclass, then the call's arguments: name, bases, namespace and the other keywords.
    kt_obj_t meta = KT_OBJ_NULL;
    // Three cells are kept free for name, bases and namespace, which are filled in after the body
    // has run. With metaclass=M and x=1 the array has 7 cells, x and 1 go to cells 3 and 4, and
    // the last two stay unused.
    kt_obj_t *meta_args = m_new(kt_obj_t, 3 + 2 * kw_args->used);
    size_t n_kw = 0;
    // The walk covers the allocated cells of the table and not just the used count, because filled
    // cells may lie between empty ones.
    for (size_t i = 0; i < kw_args->alloc; ++i) {
        if (!kt_map_slot_is_filled(kw_args, i)) {
            continue;
        }
        if (kw_args->table[i].key == kt_obj_new_qstr(KT_QSTR_metaclass)) {
            meta = kw_args->table[i].value;
        } else {
            meta_args[3 + 2 * n_kw] = kw_args->table[i].key;
            meta_args[4 + 2 * n_kw] = kw_args->table[i].value;
            ++n_kw;
        }
    }
    if (meta == KT_OBJ_NULL) {
        // The first base gives the starting point, and the check below then weighs the metaclasses
        // of the other bases against it.
        meta = n_bases > 0 ? KT_OBJ_FROM_PTR(kt_obj_get_type(base_items[0])) : KT_OBJ_FROM_PTR(&kt_type_type);
    }
    // A metaclass that is a class is settled before __prepare__ and the body, so that both belong
    // to the final one and a conflict is raised before the body runs. Other callables are used as
    // given.
    if (kt_obj_is_type(meta)) {
        meta = KT_OBJ_FROM_PTR(winning_metaclass(type_ptr(meta), bases));
    }
    kt_obj_t ns = prepare_namespace(meta, name, bases, n_kw, meta_args + 3);
    kt_obj_t cell = run_body(body, ns);
    if (bases_replaced) {
        // Stored through the namespace object after the body, so that a mapping from __prepare__
        // receives it like other names.
        kt_obj_subscr(ns, kt_obj_new_qstr(KT_QSTR___orig_bases__), orig_bases);
    }
    meta_args[0] = name;
    meta_args[1] = bases;
    meta_args[2] = ns;
    // The same keywords that __prepare__ received are passed again, behind the three positional
    // arguments.
    kt_obj_t cls = kt_call_function_n_kw(meta, 3, n_kw, meta_args);
    // The body hands back a cell when its methods refer to the class, as super() without arguments
    // does. The class exists only now, so the cell is filled here, after the hooks in kt_type_new
    // have run.
    if (kt_obj_is_exact_type(cell, &kt_type_cell)) {
        kt_obj_cell_set(cell, cls);
    }
    return cls;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_KW(kt_builtin___build_class___obj, 2, build_class);
