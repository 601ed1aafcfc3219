// The names of built-in functions. They are not stored with the function (that would cost a
// word in each of hundreds of constant objects): the name is the key under which a built-in
// module or a built-in class publishes the function, looked up when a program asks for it.

#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

struct place_t {
    qstr name;
    const kt_obj_type_t *owner; // the class holding it as a method, or null
    qstr module;
};

// Static and class methods wrap the function the class publishes.
kt_obj_t unwrapped(kt_obj_t v) {
    if (kt_obj_is_exact_type(v, &kt_type_staticmethod) || kt_obj_is_exact_type(v, &kt_type_classmethod)) {
        return ((const kt_obj_static_class_method_t *)KT_OBJ_TO_PTR(v))->fun;
    }
    return v;
}

bool find_in_map(const kt_map_t *map, kt_obj_t fun, place_t *place, bool into_classes) {
    for (size_t i = 0; i < map->alloc; ++i) {
        if (!kt_map_slot_is_filled(map, i) || !kt_obj_is_qstr(map->table[i].key)) {
            continue;
        }
        kt_obj_t v = map->table[i].value;
        if (unwrapped(v) == fun) {
            place->name = kt_obj_qstr_value(map->table[i].key);
            return true;
        }
        if (!into_classes || !kt_obj_is_type(v)) {
            continue;
        }
        const kt_obj_type_t *t = (const kt_obj_type_t *)KT_OBJ_TO_PTR(v);
        if (!kt_obj_is_instance_type(t) && KT_OBJ_TYPE_HAS_SLOT(t, locals_dict) &&
            find_in_map(&KT_OBJ_TYPE_GET_SLOT(t, locals_dict)->map, fun, place, false)) {
            place->owner = t;
            return true;
        }
    }
    return false;
}

bool find_in_modules(const kt_obj_dict_t *modules, kt_obj_t fun, place_t *place) {
    const kt_map_t *map = &modules->map;
    for (size_t i = 0; i < map->alloc; ++i) {
        // A module left out of this build has a null entry.
        if (kt_map_slot_is_filled(map, i) && map->table[i].value != KT_OBJ_NULL &&
            kt_obj_is_exact_type(map->table[i].value, &kt_type_module) &&
            find_in_map(&kt_obj_module_get_globals(map->table[i].value)->map, fun, place, true)) {
            place->module = kt_obj_qstr_value(map->table[i].key);
            return true;
        }
    }
    return false;
}

// Classes may share a function (str and bytes have one join): the class it was taken from,
// when known, is asked first.
bool find_place(kt_obj_t fun, const kt_obj_type_t *owner, place_t *place) {
    *place = {KT_QSTR_, nullptr, KT_QSTR_};
    if (kt_obj_is_exact_type(fun, &kt_type_checked_fun)) {
        owner = ((const kt_obj_checked_fun_t *)KT_OBJ_TO_PTR(fun))->type;
        fun = ((const kt_obj_checked_fun_t *)KT_OBJ_TO_PTR(fun))->fun;
    }
    if (owner != nullptr && kt_obj_is_instance_type(owner)) {
        owner = kt_obj_class_native_base(owner);
    }
    if (owner != nullptr && KT_OBJ_TYPE_HAS_SLOT(owner, locals_dict) &&
        find_in_map(&KT_OBJ_TYPE_GET_SLOT(owner, locals_dict)->map, fun, place, false)) {
        place->owner = owner;
        return true;
    }
    return find_in_modules(&kt_builtin_module_dict, fun, place) ||
           find_in_modules(&kt_builtin_extensible_module_dict, fun, place);
}

} // namespace

void kt_obj_fun_builtin_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    place_t place;
    if (!find_place(self, nullptr, &place)) {
        kt_printf(print, "<built-in function at %p>", KT_OBJ_TO_PTR(self));
    } else if (place.owner != nullptr) {
        kt_printf(print, "<method '%q' of '%q' objects>", place.name, (qstr)place.owner->name);
    } else {
        kt_printf(print, "<built-in function %q>", place.name);
    }
}

void kt_obj_fun_builtin_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // built-in functions take no attribute stores
    }
    kt_obj_fun_builtin_attr_of(self, nullptr, attr, dest);
}

void kt_obj_fun_builtin_attr_of(kt_obj_t self, const kt_obj_type_t *owner, qstr attr, kt_obj_t *dest) {
    place_t place;
    bool found = find_place(self, owner, &place);
    switch (attr) {
        case KT_QSTR___name__:
            if (found) {
                dest[0] = kt_obj_new_qstr(place.name);
            }
            break;
        case KT_QSTR___qualname__:
            if (found && place.owner != nullptr) {
                vstr_t text;
                kt_print_t out;
                vstr_init_print(&text, 16, &out);
                kt_printf(&out, "%q.%q", (qstr)place.owner->name, place.name);
                dest[0] = kt_obj_new_str_from_vstr(&text);
            } else if (found) {
                dest[0] = kt_obj_new_qstr(place.name);
            }
            break;
        case KT_QSTR___module__:
            dest[0] = found && place.owner == nullptr ? kt_obj_new_qstr(place.module) : kt_const_none;
            break;
        case KT_QSTR___doc__:
            dest[0] = kt_const_none;
            break;
        default:
            break;
    }
    if (dest[0] == KT_OBJ_NULL) {
        dest[1] = KT_OBJ_SENTINEL; // not ours: the class's methods may answer
    }
}
