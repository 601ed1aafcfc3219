// Creating and filling raw-code records.
#include "py/emitglue.h"

#include "py/misc.h"

// Compiled code gets its record in two steps: a zeroed one is reserved, then later filled in
// place, so pointers taken in between stay valid.
kt_raw_code_t *kt_emit_glue_new_raw_code() {
    kt_raw_code_t *rc = m_new0(kt_raw_code_t, 1);
    rc->kind = KT_CODE_RESERVED;
    return rc;
}

void kt_emit_glue_assign_bytecode(kt_raw_code_t *rc, const byte *code, size_t code_len, kt_raw_code_t **children,
                                  size_t n_children, kt_uint_t scope_flags) {
    rc->kind = KT_CODE_BYTECODE;
    rc->is_generator = (scope_flags & KT_SCOPE_FLAG_GENERATOR) != 0;
    rc->is_async = (scope_flags & KT_SCOPE_FLAG_ASYNC) != 0;
    rc->is_async_generator = (scope_flags & KT_SCOPE_FLAG_ASYNC_GENERATOR) != 0;
    rc->fun_data = code;
    rc->fun_data_len = (uint32_t)code_len;
    rc->children = children;
    rc->n_children = (uint16_t)n_children;
}
