// Operand, prelude and line-table encodings of a code block.
#include "py/bcformat.h"

#include "py/bc0.h"

size_t kt_encode_uint_len(kt_uint_t v) {
    size_t n = 1;
    // The shift comes before the test, so zero still takes one byte; 127 takes one and 128 takes
    // two.
    while (v >>= 7) {
        ++n;
    }
    return n;
}

size_t kt_encode_uint(byte *out, kt_uint_t v) {
    size_t n = kt_encode_uint_len(v);
    // The low group goes in the last byte, so filling runs backwards and the length must be known
    // first. 300 becomes 0x82 0x2c.
    for (size_t i = n; i-- > 0;) {
        out[i] = (byte)((v & 0x7f) | (i + 1 < n ? 0x80 : 0));
        v >>= 7;
    }
    return n;
}

// Groups of the two's-complement value, least significant first, until the rest is only sign.
static size_t sint_groups(kt_int_t v, byte groups[KT_ENCODE_UINT_MAX_BYTES + 1]) {
    size_t n = 0;
    for (;;) {
        byte g = (byte)(v & 0x7f);
        groups[n++] = g;
        v >>= 7; // arithmetic: keeps the sign
        // Stopping needs bit 6 of the last group to agree with the sign, because the decoder
        // extends from that bit. 64 leaves 0x40 with a rest of 0, so a zero group follows; -64
        // also gives 0x40 but its rest is -1, so one group is enough.
        if ((v == 0 && !(g & 0x40)) || (v == -1 && (g & 0x40))) {
            return n;
        }
    }
}

size_t kt_encode_sint_len(kt_int_t v) {
    byte groups[KT_ENCODE_UINT_MAX_BYTES + 1];
    return sint_groups(v, groups);
}

size_t kt_encode_sint(byte *out, kt_int_t v) {
    byte groups[KT_ENCODE_UINT_MAX_BYTES + 1];
    size_t n = sint_groups(v, groups);
    // Groups were collected low first and are written reversed, which puts the sign group in the
    // first byte.
    for (size_t i = 0; i < n; ++i) {
        out[i] = (byte)(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
    }
    return n;
}

bool kt_encode_jump(byte *out, kt_int_t offset, bool is_signed, int width) {
    if (width == 1) {
        if (!kt_jump_fits_one_byte(offset, is_signed)) {
            return false;
        }
        out[0] = (byte)(is_signed ? offset + KT_JUMP_SIGNED_BIAS_1 : offset);
        return true;
    }
    // Unlike the other numbers, the low seven bits come first here. A signed offset of 100 is
    // biased to 0x4064 and stored as 0xe4 0x80.
    kt_int_t v = is_signed ? offset + KT_JUMP_SIGNED_BIAS_2 : offset;
    out[0] = (byte)((v & 0x7f) | 0x80);
    out[1] = (byte)(v >> 7);
    // Fifteen bits are available: 0 to 32767 unsigned, -16384 to 16383 signed.
    return v >= 0 && v <= 0x7fff;
}

size_t kt_bc_instruction_size(const byte *ip) {
    const byte *p = ip + 1;
    switch (kt_bc_opcode_info(*ip).arg) {
        case KT_BC_ARG_NONE:
            break;
        case KT_BC_ARG_QSTR:
        case KT_BC_ARG_UINT:
        case KT_BC_ARG_SINT:
        case KT_BC_ARG_CONST:
        case KT_BC_ARG_CHILD:
            p = kt_skip_uint(p);
            break;
        case KT_BC_ARG_CHILD_BYTE:
            p = kt_skip_uint(p) + 1;
            break;
        case KT_BC_ARG_SJUMP:
        case KT_BC_ARG_UJUMP:
            // Only the first byte's bit 7 gives the width. The second byte may have bit 7 set as
            // data, so kt_skip_uint would run past the operand.
            p += (*p & 0x80) ? 2 : 1;
            break;
        case KT_BC_ARG_SJUMP_BYTE:
            p += ((*p & 0x80) ? 2 : 1) + 1;
            break;
        case KT_BC_ARG_INVALID:
            return 0;
    }
    return (size_t)(p - ip);
}

size_t kt_bc_encode_prelude_sig(byte *out, const kt_bc_prelude_sig_t *sig) {
    // A state count of 0 is stored like 1 and decodes as 1.
    kt_uint_t S = sig->n_state ? sig->n_state - 1 : 0;
    kt_uint_t E = sig->n_exc_stack;
    kt_uint_t F = sig->scope_flags & KT_SCOPE_FLAGS_IN_PRELUDE;
    kt_uint_t A = sig->n_pos_args;
    kt_uint_t K = sig->n_kwonly_args;
    kt_uint_t D = sig->n_def_pos_args;
    size_t n = 0;
    // The first byte has room for four bits of S, one of E and two of A. F, K and D have none, so
    // a nonzero value in one of them forces a further byte.
    byte z = (byte)(((S & 0xf) << 3) | ((E & 1) << 2) | (A & 3));
    S >>= 4;
    E >>= 1;
    A >>= 2;
    while (S | E | F | A | K | D) {
        // A byte is written only once it is known that another follows. With n_state 20 and the
        // rest zero, S is 19: 0x98 carries its low four bits, then 0x10 the remaining one.
        out[n++] = z | 0x80;
        z = (byte)(((F & 1) << 6) | ((S & 3) << 4) | ((K & 1) << 3) | ((A & 1) << 2) | ((E & 1) << 1) | (D & 1));
        S >>= 2;
        E >>= 1;
        F >>= 1;
        A >>= 1;
        K >>= 1;
        D >>= 1;
    }
    out[n++] = z;
    return n;
}

// Bits shifted beyond the word are dropped (only a damaged block has them).
static inline kt_uint_t bits_at(kt_uint_t v, unsigned shift) { return shift < 32 ? v << shift : 0; }

void kt_bc_decode_prelude_sig(const byte **ptr, kt_bc_prelude_sig_t *sig) {
    const byte *p = *ptr;
    byte z = *p++;
    kt_uint_t S = (z >> 3) & 0xf, E = (z >> 2) & 1, F = 0, A = z & 3, K = 0, D = 0;
    for (unsigned n = 0; z & 0x80; ++n) {
        z = *p++;
        F |= bits_at((z >> 6) & 1, n);
        // Each shift starts above the bits the first byte supplied: four for S, two for A, one for
        // E. These must match the shifts in the encoder.
        S |= bits_at((z >> 4) & 3, 4 + 2 * n);
        K |= bits_at((z >> 3) & 1, n);
        A |= bits_at((z >> 2) & 1, 2 + n);
        E |= bits_at((z >> 1) & 1, 1 + n);
        D |= bits_at(z & 1, n);
    }
    *ptr = p;
    sig->n_state = S + 1;
    sig->n_exc_stack = E;
    sig->scope_flags = F;
    sig->n_pos_args = A;
    sig->n_kwonly_args = K;
    sig->n_def_pos_args = D;
}

size_t kt_bc_encode_prelude_size(byte *out, kt_uint_t n_info, kt_uint_t n_cell) {
    size_t n = 0;
    // The body runs at least once, so two zero counts still give one byte. For n_info 100 and
    // n_cell 3 the bytes are 0xc9 0x03.
    do {
        byte z = (byte)(((n_info & 0x3f) << 1) | (n_cell & 1));
        n_info >>= 6;
        n_cell >>= 1;
        out[n++] = z | ((n_info | n_cell) ? 0x80 : 0);
    } while (n_info | n_cell);
    return n;
}

void kt_bc_decode_prelude_size(const byte **ptr, kt_uint_t *n_info, kt_uint_t *n_cell) {
    const byte *p = *ptr;
    kt_uint_t I = 0, N = 0;
    byte z;
    unsigned n = 0;
    do {
        z = *p++;
        I |= bits_at((z >> 1) & 0x3f, 6 * n);
        N |= bits_at(z & 1, n);
        ++n;
    } while (z & 0x80);
    *ptr = p;
    *n_info = I;
    *n_cell = N;
}

void kt_bc_decode_prelude(const byte *code, kt_bc_prelude_t *prelude) {
    const byte *p = code;
    kt_bc_decode_prelude_sig(&p, &prelude->sig);
    kt_bc_decode_prelude_size(&p, &prelude->n_info, &prelude->n_cell);
    prelude->info = p;
    prelude->info_end = p + prelude->n_info;
    prelude->name_index = kt_decode_uint(&p);
    // The parameter names carry no count of their own; the signature decoded above supplies it.
    for (kt_uint_t i = 0; i < prelude->sig.n_pos_args + prelude->sig.n_kwonly_args; ++i) {
        p = kt_skip_uint(p);
    }
    prelude->local_names = nullptr;
    prelude->qualname_prefix_index = ~(kt_uint_t)0;
    prelude->qualname_is_member = false;
    // With no line steps, p may already be at the cell list, whose first byte can be 0; the bound
    // keeps that from being taken for the mark.
    if (p < prelude->info_end && *p == KT_BC_EXTRAS_MARK) {
        ++p;
        kt_uint_t extras = kt_decode_uint(&p);
        if (extras & KT_BC_EXTRA_QUALNAME) {
            prelude->qualname_prefix_index = kt_decode_uint(&p);
            prelude->qualname_is_member = (extras & KT_BC_EXTRA_MEMBER) != 0;
        }
        if (extras & KT_BC_EXTRA_LOCALS) {
            // The pointer is left at the count, not the first pair. The loop only moves p past the
            // pairs to find the line table.
            prelude->local_names = p;
            for (kt_uint_t n = kt_decode_uint(&p); n > 0; --n) {
                p = kt_skip_uint(kt_skip_uint(p));
            }
        }
    }
    prelude->line_table = p;
    prelude->cells = prelude->info_end;
    prelude->opcodes = prelude->cells + prelude->n_cell;
}

size_t kt_bc_encode_line_step(byte *out, kt_uint_t bytes_to_skip, kt_uint_t lines_to_skip) {
    size_t n = 0;
    while (bytes_to_skip || lines_to_skip) {
        kt_uint_t b, l;
        // Up to six lines fit in two one-byte steps, no longer than the two-byte form, which can
        // hold only 15 bytes of skip.
        if (lines_to_skip < 7 || bytes_to_skip > 15) {
            b = bytes_to_skip < 31 ? bytes_to_skip : 31;
            // Lines are held back until the remaining bytes fit in this step, so the line does not
            // change early. 40 bytes and 2 lines give 0x1f, then 0x49.
            l = bytes_to_skip < 32 ? (lines_to_skip < 3 ? lines_to_skip : 3) : 0;
            if (out) {
                out[n] = (byte)((l << 5) | b);
            }
            n += 1;
        } else {
            b = bytes_to_skip;
            l = lines_to_skip < 2047 ? lines_to_skip : 2047;
            if (out) {
                // Line bits 8-10 move down to bits 4-6. 5 bytes and 300 lines give 0x95 0x2c.
                out[n] = (byte)(0x80 | ((l >> 4) & 0x70) | b);
                out[n + 1] = (byte)(l & 0xff);
            }
            n += 2;
        }
        bytes_to_skip -= b;
        lines_to_skip -= l;
    }
    return n;
}

size_t kt_bc_line_for_offset(const byte *line_table, const byte *end, size_t bc_offset) {
    size_t line = 1;
    const byte *p = line_table;
    while (p < end) {
        size_t b, l;
        if (*p & 0x80) {
            // A two-byte step cut off by the end is ignored, and the line reached so far is
            // returned.
            if (p + 1 >= end) {
                break;
            }
            b = *p & 0x0f;
            l = ((size_t)(*p & 0x70) << 4) | p[1];
            p += 2;
        } else {
            b = *p & 0x1f;
            l = *p >> 5;
            p += 1;
        }
        if (bc_offset < b) {
            break;
        }
        bc_offset -= b;
        line += l;
    }
    return line;
}
