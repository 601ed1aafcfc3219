// object: the root of every class, with the methods every object has and a class reaches
// through super() or by name (__init__, __new__, __setattr__, __eq__, __repr__, __format__,
// __init_subclass__, ...).

#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/sequence.h"
#include "py/vstr.h"

namespace {

// Supplies the behaviour a class falls back on when it does not override a method, and the bare
// instance that calling object makes. Attribute reads and writes on instances go to the plain load
// and store helpers, so a class's own hook can call these methods without re-entering itself. The
// functions are wrapped as constant objects, with static or class method wrappers where a class is
// the first argument, and gathered in the table that becomes the type's namespace. Deleting shares
// the store path, with a null value as its mark.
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
    // The name is that of self's actual class, and the address tells apart instances of the same
    // class.
    kt_printf(print, "<%q object at %p>", (qstr)kt_obj_get_type(self)->name, KT_OBJ_TO_PTR(self));
}

KT_NORETURN void raise_not_user_type() { kt_raise_TypeError(KT_ERROR_TEXT("arg must be user-type")); }

kt_obj_t user_instance(kt_obj_t self) {
    // The pointer test has to come first: a value that is not a heap object must be turned away
    // before its type is examined as a class.
    if (!kt_obj_is_obj(self) || !kt_obj_type_makes_instances(kt_obj_get_type(self))) {
        raise_not_user_type();
    }
    return self;
}

qstr name_arg(kt_obj_t name) {
    // The attribute helpers take a qstr, so a name must be a string before it can be converted.
    if (!kt_obj_is_str(name)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("attribute name must be string, not '%s'"), kt_obj_get_type_str(name));
    }
    return kt_obj_str_get_qstr(name);
}

// The arguments were __new__'s: a class that defines __new__ alone leaves them here.
kt_obj_t object___init__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    (void)args;
    (void)kw_args;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(object___init___obj, 1, object___init__);

// object.__new__(cls, ...): the arguments are __init__'s to take.
kt_obj_t object___new__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    (void)kw_args;
    kt_obj_t cls = args[0];
    // The class test guards the cast: cls is read as a type record only once it is known to be
    // one.
    if (!kt_obj_is_type(cls) || !kt_obj_is_instance_type((const kt_obj_type_t *)KT_OBJ_TO_PTR(cls))) {
        raise_not_user_type();
    }
    const kt_obj_type_t *t = (const kt_obj_type_t *)KT_OBJ_TO_PTR(cls);
    const kt_obj_type_t *native = kt_obj_class_native_base(t);
    // A class derived from a native type such as tuple has to be made by that type's __new__, so
    // it is refused here. type itself is exempt, which lets a metaclass through.
    if (native != nullptr && native != &kt_type_type) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("object.__new__(%q) is not safe, use %q.__new__()"), (qstr)t->name,
                                (qstr)native->name);
    }
    return KT_OBJ_FROM_PTR(kt_obj_new_instance(t, nullptr));
}
KT_DEFINE_CONST_FUN_OBJ_KW(object___new___fun_obj, 1, object___new__);
// A static method, because __new__ is given the class explicitly as its first argument and nothing
// may be bound in front of it.
KT_CONSTINIT const kt_obj_static_class_method_t object___new___obj = {{&kt_type_staticmethod},
                                                                   KT_ROM_PTR(&object___new___fun_obj)};

kt_obj_t object___getattribute__(kt_obj_t self, kt_obj_t name) {
    // Values that are not instances of a user class take the ordinary lookup. An instance must
    // not, because its class's __getattribute__ may be what called this.
    if (!kt_obj_is_obj(self) || !kt_obj_type_makes_instances(kt_obj_get_type(self))) {
        return kt_load_attr(self, name_arg(name));
    }
    return kt_obj_instance_load_plain(self, name_arg(name));
}
KT_DEFINE_CONST_FUN_OBJ_2(object___getattribute___obj, object___getattribute__);

// A class (type.__setattr__ from a metaclass's own __setattr__) is stored into past the hook.
void store_plain(kt_obj_t self, kt_obj_t name, kt_obj_t value) {
    if (kt_obj_is_type(self)) {
        // A refused store is reported by kind: a null value was a delete and raises
        // AttributeError, while a real value raises TypeError.
        if (!kt_obj_class_store_plain(self, name_arg(name), value)) {
            if (value == KT_OBJ_NULL) {
                kt_raise_type_arg(&kt_type_AttributeError, name);
            }
            kt_raise_TypeError_varg(KT_ERROR_TEXT("cannot set %q attribute of immutable type"),
                                    name_arg(name));
        }
        return;
    }
    // user_instance raises for built-in values, so the store helper is reached with instances of
    // user classes alone.
    kt_obj_instance_store_plain(user_instance(self), name_arg(name), value);
}

kt_obj_t object___setattr__(kt_obj_t self, kt_obj_t name, kt_obj_t value) {
    store_plain(self, name, value);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(object___setattr___obj, object___setattr__);

kt_obj_t object___delattr__(kt_obj_t self, kt_obj_t name) {
    store_plain(self, name, KT_OBJ_NULL);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(object___delattr___obj, object___delattr__);

// Equality is identity; != is the negation of the class's own ==.
kt_obj_t object___eq__(kt_obj_t self, kt_obj_t other) {
    // NotImplemented rather than False leaves the other operand a chance to answer the comparison.
    return self == other ? kt_const_true : kt_const_notimplemented;
}
KT_DEFINE_CONST_FUN_OBJ_2(object___eq___obj, object___eq__);

kt_obj_t object___ne__(kt_obj_t self, kt_obj_t other) {
    kt_obj_t eq[3];
    // The lookup fills eq[0] and eq[1] with the method and its self, so the one argument belongs
    // in eq[2].
    kt_load_method(self, KT_QSTR___eq__, eq);
    eq[2] = other;
    kt_obj_t r = kt_call_method_n_kw(1, 0, eq);
    // NotImplemented has to be passed on before the truth test; negating it would turn "no answer"
    // into a definite bool.
    return r == kt_const_notimplemented ? r : kt_obj_new_bool(!kt_obj_is_true(r));
}
KT_DEFINE_CONST_FUN_OBJ_2(object___ne___obj, object___ne__);

kt_obj_t object___hash__(kt_obj_t self) {
    // The hash comes from the address, which agrees with equality by identity. Dropping the two
    // low bits turns 0x1000 into 0x400. Values that are not heap objects are hashed by their own
    // operator.
    return kt_obj_is_obj(self) ? kt_small_int_from_word((kt_uint_t)self >> 2) : kt_unary_op(KT_UNARY_OP_HASH, self);
}
KT_DEFINE_CONST_FUN_OBJ_1(object___hash___obj, object___hash__);

// The repr every object has, whatever its class prints.
kt_obj_t object___repr__(kt_obj_t self) {
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 32, &print);
    // object_print is called directly and not through the class, so a __repr__ that calls
    // object.__repr__ does not come back to itself.
    object_print(&print, self, PRINT_REPR);
    return kt_obj_new_str_from_utf8_vstr(&text);
}
KT_DEFINE_CONST_FUN_OBJ_1(object___repr___obj, object___repr__);

// str() of an object is its class's repr.
kt_obj_t object___str__(kt_obj_t self) { return kt_obj_text(self, PRINT_REPR); }
KT_DEFINE_CONST_FUN_OBJ_1(object___str___obj, object___str__);

kt_obj_t object___format__(kt_obj_t self, kt_obj_t format_spec) {
    if (!kt_obj_is_str(format_spec)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("__format__() argument must be str, not %s"),
                                kt_obj_get_type_str(format_spec));
    }
    size_t len;
    kt_obj_str_get_data(format_spec, &len);
    // Only the length matters. An empty specification gives the plain text, while one such as
    // ">10" raises, since object defines no format codes.
    if (len != 0) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("unsupported format string passed to %s.__format__"),
                                kt_obj_get_type_str(self));
    }
    return object___str__(self);
}
KT_DEFINE_CONST_FUN_OBJ_2(object___format___obj, object___format__);

// The end of every class's chain of __init_subclass__: it takes no class keywords.
kt_obj_t object___init_subclass__(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    // A class keyword that no __init_subclass__ nearer in the chain took out ends up here and is
    // refused. The class method wrapper puts the class in args[0], whose name the message shows.
    if (kw_args->used != 0) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q.__init_subclass__() takes no keyword arguments"),
                                (qstr)((const kt_obj_type_t *)KT_OBJ_TO_PTR(args[0]))->name);
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(object___init_subclass___fun_obj, 1, object___init_subclass__);
KT_CONSTINIT const kt_obj_static_class_method_t object___init_subclass___obj = {
    {&kt_type_classmethod}, KT_ROM_PTR(&object___init_subclass___fun_obj)};

kt_obj_t object___subclasshook__(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    (void)args;
    // NotImplemented leaves the decision to the normal subclass test.
    return kt_const_notimplemented;
}
KT_DEFINE_CONST_FUN_OBJ_VAR(object___subclasshook___fun_obj, 1, object___subclasshook__);
KT_CONSTINIT const kt_obj_static_class_method_t object___subclasshook___obj = {
    {&kt_type_classmethod}, KT_ROM_PTR(&object___subclasshook___fun_obj)};

KT_CONSTINIT const kt_rom_map_elem_t object_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___init__), KT_ROM_PTR(&object___init___obj)},
    {KT_ROM_QSTR(KT_QSTR___new__), KT_ROM_PTR(&object___new___obj)},
    {KT_ROM_QSTR(KT_QSTR___setattr__), KT_ROM_PTR(&object___setattr___obj)},
    {KT_ROM_QSTR(KT_QSTR___delattr__), KT_ROM_PTR(&object___delattr___obj)},
    {KT_ROM_QSTR(KT_QSTR___getattribute__), KT_ROM_PTR(&object___getattribute___obj)},
    {KT_ROM_QSTR(KT_QSTR___eq__), KT_ROM_PTR(&object___eq___obj)},
    {KT_ROM_QSTR(KT_QSTR___ne__), KT_ROM_PTR(&object___ne___obj)},
    {KT_ROM_QSTR(KT_QSTR___hash__), KT_ROM_PTR(&object___hash___obj)},
    {KT_ROM_QSTR(KT_QSTR___repr__), KT_ROM_PTR(&object___repr___obj)},
    {KT_ROM_QSTR(KT_QSTR___str__), KT_ROM_PTR(&object___str___obj)},
    {KT_ROM_QSTR(KT_QSTR___format__), KT_ROM_PTR(&object___format___obj)},
    {KT_ROM_QSTR(KT_QSTR___init_subclass__), KT_ROM_PTR(&object___init_subclass___obj)},
    {KT_ROM_QSTR(KT_QSTR___subclasshook__), KT_ROM_PTR(&object___subclasshook___obj)},
};
KT_DEFINE_CONST_DICT(object_locals_dict, object_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_object, KT_QSTR_object, KT_TYPE_FLAG_NONE, make_new, object_make_new, print,
                         object_print, locals_dict, &object_locals_dict);
