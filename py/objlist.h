// The list record (the containers add the full type later).
#pragma once

#include "py/obj.h"

struct kt_obj_list_t {
    kt_obj_base_t base;
    size_t alloc;
    size_t len;
    kt_obj_t *items;
};

kt_obj_t kt_obj_new_list(size_t n, const kt_obj_t *items);
kt_obj_t kt_obj_list_append(kt_obj_t self, kt_obj_t item);
void kt_obj_list_init(kt_obj_list_t *list, size_t n);
