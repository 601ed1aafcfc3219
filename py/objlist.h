// Lists: a growable array of object words that doubles when full and halves when popped
// below half.
#pragma once

#include "py/map.h"
#include "py/obj.h"

struct kt_obj_list_t {
    kt_obj_base_t base;
    size_t alloc;
    size_t len;
    kt_obj_t *items;
};

#define KT_LIST_MIN_ALLOC (4)

// items may be null: the n items are then zero (the caller fills them).
kt_obj_t kt_obj_new_list(size_t n, const kt_obj_t *items);
void kt_obj_list_init(kt_obj_list_t *list, size_t n);
kt_obj_t kt_obj_list_append(kt_obj_t self, kt_obj_t item);
void kt_obj_list_get(kt_obj_t self, size_t *len, kt_obj_t **items);
// list.sort(key=None, reverse=False): args[0] is the list.
kt_obj_t kt_obj_list_sort(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args);
// Sorts the list in place with the key function (or KT_OBJ_NULL) and order.
void kt_obj_list_sort_in_place(kt_obj_t self, kt_obj_t key, bool reverse);
