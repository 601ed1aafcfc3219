// The test assembler: lays out the prelude, code info, cells and instructions of a code block.

#include "tests/vm/bc_asm.h"

#include <cstring>
#include <stdexcept>

#include "py/bcformat.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/qstr.h"

// Turns instructions that a test appends one at a time into a finished code block and, on request,
// a callable function. An assembler gathers code bytes, labels, jump fixups and line marks, while
// its module holds the string and constant tables that operands index, and owns the finished
// blocks. Assembling patches the jumps, encodes the code info, puts the prelude in front and then
// assembles the children. The file name is entered first, so it takes index 0 of the string table.
test_module::test_module(const char *file) { qstr_index(file); }

uint16_t test_module::qstr_index(const char *text) {
    uint16_t q = (uint16_t)qstr_from_str(text);
    // Reuses the slot of a string already entered. Slots are only ever appended, so an index
    // already written into code stays valid.
    for (size_t i = 0; i < qstrs_.size(); ++i) {
        if (qstrs_[i] == q) {
            return (uint16_t)i;
        }
    }
    qstrs_.push_back(q);
    return (uint16_t)(qstrs_.size() - 1);
}

// Equal constants are not merged: each call takes a new slot.
unsigned test_module::const_index(kt_obj_t o) {
    consts_.push_back(o);
    return (unsigned)(consts_.size() - 1);
}

// The context is created once and shared by the module's functions, but both tables are set again
// on each call to take in later entries. The string table points straight into the vector, which
// may move as it grows, so call this after the last string is added.
kt_module_context_t *test_module::context() {
    if (context_ == nullptr) {
        // On the heap, so the collector sees the globals and constants through the functions.
        context_ = m_new0(kt_module_context_t, 1);
        context_->module.globals = (kt_obj_dict_t *)KT_OBJ_TO_PTR(kt_obj_new_dict(4));
    }
    // The extra element keeps the allocation from being empty when there are no constants.
    kt_obj_t *objs = m_new(kt_obj_t, consts_.size() + 1);
    for (size_t i = 0; i < consts_.size(); ++i) {
        objs[i] = consts_[i];
    }
    context_->constants.obj_table = objs;
    context_->constants.qstr_table = qstrs_.data();
    return context_;
}

// Each block sits behind its own pointer, so the returned address survives growth of the list.
const uint8_t *test_module::keep(std::vector<uint8_t> bytes) {
    blocks_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(bytes)));
    return blocks_.back()->data();
}

kt_raw_code_t *test_module::new_raw_code() {
    raw_codes_.push_back(std::make_unique<kt_raw_code_t>());
    std::memset(raw_codes_.back().get(), 0, sizeof(kt_raw_code_t));
    return raw_codes_.back().get();
}

test_asm &test_asm::params(std::vector<std::string> names, unsigned n_pos, unsigned n_kwonly, unsigned n_def,
                           unsigned flags) {
    params_ = std::move(names);
    n_pos_ = n_pos;
    n_kwonly_ = n_kwonly;
    n_def_ = n_def;
    flags_ = flags;
    return *this;
}

test_asm &test_asm::state(unsigned n_state, unsigned n_exc_stack) {
    n_state_ = n_state;
    n_exc_ = n_exc_stack;
    return *this;
}

test_asm &test_asm::cell(unsigned local) {
    cells_.push_back((uint8_t)local);
    return *this;
}

test_asm &test_asm::local_names(std::vector<std::pair<unsigned, std::string>> locals, bool cells) {
    local_names_ = std::move(locals);
    has_local_names_ = true;
    local_names_are_cells_ = cells;
    return *this;
}

// Only the address is kept, so the child must outlive assembly. The order of these calls gives the
// index that op_child takes.
test_asm &test_asm::child(test_asm &c) {
    children_.push_back(&c);
    return *this;
}

void test_asm::op(uint8_t opcode) { code_.push_back(opcode); }

void test_asm::op_uint(uint8_t opcode, kt_uint_t n) {
    code_.push_back(opcode);
    uint8_t buf[KT_ENCODE_UINT_MAX_BYTES];
    size_t len = kt_encode_uint(buf, n);
    code_.insert(code_.end(), buf, buf + len);
}

void test_asm::op_sint(uint8_t opcode, kt_int_t v) {
    code_.push_back(opcode);
    uint8_t buf[KT_ENCODE_UINT_MAX_BYTES + 1];
    size_t len = kt_encode_sint(buf, v);
    code_.insert(code_.end(), buf, buf + len);
}

void test_asm::op_qstr(uint8_t opcode, const char *text) { op_uint(opcode, m_.qstr_index(text)); }

void test_asm::op_const(kt_obj_t o) { op_uint(KT_BC_LOAD_CONST_OBJ, m_.const_index(o)); }

// A negative cell_count means the instruction has no count byte.
void test_asm::op_child(uint8_t opcode, unsigned child, int cell_count) {
    op_uint(opcode, child);
    if (cell_count >= 0) {
        code_.push_back((uint8_t)cell_count);
    }
}

void test_asm::op_jump(uint8_t opcode, int label) {
    code_.push_back(opcode);
    // Records where the two placeholder bytes start. Their fixed width means that patching them
    // later moves no code, so a label may be defined after the jump.
    fixups_.push_back({code_.size(), label, kt_bc_opcode_info(opcode).arg != KT_BC_ARG_UJUMP});
    code_.push_back(0);
    code_.push_back(0);
}

void test_asm::op_unwind(int label, uint8_t count) {
    op_jump(KT_BC_UNWIND_JUMP, label);
    code_.push_back(count);
}

void test_asm::label(int l) { labels_.push_back({l, code_.size()}); }

void test_asm::line(unsigned line) { lines_.push_back({code_.size(), line}); }

void test_asm::load_int(kt_int_t v) {
    if (v >= KT_BC_LOAD_SMALL_INT_MULTI_MIN && v <= KT_BC_LOAD_SMALL_INT_MULTI_MAX) {
        // A negative value in the short range gives an opcode below 0x80.
        op((uint8_t)(0x80 + v));
    } else {
        op_sint(KT_BC_LOAD_SMALL_INT, v);
    }
}

void test_asm::load_local(unsigned n) {
    if (n < KT_BC_LOCAL_MULTI_NUM) {
        op((uint8_t)(KT_BC_LOAD_LOCAL_MULTI + n));
    } else {
        op_uint(KT_BC_LOAD_LOCAL, n);
    }
}

void test_asm::store_local(unsigned n) {
    if (n < KT_BC_LOCAL_MULTI_NUM) {
        op((uint8_t)(KT_BC_STORE_LOCAL_MULTI + n));
    } else {
        op_uint(KT_BC_STORE_LOCAL, n);
    }
}

// The result is cached, so instructions added after the first call are not assembled.
kt_raw_code_t *test_asm::raw_code() {
    if (rc_ != nullptr) {
        return rc_;
    }
    for (const fixup &f : fixups_) {
        size_t target = SIZE_MAX;
        // The search runs on after a match, so the last definition of a repeated label wins.
        for (auto &l : labels_) {
            if (l.first == f.label) {
                target = l.second;
            }
        }
        if (target == SIZE_MAX) {
            throw std::runtime_error("undefined label");
        }
        // Offsets count from just past the two offset bytes. With the opcode at 10 and the offset
        // at 11, a label at 20 gives 7 and one at 5 gives -8.
        kt_int_t offset = (kt_int_t)target - (kt_int_t)(f.at + 2);
        if (!kt_encode_jump(&code_[f.at], offset, f.is_signed, 2)) {
            throw std::runtime_error("jump out of range");
        }
    }
    std::vector<uint8_t> info;
    uint8_t buf[KT_ENCODE_UINT_MAX_BYTES];
    info.insert(info.end(), buf, buf + kt_encode_uint(buf, m_.qstr_index(name_.c_str())));
    for (const std::string &p : params_) {
        info.insert(info.end(), buf, buf + kt_encode_uint(buf, m_.qstr_index(p.c_str())));
    }
    if (has_local_names_) {
        info.push_back(KT_BC_EXTRAS_MARK);
        info.push_back(KT_BC_EXTRA_LOCALS);
        info.insert(info.end(), buf, buf + kt_encode_uint(buf, (kt_uint_t)local_names_.size()));
        for (auto &l : local_names_) {
            // The low bit marks a cell: local 3 is written as 6, or as 7 when the names are for
            // cells.
            info.insert(info.end(), buf, buf + kt_encode_uint(buf, l.first * 2 + local_names_are_cells_));
            info.insert(info.end(), buf, buf + kt_encode_uint(buf, m_.qstr_index(l.second.c_str())));
        }
    }
    size_t last_offset = 0;
    unsigned last_line = 1;
    for (auto &l : lines_) {
        if (l.second <= last_line) {
            continue;
        }
        // The call with a null buffer only measures the step, so that info can be grown to fit.
        size_t n = kt_bc_encode_line_step(nullptr, l.first - last_offset, l.second - last_line);
        size_t at = info.size();
        info.resize(at + n);
        kt_bc_encode_line_step(&info[at], l.first - last_offset, l.second - last_line);
        last_offset = l.first;
        last_line = l.second;
    }
    // Sized for the longest prelude, then cut to the bytes used. It comes after the code info
    // because it encodes that length.
    std::vector<uint8_t> block(KT_PRELUDE_SIG_MAX_BYTES + KT_PRELUDE_SIZE_MAX_BYTES);
    kt_bc_prelude_sig_t sig = {n_state_, n_exc_, flags_, n_pos_, n_kwonly_, n_def_};
    size_t n = kt_bc_encode_prelude_sig(block.data(), &sig);
    n += kt_bc_encode_prelude_size(block.data() + n, (kt_uint_t)info.size(), (kt_uint_t)cells_.size());
    block.resize(n);
    block.insert(block.end(), info.begin(), info.end());
    block.insert(block.end(), cells_.begin(), cells_.end());
    block.insert(block.end(), code_.begin(), code_.end());

    // The module owns the table because the raw code is handed a pointer to its data. The separate
    // allocation also keeps the reference below valid while children add tables of their own.
    m_.child_tables_.push_back(std::make_unique<std::vector<kt_raw_code_t *>>());
    std::vector<kt_raw_code_t *> &children = *m_.child_tables_.back();
    for (test_asm *c : children_) {
        children.push_back(c->raw_code());
    }
    // Taken before the block is moved from in the call below.
    size_t len = block.size();
    rc_ = m_.new_raw_code();
    kt_emit_glue_assign_bytecode(rc_, m_.keep(std::move(block)), len, children.data(), children.size(), flags_);
    return rc_;
}

kt_obj_t test_asm::function(const kt_obj_t *def_args) {
    kt_raw_code_t *rc = raw_code(); // first: assembling may add qstrs to the module's table
    return kt_make_function_from_proto_fun(rc, m_.context(), def_args);
}
