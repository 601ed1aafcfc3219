// The match statement. The subject stays on the stack while each case's pattern is tried
// against a copy of it. A pattern consumes the value it matches; a check that fails jumps into
// a chain of POP_TOPs that drops what the pattern has pushed so far and goes on with the next
// case (or, inside an or-pattern, with the next alternative).

#include "py/bc0.h"
#include "py/compile_internal.h"
#include "py/misc.h"
#include "py/objcomplex.h"
#include "py/objlist.h"
#include "py/objtuple.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

kt_parse_node_struct_t *as_struct(kt_parse_node_t pn) { return KT_PARSE_NODE_STRUCT(pn); }
size_t num_nodes(kt_parse_node_struct_t *pns) { return KT_PARSE_NODE_STRUCT_NUM_NODES(pns); }
qstr id_of(kt_parse_node_t pn) { return (qstr)KT_PARSE_NODE_LEAF_ARG(pn); }
bool is_kind(kt_parse_node_t pn, unsigned rule) { return KT_PARSE_NODE_IS_STRUCT_KIND(pn, rule); }
// The parser gives `_` as an ordinary identifier, so the wildcard is told apart from a capture
// only by its name.
bool is_wildcard(kt_parse_node_t pn) { return KT_PARSE_NODE_IS_ID(pn) && id_of(pn) == KT_QSTR__; }

// Where failures go: at labels[n] the pattern has n values on the stack above the chain's
// base; POP_TOPs from labels[n] down to labels[0] bring the stack back to it.
struct fail_chain_t {
    compiler_t *comp;
    // Indexed by the number of values to drop. Owned by the chain: fail_label grows the array and
    // chain_emit frees it.
    uint16_t *labels;
    // n labels are in use out of room for alloc.
    size_t n, alloc;
    int base; // the emitter's stack size at labels[0]
};

// Call this while the stack is at the height a failure must return to, before the copy to be
// matched is pushed, because base is read from the emitter here.
void chain_init(fail_chain_t *c, compiler_t *comp) {
    c->comp = comp;
    c->labels = nullptr;
    c->n = 0;
    c->alloc = 0;
    c->base = comp->emit->stack_size;
}

// Returns the label to jump to when pending values lie above the base at the moment of the jump.
// Labels are made on demand, and all the lower ones are made with it, since the chain falls
// through each of them: a first call with pending 2 creates labels 0, 1 and 2.
size_t fail_label(fail_chain_t *c, size_t pending) {
    while (c->n <= pending) {
        if (c->n == c->alloc) {
            // Room grows from 0 to 8, then 16, 32 and so on. The array may move here, so callers
            // get the label's value and not a pointer to it.
            size_t grown = c->alloc == 0 ? 8 : 2 * c->alloc;
            c->labels = m_renew(uint16_t, c->labels, c->alloc, grown);
            c->alloc = grown;
        }
        c->labels[c->n++] = (uint16_t)comp_next_label(c->comp);
    }
    return c->labels[pending];
}

// Emits the chain (where nothing falls into it: after a jump); ends with the stack at its base.
void chain_emit(fail_chain_t *c) {
    emit_t *emit = c->comp->emit;
    // The code after the chain is reached through labels[0], and chain_emit relies on n being at
    // least 1 to set the stack size.
    fail_label(c, 0); // the end of the chain is always a label
    // Runs from the deepest label down, each one falling into the next. With n = 3 the output is
    // label 2, POP_TOP, label 1, POP_TOP, label 0, so a jump to label 2 drops two values and a
    // jump to label 1 drops one.
    for (size_t k = c->n; k-- > 0;) {
        kt_emit_bc_label_assign(emit, c->labels[k]);
        // The code just before ended in a jump, so the emitter's running stack size belongs to
        // that path. It is reset once to the height at the deepest label; the POP_TOPs keep it
        // right from there on.
        if (k == c->n - 1) {
            kt_emit_bc_adjust_stack_size(emit, c->base + (int)k - emit->stack_size);
        }
        if (k > 0) {
            kt_emit_bc_pop_top(emit);
        }
    }
    // n and alloc keep their old values, so a chain needs chain_init before it can be used again.
    m_del(uint16_t, c->labels, c->alloc);
    c->labels = nullptr;
}

// ---- What a pattern is ------------------------------------------------------------------------

// A pattern that matches any value: a capture, the wildcard, or one made of them.
bool is_irrefutable(kt_parse_node_t pn) {
    if (KT_PARSE_NODE_IS_ID(pn)) {
        return true;
    }
    if (is_kind(pn, KT_RULE_pattern)) {
        // With `p as name` the name always binds, so only p decides.
        return is_irrefutable(as_struct(pn)->nodes[0]);
    }
    if (is_kind(pn, KT_RULE_or_pattern)) {
        kt_parse_node_struct_t *pns = as_struct(pn);
        for (size_t i = 0; i < num_nodes(pns); ++i) {
            // One alternative that takes anything is enough, as in `1 | _`.
            if (is_irrefutable(pns->nodes[i])) {
                return true;
            }
        }
        return false;
    }
    if (is_kind(pn, KT_RULE_pattern_paren)) {
        kt_parse_node_t inner = as_struct(pn)->nodes[0];
        // `()` and `(a, b)` are sequence patterns and check the length, so they can fail. Only a
        // plain grouping such as `(x)` passes the question on to what is inside.
        return !KT_PARSE_NODE_IS_NULL(inner) && !is_kind(inner, KT_RULE_pattern_seq) && is_irrefutable(inner);
    }
    return false;
}

void unreachable_error(compiler_t *comp, kt_parse_node_t pn) {
    // A bare name other than `_` gets the capture message; the wildcard itself and compound
    // patterns get the other one.
    compile_syntax_error(comp, pn, is_wildcard(pn) || !KT_PARSE_NODE_IS_ID(pn)
                                       ? KT_ERROR_TEXT("wildcard makes remaining patterns unreachable")
                                       : KT_ERROR_TEXT("name capture makes remaining patterns unreachable"));
}

// The names a pattern binds, into list (a list of interned strings); false after an error.
bool collect_names(compiler_t *comp, kt_parse_node_t pn, kt_obj_t list);

bool add_name(compiler_t *comp, kt_parse_node_t pn, qstr name, kt_obj_t list) {
    // The wildcard binds nothing, so it may appear any number of times in one pattern.
    if (name == KT_QSTR__) {
        return true;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    for (size_t i = 0; i < n; ++i) {
        // Names are compared as interned string objects, so no text comparison is needed.
        if (items[i] == kt_obj_new_qstr(name)) {
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("multiple assignments to a name in a pattern"));
            return false;
        }
    }
    kt_obj_list_append(list, kt_obj_new_qstr(name));
    return true;
}

// Compares the names as sets, whatever their order, so `[a, b] | (b, a)` is accepted. Looking in
// one direction is enough because the lengths are equal and add_name keeps duplicates out of each
// list.
bool same_names(kt_obj_t a, kt_obj_t b) {
    size_t na, nb;
    kt_obj_t *ia, *ib;
    kt_obj_list_get(a, &na, &ia);
    kt_obj_list_get(b, &nb, &ib);
    if (na != nb) {
        return false;
    }
    for (size_t i = 0; i < na; ++i) {
        bool found = false;
        for (size_t j = 0; j < nb && !found; ++j) {
            found = ia[i] == ib[j];
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// first skips leading children that are not patterns: 1 passes over a class, a keyword or a
// mapping key, 0 visits every child.
bool collect_children(compiler_t *comp, kt_parse_node_struct_t *pns, size_t first, kt_obj_t list) {
    for (size_t i = first; i < num_nodes(pns); ++i) {
        if (!collect_names(comp, pns->nodes[i], list)) {
            return false;
        }
    }
    return true;
}

bool collect_names(compiler_t *comp, kt_parse_node_t pn, kt_obj_t list) {
    if (KT_PARSE_NODE_IS_ID(pn)) {
        return add_name(comp, pn, id_of(pn), list);
    }
    if (!KT_PARSE_NODE_IS_STRUCT(pn)) {
        return true;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_pattern: // sub-pattern as NAME
            // The name is added after those of the sub-pattern, so `[x] as x` is reported as a
            // double assignment.
            return collect_names(comp, pns->nodes[0], list) && add_name(comp, pn, id_of(pns->nodes[1]), list);
        case KT_RULE_or_pattern: {
            // Every alternative binds the same names; the first one's are the pattern's.
            kt_obj_t first = kt_obj_new_list(0, nullptr);
            if (!collect_names(comp, pns->nodes[0], first)) {
                return false;
            }
            for (size_t i = 1; i < num_nodes(pns); ++i) {
                // Each alternative gets a list of its own, because the same name must be allowed
                // to recur across alternatives although it may not recur within one.
                kt_obj_t other = kt_obj_new_list(0, nullptr);
                if (!collect_names(comp, pns->nodes[i], other)) {
                    return false;
                }
                if (!same_names(first, other)) {
                    compile_syntax_error(comp, pn, KT_ERROR_TEXT("alternative patterns bind different names"));
                    return false;
                }
            }
            size_t n;
            kt_obj_t *items;
            kt_obj_list_get(first, &n, &items);
            for (size_t i = 0; i < n; ++i) {
                // Merging through add_name catches a clash with names bound elsewhere in the
                // enclosing pattern, as in `[a, [a] | (a, 1)]`.
                if (!add_name(comp, pn, kt_obj_qstr_value(items[i]), list)) {
                    return false;
                }
            }
            return true;
        }
        case KT_RULE_pattern_star:
        case KT_RULE_pattern_map_rest:
            return add_name(comp, pn, id_of(pns->nodes[0]), list);
        case KT_RULE_pattern_name_or_class: // the class is a value, not a capture
        case KT_RULE_pattern_arg:           // keyword = pattern
        case KT_RULE_pattern_map_pair:      // key: pattern
            return collect_children(comp, pns, 1, list);
        case KT_RULE_pattern_class_args:
        case KT_RULE_pattern_arglist:
        case KT_RULE_pattern_paren:
        case KT_RULE_pattern_bracket:
        case KT_RULE_pattern_seq:
        case KT_RULE_patterns:
        case KT_RULE_pattern_brace:
        case KT_RULE_pattern_map_items:
            return collect_children(comp, pns, 0, list);
        default: // literals and values
            return true;
    }
}

// ---- Values ---------------------------------------------------------------------------------------

kt_obj_t number_of(kt_parse_node_t pn) { return kt_parse_node_convert_to_obj(pn); }

void load_constant(emit_t *emit, kt_obj_t value) {
    if (kt_obj_is_small_int(value)) {
        kt_emit_bc_load_const_small_int(emit, kt_obj_small_int_value(value));
    } else {
        kt_emit_bc_load_const_obj(emit, value);
    }
}

// A number literal, negative or complex ("-1", "3 + 4j"), loaded as one constant.
void load_signed_number(compiler_t *comp, kt_parse_node_t pn) {
    bool negative = is_kind(pn, KT_RULE_pattern_negative);
    kt_parse_node_t unsigned_part = negative ? as_struct(pn)->nodes[0] : pn;
    kt_parse_node_t real = unsigned_part, tail = KT_PARSE_NODE_NULL;
    if (is_kind(unsigned_part, KT_RULE_pattern_unsigned)) {
        real = as_struct(unsigned_part)->nodes[0];
        tail = as_struct(unsigned_part)->nodes[1];
    }
    kt_obj_t value = number_of(real);
    // The sign applies to the real part alone and so comes before the tail is added: `-3 + 4j`
    // becomes -3, then -3+4j.
    if (negative) {
        value = kt_unary_op(KT_UNARY_OP_NEGATIVE, value);
    }
    if (!KT_PARSE_NODE_IS_NULL(tail)) {
        kt_parse_node_struct_t *pns_tail = as_struct(tail);
        kt_obj_t imag = number_of(pns_tail->nodes[1]);
        // The tail must be imaginary and the first number must not be, so both `3 + 4` and `1j +
        // 2j` are rejected.
        if (!kt_obj_is_exact_type(imag, &kt_type_complex) || kt_obj_is_exact_type(number_of(real), &kt_type_complex)) {
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("imaginary number required in complex literal"));
            return;
        }
        bool minus = KT_PARSE_NODE_IS_TOKEN_KIND(pns_tail->nodes[0], KT_TOKEN_OP_MINUS);
        value = kt_binary_op(minus ? KT_BINARY_OP_SUBTRACT : KT_BINARY_OP_ADD, value, imag);
    }
    load_constant(comp->emit, value);
}

// a.b.c of a value pattern or a class pattern's class.
void load_dotted(compiler_t *comp, kt_parse_node_t pn) {
    if (KT_PARSE_NODE_IS_ID(pn)) {
        compile_load_id(comp, id_of(pn));
        return;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    // The first part is looked up like any name in the current scope; the remaining parts are
    // attribute loads on the result, made anew each time the case is tried.
    compile_load_id(comp, id_of(pns->nodes[0]));
    for (size_t i = 1; i < num_nodes(pns); ++i) {
        kt_emit_bc_attr(comp->emit, id_of(pns->nodes[i]), KT_EMIT_ATTR_LOAD);
    }
}

// A literal or a value pattern's value; false for anything else.
bool load_value(compiler_t *comp, kt_parse_node_t pn) {
    if (is_kind(pn, KT_RULE_pattern_negative) || is_kind(pn, KT_RULE_pattern_unsigned)) {
        load_signed_number(comp, pn);
        return true;
    }
    if (is_kind(pn, KT_RULE_pattern_dotted_name)) {
        load_dotted(comp, pn);
        return true;
    }
    if (KT_PARSE_NODE_IS_SMALL_INT(pn) || KT_PARSE_NODE_IS_LEAF(pn) || is_kind(pn, KT_RULE_const_object)) {
        // An identifier is a leaf too, but in a pattern it captures and has no value to load.
        // Returning false lets match_mapping report a bare name used as a key.
        if (KT_PARSE_NODE_IS_ID(pn)) {
            return false;
        }
        compile_node(comp, pn);
        return true;
    }
    return false;
}

// These need an identity test because equality is too wide: 1 == True holds in Python, yet `case
// True` must not match 1.
bool is_singleton(kt_parse_node_t pn) {
    return KT_PARSE_NODE_IS_TOKEN_KIND(pn, KT_TOKEN_KW_NONE) || KT_PARSE_NODE_IS_TOKEN_KIND(pn, KT_TOKEN_KW_TRUE) ||
           KT_PARSE_NODE_IS_TOKEN_KIND(pn, KT_TOKEN_KW_FALSE);
}

// ---- Patterns -------------------------------------------------------------------------------------

void match_pattern(fail_chain_t *c, kt_parse_node_t pn, size_t pending);

// Takes the value off the stack in either case, as every pattern must. The store happens at once
// and the fail chain only pops, so a name captured before a later check fails keeps its new value.
void store_capture(compiler_t *comp, qstr name) {
    if (name == KT_QSTR__) {
        kt_emit_bc_pop_top(comp->emit);
    } else {
        compile_store_id(comp, name);
    }
}

// value (on top) == the pattern's value; None, True and False compare by identity.
void match_value(fail_chain_t *c, kt_parse_node_t pn, size_t pending) {
    compiler_t *comp = c->comp;
    if (!load_value(comp, pn)) {
        compile_syntax_error(comp, pn, KT_ERROR_TEXT("invalid pattern"));
        return;
    }
    kt_emit_bc_binary_op(comp->emit, is_singleton(pn) ? KT_BINARY_OP_IS : KT_BINARY_OP_EQUAL);
    // The comparison used up both the matched value and the pattern's value, and the jump takes
    // the result, so exactly pending values remain on either path.
    kt_emit_bc_pop_jump_if(comp->emit, false, fail_label(c, pending));
}

// Fails (to pending + 1) when the result on top is None; leaves it in place.
void fail_if_none(fail_chain_t *c, size_t pending) {
    emit_t *emit = c->comp->emit;
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_load_const_tok(emit, KT_TOKEN_KW_NONE);
    kt_emit_bc_binary_op(emit, KT_BINARY_OP_IS);
    // The tested result is still on the stack when the jump is taken, hence the extra one. On the
    // other path the caller has to consume it.
    kt_emit_bc_pop_jump_if(emit, true, fail_label(c, pending + 1));
}

// The n values a check left in a tuple on top, each matched against its pattern in order.
void match_items(fail_chain_t *c, kt_parse_node_t *patterns, size_t n, size_t pending) {
    // The first item ends up on top, so the patterns can run in source order.
    kt_emit_bc_unpack_sequence(c->comp->emit, n);
    for (size_t i = 0; i < n; ++i) {
        // While item i is matched, the n - 1 - i items after it still wait below. With n = 3 and
        // pending = 1 the three patterns run with 3, 2 and 1 pending values.
        match_pattern(c, patterns[i], pending + (n - 1 - i));
    }
}

void match_sequence(fail_chain_t *c, kt_parse_node_t node, kt_parse_node_t *items, size_t n, size_t pending) {
    compiler_t *comp = c->comp;
    emit_t *emit = comp->emit;
    // star == n means that there is no starred item.
    size_t star = n;
    for (size_t i = 0; i < n; ++i) {
        if (is_kind(items[i], KT_RULE_pattern_star)) {
            if (star != n) {
                compile_syntax_error(comp, node, KT_ERROR_TEXT("multiple starred names in sequence pattern"));
                return;
            }
            star = i;
        }
    }
    // The starred item may be empty, so it does not count towards the required length: `[a, *rest,
    // b]` needs at least 2 items, while `[a, b]` needs exactly 2.
    size_t n_fixed = star == n ? n : n - 1;
    // The length check consumes a copy; the value itself is needed for unpacking and is what the
    // pending + 1 below accounts for.
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_call_intrinsic_1(emit, KT_INTRINSIC1_MATCH_SEQUENCE_LEN);
    kt_emit_bc_load_const_small_int(emit, (kt_int_t)n_fixed);
    kt_emit_bc_binary_op(emit, star == n ? KT_BINARY_OP_EQUAL : KT_BINARY_OP_MORE_EQUAL);
    kt_emit_bc_pop_jump_if(emit, false, fail_label(c, pending + 1));
    if (star == n) {
        // This also serves the empty pattern: with n = 0 nothing is pushed, but the value is still
        // taken off the stack.
        kt_emit_bc_unpack_sequence(emit, n);
    } else {
        if (star > 255 || n - 1 - star > 255) {
            compile_syntax_error(comp, node, KT_ERROR_TEXT("too many sub-patterns in sequence pattern"));
            return;
        }
        // Pushes as many values as there are items, with the starred part as one value at its own
        // position, so the pending count below is the same with or without a star.
        kt_emit_bc_unpack_ex(emit, star, n - 1 - star);
    }
    for (size_t i = 0; i < n; ++i) {
        if (i == star) {
            store_capture(comp, id_of(as_struct(items[i])->nodes[0]));
        } else {
            match_pattern(c, items[i], pending + (n - 1 - i));
        }
    }
}

// {key: pattern, ..., **rest}
void match_mapping(fail_chain_t *c, kt_parse_node_t node, size_t pending) {
    compiler_t *comp = c->comp;
    emit_t *emit = comp->emit;
    kt_parse_node_t *items;
    size_t n = kt_parse_node_extract_list(&as_struct(node)->nodes[0], KT_RULE_pattern_map_items, &items);
    qstr rest = KT_QSTRnull;
    // A rest item is accepted only at the end. It is taken off the list here, so that the loop
    // below finds one in any other place as an item that is not a pair.
    if (n > 0 && is_kind(items[n - 1], KT_RULE_pattern_map_rest)) {
        rest = id_of(as_struct(items[n - 1])->nodes[0]);
        n -= 1;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!is_kind(items[i], KT_RULE_pattern_map_pair)) {
            compile_syntax_error(comp, items[i], KT_ERROR_TEXT("double star pattern must be last in a mapping pattern"));
            return;
        }
    }
    kt_emit_bc_dup_top(emit);
    kt_emit_bc_call_intrinsic_1(emit, KT_INTRINSIC1_MATCH_MAPPING);
    kt_emit_bc_pop_jump_if(emit, false, fail_label(c, pending + 1));
    // `{}` matches any mapping, whatever it contains, so only the value is left to drop.
    if (n == 0 && rest == KT_QSTRnull) {
        kt_emit_bc_pop_top(emit);
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!load_value(comp, as_struct(items[i])->nodes[0])) {
            compile_syntax_error(comp, items[i], KT_ERROR_TEXT("mapping pattern keys may only match literals and attribute lookups"));
            return;
        }
    }
    kt_emit_bc_build(emit, n, KT_EMIT_BUILD_TUPLE);
    size_t kept = 0; // the subject and the keys stay for the rest
    if (rest != KT_QSTRnull) {
        // The key lookup consumes the subject and the key tuple, but collecting the rest needs
        // both again afterwards. The copies on top are used first and the originals wait below,
        // counted by kept.
        kt_emit_bc_dup_top_two(emit);
        kept = 2;
    }
    kt_emit_bc_call_intrinsic_2(emit, KT_INTRINSIC2_MATCH_KEYS);
    if (n > 0) {
        fail_if_none(c, pending + kept);
        kt_emit_bc_unpack_sequence(emit, n);
        for (size_t i = 0; i < n; ++i) {
            // For `{"a": x, "b": y, **r}` with pending = 0, x is matched above 3 values (the
            // subject, the keys and the value for y) and y above 2.
            match_pattern(c, as_struct(items[i])->nodes[1], pending + kept + (n - 1 - i));
        }
    } else {
        kt_emit_bc_pop_top(emit); // an empty tuple: no key to look for
    }
    if (rest != KT_QSTRnull) {
        // All the item values are gone by now, so the kept subject and keys are on top again and
        // serve as the two operands.
        kt_emit_bc_call_intrinsic_2(emit, KT_INTRINSIC2_MAPPING_REST);
        store_capture(comp, rest);
    }
}

// Class(positional, ..., name=pattern, ...)
void match_class(fail_chain_t *c, kt_parse_node_struct_t *pns, size_t pending) {
    compiler_t *comp = c->comp;
    emit_t *emit = comp->emit;
    kt_parse_node_t *args;
    size_t n = kt_parse_node_extract_list(&as_struct(pns->nodes[1])->nodes[0], KT_RULE_pattern_arglist, &args);
    size_t n_pos = 0;
    // Counts the leading positional patterns; a positional one found after this point follows a
    // keyword and is an error.
    while (n_pos < n && !is_kind(args[n_pos], KT_RULE_pattern_arg)) {
        ++n_pos;
    }
    // Sized for the keyword patterns and filled through name_items as they are checked, before the
    // tuple is loaded as a constant.
    kt_obj_t names = kt_obj_new_tuple(n - n_pos, nullptr);
    kt_obj_t *name_items;
    size_t n_names;
    kt_obj_tuple_get(names, &n_names, &name_items);
    // The spare element avoids an empty allocation for `Class()`. Every way out must free the
    // array with this same n + 1.
    kt_parse_node_t *subpatterns = m_new(kt_parse_node_t, n + 1);
    for (size_t i = 0; i < n; ++i) {
        subpatterns[i] = args[i];
        if (i < n_pos) {
            continue;
        }
        if (!is_kind(args[i], KT_RULE_pattern_arg)) {
            compile_syntax_error(comp, args[i], KT_ERROR_TEXT("positional patterns follow keyword patterns"));
            m_del(kt_parse_node_t, subpatterns, n + 1);
            return;
        }
        kt_parse_node_struct_t *pns_arg = as_struct(args[i]);
        if (!KT_PARSE_NODE_IS_ID(pns_arg->nodes[0])) {
            compile_syntax_error(comp, args[i], KT_ERROR_TEXT("invalid keyword pattern"));
            m_del(kt_parse_node_t, subpatterns, n + 1);
            return;
        }
        kt_obj_t name = kt_obj_new_qstr(id_of(pns_arg->nodes[0]));
        // Only the slots before this one have been filled, so the search stops there.
        for (size_t j = 0; j < i - n_pos; ++j) {
            if (name_items[j] == name) {
                compile_syntax_error(comp, args[i], KT_ERROR_TEXT("attribute name repeated in class pattern"));
                m_del(kt_parse_node_t, subpatterns, n + 1);
                return;
            }
        }
        name_items[i - n_pos] = name;
        subpatterns[i] = pns_arg->nodes[1];
    }
    load_dotted(comp, pns->nodes[0]);
    kt_emit_bc_load_const_small_int(emit, (kt_int_t)n_pos);
    kt_emit_bc_load_const_obj(emit, names);
    // The intrinsic takes two operands, so the class, the positional count and the keyword names
    // travel as one tuple beside the subject. `Point(1, y=0)` passes (Point, 1, ("y",)) and its
    // sub-patterns are 1 and 0, in that order.
    kt_emit_bc_build(emit, 3, KT_EMIT_BUILD_TUPLE);
    kt_emit_bc_call_intrinsic_2(emit, KT_INTRINSIC2_MATCH_CLASS);
    // The subject has been consumed by the call, so only the result lies above the pending values.
    fail_if_none(c, pending);
    if (n == 0) {
        kt_emit_bc_pop_top(emit);
    } else {
        match_items(c, subpatterns, n, pending);
    }
    m_del(kt_parse_node_t, subpatterns, n + 1);
}

// p1 | p2 | ...: each alternative but the last is tried on a copy, with a chain of its own that
// goes on with the next alternative.
void match_or(fail_chain_t *c, kt_parse_node_struct_t *pns, size_t pending) {
    compiler_t *comp = c->comp;
    emit_t *emit = comp->emit;
    size_t n = num_nodes(pns);
    // Each alternative arrives here with the value consumed and only the pending values left, so
    // that all paths join at the same stack height.
    size_t l_done = comp_next_label(comp);
    // Written as i + 1 < n to leave the last alternative out; that one may match anything, since
    // nothing follows it.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (is_irrefutable(pns->nodes[i])) {
            unreachable_error(comp, pns->nodes[i]);
            return;
        }
        fail_chain_t alternative;
        // The base includes the value being matched, so a failed alternative leaves it on top for
        // the next one. This is also why the pattern starts with 0 pending values, whatever the
        // outer count is.
        chain_init(&alternative, comp);
        kt_emit_bc_dup_top(emit);
        match_pattern(&alternative, pns->nodes[i], 0);
        // The pattern consumed the copy; this drops the original, as a successful match must.
        kt_emit_bc_pop_top(emit);
        kt_emit_bc_jump(emit, l_done);
        chain_emit(&alternative);
    }
    // The last alternative works on the value itself and fails through the enclosing chain,
    // because no alternative is left to try.
    match_pattern(c, pns->nodes[n - 1], pending);
    kt_emit_bc_label_assign(emit, l_done);
}

// The value to match is on top, above pending values of enclosing patterns.
void match_pattern(fail_chain_t *c, kt_parse_node_t pn, size_t pending) {
    compiler_t *comp = c->comp;
    emit_t *emit = comp->emit;
    // After an error the emitted code and its stack count no longer matter, so the rest of the
    // pattern is skipped.
    if (comp->compile_error != KT_OBJ_NULL) {
        return;
    }
    kt_cstack_check(); // nesting is the program's
    if (KT_PARSE_NODE_IS_ID(pn)) {
        store_capture(comp, id_of(pn));
        return;
    }
    if (!KT_PARSE_NODE_IS_STRUCT(pn) || is_kind(pn, KT_RULE_const_object) || is_kind(pn, KT_RULE_pattern_negative) ||
        is_kind(pn, KT_RULE_pattern_unsigned) || is_kind(pn, KT_RULE_pattern_dotted_name)) {
        match_value(c, pn, pending);
        return;
    }
    kt_parse_node_struct_t *pns = as_struct(pn);
    kt_parse_node_t *items;
    size_t n;
    switch (KT_PARSE_NODE_STRUCT_KIND(pns)) {
        case KT_RULE_pattern: { // sub-pattern as NAME
            qstr name = id_of(pns->nodes[1]);
            if (name == KT_QSTR__) {
                compile_syntax_error(comp, pn, KT_ERROR_TEXT("cannot use '_' as a target"));
                return;
            }
            // The copy goes to the sub-pattern and the original waits below it for the name, hence
            // pending + 1. The name is therefore bound only once the sub-pattern has matched.
            kt_emit_bc_dup_top(emit);
            match_pattern(c, pns->nodes[0], pending + 1);
            compile_store_id(comp, name);
            return;
        }
        case KT_RULE_or_pattern:
            match_or(c, pns, pending);
            return;
        case KT_RULE_pattern_name_or_class:
            match_class(c, pns, pending);
            return;
        case KT_RULE_patterns: // a, b at the top of a case
            match_sequence(c, pn, pns->nodes, num_nodes(pns), pending);
            return;
        case KT_RULE_pattern_paren:
        case KT_RULE_pattern_bracket: {
            kt_parse_node_t inner = pns->nodes[0];
            // Only parentheses can be mere grouping; in brackets a single item is still a
            // sequence, so `[p]` does not take this path.
            if (KT_PARSE_NODE_STRUCT_KIND(pns) == KT_RULE_pattern_paren && !KT_PARSE_NODE_IS_NULL(inner) &&
                !is_kind(inner, KT_RULE_pattern_seq)) {
                match_pattern(c, inner, pending); // (p) is p
                return;
            }
            n = kt_parse_node_extract_list(&pns->nodes[0], KT_RULE_pattern_seq, &items);
            match_sequence(c, pn, items, n, pending);
            return;
        }
        case KT_RULE_pattern_brace:
            match_mapping(c, pn, pending);
            return;
        case KT_RULE_pattern_star:
            // match_sequence handles its own starred item, so a star that arrives here stands
            // outside a sequence.
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("can't use starred name here"));
            return;
        default:
            compile_syntax_error(comp, pn, KT_ERROR_TEXT("invalid pattern"));
            return;
    }
}

} // namespace

// match subject: case pattern [if guard]: body ...
void compile_match_stmt(compiler_t *comp, kt_parse_node_struct_t *pns) {
    emit_t *emit = comp->emit;
    kt_parse_node_t *cases;
    size_t n = kt_parse_node_extract_list(&pns->nodes[1], KT_RULE_case_blocks, &cases);
    size_t l_end = comp_next_label(comp);
    // The subject is evaluated once. If the stack height was h before, it is h + 1 at the start of
    // each case and again after each chain.
    compile_node(comp, pns->nodes[0]);
    for (size_t i = 0; i < n && comp->compile_error == KT_OBJ_NULL; ++i) {
        kt_parse_node_struct_t *pns_case = as_struct(cases[i]);
        kt_parse_node_t pattern = pns_case->nodes[0], guard = pns_case->nodes[1];
        kt_emit_bc_set_source_line(emit, pns_case->source_line);
        if (comp->pass == KT_PASS_SCOPE) {
            // The names are the same in each pass, so checking them in the first one is enough.
            // The result can be ignored: an error is recorded in comp, and match_pattern then does
            // nothing.
            collect_names(comp, pattern, kt_obj_new_list(0, nullptr));
        }
        // A case that matches anything is allowed only in last place, unless a guard can still
        // turn it down.
        if (KT_PARSE_NODE_IS_NULL(guard) && i + 1 < n && is_irrefutable(pattern)) {
            unreachable_error(comp, pattern);
            return;
        }
        fail_chain_t chain;
        chain_init(&chain, comp);
        kt_emit_bc_dup_top(emit);
        match_pattern(&chain, pattern, 0);
        if (!KT_PARSE_NODE_IS_NULL(guard)) {
            // The pattern has consumed its copy by now, so a false guard leaves just the subject
            // and joins the chain at its end. The captures are stored already, and the guard can
            // use them.
            c_if_cond(comp, guard, false, fail_label(&chain, 0));
        }
        // Dropped before the body, so that the body runs at the same stack height as the statement
        // itself.
        kt_emit_bc_pop_top(emit); // the subject
        compile_node(comp, pns_case->nodes[2]);
        kt_emit_bc_jump(emit, l_end);
        // Follows the jump, as the chain requires, and puts the emitter's stack size back to the
        // height with the subject for the next case.
        chain_emit(&chain);
    }
    // Brings this path down to the height at which the finished bodies jump to l_end.
    kt_emit_bc_pop_top(emit); // no case matched
    kt_emit_bc_label_assign(emit, l_end);
}
