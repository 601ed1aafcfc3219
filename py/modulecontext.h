// Module objects and the module context: the tables shared by every function compiled from
// one source (or loaded from one precompiled file).
#pragma once

#include "py/objdict.h"

struct kt_obj_module_t {
    kt_obj_base_t base;
    kt_obj_dict_t *globals;
};

struct kt_module_constants_t {
    const uint16_t *qstr_table; // qstr-table index -> qstr number; entry 0 is the source name
    const kt_obj_t *obj_table;  // constant-table index -> object
};

// Modules loaded from files are allocated as this larger record.
struct kt_module_context_t {
    kt_obj_module_t module;
    kt_module_constants_t constants;
};
