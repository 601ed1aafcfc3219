// The dict record, and constant dicts for the method and constant tables of built-in types
// and modules.
#pragma once

#include "py/map.h"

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

kt_obj_t kt_obj_new_dict(size_t n_args);
kt_obj_t kt_obj_dict_store(kt_obj_t self, kt_obj_t key, kt_obj_t value);
kt_obj_t kt_obj_dict_get(kt_obj_t self, kt_obj_t key); // KT_OBJ_NULL when absent
void kt_obj_dict_init(kt_obj_dict_t *dict, size_t n_args);
