// The compiler's self-check: in the test builds (and wherever a host program asks for it) every
// tree of code blocks the compiler writes goes through the verifier that guards precompiled
// files before it can run. Compiler and verifier must agree on every valid program, so a
// rejection is a fault of one of them: it stops the program at once, loudly.
#include <cstdio>
#include <cstdlib>

#include "py/bcformat.h"
#include "py/bcverify.h"
#include "py/compile_internal.h"
#include "py/print.h"
#include "py/state.h"

static void stderr_strn(void *data, const char *str, size_t len) {
    (void)data;
    fwrite(str, 1, len, stderr);
}

bool kt_compile_verify_enabled() { return KETCH_VERIFY_COMPILED || KT_STATE_VM(verify_compiled); }

void kt_compile_verify(const kt_raw_code_t *rc, const kt_module_constants_t *constants, size_t n_qstr, size_t n_obj) {
    kt_bc_verify_tables_t tables = {constants, n_qstr, n_obj};
    kt_bc_verify_fault_t fault;
    if (kt_bc_verify(rc, &tables, &fault)) {
        return;
    }
    // The compiler wrote the block, so its prelude can be read for the names.
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(fault.rc->fun_data, &prelude);
    const kt_print_t print = {nullptr, stderr_strn};
    kt_printf(&print, "FATAL: compiled code fails verification: %s in %q of %q at offset %u\n", fault.what,
              constants->qstr_table[prelude.name_index], constants->qstr_table[0], (unsigned)fault.offset);
    fflush(stderr);
    abort();
}
