// The builtins namespace: the table that name lookup falls back to after the globals, and the
// built-in functions and classes that other parts of the firmware call directly.
#pragma once

#include "py/objdict.h"
#include "py/objfun.h"
#include "py/vstr.h"

extern kt_obj_dict_t kt_builtins_dict_obj;

// Functions.
extern const kt_obj_fun_builtin_var_t kt_builtin___import___obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin___repl_print___obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_abs_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_all_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_any_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_ascii_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_bin_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_callable_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_chr_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_compile_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_delattr_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_dir_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_divmod_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_eval_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_exec_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_format_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_getattr_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_globals_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_hasattr_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_hash_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_help_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_hex_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_id_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_input_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_iter_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_len_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_locals_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_max_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_min_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_next_obj;
// The __next__ method of every native iterator.
extern const kt_obj_fun_builtin_fixed_t kt_iterator_next_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_oct_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_ord_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_pow_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_print_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_repr_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_round_obj;
extern const kt_obj_fun_builtin_fixed_t kt_builtin_setattr_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_sorted_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_sum_obj;
extern const kt_obj_fun_builtin_var_t kt_builtin_vars_obj;
// The file open of the file system; a program without one has a stand-in that refuses.
extern const kt_obj_fun_builtin_var_t kt_vfs_open_obj;

// Iterator classes.
extern const kt_obj_type_t kt_type_enumerate;
extern const kt_obj_type_t kt_type_filter;
extern const kt_obj_type_t kt_type_map;
extern const kt_obj_type_t kt_type_reversed;
extern const kt_obj_type_t kt_type_zip;

// The code objects that compile() makes.
struct kt_obj_code_t {
    kt_obj_base_t base;
    kt_obj_t module_fun;
};
extern const kt_obj_type_t kt_type_code;

// How input() reads its line. The console layer replaces this with its line editor; the stand-in
// reads bytes from the console up to the end of the line. Returns 0 with the line (without its
// end) in `line`, or the control character that ended the input: 3 (Ctrl-C) or 4 (Ctrl-D on an
// empty line).
int kt_input_readline(vstr_t *line);
