// The verifier's checks of one block that need no stack shape: the prelude decodes inside the
// block with counts that fit the frame, the instructions tile the rest, and every operand is a
// valid index, local number, count or jump.

#include <cstring>

#include "py/bc0.h"
#include "py/bcverify_internal.h"
#include "py/misc.h"
#include "py/obj.h"
#include "py/qstr.h"

namespace {

// A byte cursor that never passes its end.
struct cursor_t {
    // Null when kt_bcv_decode drives the cursor, so only the failure path and the table lookups
    // may touch it.
    kt_bcv_t *v;
    const byte *p;
    const byte *end;
    const byte *base; // offsets in faults count from here
};

// Reports where the cursor stands now, so a value that was read and then rejected is reported at
// the byte after it.
[[noreturn]] void fail_at(cursor_t *c, const char *what) { kt_bcv_fail(c->v, what, (size_t)(c->p - c->base)); }

byte next_byte(cursor_t *c, const char *what) {
    if (c->p >= c->end) {
        fail_at(c, what);
    }
    return *c->p++;
}

// Unsigned variable-length number of at most 32 bits.
kt_uint_t read_uint(cursor_t *c, const char *what) {
    // Five bytes carry at most 35 bits, so the 64-bit sum cannot overflow before the range test
    // below. The bytes 0x81 0x00 give (1 << 7) | 0 = 128.
    uint64_t v = 0;
    for (int n = 0;; ++n) {
        byte b = next_byte(c, what);
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            break;
        }
        if (n == 4) {
            fail_at(c, what);
        }
    }
    if (v > 0xffffffffu) {
        fail_at(c, what);
    }
    return (kt_uint_t)v;
}

// Signed variable-length number; must be a small integer.
kt_int_t read_sint(cursor_t *c, const char *what) {
    // Peeks without consuming, because the sign is bit 6 of the first byte. At the end of the
    // input the 0 is a placeholder, and next_byte reports the failure.
    byte first = c->p < c->end ? *c->p : 0;
    // Starting from all ones extends the sign: 0x7f alone gives (-1 << 7) | 127 = -1. Positive 64
    // therefore needs two bytes, 0x80 0x40, since 0x40 alone is -64.
    int64_t v = (first & 0x40) ? -1 : 0;
    for (int n = 0;; ++n) {
        byte b = next_byte(c, what);
        // Shifts as unsigned because v may be negative here.
        v = (int64_t)((uint64_t)v << 7) | (b & 0x7f);
        if (!(b & 0x80)) {
            break;
        }
        if (n == 4) {
            fail_at(c, what);
        }
    }
    if (v < KT_SMALL_INT_MIN || v > KT_SMALL_INT_MAX) {
        fail_at(c, what);
    }
    return (kt_int_t)v;
}

// The signature, with few enough continuation bytes that no decoder's shift leaves the word.
void check_signature(cursor_t *c, kt_bc_prelude_sig_t *sig) {
    // The signature is read twice: this pass proves that it ends inside the block, then the
    // decoder, which is given no end pointer, starts again from here.
    const byte *start = c->p;
    byte z = next_byte(c, "prelude signature");
    for (int n = 0; z & 0x80; ++n) {
        // Allows the first byte and 14 more; a fifteenth byte that still has its top bit set is
        // refused.
        if (n == 14) {
            fail_at(c, "prelude signature too long");
        }
        z = next_byte(c, "prelude signature");
    }
    const byte *p = start;
    kt_bc_decode_prelude_sig(&p, sig);
    if (sig->scope_flags & ~(kt_uint_t)KT_SCOPE_FLAGS_IN_PRELUDE) {
        fail_at(c, "scope flags");
    }
    // The path walk keeps stack depths and handler counts in 16-bit fields, so larger frames could
    // not be represented there.
    if (sig->n_state > 0xffff || sig->n_exc_stack > 0xffff) {
        fail_at(c, "frame size");
    }
    if (sig->n_def_pos_args > sig->n_pos_args) {
        fail_at(c, "more defaults than parameters");
    }
    // The two star parameters take one slot each: 2 positional, 1 keyword-only and a varargs
    // parameter need 4 slots of n_state.
    size_t n_params = (size_t)sig->n_pos_args + sig->n_kwonly_args + ((sig->scope_flags & KT_SCOPE_FLAG_VARARGS) != 0) +
                      ((sig->scope_flags & KT_SCOPE_FLAG_VARKEYWORDS) != 0);
    if (n_params > sig->n_state) {
        fail_at(c, "parameters beyond the frame");
    }
}

// The prelude size: code-info bytes and cell count, each within what is left of the block.
void check_prelude_size(cursor_t *c, kt_uint_t *n_info, kt_uint_t *n_cell) {
    // Each byte holds one cell-count bit at the bottom, six info-size bits above it and a
    // continuation bit on top, low groups first. The bytes 0x83 0x02 give info = 1 + (1 << 6) = 65
    // and cells = 1.
    const byte *start = c->p;
    uint64_t info = 0, cells = 0;
    byte z;
    int n = 0;
    do {
        z = next_byte(c, "prelude size");
        if (n == 32) {
            fail_at(c, "prelude size too long");
        }
        // From the ninth byte on, the shift would soon leave the word, so nonzero info bits
        // saturate the size and fail the test below, while zero padding is accepted.
        info |= n < 8 ? (uint64_t)((z >> 1) & 0x3f) << (6 * n) : ((z >> 1) & 0x3f) ? UINT64_MAX : 0;
        cells |= (uint64_t)(z & 1) << n;
        ++n;
    } while (z & 0x80);
    size_t left = (size_t)(c->end - c->p);
    // Testing info first keeps left - info from wrapping below zero.
    if (info > left || cells > left - info) {
        fail_at(c, "prelude size beyond the block");
    }
    const byte *p = start;
    kt_bc_decode_prelude_size(&p, n_info, n_cell);
}

// Later table reads such as the one in is_star_name index without a check, so name indexes from
// the block must pass through here first.
kt_uint_t read_qstr_index(cursor_t *c, const char *what) {
    kt_uint_t i = read_uint(c, what);
    if (i >= c->v->tables->n_qstr) {
        fail_at(c, what);
    }
    return i;
}

// Requires index < n_qstr. It compares the table entry, not the index.
bool is_star_name(const kt_bcv_t *v, kt_uint_t index) { return v->tables->constants->qstr_table[index] == KT_QSTR__star_; }

// n_locals is one past the highest local seen, so local 4 raises it to 5. kt_bcv_check_flow adds
// it to the deepest stack and compares the sum with n_state.
void note_local(kt_bcv_block_t *b, kt_uint_t local) {
    if ((size_t)local + 1 > b->n_locals) {
        b->n_locals = (size_t)local + 1;
    }
}

// Name and parameter names inside the code-info section; counts the leading "*" parameters.
void check_code_info(kt_bcv_t *v, const byte *info, kt_uint_t n_info, const byte *base, kt_bcv_block_t *b) {
    // The cursor ends with the info section, so a name cannot run on into the cell list.
    cursor_t c = {v, info, info + n_info, base};
    read_qstr_index(&c, "function name");
    size_t n_names = (size_t)b->sig.n_pos_args + b->sig.n_kwonly_args;
    bool leading = true;
    b->n_free = 0;
    for (size_t i = 0; i < n_names; ++i) {
        kt_uint_t name = read_qstr_index(&c, "parameter name");
        // Once false, leading stays false: positional names *, *, x, * give n_free = 2.
        // Keyword-only names do not count.
        leading = leading && i < b->sig.n_pos_args && is_star_name(v, name);
        b->n_free += leading;
    }
    if (c.p < c.end && *c.p == KT_BC_EXTRAS_MARK) {
        ++c.p;
        kt_uint_t extras = read_uint(&c, "code-info extras");
        if (extras & KT_BC_EXTRA_QUALNAME) {
            read_qstr_index(&c, "qualified name prefix");
        }
        // The slots locals() reads count as locals, so the value stack never reaches them.
        for (kt_uint_t n = (extras & KT_BC_EXTRA_LOCALS) ? read_uint(&c, "locals count") : 0; n > 0; --n) {
            // The low bit is not part of the slot number, so 7 means slot 3. An oversized count
            // needs no check of its own: each round consumes at least two bytes and stops with a
            // fault at the section's end.
            kt_uint_t local = read_uint(&c, "local number") / 2;
            if (local >= b->sig.n_state) {
                fail_at(&c, "local beyond the frame");
            }
            note_local(b, local);
            read_qstr_index(&c, "local name");
        }
    }
    // The line-number table takes the rest; its reader stops at the section's end.
}

// Builds one flag per frame slot, which the path walk uses to keep plain stores off cells. Needs
// n_free from check_code_info. The caller frees is_cell.
void check_cells(kt_bcv_t *v, const byte *cells, kt_uint_t n_cell, const byte *base, kt_bcv_block_t *b) {
    b->is_cell = (uint8_t *)m_malloc0(b->sig.n_state);
    // In range because n_free <= n_pos_args <= n_state. These slots are parameters, so n_locals
    // already covers them.
    for (size_t i = 0; i < b->n_free; ++i) {
        b->is_cell[i] = 1;
    }
    for (kt_uint_t i = 0; i < n_cell; ++i) {
        if (cells[i] >= b->sig.n_state) {
            kt_bcv_fail(v, "cell beyond the frame", (size_t)(cells + i - base));
        }
        b->is_cell[cells[i]] = 1;
        note_local(b, cells[i]);
    }
}

// A jump operand: one or two bytes. The offset is returned as a size_t: a negative one wraps,
// and the target check catches whatever lands outside the block.
size_t read_jump(cursor_t *c, bool is_signed) {
    // A set top bit means a second byte supplies the high bits: 0x85 0x02 gives 5 | (2 << 7) = 261
    // before any bias is taken off.
    byte b0 = next_byte(c, "jump");
    kt_int_t v = b0;
    bool two = (b0 & 0x80) != 0;
    if (two) {
        v = (b0 & 0x7f) | ((kt_int_t)next_byte(c, "jump") << 7);
    }
    if (is_signed) {
        v -= two ? KT_JUMP_SIGNED_BIAS_2 : KT_JUMP_SIGNED_BIAS_1;
    }
    return (size_t)v;
}

// Shared by the checks and by kt_bcv_decode, which passes a null v. The cursor ends at the block's
// end, so an instruction cut short there is a fault.
void decode_with(kt_bcv_t *v, const kt_bcv_block_t *b, size_t offset, kt_bcv_insn_t *insn) {
    cursor_t c = {v, b->code + offset, b->code + b->len, b->code};
    // Operand fields that the opcode does not use read as 0.
    std::memset(insn, 0, sizeof(*insn));
    insn->op = next_byte(&c, "instruction");
    const kt_bc_opcode_info_t &info = kt_bc_opcode_info(insn->op);
    size_t jump = 0;
    switch (info.arg) {
        case KT_BC_ARG_NONE:
            break;
        case KT_BC_ARG_QSTR:
        case KT_BC_ARG_UINT:
        case KT_BC_ARG_CONST:
        case KT_BC_ARG_CHILD:
            insn->arg = read_uint(&c, "operand");
            break;
        case KT_BC_ARG_CHILD_BYTE:
            insn->arg = read_uint(&c, "operand");
            insn->extra = next_byte(&c, "operand");
            break;
        case KT_BC_ARG_SINT:
            insn->sarg = read_sint(&c, "small integer");
            break;
        case KT_BC_ARG_SJUMP:
        case KT_BC_ARG_UJUMP:
            jump = read_jump(&c, info.arg == KT_BC_ARG_SJUMP);
            break;
        case KT_BC_ARG_SJUMP_BYTE:
            jump = read_jump(&c, true);
            insn->extra = next_byte(&c, "unwind count");
            break;
        case KT_BC_ARG_INVALID:
            kt_bcv_fail(v, "not an opcode", offset);
    }
    // Always at least 1, since the opcode byte was consumed; the loops that step by size depend on
    // this. With offset 10, size 2 and jump -5 the sum below wraps round to 7.
    insn->size = (size_t)(c.p - (b->code + offset));
    // Offsets count from the end of the instruction (for UNWIND_JUMP too: after its count byte).
    insn->target = offset + insn->size + jump;
}

// flow_to accepts only offsets marked 2 in leader, so an opcode whose target the walk follows must
// have one of these operand kinds.
bool is_jump(const kt_bc_opcode_info_t &info) {
    return info.arg == KT_BC_ARG_SJUMP || info.arg == KT_BC_ARG_UJUMP || info.arg == KT_BC_ARG_SJUMP_BYTE;
}

// Operands that can be checked without the stack: table indexes, local numbers, counts.
void check_operands(kt_bcv_t *v, kt_bcv_block_t *b, size_t offset, const kt_bcv_insn_t *insn) {
    const kt_bc_verify_tables_t *t = v->tables;
    const char *bad = nullptr;
    switch (kt_bc_opcode_info(insn->op).arg) {
        case KT_BC_ARG_QSTR:
            bad = insn->arg >= t->n_qstr ? "qstr index" : nullptr;
            break;
        case KT_BC_ARG_CONST:
            bad = insn->arg >= t->n_obj ? "constant index" : nullptr;
            break;
        case KT_BC_ARG_CHILD:
        case KT_BC_ARG_CHILD_BYTE:
            // The walk indexes rc->children with this operand and does not check it again.
            bad = insn->arg >= b->rc->n_children ? "child index" : nullptr;
            break;
        default:
            break;
    }
    switch (insn->op) {
        case KT_BC_LOAD_LOCAL:
        case KT_BC_LOAD_CELL:
        case KT_BC_STORE_LOCAL:
        case KT_BC_STORE_CELL:
        case KT_BC_DELETE_LOCAL:
        case KT_BC_DELETE_CELL:
            if (insn->arg >= b->sig.n_state) {
                bad = "local beyond the frame";
            } else {
                note_local(b, insn->arg);
            }
            break;
        case KT_BC_BUILD_SLICE:
            bad = insn->arg != 2 && insn->arg != 3 ? "slice size" : bad;
            break;
        case KT_BC_COMPREHENSION_STORE:
            // The low two bits select an entry of a three-element table in comprehension_store, so
            // 3 would read past it.
            bad = (insn->arg & 3) == 3 ? "comprehension kind" : bad;
            break;
        case KT_BC_UNPACK_SEQUENCE:
        case KT_BC_UNPACK_STARRED:
        case KT_BC_CALL_FUNCTION:
        case KT_BC_CALL_FUNCTION_STAR:
        case KT_BC_CALL_METHOD:
        case KT_BC_CALL_METHOD_STAR:
            // The calls and UNPACK_STARRED split this operand into two one-byte counts, so higher
            // bits would be silently ignored.
            bad = insn->arg > 0xffff ? "count" : bad;
            break;
        case KT_BC_CALL_INTRINSIC_1:
            bad = insn->arg >= KT_INTRINSIC1_COUNT ? "intrinsic number" : bad;
            break;
        case KT_BC_CALL_INTRINSIC_2:
            bad = insn->arg >= KT_INTRINSIC2_COUNT ? "intrinsic number" : bad;
            break;
        default:
            break;
    }
    // One range covers the load and store families, which must stay adjacent. The mask removes the
    // family: 0x13 past the first load is local 3.
    if (insn->op >= KT_BC_LOAD_LOCAL_MULTI && insn->op < KT_BC_STORE_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
        kt_uint_t local = (kt_uint_t)((insn->op - KT_BC_LOAD_LOCAL_MULTI) & 0x0f);
        if (local >= b->sig.n_state) {
            bad = "local beyond the frame";
        } else {
            note_local(b, local);
        }
    }
    if (bad != nullptr) {
        kt_bcv_fail(v, bad, offset);
    }
}

// Instructions tile the block; jumps land on instruction starts, which become join points.
void check_instructions(kt_bcv_t *v, kt_bcv_block_t *b) {
    if (b->len == 0) {
        kt_bcv_fail(v, "no instructions", 0);
    }
    // One mark per byte: 0 inside an instruction, 1 at a start, 2 at a join point. The caller
    // frees it.
    b->leader = (uint8_t *)m_malloc0(b->len);
    kt_bcv_insn_t insn;
    for (size_t offset = 0; offset < b->len; offset += insn.size) {
        decode_with(v, b, offset, &insn);
        b->leader[offset] = 1;
        check_operands(v, b, offset, &insn);
    }
    // The walk enters at offset 0 through flow_to, which demands a join point.
    b->leader[0] = 2;
    // A second pass is needed because a forward jump can only be judged once all starts are
    // marked.
    for (size_t offset = 0; offset < b->len; offset += insn.size) {
        decode_with(v, b, offset, &insn);
        if (!is_jump(kt_bc_opcode_info(insn.op))) {
            continue;
        }
        // The bound comes first, so a wrapped negative target is refused before it indexes leader.
        if (insn.target >= b->len || b->leader[insn.target] == 0) {
            kt_bcv_fail(v, "jump target", offset);
        }
        b->leader[insn.target] = 2;
    }
}

} // namespace

void kt_bcv_check_block(kt_bcv_t *v, const kt_raw_code_t *rc, kt_bcv_block_t *b) {
    std::memset(b, 0, sizeof(*b));
    b->rc = rc;
    // Makes faults raised from here on name this block.
    v->rc = rc;
    if (rc->kind != KT_CODE_BYTECODE || rc->fun_data == nullptr) {
        kt_bcv_fail(v, "not bytecode", 0);
    }
    const byte *base = rc->fun_data;
    cursor_t c = {v, base, base + rc->fun_data_len, base};
    check_signature(&c, &b->sig);
    kt_uint_t n_info, n_cell;
    check_prelude_size(&c, &n_info, &n_cell);
    const byte *info = c.p;
    // Parameters occupy their slots even if no instruction mentions them, so counting starts from
    // them.
    b->n_locals = (size_t)b->sig.n_pos_args + b->sig.n_kwonly_args +
                  ((b->sig.scope_flags & KT_SCOPE_FLAG_VARARGS) != 0) + ((b->sig.scope_flags & KT_SCOPE_FLAG_VARKEYWORDS) != 0);
    check_code_info(v, info, n_info, base, b);
    check_cells(v, info + n_info, n_cell, base, b);
    // Cannot pass the end of the block, because check_prelude_size bounded both counts together.
    b->code = info + n_info + n_cell;
    b->len = (size_t)(base + rc->fun_data_len - b->code);
    check_instructions(v, b);
}

// offset must be the start of an instruction in a block that kt_bcv_check_block accepted.
void kt_bcv_decode(const kt_bcv_block_t *b, size_t offset, kt_bcv_insn_t *insn) {
    // The block passed its checks, so decoding cannot fail here.
    decode_with(nullptr, b, offset, insn);
}

// The child must have passed kt_bcv_check_block already, because these decoders get no end pointer
// and the names are looked up unchecked. kt_bc_verify ensures this by checking the whole tree
// before the first summary.
void kt_bcv_child_summary(const kt_bcv_t *v, const kt_raw_code_t *child, kt_bcv_child_t *out) {
    const byte *p = child->fun_data;
    kt_bc_prelude_t prelude;
    kt_bc_decode_prelude(p, &prelude);
    out->n_def_pos_args = prelude.sig.n_def_pos_args;
    out->has_kw_defaults = (prelude.sig.scope_flags & KT_SCOPE_FLAG_DEFKWARGS) != 0;
    out->n_free = 0;
    const byte *names = prelude.info;
    // Skips the function's own name, which precedes the parameter names.
    kt_decode_uint(&names);
    for (size_t i = 0; i < prelude.sig.n_pos_args; ++i) {
        if (!is_star_name(v, kt_decode_uint(&names))) {
            break;
        }
        ++out->n_free;
    }
}
