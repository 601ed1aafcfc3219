// Dicts (provisional core: construction, store, lookup, length, printing).

#include "py/objdict.h"

#include "py/objexcept.h"
#include "py/print.h"

namespace {

kt_obj_dict_t *dict_obj(kt_obj_t o) { return (kt_obj_dict_t *)KT_OBJ_TO_PTR(o); }

void dict_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_map_t *map = &dict_obj(self)->map;
    const char *item_sep = ", ";
    const char *key_sep = ": ";
    if (kind == PRINT_JSON) {
        item_sep = ((const kt_print_ext_t *)print)->item_separator;
        key_sep = ((const kt_print_ext_t *)print)->key_separator;
    } else {
        kind = PRINT_REPR;
    }
    kt_print_str(print, "{");
    bool first = true;
    for (size_t i = 0; i < map->alloc; ++i) {
        if (!kt_map_slot_is_filled(map, i)) {
            continue;
        }
        if (!first) {
            kt_print_str(print, item_sep);
        }
        first = false;
        kt_obj_print_helper(print, map->table[i].key, kind);
        kt_print_str(print, key_sep);
        kt_obj_print_helper(print, map->table[i].value, kind);
    }
    kt_print_str(print, "}");
}

kt_obj_t dict_unary_op(kt_unary_op_t op, kt_obj_t self) {
    size_t used = dict_obj(self)->map.used;
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(used != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)used);
        default:
            return KT_OBJ_NULL;
    }
}

kt_obj_t dict_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_map_t *map = &dict_obj(self)->map;
    if (value == KT_OBJ_SENTINEL) {
        kt_map_elem_t *e = kt_map_lookup(map, index, KT_MAP_LOOKUP);
        if (e == nullptr) {
            kt_raise_type_arg(&kt_type_KeyError, index);
        }
        return e->value;
    }
    if (value == KT_OBJ_NULL) {
        if (kt_map_lookup(map, index, KT_MAP_LOOKUP_REMOVE_IF_FOUND) == nullptr) {
            kt_raise_type_arg(&kt_type_KeyError, index);
        }
        return kt_const_none;
    }
    kt_obj_dict_store(self, index, value);
    return kt_const_none;
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_dict, KT_QSTR_dict, KT_TYPE_FLAG_JSON, print, dict_print, unary_op, dict_unary_op,
                         subscr, dict_subscr);

constinit const kt_obj_dict_t kt_const_empty_dict_obj = {{&kt_type_dict}, {1, 1, 1, 0, 0, nullptr}};

void kt_obj_dict_init(kt_obj_dict_t *dict, size_t n_args) {
    dict->base.type = &kt_type_dict;
    kt_map_init(&dict->map, n_args);
}

kt_obj_t kt_obj_new_dict(size_t n_args) {
    kt_obj_dict_t *d = kt_obj_malloc(kt_obj_dict_t, &kt_type_dict);
    kt_obj_dict_init(d, n_args);
    return KT_OBJ_FROM_PTR(d);
}

kt_obj_t kt_obj_dict_store(kt_obj_t self, kt_obj_t key, kt_obj_t value) {
    kt_map_lookup(&dict_obj(self)->map, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    return self;
}

kt_obj_t kt_obj_dict_get(kt_obj_t self, kt_obj_t key) {
    kt_map_elem_t *e = kt_map_lookup(&dict_obj(self)->map, key, KT_MAP_LOOKUP);
    return e == nullptr ? KT_OBJ_NULL : e->value;
}
