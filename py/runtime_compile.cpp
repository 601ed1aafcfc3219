// Parsing, compiling and running a piece of source in given namespaces.

#include "py/compile.h"
#include "py/nlr.h"
#include "py/parse.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"

namespace {

// Puts back the namespaces that were current, however the run or call ends.
struct saved_namespaces_t {
    nlr_jump_callback_node_t node; // first, so the callback gets the record
    kt_obj_dict_t *globals;
    kt_obj_dict_t *locals;
    kt_obj_t locals_mapping;
};

void restore_namespaces(nlr_jump_callback_node_t *node) {
    saved_namespaces_t *saved = (saved_namespaces_t *)node;
    kt_globals_set(saved->globals);
    kt_locals_set_mapping(saved->locals, saved->locals_mapping);
}

void save_namespaces(saved_namespaces_t *saved) {
    saved->globals = kt_globals_get();
    saved->locals = kt_locals_get();
    saved->locals_mapping = kt_locals_mapping_get();
    nlr_push_jump_callback(&saved->node, restore_namespaces);
}

} // namespace

kt_obj_t kt_call_in_namespaces(kt_obj_t fun, kt_obj_dict_t *globals, kt_obj_dict_t *locals) {
    saved_namespaces_t saved;
    save_namespaces(&saved);
    kt_globals_set(globals);
    kt_locals_set(locals);
    kt_obj_t result = kt_call_function_0(fun);
    nlr_pop_jump_callback(true);
    return result;
}

kt_obj_t kt_parse_compile_execute(kt_lexer_t *lex, kt_parse_input_kind_t input_kind, kt_obj_dict_t *globals,
                                  kt_obj_dict_t *locals) {
    saved_namespaces_t saved;
    save_namespaces(&saved);
    if (globals != nullptr) {
        kt_globals_set(globals);
        kt_locals_set(locals);
    }
    qstr source_name = lex->source_name;
    kt_parse_tree_t tree = kt_parse(lex, input_kind);
    kt_obj_t module_fun = kt_compile(&tree, source_name, input_kind == KT_PARSE_SINGLE_INPUT);
    kt_obj_t result = globals != nullptr ? kt_call_function_0(module_fun) : module_fun;
    nlr_pop_jump_callback(true);
    return result;
}
