// Callable objects of the core: bytecode functions, built-in (native) functions, type-checking
// functions, and the macros that declare built-in functions statically.
#pragma once

#include "py/obj.h"

struct kt_module_context_t;
struct kt_raw_code_t;
struct kt_map_t;
struct kt_obj_dict_t;

// ---- Bytecode functions ----------------------------------------------------------------------

struct kt_obj_fun_bc_t {
    kt_obj_base_t base;
    const kt_module_context_t *context;       // module globals and constant tables
    const kt_raw_code_t *const *child_table;   // raw codes of the nested functions
    const uint8_t *bytecode;                   // prelude, then instructions
    // Positional defaults, then the keyword-only defaults dict when the function has one.
    kt_obj_t extra_args[];
};

extern const kt_obj_type_t kt_type_fun_bc;
extern const kt_obj_type_t kt_type_gen_wrap;  // generator functions (class "generator")
extern const kt_obj_type_t kt_type_coro_wrap; // async functions (class "coroutine")

// def_args: nullptr, or a positional-defaults tuple (or KT_OBJ_NULL) then a keyword-defaults
// dict (or KT_OBJ_NULL).
kt_obj_t kt_obj_new_fun_bc(const kt_obj_t *def_args, const uint8_t *bytecode, const kt_module_context_t *context,
                           const kt_raw_code_t *const *child_table);
kt_obj_t kt_make_function_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context,
                                         const kt_obj_t *def_args);
// n: cell count in the low byte; bit 8 set means args starts with the two default items.
kt_obj_t kt_make_closure_from_proto_fun(const kt_raw_code_t *rc, const kt_module_context_t *context, kt_uint_t n,
                                        const kt_obj_t *args);

// The call slot of plain bytecode functions (the interpreter calls it directly).
kt_obj_t kt_obj_fun_bc_call(kt_obj_t fun, size_t n_args, size_t n_kw, const kt_obj_t *args);

// True for plain, generator and coroutine bytecode functions.
bool kt_obj_is_fun_bc(kt_obj_t o);
// The function's name from its prelude.
qstr kt_obj_fun_get_name(kt_obj_t fun);
// Prints its qualified name ("C.m", "f.<locals>.g"), as the compiler recorded it.
void kt_obj_fun_print_qualname(const kt_print_t *print, kt_obj_t fun);
// The globals dict of the function's module.
kt_obj_dict_t *kt_obj_fun_bc_get_globals(const kt_obj_fun_bc_t *fun);
// The qstr number of entry i of the function's module qstr table.
qstr kt_obj_fun_bc_qstr(const kt_obj_fun_bc_t *fun, size_t i);
// The attribute slot of bytecode functions: what the code and its module say (__name__,
// __defaults__, __module__...) and any attribute the program sets.
void kt_obj_fun_bc_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);

// ---- Built-in functions ----------------------------------------------------------------------

typedef kt_obj_t (*kt_fun_0_t)();
typedef kt_obj_t (*kt_fun_1_t)(kt_obj_t);
typedef kt_obj_t (*kt_fun_2_t)(kt_obj_t, kt_obj_t);
typedef kt_obj_t (*kt_fun_3_t)(kt_obj_t, kt_obj_t, kt_obj_t);
typedef kt_obj_t (*kt_fun_var_t)(size_t n_args, const kt_obj_t *args);
typedef kt_obj_t (*kt_fun_kw_t)(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args);

union kt_fun_builtin_ptr_t {
    kt_fun_0_t _0;
    kt_fun_1_t _1;
    kt_fun_2_t _2;
    kt_fun_3_t _3;
    kt_fun_var_t var;
    kt_fun_kw_t kw;
};

// Exactly 0, 1, 2 or 3 positional arguments, no keywords; the class says how many.
struct kt_obj_fun_builtin_fixed_t {
    kt_obj_base_t base;
    kt_fun_builtin_ptr_t fun;
};

// Signature word: bit 0 keywords accepted, bits 1-16 most positionals (0xffff: no limit),
// bits 17-31 fewest.
struct kt_obj_fun_builtin_var_t {
    kt_obj_base_t base;
    uint32_t sig;
    kt_fun_builtin_ptr_t fun;
};

#define KT_OBJ_FUN_ARGS_MAX (0xffff)
#define KT_OBJ_FUN_MAKE_SIG(n_args_min, n_args_max, takes_kw) \
    ((uint32_t)((((uint32_t)(n_args_min)) << 17) | (((uint32_t)(n_args_max)) << 1) | ((takes_kw) ? 1 : 0)))

// Checks that the first argument's class is exactly `type`, then calls fun (a native method
// looked up on its class, called unbound).
struct kt_obj_checked_fun_t {
    kt_obj_base_t base;
    const kt_obj_type_t *type;
    kt_obj_t fun;
};

extern const kt_obj_type_t kt_type_fun_builtin_0;
extern const kt_obj_type_t kt_type_fun_builtin_1;
extern const kt_obj_type_t kt_type_fun_builtin_2;
extern const kt_obj_type_t kt_type_fun_builtin_3;
extern const kt_obj_type_t kt_type_fun_builtin_var;
extern const kt_obj_type_t kt_type_checked_fun;

kt_obj_t kt_obj_new_checked_fun(const kt_obj_type_t *type, kt_obj_t fun);
// The print and attribute slots of built-in functions: the name is where a built-in module or
// class publishes the function.
void kt_obj_fun_builtin_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
void kt_obj_fun_builtin_attr(kt_obj_t self, qstr attr, kt_obj_t *dest);
// The same load for a method taken from an object of class owner (looked for there first).
void kt_obj_fun_builtin_attr_of(kt_obj_t self, const kt_obj_type_t *owner, qstr attr, kt_obj_t *dest);

// Static declarations: KT_DEFINE_CONST_FUN_OBJ_1(len_obj, builtin_len) declares the object
// len_obj calling builtin_len(arg).
#define KT_DEFINE_CONST_FUN_OBJ_0(obj_name, fun_name) \
    constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_0}, {._0 = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_1(obj_name, fun_name) \
    constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_1}, {._1 = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_2(obj_name, fun_name) \
    constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_2}, {._2 = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_3(obj_name, fun_name) \
    constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_3}, {._3 = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_VAR(obj_name, n_args_min, fun_name)                     \
    constinit const kt_obj_fun_builtin_var_t obj_name = {                                 \
        {&kt_type_fun_builtin_var}, KT_OBJ_FUN_MAKE_SIG(n_args_min, KT_OBJ_FUN_ARGS_MAX, false), {.var = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(obj_name, n_args_min, n_args_max, fun_name) \
    constinit const kt_obj_fun_builtin_var_t obj_name = {                                 \
        {&kt_type_fun_builtin_var}, KT_OBJ_FUN_MAKE_SIG(n_args_min, n_args_max, false), {.var = fun_name}}
#define KT_DEFINE_CONST_FUN_OBJ_KW(obj_name, n_args_min, fun_name)                      \
    constinit const kt_obj_fun_builtin_var_t obj_name = {                                 \
        {&kt_type_fun_builtin_var}, KT_OBJ_FUN_MAKE_SIG(n_args_min, KT_OBJ_FUN_ARGS_MAX, true), {.kw = fun_name}}

// ---- Closures, cells, bound methods ------------------------------------------------------------

struct kt_obj_cell_t {
    kt_obj_base_t base;
    kt_obj_t obj; // KT_OBJ_NULL while empty
};

struct kt_obj_closure_t {
    kt_obj_base_t base;
    kt_obj_t fun;
    size_t n_closed;
    kt_obj_t closed[];
};

struct kt_obj_bound_meth_t {
    kt_obj_base_t base;
    kt_obj_t meth;
    kt_obj_t self;
};

extern const kt_obj_type_t kt_type_cell;
extern const kt_obj_type_t kt_type_closure;
extern const kt_obj_type_t kt_type_bound_meth;

kt_obj_t kt_obj_new_cell(kt_obj_t obj);
inline kt_obj_t kt_obj_cell_get(kt_obj_t cell) { return ((kt_obj_cell_t *)KT_OBJ_TO_PTR(cell))->obj; }
inline void kt_obj_cell_set(kt_obj_t cell, kt_obj_t obj) { ((kt_obj_cell_t *)KT_OBJ_TO_PTR(cell))->obj = obj; }
kt_obj_t kt_obj_new_closure(kt_obj_t fun, size_t n_closed, const kt_obj_t *closed);
kt_obj_t kt_obj_new_bound_meth(kt_obj_t meth, kt_obj_t self);
