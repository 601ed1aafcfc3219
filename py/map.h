// The one associative table of the system (dicts, namespaces, instance members, the constant
// tables of every built-in type and module) and the set core.
#pragma once

#include "py/obj.h"

struct kt_map_elem_t {
    kt_obj_t key; // KT_OBJ_NULL: empty slot; KT_OBJ_SENTINEL: deleted slot (hash form)
    kt_obj_t value;
};

struct kt_map_t {
    size_t all_keys_are_qstrs : 1; // lookups by an interned key may compare words only
    size_t is_fixed : 1;           // the table is not owned: never freed or grown
    size_t is_ordered : 1;         // insertion-ordered array searched linearly
    size_t used : 29;
    size_t alloc;
    kt_map_elem_t *table;
};
static_assert(sizeof(kt_map_t) == 12);

struct kt_set_t {
    size_t alloc;
    size_t used;
    kt_obj_t *table; // KT_OBJ_NULL: empty; KT_OBJ_SENTINEL: deleted
};

typedef enum {
    KT_MAP_LOOKUP = 0,
    KT_MAP_LOOKUP_ADD_IF_NOT_FOUND = 1,
    KT_MAP_LOOKUP_REMOVE_IF_FOUND = 2,
    KT_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND = 3, // sets only
} kt_map_lookup_kind_t;

// A read-only table: ordered, fixed, all keys interned.
#define KT_MAP_FIXED_TABLE(n, tab) {1, 1, 1, (n), (n), (kt_map_elem_t *)(tab)}

// The size chosen for a table of at least x slots (the growth table, then 1.5x odd sizes).
size_t kt_map_size_for(size_t x);

void kt_map_init(kt_map_t *map, size_t n);
void kt_map_init_fixed_table(kt_map_t *map, size_t n, const kt_map_elem_t *table);
void kt_map_deinit(kt_map_t *map);
void kt_map_clear(kt_map_t *map);
kt_map_elem_t *kt_map_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind);
void kt_map_rehash(kt_map_t *map);

// Whether slot i of a hash-form table holds a live entry.
inline bool kt_map_slot_is_filled(const kt_map_t *map, size_t i) {
    return map->table[i].key != KT_OBJ_NULL && map->table[i].key != KT_OBJ_SENTINEL;
}

void kt_set_init(kt_set_t *set, size_t n);
kt_obj_t kt_set_lookup(kt_set_t *set, kt_obj_t key, kt_map_lookup_kind_t kind);
kt_obj_t kt_set_remove_first(kt_set_t *set);
void kt_set_clear(kt_set_t *set);
inline bool kt_set_slot_is_filled(const kt_set_t *set, size_t i) {
    return set->table[i] != KT_OBJ_NULL && set->table[i] != KT_OBJ_SENTINEL;
}
