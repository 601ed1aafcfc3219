// The one associative table of the system (dicts, namespaces, instance members, the constant
// tables of every built-in type and module) and the set core.
#pragma once

#include "py/obj.h"

struct kt_map_elem_t {
    kt_obj_t key; // KT_OBJ_NULL: empty entry; KT_OBJ_SENTINEL: deleted entry (indexed form)
    kt_obj_t value;
};

// Entries are kept in insertion order in table[0..alloc). A small or read-only map is searched
// entry by entry (entries 0..used-1 are live). A larger one is indexed: the entries may include
// deleted ones, and after the entries the same allocation holds a hash index of entry numbers,
// so the entries stay dense and ordered while lookups take a probe or two.
struct kt_map_t {
    size_t all_keys_are_qstrs : 1; // lookups by an interned key may compare words only
    size_t is_fixed : 1;           // the table is not owned: never freed or grown
    size_t is_linear : 1;          // no index: entries 0..used-1 searched one by one
    size_t is_namespace : 1;       // a class's or a module's names: changes to its keys tell the lookup caches
    size_t used : 28;              // live entries
    size_t alloc;                  // entry slots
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

// A read-only table: linear, fixed, all keys interned.
#define KT_MAP_FIXED_TABLE(n, tab) {1, 1, 1, 0, (n), (n), (kt_map_elem_t *)(tab)}

// The size chosen for a table of at least x slots (the growth table, then 1.5x odd sizes).
size_t kt_map_size_for(size_t x);

void kt_map_init(kt_map_t *map, size_t n);
void kt_map_init_fixed_table(kt_map_t *map, size_t n, const kt_map_elem_t *table);
void kt_map_deinit(kt_map_t *map);
void kt_map_clear(kt_map_t *map);
// dest becomes an owned copy of src with the same entries in the same order.
void kt_map_copy(kt_map_t *dest, const kt_map_t *src);
kt_map_elem_t *kt_map_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind);
// Removes the entry inserted last and hands back its key and value; false when empty.
bool kt_map_pop_last(kt_map_t *map, kt_map_elem_t *out);
// Moves a live entry of the map to the end of the insertion order, or to the front.
void kt_map_move_entry(kt_map_t *map, kt_map_elem_t *e, bool to_end);

// Writes the live entries as key, value pairs into out (room for 2 * used words), in order;
// returns how many pairs.
size_t kt_map_to_pairs(const kt_map_t *map, kt_obj_t *out);

// Whether entry i holds a live key. Iterating i over 0..alloc visits the live entries in
// insertion order.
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
