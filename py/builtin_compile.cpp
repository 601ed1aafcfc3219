// compile, eval and exec, and the code objects compile makes.

#include "py/builtins.h"
#include "py/compile.h"
#include "py/lexer.h"
#include "py/misc.h"
#include "py/modulecontext.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"

namespace {

// Turns source text or a compiled code object into a running module function. compile parses and
// compiles its source at once and keeps the resulting function in a code object. eval and exec
// share eval_exec, which settles globals and locals, then either runs such a code object in them
// or passes a lexer over the text on to be parsed, compiled and run in one go. The two differ in
// the parse kind, and exec drops the result.
void code_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<code object at %p>", KT_OBJ_TO_PTR(self));
}

// The text of a source argument, read in place (the caller keeps the object alive).
kt_lexer_t *lexer_over(kt_obj_t source, qstr source_name) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(source, &info, KT_BUFFER_READ);
    return kt_lexer_new_from_str_len(source_name, (const char *)info.buf, info.len, 0);
}

kt_obj_t builtin_compile(size_t n_args, const kt_obj_t *args) {
    // flags, dont_inherit and optimize are accepted and have no effect.
    (void)n_args;
    kt_obj_t source = kt_str_native(args[0]);
    if (!kt_obj_is_str_or_bytes(source)) {
        kt_raise_TypeError(KT_ERROR_TEXT("compile() arg 1 must be a string or bytes"));
    }
    qstr filename = kt_obj_str_get_qstr(kt_str_native(args[1]));
    // The mode is interned, so it is compared by number with the three known ones; any other text
    // raises ValueError before parsing starts.
    qstr mode = kt_obj_str_get_qstr(kt_str_native(args[2]));
    kt_parse_input_kind_t kind;
    if (mode == KT_QSTR_exec) {
        kind = KT_PARSE_FILE_INPUT;
    } else if (mode == KT_QSTR_eval) {
        kind = KT_PARSE_EVAL_INPUT;
    } else if (mode == KT_QSTR_single) {
        kind = KT_PARSE_SINGLE_INPUT;
    } else {
        kt_raise_ValueError(KT_ERROR_TEXT("bad compile mode"));
    }
    kt_parse_tree_t tree = kt_parse(lexer_over(source, filename), kind);
    kt_obj_code_t *code = kt_obj_malloc(kt_obj_code_t, &kt_type_code);
    code->module_fun = kt_compile(&tree, filename, kind == KT_PARSE_SINGLE_INPUT);
    return KT_OBJ_FROM_PTR(code);
}

// The test is for the exact type: a dict subclass gets the TypeError too, and the cast below
// relies on that.
kt_obj_dict_t *dict_arg(kt_obj_t arg) {
    if (!kt_obj_is_exact_type(arg, &kt_type_dict)) {
        kt_raise_TypeError(nullptr);
    }
    return (kt_obj_dict_t *)KT_OBJ_TO_PTR(arg);
}

// The code's module function over a module context of its own whose globals are the chosen
// ones, so that functions made by one run keep their globals when the code runs again elsewhere.
kt_obj_t module_fun_in(kt_obj_t module_fun, kt_obj_dict_t *globals) {
    if (!kt_obj_is_exact_type(module_fun, &kt_type_fun_bc)) {
        return module_fun;
    }
    const kt_obj_fun_bc_t *fun = (const kt_obj_fun_bc_t *)KT_OBJ_TO_PTR(module_fun);
    // The copy keeps the rest of the context, and only its globals change; the context held by the
    // code object stays as it was, so each run can choose its own. Bytecode and child table are
    // passed on as they are.
    kt_module_context_t *context = m_new_obj(kt_module_context_t);
    *context = *fun->context;
    context->module.globals = globals;
    return kt_obj_new_fun_bc(nullptr, fun->bytecode, context, fun->child_table);
}

kt_obj_t eval_exec(size_t n_args, const kt_obj_t *args, kt_parse_input_kind_t kind) {
    kt_obj_dict_t *globals = kt_globals_get();
    kt_obj_dict_t *locals = kt_locals_get();
    // Without arguments the current namespaces apply. A globals dict also becomes the locals
    // unless a third argument is given: exec(src, g) uses g for both, while exec(src, None, d)
    // keeps the current globals and uses d as locals.
    if (n_args > 1 && args[1] != kt_const_none) {
        globals = dict_arg(args[1]);
        locals = globals;
    }
    if (n_args > 2 && args[2] != kt_const_none) {
        locals = dict_arg(args[2]);
    }
    if (kt_obj_is_exact_type(args[0], &kt_type_code)) {
        const kt_obj_code_t *code = (const kt_obj_code_t *)KT_OBJ_TO_PTR(args[0]);
        return kt_call_in_namespaces(module_fun_in(code->module_fun, globals), globals, locals);
    }
    kt_lexer_t *lex = lexer_over(args[0], KT_QSTR__lt_string_gt_);
    return kt_parse_compile_execute(lex, kind, globals, locals);
}

kt_obj_t builtin_eval(size_t n_args, const kt_obj_t *args) { return eval_exec(n_args, args, KT_PARSE_EVAL_INPUT); }

kt_obj_t builtin_exec(size_t n_args, const kt_obj_t *args) {
    eval_exec(n_args, args, KT_PARSE_FILE_INPUT);
    return kt_const_none;
}

} // namespace

// Print is the only slot given, so a code object is run by handing it to eval or exec, not by
// calling it.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_code, KT_QSTR_code, KT_TYPE_FLAG_NONE, print, code_print);

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_compile_obj, 3, 6, builtin_compile);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_eval_obj, 1, 3, builtin_eval);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_exec_obj, 1, 3, builtin_exec);
