// Writing a compiled module as a .kty file: the header, the qstr and constant tables, and the
// code blocks in pre-order with their children.
#pragma once

#include "py/emitglue.h"
#include "py/vstr.h"

// Appends the file for the module whose top-level code is rc and whose tables are cm (n_qstr
// and n_obj entries). Raises ValueError for what the format cannot hold.
void kty_write(vstr_t *out, const kt_raw_code_t *rc, const kt_module_constants_t *cm, size_t n_qstr, size_t n_obj);
