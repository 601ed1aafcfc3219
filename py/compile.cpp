// The compiler's driver: scope discovery, name kinds and numbering, the passes over each scope,
// and error reporting.
#include "py/compile.h"

#include <cstring>

#include "py/compile_internal.h"
#include "py/misc.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/stackctrl.h"
#include "py/state.h"

// ---- Dispatch -------------------------------------------------------------------------------------

// One handler per rule id that can reach the compiler as a node.
static const compile_function_t compile_function[] = {
    compile_file_input,             // file_input
    compile_generic_all_nodes,      // file_input_2
    compile_decorated,              // decorated
    compile_funcdef,                // funcdef
    compile_generic_all_nodes,      // simple_stmt_2
    compile_expr_stmt,              // expr_stmt
    compile_tuple_rule,             // testlist_star_expr
    compile_del_stmt,               // del_stmt
    compile_pass_stmt,              // pass_stmt
    compile_break_stmt,             // break_stmt
    compile_continue_stmt,          // continue_stmt
    compile_return_stmt,            // return_stmt
    compile_yield_stmt,             // yield_stmt
    compile_raise_stmt,             // raise_stmt
    compile_import_name,            // import_name
    compile_import_from,            // import_from
    compile_global_stmt,            // global_stmt
    compile_nonlocal_stmt,          // nonlocal_stmt
    compile_assert_stmt,            // assert_stmt
    compile_async_stmt,             // async_stmt
    compile_if_stmt,                // if_stmt
    compile_while_stmt,             // while_stmt
    compile_for_stmt,               // for_stmt
    compile_try_stmt,               // try_stmt
    compile_with_stmt,              // with_stmt
    compile_generic_all_nodes,      // suite_block_stmts
    compile_namedexpr,              // namedexpr_test
    compile_test_if_expr,           // test_if_expr
    compile_lambdef,                // lambdef
    compile_lambdef,                // lambdef_nocond
    compile_or_and_test,            // or_test
    compile_or_and_test,            // and_test
    compile_not_test_2,             // not_test_2
    compile_comparison,             // comparison
    compile_star_expr,              // star_expr
    compile_binary_op_rule,         // expr
    compile_binary_op_rule,         // xor_expr
    compile_binary_op_rule,         // and_expr
    compile_binary_op_tokens,       // shift_expr
    compile_binary_op_tokens,       // arith_expr
    compile_binary_op_tokens,       // term
    compile_factor_2,               // factor_2
    compile_power,                  // power
    compile_atom_expr_await,        // atom_expr_await
    compile_atom_expr_normal,       // atom_expr_normal
    compile_atom_paren,             // atom_paren
    compile_atom_bracket,           // atom_bracket
    compile_atom_brace,             // atom_brace
    compile_trailer_paren,          // trailer_paren
    compile_trailer_bracket,        // trailer_bracket
    compile_trailer_period,         // trailer_period
    compile_subscript,              // subscriptlist
    compile_subscript,              // subscript_2
    compile_subscript,              // subscript_3
    compile_tuple_rule,             // testlist
    compile_dictorsetmaker_item,    // dictorsetmaker_item
    compile_classdef,               // classdef
    compile_yield_expr,             // yield_expr
    compile_match_stmt,             // match_stmt
    compile_const_object,           // const_object
};
// compile_node indexes this table by rule id, so the rows must follow the order of the KT_RULE_
// values and not only match their number. The assertion catches a missing or extra row, but two
// swapped rows still pass it and would send nodes to the wrong handler.
static_assert(KT_ARRAY_SIZE(compile_function) == KT_RULE_const_object + 1, "one handler per compiled rule");

// Compiles one node of whatever kind: small integers and leaves are emitted here, struct nodes go
// to their handler in the table. A null node emits nothing, so callers can pass optional children
// unchecked. Once an error is recorded each call returns at once, which lets the handlers carry on
// without testing for failure after every child.
void compile_node(compiler_t *comp, kt_parse_node_t pn) {
    if (comp->compile_error != KT_OBJ_NULL || KT_PARSE_NODE_IS_NULL(pn)) {
        return;
    }
    emit_t *emit = comp->emit;
    if (KT_PARSE_NODE_IS_SMALL_INT(pn)) {
        kt_emit_bc_load_const_small_int(emit, KT_PARSE_NODE_SMALL_INT_VALUE(pn));
        return;
    }
    if (KT_PARSE_NODE_IS_LEAF(pn)) {
        uintptr_t arg = KT_PARSE_NODE_LEAF_ARG(pn);
        switch (KT_PARSE_NODE_LEAF_KIND(pn)) {
            case KT_PARSE_NODE_ID:
                compile_load_id(comp, (qstr)arg);
                break;
            case KT_PARSE_NODE_STRING:
                kt_emit_bc_load_const_str(emit, (qstr)arg);
                break;
            case KT_PARSE_NODE_TOKEN:
                if (arg == KT_TOKEN_NEWLINE) {
                    break; // a blank line before the first statement (or at the prompt): no code
                }
                kt_emit_bc_load_const_tok(emit, (kt_token_kind_t)arg);
                break;
            default:
                kt_emit_bc_load_const_tok(emit, (kt_token_kind_t)arg);
                break;
        }
        return;
    }
    // The tree's depth is the source's nesting, which a program controls.
    kt_cstack_check();
    kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(pn);
    kt_emit_bc_set_source_line(emit, pns->source_line);
    // Kept for compile_syntax_error, which falls back on it when the node it is given is a leaf or
    // null and so has no line of its own.
    comp->node_line = pns->source_line;
    unsigned kind = KT_PARSE_NODE_STRUCT_KIND(pns);
    // Rules past const_object can be nodes too, but they have no row in the table; their parents
    // take them apart. One that arrives here on its own, such as an arglist_star, is a syntax
    // error, and the test also keeps the index below within the table.
    if (kind > KT_RULE_const_object) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("invalid syntax"));
        return;
    }
    compile_function[kind](comp, pns);
}

void compile_generic_all_nodes(compiler_t *comp, kt_parse_node_struct_t *pns) {
    size_t n = KT_PARSE_NODE_STRUCT_NUM_NODES(pns);
    for (size_t i = 0; i < n; ++i) {
        compile_node(comp, pns->nodes[i]);
    }
}

// ---- Errors, labels, scopes -----------------------------------------------------------------------

void compile_syntax_error(compiler_t *comp, kt_parse_node_t pn, const compressed_string *msg) {
    if (comp->compile_error != KT_OBJ_NULL) {
        return; // only the first error counts
    }
    // The exception is only created here; raising it waits for raise_compile_error, after the
    // passes have stopped. Control goes back to the caller, which has to return or carry on by
    // itself.
    comp->compile_error = kt_obj_new_exception_msg(&kt_type_SyntaxError, msg);
    // Without a node of its own the error belongs to the statement being compiled.
    comp->compile_error_line = KT_PARSE_NODE_IS_STRUCT(pn) ? KT_PARSE_NODE_STRUCT(pn)->source_line : comp->node_line;
}

// Hands out label numbers from 0 in each scope and pass. Since compile_scope restarts the count, a
// construct gets the same number in every pass only if labels are requested in the same order each
// time, so a request must not depend on comp->pass. On overflow it records an error and returns 0,
// so that the caller still has a number to go on with.
size_t comp_next_label(compiler_t *comp) {
    // Label numbers stay below the for-loop flag bit.
    if (comp->next_label >= KT_LABEL_FOR_FLAG - 1) {
        compile_syntax_error(comp, KT_PARSE_NODE_NULL, KT_ERROR_TEXT("function too complex"));
        return 0;
    }
    return comp->next_label++;
}

// Creates a scope as a child of the one being compiled and appends it to the list of scopes.
// Appending at the tail matters: run_passes walks the list while pass 1 is still adding to it, so
// a nested scope is visited later in the same walk, and parents stand before their children.
scope_t *scope_new_and_link(compiler_t *comp, scope_kind_t kind, kt_parse_node_t pn) {
    scope_t *scope = scope_new(kind, pn, comp->source_file, 1);
    scope->parent = comp->scope_cur;
    scope_set_qualname_prefix(scope);
    if (comp->scope_last == nullptr) {
        comp->scope_head = scope;
    } else {
        comp->scope_last->next = scope;
    }
    comp->scope_last = scope;
    return scope;
}

// Opens a block in the emitter and counts it. exc_stack_size keeps the deepest nesting of the
// scope: two blocks one after the other leave it at 1, one inside the other raise it to 2. Each
// call needs a matching compile_decrease_except_level, or later blocks are counted too deep.
void compile_increase_except_level(compiler_t *comp, size_t label, kt_emit_setup_block_kind_t kind) {
    // An unwinding jump counts the blocks it leaves in 7 bits, and a frame keeps a handler
    // entry per block: deeper nests are refused as CPython refuses them (at a lower depth).
    if (comp->cur_except_level >= KT_COMPILE_MAX_NESTED_BLOCKS) {
        compile_syntax_error(comp, KT_PARSE_NODE_NULL, KT_ERROR_TEXT("too many statically nested blocks"));
    }
    kt_emit_bc_setup_block(comp->emit, label, kind);
    comp->cur_except_level += 1;
    if (comp->cur_except_level > comp->scope_cur->exc_stack_size) {
        comp->scope_cur->exc_stack_size = comp->cur_except_level;
    }
}

void compile_decrease_except_level(compiler_t *comp) { comp->cur_except_level -= 1; }

// Builds a name from a kind and a depth. Kind 0 at depth 12 gives "h a21", since the digits are
// written lowest first; reversed digits still differ for each depth, so the names stay distinct.
qstr compile_hidden_name(unsigned kind, unsigned depth) {
    // A space makes a name no source can spell.
    char buf[24];
    buf[0] = 'h';
    buf[1] = ' ';
    buf[2] = (char)('a' + kind);
    size_t n = 3;
    do {
        buf[n++] = (char)('0' + depth % 10);
        depth /= 10;
    } while (depth != 0 && n < sizeof(buf));
    return qstr_from_strn(buf, n);
}

// ---- Names -------------------------------------------------------------------------------------------

static id_info_t *find_id_for_use(compiler_t *comp, qstr qst) {
    // Pass 1 records a new name as undecided. Later passes only look it up and may get null, which
    // emit_id_op treats as an implicit global.
    if (comp->pass == KT_PASS_SCOPE) {
        return scope_find_or_add_id(comp->scope_cur, qst, ID_INFO_KIND_GLOBAL_IMPLICIT);
    }
    return scope_find(comp->scope_cur, qst);
}

// A write makes an undecided name local in a function, or an assigned global elsewhere.
static id_info_t *find_id_for_modification(compiler_t *comp, scope_t *scope, qstr qst) {
    id_info_t *id = scope_find(scope, qst);
    if (comp->pass == KT_PASS_SCOPE) {
        if (id == nullptr) {
            id = scope_find_or_add_id(scope, qst, ID_INFO_KIND_GLOBAL_IMPLICIT);
        }
        // Only an undecided kind changes here, so an earlier declaration stands. In a function, x
        // = x + 1 records x as undecided or local depending on the order of the uses, but ends
        // with a local; the emitting passes see just that final kind, so both uses of x are local.
        if (id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
            id->kind = scope_kind_is_function_like(scope->kind) ? ID_INFO_KIND_LOCAL
                                                                : ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED;
        }
    }
    return id;
}

enum id_op_t { ID_OP_LOAD, ID_OP_STORE, ID_OP_DELETE };

// Turns a name's settled kind into an instruction. Locals use their slot directly, cells and free
// variables go through the cell in their slot, and the other kinds are looked up by name.
static void emit_id_op(compiler_t *comp, id_info_t *id, qstr qst, id_op_t op) {
    emit_t *emit = comp->emit;
    // Kinds and slots are not final in pass 1, so nothing is emitted. The call has already done
    // its work by recording the name on the way here.
    if (comp->pass == KT_PASS_SCOPE) {
        return;
    }
    unsigned kind = id != nullptr ? (unsigned)id->kind : (unsigned)ID_INFO_KIND_GLOBAL_IMPLICIT;
    if (comp->scope_cur->kind == SCOPE_CLASS && qst == KT_QSTR___class__) {
        // In the class body __class__ is a name of the class namespace; the hidden slot of that
        // name is only the cell its methods' super() reads.
        kind = ID_INFO_KIND_GLOBAL_IMPLICIT;
    }
    switch (kind) {
        case ID_INFO_KIND_LOCAL:
        case ID_INFO_KIND_CELL:
        case ID_INFO_KIND_FREE: {
            kt_emit_local_kind_t lk = kind == ID_INFO_KIND_LOCAL ? KT_EMIT_IDOP_LOCAL_FAST : KT_EMIT_IDOP_LOCAL_DEREF;
            if (op == ID_OP_LOAD) {
                kt_emit_bc_load_local(emit, qst, id->local_num, lk);
            } else if (op == ID_OP_STORE) {
                kt_emit_bc_store_local(emit, qst, id->local_num, lk);
            } else {
                kt_emit_bc_delete_local(emit, qst, id->local_num, lk);
            }
            break;
        }
        default: {
            // number_scope has turned a function's leftover implicit names into explicit globals,
            // so names recorded in functions take the GLOBAL form and the NAME form is left to
            // class and module bodies.
            kt_emit_global_kind_t gk =
                kind == ID_INFO_KIND_GLOBAL_EXPLICIT ? KT_EMIT_IDOP_GLOBAL_GLOBAL : KT_EMIT_IDOP_GLOBAL_NAME;
            if (op == ID_OP_LOAD) {
                kt_emit_bc_load_global(emit, qst, gk);
            } else if (op == ID_OP_STORE) {
                kt_emit_bc_store_global(emit, qst, gk);
            } else {
                kt_emit_bc_delete_global(emit, qst, gk);
            }
            break;
        }
    }
}

void compile_load_id(compiler_t *comp, qstr qst) { emit_id_op(comp, find_id_for_use(comp, qst), qst, ID_OP_LOAD); }

void compile_store_id(compiler_t *comp, qstr qst) {
    emit_id_op(comp, find_id_for_modification(comp, comp->scope_cur, qst), qst, ID_OP_STORE);
}

// Deleting counts as a write when the kind is decided: a function whose only use of x is del x
// gets x as a local.
void compile_delete_id(compiler_t *comp, qstr qst) {
    emit_id_op(comp, find_id_for_modification(comp, comp->scope_cur, qst), qst, ID_OP_DELETE);
}

// The range test relies on the comprehension kinds being neighbours in the enum, from
// SCOPE_LIST_COMP to SCOPE_GEN_EXPR.
static bool scope_is_comprehension(const scope_t *s) {
    return s->kind >= SCOPE_LIST_COMP && s->kind <= SCOPE_GEN_EXPR;
}

// Stores the target of a := expression. Outside a comprehension it is a plain store. Inside one
// the name has to outlive the comprehension, so it is marked as written in the nearest scope that
// is not a comprehension and only referred to from here. For [y := f(x) for x in a] in a function,
// y becomes the function's variable and the comprehension writes it through a cell.
void compile_store_id_walrus(compiler_t *comp, qstr qst) {
    scope_t *scope = comp->scope_cur;
    if (!scope_is_comprehension(scope)) {
        compile_store_id(comp, qst);
        return;
    }
    // In a comprehension the name belongs to the enclosing function (or the globals).
    scope_t *owner = scope;
    // The walk ends because a comprehension has a parent: scope_new_and_link sets it to the scope
    // being compiled, and the chain leads up to the module.
    while (scope_is_comprehension(owner)) {
        owner = owner->parent;
    }
    if (comp->pass == KT_PASS_SCOPE) {
        if (scope_kind_is_function_like(owner->kind)) {
            find_id_for_modification(comp, owner, qst);
            scope_find_or_add_id(scope, qst, ID_INFO_KIND_GLOBAL_IMPLICIT); // captured after pass 1
        } else {
            find_id_for_modification(comp, owner, qst);
            // The explicit kind keeps the name out of the closing-over step in run_passes, which
            // looks at implicit names, and makes the store a global one. The test below covers a
            // name read earlier in the comprehension, which already has an undecided record.
            id_info_t *id = scope_find_or_add_id(scope, qst, ID_INFO_KIND_GLOBAL_EXPLICIT);
            if (id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
                id->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
            }
        }
    }
    emit_id_op(comp, scope_find(scope, qst), qst, ID_OP_STORE);
}

// ---- Numbering -----------------------------------------------------------------------------------------

static void number_scope(compiler_t *comp, scope_t *scope) {
    // The named star parameter takes the slot after every other parameter but the double-star
    // one, where argument binding expects it.
    if (scope->scope_flags & KT_SCOPE_FLAG_VARARGS) {
        // Both indexes start at id_info_len, meaning not found. For def f(a, *args, b, **kw) the
        // records a, args, b, kw give star 1 and last_plain 2, and the swap yields a, b, args, kw.
        // With no plain parameter after the star nothing moves.
        size_t star = scope->id_info_len, last_plain = scope->id_info_len;
        for (size_t i = 0; i < scope->id_info_len; ++i) {
            id_info_t *id = &scope->id_info[i];
            if (id->flags & ID_FLAG_IS_STAR_PARAM) {
                star = i;
            } else if (star < scope->id_info_len && (id->flags & ID_FLAG_IS_PARAM) &&
                       !(id->flags & ID_FLAG_IS_DBL_STAR_PARAM)) {
                last_plain = i;
            }
        }
        if (star < scope->id_info_len && last_plain < scope->id_info_len) {
            id_info_t tmp = scope->id_info[star];
            scope->id_info[star] = scope->id_info[last_plain];
            scope->id_info[last_plain] = tmp;
        }
    }

    // Locals and parameters are numbered first, in record order, then the cells that are not
    // parameters. A parameter captured by a nested function is of kind CELL but keeps its
    // parameter position, because arguments arrive by position. Parameter a, captured local c and
    // plain local x get the slots a 0, x 1, c 2.
    uint16_t n = 0;
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        id_info_t *id = &scope->id_info[i];
        if (scope->kind == SCOPE_CLASS && id->qst == KT_QSTR___class__ && id->kind == ID_INFO_KIND_LOCAL) {
            continue; // no slot unless a method captures it
        }
        // run_passes has already tried to close over this name and found no enclosing variable for
        // it, so in a function it is settled as a global.
        if (scope_kind_is_function_like(scope->kind) && id->kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
            id->kind = ID_INFO_KIND_GLOBAL_EXPLICIT;
        }
        if (id->kind == ID_INFO_KIND_LOCAL || (id->flags & ID_FLAG_IS_PARAM)) {
            id->local_num = n++;
        }
    }
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        id_info_t *id = &scope->id_info[i];
        if (id->kind == ID_INFO_KIND_CELL && !(id->flags & ID_FLAG_IS_PARAM)) {
            id->local_num = n++;
        }
    }
    scope->num_locals = n;

    // Free variables come first, in the order of the parent's cell and free records, passed in
    // like leading arguments.
    uint16_t n_free = 0;
    // Walking the parent's records, not this scope's own, gives the order in which
    // compile_make_function pushes the cells for the closure. The two loops must stay in step, or
    // a function would read the wrong cell. Parents are numbered before their children, so a
    // swapped star parameter in the parent is already in its final place.
    if (scope->parent != nullptr) {
        for (size_t i = 0; i < scope->parent->id_info_len; ++i) {
            id_info_t *pid = &scope->parent->id_info[i];
            if (pid->kind != ID_INFO_KIND_CELL && pid->kind != ID_INFO_KIND_FREE) {
                continue;
            }
            id_info_t *id = scope_find_free(scope, pid->qst);
            if (id != nullptr) {
                id->local_num = n_free++;
            }
        }
    }
    if (n_free > 0) {
        // The free variables take the first slots, so whatever was numbered above moves up: with
        // two of them, slots 0 and 1 become 2 and 3. The condition repeats the one under which a
        // slot was given, so globals and an uncaptured __class__ are left alone.
        for (size_t i = 0; i < scope->id_info_len; ++i) {
            id_info_t *id = &scope->id_info[i];
            bool numbered = id->kind == ID_INFO_KIND_LOCAL || id->kind == ID_INFO_KIND_CELL ||
                            (id->flags & ID_FLAG_IS_PARAM);
            if (numbered && id->kind != ID_INFO_KIND_FREE &&
                !(scope->kind == SCOPE_CLASS && id->qst == KT_QSTR___class__ && id->kind == ID_INFO_KIND_LOCAL)) {
                id->local_num += n_free;
            }
        }
        // From here on num_pos_args includes the captured cells and can exceed the number of
        // parameters in the source. Since the counts are added in place, a scope may be numbered
        // only once.
        scope->num_pos_args += n_free;
        scope->num_locals += n_free;
    }

    // The cell list stores local numbers in single bytes.
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        if (scope->id_info[i].kind == ID_INFO_KIND_CELL && scope->id_info[i].local_num > 255) {
            compile_syntax_error(comp, scope->pn, KT_ERROR_TEXT("too many local variables"));
        }
    }
}

// ---- Passes over one scope -------------------------------------------------------------------------------

static void compile_scope_module(compiler_t *comp, scope_t *scope) {
    kt_parse_node_t pn = scope->pn;
    // An eval tree holds one expression and returns its value; any other module body returns None.
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_eval_input)) {
        compile_node(comp, KT_PARSE_NODE_STRUCT(pn)->nodes[0]);
    } else {
        compile_setup_annotations(comp);
        compile_node(comp, pn);
        kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
    }
    kt_emit_bc_return_value(comp->emit);
}

// In pass 1 the parameters are recorded before the body, so that they take the first records and
// thus the first slots. The closing return of None is emitted even after a body that ends in its
// own return; it serves bodies that run off their end.
static void compile_scope_function(compiler_t *comp, scope_t *scope) {
    kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(scope->pn);
    if (comp->pass == KT_PASS_SCOPE) {
        compile_scope_params(comp, scope);
    }
    // funcdef: NAME, parameters, return annotation (not evaluated), body, scope.
    compile_node(comp, pns->nodes[3]);
    kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_return_value(comp->emit);
}

static void compile_scope_lambda(compiler_t *comp, scope_t *scope) {
    kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(scope->pn);
    if (comp->pass == KT_PASS_SCOPE) {
        compile_scope_params(comp, scope);
    }
    compile_node(comp, pns->nodes[1]);
    // A lambda with a yield is a generator: the value of its expression is dropped and it finishes
    // with None. The flag is first set while the body is compiled, so the test has to follow
    // compile_node.
    if (scope->scope_flags & KT_SCOPE_FLAG_GENERATOR) {
        kt_emit_bc_pop_top(comp->emit);
        kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
    }
    kt_emit_bc_return_value(comp->emit);
}

// Compiles a comprehension as a function of one argument, which compile_comprehension passes to
// it. The collection is created first and stays below the iterators for the whole loop; the store
// offset in compile_scope_comp_iter depends on that. A generator expression has no collection and
// returns None.
static void compile_scope_comprehension(compiler_t *comp, scope_t *scope) {
    emit_t *emit = comp->emit;
    kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(scope->pn);
    kt_parse_node_struct_t *pns_comp_for = KT_PARSE_NODE_STRUCT(pns->nodes[1]);
    if (comp->pass == KT_PASS_SCOPE) {
        // One hidden positional parameter: the outermost iterable (an iterator for genexprs).
        id_info_t *id = scope_find_or_add_id(scope, KT_QSTR_, ID_INFO_KIND_LOCAL);
        id->kind = ID_INFO_KIND_LOCAL;
        id->flags = ID_FLAG_IS_PARAM;
        scope->num_pos_args = 1;
    }
    if (scope->kind == SCOPE_GEN_EXPR) {
        // A four-slot iterator whose first slot is null holds the iterator object itself.
        kt_emit_bc_load_null(emit);
        compile_load_id(comp, KT_QSTR_);
        kt_emit_bc_load_null(emit);
        kt_emit_bc_load_null(emit);
    } else {
        kt_emit_build_kind_t kind = scope->kind == SCOPE_LIST_COMP   ? KT_EMIT_BUILD_LIST
                                    : scope->kind == SCOPE_DICT_COMP ? KT_EMIT_BUILD_MAP
                                                                     : KT_EMIT_BUILD_SET;
        kt_emit_bc_build(emit, 0, kind);
        compile_load_id(comp, KT_QSTR_);
        // Lists, sets and dicts receive the iterable itself and start iterating here. A generator
        // expression was handed a finished iterator, so that a value that cannot be iterated fails
        // where the expression is written and not at its first step.
        kt_emit_bc_get_iter(emit, true);
    }
    compile_scope_comp_iter(comp, pns_comp_for, pns->nodes[0], 0);
    if (scope->kind == SCOPE_GEN_EXPR) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    }
    kt_emit_bc_return_value(emit);
}

// Compiles a class body as a function. __module__ and __qualname__ are stored before the body
// runs, so its statements can read or replace them.
static void compile_scope_class(compiler_t *comp, scope_t *scope) {
    emit_t *emit = comp->emit;
    kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(scope->pn);
    if (comp->pass == KT_PASS_SCOPE) {
        // Methods that use super() capture it; it only gets a slot then.
        id_info_t *id = scope_find_or_add_id(scope, KT_QSTR___class__, ID_INFO_KIND_LOCAL);
        id->kind = ID_INFO_KIND_LOCAL;
    }
    compile_load_id(comp, KT_QSTR___name__);
    compile_store_id(comp, KT_QSTR___module__);
    kt_emit_bc_load_const_str(emit, scope_qualname(scope));
    compile_store_id(comp, KT_QSTR___qualname__);
    compile_setup_annotations(comp);
    // classdef: NAME, bases, body, scope.
    compile_node(comp, pns->nodes[2]);
    id_info_t *id = scope_find(scope, KT_QSTR___class__);
    // The kind turns to CELL only when a nested scope closes over the name after pass 1. The FAST
    // form pushes the cell object, where DEREF would push its content.
    if (comp->pass != KT_PASS_SCOPE && id != nullptr && id->kind == ID_INFO_KIND_CELL) {
        // The class builder fills the cell the methods captured.
        kt_emit_bc_load_local(emit, KT_QSTR___class__, id->local_num, KT_EMIT_IDOP_LOCAL_FAST);
    } else {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    }
    kt_emit_bc_return_value(emit);
}

// Runs one pass over one scope. The same comp and emitter serve each scope in turn, and each pass
// must walk the scope as the one before did, so labels, loop targets and block levels start
// afresh; a value left from another scope would change the code.
static void compile_scope(compiler_t *comp, scope_t *scope, pass_kind_t pass) {
    comp->pass = pass;
    comp->emit_common.pass = pass;
    comp->scope_cur = scope;
    comp->next_label = 0;
    comp->break_label = KT_LABEL_NONE;
    comp->continue_label = KT_LABEL_NONE;
    comp->cur_except_level = 0;
    comp->break_continue_except_level = 0;
    comp->async_with_depth = 0;
    kt_emit_bc_start_pass(comp->emit, pass, scope);
    if (pass == KT_PASS_SCOPE) {
        // Cleared in pass 1 only: exc_stack_size is a maximum and is kept through the later
        // passes.
        scope->stack_size = 0;
        scope->exc_stack_size = 0;
    }
    // Set-up code before the first statement belongs to the definition's line.
    if (KT_PARSE_NODE_IS_STRUCT(scope->pn)) {
        kt_emit_bc_set_source_line(comp->emit, KT_PARSE_NODE_STRUCT(scope->pn)->source_line);
    }
    switch (scope->kind) {
        case SCOPE_MODULE:
            compile_scope_module(comp, scope);
            break;
        case SCOPE_FUNCTION:
            compile_scope_function(comp, scope);
            break;
        case SCOPE_LAMBDA:
            compile_scope_lambda(comp, scope);
            break;
        case SCOPE_CLASS:
            compile_scope_class(comp, scope);
            break;
        default:
            compile_scope_comprehension(comp, scope);
            break;
    }
}

// ---- The whole compilation -------------------------------------------------------------------------------

static void free_scopes(compiler_t *comp) {
    scope_t *s = comp->scope_head;
    while (s != nullptr) {
        // next is read before scope_free, as the scope cannot be used afterwards.
        scope_t *next = s->next;
        scope_free(s);
        s = next;
    }
    comp->scope_head = nullptr;
    comp->scope_last = nullptr;
}

// Runs pass 1 over the scopes, then numbers them. The first loop also reaches scopes appended
// while it runs. Numbering waits for all of them, because a nested function can still turn an
// outer local into a cell: x in f is local after f's own pass and becomes a cell once an inner g
// that reads x has been through pass 1.
static void run_passes(compiler_t *comp, size_t *max_num_labels) {
    for (scope_t *s = comp->scope_head; s != nullptr && comp->compile_error == KT_OBJ_NULL; s = s->next) {
        compile_scope(comp, s, KT_PASS_SCOPE);
        // One label table serves all scopes, so the largest count decides its size.
        if (comp->next_label > *max_num_labels) {
            *max_num_labels = comp->next_label;
        }
        for (size_t i = 0; i < s->id_info_len; ++i) {
            // Closing over waits for the end of the scope's own pass, since until then a later
            // assignment could still make the name local. The enclosing scopes come earlier in the
            // list and have their names by now.
            if (s->id_info[i].kind == ID_INFO_KIND_GLOBAL_IMPLICIT) {
                scope_check_to_close_over(s, &s->id_info[i]);
            }
        }
    }
    for (scope_t *s = comp->scope_head; s != nullptr && comp->compile_error == KT_OBJ_NULL; s = s->next) {
        number_scope(comp, s);
    }
}

// Takes the scopes one at a time through a stack size pass, a code size pass and the emitting
// pass, which is repeated until kt_emit_bc_end_pass accepts the result. An error stops the
// repetition before that call.
static void emit_scopes(compiler_t *comp, const kt_compile_observer_t *observer) {
    if (observer != nullptr && observer->scopes_named != nullptr && comp->compile_error == KT_OBJ_NULL) {
        observer->scopes_named(observer->data, comp->scope_head);
    }
    for (scope_t *s = comp->scope_head; s != nullptr && comp->compile_error == KT_OBJ_NULL; s = s->next) {
        compile_scope(comp, s, KT_PASS_STACK_SIZE);
        if (comp->compile_error != KT_OBJ_NULL) {
            break;
        }
        kt_emit_bc_end_pass(comp->emit);
        compile_scope(comp, s, KT_PASS_CODE_SIZE);
        kt_emit_bc_end_pass(comp->emit);
        do {
            compile_scope(comp, s, KT_PASS_EMIT);
        } while (comp->compile_error == KT_OBJ_NULL && !kt_emit_bc_end_pass(comp->emit));
    }
}

// Fills in the position and raises. When no line was recorded, the line of the current scope's
// definition is used.
[[noreturn]] static void raise_compile_error(compiler_t *comp) {
    scope_t *scope = comp->scope_cur != nullptr ? comp->scope_cur : comp->scope_head;
    if (comp->compile_error_line == 0 && scope != nullptr && KT_PARSE_NODE_IS_STRUCT(scope->pn)) {
        comp->compile_error_line = KT_PARSE_NODE_STRUCT(scope->pn)->source_line;
    }
    kt_obj_exception_add_traceback(comp->compile_error, comp->source_file, comp->compile_error_line,
                                   scope != nullptr ? scope->simple_name : KT_QSTRnull);
    kt_obj_exception_set_syntax_location(comp->compile_error, comp->source_file, comp->compile_error_line, 0,
                                         KT_OBJ_NULL);
    nlr_raise(comp->compile_error);
}

// Frees the tree and the compiler's records when an exception leaves the compiler.
struct compile_cleanup_t {
    nlr_jump_callback_node_t node;
    compiler_t *comp;
    kt_parse_tree_t *tree;
};

// The callback node is the first member of compile_cleanup_t, which is what makes the cast valid.
// The emitter may still be null, as the callback is pushed before it is created.
static void compile_cleanup(nlr_jump_callback_node_t *node) {
    compile_cleanup_t *c = (compile_cleanup_t *)node;
    free_scopes(c->comp);
    if (c->comp->emit != nullptr) {
        emit_bc_free(c->comp->emit);
        c->comp->emit = nullptr;
    }
    kt_parse_tree_clear(c->tree);
}

kt_raw_code_t *kt_compile_to_raw_code(kt_parse_tree_t *tree, qstr source_file, bool is_repl,
                                      kt_module_context_t *context, const kt_compile_observer_t *observer) {
    compiler_t comp;
    std::memset(&comp, 0, sizeof(comp));
    comp.is_repl = is_repl;
    comp.source_file = source_file;
    comp.compile_error = KT_OBJ_NULL;
    compile_cleanup_t cleanup;
    cleanup.comp = &comp;
    cleanup.tree = tree;
    // Pushed before the first allocation, so an exception at a later step frees what exists by
    // then. The memset has left scope_head and emit null, which the callback takes as nothing to
    // free.
    nlr_push_jump_callback(&cleanup.node, compile_cleanup);

    kt_emit_common_init(&comp.emit_common, source_file);
    scope_t *module_scope = scope_new_and_link(&comp, SCOPE_MODULE, tree->root);
    comp.emit = emit_bc_new(&comp.emit_common);
    // Pass 1 may call the emitter (its start resets it), so it needs a label table already.
    emit_bc_set_max_num_labels(comp.emit, 0);

    size_t max_num_labels = 0;
    run_passes(&comp, &max_num_labels);
    if (comp.compile_error == KT_OBJ_NULL) {
        emit_bc_set_max_num_labels(comp.emit, max_num_labels);
        emit_scopes(&comp, observer);
    }
    if (comp.compile_error != KT_OBJ_NULL) {
        raise_compile_error(&comp); // the cleanup callback frees everything
    }

    // The result is read from the scope now, because popping the callback below with true runs the
    // cleanup and frees the scopes, the emitter and the tree.
    kt_raw_code_t *rc = module_scope->raw_code;
    kt_obj_list_t *consts = (kt_obj_list_t *)KT_OBJ_TO_PTR(comp.emit_common.const_obj_list);
    context->constants.qstr_table = kt_emit_common_qstr_table(&comp.emit_common);
    context->constants.obj_table = consts->items;
    if (observer != nullptr && observer->tables_done != nullptr) {
        observer->tables_done(observer->data, comp.emit_common.n_qstr, consts->len);
    }
    nlr_pop_jump_callback(true);
    // The check comes after the cleanup, so it may use only the raw code, the context's tables and
    // the counts still held in comp.
    if (kt_compile_verify_enabled()) {
        kt_compile_verify(rc, &context->constants, comp.emit_common.n_qstr, consts->len);
    }
    return rc;
}

kt_obj_t kt_compile(kt_parse_tree_t *tree, qstr source_file, bool is_repl) {
    kt_module_context_t *context = m_new_obj(kt_module_context_t);
    context->module.base.type = &kt_type_module;
    context->module.globals = KT_STATE_THREAD(dict_globals);
    kt_raw_code_t *rc = kt_compile_to_raw_code(tree, source_file, is_repl, context, nullptr);
    return kt_make_function_from_proto_fun(rc, context, nullptr);
}
