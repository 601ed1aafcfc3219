// set and frozenset over the set core of the maps.
#pragma once

#include "py/map.h"
#include "py/obj.h"

struct kt_obj_set_t {
    kt_obj_base_t base;
    kt_set_t set;
};

extern const kt_obj_type_t kt_type_set;
extern const kt_obj_type_t kt_type_frozenset;

// A set of the n items (items may be null for an empty set).
kt_obj_t kt_obj_new_set(size_t n, const kt_obj_t *items);
void kt_obj_set_store(kt_obj_t self, kt_obj_t item);
