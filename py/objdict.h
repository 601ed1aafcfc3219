// Dictionaries (which keep insertion order) and OrderedDict (a dict whose equality also compares
// the order and which can move entries), their views, and constant dicts for the method and
// constant tables of built-in types and modules.
#pragma once

#include "py/map.h"
#include "py/misc.h"

struct kt_obj_dict_t {
    kt_obj_base_t base;
    kt_map_t map;
};

// KT_DEFINE_CONST_DICT(name, table) declares a read-only dict over a static table of
// kt_rom_map_elem_t entries (qstr keys, insertion order).
typedef kt_map_elem_t kt_rom_map_elem_t;
#define KT_DEFINE_CONST_DICT(dict_name, table_name)                                              \
    constinit kt_obj_dict_t dict_name = {                                                        \
        .base = {&kt_type_dict},                                                                 \
        .map = KT_MAP_FIXED_TABLE(KT_ARRAY_SIZE(table_name), table_name),                         \
    }

extern const kt_obj_dict_t kt_const_empty_dict_obj;
extern const kt_obj_type_t kt_type_ordereddict;
extern const kt_obj_type_t kt_type_dict_view;

// View kinds.
typedef enum {
    KT_DICT_VIEW_ITEMS = 0,
    KT_DICT_VIEW_KEYS = 1,
    KT_DICT_VIEW_VALUES = 2,
} kt_dict_view_kind_t;

kt_obj_t kt_obj_new_dict(size_t n_args);
void kt_obj_dict_init(kt_obj_dict_t *dict, size_t n_args);
// Stores into the dict (TypeError for a read-only one); returns self.
kt_obj_t kt_obj_dict_store(kt_obj_t self, kt_obj_t key, kt_obj_t value);
// The value for key, or KT_OBJ_NULL when absent (callers test for presence with it).
kt_obj_t kt_obj_dict_get(kt_obj_t self, kt_obj_t key);
// Removes key (KeyError when absent); returns self.
kt_obj_t kt_obj_dict_delete(kt_obj_t self, kt_obj_t key);
size_t kt_obj_dict_len(kt_obj_t self);
// A new dict of the same type with the same flags and exactly the same table.
kt_obj_t kt_obj_dict_copy(kt_obj_t self);
// True for dict and OrderedDict objects (not for instances of user subclasses).
bool kt_obj_is_dict_or_ordereddict(kt_obj_t o);
inline kt_map_t *kt_obj_dict_get_map(kt_obj_t self) { return &((kt_obj_dict_t *)(uintptr_t)self)->map; }
// The dict a method was given: a dict, an OrderedDict or the native dict of a subclass
// instance (TypeError otherwise).
kt_obj_dict_t *kt_obj_dict_self(kt_obj_t o);

// The next live entry at or after *cur in insertion order, or null at the end; *cur moves past
// it. Re-reads the table on every call.
kt_map_elem_t *kt_dict_iter_next(kt_obj_dict_t *dict, size_t *cur);
kt_obj_t kt_obj_new_dict_view(kt_obj_t dict, kt_dict_view_kind_t kind);
// dict.__reversed__: the keys from the last inserted to the first.
extern const struct kt_obj_fun_builtin_fixed_t kt_dict_reversed_obj;
// Iterates the keys, values or (key, value) tuples of a dict in the caller's buffer.
kt_obj_t kt_obj_dict_getiter_kind(kt_obj_t dict, kt_obj_iter_buf_t *iter_buf, kt_dict_view_kind_t kind);
