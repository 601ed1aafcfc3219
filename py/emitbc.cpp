// The bytecode emitter: sizes, jump resolution, stack accounting and the byte layout of one
// scope's code block.
#include "py/emitbc.h"

#include <cstring>
#include <initializer_list>

#include "py/bc0.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/state.h"

// Pass-4 runs after which every jump takes its long form, so the layout stops changing.
#define EMIT_RUNS_BEFORE_LONG_JUMPS (8)

// The emitter starts zeroed, and later steps lean on that: the null label table lets
// emit_bc_set_max_num_labels run its free first, and the null code block makes the first
// allocation take a new one. One emitter is reused for scope after scope, with
// kt_emit_bc_start_pass setting the per-pass fields again.
emit_t *emit_bc_new(kt_emit_common_t *common) {
    emit_t *emit = m_new0(emit_t, 1);
    emit->emit_common = common;
    return emit;
}

void emit_bc_set_max_num_labels(emit_t *emit, size_t max_num_labels) {
    // The old table goes first; when the new one does not fit, the compiler's cleanup must not
    // free the old one a second time (its blocks may hold the MemoryError by then).
    m_free(emit->label_offsets);
    emit->label_offsets = nullptr;
    emit->max_num_labels = 0;
    // A count of zero still asks for one element, so the table pointer is a real block. The
    // contents are not set here; kt_emit_bc_start_pass clears the table in the passes before the
    // code-size pass.
    emit->label_offsets = (size_t *)m_malloc_without_collect(sizeof(size_t) * (max_num_labels ? max_num_labels : 1));
    emit->max_num_labels = max_num_labels;
}

// Only the label table and the emitter itself go. A finished code block has already been handed
// over by kt_emit_bc_end_pass, which clears code_base.
void emit_bc_free(emit_t *emit) {
    m_free(emit->label_offsets);
    m_free(emit);
}

// ---- Writing ----------------------------------------------------------------------------------

// Room for n bytes of the code-info area (prelude, names, line table, cells).
static byte *code_info_room(emit_t *emit, size_t n) {
    size_t at = emit->code_info_offset;
    // The offset moves in each pass and even when the block turns out too small, so at the end of
    // the pass it holds the size really needed. The dummy area that stands in for the block must
    // hold the largest single request.
    emit->code_info_offset += n;
    if (emit->pass < KT_PASS_EMIT) {
        return emit->dummy_data;
    }
    if (at + n > emit->code_info_size) {
        // Running over the block is not an error here. The pass goes on counting, and
        // kt_emit_bc_end_pass sees the flag, replaces the block and asks for another run.
        emit->write_beyond = true;
        return emit->dummy_data;
    }
    return emit->code_base + at;
}

static void code_info_byte(emit_t *emit, byte b) { *code_info_room(emit, 1) = b; }

static void code_info_uint(emit_t *emit, kt_uint_t v) {
    // The number is encoded aside first, because its length must be known before room can be
    // claimed for it.
    byte buf[KT_ENCODE_UINT_MAX_BYTES];
    size_t n = kt_encode_uint(buf, v);
    std::memcpy(code_info_room(emit, n), buf, n);
}

// What gets written is the name's index in the module table, not the qstr itself. The first use
// adds the name to that table, and later passes find the same index, so the encoded length stays
// the same.
static void code_info_qstr(emit_t *emit, qstr qst) {
    code_info_uint(emit, (kt_uint_t)kt_emit_common_use_qstr(emit->emit_common, qst));
}

// Room for n bytes of instructions; suppressed code takes no room.
static byte *bytecode_room(emit_t *emit, size_t n) {
    // Unreachable code leaves the offset alone, so labels and line steps are measured over bytes
    // that really exist.
    if (emit->suppress) {
        return emit->dummy_data;
    }
    size_t at = emit->bytecode_offset;
    emit->bytecode_offset += n;
    if (emit->pass < KT_PASS_EMIT) {
        return emit->dummy_data;
    }
    if (at + n > emit->bytecode_size) {
        emit->write_beyond = true;
        return emit->dummy_data;
    }
    // Instructions start right behind the code-info area at the size found earlier. If that area
    // comes out at another length in this run, they are in the wrong place, which is why
    // kt_emit_bc_end_pass compares the sizes and repeats the run.
    return emit->code_base + emit->code_info_size + at;
}

static void bytecode_raw_byte(emit_t *emit, byte b) { *bytecode_room(emit, 1) = b; }

static void bytecode_byte(emit_t *emit, int stack_adj, byte b) {
    // The depth is adjusted even while code is suppressed. The count therefore follows the
    // structure of the program, and it is right again when the next label makes code reachable.
    kt_emit_bc_adjust_stack_size(emit, stack_adj);
    bytecode_raw_byte(emit, b);
}

static void bytecode_uint_operand(emit_t *emit, kt_uint_t v) {
    byte buf[KT_ENCODE_UINT_MAX_BYTES];
    size_t n = kt_encode_uint(buf, v);
    std::memcpy(bytecode_room(emit, n), buf, n);
}

static void bytecode_byte_uint(emit_t *emit, int stack_adj, byte b, kt_uint_t v) {
    bytecode_byte(emit, stack_adj, b);
    bytecode_uint_operand(emit, v);
}

static void bytecode_byte_qstr(emit_t *emit, int stack_adj, byte b, qstr qst) {
    // The name is registered before the suppression test further down, so names in unreachable
    // code also get table entries, the same ones in each pass.
    bytecode_byte_uint(emit, stack_adj, b, (kt_uint_t)kt_emit_common_use_qstr(emit->emit_common, qst));
}

// The opcode's stack effect from the shared table.
static void bytecode_op(emit_t *emit, byte op) { bytecode_byte(emit, kt_bc_stack_effect(op, 0), op); }

// The operand is also what the effect table sees, which fits opcodes whose operand decides the
// depth. Where the two differ, as for closures, the caller works out the effect itself.
static void bytecode_op_uint(emit_t *emit, byte op, kt_uint_t v) {
    bytecode_byte_uint(emit, kt_bc_stack_effect(op, v), op, v);
}

static void bytecode_op_qstr(emit_t *emit, byte op, qstr qst) {
    bytecode_byte_qstr(emit, kt_bc_stack_effect(op, 0), op, qst);
}

// A jump to label. extra is the count byte of UNWIND_JUMP (or -1 for none); its offset counts
// from the end of the whole instruction.
static void bytecode_jump(emit_t *emit, byte op, size_t label, int extra) {
    // The stack effect comes before the suppression test for the same reason as in bytecode_byte:
    // dead jumps still keep the depth count in step.
    kt_emit_bc_adjust_stack_size(emit, kt_bc_stack_effect(op, 0));
    if (emit->suppress) {
        return;
    }
    bool is_signed = kt_bc_opcode_info(op).arg != KT_BC_ARG_UJUMP;
    size_t n_extra = extra >= 0 ? 1 : 0;
    // Two operand bytes are assumed until a distance is known. The pass before the code-size pass
    // thus reserves the long form for each jump, so the label offsets it leaves behind are upper
    // bounds.
    int width = 2;
    kt_int_t distance = 0;
    if (emit->pass >= KT_PASS_CODE_SIZE) {
        // Forward labels hold the previous pass's offsets, which were never smaller.
        distance = (kt_int_t)emit->label_offsets[label & ~KT_LABEL_FOR_FLAG] -
                   (kt_int_t)(emit->bytecode_offset + 2 + n_extra);
        // Distances count from the end of the instruction, which depends on the width being
        // chosen. At offset 100 with a label at 150 and no count byte, the short form ends at 102
        // and gives 48; if the long form is taken it ends at 103, and the subtraction below makes
        // it 47.
        if (!emit->force_long_jumps && kt_jump_fits_one_byte(distance, is_signed)) {
            width = 1;
        } else {
            distance -= 1;
        }
    }
    byte *p = bytecode_room(emit, 1 + width);
    p[0] = op;
    // A distance that cannot be encoded is only noted, since the layout may still shift in another
    // run. The error is raised once the sizes have settled.
    if (emit->pass == KT_PASS_EMIT && !kt_encode_jump(p + 1, distance, is_signed, width)) {
        emit->overflow = true;
    }
    if (extra >= 0) {
        // The count byte is claimed last, so it lies behind the operand. That is why n_extra is
        // part of the distance computed above.
        bytecode_raw_byte(emit, (byte)extra);
    }
}

// ---- Module tables --------------------------------------------------------------------------------

#define QSTR_SLOTS_INITIAL (32)

// Finds the slot that holds qst, or the free slot where it belongs, by stepping forward from its
// hash position. A slot keeps the qstr in its upper 16 bits and its table index in the lower 16,
// and zero means free. The mask needs a power-of-two size, and the loop ends only because the
// table is kept at most half full.
static size_t qstr_slot_of(const uint32_t *slots, size_t alloc, qstr qst) {
    size_t mask = alloc - 1;
    size_t i = ((uint32_t)qst * 2654435761u) & mask;
    while (slots[i] != 0 && (slots[i] >> 16) != qst) {
        i = (i + 1) & mask;
    }
    return i;
}

// Slots depend on the mask, so each entry has to be placed afresh in the larger table. The index
// inside the entry does not change, so bytes already written with it stay valid. The common fields
// switch over after the copy, so the old table stays in use until the new one is complete.
static void grow_qstr_slots(kt_emit_common_t *common) {
    size_t alloc = common->qstr_slots_alloc * 2;
    uint32_t *slots = (uint32_t *)m_malloc_without_collect(alloc * sizeof(uint32_t));
    for (size_t i = 0; i < common->qstr_slots_alloc; ++i) {
        uint32_t e = common->qstr_slots[i];
        if (e != 0) {
            slots[qstr_slot_of(slots, alloc, e >> 16)] = e;
        }
    }
    m_free(common->qstr_slots);
    common->qstr_slots = slots;
    common->qstr_slots_alloc = alloc;
}

void kt_emit_common_init(kt_emit_common_t *common, qstr source_file) {
    std::memset(common, 0, sizeof(*common));
    common->qstr_slots_alloc = QSTR_SLOTS_INITIAL;
    common->qstr_slots = (uint32_t *)m_malloc_without_collect(QSTR_SLOTS_INITIAL * sizeof(uint32_t));
    common->const_obj_list = kt_obj_new_list(0, nullptr);
    // This must be the first name registered: index 0 is where kt_compile_verify looks up the
    // source file name.
    kt_emit_common_use_qstr(common, source_file); // entry 0
}

// Returns the index of qst in the module's name table, adding it on first use. Indices are handed
// out in order of first use and shared by the scopes of the module.
size_t kt_emit_common_use_qstr(kt_emit_common_t *common, qstr qst) {
    if (qst > 0xffff) {
        // The module's qstr table holds 16-bit numbers.
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("too many names for one module"));
    }
    size_t i = qstr_slot_of(common->qstr_slots, common->qstr_slots_alloc, qst);
    if (common->qstr_slots[i] != 0) {
        return common->qstr_slots[i] & 0xffff;
    }
    size_t index = common->n_qstr++;
    // A qstr of 0x0123 that becomes the fifth name is stored as 0x01230004. The index fits its 16
    // bits because the names are distinct 16-bit numbers.
    common->qstr_slots[i] = ((uint32_t)qst << 16) | (uint32_t)index;
    // Growing past half full keeps free slots for the probe to stop at. With the initial 32 slots
    // the 17th name triggers it, since 2 * 17 is above 32.
    if (2 * common->n_qstr > common->qstr_slots_alloc) {
        grow_qstr_slots(common);
    }
    return index;
}

// Turns the hash slots back into a plain array in index order. Slots are visited in hash order,
// but the lower half of each entry says where its name goes.
uint16_t *kt_emit_common_qstr_table(kt_emit_common_t *common) {
    uint16_t *table = (uint16_t *)m_malloc_without_collect(sizeof(uint16_t) * (common->n_qstr ? common->n_qstr : 1));
    for (size_t i = 0; i < common->qstr_slots_alloc; ++i) {
        uint32_t e = common->qstr_slots[i];
        if (e != 0) {
            table[e & 0xffff] = (uint16_t)(e >> 16);
        }
    }
    return table;
}

// Constants share an entry when they are the same type and value; float zeros of different
// sign stay apart and tuples compare item by item.
static bool const_objs_equal(kt_obj_t a, kt_obj_t b) {
    if (a == b) {
        return true;
    }
    // Values of different types can compare equal, such as 1 and 1.0. Sharing an entry between
    // them would change the type the program sees.
    if (kt_obj_get_type(a) != kt_obj_get_type(b)) {
        return false;
    }
    if (kt_obj_is_float(a)) {
        return false; // different words: different values, or zeros of different sign
    }
    // Tuples are not left to the general comparison below, because it would also accept (1,) and
    // (1.0,) as equal. Recursion applies the type and float rules to nested items too.
    if (kt_obj_get_type(a) == &kt_type_tuple) {
        size_t len_a, len_b;
        kt_obj_t *items_a, *items_b;
        kt_obj_get_array(a, &len_a, &items_a);
        kt_obj_get_array(b, &len_b, &items_b);
        if (len_a != len_b) {
            return false;
        }
        for (size_t i = 0; i < len_a; ++i) {
            if (!const_objs_equal(items_a[i], items_b[i])) {
                return false;
            }
        }
        return true;
    }
    return kt_obj_equal(a, b);
}

// Returns the index of an equal constant, or appends the new one. As entries are not removed here,
// a later pass that asks for the same constant gets the same index, and operand sizes stay steady.
size_t kt_emit_common_use_const_obj(kt_emit_common_t *common, kt_obj_t obj) {
    kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(common->const_obj_list);
    for (size_t i = 0; i < list->len; ++i) {
        if (const_objs_equal(list->items[i], obj)) {
            return i;
        }
    }
    kt_obj_list_append(common->const_obj_list, obj);
    // The append goes through the list object, so its len already counts the new item.
    return list->len - 1;
}

// ---- Passes -----------------------------------------------------------------------------------------

// The parameter names in local-number order; "*" marks a free variable passed as an argument
// and "/" a positional-only parameter, which no keyword binds.
static void write_param_names(emit_t *emit, scope_t *scope) {
    size_t n_params = (size_t)scope->num_pos_args + scope->num_kwonly_args;
    for (size_t i = 0; i < n_params; ++i) {
        // The star stays when no parameter entry has this local number. One name is written for
        // each parameter either way, which keeps the list in step with the counts in the prelude
        // signature.
        qstr qst = KT_QSTR__star_;
        for (size_t j = 0; j < scope->id_info_len; ++j) {
            id_info_t *id = &scope->id_info[j];
            if ((id->flags & ID_FLAG_IS_PARAM) && id->local_num == i) {
                qst = (id->flags & ID_FLAG_IS_POS_ONLY_PARAM) ? (qstr)KT_QSTR__slash_ : id->qst;
                break;
            }
        }
        code_info_qstr(emit, qst);
    }
}

// Whether the function reads its own variables by name: it calls locals() or vars().
static bool names_its_locals(scope_t *scope) {
    if (!scope_kind_is_function_like(scope->kind)) {
        return false;
    }
    for (qstr name : {(qstr)KT_QSTR_locals, (qstr)KT_QSTR_vars}) {
        id_info_t *id = scope_find(scope, name);
        // Any use of the name as a global counts, not just a call. A variable of the function's
        // own that happens to be called locals or vars has another kind and does not.
        if (id != nullptr && id->kind == ID_INFO_KIND_GLOBAL_EXPLICIT) {
            return true;
        }
    }
    return false;
}

// The order locals() shows them in: parameters by position, other variables, the captured
// ones, then those taken from enclosing functions.
static int locals_rank(const id_info_t *id) {
    // The flag is tested before the kind, so a parameter captured by an inner function still sorts
    // with the parameters instead of with the other cells. Names of other kinds, such as globals,
    // get -1 and are left out.
    if (id->flags & ID_FLAG_IS_PARAM) {
        return id->kind == ID_INFO_KIND_FREE ? 3 : 0;
    }
    switch (id->kind) {
        case ID_INFO_KIND_LOCAL:
            return 1;
        case ID_INFO_KIND_CELL:
            return 2;
        case ID_INFO_KIND_FREE:
            return 3;
        default:
            return -1;
    }
}

static void write_local_names(emit_t *emit, scope_t *scope) {
    kt_uint_t n = 0;
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        n += locals_rank(&scope->id_info[i]) >= 0;
    }
    // The count goes first, and the loops below must write exactly that many pairs.
    code_info_uint(emit, n);
    for (int rank = 0; rank <= 3; ++rank) {
        // Parameters go by local number, the rest in the order they were first seen.
        size_t n_params = rank == 0 ? scope->num_locals : 1;
        for (size_t num = 0; num < n_params; ++num) {
            for (size_t i = 0; i < scope->id_info_len; ++i) {
                id_info_t *id = &scope->id_info[i];
                if (locals_rank(id) == rank && (rank != 0 || id->local_num == num)) {
                    // The lowest bit tells whether the slot holds a cell instead of the value
                    // itself: local 3 is written as 6 when plain and as 7 when captured.
                    code_info_uint(emit, (kt_uint_t)id->local_num * 2 + (id->kind != ID_INFO_KIND_LOCAL));
                    code_info_qstr(emit, id->qst);
                }
            }
        }
    }
}

// What only some functions need: the qualified name of one defined inside a function or a
// class, the variable names of one that calls locals().
static void write_extras(emit_t *emit, scope_t *scope) {
    bool nested = scope_kind_is_function_like(scope->kind) && scope->qualname_prefix != 0;
    // The member flag depends on nested as well, so it never appears without the qualified-name
    // flag. With no flag set nothing is written, not even the mark.
    kt_uint_t extras = (nested ? KT_BC_EXTRA_QUALNAME : 0) | (names_its_locals(scope) ? KT_BC_EXTRA_LOCALS : 0) |
                       (nested && scope->qualname_is_member ? KT_BC_EXTRA_MEMBER : 0);
    if (extras == 0) {
        return;
    }
    code_info_byte(emit, KT_BC_EXTRAS_MARK);
    code_info_uint(emit, extras);
    // The order is fixed: mark, flags, name prefix, then the variable names, each of the last two
    // being present only when its flag is set.
    if (nested) {
        code_info_qstr(emit, scope->qualname_prefix);
    }
    if (extras & KT_BC_EXTRA_LOCALS) {
        write_local_names(emit, scope);
    }
}

void kt_emit_bc_start_pass(emit_t *emit, pass_kind_t pass, scope_t *scope) {
    emit->pass = pass;
    emit->stack_size = 0;
    emit->suppress = false;
    emit->scope = scope;
    emit->last_source_line_offset = 0;
    emit->last_source_line = 1;
    emit->bytecode_offset = 0;
    emit->code_info_offset = 0;
    emit->overflow = false;
    emit->write_beyond = false;
    // Labels are cleared only in the early passes. The code-size pass and each emit run need the
    // offsets left by the run before to judge forward jumps, and a forced long form must survive
    // repeated runs.
    if (pass < KT_PASS_CODE_SIZE) {
        std::memset(emit->label_offsets, 0, sizeof(size_t) * emit->max_num_labels);
        emit->force_long_jumps = false;
        emit->n_emit_runs = 0;
    }
    // Children are numbered from zero again in each pass. As they are met in the same order, each
    // one gets the same number every time.
    emit->emit_common->ct_cur_child = 0;
    if (pass == KT_PASS_SCOPE) {
        return;
    }

    kt_bc_prelude_sig_t sig;
    // The stack part is the deepest level found by the passes so far, since the prelude is written
    // before the body is walked again.
    sig.n_state = (kt_uint_t)scope->num_locals + scope->stack_size;
    sig.n_exc_stack = scope->exc_stack_size;
    sig.scope_flags = scope->scope_flags & KT_SCOPE_FLAGS_IN_PRELUDE;
    sig.n_pos_args = scope->num_pos_args;
    sig.n_kwonly_args = scope->num_kwonly_args;
    sig.n_def_pos_args = scope->num_def_pos_args;
    byte buf[KT_PRELUDE_SIG_MAX_BYTES];
    size_t n = kt_bc_encode_prelude_sig(buf, &sig);
    std::memcpy(code_info_room(emit, n), buf, n);

    // These two sizes are results of the previous pass, so the earlier pass has nothing to write
    // yet. The values used are remembered, and kt_emit_bc_end_pass checks them against what this
    // pass really produced.
    if (pass >= KT_PASS_CODE_SIZE) {
        byte size_buf[KT_PRELUDE_SIZE_MAX_BYTES];
        n = kt_bc_encode_prelude_size(size_buf, emit->n_info, emit->n_cell);
        std::memcpy(code_info_room(emit, n), size_buf, n);
        emit->n_info_written = emit->n_info;
        emit->n_cell_written = emit->n_cell;
    }
    // n_info is measured from here, so it covers the names, the extras and the line steps but not
    // the signature or the size field itself.
    emit->info_start = emit->code_info_offset;
    code_info_qstr(emit, scope->simple_name);
    write_param_names(emit, scope);
    write_extras(emit, scope);
}

// Allocates (or enlarges) the block for the sizes found in this pass.
static void alloc_code_block(emit_t *emit) {
    // The sizes are taken over even when the old block is large enough, because code_info_size
    // also decides where the instructions start.
    emit->code_info_size = emit->code_info_offset;
    emit->bytecode_size = emit->bytecode_offset;
    size_t need = emit->code_info_size + emit->bytecode_size;
    // Nothing is copied into a new block, since the whole emit pass writes it again. The null test
    // comes first because code_base_alloc may still describe a block that was already given away.
    if (emit->code_base == nullptr || need > emit->code_base_alloc) {
        emit->code_base = (byte *)m_malloc_without_collect(need ? need : 1);
        emit->code_base_alloc = need;
    }
}

bool kt_emit_bc_end_pass(emit_t *emit) {
    if (emit->pass == KT_PASS_SCOPE) {
        return true;
    }
    scope_t *scope = emit->scope;
    // Taken before the cell numbers are added, which have a count of their own and follow the line
    // steps at the end of the code-info area.
    emit->n_info = (kt_uint_t)(emit->code_info_offset - emit->info_start);
    emit->n_cell = 0;
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        id_info_t *id = &scope->id_info[i];
        if (id->kind == ID_INFO_KIND_CELL) {
            code_info_byte(emit, (byte)id->local_num); // the compiler keeps cell numbers below 256
            emit->n_cell += 1;
        }
    }

    if (emit->pass == KT_PASS_CODE_SIZE) {
        emit->code_base = nullptr;
        alloc_code_block(emit);
        // The number of children is known only now, so the array is made here and filled in the
        // emit pass. Repeated emit runs fill the same array.
        size_t n_children = emit->emit_common->ct_cur_child;
        emit->emit_common->children = m_new(kt_raw_code_t *, n_children ? n_children : 1);
        return true;
    }
    if (emit->pass != KT_PASS_EMIT) {
        return true;
    }
    // A block is accepted only when the run reproduced the sizes it started from. Any difference
    // means that the instruction start, the jump distances or the prelude were based on outdated
    // numbers.
    bool changed = emit->write_beyond || emit->code_info_offset != emit->code_info_size ||
                   emit->bytecode_offset != emit->bytecode_size || emit->n_info != emit->n_info_written ||
                   emit->n_cell != emit->n_cell_written;
    if (changed) {
        // Run pass 4 again at the sizes just found; a block that is too small is replaced.
        if (++emit->n_emit_runs >= EMIT_RUNS_BEFORE_LONG_JUMPS) {
            // Shortening one jump can change the length of others. With the long form forced, jump
            // widths no longer depend on distances, so the offsets settle.
            emit->force_long_jumps = true;
        }
        alloc_code_block(emit);
        // False tells the caller to start the emit pass again for this scope.
        return false;
    }
    // Tested only after the layout has settled, because a distance from an unfinished run says
    // nothing about the final code.
    if (emit->overflow) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("code is too big to encode its jumps"));
    }
    kt_emit_glue_assign_bytecode(scope->raw_code, emit->code_base, emit->code_info_size + emit->bytecode_size,
                                 emit->emit_common->children, emit->emit_common->ct_cur_child, scope->scope_flags);
    // The block now belongs to the raw code. Dropping the pointer keeps the next scope from
    // writing into it.
    emit->code_base = nullptr;
    return true;
}

// ---- Without code -----------------------------------------------------------------------------------

void kt_emit_bc_adjust_stack_size(emit_t *emit, int delta) {
    if (emit->pass == KT_PASS_SCOPE) {
        return;
    }
    emit->stack_size += delta;
    // The scope keeps the peak while stack_size moves up and down. The limit is tested before the
    // peak is narrowed to 16 bits: with 10 locals a depth of 65525 still fits, and 65526 raises
    // the error.
    if (emit->stack_size > (int)emit->scope->stack_size) {
        // The state size (locals and the deepest stack) is a 16-bit count.
        if (emit->stack_size + emit->scope->num_locals > UINT16_MAX) {
            kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("expression too big to compile"));
        }
        emit->scope->stack_size = (uint16_t)emit->stack_size;
    }
}

void kt_emit_bc_set_source_line(emit_t *emit, size_t line) {
    if (KT_STATE_VM(kt_optimise_value) >= 3 || line <= emit->last_source_line || emit->pass == KT_PASS_SCOPE) {
        return; // only increasing lines are recorded
    }
    kt_uint_t bytes_to_skip = (kt_uint_t)(emit->bytecode_offset - emit->last_source_line_offset);
    kt_uint_t lines_to_skip = (kt_uint_t)(line - emit->last_source_line);
    // The first call only measures the step. The second passes null when there is no real block,
    // so that a step of any length stays out of the small dummy area.
    size_t n = kt_bc_encode_line_step(nullptr, bytes_to_skip, lines_to_skip);
    byte *out = code_info_room(emit, n);
    kt_bc_encode_line_step(out == emit->dummy_data ? nullptr : out, bytes_to_skip, lines_to_skip);
    emit->last_source_line_offset = emit->bytecode_offset;
    emit->last_source_line = line;
}

void kt_emit_bc_label_assign(emit_t *emit, size_t label) {
    // Something may jump here, so code counts as reachable again, whatever ended the stretch
    // before.
    emit->suppress = false;
    if (emit->pass == KT_PASS_SCOPE) {
        return;
    }
    // In the code-size pass this replaces the earlier, larger offset. Backward jumps therefore see
    // the current layout and forward jumps the previous one.
    emit->label_offsets[label & ~KT_LABEL_FOR_FLAG] = emit->bytecode_offset;
}

// Only the depth count changes here and no byte is written. Start and end do not cancel out:
// together they leave the count one higher.
void kt_emit_bc_start_except_handler(emit_t *emit) { kt_emit_bc_adjust_stack_size(emit, 4); }
void kt_emit_bc_end_except_handler(emit_t *emit) { kt_emit_bc_adjust_stack_size(emit, -3); }

// ---- Loads and stores ---------------------------------------------------------------------------------

void kt_emit_bc_load_const_tok(emit_t *emit, kt_token_kind_t tok) {
    switch (tok) {
        case KT_TOKEN_KW_FALSE:
            bytecode_op(emit, KT_BC_LOAD_FALSE);
            break;
        case KT_TOKEN_KW_NONE:
            bytecode_op(emit, KT_BC_LOAD_NONE);
            break;
        case KT_TOKEN_KW_TRUE:
            bytecode_op(emit, KT_BC_LOAD_TRUE);
            break;
        default:
            kt_emit_bc_load_const_obj(emit, kt_const_ellipsis);
            break;
    }
}

void kt_emit_bc_load_const_small_int(emit_t *emit, kt_int_t arg) {
    if (arg >= KT_BC_LOAD_SMALL_INT_MULTI_MIN && arg <= KT_BC_LOAD_SMALL_INT_MULTI_MAX) {
        // A value in this range is folded into the opcode and takes one byte with no operand: 0x80
        // plus the value, so 5 would become 0x85 and -1 would become 0x7F.
        bytecode_byte(emit, 1, (byte)(0x80 + arg));
        return;
    }
    bytecode_byte(emit, 1, KT_BC_LOAD_SMALL_INT);
    byte buf[KT_ENCODE_UINT_MAX_BYTES + 1];
    size_t n = kt_encode_sint(buf, arg);
    std::memcpy(bytecode_room(emit, n), buf, n);
}

void kt_emit_bc_load_const_str(emit_t *emit, qstr qst) { bytecode_op_qstr(emit, KT_BC_LOAD_STRING, qst); }

void kt_emit_bc_load_const_obj(emit_t *emit, kt_obj_t obj) {
    bytecode_op_uint(emit, KT_BC_LOAD_CONST_OBJ, (kt_uint_t)kt_emit_common_use_const_obj(emit->emit_common, obj));
}

void kt_emit_bc_load_null(emit_t *emit) { bytecode_op(emit, KT_BC_LOAD_NULL); }

void kt_emit_bc_load_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind) {
    (void)qst;
    // Low-numbered plain locals have one-byte opcodes with the number built in. Cells use the form
    // with an operand whatever their number.
    if (kind == KT_EMIT_IDOP_LOCAL_FAST && local_num < KT_BC_LOCAL_MULTI_NUM) {
        bytecode_byte(emit, 1, (byte)(KT_BC_LOAD_LOCAL_MULTI + local_num));
    } else {
        bytecode_op_uint(emit, kind == KT_EMIT_IDOP_LOCAL_FAST ? KT_BC_LOAD_LOCAL : KT_BC_LOAD_CELL,
                         (kt_uint_t)local_num);
    }
}

void kt_emit_bc_load_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind) {
    bytecode_op_qstr(emit, kind == KT_EMIT_IDOP_GLOBAL_NAME ? KT_BC_LOAD_NAME : KT_BC_LOAD_GLOBAL, qst);
}

void kt_emit_bc_load_method(emit_t *emit, qstr qst, bool is_super) {
    bytecode_op_qstr(emit, is_super ? KT_BC_LOAD_SUPER_METHOD : KT_BC_LOAD_METHOD, qst);
}

void kt_emit_bc_load_build_class(emit_t *emit) { bytecode_op(emit, KT_BC_LOAD_BUILD_CLASS); }

void kt_emit_bc_store_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind) {
    (void)qst;
    if (kind == KT_EMIT_IDOP_LOCAL_FAST && local_num < KT_BC_LOCAL_MULTI_NUM) {
        bytecode_byte(emit, -1, (byte)(KT_BC_STORE_LOCAL_MULTI + local_num));
    } else {
        bytecode_op_uint(emit, kind == KT_EMIT_IDOP_LOCAL_FAST ? KT_BC_STORE_LOCAL : KT_BC_STORE_CELL,
                         (kt_uint_t)local_num);
    }
}

void kt_emit_bc_store_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind) {
    bytecode_op_qstr(emit, kind == KT_EMIT_IDOP_GLOBAL_NAME ? KT_BC_STORE_NAME : KT_BC_STORE_GLOBAL, qst);
}

void kt_emit_bc_delete_local(emit_t *emit, qstr qst, size_t local_num, kt_emit_local_kind_t kind) {
    (void)qst;
    bytecode_op_uint(emit, kind == KT_EMIT_IDOP_LOCAL_FAST ? KT_BC_DELETE_LOCAL : KT_BC_DELETE_CELL,
                     (kt_uint_t)local_num);
}

void kt_emit_bc_delete_global(emit_t *emit, qstr qst, kt_emit_global_kind_t kind) {
    bytecode_op_qstr(emit, kind == KT_EMIT_IDOP_GLOBAL_NAME ? KT_BC_DELETE_NAME : KT_BC_DELETE_GLOBAL, qst);
}

void kt_emit_bc_attr(emit_t *emit, qstr qst, kt_emit_attr_kind_t kind) {
    if (kind == KT_EMIT_ATTR_LOAD) {
        bytecode_op_qstr(emit, KT_BC_LOAD_ATTR, qst);
        return;
    }
    if (kind == KT_EMIT_ATTR_DELETE) {
        // Deleting stores the null value.
        kt_emit_bc_load_null(emit);
        // The store expects the value below the object, but the null was pushed on top of it, so
        // the two change places.
        kt_emit_bc_rot_two(emit);
    }
    bytecode_op_qstr(emit, KT_BC_STORE_ATTR, qst);
}

void kt_emit_bc_subscr(emit_t *emit, kt_emit_subscr_kind_t kind) {
    if (kind == KT_EMIT_SUBSCR_LOAD) {
        bytecode_op(emit, KT_BC_LOAD_SUBSCR);
        return;
    }
    if (kind == KT_EMIT_SUBSCR_DELETE) {
        kt_emit_bc_load_null(emit);
        // The stack holds object, index, null. The rotation moves the null below the other two,
        // where the store looks for its value.
        kt_emit_bc_rot_three(emit);
    }
    bytecode_op(emit, KT_BC_STORE_SUBSCR);
}

void kt_emit_bc_dup_top(emit_t *emit) { bytecode_op(emit, KT_BC_DUP_TOP); }
void kt_emit_bc_dup_top_two(emit_t *emit) { bytecode_op(emit, KT_BC_DUP_TOP_TWO); }
void kt_emit_bc_pop_top(emit_t *emit) { bytecode_op(emit, KT_BC_POP_TOP); }
void kt_emit_bc_rot_two(emit_t *emit) { bytecode_op(emit, KT_BC_ROT_TWO); }
void kt_emit_bc_rot_three(emit_t *emit) { bytecode_op(emit, KT_BC_ROT_THREE); }

// ---- Control flow -------------------------------------------------------------------------------------

void kt_emit_bc_jump(emit_t *emit, size_t label) {
    bytecode_jump(emit, KT_BC_JUMP, label, -1);
    // What follows cannot be reached by falling through, so it is dropped until the next label.
    emit->suppress = true;
}

void kt_emit_bc_pop_jump_if(emit_t *emit, bool cond, size_t label) {
    bytecode_jump(emit, cond ? KT_BC_POP_JUMP_IF_TRUE : KT_BC_POP_JUMP_IF_FALSE, label, -1);
}

void kt_emit_bc_jump_if_or_pop(emit_t *emit, bool cond, size_t label) {
    bytecode_jump(emit, cond ? KT_BC_JUMP_IF_TRUE_OR_POP : KT_BC_JUMP_IF_FALSE_OR_POP, label, -1);
}

void kt_emit_bc_unwind_jump(emit_t *emit, size_t label, size_t except_depth) {
    if (except_depth == 0) {
        if (label & KT_LABEL_FOR_FLAG) {
            // Leaving a for loop: drop its iterator's four slots (not counted in the depth).
            for (int i = 0; i < 4; ++i) {
                // The pops are written without touching the depth count. The code after this jump
                // belongs to the loop body, where the iterator is still on the stack.
                bytecode_raw_byte(emit, KT_BC_POP_TOP);
            }
        }
        kt_emit_bc_jump(emit, label & ~KT_LABEL_FOR_FLAG);
        return;
    }
    // Depth and flag share one byte, so the depth has to stay below the flag bit.
    int count = (int)except_depth | ((label & KT_LABEL_FOR_FLAG) ? KT_BC_UNWIND_JUMP_DROP_FOR_ITER : 0);
    // The jump pushes its destination while it unwinds: one word above the stack it leaves
    // from, which inside a running finally body already holds the body's two-word marker.
    kt_emit_bc_adjust_stack_size(emit, 1);
    // Going up and straight down again leaves the count as it was; only the recorded peak may
    // rise.
    kt_emit_bc_adjust_stack_size(emit, -1);
    bytecode_jump(emit, KT_BC_UNWIND_JUMP, label & ~KT_LABEL_FOR_FLAG, count);
    emit->suppress = true;
}

void kt_emit_bc_setup_block(emit_t *emit, size_t label, kt_emit_setup_block_kind_t kind) {
    byte op = kind == KT_EMIT_SETUP_BLOCK_WITH     ? KT_BC_SETUP_WITH
              : kind == KT_EMIT_SETUP_BLOCK_EXCEPT ? KT_BC_SETUP_EXCEPT
                                                   : KT_BC_SETUP_FINALLY;
    bytecode_jump(emit, op, label, -1);
}

void kt_emit_bc_with_cleanup(emit_t *emit, size_t label) {
    // The body's normal end enters the cleanup with None in the exception slot.
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    // Assigning the label also ends suppression. When the body ends in a return, the None above is
    // left out but the cleanup is still written for the exception path.
    kt_emit_bc_label_assign(emit, label);
    bytecode_op(emit, KT_BC_WITH_CLEANUP);
    kt_emit_bc_adjust_stack_size(emit, -4);
}

void kt_emit_bc_end_finally(emit_t *emit) { bytecode_op(emit, KT_BC_END_FINALLY); }

void kt_emit_bc_get_iter(emit_t *emit, bool use_stack) {
    bytecode_op(emit, use_stack ? KT_BC_GET_ITER_STACK : KT_BC_GET_ITER);
}

void kt_emit_bc_for_iter(emit_t *emit, size_t label) { bytecode_jump(emit, KT_BC_FOR_ITER, label, -1); }

// Only the count drops at the normal end of the loop. kt_emit_bc_unwind_jump, in contrast, writes
// explicit pops when the loop is left early.
void kt_emit_bc_for_iter_end(emit_t *emit) { kt_emit_bc_adjust_stack_size(emit, -4); }

void kt_emit_bc_pop_except_jump(emit_t *emit, size_t label, bool within_exc_handler) {
    (void)within_exc_handler;
    bytecode_jump(emit, KT_BC_POP_EXCEPT_JUMP, label, -1);
    emit->suppress = true;
}

// ---- Operators and builders -------------------------------------------------------------------------

void kt_emit_bc_unary_op(emit_t *emit, kt_unary_op_t op) { bytecode_byte(emit, 0, (byte)(KT_BC_UNARY_OP_MULTI + (int)op)); }

void kt_emit_bc_binary_op(emit_t *emit, kt_binary_op_t op) {
    bool invert = false;
    // The negated tests have no opcodes of their own here: "a not in b" becomes the opcode for
    // "in" followed by the one for "not", and "is not" works the same way.
    if (op == KT_BINARY_OP_NOT_IN) {
        invert = true;
        op = KT_BINARY_OP_IN;
    } else if (op == KT_BINARY_OP_IS_NOT) {
        invert = true;
        op = KT_BINARY_OP_IS;
    }
    bytecode_byte(emit, -1, (byte)(KT_BC_BINARY_OP_MULTI + (int)op));
    if (invert) {
        kt_emit_bc_unary_op(emit, KT_UNARY_OP_NOT);
    }
}

void kt_emit_bc_build(emit_t *emit, size_t n_args, kt_emit_build_kind_t kind) {
    // Indexed by kind, so the entries must keep the order of kt_emit_build_kind_t.
    static const byte ops[] = {KT_BC_BUILD_TUPLE, KT_BC_BUILD_LIST, KT_BC_BUILD_DICT, KT_BC_BUILD_SET,
                               KT_BC_BUILD_SLICE};
    bytecode_op_uint(emit, ops[kind], (kt_uint_t)n_args);
}

void kt_emit_bc_store_map(emit_t *emit) { bytecode_op(emit, KT_BC_STORE_MAP); }

void kt_emit_bc_store_comp(emit_t *emit, scope_kind_t kind, size_t collection_stack_index) {
    kt_uint_t t = kind == SCOPE_LIST_COMP ? KT_BC_COMP_KIND_LIST
                  : kind == SCOPE_DICT_COMP ? KT_BC_COMP_KIND_DICT
                                            : KT_BC_COMP_KIND_SET;
    // The kind takes the lowest two bits and the position the bits above. A dict adds a key and a
    // value, so its collection lies one slot deeper: for index 3 a list stores position 3, giving
    // 12 plus the kind, and a dict position 4, giving 16 plus the kind.
    size_t position = collection_stack_index + (kind == SCOPE_DICT_COMP ? 1 : 0);
    bytecode_op_uint(emit, KT_BC_COMPREHENSION_STORE, t | (kt_uint_t)(position << 2));
}

void kt_emit_bc_unpack_sequence(emit_t *emit, size_t n_args) {
    bytecode_op_uint(emit, KT_BC_UNPACK_SEQUENCE, (kt_uint_t)n_args);
}

void kt_emit_bc_unpack_ex(emit_t *emit, size_t n_left, size_t n_right) {
    // The count on the left takes the low eight bits and must stay below 256. One name before the
    // starred one and two after it give 1 + 512 = 513.
    bytecode_op_uint(emit, KT_BC_UNPACK_STARRED, (kt_uint_t)(n_left | (n_right << 8)));
}

static size_t use_child(emit_t *emit, scope_t *scope) {
    kt_emit_common_t *common = emit->emit_common;
    // The number is taken even in unreachable code, so numbering does not depend on suppression.
    // The pointer is stored only in the emit pass, because the array is made at the end of the
    // code-size pass.
    size_t index = common->ct_cur_child++;
    if (emit->pass == KT_PASS_EMIT) {
        common->children[index] = scope->raw_code;
    }
    return index;
}

void kt_emit_bc_make_function(emit_t *emit, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults) {
    size_t child = use_child(emit, scope);
    // The numbers of defaults are not written into the code; they only choose the opcode.
    if (n_pos_defaults == 0 && n_kw_defaults == 0) {
        bytecode_op_uint(emit, KT_BC_MAKE_FUNCTION, (kt_uint_t)child);
    } else {
        bytecode_op_uint(emit, KT_BC_MAKE_FUNCTION_DEFAULTS, (kt_uint_t)child);
    }
}

void kt_emit_bc_make_closure(emit_t *emit, scope_t *scope, size_t n_closed_over, size_t n_pos_defaults,
                             size_t n_kw_defaults) {
    size_t child = use_child(emit, scope);
    byte op = (n_pos_defaults == 0 && n_kw_defaults == 0) ? KT_BC_MAKE_CLOSURE : KT_BC_MAKE_CLOSURE_DEFAULTS;
    // The stack effect depends on the number of captured variables while the operand is the
    // child's index, so bytecode_op_uint, which uses one value for both, does not fit.
    bytecode_byte_uint(emit, kt_bc_stack_effect(op, (kt_uint_t)n_closed_over), op, (kt_uint_t)child);
    bytecode_raw_byte(emit, (byte)n_closed_over); // the compiler keeps it below 256
}

static void emit_call(emit_t *emit, byte op, byte op_star, size_t n_positional, size_t n_keyword,
                      unsigned star_flags) {
    // Both counts share one operand: two positional arguments and one keyword give 2 + 256 = 258.
    // The positional count must stay below 256 or it would run into the keyword count.
    kt_uint_t counts = (kt_uint_t)(n_positional | (n_keyword << 8));
    // The star flags only select the opcode; their bits are not part of the operand.
    bytecode_op_uint(emit, star_flags ? op_star : op, counts);
}

void kt_emit_bc_call_function(emit_t *emit, size_t n_positional, size_t n_keyword, unsigned star_flags) {
    emit_call(emit, KT_BC_CALL_FUNCTION, KT_BC_CALL_FUNCTION_STAR, n_positional, n_keyword, star_flags);
}

void kt_emit_bc_call_method(emit_t *emit, size_t n_positional, size_t n_keyword, unsigned star_flags) {
    emit_call(emit, KT_BC_CALL_METHOD, KT_BC_CALL_METHOD_STAR, n_positional, n_keyword, star_flags);
}

void kt_emit_bc_call_intrinsic_1(emit_t *emit, unsigned intrinsic) {
    bytecode_op_uint(emit, KT_BC_CALL_INTRINSIC_1, intrinsic);
}

void kt_emit_bc_call_intrinsic_2(emit_t *emit, unsigned intrinsic) {
    bytecode_op_uint(emit, KT_BC_CALL_INTRINSIC_2, intrinsic);
}

void kt_emit_bc_return_value(emit_t *emit) {
    bytecode_op(emit, KT_BC_RETURN_VALUE);
    emit->suppress = true;
}

void kt_emit_bc_raise_varargs(emit_t *emit, size_t n_args) {
    static const byte ops[] = {KT_BC_RAISE_LAST, KT_BC_RAISE_OBJ, KT_BC_RAISE_FROM};
    // n_args must be 0, 1 or 2, for a bare raise, a raise with an object and a raise with a cause;
    // it is not checked here.
    bytecode_op(emit, ops[n_args]);
    emit->suppress = true;
}

void kt_emit_bc_yield(emit_t *emit, kt_emit_yield_kind_t kind) {
    bytecode_op(emit, kind == KT_EMIT_YIELD_VALUE ? KT_BC_YIELD_VALUE : KT_BC_YIELD_FROM);
    // The flag is kept in the scope because the prelude is written before the body is walked: a
    // yield found in one pass reaches the prelude of the next.
    emit->scope->scope_flags |= KT_SCOPE_FLAG_GENERATOR;
}

void kt_emit_bc_import(emit_t *emit, qstr qst, kt_emit_import_kind_t kind) {
    // The star form carries no name, so qst is ignored and not registered for it.
    if (kind == KT_EMIT_IMPORT_STAR) {
        bytecode_op(emit, KT_BC_IMPORT_STAR);
    } else {
        bytecode_op_qstr(emit, kind == KT_EMIT_IMPORT_NAME ? KT_BC_IMPORT_NAME : KT_BC_IMPORT_FROM, qst);
    }
}
