// try with except* clauses. The handler keeps three values on the stack: the exception
// caught, the list of what the clauses raise, and the part not handled yet. Each clause splits
// off the part its classes match and runs its body with that part as the exception being
// handled; at the end what is left and what the bodies raised is raised again, as one group.

#include "py/bc0.h"
#include "py/compile_internal.h"
#include "py/objexcept.h"

namespace {

kt_parse_node_struct_t *as_struct(kt_parse_node_t pn) { return KT_PARSE_NODE_STRUCT(pn); }
qstr id_of(kt_parse_node_t pn) { return (qstr)KT_PARSE_NODE_LEAF_ARG(pn); }

// One clause, with [caught, raised, rest] on the stack; leaves the stack as it was, with rest
// what the clause did not take. (The emitter counts three slots more inside each handler.)
void compile_clause(compiler_t *comp, kt_parse_node_struct_t *pns_except) {
    emit_t *emit = comp->emit;
    kt_parse_node_t pn_type = pns_except->nodes[1];
    qstr as_name = KT_QSTRnull;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_type, KT_RULE_try_stmt_as_name)) {
        as_name = id_of(as_struct(pn_type)->nodes[1]);
        pn_type = as_struct(pn_type)->nodes[0];
    }
    if (KT_PARSE_NODE_IS_NULL(pn_type)) {
        compile_syntax_error(comp, (kt_parse_node_t)pns_except, KT_ERROR_TEXT("expected one or more exception types"));
        return;
    }
    size_t l_no_match = comp_next_label(comp);
    size_t l_entered = comp_next_label(comp);
    size_t l_raised = comp_next_label(comp);
    size_t l_body_done = comp_next_label(comp);
    size_t l_after = comp_next_label(comp);

    // [caught, raised, rest] -> [caught, raised, rest', match]
    kt_emit_bc_dup_top(emit);
    compile_node(comp, pn_type);
    kt_emit_bc_call_intrinsic_2(emit, KT_INTRINSIC2_EXCEPT_STAR_SPLIT);
    kt_emit_bc_rot_two(emit);
    kt_emit_bc_pop_top(emit);
    kt_emit_bc_unpack_sequence(emit, 2);
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_binary_op(emit, KT_BINARY_OP_IS);
    kt_emit_bc_pop_jump_if(emit, true, l_no_match);

    // The match is raised into a handler of its own, so that the body handles it: a bare raise
    // there raises it again, and what the body raises is chained to it.
    compile_increase_except_level(comp, l_entered, KT_EMIT_SETUP_BLOCK_EXCEPT);
    kt_emit_bc_call_intrinsic_1(emit, KT_INTRINSIC1_EXCEPT_STAR_ENTER);
    kt_emit_bc_jump(emit, l_body_done); // not taken: the intrinsic always raises
    kt_emit_bc_label_assign(emit, l_entered);
    kt_emit_bc_start_except_handler(emit); // the match stays below the exception the handler gets
    if (as_name != KT_QSTRnull) {
        compile_store_id(comp, as_name);
    } else {
        kt_emit_bc_pop_top(emit);
    }
    compile_increase_except_level(comp, l_raised, KT_EMIT_SETUP_BLOCK_EXCEPT);
    uint16_t saved_break = comp->break_label, saved_continue = comp->continue_label;
    comp->break_label = KT_LABEL_EXCEPT_STAR;
    comp->continue_label = KT_LABEL_EXCEPT_STAR;
    comp->except_star_depth += 1;
    compile_node(comp, pns_except->nodes[2]);
    comp->except_star_depth -= 1;
    comp->break_label = saved_break;
    comp->continue_label = saved_continue;
    compile_decrease_except_level(comp);
    kt_emit_bc_pop_except_jump(emit, l_body_done, false);

    // What the body raised joins the list: [caught, raised, rest', match, exc].
    kt_emit_bc_label_assign(emit, l_raised);
    kt_emit_bc_start_except_handler(emit);
    kt_emit_bc_store_comp(emit, SCOPE_LIST_COMP, 3);
    kt_emit_bc_pop_except_jump(emit, l_body_done, true);
    kt_emit_bc_end_except_handler(emit);

    kt_emit_bc_label_assign(emit, l_body_done);
    if (as_name != KT_QSTRnull) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
        compile_store_id(comp, as_name);
        compile_delete_id(comp, as_name);
    }
    kt_emit_bc_pop_top(emit); // the match
    compile_decrease_except_level(comp);
    kt_emit_bc_pop_except_jump(emit, l_after, true);
    kt_emit_bc_end_except_handler(emit);

    kt_emit_bc_label_assign(emit, l_no_match);
    kt_emit_bc_adjust_stack_size(emit, 1); // the None that stood for the match
    kt_emit_bc_pop_top(emit);
    kt_emit_bc_label_assign(emit, l_after);
}

} // namespace

bool compile_handlers_are_star(compiler_t *comp, kt_parse_node_t *handlers, size_t n) {
    size_t n_star = 0;
    for (size_t i = 0; i < n; ++i) {
        n_star += !KT_PARSE_NODE_IS_NULL(as_struct(handlers[i])->nodes[0]);
    }
    if (n_star != 0 && n_star != n) {
        compile_syntax_error(comp, handlers[0], KT_ERROR_TEXT("cannot have both 'except' and 'except*' on the same 'try'"));
    }
    return n_star != 0;
}

void compile_except_star_clauses(compiler_t *comp, kt_parse_node_t *handlers, size_t n, size_t l_end) {
    emit_t *emit = comp->emit;
    // [caught] -> [caught, raised, rest]
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_build(emit, 0, KT_EMIT_BUILD_LIST);
    kt_emit_bc_rot_two(emit);
    for (size_t i = 0; i < n; ++i) {
        kt_parse_node_struct_t *pns_except = as_struct(handlers[i]);
        kt_emit_bc_set_source_line(emit, pns_except->source_line);
        compile_clause(comp, pns_except);
    }
    // The rest joins what the clauses raised; raising again ends the handler unless nothing
    // is left.
    kt_emit_bc_store_comp(emit, SCOPE_LIST_COMP, 1);
    kt_emit_bc_call_intrinsic_2(emit, KT_INTRINSIC2_EXCEPT_STAR_RERAISE);
    kt_emit_bc_pop_top(emit);
    compile_decrease_except_level(comp);
    kt_emit_bc_pop_except_jump(emit, l_end, true);
}
