// super(type, obj): attribute lookup that starts after type in obj's bases.

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

// Builds objects that pair a type with an object and answer attribute reads from the type's bases.
// super_make_new checks the pair; super_attr has lookup_after fill dest and then adapts what was
// found, so that native constructors, properties and descriptors act on the original object.
// kt_obj_super_load_method starts the same kind of lookup through kt_load_method with a temporary
// pair.
const kt_obj_super_t *super_obj(kt_obj_t o) { return (const kt_obj_super_t *)KT_OBJ_TO_PTR(o); }

// super(type, obj) and the super() of a method alike: the method's __class__ may have been
// assigned anything, and a precompiled module may pass anything.
void check_super_args(kt_obj_t type, kt_obj_t obj) {
    if (!kt_obj_is_type(type)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("super() argument 1 must be a type, not %s"), kt_obj_get_type_str(type));
    }
    // A class method's super() binds to a subclass; any other to an instance (a class too,
    // when it is an instance of a metaclass).
    bool class_level = kt_obj_is_type(obj) && kt_obj_is_subclass_fast(obj, type);
    if (!class_level && !kt_obj_is_subclass_fast(KT_OBJ_FROM_PTR(kt_obj_get_type(obj)), type)) {
        kt_raise_TypeError(KT_ERROR_TEXT("super(type, obj): obj must be an instance or subtype of type"));
    }
}

kt_obj_t super_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(2, 2, false));
    check_super_args(args[0], args[1]);
    kt_obj_super_t *o = kt_obj_malloc(kt_obj_super_t, &kt_type_super);
    o->type = args[0];
    o->obj = args[1];
    return KT_OBJ_FROM_PTR(o);
}

void super_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_print_str(print, "<super: ");
    kt_obj_print_helper(print, super_obj(self)->type, PRINT_STR);
    kt_print_str(print, ", ");
    kt_obj_print_helper(print, super_obj(self)->obj, PRINT_STR);
    kt_print_str(print, ">");
}

// Looks attr up in the bases that follow type, then in object itself.
void lookup_after(const kt_obj_type_t *type, kt_class_lookup_data_t *lookup) {
    kt_obj_t object = KT_OBJ_FROM_PTR(&kt_type_object);
    if (KT_OBJ_TYPE_HAS_SLOT(type, parent)) {
        kt_obj_t parent = KT_OBJ_FROM_PTR(KT_OBJ_TYPE_GET_SLOT(type, parent));
        if (kt_obj_is_type(parent)) {
            if (parent != object) {
                kt_obj_class_lookup(lookup, (const kt_obj_type_t *)KT_OBJ_TO_PTR(parent));
            }
        } else {
            size_t n;
            kt_obj_t *items;
            kt_obj_tuple_get(parent, &n, &items);
            for (size_t i = 0; i < n && lookup->dest[0] == KT_OBJ_NULL; ++i) {
                if (items[i] != object) {
                    kt_obj_class_lookup(lookup, (const kt_obj_type_t *)KT_OBJ_TO_PTR(items[i]));
                }
            }
        }
    }
    if (lookup->dest[0] == KT_OBJ_NULL && kt_obj_is_instance_type(type)) {
        // A native base's operations as methods: super().__new__(cls, ...), super().__getitem__(i).
        const kt_obj_type_t *native = kt_obj_class_native_base(type);
        if (native != nullptr && kt_obj_special_method_for_super(native, lookup->obj, lookup->attr, lookup->dest)) {
            return;
        }
    }
    if (lookup->dest[0] == KT_OBJ_NULL) {
        kt_obj_class_lookup(lookup, &kt_type_object);
    }
}

void super_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // store and delete are not supported
    }
    const kt_obj_super_t *self = super_obj(self_in);
    kt_obj_t obj = self->obj;
    // A native base may construct through its make_new slot instead of an __init__ attribute. The
    // offset lets the lookup match that slot, which comes back as KT_OBJ_SENTINEL; other names
    // pass 0.
    size_t slot_offset = attr == KT_QSTR___init__ ? KT_CLASS_SLOT_OFFSET(make_new) : 0;
    kt_class_lookup_data_t lookup = {obj, attr, slot_offset, dest, false};
    lookup_after((const kt_obj_type_t *)KT_OBJ_TO_PTR(self->type), &lookup);
    kt_obj_t member = dest[0];
    if (member == KT_OBJ_SENTINEL) {
        // A native base's make_new: __init__ makes the native object.
        dest[0] = KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj);
        dest[1] = obj;
    } else if (member == KT_OBJ_NULL) {
        return;
    } else if (kt_obj_is_exact_type(member, &kt_type_property)) {
        dest[0] = kt_obj_property_get(member, obj);
    } else if (dest[1] == KT_OBJ_NULL && kt_obj_is_obj(member) &&
               !(kt_obj_get_type(member)->flags & KT_TYPE_FLAG_METHOD_BINDS)) {
        // Only an unbound member whose type lacks the method-binding flag gets here. Its __get__,
        // if it has one, is called with obj and obj's type, and the result replaces the member.
        kt_obj_t get[2];
        kt_load_method_maybe(member, KT_QSTR___get__, get);
        if (get[0] != KT_OBJ_NULL) {
            // A null get[1] means __get__ came without a self, so just the two arguments are
            // passed. Otherwise call already holds function, self and arguments in the order the
            // method call takes.
            kt_obj_t call[4] = {get[0], get[1], obj, KT_OBJ_FROM_PTR(kt_obj_get_type(obj))};
            dest[0] = get[1] == KT_OBJ_NULL ? kt_call_function_2(get[0], call[2], call[3])
                                            : kt_call_method_n_kw(2, 0, call);
        }
    }
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_super, KT_QSTR_super, KT_TYPE_FLAG_NONE, make_new, super_make_new, print,
                         super_print, attr, super_attr);

void kt_obj_super_load_method(kt_obj_t type, kt_obj_t obj, qstr attr, kt_obj_t *dest) {
    check_super_args(type, obj);
    // The super object lives only for this lookup.
    kt_obj_super_t super = {{&kt_type_super}, type, obj};
    kt_load_method(KT_OBJ_FROM_PTR(&super), attr, dest);
}
