// ketch-dump --check: the code blocks the compiler wrote must pass the verifier that guards
// precompiled files.
#include "py/bcverify.h"
#include "py/objexcept.h"
#include "tools/ketch-dump/dump.h"

void verify_raw_code(const kt_raw_code_t *rc, const kt_module_constants_t *cm, const table_counts_t *counts) {
    kt_bc_verify_tables_t tables = {cm, counts->n_qstr, counts->n_obj};
    kt_bc_verify_fault_t fault;
    if (!kt_bc_verify(rc, &tables, &fault)) {
        // The compiler wrote the block, so its prelude can be read for the name.
        kt_bc_prelude_t prelude;
        kt_bc_decode_prelude(fault.rc->fun_data, &prelude);
        kt_raise_msg_varg(&kt_type_RuntimeError, KT_ERROR_TEXT("bad code block %q: %s at %u"),
                          cm->qstr_table[prelude.name_index], fault.what, (unsigned)fault.offset);
    }
}

void record_table_counts(void *data, size_t n_qstr, size_t n_obj) {
    table_counts_t *counts = (table_counts_t *)data;
    counts->n_qstr = n_qstr;
    counts->n_obj = n_obj;
}
