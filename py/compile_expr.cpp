// Expressions: operators, displays, calls and trailers, comprehensions, and the definitions
// of functions, lambdas and classes.
#include "py/bc0.h"
#include "py/compile_internal.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/stackctrl.h"

// These helpers only cast and unpack: as_struct needs a struct node and id_of a leaf, and neither
// checks. Callers test the kind first or rely on the shape the grammar gives a rule's children.
static kt_parse_node_struct_t *as_struct(kt_parse_node_t pn) { return KT_PARSE_NODE_STRUCT(pn); }
static size_t num_nodes(kt_parse_node_struct_t *pns) { return KT_PARSE_NODE_STRUCT_NUM_NODES(pns); }
static qstr id_of(kt_parse_node_t pn) { return (qstr)KT_PARSE_NODE_LEAF_ARG(pn); }
static kt_parse_node_t as_node(kt_parse_node_struct_t *pns) { return (kt_parse_node_t)pns; }

// Child 0 is an object here and not a parse node, so it must not be handed to compile_node.
void compile_const_object(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_emit_bc_load_const_obj(comp->emit, (kt_obj_t)pns->nodes[0]);
}

// ---- Operators ---------------------------------------------------------------------------------

void compile_namedexpr(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t target = pns->nodes[0];
    if (!KT_PARSE_NODE_IS_ID(target)) {
        compile_syntax_error(comp, as_node(pns), KT_ERROR_TEXT("cannot use assignment expressions with expression"));
        return;
    }
    compile_node(comp, pns->nodes[1]);
    // The store uses up one copy; the other stays behind as the value of the whole expression.
    kt_emit_bc_dup_top(comp->emit);
    compile_store_id_walrus(comp, id_of(target));
}

// Children are the value and then a node with the condition and the alternative. For a if c else b
// the code tests c first and jumps to l_fail when it is false, then comes a and a jump to l_end,
// then b at l_fail. One value is left on either path.
void compile_test_if_expr(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_struct_t *pns_cond = as_struct(pns->nodes[1]);
    size_t l_fail = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);
    c_if_cond(comp, pns_cond->nodes[0], false, l_fail);
    compile_node(comp, pns->nodes[0]);
    kt_emit_bc_jump(emit, l_end);
    kt_emit_bc_label_assign(emit, l_fail);
    kt_emit_bc_adjust_stack_size(emit, -1); // the first alternative's value is not there
    compile_node(comp, pns_cond->nodes[1]);
    kt_emit_bc_label_assign(emit, l_end);
}

// Each operand but the last is followed by a jump that leaves with the value if it decides the
// result and pops it otherwise. For a or b or c a true value leaves, for an and chain a false one.
// The last operand needs no test, as it is the result once it is reached, so one value remains
// either way.
void compile_or_and_test(compiler_t *comp, kt_parse_node_struct_t *pns) {
    bool cond = KT_PARSE_NODE_STRUCT_KIND(pns) == KT_RULE_or_test;
    size_t l_end = comp_next_label(comp);
    size_t n = num_nodes(pns);
    for (size_t i = 0; i + 1 < n; ++i) {
        compile_node(comp, pns->nodes[i]);
        kt_emit_bc_jump_if_or_pop(comp->emit, cond, l_end);
    }
    compile_node(comp, pns->nodes[n - 1]);
    kt_emit_bc_label_assign(comp->emit, l_end);
}

void compile_not_test_2(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    kt_emit_bc_unary_op(comp->emit, KT_UNARY_OP_NOT);
}

// Maps the operator node of a comparison to its operation. Operators of one token are told apart
// first, and a token not listed is taken as in; not in and is have nodes of their own.
static kt_binary_op_t comparison_op(kt_parse_node_t pn_op) {
    if (KT_PARSE_NODE_IS_TOKEN(pn_op)) {
        switch (KT_PARSE_NODE_LEAF_ARG(pn_op)) {
            case KT_TOKEN_OP_LESS: return KT_BINARY_OP_LESS;
            case KT_TOKEN_OP_MORE: return KT_BINARY_OP_MORE;
            case KT_TOKEN_OP_DBL_EQUAL: return KT_BINARY_OP_EQUAL;
            case KT_TOKEN_OP_LESS_EQUAL: return KT_BINARY_OP_LESS_EQUAL;
            case KT_TOKEN_OP_MORE_EQUAL: return KT_BINARY_OP_MORE_EQUAL;
            case KT_TOKEN_OP_NOT_EQUAL: return KT_BINARY_OP_NOT_EQUAL;
            default: return KT_BINARY_OP_IN;
        }
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_op, KT_RULE_comp_op_not_in)) {
        return KT_BINARY_OP_NOT_IN;
    }
    // comp_op_is: its child says "is not".
    return KT_PARSE_NODE_IS_NULL(as_struct(pn_op)->nodes[0]) ? KT_BINARY_OP_IS : KT_BINARY_OP_IS_NOT;
}

// Children alternate operand and operator, so five children mean two comparisons. In a < b < c the
// operand b is evaluated once. After a and b the stack is a b b, rot_three makes it b a b, and the
// comparison leaves b r. A true r is popped and c is compared with the kept b; a false r jumps to
// l_fail with b still below it.
void compile_comparison(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    size_t n = num_nodes(pns);
    size_t n_ops = (n - 1) / 2;
    size_t l_fail = n_ops > 1 ? comp_next_label(comp) : 0;
    compile_node(comp, pns->nodes[0]);
    for (size_t i = 0; i < n_ops; ++i) {
        compile_node(comp, pns->nodes[2 * i + 2]);
        bool is_last = i + 1 == n_ops;
        if (!is_last) {
            // a < b < c: b is kept for the next comparison.
            kt_emit_bc_dup_top(emit);
            kt_emit_bc_rot_three(emit);
        }
        kt_emit_bc_binary_op(emit, comparison_op(pns->nodes[2 * i + 1]));
        if (!is_last) {
            kt_emit_bc_jump_if_or_pop(emit, false, l_fail);
        }
    }
    if (n_ops > 1) {
        size_t l_end = comp_next_label(comp);
        // The normal path holds only the last result and jumps over the clean-up. At l_fail the
        // stack is b r, and rot_two with pop_top drops b, so both paths meet at l_end with one
        // value.
        kt_emit_bc_jump(emit, l_end);
        kt_emit_bc_label_assign(emit, l_fail);
        kt_emit_bc_adjust_stack_size(emit, 1); // the operand kept for a comparison that did not run
        kt_emit_bc_rot_two(emit);
        kt_emit_bc_pop_top(emit);
        kt_emit_bc_label_assign(emit, l_end);
    }
}

// Displays, subscripts and the like handle their starred items themselves, so a star_expr that
// reaches its handler stands where a single value is needed.
void compile_star_expr(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_syntax_error(comp, as_node(pns), KT_ERROR_TEXT("can't use starred expression here"));
}

void compile_binary_op_rule(compiler_t *comp, kt_parse_node_struct_t *pns) {
    unsigned rule = KT_PARSE_NODE_STRUCT_KIND(pns);
    kt_binary_op_t op = rule == KT_RULE_expr ? KT_BINARY_OP_OR : rule == KT_RULE_xor_expr ? KT_BINARY_OP_XOR
                                                                                           : KT_BINARY_OP_AND;
    compile_node(comp, pns->nodes[0]);
    // The rule itself names the operator, so the children are only operands. They are folded from
    // the left: a | b | c is (a | b) | c.
    for (size_t i = 1; i < num_nodes(pns); ++i) {
        compile_node(comp, pns->nodes[i]);
        kt_emit_bc_binary_op(comp->emit, op);
    }
}

// Children alternate operand and operator token. Each right operand is compiled before its
// operator is emitted, so a - b + c comes out as a b - c +.
void compile_binary_op_tokens(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    for (size_t i = 1; i + 1 < num_nodes(pns); i += 2) {
        compile_node(comp, pns->nodes[i + 1]);
        // Operator tokens from << on line up with the binary operations: kind - 36.
        unsigned tok = (unsigned)KT_PARSE_NODE_LEAF_ARG(pns->nodes[i]);
        kt_emit_bc_binary_op(comp->emit, (kt_binary_op_t)(tok - 36));
    }
}

// Child 0 is the operator token and child 1 the operand. A token that is neither plus nor minus is
// taken as the inversion.
void compile_factor_2(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[1]);
    unsigned tok = (unsigned)KT_PARSE_NODE_LEAF_ARG(pns->nodes[0]);
    kt_unary_op_t op = tok == KT_TOKEN_OP_PLUS    ? KT_UNARY_OP_POSITIVE
                       : tok == KT_TOKEN_OP_MINUS ? KT_UNARY_OP_NEGATIVE
                                                  : KT_UNARY_OP_INVERT;
    kt_emit_bc_unary_op(comp->emit, op);
}

void compile_power(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_node(comp, pns->nodes[0]);
    compile_node(comp, pns->nodes[1]);
    kt_emit_bc_binary_op(comp->emit, KT_BINARY_OP_POWER);
}

// ---- yield and await ------------------------------------------------------------------------------

static bool check_yield_allowed(compiler_t *comp, kt_parse_node_t pn, bool is_await) {
    // Only function-like scopes can be suspended. The flag is kept in the scope, so code compiled
    // after the body, such as the end of a lambda in compile_scope_lambda, can test it.
    if (!scope_kind_is_function_like(comp->scope_cur->kind)) {
        compile_syntax_error(comp, pn, is_await ? KT_ERROR_TEXT("'await' outside function")
                                                : KT_ERROR_TEXT("'yield' outside function"));
        return false;
    }
    comp->scope_cur->scope_flags |= KT_SCOPE_FLAG_GENERATOR;
    return true;
}

// Expects the iterable on the stack and replaces it by its iterator. The None above it is the
// first value sent to the iterator, since nothing has been sent in yet.
void compile_yield_from(compiler_t *comp) {
    kt_emit_bc_get_iter(comp->emit, false);
    kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_yield(comp->emit, KT_EMIT_YIELD_FROM);
}

// await x: x.__await__() is run as a sub-generator.
void compile_await_value(compiler_t *comp) {
    emit_t *emit = comp->emit;
    // Calling __await__ already yields an iterator, so no get_iter follows, unlike in
    // compile_yield_from. The None is again the first value sent.
    kt_emit_bc_load_method(emit, KT_QSTR___await__, false);
    kt_emit_bc_call_method(emit, 0, 0, 0);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_yield(emit, KT_EMIT_YIELD_FROM);
}

// Replaces the object on the stack by the awaited result of its method, called without arguments.
void compile_await_object_method(compiler_t *comp, qstr method) {
    kt_emit_bc_load_method(comp->emit, method, false);
    kt_emit_bc_call_method(comp->emit, 0, 0, 0);
    compile_await_value(comp);
}

// yield of the value on the stack. An async generator marks what it yields, so that the
// awaitables of its __anext__ tell it apart from what its awaits hand to the event loop.
static void compile_yield_value(compiler_t *comp) {
    if (comp->scope_cur->scope_flags & KT_SCOPE_FLAG_ASYNC) {
        // Only yield comes through here; compile_await_value emits its own yield. An async
        // function that awaits but does not yield therefore never gets this flag.
        comp->scope_cur->scope_flags |= KT_SCOPE_FLAG_ASYNC_GENERATOR;
        kt_emit_bc_call_intrinsic_1(comp->emit, KT_INTRINSIC1_ASYNC_GEN_WRAP);
    }
    kt_emit_bc_yield(comp->emit, KT_EMIT_YIELD_VALUE);
}

// Handles a bare yield, which yields None, yield from, and yield of a value. Each form leaves one
// value on the stack: what was sent in or, for yield from, what the sub-iterator returned.
void compile_yield_expr(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    if (!check_yield_allowed(comp, as_node(pns), false)) {
        return;
    }
    kt_parse_node_t arg = pns->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(arg)) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
        compile_yield_value(comp);
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_yield_arg_from)) {
        if (comp->scope_cur->scope_flags & KT_SCOPE_FLAG_ASYNC) {
            compile_syntax_error(comp, as_node(pns), KT_ERROR_TEXT("'yield from' inside async function"));
            return;
        }
        compile_node(comp, as_struct(arg)->nodes[0]);
        compile_yield_from(comp);
    } else {
        compile_node(comp, arg);
        compile_yield_value(comp);
    }
}

// await applies to its operand with all trailers: await a.b(c) makes the call first and awaits
// what it returns. That is why the trailers are compiled before compile_await_value.
void compile_atom_expr_await(compiler_t *comp, kt_parse_node_struct_t *pns) {
    if (!check_yield_allowed(comp, as_node(pns), true)) {
        return;
    }
    kt_parse_node_t *trailers;
    size_t n = kt_parse_node_extract_list(&pns->nodes[1], KT_RULE_atom_expr_trailers, &trailers);
    compile_atom_and_trailers(comp, pns->nodes[0], trailers, n);
    compile_await_value(comp);
}

// ---- Calls and trailers ----------------------------------------------------------------------------

// name=value (not a comprehension or a walrus).
static bool is_keyword_argument(kt_parse_node_t arg) {
    // The second child tells the forms of an argument node apart: f(x for x in y) has a comp_for
    // there and f(n := v) an argument_3; what remains is name=value.
    return KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_argument) &&
           !KT_PARSE_NODE_IS_STRUCT_KIND(as_struct(arg)->nodes[1], KT_RULE_comp_for) &&
           !KT_PARSE_NODE_IS_STRUCT_KIND(as_struct(arg)->nodes[1], KT_RULE_argument_3);
}

// Compiles the arguments and the call; the callee is already on the stack. n_positional_extra
// counts arguments the caller has pushed before, and they take part in the positions and limits.
// The first loop only checks the order of the arguments and emits nothing, the second compiles
// positional and starred ones, and the third keywords and mappings.
void compile_trailer_paren_helper(compiler_t *comp, kt_parse_node_t pn_arglist, bool is_method_call,
                                  size_t n_positional_extra) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *args;
    size_t n_args = kt_parse_node_extract_list(&pn_arglist, KT_RULE_arglist, &args);
    size_t n_positional = n_positional_extra, n_keyword = 0;
    unsigned star_flags = 0;
    kt_uint_t star_bits = 0;
    // Positional and starred arguments come first, then the keyword ones: a starred argument
    // may follow keywords (f(a=1, *b)), and CPython evaluates it before them too.
    bool seen_keyword = false, seen_dbl_star = false;
    for (size_t i = 0; i < n_args; ++i) {
        kt_parse_node_t arg = args[i];
        bool is_star = KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_arglist_star);
        if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_arglist_dbl_star)) {
            seen_dbl_star = true;
        } else if (is_keyword_argument(arg)) {
            if (!KT_PARSE_NODE_IS_ID(as_struct(arg)->nodes[0])) {
                compile_syntax_error(comp, arg, KT_ERROR_TEXT("keyword can't be an expression"));
                return;
            }
            seen_keyword = true;
        } else if (seen_dbl_star) {
            compile_syntax_error(comp, arg,
                                 is_star ? KT_ERROR_TEXT("iterable argument unpacking follows keyword argument unpacking")
                                         : KT_ERROR_TEXT("positional argument follows keyword argument unpacking"));
            return;
        } else if (seen_keyword && !is_star) {
            // f(a=1, b) is refused here, while f(a=1, *b) passes. After a ** argument both forms
            // have already been refused above.
            compile_syntax_error(comp, arg, KT_ERROR_TEXT("positional argument follows keyword argument"));
            return;
        }
    }
    for (size_t i = 0; i < n_args; ++i) {
        kt_parse_node_t arg = args[i];
        if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_arglist_star)) {
            if (n_positional > 29) {
                // The positions of star arguments travel as bits of a small integer.
                compile_syntax_error(comp, arg, KT_ERROR_TEXT("* argument at position above 29"));
                return;
            }
            star_flags |= KT_EMIT_STAR_FLAG_SINGLE;
            // The bit number is the argument's position, earlier pushes included. f(a, *b) sets
            // bit 1, giving 2; class C(*b) begins at position 2 and gives 4.
            star_bits |= (kt_uint_t)1 << n_positional;
            compile_node(comp, as_struct(arg)->nodes[0]);
            ++n_positional;
        } else if (!is_keyword_argument(arg) && !KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_arglist_dbl_star)) {
            if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_argument)) {
                kt_parse_node_struct_t *pns_arg = as_struct(arg);
                if (KT_PARSE_NODE_IS_STRUCT_KIND(pns_arg->nodes[1], KT_RULE_comp_for)) {
                    compile_comprehension(comp, pns_arg, SCOPE_GEN_EXPR);
                } else {
                    // name := value as an argument.
                    if (!KT_PARSE_NODE_IS_ID(pns_arg->nodes[0])) {
                        compile_syntax_error(comp, arg,
                                             KT_ERROR_TEXT("cannot use assignment expressions with expression"));
                        return;
                    }
                    compile_node(comp, as_struct(pns_arg->nodes[1])->nodes[0]);
                    // As in compile_namedexpr, the store uses up one copy and the other is the
                    // argument.
                    kt_emit_bc_dup_top(emit);
                    compile_store_id_walrus(comp, id_of(pns_arg->nodes[0]));
                }
            } else {
                compile_node(comp, arg);
            }
            ++n_positional;
        }
    }
    for (size_t i = 0; i < n_args; ++i) {
        kt_parse_node_t arg = args[i];
        if (KT_PARSE_NODE_IS_STRUCT_KIND(arg, KT_RULE_arglist_dbl_star)) {
            star_flags |= KT_EMIT_STAR_FLAG_DOUBLE;
            kt_emit_bc_load_null(emit); // a pair without a name is a mapping to expand
            compile_node(comp, as_struct(arg)->nodes[0]);
            ++n_keyword;
        } else if (is_keyword_argument(arg)) {
            kt_parse_node_struct_t *pns_arg = as_struct(arg);
            // Name and value go on the stack as a pair, so n_keyword counts pairs and not stack
            // slots.
            kt_emit_bc_load_const_str(emit, id_of(pns_arg->nodes[0]));
            compile_node(comp, pns_arg->nodes[1]);
            ++n_keyword;
        }
    }
    if (n_positional > 255 || n_keyword > 255) {
        // Each count has one byte in the call's operand.
        compile_syntax_error(comp, pn_arglist, KT_ERROR_TEXT("too many arguments"));
        return;
    }
    if (star_flags != 0) {
        // Pushed last, so the bits lie above all arguments. Whether they are there depends on the
        // flags and not on the bits: f(**k) has the double flag and no starred position, and
        // pushes 0.
        kt_emit_bc_load_const_small_int(emit, (kt_int_t)star_bits);
    }
    if (is_method_call) {
        kt_emit_bc_call_method(emit, n_positional - n_positional_extra, n_keyword, star_flags);
    } else {
        kt_emit_bc_call_function(emit, n_positional, n_keyword, star_flags);
    }
}

static bool is_star(kt_parse_node_t pn);
static void compile_tuple_items(compiler_t *comp, kt_parse_node_t *items, size_t n);

// x[*a] indexes with the tuple (*a,)
void compile_subscript_index(compiler_t *comp, kt_parse_node_t pn) {
    // This is for a lone starred index. An index with commas is a subscriptlist and becomes a
    // tuple in compile_subscript.
    if (is_star(pn)) {
        compile_tuple_items(comp, &pn, 1);
        return;
    }
    compile_node(comp, pn);
}

void compile_trailer_paren(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_trailer_paren_helper(comp, pns->nodes[0], false, 0);
}

void compile_trailer_bracket(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_subscript_index(comp, pns->nodes[0]);
    kt_emit_bc_subscr(comp->emit, KT_EMIT_SUBSCR_LOAD);
}

void compile_trailer_period(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_emit_bc_attr(comp->emit, id_of(pns->nodes[0]), KT_EMIT_ATTR_LOAD);
}

// The first parameter of the function being compiled (super()'s second argument), or null.
static qstr first_param(scope_t *scope) {
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        if (scope->id_info[i].flags & ID_FLAG_IS_PARAM) {
            return scope->id_info[i].qst;
        }
    }
    return KT_QSTRnull;
}

// An empty argument list is a null child, so this tells super() from super(A, b), which is
// compiled as an ordinary call.
static bool is_call_with_no_args(kt_parse_node_t pn) {
    return KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_trailer_paren) && KT_PARSE_NODE_IS_NULL(as_struct(pn)->nodes[0]);
}

// super() in a method: super(__class__, first parameter). Returns the trailers consumed.
static size_t compile_super_call(compiler_t *comp, kt_parse_node_t *trailers, size_t n) {
    emit_t *emit = comp->emit;
    qstr self = first_param(comp->scope_cur);
    if (self == KT_QSTRnull) {
        compile_syntax_error(comp, trailers[0], KT_ERROR_TEXT("super() can't find self"));
        // Claiming all trailers ends the caller's loop, as there is nothing more to compile after
        // the error.
        return n;
    }
    compile_load_id(comp, KT_QSTR_super);
    // Using the name is what captures it. Pass 1 records __class__ as undecided in the method, and
    // run_passes then closes over the hidden record that compile_scope_class made in the class
    // scope.
    compile_load_id(comp, KT_QSTR___class__);
    compile_load_id(comp, self);
    // super().name(args) becomes a method load that works on the three values just pushed, with no
    // separate call of super. It uses up three trailers: the empty call, .name and (args). In
    // other cases, such as super().x, super is called with two arguments and the caller goes on
    // with the trailer after the empty call.
    if (n >= 3 && KT_PARSE_NODE_IS_STRUCT_KIND(trailers[1], KT_RULE_trailer_period) &&
        KT_PARSE_NODE_IS_STRUCT_KIND(trailers[2], KT_RULE_trailer_paren)) {
        kt_emit_bc_load_method(emit, id_of(as_struct(trailers[1])->nodes[0]), true);
        compile_trailer_paren_helper(comp, as_struct(trailers[2])->nodes[0], true, 0);
        return 3;
    }
    kt_emit_bc_call_function(emit, 2, 0, 0);
    return 1;
}

// OrderedDict({k: v, ...}): an empty OrderedDict filled in the written order.
static bool compile_ordered_dict_literal(compiler_t *comp, kt_parse_node_t pn_trailer) {
    // All checks come before the first emit: on false the caller compiles the call in the ordinary
    // way and must find nothing emitted. An empty display, one pair and a list of pairs are
    // handled; a comprehension, a set display or a ** entry gives false.
    kt_parse_node_t pn_arg = as_struct(pn_trailer)->nodes[0];
    if (!KT_PARSE_NODE_IS_STRUCT_KIND(pn_arg, KT_RULE_atom_brace)) {
        return false;
    }
    kt_parse_node_t pn_inner = as_struct(pn_arg)->nodes[0];
    kt_parse_node_t *items = nullptr;
    size_t n = 0;
    // A display with one entry has no dictorsetmaker around it, so to begin with the inner node
    // itself is taken as the first entry.
    kt_parse_node_t first = pn_inner, tail = KT_PARSE_NODE_NULL;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_inner, KT_RULE_dictorsetmaker)) {
        first = as_struct(pn_inner)->nodes[0];
        tail = as_struct(pn_inner)->nodes[1];
        if (!KT_PARSE_NODE_IS_STRUCT_KIND(tail, KT_RULE_dictorsetmaker_list)) {
            return false; // a comprehension
        }
        n = kt_parse_node_extract_list(&as_struct(tail)->nodes[0], KT_RULE_dictorsetmaker_list2, &items);
    }
    if (!KT_PARSE_NODE_IS_NULL(first) && !KT_PARSE_NODE_IS_STRUCT_KIND(first, KT_RULE_dictorsetmaker_item)) {
        return false; // a set display
    }
    for (size_t i = 0; i < n; ++i) {
        if (!KT_PARSE_NODE_IS_STRUCT_KIND(items[i], KT_RULE_dictorsetmaker_item)) {
            return false;
        }
    }
    emit_t *emit = comp->emit;
    compile_load_id(comp, KT_QSTR_OrderedDict);
    kt_emit_bc_call_function(emit, 0, 0, 0);
    // Round 0 takes first and round i takes items[i - 1], so n further items need n + 1 rounds.
    // For an empty display first is null and no round runs. The dict stays on the stack from one
    // store_map to the next.
    for (size_t i = 0; i <= n && !KT_PARSE_NODE_IS_NULL(first); ++i) {
        kt_parse_node_struct_t *pns_item = as_struct(i == 0 ? first : items[i - 1]);
        compile_node(comp, pns_item->nodes[1]);
        compile_node(comp, pns_item->nodes[0]);
        kt_emit_bc_store_map(emit);
    }
    return true;
}

// Compiles an atom and then its trailers from left to right, each working on the value the one
// before left on the stack. super() and OrderedDict({...}) are recognised by their spelling, not
// by what the names refer to. super() gets its treatment only directly in a def; in a lambda or a
// comprehension it is compiled as a plain call. i starts after the trailers these forms have used
// up.
void compile_atom_and_trailers(compiler_t *comp, kt_parse_node_t pn_atom, kt_parse_node_t *trailers, size_t n) {
    emit_t *emit = comp->emit;
    size_t i = 0;
    if (n > 0 && is_call_with_no_args(trailers[0]) && pn_atom == kt_parse_node_new_leaf(KT_PARSE_NODE_ID, KT_QSTR_super) &&
        comp->scope_cur->kind == SCOPE_FUNCTION) {
        i = compile_super_call(comp, trailers, n);
    } else if (n > 0 && pn_atom == kt_parse_node_new_leaf(KT_PARSE_NODE_ID, KT_QSTR_OrderedDict) &&
               KT_PARSE_NODE_IS_STRUCT_KIND(trailers[0], KT_RULE_trailer_paren) &&
               compile_ordered_dict_literal(comp, trailers[0])) {
        i = 1;
    } else {
        compile_node(comp, pn_atom);
    }
    for (; i < n; ++i) {
        kt_parse_node_t t = trailers[i];
        if (i + 1 < n && KT_PARSE_NODE_IS_STRUCT_KIND(t, KT_RULE_trailer_period) &&
            KT_PARSE_NODE_IS_STRUCT_KIND(trailers[i + 1], KT_RULE_trailer_paren)) {
            // obj.name(...) calls the method without making a bound method.
            kt_emit_bc_load_method(emit, id_of(as_struct(t)->nodes[0]), false);
            compile_trailer_paren_helper(comp, as_struct(trailers[i + 1])->nodes[0], true, 0);
            // Skips the call trailer, which was compiled together with the name. In a.b.c(d) only
            // .c and (d) pair up; .b is a plain attribute load.
            ++i;
        } else {
            compile_node(comp, t);
        }
    }
}

void compile_atom_expr_normal(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t *trailers;
    size_t n = kt_parse_node_extract_list(&pns->nodes[1], KT_RULE_atom_expr_trailers, &trailers);
    compile_atom_and_trailers(comp, pns->nodes[0], trailers, n);
}

// ---- Subscripts and slices -----------------------------------------------------------------------------

// The rest of a slice after its start: ":" [stop] [":" [step]].
static void compile_slice_rest(compiler_t *comp, kt_parse_node_struct_t *pns_subscript_3) {
    emit_t *emit = comp->emit;
    // The start is already on the stack. A missing stop has to be pushed as None to hold its
    // place, while a missing step is left out and the count is 2 instead of 3. x[a:] pushes a and
    // None and builds from 2; x[a::c] pushes a, None and c and builds from 3.
    kt_parse_node_t pn = pns_subscript_3->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(pn)) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE); // x:
        kt_emit_bc_build(emit, 2, KT_EMIT_BUILD_SLICE);
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_subscript_3c)) {
        kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE); // x::z
        kt_parse_node_t step = as_struct(pn)->nodes[0];
        if (KT_PARSE_NODE_IS_NULL(step)) {
            kt_emit_bc_build(emit, 2, KT_EMIT_BUILD_SLICE);
        } else {
            compile_node(comp, step);
            kt_emit_bc_build(emit, 3, KT_EMIT_BUILD_SLICE);
        }
    } else if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_subscript_3d)) {
        compile_node(comp, as_struct(pn)->nodes[0]); // x:y:z
        // For x[a:b:] the second colon is written without a step, so the node is there but its
        // child is null.
        kt_parse_node_t pn_sliceop = as_struct(pn)->nodes[1];
        kt_parse_node_t step = as_struct(pn_sliceop)->nodes[0];
        if (KT_PARSE_NODE_IS_NULL(step)) {
            kt_emit_bc_build(emit, 2, KT_EMIT_BUILD_SLICE);
        } else {
            compile_node(comp, step);
            kt_emit_bc_build(emit, 3, KT_EMIT_BUILD_SLICE);
        }
    } else {
        compile_node(comp, pn); // x:y
        kt_emit_bc_build(emit, 2, KT_EMIT_BUILD_SLICE);
    }
}

// Three rules share this handler. x[a:b] compiles the start and finds the rest of the slice in
// child 1; x[:b] pushes None for the start and is itself the rest; an index with commas becomes a
// tuple.
void compile_subscript(compiler_t *comp, kt_parse_node_struct_t *pns) {
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_subscript_2:
            compile_node(comp, pns->nodes[0]);
            compile_slice_rest(comp, as_struct(pns->nodes[1]));
            break;
        case KT_RULE_subscript_3:
            kt_emit_bc_load_const_tok(comp->emit, KT_TOKEN_KW_NONE);
            compile_slice_rest(comp, pns);
            break;
        default: // subscriptlist: a tuple index, which may unpack (x[a, *b])
            compile_tuple_items(comp, pns->nodes, num_nodes(pns));
            break;
    }
}

// ---- Displays --------------------------------------------------------------------------------------------

static void compile_items(compiler_t *comp, kt_parse_node_t *items, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        compile_node(comp, items[i]);
    }
}

static bool is_star(kt_parse_node_t pn) { return KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_star_expr); }

static bool has_star_item(const kt_parse_node_t *items, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (is_star(items[i])) {
            return true;
        }
    }
    return false;
}

// A list or set display with starred items (head, when not null, comes before the n items):
// the plain items before the first star are built at once, every later item is added by the
// collection's own methods, in written order.
static void compile_collection_with_stars(compiler_t *comp, kt_parse_node_t head, kt_parse_node_t *items, size_t n,
                                          kt_emit_build_kind_t kind) {
    emit_t *emit = comp->emit;
    size_t n_head = KT_PARSE_NODE_IS_NULL(head) ? 0 : 1;
    size_t n_all = n_head + n;
    // Numbers head and items as one sequence: with a head, item(0) is head and item(1) is
    // items[0]. Callers whose first entry is stored apart from the others need not join them in an
    // array.
    auto item = [&](size_t i) { return i < n_head ? head : items[i - n_head]; };
    size_t n_lead = 0;
    // For [a, b, *c, d] the items a and b are built into a list of 2, then c is added with extend
    // and d with append. A display that begins with a star starts from an empty collection.
    while (n_lead < n_all && !is_star(item(n_lead))) {
        compile_node(comp, item(n_lead));
        ++n_lead;
    }
    kt_emit_bc_build(emit, n_lead, kind);
    bool is_list = kind == KT_EMIT_BUILD_LIST;
    for (size_t i = n_lead; i < n_all; ++i) {
        kt_parse_node_t pn = item(i);
        // The method call uses up the duplicate, so the collection stays below for the next item.
        // The call's own result is popped, which brings the stack back to the same height after
        // each item.
        kt_emit_bc_dup_top(emit);
        if (is_star(pn)) {
            kt_emit_bc_load_method(emit, is_list ? KT_QSTR_extend : KT_QSTR_update, false);
            compile_node(comp, as_struct(pn)->nodes[0]);
        } else {
            kt_emit_bc_load_method(emit, is_list ? KT_QSTR_append : KT_QSTR_add, false);
            compile_node(comp, pn);
        }
        kt_emit_bc_call_method(emit, 1, 0, 0);
        kt_emit_bc_pop_top(emit);
    }
}

// A tuple display; with starred items it is built as a list and then frozen.
static void compile_tuple_items(compiler_t *comp, kt_parse_node_t *items, size_t n) {
    if (!has_star_item(items, n)) {
        compile_items(comp, items, n);
        kt_emit_bc_build(comp->emit, n, KT_EMIT_BUILD_TUPLE);
        return;
    }
    compile_collection_with_stars(comp, KT_PARSE_NODE_NULL, items, n, KT_EMIT_BUILD_LIST);
    kt_emit_bc_call_intrinsic_1(comp->emit, KT_INTRINSIC1_LIST_TO_TUPLE);
}

void compile_tuple_rule(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_tuple_items(comp, pns->nodes, num_nodes(pns));
}

// Two children alone do not make a comprehension, as (a, b) has two as well; the second must be a
// comp_for.
static bool is_comprehension(kt_parse_node_t pn) {
    return KT_PARSE_NODE_IS_STRUCT(pn) && num_nodes(as_struct(pn)) == 2 &&
           KT_PARSE_NODE_IS_STRUCT_KIND(as_struct(pn)->nodes[1], KT_RULE_comp_for);
}

// An empty pair of parentheses is the empty tuple and a comprehension makes a generator. Whatever
// is left is taken as a tuple whose items are the node's children, so it must be a struct node by
// then.
void compile_atom_paren(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t pn = pns->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(pn)) {
        kt_emit_bc_build(comp->emit, 0, KT_EMIT_BUILD_TUPLE);
        return;
    }
    if (is_comprehension(pn)) {
        compile_comprehension(comp, as_struct(pn), SCOPE_GEN_EXPR);
        return;
    }
    compile_tuple_rule(comp, as_struct(pn));
}

static void compile_list_items(compiler_t *comp, kt_parse_node_t *items, size_t n) {
    if (has_star_item(items, n)) {
        compile_collection_with_stars(comp, KT_PARSE_NODE_NULL, items, n, KT_EMIT_BUILD_LIST);
        return;
    }
    compile_items(comp, items, n);
    kt_emit_bc_build(comp->emit, n, KT_EMIT_BUILD_LIST);
}

void compile_atom_bracket(compiler_t *comp, kt_parse_node_struct_t *pns) {
    kt_parse_node_t pn = pns->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(pn)) {
        kt_emit_bc_build(comp->emit, 0, KT_EMIT_BUILD_LIST);
        return;
    }
    // Several items or a comprehension arrive as a testlist_comp. Another node is a single
    // element, as the call in [f(x)], and is passed below as an array of one through the address
    // of pn.
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_testlist_comp)) {
        if (is_comprehension(pn)) {
            compile_comprehension(comp, as_struct(pn), SCOPE_LIST_COMP);
            return;
        }
        kt_parse_node_struct_t *pns_list = as_struct(pn);
        compile_list_items(comp, pns_list->nodes, num_nodes(pns_list));
        return;
    }
    compile_list_items(comp, &pn, 1);
}

static bool is_dict_entry(kt_parse_node_t pn) {
    return KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_dictorsetmaker_item) ||
           KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_dictorsetmaker_dbl_star);
}

// {k: v, **m, ...}: pairs are stored and mappings merged in written order.
static void compile_dict_entries(compiler_t *comp, kt_parse_node_t first, kt_parse_node_t *rest, size_t n_rest) {
    emit_t *emit = comp->emit;
    size_t n = 1 + n_rest;
    // Nothing has been compiled yet, so n is not a number of items to take from the stack, as it
    // is for lists, tuples and sets. The entries are added one by one afterwards.
    kt_emit_bc_build(emit, n, KT_EMIT_BUILD_MAP);
    for (size_t i = 0; i < n; ++i) {
        kt_parse_node_struct_t *pns_item = as_struct(i == 0 ? first : rest[i - 1]);
        if (KT_PARSE_NODE_STRUCT_KIND(pns_item) == KT_RULE_dictorsetmaker_dbl_star) {
            // The mapping is merged by the dict's update method at its place in the order, so
            // later entries win: {**m, k: v} ends with v under k, while {k: v, **m} takes m's
            // value if it has one.
            kt_emit_bc_dup_top(emit);
            kt_emit_bc_load_method(emit, KT_QSTR_update, false);
            compile_node(comp, pns_item->nodes[0]);
            kt_emit_bc_call_method(emit, 1, 0, 0);
            kt_emit_bc_pop_top(emit);
            continue;
        }
        // Values are evaluated before their keys: STORE_MAP takes the dict, value, key.
        compile_node(comp, pns_item->nodes[1]);
        compile_node(comp, pns_item->nodes[0]);
        kt_emit_bc_store_map(emit);
    }
}

void compile_atom_brace(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t pn = pns->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(pn)) {
        kt_emit_bc_build(emit, 0, KT_EMIT_BUILD_MAP);
        return;
    }
    // A single entry comes without a dictorsetmaker around it; the node is then the entry and
    // n_rest stays 0.
    kt_parse_node_t first = pn;
    kt_parse_node_t *rest = nullptr;
    size_t n_rest = 0;
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_dictorsetmaker)) {
        kt_parse_node_struct_t *pns_maker = as_struct(pn);
        first = pns_maker->nodes[0];
        if (KT_PARSE_NODE_IS_STRUCT_KIND(pns_maker->nodes[1], KT_RULE_comp_for)) {
            bool is_dict = KT_PARSE_NODE_IS_STRUCT_KIND(first, KT_RULE_dictorsetmaker_item);
            compile_comprehension(comp, pns_maker, is_dict ? SCOPE_DICT_COMP : SCOPE_SET_COMP);
            return;
        }
        n_rest = kt_parse_node_extract_list(&as_struct(pns_maker->nodes[1])->nodes[0], KT_RULE_dictorsetmaker_list2,
                                            &rest);
    }
    // The first entry decides between dict and set, and the others must agree: {1: 2, 3} is
    // refused as a dict with a bare value and {1, 2: 3} as a set with a pair. A ** entry counts as
    // a dict entry, so {**a, 1: 2} passes. The check runs before anything is emitted.
    bool is_dict = is_dict_entry(first);
    for (size_t i = 0; i < n_rest; ++i) {
        if (is_dict_entry(rest[i]) != is_dict) {
            compile_syntax_error(comp, pn, is_dict ? KT_ERROR_TEXT("expecting key:value for dict")
                                                   : KT_ERROR_TEXT("expecting just a value for set"));
            return;
        }
    }
    if (is_dict) {
        compile_dict_entries(comp, first, rest, n_rest);
        return;
    }
    if (is_star(first) || has_star_item(rest, n_rest)) {
        compile_collection_with_stars(comp, first, rest, n_rest, KT_EMIT_BUILD_SET);
        return;
    }
    compile_node(comp, first);
    compile_items(comp, rest, n_rest);
    kt_emit_bc_build(emit, 1 + n_rest, KT_EMIT_BUILD_SET);
}

// Displays and comprehensions take key:value nodes apart themselves, so one that gets here through
// compile_node stands where a single value is needed.
void compile_dictorsetmaker_item(compiler_t *comp, kt_parse_node_struct_t *pns) {
    compile_syntax_error(comp, as_node(pns), KT_ERROR_TEXT("invalid syntax"));
}

// ---- Comprehensions -----------------------------------------------------------------------------------------

void compile_comprehension(compiler_t *comp, kt_parse_node_struct_t *pns, scope_kind_t kind) {
    emit_t *emit = comp->emit;
    kt_parse_node_struct_t *pns_comp_for = as_struct(pns->nodes[1]);
    // comp_for: targets, iterable, rest of the clauses, scope.
    if (comp->pass == KT_PASS_SCOPE) {
        // The scope is made in pass 1 only and kept in the tree, where later passes find it again.
        // A new one in each pass would lose the name kinds and slots already worked out. The same
        // holds for functions and classes below.
        pns_comp_for->nodes[3] = (kt_parse_node_t)scope_new_and_link(comp, kind, as_node(pns));
    }
    scope_t *scope = (scope_t *)pns_comp_for->nodes[3];
    compile_make_function(comp, scope, 0, 0);
    // The outermost iterable is evaluated here, in the enclosing scope.
    compile_node(comp, pns_comp_for->nodes[1]);
    if (kind == SCOPE_GEN_EXPR) {
        kt_emit_bc_get_iter(emit, false);
    }
    kt_emit_bc_call_function(emit, 1, 0, 0);
}

// Compiles one for clause and all that follows it, with the clause's iterator already on the
// stack. The loop over pn_iter passes through the if clauses until it meets the end, where the
// value is produced, or another for, which recurses with for_depth + 1.
void compile_scope_comp_iter(compiler_t *comp, kt_parse_node_struct_t *pns_comp_for, kt_parse_node_t pn_inner_expr,
                             size_t for_depth) {
    kt_cstack_check(); // the source's nesting is recursion here
    emit_t *emit = comp->emit;
    size_t l_top = comp_next_label(comp);
    size_t l_end = comp_next_label(comp);
    kt_emit_bc_label_assign(emit, l_top);
    kt_emit_bc_for_iter(emit, l_end);
    c_assign(comp, pns_comp_for->nodes[0], ASSIGN_STORE);
    kt_parse_node_t pn_iter = pns_comp_for->nodes[2];
    for (;;) {
        if (KT_PARSE_NODE_IS_NULL(pn_iter)) {
            // The innermost value.
            scope_kind_t kind = comp->scope_cur->kind;
            if (kind == SCOPE_GEN_EXPR) {
                compile_node(comp, pn_inner_expr);
                kt_emit_bc_yield(emit, KT_EMIT_YIELD_VALUE);
                // The yield leaves the value sent in, which a generator expression has no use for.
                kt_emit_bc_pop_top(emit);
            } else if (kind == SCOPE_DICT_COMP) {
                // Value first, then key, the same order as in compile_dict_entries.
                compile_node(comp, as_struct(pn_inner_expr)->nodes[1]);
                compile_node(comp, as_struct(pn_inner_expr)->nodes[0]);
                kt_emit_bc_store_comp(emit, kind, 4 * for_depth + 5);
            } else {
                compile_node(comp, pn_inner_expr);
                // The offset reaches the collection below the iterators. Each open for holds four
                // slots and the value takes one more, so it is 4 * (for_depth + 1) + 1: 5 in a
                // single loop and 9 inside a second one. The dict case passes the same number
                // although it has two items on the stack; the kind goes along to tell them apart.
                kt_emit_bc_store_comp(emit, kind, 4 * for_depth + 5);
            }
            break;
        }
        if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_iter, KT_RULE_comp_for)) {
            kt_parse_node_struct_t *pns_inner = as_struct(pn_iter);
            compile_node(comp, pns_inner->nodes[1]);
            kt_emit_bc_get_iter(emit, true);
            compile_scope_comp_iter(comp, pns_inner, pn_inner_expr, for_depth + 1);
            break;
        }
        // comp_if: condition, rest of the clauses.
        kt_parse_node_struct_t *pns_if = as_struct(pn_iter);
        // A false condition moves on to the next item of this for clause: in [x for x in a if p
        // for y in b] a false p goes to the next x without evaluating b.
        c_if_cond(comp, pns_if->nodes[0], false, l_top);
        pn_iter = pns_if->nodes[1];
    }
    // Reached after a value has been produced and also after an inner loop has run out; both
    // continue with the next item of this clause.
    kt_emit_bc_jump(emit, l_top);
    kt_emit_bc_label_assign(emit, l_end);
    kt_emit_bc_for_iter_end(emit);
}

// ---- Functions, lambdas and classes ------------------------------------------------------------------------

void compile_make_function(compiler_t *comp, scope_t *scope, size_t n_pos_defaults, size_t n_kw_defaults) {
    emit_t *emit = comp->emit;
    // Names of a module scope are globals and not cells, so there is nothing to capture from it.
    if (comp->scope_cur->kind == SCOPE_MODULE) {
        kt_emit_bc_make_function(emit, scope, n_pos_defaults, n_kw_defaults);
        return;
    }
    // The cells of this scope that the new one takes as free variables, in this scope's order.
    size_t n_closed = 0;
    scope_t *cur = comp->scope_cur;
    for (size_t i = 0; i < cur->id_info_len; ++i) {
        id_info_t *id = &cur->id_info[i];
        if (id->kind != ID_INFO_KIND_CELL && id->kind != ID_INFO_KIND_FREE) {
            continue;
        }
        if (scope_find_free(scope, id->qst) != nullptr) {
            // FAST pushes the cell itself and not its content, so that both functions share one
            // variable. number_scope gives the new scope's free variables their slots by the same
            // walk over these records, and the order must stay the same in both. A comprehension
            // or function scope just made in pass 1 has no free names yet, so nothing is pushed
            // then.
            kt_emit_bc_load_local(emit, id->qst, id->local_num, KT_EMIT_IDOP_LOCAL_FAST);
            ++n_closed;
        }
    }
    if (n_closed == 0) {
        kt_emit_bc_make_function(emit, scope, n_pos_defaults, n_kw_defaults);
        return;
    }
    if (n_closed > 255) {
        // The cell count of a closure is one byte.
        compile_syntax_error(comp, scope->pn, KT_ERROR_TEXT("too many variables captured by a closure"));
        return;
    }
    // The default values lie below the cells, because compile_function_object compiles them before
    // it comes here.
    kt_emit_bc_make_closure(emit, scope, n_closed, n_pos_defaults, n_kw_defaults);
}

// The parts of a parameter node: its name (null for a bare star), its default, and its kind.
struct param_t {
    qstr name;
    kt_parse_node_t pn_default;
    enum { PLAIN, STAR, DBL_STAR, SLASH } kind;
};

// Reduces the shapes a parameter has in the tree to one record. A plain name is a leaf and / a
// token; the others are struct nodes. The default is child 2 in a def, after the annotation, but
// child 1 in a lambda, which has none. Annotations are passed over.
static param_t param_parts(kt_parse_node_t pn) {
    param_t p = {KT_QSTRnull, KT_PARSE_NODE_NULL, param_t::PLAIN};
    if (KT_PARSE_NODE_IS_ID(pn)) {
        p.name = id_of(pn);
        return p;
    }
    if (KT_PARSE_NODE_IS_TOKEN_KIND(pn, KT_TOKEN_OP_SLASH)) {
        p.kind = param_t::SLASH; // the parameters before it are positional only
        return p;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_typedargslist_name: // NAME [: annotation] [= default]
            p.name = id_of(pns->nodes[0]);
            p.pn_default = pns->nodes[2];
            break;
        case KT_RULE_varargslist_name: // NAME = default
            p.name = id_of(pns->nodes[0]);
            p.pn_default = pns->nodes[1];
            break;
        case KT_RULE_typedargslist_star:
        case KT_RULE_varargslist_star: {
            p.kind = param_t::STAR;
            kt_parse_node_t pn_name = pns->nodes[0];
            // In a def the name after the star may be wrapped in a node with its annotation. A
            // bare star has a null child and gives the null name, by which compile_scope_params
            // knows it.
            if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_name, KT_RULE_tfpdef) ||
                KT_PARSE_NODE_IS_STRUCT_KIND(pn_name, KT_RULE_tfpdef_star)) {
                pn_name = as_struct(pn_name)->nodes[0];
            }
            p.name = KT_PARSE_NODE_IS_NULL(pn_name) ? KT_QSTRnull : id_of(pn_name);
            break;
        }
        default: // typedargslist_dbl_star, varargslist_dbl_star
            p.kind = param_t::DBL_STAR;
            p.name = id_of(pns->nodes[0]);
            break;
    }
    return p;
}

static size_t extract_params(kt_parse_node_t *pn, bool is_lambda, kt_parse_node_t **params) {
    return kt_parse_node_extract_list(pn, is_lambda ? KT_RULE_varargslist : KT_RULE_typedargslist, params);
}

// Pass 1 of a function or lambda scope: its parameters become its first locals.
void compile_scope_params(compiler_t *comp, scope_t *scope) {
    kt_parse_node_struct_t *pns = as_struct(scope->pn);
    bool is_lambda = scope->kind == SCOPE_LAMBDA;
    kt_parse_node_t *params;
    size_t n = extract_params(&pns->nodes[is_lambda ? 0 : 1], is_lambda, &params);
    // These flags enforce the order: nothing may follow **, a second * is refused, and / needs a
    // positional parameter before it and no star. def f(a, /, b, *, c=1, **k) passes with
    // num_pos_args 2, num_kwonly_args 1 and the records a, b, c, k, where a is marked positional
    // only.
    bool have_star = false, have_dbl_star = false, have_slash = false;
    for (size_t i = 0; i < n; ++i) {
        param_t p = param_parts(params[i]);
        if (have_dbl_star) {
            compile_syntax_error(comp, params[i], KT_ERROR_TEXT("invalid syntax: parameter after **"));
            return;
        }
        uint8_t flags = ID_FLAG_IS_PARAM;
        if (p.kind == param_t::SLASH) {
            if (have_slash || have_star || scope->num_pos_args == 0) {
                compile_syntax_error(comp, params[i], KT_ERROR_TEXT("invalid syntax: misplaced /"));
                return;
            }
            have_slash = true;
            // Keywords never bind the parameters so far: their names are hidden from binding.
            for (size_t j = 0; j < scope->id_info_len; ++j) {
                if (scope->id_info[j].flags & ID_FLAG_IS_PARAM) {
                    scope->id_info[j].flags |= ID_FLAG_IS_POS_ONLY_PARAM;
                }
            }
            continue;
        }
        if (p.kind == param_t::STAR) {
            if (have_star) {
                compile_syntax_error(comp, params[i], KT_ERROR_TEXT("invalid syntax: misplaced *"));
                return;
            }
            have_star = true;
            if (p.name == KT_QSTRnull) {
                continue; // a bare star only ends the positional parameters
            }
            flags |= ID_FLAG_IS_STAR_PARAM;
            scope->scope_flags |= KT_SCOPE_FLAG_VARARGS;
        } else if (p.kind == param_t::DBL_STAR) {
            have_dbl_star = true;
            flags |= ID_FLAG_IS_DBL_STAR_PARAM;
            scope->scope_flags |= KT_SCOPE_FLAG_VARKEYWORDS;
        } else if (have_star) {
            // After a star, bare or named, the remaining plain parameters can be given by keyword
            // only.
            scope->num_kwonly_args += 1;
        } else {
            scope->num_pos_args += 1;
        }
        // Nothing but parameters has been recorded so far, so a hit means a repeated name, as in
        // def f(a, a).
        id_info_t *id = scope_find(scope, p.name);
        if (id != nullptr) {
            compile_syntax_error(comp, params[i], KT_ERROR_TEXT("duplicate argument in function definition"));
            return;
        }
        id = scope_find_or_add_id(scope, p.name, ID_INFO_KIND_LOCAL);
        id->kind = ID_INFO_KIND_LOCAL;
        id->flags = flags;
    }
}

// The defaults a definition compiled: positional ones, and keyword-only ones.
struct param_defaults_t {
    size_t n_positional;
    size_t n_keyword;
};

// At the definition: the default values, as (positional tuple or null, keyword dict or null).
// A default may itself define a function with defaults, so the counts live here, not in comp.
static param_defaults_t compile_param_defaults(compiler_t *comp, kt_parse_node_t pn_params, bool is_lambda) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *params;
    size_t n = extract_params(&pn_params, is_lambda, &params);
    bool have_star = false;
    // For def f(a, b=1, *, c=2) the value 1 is pushed, turned into the tuple (1,) when c is
    // reached, and followed by a dict in which 2 is stored under c; both counts are 1. Without any
    // default nothing is pushed and both counts stay 0.
    param_defaults_t d = {0, 0};
    for (size_t i = 0; i < n; ++i) {
        param_t p = param_parts(params[i]);
        if (p.kind == param_t::STAR) {
            have_star = true;
            continue;
        }
        if (p.kind == param_t::DBL_STAR || p.kind == param_t::SLASH) {
            continue;
        }
        if (KT_PARSE_NODE_IS_NULL(p.pn_default)) {
            // Only positional parameters need their defaults at the end. Keyword-only ones are
            // bound by name, so def f(*, a=1, b) passes.
            if (!have_star && d.n_positional > 0) {
                compile_syntax_error(comp, params[i], KT_ERROR_TEXT("non-default argument follows default argument"));
                return d;
            }
            continue;
        }
        if (!have_star) {
            // Positional defaults stay as single values on the stack until their number is known,
            // at the first keyword-only default or after the loop.
            compile_node(comp, p.pn_default);
            d.n_positional += 1;
            continue;
        }
        if (d.n_keyword == 0) {
            // The first keyword-only default: the positional ones so far become a tuple.
            if (d.n_positional > 0) {
                kt_emit_bc_build(emit, d.n_positional, KT_EMIT_BUILD_TUPLE);
            } else {
                kt_emit_bc_load_null(emit);
            }
            kt_emit_bc_build(emit, 0, KT_EMIT_BUILD_MAP);
        }
        compile_node(comp, p.pn_default);
        kt_emit_bc_load_const_str(emit, p.name);
        kt_emit_bc_store_map(emit);
        d.n_keyword += 1;
    }
    // No keyword-only default came up, so the tuple is still to be built, and a null takes the
    // place of the dict. The stack thus holds two items whenever there is a default of either
    // sort.
    if (d.n_positional > 0 && d.n_keyword == 0) {
        kt_emit_bc_build(emit, d.n_positional, KT_EMIT_BUILD_TUPLE);
        kt_emit_bc_load_null(emit);
    }
    return d;
}

// The function object of a def or lambda; the defaults are compiled first.
static void compile_function_object(compiler_t *comp, kt_parse_node_struct_t *pns, scope_kind_t kind,
                                    size_t scope_slot, kt_parse_node_t pn_params, uint16_t scope_flags) {
    if (comp->pass == KT_PASS_SCOPE) {
        // Linked before the defaults are compiled, so a lambda inside a default comes later in the
        // list. Its parent is nevertheless the scope around the definition, since scope_cur has
        // not changed, and defaults are evaluated out there.
        scope_t *s = scope_new_and_link(comp, kind, as_node(pns));
        s->scope_flags |= scope_flags;
        pns->nodes[scope_slot] = (kt_parse_node_t)s;
    }
    scope_t *scope = (scope_t *)pns->nodes[scope_slot];
    param_defaults_t d = compile_param_defaults(comp, pn_params, kind == SCOPE_LAMBDA);
    // After an error the stack may hold only some of the defaults, so no function is made from it.
    if (comp->compile_error != KT_OBJ_NULL) {
        return;
    }
    scope->num_def_pos_args = d.n_positional;
    if (d.n_keyword > 0) {
        scope->scope_flags |= KT_SCOPE_FLAG_DEFKWARGS;
    }
    // Both counts as one flag: the function takes the two default items.
    bool has_defaults = d.n_positional > 0 || d.n_keyword > 0;
    compile_make_function(comp, scope, has_defaults ? 1 : 0, 0);
}

// Leaves the function object on the stack and returns its name; storing it under that name is left
// to the caller.
qstr compile_funcdef_helper(compiler_t *comp, kt_parse_node_struct_t *pns, uint16_t scope_flags) {
    // funcdef: NAME, parameters, return annotation, body, scope.
    compile_function_object(comp, pns, SCOPE_FUNCTION, 4, pns->nodes[1], scope_flags);
    return id_of(pns->nodes[0]);
}

void compile_lambdef(compiler_t *comp, kt_parse_node_struct_t *pns) {
    // lambdef: parameters, body, scope.
    compile_function_object(comp, pns, SCOPE_LAMBDA, 2, pns->nodes[0], 0);
}

// Emits the call that creates a class. class C(B, metaclass=M) passes three positional arguments,
// the body function, the name and B, and one keyword. As with compile_funcdef_helper, the result
// stays on the stack and the name is returned for the caller to store.
qstr compile_classdef_helper(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    // classdef: NAME, bases, body, scope.
    if (comp->pass == KT_PASS_SCOPE) {
        pns->nodes[3] = (kt_parse_node_t)scope_new_and_link(comp, SCOPE_CLASS, as_node(pns));
    }
    scope_t *scope = (scope_t *)pns->nodes[3];
    qstr name = id_of(pns->nodes[0]);
    kt_emit_bc_load_build_class(emit);
    compile_make_function(comp, scope, 0, 0);
    kt_emit_bc_load_const_str(emit, name);
    // The class builder takes the body function and the name before the bases. "class C():"
    // leaves an empty parenthesis node.
    kt_parse_node_t pn_bases = pns->nodes[1];
    if (KT_PARSE_NODE_IS_STRUCT_KIND(pn_bases, KT_RULE_classdef_2)) {
        pn_bases = as_struct(pn_bases)->nodes[0];
    }
    // The 2 counts the body function and the name already pushed, so a starred base gets its right
    // position. Reusing the call helper gives bases the same order rules and limits as the
    // arguments of a call.
    compile_trailer_paren_helper(comp, pn_bases, false, 2);
    return name;
}
