// ketch-dump --check: the structure of every code block the compiler wrote.
#include "py/bc0.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "tools/ketch-dump/dump.h"

[[noreturn]] static void bad_code(const char *what, size_t offset) {
    kt_raise_msg_varg(&kt_type_RuntimeError, KT_ERROR_TEXT("bad code block: %s at %u"), what, (unsigned)offset);
}

// Instructions tile the block exactly; jumps land on instruction starts; operands index
// existing entries (reading them lets the sanitizers see an index past a table).
static void verify_one(const kt_raw_code_t *rc, const kt_module_constants_t *cm) {
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(rc->fun_data, &prelude);
    const byte *code = prelude.opcodes, *end = rc->fun_data + rc->fun_data_len;
    if (prelude.line_table > prelude.info_end || code > end) {
        bad_code("prelude", 0);
    }
    size_t len = (size_t)(end - code);
    uint8_t *starts = (uint8_t *)m_malloc0(len + 1);
    for (const byte *ip = code; ip < end;) {
        size_t n = kt_bc_instruction_size(ip);
        if (n == 0 || ip + n > end) {
            bad_code("instruction", (size_t)(ip - code));
        }
        starts[ip - code] = 1;
        ip += n;
    }
    starts[len] = 1; // a jump may target the end
    for (const byte *ip = code; ip < end; ip += kt_bc_instruction_size(ip)) {
        const kt_bc_opcode_info_t &info = kt_bc_opcode_info(*ip);
        const byte *p = ip + 1;
        switch (info.arg) {
            case KT_BC_ARG_QSTR:
                (void)qstr_str(cm->qstr_table[kt_decode_uint(&p)]);
                break;
            case KT_BC_ARG_CONST:
                (void)cm->obj_table[kt_decode_uint(&p)];
                break;
            case KT_BC_ARG_CHILD:
            case KT_BC_ARG_CHILD_BYTE:
                if (kt_decode_uint(&p) >= rc->n_children) {
                    bad_code("child index", (size_t)(ip - code));
                }
                break;
            case KT_BC_ARG_SJUMP:
            case KT_BC_ARG_UJUMP:
            case KT_BC_ARG_SJUMP_BYTE: {
                kt_int_t offset = kt_decode_jump(&p, info.arg != KT_BC_ARG_UJUMP);
                if (info.arg == KT_BC_ARG_SJUMP_BYTE) {
                    ++p; // the offset counts from the end of the instruction
                }
                const byte *target = p + offset;
                if (target < code || target > end || !starts[target - code]) {
                    bad_code("jump target", (size_t)(ip - code));
                }
                break;
            }
            default:
                break;
        }
    }
    m_free(starts);
}

void verify_raw_code(const kt_raw_code_t *rc, const kt_module_constants_t *cm) {
    if (rc->kind != KT_CODE_BYTECODE) {
        bad_code("kind", 0);
    }
    verify_one(rc, cm);
    for (size_t i = 0; i < rc->n_children; ++i) {
        verify_raw_code(rc->children[i], cm);
    }
}
