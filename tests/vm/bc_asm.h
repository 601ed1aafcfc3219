// A small assembler for hand-written bytecode, so the interpreter can be tested opcode by
// opcode without the compiler. Jumps always take the two-byte form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "py/bc0.h"
#include "py/emitglue.h"
#include "py/modulecontext.h"
#include "py/obj.h"

// The module the functions belong to: qstr and constant tables, globals, the code blocks.
class test_module {
  public:
    explicit test_module(const char *file = "test.py");
    uint16_t qstr_index(const char *text);
    unsigned const_index(kt_obj_t o);
    kt_module_context_t *context();
    kt_obj_dict_t *globals() { return context()->module.globals; }
    // Keeps a code block alive for the module's lifetime.
    const uint8_t *keep(std::vector<uint8_t> bytes);
    kt_raw_code_t *new_raw_code();

  private:
    std::vector<uint16_t> qstrs_;
    std::vector<kt_obj_t> consts_;
    kt_module_context_t *context_ = nullptr;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> blocks_;
    std::vector<std::unique_ptr<kt_raw_code_t>> raw_codes_;
    std::vector<std::unique_ptr<std::vector<kt_raw_code_t *>>> child_tables_;
    friend class test_asm;
};

class test_asm {
  public:
    test_asm(test_module &m, const char *name) : m_(m), name_(name) {}

    // Parameter names in local order (positional, then keyword-only), counts and scope flags.
    test_asm &params(std::vector<std::string> names, unsigned n_pos, unsigned n_kwonly = 0, unsigned n_def = 0,
                     unsigned flags = 0);
    // n_state: locals plus the deepest value stack.
    test_asm &state(unsigned n_state, unsigned n_exc_stack = 0);
    test_asm &cell(unsigned local);
    // The names locals() reads: per variable its local number and name (cell: read through it).
    test_asm &local_names(std::vector<std::pair<unsigned, std::string>> locals, bool cells = false);
    test_asm &child(test_asm &c);

    void op(uint8_t opcode);
    void op_uint(uint8_t opcode, kt_uint_t n);
    void op_sint(uint8_t opcode, kt_int_t v);
    void op_qstr(uint8_t opcode, const char *text);
    void op_const(kt_obj_t o);
    void op_child(uint8_t opcode, unsigned child, int cell_count = -1);
    void op_jump(uint8_t opcode, int label);
    void op_unwind(int label, uint8_t count);
    void label(int l);
    void line(unsigned line); // the instructions from here on belong to this source line

    void load_int(kt_int_t v);
    void load_local(unsigned n);
    void store_local(unsigned n);
    void binary(kt_binary_op_t o) { op((uint8_t)((int)KT_BC_BINARY_OP_MULTI + (int)o)); }
    void call(unsigned n_pos, unsigned n_kw = 0) { op_uint(KT_BC_CALL_FUNCTION, n_pos | (n_kw << 8)); }
    void ret() { op(KT_BC_RETURN_VALUE); }

    // The raw code (assembled once) and a function object made from it.
    kt_raw_code_t *raw_code();
    kt_obj_t function(const kt_obj_t *def_args = nullptr);

  private:
    struct fixup {
        size_t at; // offset of the two operand bytes
        int label;
        bool is_signed;
    };
    test_module &m_;
    std::string name_;
    std::vector<std::string> params_;
    std::vector<std::pair<unsigned, std::string>> local_names_;
    bool has_local_names_ = false, local_names_are_cells_ = false;
    unsigned n_pos_ = 0, n_kwonly_ = 0, n_def_ = 0, flags_ = 0, n_state_ = 1, n_exc_ = 0;
    std::vector<uint8_t> cells_;
    std::vector<uint8_t> code_;
    std::vector<std::pair<size_t, unsigned>> lines_;
    std::vector<std::pair<int, size_t>> labels_;
    std::vector<fixup> fixups_;
    std::vector<test_asm *> children_;
    kt_raw_code_t *rc_ = nullptr;
};
