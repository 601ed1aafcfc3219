// What the file objects of every volume type share: the method table over the generic stream
// methods (with close on collection and the context-manager methods) and the printed form.
#pragma once

#include "py/obj.h"

extern kt_obj_dict_t kt_vfs_file_locals_dict;
// "<io.TYPE 0xADDRESS>"
void kt_vfs_file_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
