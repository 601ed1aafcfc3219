// Statements: assignments, control flow, exception blocks, imports, definitions.
#include <cstring>

#include "py/compile_internal.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objtuple.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "py/vstr.h"

// Turns the parse nodes of statements into emitter calls: targets of assignment and del, jumps,
// conditions, loops, exception blocks, with, imports, and the binding of functions and classes.
// Expressions and nested statements go back through compile_node, while c_assign, c_del_stmt and
// c_if_cond recurse over their own parts of the tree. The code runs once in the scope pass, which
// records names and scope flags, and again in passes that rely on those records. Nested statements
// share state through compiler_t: a loop saves and replaces the break and continue labels, and
// exception blocks raise and lower the except level from which a jump's unwinding is counted.
// Where paths with different stack depths meet at a label, the tracked stack size is corrected by
// hand.
static kt_parse_node_struct_t *as_struct(kt_parse_node_t pn) { return KT_PARSE_NODE_STRUCT(pn); }
static size_t num_nodes(kt_parse_node_struct_t *pns) { return KT_PARSE_NODE_STRUCT_NUM_NODES(pns); }
static qstr id_of(kt_parse_node_t pn) { return (qstr)KT_PARSE_NODE_LEAF_ARG(pn); }

void compile_suite(compiler_t *comp, kt_parse_node_t pn) { compile_node(comp, pn); }

void compile_file_input(compiler_t *comp, kt_parse_node_struct_t *pns) { compile_node(comp, pns->nodes[0]); }

// Emits nothing, but the rule still needs a handler with the common signature.
void compile_pass_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    (void)comp;
    (void)pns;
}

// ---- Assignment targets -------------------------------------------------------------------------

static void c_assign_atom_expr(compiler_t *comp, kt_parse_node_struct_t *pns, assign_kind_t kind) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *trailers;
    size_t n = kt_parse_node_extract_list(&pns->nodes[1], KT_RULE_atom_expr_trailers, &trailers);
    kt_parse_node_t last = trailers[n - 1];
    // The store half of an augmented assignment must not evaluate the object again: its side
    // effects would happen twice, and the copy left by the load half would stay on the stack.
    if (kind != ASSIGN_AUG_STORE) {
        compile_atom_and_trailers(comp, pns->nodes[0], trailers, n - 1);
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(last, KT_RULE_trailer_bracket)) {
        if (kind == ASSIGN_AUG_STORE) {
            // After the load half and the operator the stack is object, index, result. The
            // rotation makes it result, object, index, the same order a plain store has, where the
            // value was pushed before the target was evaluated.
            kt_emit_bc_rot_three(emit);
            kt_emit_bc_subscr(emit, KT_EMIT_SUBSCR_STORE);
            return;
        }
        compile_subscript_index(comp, as_struct(last)->nodes[0]);
        if (kind == ASSIGN_AUG_LOAD) {
            // For a[i] += 1 the stack goes from a, i to a, i, a, i, and the load replaces the
            // upper pair with a[i]. The lower pair waits for ASSIGN_AUG_STORE.
            kt_emit_bc_dup_top_two(emit);
            kt_emit_bc_subscr(emit, KT_EMIT_SUBSCR_LOAD);
        } else {
            kt_emit_bc_subscr(emit, KT_EMIT_SUBSCR_STORE);
        }
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(last, KT_RULE_trailer_period)) {
        qstr attr = id_of(as_struct(last)->nodes[0]);
        if (kind == ASSIGN_AUG_LOAD) {
            // One copy of the object is used up by the load and the other stays below the loaded
            // value for the later store.
            kt_emit_bc_dup_top(emit);
            kt_emit_bc_attr(emit, attr, KT_EMIT_ATTR_LOAD);
        } else {
            if (kind == ASSIGN_AUG_STORE) {
                // The stack is object, result here; a plain store has the value below the object,
                // so the two are swapped.
                kt_emit_bc_rot_two(emit);
            }
            kt_emit_bc_attr(emit, attr, KT_EMIT_ATTR_STORE);
        }
        return;
    }
    compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("cannot assign to function call"));
}

// Unpacks the value on the stack into the n targets.
static void c_assign_tuple(compiler_t *comp, kt_parse_node_t node, kt_parse_node_t *items, size_t n) {
    // n serves as "no star", since real indexes run from 0 to n - 1.
    size_t star_index = n;
    for (size_t i = 0; i < n; ++i) {
        if (KT_PARSE_NODE_IS_STRUCT_KIND(items[i], KT_RULE_star_expr)) {
            if (star_index != n) {
                compile_syntax_error(comp, node, KT_ERROR_TEXT("multiple starred expressions in assignment"));
                return;
            }
            star_index = i;
        }
    }
    if (star_index == n) {
        kt_emit_bc_unpack_sequence(comp->emit, n);
    } else {
        // For a, *b, c, d = v there are n = 4 targets and star_index = 1, so after = 4 - 1 - 1 =
        // 2: one item before the star, two after it and the rest in a list for b. Each of the two
        // counts may be at most 255, and they are checked separately.
        size_t after = n - star_index - 1;
        if (star_index > 255 || after > 255) {
            compile_syntax_error(comp, node, KT_ERROR_TEXT("too many expressions in star-unpacking assignment"));
            return;
        }
        kt_emit_bc_unpack_ex(comp->emit, star_index, after);
    }
    for (size_t i = 0; i < n; ++i) {
        if (i == star_index) {
            // The star is taken off here and its inner target assigned directly. A star_expr that
            // reaches c_assign itself is therefore one that stands outside a target list, which is
            // an error there.
            c_assign(comp, as_struct(items[i])->nodes[0], ASSIGN_STORE);
        } else {
            c_assign(comp, items[i], ASSIGN_STORE);
        }
    }
}

// A parenthesised or bracketed target list (null: the empty list of targets).
static void c_assign_display(compiler_t *comp, kt_parse_node_t pn_display, kt_parse_node_t pn_inner) {
    if (KT_PARSE_NODE_IS_NULL(pn_inner)) {
        c_assign_tuple(comp, pn_display, nullptr, 0);
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_inner, KT_RULE_testlist_comp)) {
        kt_parse_node_struct_t *pns = as_struct(pn_inner);
        // A comprehension has the same node kind as a list of items; it is told apart by having
        // exactly two children, the second being a comp_for.
        if (num_nodes(pns) == 2 && KT_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], KT_RULE_comp_for)) {
            compile_syntax_error(comp, pn_inner, KT_ERROR_TEXT("cannot assign to comprehension"));
            return;
        }
        c_assign_tuple(comp, pn_display, pns->nodes, num_nodes(pns));
        return;
    }
    // A single target, as in [a] = v, is still an unpack of a one-item sequence and not a plain
    // store of v into a. The parameter itself serves as the array of length one.
    c_assign_tuple(comp, pn_display, &pn_inner, 1);
}

// Dispatches on the shape of the target. ASSIGN_STORE expects the value on top of the stack and
// consumes it. ASSIGN_AUG_LOAD pushes the current value, with the object and index it came from
// below it, and ASSIGN_AUG_STORE consumes what the load left together with the result.
void c_assign(compiler_t *comp, kt_parse_node_t pn, assign_kind_t kind) {
    kt_cstack_check(); // the source's nesting is recursion here
    if (KT_PARSE_NODE_IS_ID(pn)) {
        qstr qst = id_of(pn);
        // A name needs nothing kept on the stack between the two halves of an augmented
        // assignment, so ASSIGN_AUG_STORE is the same as a plain store.
        if (kind == ASSIGN_AUG_LOAD) {
            compile_load_id(comp, qst);
        } else {
            compile_store_id(comp, qst);
        }
        return;
    }
    if (!KT_PARSE_NODE_IS_STRUCT(pn)) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot assign to literal"));
        return;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    unsigned rule = KT_PARSE_NODE_STRUCT_KIND(pns);
    if (rule == KT_RULE_atom_expr_normal) {
        c_assign_atom_expr(comp, pns, kind);
        return;
    }
    bool is_tuple_target = rule == KT_RULE_atom_paren || rule == KT_RULE_atom_bracket ||
                           rule == KT_RULE_testlist_star_expr || rule == KT_RULE_exprlist;
    // A list of targets has no single current value to load, so (a, b) += v is refused here,
    // before the switch, whose list cases therefore deal with plain stores alone.
    if (is_tuple_target && kind != ASSIGN_STORE) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("illegal expression for augmented assignment"));
        return;
    }
    switch (rule) {
        case KT_RULE_atom_paren:
        case KT_RULE_atom_bracket:
            c_assign_display(comp, pn, pns->nodes[0]);
            return;
        case KT_RULE_testlist_star_expr:
        case KT_RULE_exprlist:
            c_assign_tuple(comp, pn, pns->nodes, num_nodes(pns));
            return;
        case KT_RULE_star_expr:
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("starred assignment target must be in a list or tuple"));
            return;
        case KT_RULE_const_object:
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot assign to literal"));
            return;
        default:
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot assign to expression"));
            return;
    }
}

// ---- Expression statements and assignments --------------------------------------------------------

static bool is_two_item_tuple(kt_parse_node_t pn) {
    if (!KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_testlist_star_expr)) {
        return false;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    return num_nodes(pns) == 2 && !KT_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[0], KT_RULE_star_expr) &&
           !KT_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], KT_RULE_star_expr);
}

// In a module or class body, name: T stores T in the body's __annotations__ (made when the
// body starts, see compile_setup_annotations); in a function the annotation is not evaluated.
static void c_store_annotation(compiler_t *comp, qstr name, kt_parse_node_t annotation) {
    if (comp->pass == KT_PASS_SCOPE) {
        // The flag must be set in the scope pass: compile_setup_annotations reads it in the later
        // passes to decide whether to create the dictionary. Storing the name here enters
        // __annotations__ among the body's own names before any code loads it.
        comp->scope_cur->scope_flags |= KT_SCOPE_FLAG_ANNOTATIONS;
        compile_store_id(comp, KT_QSTR___annotations__);
        compile_node(comp, annotation); // its names may be the enclosing function's variables
        return;
    }
    // The pushes follow the order a subscript store takes: value, container, key. For x: int that
    // is int, __annotations__, "x".
    compile_node(comp, annotation);
    compile_load_id(comp, KT_QSTR___annotations__);
    kt_emit_bc_load_const_str(comp->emit, name);
    kt_emit_bc_subscr(comp->emit, KT_EMIT_SUBSCR_STORE);
}

// Does nothing in the scope pass, as the flag is still being collected there. In later passes it
// must run ahead of the body's statements, since c_store_annotation loads the dictionary without
// checking that it exists.
void compile_setup_annotations(compiler_t *comp) {
    if (comp->pass != KT_PASS_SCOPE && (comp->scope_cur->scope_flags & KT_SCOPE_FLAG_ANNOTATIONS)) {
        kt_emit_bc_build(comp->emit, 0, KT_EMIT_BUILD_MAP);
        compile_store_id(comp, KT_QSTR___annotations__);
    }
}

// The second child tells the forms apart: null for a bare expression, otherwise an augmented
// assignment, a chain, an annotation or, if none of these, the value of a plain assignment. Each
// form leaves the stack at the depth it had before the statement.
void compile_expr_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t lhs = pns->nodes[0];
    kt_parse_node_t rhs = pns->nodes[1];
    if (KT_PARSE_NODE_IS_NULL(rhs)) {
        if (comp->is_repl && comp->scope_cur->kind == SCOPE_MODULE) {
            // The prompt shows the value of an expression statement.
            compile_load_id(comp, KT_QSTR___repl_print__);
            compile_node(comp, lhs);
            // The print function was loaded before the value, so one positional argument is called
            // on it. Its result is dropped like that of any expression statement.
            kt_emit_bc_call_function(emit, 1, 0, 0);
            kt_emit_bc_pop_top(emit);
        } else if ((KT_PARSE_NODE_IS_STRUCT(lhs) && !KT_PARSE_NODE_IS_STRUCT_KIND(lhs, KT_RULE_const_object)) ||
                   KT_PARSE_NODE_IS_ID(lhs)) {
            // An identifier is looked up, so that an undefined name raises NameError.
            compile_node(comp, lhs);
            // Constants get no code at all, so a string or number standing alone as a statement
            // costs nothing at run time.
            kt_emit_bc_pop_top(emit);
        }
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(rhs, KT_RULE_expr_stmt_augassign)) {
        kt_parse_node_struct_t *pns_aug = as_struct(rhs);
        // The target is visited twice around the right-hand side. For a.b += c: load a, copy it,
        // read b, evaluate c, apply the operator, then store into the a that is still on the
        // stack.
        c_assign(comp, lhs, ASSIGN_AUG_LOAD);
        compile_node(comp, pns_aug->nodes[1]);
        // The augmented-assignment tokens run in the order of the in-place operators.
        kt_token_kind_t tok = (kt_token_kind_t)KT_PARSE_NODE_LEAF_ARG(pns_aug->nodes[0]);
        // The offset from the first token is added to the first operator: |= has offset 0 and
        // gives KT_BINARY_OP_INPLACE_OR. Both enumerations have to keep the same order, or another
        // operator is emitted without any error.
        kt_emit_bc_binary_op(emit, (kt_binary_op_t)(KT_BINARY_OP_INPLACE_OR + (tok - KT_TOKEN_DEL_PIPE_EQUAL)));
        c_assign(comp, lhs, ASSIGN_AUG_STORE);
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(rhs, KT_RULE_expr_stmt_assign_list)) {
        // a = b = v: the value once, a copy for every target but the last, stored left to right.
        kt_parse_node_struct_t *pns_list = as_struct(rhs);
        // The first target is lhs and the list holds the other targets with the value at its end.
        // For a = b = v, n is 2: v is pushed and copied once, then a and b each consume one.
        size_t n = num_nodes(pns_list);
        compile_node(comp, pns_list->nodes[n - 1]);
        for (size_t i = 0; i + 1 < n; ++i) {
            kt_emit_bc_dup_top(emit);
        }
        c_assign(comp, lhs, ASSIGN_STORE);
        for (size_t i = 0; i + 1 < n; ++i) {
            c_assign(comp, pns_list->nodes[i], ASSIGN_STORE);
        }
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(rhs, KT_RULE_annassign)) {
        kt_parse_node_t value = as_struct(rhs)->nodes[1];
        if (!KT_PARSE_NODE_IS_NULL(value)) {
            compile_node(comp, value);
            // The value is stored before the annotation is dealt with, so in a module or class
            // body x: T = v evaluates v ahead of T.
            c_assign(comp, lhs, ASSIGN_STORE);
        } else if (KT_PARSE_NODE_IS_ID(lhs) && comp->pass == KT_PASS_SCOPE &&
                   scope_kind_is_function_like(comp->scope_cur->kind)) {
            // x: T alone declares x local.
            compile_store_id(comp, id_of(lhs));
        }
        // Only a plain name is recorded. For a target such as a.b: T the annotation is not
        // evaluated, and without a value the statement emits nothing.
        if (KT_PARSE_NODE_IS_ID(lhs) && !scope_kind_is_function_like(comp->scope_cur->kind)) {
            c_store_annotation(comp, id_of(lhs), as_struct(rhs)->nodes[0]);
        }
        return;
    }
    if (is_two_item_tuple(lhs) && is_two_item_tuple(rhs)) {
        // a, b = c, d builds no tuple.
        kt_parse_node_struct_t *l = as_struct(lhs), *r = as_struct(rhs);
        compile_node(comp, r->nodes[0]);
        compile_node(comp, r->nodes[1]);
        // Both values are on the stack before either store, so a, b = b, a swaps correctly. The
        // rotation brings the first value to the top, and the targets are then stored from left to
        // right.
        kt_emit_bc_rot_two(emit);
        c_assign(comp, l->nodes[0], ASSIGN_STORE);
        c_assign(comp, l->nodes[1], ASSIGN_STORE);
        return;
    }
    compile_node(comp, rhs);
    c_assign(comp, lhs, ASSIGN_STORE);
}

// ---- del -----------------------------------------------------------------------------------------------

static void c_del_stmt(compiler_t *comp, kt_parse_node_t pn);

// Deletes what stands inside parentheses or brackets, so del (a, b) acts like del a, b. An empty
// pair deletes nothing and emits no code.
static void c_del_items(compiler_t *comp, kt_parse_node_t pn_inner) {
    if (KT_PARSE_NODE_IS_NULL(pn_inner)) {
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_inner, KT_RULE_testlist_comp)) {
        kt_parse_node_struct_t *pns = as_struct(pn_inner);
        if (num_nodes(pns) == 2 && KT_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], KT_RULE_comp_for)) {
            compile_syntax_error(comp, pn_inner, KT_ERROR_TEXT("cannot delete comprehension"));
            return;
        }
        for (size_t i = 0; i < num_nodes(pns); ++i) {
            c_del_stmt(comp, pns->nodes[i]);
        }
        return;
    }
    c_del_stmt(comp, pn_inner);
}

// Parallels c_assign but takes no value from the stack. Everything up to the last trailer is
// evaluated normally and the last one becomes the delete, so del a.b[i] loads a.b, then i, and
// removes that item.
static void c_del_stmt(compiler_t *comp, kt_parse_node_t pn) {
    kt_cstack_check(); // the source's nesting is recursion here
    if (KT_PARSE_NODE_IS_ID(pn)) {
        compile_delete_id(comp, id_of(pn));
        return;
    }
    if (!KT_PARSE_NODE_IS_STRUCT(pn)) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot delete literal"));
        return;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_atom_expr_normal: {
            kt_parse_node_t *trailers;
            size_t n = kt_parse_node_extract_list(&pns->nodes[1], KT_RULE_atom_expr_trailers, &trailers);
            kt_parse_node_t last = trailers[n - 1];
            if (KT_PARSE_NODE_IS_STRUCT_KIND(last, KT_RULE_trailer_bracket)) {
                compile_atom_and_trailers(comp, pns->nodes[0], trailers, n - 1);
                compile_subscript_index(comp, as_struct(last)->nodes[0]);
                kt_emit_bc_subscr(comp->emit, KT_EMIT_SUBSCR_DELETE);
            } else if (KT_PARSE_NODE_IS_STRUCT_KIND(last, KT_RULE_trailer_period)) {
                compile_atom_and_trailers(comp, pns->nodes[0], trailers, n - 1);
                kt_emit_bc_attr(comp->emit, id_of(as_struct(last)->nodes[0]), KT_EMIT_ATTR_DELETE);
            } else {
                compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot delete function call"));
            }
            return;
        }
        case KT_RULE_atom_paren:
        case KT_RULE_atom_bracket:
            c_del_items(comp, pns->nodes[0]);
            return;
        case KT_RULE_exprlist:
            // Targets are deleted from left to right, each with its own instruction, so if one
            // fails at run time those before it are already gone.
            for (size_t i = 0; i < num_nodes(pns); ++i) {
                c_del_stmt(comp, pns->nodes[i]);
            }
            return;
        default:
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot delete expression"));
            return;
    }
}

void compile_del_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) { c_del_stmt(comp, pns->nodes[0]); }

// ---- Flow ------------------------------------------------------------------------------------------------

static void compile_unwind_to(compiler_t *comp, uint16_t label) {
    // The nesting limit keeps the count within the jump's 7 bits.
    kt_emit_bc_unwind_jump(comp->emit, label, comp->cur_except_level - comp->break_continue_except_level);
}

// Hands the condition back after reporting the error, so callers can use it directly as a guard.
static bool in_except_star(compiler_t *comp, kt_parse_node_struct_t *pns, bool leaves) {
    if (leaves) {
        compile_syntax_error(comp, (kt_parse_node_t)pns,
                             KT_ERROR_TEXT("'break', 'continue' and 'return' cannot appear in an except* block"));
    }
    return leaves;
}

void compile_break_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    // The special label stands in for a loop label directly inside an except* block. A loop
    // written within that block installs its own labels through start_loop, so a break belonging
    // to that inner loop is accepted.
    if (in_except_star(comp, pns, comp->break_label == KT_LABEL_EXCEPT_STAR)) {
        return;
    }
    if (comp->break_label == KT_LABEL_NONE) {
        compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("'break' outside loop"));
        return;
    }
    compile_unwind_to(comp, comp->break_label);
}

void compile_continue_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    if (in_except_star(comp, pns, comp->continue_label == KT_LABEL_EXCEPT_STAR)) {
        return;
    }
    if (comp->continue_label == KT_LABEL_NONE) {
        compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("'continue' not properly in loop"));
        return;
    }
    compile_unwind_to(comp, comp->continue_label);
}

void compile_return_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    // Tested by depth and not by label, because a return leaves the except* block even from inside
    // a loop nested in it.
    if (in_except_star(comp, pns, comp->except_star_depth > 0)) {
        return;
    }
    if (!scope_kind_is_function_like(comp->scope_cur->kind)) {
        compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("'return' outside function"));
        return;
    }
    if (KT_PARSE_NODE_IS_NULL(pns->nodes[0])) {
        // A bare return still needs a value on the stack for the return instruction, and None is
        // that value.
        kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
    } else {
        // The first pass found every yield of the scope: a return value before one counts too.
        if (comp->scope_cur->scope_flags & KT_SCOPE_FLAG_ASYNC_GENERATOR) {
            compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("'return' with value in async generator"));
            return;
        }
        compile_node(comp, pns->nodes[0]);
    }
    kt_emit_bc_return_value(comp->emit);
}

void compile_yield_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    // A yield expression leaves the value sent into the generator on the stack; as a statement
    // nobody uses it.
    kt_emit_bc_pop_top(comp->emit);
}

// The count tells the instruction how many operands lie on the stack: 0 to raise the active
// exception again, 1 for raise E, and 2 for raise E from C, with E pushed first.
void compile_raise_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t arg = pns->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(arg)) {
        kt_emit_bc_raise_varargs(comp->emit, 0);
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_raise_stmt_arg)) {
        compile_node(comp, as_struct(arg)->nodes[0]);
        compile_node(comp, as_struct(arg)->nodes[1]);
        kt_emit_bc_raise_varargs(comp->emit, 2);
    } else {
        compile_node(comp, arg);
        kt_emit_bc_raise_varargs(comp->emit, 1);
    }
}

void compile_assert_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    // With optimisation on, the condition and message are not compiled in any pass. Their side
    // effects disappear, and names that occur only in them are not recorded in the scope.
    if (KT_STATE_VM(kt_optimise_value) != 0) {
        return;
    }
    emit_t *emit = comp->emit;
    size_t l_end = comp_next_label(comp);
    // Jumps past the raise when the condition holds, so a passing assertion never evaluates its
    // message.
    c_if_cond(comp, pns->nodes[0], true, l_end);
    // Loaded as a global whatever the scope holds, so a local variable called AssertionError does
    // not change what is raised.
    kt_emit_bc_load_global(emit, KT_QSTR_AssertionError, KT_EMIT_IDOP_GLOBAL_GLOBAL);
    if (!KT_PARSE_NODE_IS_NULL(pns->nodes[1])) {
        compile_node(comp, pns->nodes[1]);
        kt_emit_bc_call_function(emit, 1, 0, 0);
    }
    // With a message the operand is an instance made by the call above; without one it is the
    // class itself.
    kt_emit_bc_raise_varargs(emit, 1);
    kt_emit_bc_label_assign(emit, l_end);
}

// ---- Conditions -------------------------------------------------------------------------------------------

// Whether pn yields in the function that holds it, not in one nested inside.
static bool yields_within(kt_parse_node_t pn) {
    if (!KT_PARSE_NODE_IS_STRUCT(pn)) {
        return false;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_yield_expr:
            return true;
        case KT_RULE_funcdef:
        case KT_RULE_lambdef:
        case KT_RULE_lambdef_nocond:
        case KT_RULE_classdef:
            return false;
        default:
            break;
    }
    kt_cstack_check(); // the source's nesting is recursion here
    for (size_t i = 0; i < num_nodes(pns); ++i) {
        if (yields_within(pns->nodes[i])) {
            return true;
        }
    }
    return false;
}

// A branch that is never taken is not compiled, but a yield in it still makes its function a
// generator, as the source says (if False: yield).
static void note_dropped_branch(compiler_t *comp, kt_parse_node_t body) {
    // The flag matters in the scope pass because later passes read the finished flags. Outside a
    // function-like scope a dropped yield is ignored.
    if (comp->pass == KT_PASS_SCOPE && scope_kind_is_function_like(comp->scope_cur->kind) && yields_within(body)) {
        comp->scope_cur->scope_flags |= KT_SCOPE_FLAG_GENERATOR;
    }
}

// Emits code that jumps to label when the truth of pn equals jump_if and otherwise falls through,
// leaving nothing on the stack. Conditions made of and, or and not become chains of jumps, without
// building an intermediate boolean. A constant condition becomes a plain jump or no code.
void c_if_cond(compiler_t *comp, kt_parse_node_t pn, bool jump_if, size_t label) {
    kt_cstack_check(); // the source's nesting is recursion here
    emit_t *emit = comp->emit;
    if (kt_parse_node_is_const_false(pn)) {
        if (!jump_if) {
            kt_emit_bc_jump(emit, label);
        }
        return;
    }
    if (kt_parse_node_is_const_true(pn)) {
        if (jump_if) {
            kt_emit_bc_jump(emit, label);
        }
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT(pn)) {
        kt_parse_node_struct_t *pns = as_struct(pn);
        unsigned rule = KT_PARSE_NODE_STRUCT_KIND(pns);
        size_t n = num_nodes(pns);
        if (rule == KT_RULE_or_test || rule == KT_RULE_and_test) {
            // or jumps as soon as one operand is true; and as soon as one is false.
            bool is_or = rule == KT_RULE_or_test;
            // Here any operand may decide the jump on its own. In "if a and b" the caller passes
            // jump_if = false: a false a jumps to the label, and so does a false b.
            if (jump_if == is_or) {
                for (size_t i = 0; i < n; ++i) {
                    c_if_cond(comp, pns->nodes[i], jump_if, label);
                }
            } else {
                // In the other pairing an early operand can only rule the jump out. For "if a or
                // b" with jump_if = false, a true a skips to l_skip, just past the test, and the
                // last operand alone can jump to the label.
                size_t l_skip = comp_next_label(comp);
                for (size_t i = 0; i + 1 < n; ++i) {
                    c_if_cond(comp, pns->nodes[i], !jump_if, l_skip);
                }
                c_if_cond(comp, pns->nodes[n - 1], jump_if, label);
                kt_emit_bc_label_assign(emit, l_skip);
            }
            return;
        }
        if (rule == KT_RULE_not_test_2) {
            // Negation costs no instruction: the wanted outcome is inverted and the operand is
            // tested directly.
            c_if_cond(comp, pns->nodes[0], !jump_if, label);
            return;
        }
    }
    compile_node(comp, pn);
    kt_emit_bc_pop_jump_if(emit, jump_if, label);
}

// ---- if, while, for -----------------------------------------------------------------------------------------

void compile_if_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    size_t l_done = comp_next_label(comp);
    // if_stmt: condition, body, elif list, else. Branches in order as (condition, body) pairs.
    kt_parse_node_t *elifs;
    size_t n_elif = kt_parse_node_extract_list(&pns->nodes[2], KT_RULE_if_stmt_elif_list, &elifs);
    kt_parse_node_t pn_else = pns->nodes[3];
    for (size_t b = 0; b <= n_elif; ++b) {
        kt_parse_node_t cond = b == 0 ? pns->nodes[0] : as_struct(elifs[b - 1])->nodes[0];
        kt_parse_node_t body = b == 0 ? pns->nodes[1] : as_struct(elifs[b - 1])->nodes[1];
        // The last branch of a chain without an else has nothing after it to jump over, so its
        // jump to l_done is left out.
        bool is_last = b == n_elif && KT_PARSE_NODE_IS_NULL(pn_else);
        if (kt_parse_node_is_const_false(cond)) {
            note_dropped_branch(comp, body);
            continue; // never taken
        }
        if (kt_parse_node_is_const_true(cond)) {
            compile_node(comp, body); // always taken: the rest of the chain is unreachable
            // The remaining bodies are not compiled, but a yield in one of them still has to mark
            // the function. The remaining conditions are skipped along with them.
            for (size_t rest = b + 1; rest <= n_elif; ++rest) {
                note_dropped_branch(comp, as_struct(elifs[rest - 1])->nodes[1]);
            }
            note_dropped_branch(comp, pn_else);
            kt_emit_bc_label_assign(emit, l_done);
            return;
        }
        size_t l_fail = comp_next_label(comp);
        // A false condition goes to l_fail, which is placed after the body, where the next elif or
        // the else begins.
        c_if_cond(comp, cond, false, l_fail);
        compile_node(comp, body);
        if (!is_last) {
            kt_emit_bc_jump(emit, l_done);
        }
        kt_emit_bc_label_assign(emit, l_fail);
    }
    compile_node(comp, pn_else);
    kt_emit_bc_label_assign(emit, l_done);
}

// What a loop has to put back when it ends, so that break and continue after an inner loop refer
// to the outer one again.
struct loop_labels_t {
    uint16_t break_label, continue_label, except_level;
};

// Must be paired with end_loop, which takes the returned values. The except level is recorded at
// this point, so blocks opened before the loop are not unwound by a break, and those opened inside
// it are.
static loop_labels_t start_loop(compiler_t *comp, size_t break_label, size_t continue_label) {
    loop_labels_t saved = {comp->break_label, comp->continue_label, comp->break_continue_except_level};
    comp->break_label = (uint16_t)break_label;
    comp->continue_label = (uint16_t)continue_label;
    comp->break_continue_except_level = comp->cur_except_level;
    return saved;
}

static void end_loop(compiler_t *comp, loop_labels_t saved) {
    comp->break_label = saved.break_label;
    comp->continue_label = saved.continue_label;
    comp->break_continue_except_level = saved.except_level;
}

// The test is placed after the body, so each round after the first executes one conditional jump
// and no extra unconditional one. The first round enters by jumping down to the test.
void compile_while_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t cond = pns->nodes[0];
    if (kt_parse_node_is_const_false(cond)) {
        note_dropped_branch(comp, pns->nodes[1]);
        compile_node(comp, pns->nodes[2]); // only the else part runs
        return;
    }
    size_t l_break = comp_next_label(comp);
    size_t l_continue = comp_next_label(comp);
    size_t l_top = comp_next_label(comp);
    loop_labels_t saved = start_loop(comp, l_break, l_continue);
    if (!kt_parse_node_is_const_true(cond)) {
        kt_emit_bc_jump(emit, l_continue); // the test sits at the bottom
    }
    kt_emit_bc_label_assign(emit, l_top);
    compile_node(comp, pns->nodes[1]);
    kt_emit_bc_label_assign(emit, l_continue);
    // For a constant true condition this emits an unconditional jump back. continue lands just
    // before it and so re-evaluates the condition.
    c_if_cond(comp, cond, true, l_top);
    // The labels are restored before the else part is compiled: a break written in the else
    // belongs to the enclosing loop. l_break comes after the else, so a break in the body skips
    // it.
    end_loop(comp, saved);
    compile_node(comp, pns->nodes[2]);
    kt_emit_bc_label_assign(emit, l_break);
}

// After a loop that keeps n_slots on the stack: normal exit pops them and runs the else part;
// break arrives at l_break with the slots still there and pops them itself.
static void finish_loop_with_slots(compiler_t *comp, size_t n_slots, kt_parse_node_t pn_else, size_t l_break) {
    emit_t *emit = comp->emit;
    size_t l_end = KT_LABEL_NONE;
    if (!KT_PARSE_NODE_IS_NULL(pn_else)) {
        for (size_t i = 0; i < n_slots; ++i) {
            kt_emit_bc_pop_top(emit);
        }
        compile_node(comp, pn_else);
        l_end = comp_next_label(comp);
        kt_emit_bc_jump(emit, l_end);
        // The pops above lowered the tracked size, but a break did not pass through them. With two
        // slots, the size is raised by 2 here and the pops after l_break bring it back level.
        kt_emit_bc_adjust_stack_size(emit, (int)n_slots); // break arrives with the slots in place
    }
    kt_emit_bc_label_assign(emit, l_break);
    for (size_t i = 0; i < n_slots; ++i) {
        kt_emit_bc_pop_top(emit);
    }
    if (l_end != KT_LABEL_NONE) {
        kt_emit_bc_label_assign(emit, l_end);
    }
}

// for name in range(...) with a literal non-zero step (or none): a counter on the stack.
static bool is_range_loop(kt_parse_node_t pn_var, kt_parse_node_t pn_iter, kt_parse_node_t **args, size_t *n_args) {
    if (!KT_PARSE_NODE_IS_ID(pn_var) || !KT_PARSE_NODE_IS_STRUCT_KIND(pn_iter, KT_RULE_atom_expr_normal)) {
        return false;
    }
    kt_parse_node_struct_t *pns = as_struct(pn_iter);
    if (pns->nodes[0] != kt_parse_node_new_leaf(KT_PARSE_NODE_ID, KT_QSTR_range) ||
        !KT_PARSE_NODE_IS_STRUCT_KIND(pns->nodes[1], KT_RULE_trailer_paren)) {
        return false;
    }
    kt_parse_node_t *list;
    size_t n = kt_parse_node_extract_list(&as_struct(pns->nodes[1])->nodes[0], KT_RULE_arglist, &list);
    // range with no argument or with more than three is left to the ordinary call, which reports
    // the error at run time.
    if (n < 1 || n > 3) {
        return false;
    }
    // Starred and keyword arguments hide how many values there are or which is which, so they
    // cannot be matched to start, end and step.
    for (size_t i = 0; i < n; ++i) {
        if (KT_PARSE_NODE_IS_STRUCT_KIND(list[i], KT_RULE_arglist_star) ||
            KT_PARSE_NODE_IS_STRUCT_KIND(list[i], KT_RULE_arglist_dbl_star) ||
            KT_PARSE_NODE_IS_STRUCT_KIND(list[i], KT_RULE_argument)) {
            return false;
        }
    }
    // The sign of the step picks the comparison at compile time, so it must be a known number.
    // Zero has no direction and goes to the ordinary call.
    if (n == 3 && (!KT_PARSE_NODE_IS_SMALL_INT(list[2]) || KT_PARSE_NODE_SMALL_INT_VALUE(list[2]) == 0)) {
        return false;
    }
    *args = list;
    *n_args = n;
    return true;
}

// Keeps a counter on the stack in place of an iterator. For range(2, 10, 3) the counter is 2, 5, 8
// and then 11, where 11 < 10 fails and the loop ends. The variable last received 8, as it is set
// only at the top of a round.
static void compile_for_range(compiler_t *comp, kt_parse_node_struct_t *pns, kt_parse_node_t *args, size_t n_args) {
    emit_t *emit = comp->emit;
    kt_parse_node_t pn_start = n_args == 1 ? kt_parse_node_new_leaf(KT_PARSE_NODE_SMALL_INT, 0) : args[0];
    kt_parse_node_t pn_end = n_args == 1 ? args[0] : args[1];
    kt_int_t step = n_args == 3 ? KT_PARSE_NODE_SMALL_INT_VALUE(args[2]) : 1;
    bool end_is_literal = KT_PARSE_NODE_IS_SMALL_INT(pn_end);
    size_t n_slots = end_is_literal ? 1 : 2;

    // The stack holds [end,] counter. start is evaluated before end, as written.
    if (end_is_literal) {
        compile_node(comp, pn_start);
    } else if (KT_PARSE_NODE_IS_SMALL_INT(pn_start)) {
        // A literal start has no side effects, so pushing it after the end cannot be noticed and
        // saves the rotation needed below.
        compile_node(comp, pn_end);
        compile_node(comp, pn_start);
    } else {
        compile_node(comp, pn_start);
        compile_node(comp, pn_end);
        kt_emit_bc_rot_two(emit);
    }

    size_t l_top = comp_next_label(comp);
    size_t l_continue = comp_next_label(comp);
    size_t l_test = comp_next_label(comp);
    size_t l_break = comp_next_label(comp);
    loop_labels_t saved = start_loop(comp, l_break, l_continue);
    // The test comes first, so an empty range such as range(5, 5) neither runs the body nor
    // assigns the variable.
    kt_emit_bc_jump(emit, l_test);
    kt_emit_bc_label_assign(emit, l_top);
    // The variable gets a copy. Assigning to it in the body therefore does not disturb the
    // counter, just as with a real range.
    kt_emit_bc_dup_top(emit);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
    compile_node(comp, pns->nodes[2]);
    kt_emit_bc_label_assign(emit, l_continue);
    // continue lands on this step and not on the test; otherwise the counter would stand still.
    kt_emit_bc_load_const_small_int(emit, step);
    kt_emit_bc_binary_op(emit, KT_BINARY_OP_INPLACE_ADD);
    kt_emit_bc_label_assign(emit, l_test);
    if (end_is_literal) {
        // Comparing consumes its operands, so the counter is copied first. A literal end is pushed
        // afresh each round, which saves keeping it in a slot.
        kt_emit_bc_dup_top(emit);
        compile_node(comp, pn_end);
    } else {
        // From end, counter the copy gives end, counter, end, counter, and the rotation puts the
        // upper pair in the order counter, end. The comparison then reads counter < end, or
        // counter > end for a negative step.
        kt_emit_bc_dup_top_two(emit);
        kt_emit_bc_rot_two(emit);
    }
    kt_emit_bc_binary_op(emit, step > 0 ? KT_BINARY_OP_LESS : KT_BINARY_OP_MORE);
    kt_emit_bc_pop_jump_if(emit, true, l_top);
    end_loop(comp, saved);
    finish_loop_with_slots(comp, n_slots, pns->nodes[3], l_break);
}

// The general form evaluates the iterable once and keeps the iterator on the stack. continue
// returns to the fetch at the top. An exhausted iterator leaves through l_exhausted to run the
// else part, while break goes to l_break beyond it.
void compile_for_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *range_args;
    size_t n_range_args;
    if (is_range_loop(pns->nodes[0], pns->nodes[1], &range_args, &n_range_args)) {
        compile_for_range(comp, pns, range_args, n_range_args);
        return;
    }
    size_t l_continue = comp_next_label(comp);
    size_t l_break = comp_next_label(comp);
    size_t l_exhausted = comp_next_label(comp);
    compile_node(comp, pns->nodes[1]);
    kt_emit_bc_get_iter(emit, true);
    // break must also drop the four iterator slots.
    loop_labels_t saved = start_loop(comp, l_break | KT_LABEL_FOR_FLAG, l_continue);
    kt_emit_bc_label_assign(emit, l_continue);
    kt_emit_bc_for_iter(emit, l_exhausted);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
    compile_node(comp, pns->nodes[2]);
    kt_emit_bc_jump(emit, l_continue);
    kt_emit_bc_label_assign(emit, l_exhausted);
    kt_emit_bc_for_iter_end(emit);
    end_loop(comp, saved);
    compile_node(comp, pns->nodes[3]);
    kt_emit_bc_label_assign(emit, l_break);
}

// ---- try ------------------------------------------------------------------------------------------------------

// The finally body of a block whose protected part has just been compiled.
static void compile_finally_body(compiler_t *comp, size_t l_finally, kt_parse_node_t pn_finally) {
    emit_t *emit = comp->emit;
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE); // entered by falling through: None on top
    kt_emit_bc_label_assign(emit, l_finally);
    // Entered by an unwinding jump or a return, the body finds two items in place of the None.
    kt_emit_bc_adjust_stack_size(emit, 1);
    compile_node(comp, pn_finally);
    kt_emit_bc_end_finally(emit);
    // Takes back the extra slot reserved above, which only some of the ways in fill.
    kt_emit_bc_adjust_stack_size(emit, -1);
}

// except E as name: the name is cleared and deleted when the clause ends, however it ends.
static void compile_except_as_body(compiler_t *comp, qstr name, kt_parse_node_t pn_body) {
    emit_t *emit = comp->emit;
    size_t l_finally = comp_next_label(comp);
    // The body runs in its own finally block, so a break, a return or a new exception inside it
    // also passes through the cleanup below.
    compile_increase_except_level(comp, l_finally, KT_EMIT_SETUP_BLOCK_FINALLY);
    compile_node(comp, pn_body);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_label_assign(emit, l_finally);
    kt_emit_bc_adjust_stack_size(emit, 1);
    // None is stored before the delete, so the delete finds a bound name even if the body already
    // deleted it.
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    compile_store_id(comp, name);
    compile_delete_id(comp, name);
    kt_emit_bc_end_finally(emit);
    kt_emit_bc_adjust_stack_size(emit, -1);
    compile_decrease_except_level(comp);
}

// Lays out the protected body, then the handlers, then the else part. A body that ends normally
// jumps over the handlers to l_else. The else lies outside the protected block, so an exception
// raised in it is not caught by the clauses beside it.
static void compile_try_except(compiler_t *comp, kt_parse_node_t pn_body, kt_parse_node_t *handlers, size_t n,
                               kt_parse_node_t pn_else) {
    bool star = compile_handlers_are_star(comp, handlers, n);
    emit_t *emit = comp->emit;
    size_t l_handler = comp_next_label(comp);
    size_t l_else = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);
    compile_increase_except_level(comp, l_handler, KT_EMIT_SETUP_BLOCK_EXCEPT);
    compile_node(comp, pn_body);
    kt_emit_bc_pop_except_jump(emit, l_else, false);

    kt_emit_bc_label_assign(emit, l_handler);
    kt_emit_bc_start_except_handler(emit);
    // Plain clauses are tried in source order, each falling to l_next when its type does not
    // match. For an except* statement this loop does not run and compile_except_star_clauses does
    // the work.
    for (size_t i = 0; i < n && !star; ++i) {
        kt_parse_node_struct_t *pns_except = as_struct(handlers[i]);
        kt_emit_bc_set_source_line(emit, pns_except->source_line);
        kt_parse_node_t pn_type = pns_except->nodes[1];
        qstr as_name = KT_QSTRnull;
        if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_type, KT_RULE_try_stmt_as_name)) {
            as_name = id_of(as_struct(pn_type)->nodes[1]);
            pn_type = as_struct(pn_type)->nodes[0];
        }
        size_t l_next = comp_next_label(comp);
        if (KT_PARSE_NODE_IS_NULL(pn_type)) {
            if (i + 1 < n) {
                compile_syntax_error(comp, handlers[i], KT_ERROR_TEXT("default 'except' must be last"));
                return;
            }
        } else {
            // The match consumes its operands, so it works on a copy. The exception itself stays
            // for binding, for dropping or for the next clause.
            kt_emit_bc_dup_top(emit);
            compile_node(comp, pn_type);
            kt_emit_bc_binary_op(emit, KT_BINARY_OP_EXCEPTION_MATCH);
            kt_emit_bc_pop_jump_if(emit, false, l_next);
        }
        if (as_name != KT_QSTRnull) {
            // The store takes the exception off the stack. The unnamed form pops it instead, so
            // both enter the body at the same depth.
            compile_store_id(comp, as_name);
            compile_except_as_body(comp, as_name, pns_except->nodes[2]);
        } else {
            kt_emit_bc_pop_top(emit);
            compile_node(comp, pns_except->nodes[2]);
        }
        kt_emit_bc_pop_except_jump(emit, l_end, true); // a handled exception skips the else part
        kt_emit_bc_label_assign(emit, l_next);
        // The matching path has consumed the exception, while the path arriving at l_next still
        // has it; the tracked size has to follow the latter.
        kt_emit_bc_adjust_stack_size(emit, 1); // the exception, for the next clause
    }
    if (star) {
        compile_except_star_clauses(comp, handlers, n, l_end);
    } else {
        // No clause matched: the end of the handler raises the exception again.
        compile_decrease_except_level(comp);
        kt_emit_bc_end_finally(emit);
    }
    kt_emit_bc_end_except_handler(emit);
    kt_emit_bc_label_assign(emit, l_else);
    compile_node(comp, pn_else);
    kt_emit_bc_label_assign(emit, l_end);
}

// A try with both except and finally is compiled as a try/except nested in a finally block. The
// finally body therefore also runs for exceptions raised in a handler or in the else part.
static void compile_try_finally(compiler_t *comp, kt_parse_node_t pn_body, kt_parse_node_t *handlers, size_t n,
                                kt_parse_node_t pn_else, kt_parse_node_t pn_finally) {
    size_t l_finally = comp_next_label(comp);
    compile_increase_except_level(comp, l_finally, KT_EMIT_SETUP_BLOCK_FINALLY);
    if (n == 0) {
        compile_node(comp, pn_body);
    } else {
        compile_try_except(comp, pn_body, handlers, n, pn_else);
    }
    // The entry stays on the handler stack while the finally body runs (a break or continue
    // there must leave it), so the level drops only after its end.
    compile_finally_body(comp, l_finally, pn_finally);
    compile_decrease_except_level(comp);
}

// Sorts out three shapes of the tree: a finally alone, handlers followed by else or finally, and
// handlers alone. It then picks the nesting, passing n = 0 where there are no handlers.
void compile_try_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t pn_body = pns->nodes[0];
    kt_parse_node_t pn_rest = pns->nodes[1];
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_rest, KT_RULE_try_stmt_finally)) {
        compile_try_finally(comp, pn_body, nullptr, 0, KT_PARSE_NODE_NULL, as_struct(pn_rest)->nodes[0]);
        return;
    }
    kt_parse_node_t pn_handlers = pn_rest, pn_else = KT_PARSE_NODE_NULL, pn_finally = KT_PARSE_NODE_NULL;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_rest, KT_RULE_try_stmt_except_and_more)) {
        kt_parse_node_struct_t *pns_more = as_struct(pn_rest);
        pn_handlers = pns_more->nodes[0];
        pn_else = pns_more->nodes[1];
        if (!KT_PARSE_NODE_IS_NULL(pns_more->nodes[2])) {
            pn_finally = as_struct(pns_more->nodes[2])->nodes[0];
        }
    }
    kt_parse_node_t *handlers;
    size_t n = kt_parse_node_extract_list(&pn_handlers, KT_RULE_try_stmt_except_list, &handlers);
    if (KT_PARSE_NODE_IS_NULL(pn_finally)) {
        compile_try_except(comp, pn_body, handlers, n, pn_else);
    } else {
        compile_try_finally(comp, pn_body, handlers, n, pn_else, pn_finally);
    }
}

// ---- with --------------------------------------------------------------------------------------------------------

// One item of a with statement, then (recursively) the rest and the body inside it.
static void compile_with_items(compiler_t *comp, kt_parse_node_t *items, size_t n, kt_parse_node_t pn_body) {
    kt_cstack_check(); // the source's nesting is recursion here
    // Once an error is recorded there is no point in opening further blocks.
    if (comp->compile_error != KT_OBJ_NULL) {
        return;
    }
    emit_t *emit = comp->emit;
    if (n == 0) {
        compile_node(comp, pn_body);
        return;
    }
    size_t l_end = comp_next_label(comp);
    kt_parse_node_t pn_item = items[0];
    bool has_target = KT_PARSE_NODE_IS_STRUCT_KIND(pn_item, KT_RULE_with_item);
    compile_node(comp, has_target ? as_struct(pn_item)->nodes[0] : pn_item);
    // The block is opened before the target is assigned, so an error in that assignment is already
    // seen by the manager's exit. The entered value is on top of the stack here and is either
    // stored or popped.
    compile_increase_except_level(comp, l_end, KT_EMIT_SETUP_BLOCK_WITH);
    if (has_target) {
        c_assign(comp, as_struct(pn_item)->nodes[1], ASSIGN_STORE);
    } else {
        kt_emit_bc_pop_top(emit);
    }
    compile_with_items(comp, items + 1, n - 1, pn_body);
    kt_emit_bc_with_cleanup(emit, l_end);
    compile_decrease_except_level(comp);
    kt_emit_bc_end_finally(emit);
}

void compile_with_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t *items;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_with_stmt_list, &items);
    compile_with_items(comp, items, n, pns->nodes[1]);
}

// ---- import ----------------------------------------------------------------------------------------------------------

// The dotted name as one interned name ("a.b.c").
static qstr dotted_name_qstr(kt_parse_node_t pn) {
    if (KT_PARSE_NODE_IS_ID(pn)) {
        return id_of(pn);
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    vstr_t v;
    vstr_init(&v, 32);
    for (size_t i = 0; i < num_nodes(pns); ++i) {
        if (i > 0) {
            vstr_add_byte(&v, '.');
        }
        size_t len;
        const char *text = qstr_data(id_of(pns->nodes[i]), &len);
        vstr_add_strn(&v, text, len);
    }
    qstr q = qstr_from_strn(v.buf, v.len);
    vstr_clear(&v);
    return q;
}

static void compile_dotted_as_name(compiler_t *comp, kt_parse_node_t pn) {
    emit_t *emit = comp->emit;
    kt_parse_node_t pn_name = pn;
    qstr as_name = KT_QSTRnull;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_dotted_as_name)) {
        pn_name = as_struct(pn)->nodes[0];
        as_name = id_of(as_struct(pn)->nodes[1]);
    }
    // The import instruction takes two operands below its name argument, pushed in this order: the
    // relative level, then the from-list.
    kt_emit_bc_load_const_small_int(emit, 0); // level
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE); // no from-list
    kt_emit_bc_import(emit, dotted_name_qstr(pn_name), KT_EMIT_IMPORT_NAME);
    if (as_name == KT_QSTRnull) {
        // import a.b.c binds the top package a.
        qstr top = KT_PARSE_NODE_IS_ID(pn_name) ? id_of(pn_name) : id_of(as_struct(pn_name)->nodes[0]);
        compile_store_id(comp, top);
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT(pn_name)) {
        kt_parse_node_struct_t *pns = as_struct(pn_name);
        // The import without a from-list yields the top package, so the rest of the path is walked
        // by attribute. import a.b.c as m loads .b and .c from a and binds the result to m.
        for (size_t i = 1; i < num_nodes(pns); ++i) {
            kt_emit_bc_attr(emit, id_of(pns->nodes[i]), KT_EMIT_ATTR_LOAD);
        }
    }
    compile_store_id(comp, as_name);
}

void compile_import_name(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t *names;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_dotted_as_names, &names);
    for (size_t i = 0; i < n; ++i) {
        compile_dotted_as_name(comp, names[i]);
    }
}

static size_t import_level_of(kt_parse_node_t pn) {
    kt_parse_node_t *dots;
    size_t n = kt_parse_node_extract_list(&pn, KT_RULE_one_or_more_period_or_ellipsis, &dots);
    size_t level = 0;
    for (size_t i = 0; i < n; ++i) {
        // The tokenizer reads three dots in a row as one ellipsis token. Four dots arrive as an
        // ellipsis and a period, giving level 3 + 1 = 4.
        level += KT_PARSE_NODE_IS_TOKEN_KIND(dots[i], KT_TOKEN_ELLIPSIS) ? 3 : 1;
    }
    return level;
}

// Pushes the level and the from-list, imports the module once, then fetches and binds the names
// from it. The module part is a plain name, dots followed by a name, or dots alone, in which case
// module keeps its initial value.
void compile_import_from(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t pn_module = pns->nodes[0];
    size_t level = 0;
    qstr module = KT_QSTR_;
    if (KT_PARSE_NODE_IS_ID(pn_module) || KT_PARSE_NODE_IS_STRUCT_KIND(pn_module, KT_RULE_dotted_name)) {
        module = dotted_name_qstr(pn_module);
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_module, KT_RULE_import_from_2b)) {
        level = import_level_of(as_struct(pn_module)->nodes[0]);
        module = dotted_name_qstr(as_struct(pn_module)->nodes[1]);
    } else {
        level = import_level_of(pn_module);
    }
    kt_parse_node_t pn_names = pns->nodes[1];
    kt_emit_bc_load_const_small_int(emit, (kt_int_t)level);
    if (KT_PARSE_NODE_IS_TOKEN_KIND(pn_names, KT_TOKEN_OP_STAR)) {
        if (comp->scope_cur->kind != SCOPE_MODULE) {
            compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("import * only allowed at module level"));
            return;
        }
        kt_obj_t star = kt_obj_new_qstr(KT_QSTR__star_);
        kt_emit_bc_load_const_obj(emit, kt_obj_new_tuple(1, &star));
        kt_emit_bc_import(emit, module, KT_EMIT_IMPORT_NAME);
        // The star import uses up the module on the stack, so unlike the path below it is not
        // followed by a pop.
        kt_emit_bc_import(emit, KT_QSTR__star_, KT_EMIT_IMPORT_STAR);
        return;
    }
    kt_parse_node_t *names;
    size_t n = kt_parse_node_extract_list(&pn_names, KT_RULE_import_as_names, &names);
    kt_obj_t from_list = kt_obj_new_tuple(n, nullptr);
    kt_obj_t *items;
    size_t len;
    // Fetches the new tuple's own storage so that it can be filled in place; this has to be
    // finished before the tuple is handed to the emitter as a constant.
    kt_obj_tuple_get(from_list, &len, &items);
    for (size_t i = 0; i < n; ++i) {
        items[i] = kt_obj_new_qstr(id_of(as_struct(names[i])->nodes[0]));
    }
    kt_emit_bc_load_const_obj(emit, from_list);
    kt_emit_bc_import(emit, module, KT_EMIT_IMPORT_NAME);
    for (size_t i = 0; i < n; ++i) {
        kt_parse_node_struct_t *pns_name = as_struct(names[i]);
        qstr name = id_of(pns_name->nodes[0]);
        // Leaves the module on the stack and pushes the attribute above it, which the store
        // consumes. The module thus serves the whole list and is dropped once at the end.
        kt_emit_bc_import(emit, name, KT_EMIT_IMPORT_FROM);
        compile_store_id(comp, KT_PARSE_NODE_IS_NULL(pns_name->nodes[1]) ? name : id_of(pns_name->nodes[1]));
    }
    kt_emit_bc_pop_top(emit);
}

// ---- global and nonlocal ------------------------------------------------------------------------------------------------

void compile_global_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    // The declaration only affects how names are classified, which is settled in the scope pass;
    // there is no code to emit later.
    if (comp->pass != KT_PASS_SCOPE) {
        return;
    }
    kt_parse_node_t *names;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_name_list, &names);
    for (size_t i = 0; i < n; ++i) {
        qstr qst = id_of(names[i]);
        id_info_t *id = scope_find(comp->scope_cur, qst);
        // A name already known in this scope was used or assigned before the declaration. One that
        // is already explicitly global is accepted, so repeating the statement is allowed.
        if (id != nullptr && id->kind != ID_INFO_KIND_GLOBAL_EXPLICIT) {
            compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("name used prior to global declaration"));
            return;
        }
        id = scope_find_or_add_id(comp->scope_cur, qst, ID_INFO_KIND_GLOBAL_EXPLICIT);
        id->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
        // The name's entry at module level, when there is one, is marked as well, so that both
        // scopes treat it in the same way.
        id_info_t *module_id = scope_find_global(comp->scope_cur, qst);
        if (module_id != nullptr) {
            module_id->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
        }
    }
}

void compile_nonlocal_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    if (comp->pass != KT_PASS_SCOPE) {
        return;
    }
    if (comp->scope_cur->kind == SCOPE_MODULE) {
        compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("nonlocal declaration not allowed at module level"));
        return;
    }
    kt_parse_node_t *names;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_name_list, &names);
    for (size_t i = 0; i < n; ++i) {
        qstr qst = id_of(names[i]);
        id_info_t *id = scope_find(comp->scope_cur, qst);
        // A name already resolved to an enclosing function is accepted, which covers a repeated
        // nonlocal and a name merely read earlier; any other earlier use is an error.
        if (id != nullptr && id->kind != ID_INFO_KIND_FREE) {
            compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("name used prior to nonlocal declaration"));
            return;
        }
        id = scope_find_or_add_id(comp->scope_cur, qst, ID_INFO_KIND_GLOBAL_IMPLICIT);
        if (id->kind == ID_INFO_KIND_FREE) {
            continue;
        }
        // The name starts as an implicit global, and scope_check_to_close_over changes its kind if
        // an enclosing function binds it. If the kind is unchanged afterwards, no such binding
        // exists.
        id->kind = ID_INFO_KIND_GLOBAL_IMPLICIT;
        scope_check_to_close_over(comp->scope_cur, id);
        if (id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
            compile_syntax_error(comp, (kt_parse_node_t)pns, KT_ERROR_TEXT("no binding for nonlocal found"));
            return;
        }
    }
}

// ---- Definitions ----------------------------------------------------------------------------------------------------------

void compile_funcdef(compiler_t *comp, kt_parse_node_struct_t *pns) {
    qstr name = compile_funcdef_helper(comp, pns, 0);
    compile_store_id(comp, name);
}

void compile_classdef(compiler_t *comp, kt_parse_node_struct_t *pns) {
    qstr name = compile_classdef_helper(comp, pns);
    compile_store_id(comp, name);
}

// ketch.X decorators are directives to the compiler; only ketch.bytecode exists.
static bool is_ketch_decorator(compiler_t *comp, kt_parse_node_t pn_name, bool *valid) {
    if (!KT_PARSE_NODE_IS_STRUCT_KIND(pn_name, KT_RULE_dotted_name)) {
        return false;
    }
    kt_parse_node_struct_t *pns = as_struct(pn_name);
    if (id_of(pns->nodes[0]) != KT_QSTR_ketch) {
        return false;
    }
    *valid = num_nodes(pns) == 2 && id_of(pns->nodes[1]) == KT_QSTR_bytecode;
    (void)comp;
    return true;
}

// Pushes the decorators in source order, builds the function or class on top of them, and then
// calls once per decorator. With @a above @b on f the stack is a, b, f, then a, b(f), then
// a(b(f)), which is bound to the name.
void compile_decorated(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *decorators;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_decorators, &decorators);
    // Counts the decorators actually pushed. Compiler directives push nothing, so calling n times
    // would take too many values from the stack.
    size_t n_applied = 0;
    for (size_t i = 0; i < n; ++i) {
        kt_parse_node_struct_t *pns_dec = as_struct(decorators[i]);
        kt_parse_node_t pn_name = pns_dec->nodes[0];
        bool valid;
        if (is_ketch_decorator(comp, pn_name, &valid)) {
            if (!valid) {
                compile_syntax_error(comp, decorators[i], KT_ERROR_TEXT("invalid ketch decorator"));
                return;
            }
            continue; // the bytecode emitter is the only one: nothing to do
        }
        if (KT_PARSE_NODE_IS_ID(pn_name)) {
            compile_load_id(comp, id_of(pn_name));
        } else {
            kt_parse_node_struct_t *pns_name = as_struct(pn_name);
            compile_load_id(comp, id_of(pns_name->nodes[0]));
            for (size_t j = 1; j < num_nodes(pns_name); ++j) {
                kt_emit_bc_attr(emit, id_of(pns_name->nodes[j]), KT_EMIT_ATTR_LOAD);
            }
        }
        if (!KT_PARSE_NODE_IS_NULL(pns_dec->nodes[1])) {
            // A decorator written with parentheses is called at once, and its result takes its
            // place on the stack as the decorator to apply.
            compile_trailer_paren_helper(comp, as_struct(pns_dec->nodes[1])->nodes[0], false, 0);
        }
        ++n_applied;
    }
    kt_parse_node_t pn_body = pns->nodes[1];
    qstr name;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_body, KT_RULE_classdef)) {
        name = compile_classdef_helper(comp, as_struct(pn_body));
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_body, KT_RULE_async_funcdef)) {
        // The async node wraps an ordinary funcdef, so one more level is opened to reach it.
        name = compile_funcdef_helper(comp, as_struct(as_struct(pn_body)->nodes[0]),
                                      KT_SCOPE_FLAG_GENERATOR | KT_SCOPE_FLAG_ASYNC);
    } else {
        name = compile_funcdef_helper(comp, as_struct(pn_body), 0);
    }
    // The decorator written last is applied first.
    for (size_t i = 0; i < n_applied; ++i) {
        kt_emit_bc_call_function(emit, 1, 0, 0);
    }
    compile_store_id(comp, name);
}

// ---- async for and async with ----------------------------------------------------------------------------------------

// async for: __aiter__ once, then __anext__ awaited each round until StopAsyncIteration.
static void compile_async_for(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    size_t l_continue = comp_next_label(comp);
    size_t l_got = comp_next_label(comp);
    size_t l_handler = comp_next_label(comp);
    size_t l_reraise = comp_next_label(comp);
    size_t l_exhausted = comp_next_label(comp);
    size_t l_break = comp_next_label(comp);
    compile_node(comp, pns->nodes[1]);
    kt_emit_bc_load_method(emit, KT_QSTR___aiter__, false);
    kt_emit_bc_call_method(emit, 0, 0, 0);

    // The loop starts before the exception block is opened, and that block is closed again before
    // the body, so a break directly in the body has no block of this loop to unwind.
    loop_labels_t saved = start_loop(comp, l_break, l_continue);
    kt_emit_bc_label_assign(emit, l_continue);
    compile_increase_except_level(comp, l_handler, KT_EMIT_SETUP_BLOCK_EXCEPT);
    // The method call consumes its object, so a copy is used and the iterator remains for the next
    // round.
    kt_emit_bc_dup_top(emit);
    compile_await_object_method(comp, KT_QSTR___anext__);
    compile_decrease_except_level(comp);
    kt_emit_bc_pop_except_jump(emit, l_got, false);

    // The handler: StopAsyncIteration ends the loop, anything else goes on.
    kt_emit_bc_label_assign(emit, l_handler);
    kt_emit_bc_adjust_stack_size(emit, -1); // the value was not produced
    kt_emit_bc_start_except_handler(emit);
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_load_global(emit, KT_QSTR_StopAsyncIteration, KT_EMIT_IDOP_GLOBAL_GLOBAL);
    kt_emit_bc_binary_op(emit, KT_BINARY_OP_EXCEPTION_MATCH);
    kt_emit_bc_pop_jump_if(emit, false, l_reraise);
    // The end of the iteration has been recognised, so its exception is dropped before leaving the
    // handler with the iterator alone on the stack.
    kt_emit_bc_pop_top(emit);
    kt_emit_bc_pop_except_jump(emit, l_exhausted, true);
    kt_emit_bc_label_assign(emit, l_reraise);
    // This path branched off before the pop above, so the exception is still there for end_finally
    // to raise again.
    kt_emit_bc_adjust_stack_size(emit, 1);
    kt_emit_bc_end_finally(emit);
    kt_emit_bc_end_except_handler(emit);

    kt_emit_bc_label_assign(emit, l_got);
    // Code here is reached from the successful await, with the new value above the iterator; the
    // handler emitted in between had the tracked size without it.
    kt_emit_bc_adjust_stack_size(emit, 1);
    c_assign(comp, pns->nodes[0], ASSIGN_STORE);
    compile_node(comp, pns->nodes[2]);
    kt_emit_bc_jump(emit, l_continue);
    end_loop(comp, saved);

    kt_emit_bc_label_assign(emit, l_exhausted);
    // Exhaustion arrives with the iterator still in place, as a break does, so a count of one slot
    // serves both.
    finish_loop_with_slots(comp, 1, pns->nodes[3], l_break);
}

// __aexit__ of the manager in a hidden local, with the given arguments pushed by push_args,
// awaited; leaves its result.
static void compile_call_aexit(compiler_t *comp, qstr manager, qstr exc) {
    emit_t *emit = comp->emit;
    compile_load_id(comp, manager);
    kt_emit_bc_load_method(emit, KT_QSTR___aexit__, false);
    if (exc == KT_QSTRnull) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    } else {
        kt_emit_bc_load_global(emit, KT_QSTR_type, KT_EMIT_IDOP_GLOBAL_GLOBAL);
        compile_load_id(comp, exc);
        kt_emit_bc_call_function(emit, 1, 0, 0);
        compile_load_id(comp, exc);
    }
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE); // the traceback argument is always None
    kt_emit_bc_call_method(emit, 3, 0, 0);
    compile_await_value(comp);
}

// async with: the manager is kept in a hidden local, so the exit path can reach it whatever
// the finally body finds on the stack (None, an exception, or an unwinding marker).
static void compile_async_with_items(compiler_t *comp, kt_parse_node_t *items, size_t n, kt_parse_node_t pn_body) {
    kt_cstack_check(); // the source's nesting is recursion here
    if (comp->compile_error != KT_OBJ_NULL) {
        return;
    }
    emit_t *emit = comp->emit;
    if (n == 0) {
        compile_node(comp, pn_body);
        return;
    }
    // The depth makes the hidden names distinct for nested managers: in "async with A, B" A uses
    // depth 0 and B depth 1. It is lowered again at the end, so a later statement at the same
    // depth reuses the names.
    unsigned depth = comp->async_with_depth++;
    qstr manager = compile_hidden_name(0, depth);
    qstr exc = compile_hidden_name(1, depth);
    size_t l_finally = comp_next_label(comp);
    size_t l_exception = comp_next_label(comp);
    size_t l_done = comp_next_label(comp);

    kt_parse_node_t pn_item = items[0];
    bool has_target = KT_PARSE_NODE_IS_STRUCT_KIND(pn_item, KT_RULE_with_item);
    compile_node(comp, has_target ? as_struct(pn_item)->nodes[0] : pn_item);
    compile_store_id(comp, manager);
    compile_load_id(comp, manager);
    compile_await_object_method(comp, KT_QSTR___aenter__);
    // The result waits in the hidden local: the finally block must start from the stack as it
    // was before the statement, or an exception would come back with the result's slot still
    // on the stack. Its assignment is inside the block, as the exit must see its errors.
    compile_store_id(comp, exc);
    compile_increase_except_level(comp, l_finally, KT_EMIT_SETUP_BLOCK_FINALLY);
    if (has_target) {
        compile_load_id(comp, exc);
        c_assign(comp, as_struct(pn_item)->nodes[1], ASSIGN_STORE);
    }
    compile_async_with_items(comp, items + 1, n - 1, pn_body);
    compile_decrease_except_level(comp);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_label_assign(emit, l_finally);
    kt_emit_bc_adjust_stack_size(emit, 1);
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_load_global(emit, KT_QSTR_BaseException, KT_EMIT_IDOP_GLOBAL_GLOBAL);
    // A type test separates the cases, because None and an unwinding marker are not instances of
    // BaseException. The tested item is a copy; the original stays for end_finally.
    kt_emit_bc_binary_op(emit, KT_BINARY_OP_EXCEPTION_MATCH);
    kt_emit_bc_pop_jump_if(emit, true, l_exception);
    // Normal end, break, continue or return: __aexit__(None, None, None).
    compile_call_aexit(comp, manager, KT_QSTRnull);
    kt_emit_bc_pop_top(emit);
    // The item found on entry is still on the stack, so end_finally carries on after None, or
    // resumes the pending break, continue or return.
    kt_emit_bc_jump(emit, l_done);
    // An exception: __aexit__(type, exception, None); a true result suppresses it.
    kt_emit_bc_label_assign(emit, l_exception);
    kt_emit_bc_dup_top(emit);
    compile_store_id(comp, exc);
    compile_call_aexit(comp, manager, exc);
    // A false result keeps the exception on the stack and end_finally raises it again. A true
    // result falls through, where the exception is replaced by None, so execution continues after
    // the statement.
    kt_emit_bc_pop_jump_if(emit, false, l_done);
    kt_emit_bc_pop_top(emit);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_label_assign(emit, l_done);
    kt_emit_bc_end_finally(emit);
    kt_emit_bc_adjust_stack_size(emit, -1);
    comp->async_with_depth--;
}

static void compile_async_with(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t *items;
    size_t n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_with_stmt_list, &items);
    compile_async_with_items(comp, items, n, pns->nodes[1]);
}

// An async def is allowed in any scope and is built as a generator with the async flag. The for
// and with forms contain awaits, so they first need a surrounding scope that carries one of the
// two flags tested below.
void compile_async_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t pn = pns->nodes[0];
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_funcdef)) {
        qstr name = compile_funcdef_helper(comp, as_struct(pn), KT_SCOPE_FLAG_GENERATOR | KT_SCOPE_FLAG_ASYNC);
        compile_store_id(comp, name);
        return;
    }
    scope_t *scope = comp->scope_cur;
    if (!(scope->scope_flags & (KT_SCOPE_FLAG_ASYNC | KT_SCOPE_FLAG_GENERATOR))) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("async for/with outside async function"));
        return;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_for_stmt)) {
        compile_async_for(comp, as_struct(pn));
    } else {
        compile_async_with(comp, as_struct(pn));
    }
}
