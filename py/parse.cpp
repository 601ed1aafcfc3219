// The table-driven parser. It never recurses: the rules being matched live on an explicit
// rule stack and the nodes built so far on a result stack, both on the heap, so nesting depth
// costs heap, not machine stack.
#include "py/parse.h"

#include <cstring>

#include "py/misc.h"
#include "py/moderrno.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/parsenum.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

// ---- Grammar tables ---------------------------------------------------------------------------

#define RULE_ACT_ARG_MASK (0x0f)
// A rule's act byte has three parts: the low four bits hold the number of arguments, or the form
// for a list rule, the next two the kind, and the top two the flags. The kind is a two-bit value,
// so it must be compared after masking and not tested bit by bit.
#define RULE_ACT_KIND_MASK (0x30)
#define RULE_ACT_OR (0x10)
#define RULE_ACT_AND (0x20)
#define RULE_ACT_LIST (0x30)
// For an and-rule: when exactly one of its results is not null, that result is passed up and no
// node is made.
#define RULE_ACT_PASS_THROUGH (0x40)
// For an and-rule: one more child, null at first, is added to the node, so that it has a free
// place later.
#define RULE_ACT_EXTRA_SLOT (0x80)

// An argument keeps its kind in the top four bits and a token or rule number in the low twelve, so
// either number must stay below 4096.
#define RULE_ARG_KIND_MASK (0xf000)
#define RULE_ARG_ARG_MASK (0x0fff)
#define RULE_ARG_TOK (0x1000)
#define RULE_ARG_RULE (0x2000)
#define RULE_ARG_OPT_RULE (0x3000)

#define or_(n) (RULE_ACT_OR | (n))
#define and_(n) (RULE_ACT_AND | (n))
#define list_(n) (RULE_ACT_LIST | (n))
#define PT RULE_ACT_PASS_THROUGH
#define XS RULE_ACT_EXTRA_SLOT
#define tok(t) (RULE_ARG_TOK | KT_TOKEN_##t)
#define rule(r) (RULE_ARG_RULE | KT_RULE_##r)
#define opt_rule(r) (RULE_ARG_OPT_RULE | KT_RULE_##r)

// The grammar file is included once for each table with DEF_RULE defined anew, so the tables are
// in the same order and a rule's number indexes them. An entry made by DEF_RULE_NC is only a node
// kind, but it takes a row here to keep the numbers in step.
static constexpr uint8_t rule_act_table[] = {
#define DEF_RULE(name, act, flags, ...) (uint8_t)((act) | (flags)),
#define DEF_RULE_NC(name) 0,
#include "py/grammar.h"
#undef DEF_RULE
#undef DEF_RULE_NC
};

// The arguments of the rules one after another without gaps. A DEF_RULE_NC entry adds none, which
// agrees with its act of 0.
static constexpr uint16_t rule_arg_combined_table[] = {
#define DEF_RULE(name, act, flags, ...) __VA_ARGS__,
#define DEF_RULE_NC(name)
#include "py/grammar.h"
#undef DEF_RULE
#undef DEF_RULE_NC
};

static const char *const rule_name_table[] = {
#define DEF_RULE(name, ...) #name,
#define DEF_RULE_NC(name) #name,
#include "py/grammar.h"
#undef DEF_RULE
#undef DEF_RULE_NC
};

// Arguments of a rule in the combined table: a list rule's act holds its form, not a count.
static constexpr size_t rule_num_args(uint8_t act) {
    // Form 2 repeats one argument without separators; the other forms have an item and a
    // separator. parse_list_rule reads the same forms.
    if ((act & RULE_ACT_KIND_MASK) == RULE_ACT_LIST) {
        return (act & RULE_ACT_ARG_MASK) == 2 ? 1 : 2;
    }
    return act & RULE_ACT_ARG_MASK;
}

struct rule_offsets_t {
    uint16_t offset[KT_RULE_NUMBER_OF];
};

// Adds up the argument counts to find where each rule begins: rules with 2, 0 and 3 arguments
// start at 0, 2 and 2. It runs while the program is compiled, so the tables cost no start-up work.
static constexpr rule_offsets_t make_rule_offsets() {
    rule_offsets_t t{};
    size_t offset = 0;
    for (size_t id = 0; id < KT_RULE_NUMBER_OF; ++id) {
        t.offset[id] = (uint16_t)offset;
        offset += rule_num_args(rule_act_table[id]);
    }
    // Reaching this throw in a constant expression stops the build. It happens when the counts do
    // not add up to the table's length, which would make later rules read their neighbours'
    // arguments, or when an offset would not fit in 16 bits.
    if (offset != KT_ARRAY_SIZE(rule_arg_combined_table) || offset > 0xffff) {
        throw "rule argument counts disagree with the table";
    }
    return t;
}
static constexpr rule_offsets_t rule_arg_offset_table = make_rule_offsets();
static_assert(KT_ARRAY_SIZE(rule_act_table) == KT_RULE_NUMBER_OF);

static const uint16_t *rule_args(unsigned rule_id) {
    return &rule_arg_combined_table[rule_arg_offset_table.offset[rule_id]];
}

const char *kt_parse_rule_name(unsigned rule_id) {
    // A number out of range gives "?", so a damaged or foreign rule number can still be printed.
    return rule_id < KT_RULE_NUMBER_OF ? rule_name_table[rule_id] : "?";
}

// ---- Parser state -----------------------------------------------------------------------------

struct rule_stack_t {
    // The line where the rule began, which becomes the line of its node. It shares one word with
    // the rule number to keep an entry at two words.
    size_t src_line : (8 * sizeof(size_t) - 8); // 24 bits on the board
    size_t rule_id : 8;
    // Where to go on when the rule is popped again: the argument after the one handed to a
    // sub-rule, so arg_i - 1 is the one whose outcome is now known. 0 means the rule has not
    // started.
    size_t arg_i;
};

struct parser_t {
    size_t rule_stack_alloc;
    size_t rule_stack_top;
    rule_stack_t *rule_stack;

    size_t result_stack_alloc;
    size_t result_stack_top;
    // Finished nodes that wait for their parent. The children of a rule are its topmost entries,
    // with the last child on top.
    kt_parse_node_t *result_stack;

    kt_lexer_t *lexer;
    kt_parse_tree_t tree;
    // The chunk being filled. It joins tree.chunk only when it is retired, so the tree's list is
    // complete only at the end of kt_parse.
    kt_parse_chunk_t *cur_chunk;

    kt_map_t consts;        // const() declarations: name -> value
    bool consts_in_use;     // the map's table has been allocated
    bool is_single_input;   // bare constant expressions are kept (the prompt prints them)
};

#define RULE_STACK_INITIAL (64)
#define RESULT_STACK_INITIAL (32)
#define STACK_GROWTH (16)
#define CHUNK_MIN_DATA (16)
// Growing a heap block in place costs time in proportion to its size, so a chunk stops growing
// at this size and a new one is started; otherwise every node of a large tree would pay for
// the whole tree so far.
#define CHUNK_MAX_GROWN_DATA (1024)

// Stacks grow by 16 entries, or by half their size once that is more, so that deep nesting
// costs linear rather than quadratic time.
static size_t stack_growth(size_t alloc) { return alloc / 2 > STACK_GROWTH ? alloc / 2 : STACK_GROWTH; }

// Constant modules whose integer attributes fold at parse time.
struct const_module_t {
    qstr name;
    kt_obj_dict_t *globals;
};
// The values are read from the module's own globals while parsing, so an attribute that holds a
// number is compiled as that number.
static const const_module_t const_modules[] = {
    {KT_QSTR_errno, &kt_module_errno_globals},
};

// ---- Chunk allocation ---------------------------------------------------------------------------

static void retire_chunk(parser_t *parser, kt_parse_chunk_t *chunk) {
    // The link shares its storage with the used count, so this write destroys the count. Whoever
    // retires a chunk has to copy used into alloc first.
    chunk->union_.next = parser->tree.chunk;
    parser->tree.chunk = chunk;
}

static void *parser_alloc(parser_t *parser, size_t num_bytes) {
    kt_parse_chunk_t *chunk = parser->cur_chunk;
    // A chunk may grow only where it lies, because nodes already made are linked by their
    // addresses. The false passed to m_realloc_maybe forbids a move.
    if (chunk != nullptr && chunk->union_.used + num_bytes > chunk->alloc) {
        // Grow in place; when the block cannot grow, retire it at its used size.
        kt_parse_chunk_t *grown = chunk->alloc + num_bytes > CHUNK_MAX_GROWN_DATA
                                      ? nullptr
                                      : (kt_parse_chunk_t *)m_realloc_maybe(
                                            chunk, sizeof(kt_parse_chunk_t) + chunk->alloc + num_bytes, false);
        if (grown != nullptr) {
            chunk->alloc += num_bytes;
        } else {
            (void)m_realloc_maybe(chunk, sizeof(kt_parse_chunk_t) + chunk->union_.used, false);
            // After the block is cut to what it holds, alloc takes over the size, since
            // retire_chunk overwrites used.
            chunk->alloc = chunk->union_.used;
            retire_chunk(parser, chunk);
            chunk = nullptr;
        }
    }
    if (chunk == nullptr) {
        // A new chunk has room for at least CHUNK_MIN_DATA bytes, and for the whole request when
        // that is larger, so the allocation below always fits.
        size_t alloc = num_bytes > CHUNK_MIN_DATA ? num_bytes : CHUNK_MIN_DATA;
        chunk = (kt_parse_chunk_t *)m_malloc(sizeof(kt_parse_chunk_t) + alloc);
        chunk->alloc = alloc;
        chunk->union_.used = 0;
        parser->cur_chunk = chunk;
    }
    // Space is handed out in order with no padding. The requests come from new_struct and are a
    // node header plus whole child entries, which keeps the next node aligned.
    uint8_t *ret = chunk->data + chunk->union_.used;
    chunk->union_.used += num_bytes;
    return ret;
}

// Gives back the space of the last node allocated, when pns is that node.
static void parser_free_last(parser_t *parser, kt_parse_node_struct_t *pns) {
    kt_parse_chunk_t *chunk = parser->cur_chunk;
    if (chunk == nullptr) {
        return;
    }
    // The node's size is worked out again from its own child count, so the count must still be the
    // one it was made with. If the node does not end exactly where the used space ends, nothing
    // happens and its space stays taken until the tree is cleared.
    size_t size = sizeof(kt_parse_node_struct_t) + KT_PARSE_NODE_STRUCT_NUM_NODES(pns) * sizeof(kt_parse_node_t);
    if ((uint8_t *)pns + size == chunk->data + chunk->union_.used && (uint8_t *)pns >= chunk->data) {
        chunk->union_.used -= size;
    }
}

// ---- Stacks ---------------------------------------------------------------------------------------

static void push_rule(parser_t *parser, size_t src_line, unsigned rule_id, size_t arg_i) {
    if (parser->rule_stack_top >= parser->rule_stack_alloc) {
        // From 64 entries the stack grows by 32 to 96. At 32 entries half the size is only 16, so
        // the fixed step of 16 applies and gives 48.
        size_t grow = stack_growth(parser->rule_stack_alloc);
        parser->rule_stack = m_renew(rule_stack_t, parser->rule_stack, parser->rule_stack_alloc,
                                     parser->rule_stack_alloc + grow);
        parser->rule_stack_alloc += grow;
    }
    rule_stack_t *rs = &parser->rule_stack[parser->rule_stack_top++];
    rs->src_line = src_line;
    // The field has eight bits, so rule numbers must stay below 256.
    rs->rule_id = rule_id;
    rs->arg_i = arg_i;
}

static void push_rule_from_arg(parser_t *parser, uint16_t arg) {
    // The mask drops the kind, so a required and an optional sub-rule start in the same way.
    // Whether a failure is allowed is decided by the parent when it resumes. The line is that of
    // the current token, the first that the sub-rule will see.
    push_rule(parser, parser->lexer->tok_line, arg & RULE_ARG_ARG_MASK, 0);
}

static void pop_rule(parser_t *parser, unsigned *rule_id, size_t *arg_i, size_t *src_line) {
    // There is no test for an empty stack; parse_loop pops only while rule_stack_top is above 0.
    rule_stack_t *rs = &parser->rule_stack[--parser->rule_stack_top];
    *rule_id = rs->rule_id;
    *arg_i = rs->arg_i;
    *src_line = rs->src_line;
}

// n counts down from the top, 0 being the nearest enclosing rule. Past the bottom it gives
// KT_RULE_NUMBER_OF, which equals no rule, so callers can compare without a depth check.
static unsigned peek_rule(parser_t *parser, size_t n) {
    return n < parser->rule_stack_top ? (unsigned)parser->rule_stack[parser->rule_stack_top - 1 - n].rule_id
                                      : (unsigned)KT_RULE_NUMBER_OF;
}

static void push_result_node(parser_t *parser, kt_parse_node_t pn) {
    // Growing may move the stack, so a pointer to an entry must not be used after another push.
    if (parser->result_stack_top >= parser->result_stack_alloc) {
        size_t grow = stack_growth(parser->result_stack_alloc);
        parser->result_stack = m_renew(kt_parse_node_t, parser->result_stack, parser->result_stack_alloc,
                                       parser->result_stack_alloc + grow);
        parser->result_stack_alloc += grow;
    }
    parser->result_stack[parser->result_stack_top++] = pn;
}

static kt_parse_node_t pop_result(parser_t *parser) { return parser->result_stack[--parser->result_stack_top]; }

// pos counts down from the top: with a, b and c pushed in that order, position 0 is c and position
// 2 is a.
static kt_parse_node_t peek_result(parser_t *parser, size_t pos) {
    return parser->result_stack[parser->result_stack_top - 1 - pos];
}

// ---- Nodes ------------------------------------------------------------------------------------------

static kt_parse_node_struct_t *new_struct(parser_t *parser, size_t src_line, unsigned rule_id, size_t num_nodes) {
    kt_parse_node_struct_t *pns = (kt_parse_node_struct_t *)parser_alloc(
        parser, sizeof(kt_parse_node_struct_t) + num_nodes * sizeof(kt_parse_node_t));
    pns->source_line = (uint32_t)src_line;
    // The low eight bits hold the rule and the bits above them the number of children: rule 5 with
    // 3 children is stored as 5 + 768 = 773. push_result_rule counts on this when it changes a
    // node's kind and leaves its count alone.
    pns->kind_num_nodes = (uint32_t)(rule_id | (num_nodes << 8));
    return pns;
}

static kt_parse_node_t make_node_const_object(parser_t *parser, size_t src_line, kt_obj_t obj) {
    kt_parse_node_struct_t *pns = new_struct(parser, src_line, KT_RULE_const_object, 1);
    // The one child entry holds the object reference itself and not a node, so code that walks
    // children must check for this kind first.
    pns->nodes[0] = (kt_parse_node_t)obj;
    return (kt_parse_node_t)pns;
}

// A small integer becomes a leaf, anything else a constant-object node.
static kt_parse_node_t make_node_const_object_optimised(parser_t *parser, size_t src_line, kt_obj_t obj) {
    if (kt_obj_is_small_int(obj)) {
        // A small integer has the same bit pattern as an object and as a leaf, so a cast is enough
        // and no chunk space is used.
        return (kt_parse_node_t)obj;
    }
    return make_node_const_object(parser, src_line, obj);
}

static bool is_const_object_node(kt_parse_node_t pn) { return KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_const_object); }

static kt_obj_t const_object_value(kt_parse_node_t pn) { return (kt_obj_t)KT_PARSE_NODE_STRUCT(pn)->nodes[0]; }

// Says which nodes kt_parse_node_convert_to_obj can turn into an object: small integers, strings,
// the four constant keywords and tokens, constant-object nodes and the empty tuple. Identifiers
// and other tokens are refused.
bool kt_parse_node_is_const(kt_parse_node_t pn) {
    if (KT_PARSE_NODE_IS_SMALL_INT(pn)) {
        return true;
    }
    if (KT_PARSE_NODE_IS_LEAF(pn)) {
        uintptr_t kind = KT_PARSE_NODE_LEAF_KIND(pn);
        if (kind == KT_PARSE_NODE_STRING) {
            return true;
        }
        if (kind == KT_PARSE_NODE_TOKEN) {
            uintptr_t arg = KT_PARSE_NODE_LEAF_ARG(pn);
            return arg == KT_TOKEN_ELLIPSIS || arg == KT_TOKEN_KW_FALSE || arg == KT_TOKEN_KW_NONE ||
                   arg == KT_TOKEN_KW_TRUE;
        }
        return false;
    }
    if (is_const_object_node(pn)) {
        return true;
    }
    // () is the empty tuple.
    return KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_atom_paren) &&
           KT_PARSE_NODE_IS_NULL(KT_PARSE_NODE_STRUCT(pn)->nodes[0]);
}

kt_obj_t kt_parse_node_convert_to_obj(kt_parse_node_t pn) {
    // Meant only for nodes that kt_parse_node_is_const accepts. The last cases are not checked: a
    // leaf that matches nothing else is taken for the ellipsis, and a node of another kind for the
    // empty tuple.
    if (KT_PARSE_NODE_IS_SMALL_INT(pn)) {
        return (kt_obj_t)pn;
    }
    if (KT_PARSE_NODE_IS_LEAF(pn)) {
        uintptr_t kind = KT_PARSE_NODE_LEAF_KIND(pn);
        uintptr_t arg = KT_PARSE_NODE_LEAF_ARG(pn);
        if (kind == KT_PARSE_NODE_STRING) {
            return kt_obj_new_qstr(arg);
        }
        switch (arg) {
            case KT_TOKEN_KW_FALSE:
                return kt_const_false;
            case KT_TOKEN_KW_NONE:
                return kt_const_none;
            case KT_TOKEN_KW_TRUE:
                return kt_const_true;
            default:
                return kt_const_ellipsis;
        }
    }
    if (is_const_object_node(pn)) {
        return const_object_value(pn);
    }
    return kt_const_empty_tuple;
}

static bool obj_is_truthy_const(kt_parse_node_t pn, bool want) {
    // The constant test comes first, as a node that is not constant has no object to examine. Such
    // a node is neither true nor false here, so both functions below answer false for it.
    if (!kt_parse_node_is_const(pn)) {
        return false;
    }
    // Truth of an immutable constant: cannot run user code or raise.
    return kt_obj_is_true(kt_parse_node_convert_to_obj(pn)) == want;
}

bool kt_parse_node_is_const_false(kt_parse_node_t pn) { return obj_is_truthy_const(pn, false); }
bool kt_parse_node_is_const_true(kt_parse_node_t pn) { return obj_is_truthy_const(pn, true); }

bool kt_parse_node_get_number_maybe(kt_parse_node_t pn, kt_obj_t *o) {
    if (KT_PARSE_NODE_IS_SMALL_INT(pn)) {
        *o = (kt_obj_t)pn;
        return true;
    }
    // Strings, tuples and the keywords True and False are constants but not numbers, so True + 1
    // is not folded. On a false return the caller's object is left as it was.
    if (is_const_object_node(pn)) {
        kt_obj_t v = const_object_value(pn);
        if (kt_obj_is_float(v) || kt_obj_is_exact_type(v, &kt_type_int)) {
            *o = v;
            return true;
        }
    }
    return false;
}

// Evens out the three shapes an optional list can have. A list with one item has no node of its
// own, since the list rule passes the item up, and a missing list is null.
size_t kt_parse_node_extract_list(kt_parse_node_t *pn, unsigned rule_id, kt_parse_node_t **nodes) {
    if (KT_PARSE_NODE_IS_NULL(*pn)) {
        *nodes = nullptr;
        return 0;
    }
    if (KT_PARSE_NODE_IS_STRUCT_KIND(*pn, rule_id)) {
        kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(*pn);
        *nodes = pns->nodes;
        return KT_PARSE_NODE_STRUCT_NUM_NODES(pns);
    }
    *nodes = pn;
    // The single item is presented as an array of length one that is the caller's own variable, so
    // the result is valid only while that variable lives.
    return 1;
}

// ---- Syntax errors ------------------------------------------------------------------------------

// Where the error is: the traceback entry, and the SyntaxError's own fields with the line's
// text when the source is in memory (a file's line is read back when the error is shown).
static void add_location(kt_obj_t exc, kt_lexer_t *lex, size_t line, size_t column) {
    kt_obj_exception_add_traceback(exc, lex->source_name, line, KT_QSTRnull);
    const uint8_t *text;
    size_t len;
    kt_obj_t text_obj = KT_OBJ_NULL;
    // Text that is not valid UTF-8 cannot become a string, so the error then goes without its
    // line.
    if (kt_reader_mem_line(&lex->reader, line, &text, &len) && utf8_check(text, len)) {
        // Building the line's text allocates and can raise. The exception is caught here so that
        // the syntax error is still reported, only without the text.
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            vstr_t v;
            vstr_init(&v, len + 2);
            vstr_add_strn(&v, (const char *)text, len);
            vstr_add_byte(&v, '\n');
            text_obj = kt_obj_new_str_from_vstr(&v);
            nlr_pop();
        }
    }
    kt_obj_exception_set_syntax_location(exc, lex->source_name, line, column, text_obj);
}

// A \N{...} escape that names no character, with the positions in its literal as the
// escape decoder gives them.
[[noreturn]] static void raise_escape_error(kt_lexer_t *lex) {
    kt_obj_t exc;
    if (lex->escape_fault == KT_LEXER_ESCAPE_NO_NAMES) {
        exc = kt_obj_new_exception_msg(&kt_type_SyntaxError,
                                       KT_ERROR_TEXT("\\N{...} escapes are not available on this board: the table of "
                                                     "character names is left out"));
    } else {
        // escape_end is the position after the escape, so 1 is taken off to name the last one: an
        // escape from 0 to 8 is reported as 0-7.
        exc = kt_obj_new_exception_msg_varg(
            &kt_type_SyntaxError,
            KT_ERROR_TEXT("(unicode error) 'unicodeescape' codec can't decode bytes in position %u-%u: %s"),
            (unsigned)lex->escape_start, (unsigned)(lex->escape_end - 1),
            lex->escape_fault == KT_LEXER_ESCAPE_UNKNOWN_NAME ? "unknown Unicode character name"
                                                              : "malformed \\N character escape");
    }
    // Points at the escape itself and not at the start of the string token that holds it.
    add_location(exc, lex, lex->escape_line, lex->escape_column);
    nlr_raise(exc);
}

[[noreturn]] static void raise_syntax_error(parser_t *parser) {
    // The current token is the one that fitted no rule, because the lexer moves on only after a
    // match. Its kind chooses the message and its place is reported.
    kt_lexer_t *lex = parser->lexer;
    kt_obj_t exc;
    switch (lex->tok_kind) {
        case KT_TOKEN_INDENT:
            exc = kt_obj_new_exception_msg(&kt_type_IndentationError, KT_ERROR_TEXT("unexpected indent"));
            break;
        case KT_TOKEN_DEDENT_MISMATCH:
            exc = kt_obj_new_exception_msg(&kt_type_IndentationError,
                                           KT_ERROR_TEXT("unindent does not match any outer indentation level"));
            break;
        case KT_TOKEN_MALFORMED_FSTRING:
            exc = kt_obj_new_exception_msg(&kt_type_SyntaxError, KT_ERROR_TEXT("malformed f-string"));
            break;
        case KT_TOKEN_INVALID:
            // The comparison by order takes in the faults from MALFORMED_NAME upwards, so new
            // fault kinds must be numbered with this in mind. An invalid token with a lesser fault
            // falls through to the plain message.
            if (lex->escape_fault >= KT_LEXER_ESCAPE_MALFORMED_NAME) {
                raise_escape_error(lex);
            }
            [[fallthrough]];
        default:
            exc = kt_obj_new_exception_msg(&kt_type_SyntaxError, KT_ERROR_TEXT("invalid syntax"));
            break;
    }
    add_location(exc, lex, lex->tok_line, lex->tok_column);
    nlr_raise(exc);
}

[[noreturn]] static void raise_const_error(parser_t *parser, size_t line) {
    kt_obj_t exc = kt_obj_new_exception_msg(&kt_type_SyntaxError, KT_ERROR_TEXT("the value of const() must be a constant"));
    // Only the line of the call is known from its node, so the column is given as 0.
    add_location(exc, parser->lexer, line, 0);
    nlr_raise(exc);
}

// ---- Token results ----------------------------------------------------------------------------------

static bool consts_lookup(parser_t *parser, qstr id, kt_obj_t *value) {
    // The map is not initialised until the first const() declaration, so the flag has to be tested
    // before the map is touched.
    if (!parser->consts_in_use) {
        return false;
    }
    kt_map_elem_t *elem = kt_map_lookup(&parser->consts, kt_obj_new_qstr(id), KT_MAP_LOOKUP);
    if (elem == nullptr) {
        return false;
    }
    *value = elem->value;
    return true;
}

static void push_result_token(parser_t *parser, unsigned rule_id) {
    kt_lexer_t *lex = parser->lexer;
    kt_parse_node_t pn;
    const char *text = lex->vstr.buf;
    size_t len = lex->vstr.len;
    switch (lex->tok_kind) {
        case KT_TOKEN_NAME: {
            qstr id = qstr_from_strn(text, len);
            kt_obj_t value;
            // A declared constant replaces its name only where the name is an expression of its
            // own. Elsewhere, as after a dot, a name with the same spelling must stay an
            // identifier.
            if (rule_id == KT_RULE_atom && consts_lookup(parser, id, &value)) {
                pn = make_node_const_object_optimised(parser, lex->tok_line, value);
            } else {
                pn = kt_parse_node_new_leaf(KT_PARSE_NODE_ID, id);
            }
            break;
        }
        case KT_TOKEN_INTEGER:
            // Base 0 lets the literal's own prefix choose the base, so 0x10 becomes 16. A value
            // too large for a small integer gets a constant-object node.
            pn = make_node_const_object_optimised(parser, lex->tok_line, kt_parse_num_integer(text, len, 0, lex));
            break;
        case KT_TOKEN_FLOAT_OR_IMAG:
            pn = make_node_const_object(parser, lex->tok_line, kt_parse_num_decimal(text, len, true, false, lex));
            break;
        case KT_TOKEN_STRING: {
            // Short strings are interned; longer ones only reuse an existing interned copy.
            qstr qst = len <= 10 ? qstr_from_strn(text, len) : qstr_find_strn(text, len);
            if (qst != KT_QSTRnull) {
                pn = kt_parse_node_new_leaf(KT_PARSE_NODE_STRING, qst);
            } else {
                // A long string with no interned copy is kept as an ordinary object, which spares
                // the table of interned strings.
                pn = make_node_const_object(parser, lex->tok_line, kt_obj_new_str(text, len));
            }
            break;
        }
        case KT_TOKEN_BYTES:
            // Bytes have no leaf form: a string leaf stands for str, so sharing it would lose the
            // difference.
            pn = make_node_const_object(parser, lex->tok_line, kt_obj_new_bytes((const uint8_t *)text, len));
            break;
        default:
            // Operators and keywords become leaves that carry the token number, from which
            // fold_constants later reads the operator.
            pn = kt_parse_node_new_leaf(KT_PARSE_NODE_TOKEN, lex->tok_kind);
            break;
    }
    push_result_node(parser, pn);
}

// ---- Folding --------------------------------------------------------------------------------------

// Runs op on the operands with every exception caught; false when the operation raised or gave
// something that must not become a constant.
struct fold_step_t {
    // Operands and result travel in one struct in the caller's frame, so that the result can be
    // read after the protected call. rhs stays null for a unary step.
    bool is_unary;
    unsigned op;
    kt_obj_t lhs, rhs, result;
};

static bool run_fold_step(fold_step_t *step) {
    // An exception brings control back here with a non-zero value, and the function then ends with
    // false. So 1 / 0 is left in the program and raises when that code runs, not when it is
    // compiled.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        step->result = step->is_unary ? kt_unary_op((kt_unary_op_t)step->op, step->lhs)
                                      : kt_binary_op((kt_binary_op_t)step->op, step->lhs, step->rhs);
        nlr_pop();
        // Only integers and floats may become constants here. A result of another type, such as a
        // complex from a negative number to a fractional power, is left to run time.
        return kt_obj_is_small_int(step->result) || kt_obj_is_float(step->result) ||
               kt_obj_is_exact_type(step->result, &kt_type_int);
    }
    return false;
}

static bool is_int_obj(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// Bits of an integer's magnitude.
static size_t int_bits(kt_obj_t o) {
    if (kt_obj_is_small_int(o)) {
        kt_int_t v = kt_obj_small_int_value(o);
        // The negation is done on unsigned values, because the most negative number has no
        // positive counterpart as a signed one.
        kt_uint_t mag = v < 0 ? (kt_uint_t)0 - (kt_uint_t)v : (kt_uint_t)v;
        // -5 has magnitude 5, which has 29 leading zeros in 32 bits and so needs 3 bits. Zero is
        // handled apart, as __builtin_clz is undefined for it.
        return mag == 0 ? 0 : 32 - (size_t)__builtin_clz(mag);
    }
    return mpz_bit_length(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(o))->mpz);
}

// Folding stores the result in the module's constants and costs compile time: integer results
// of more than this many bits are left to run time (2**30000000 in a function never called
// must not compile for minutes), as CPython does.
#define FOLD_MAX_INT_BITS (128)

// Whether op on two integers may give a result too big to fold; judged from the operands'
// sizes before anything is computed. Other operators cannot grow a result much past its
// operands, which are folded results or literals already.
static bool fold_result_too_big(unsigned op, kt_obj_t lhs, kt_obj_t rhs) {
    if (!is_int_obj(lhs) || !is_int_obj(rhs)) {
        return false;
    }
    size_t lhs_bits = int_bits(lhs), rhs_bits = int_bits(rhs);
    // With a zero operand the result of these operators cannot be large, and the sums below would
    // say nothing useful.
    if (lhs_bits == 0 || rhs_bits == 0) {
        return false;
    }
    if (op == KT_BINARY_OP_MULTIPLY) {
        // A product has at most as many bits as its operands together: 100 bits by 28 bits may be
        // folded, 100 by 29 not.
        return lhs_bits + rhs_bits > FOLD_MAX_INT_BITS;
    }
    if (kt_obj_int_sign(rhs) < 0) {
        return false; // a float (**) or an error (<<) that costs nothing
    }
    switch (op) {
        case KT_BINARY_OP_LSHIFT:
            // A count of more than 8 bits is at least 256 and over the limit on its own; testing
            // this first keeps the truncated value below exact. 1 << 127 comes to 1 + 127 = 128
            // and is folded, 1 << 128 is not.
            return rhs_bits > 8 || lhs_bits + (size_t)kt_obj_int_get_truncated(rhs) > FOLD_MAX_INT_BITS;
        case KT_BINARY_OP_POWER:
            // The bits of the base times the exponent are an upper bound, and it is the bound that
            // is compared: 2 ** 64 counts as 2 * 64 = 128 and is folded, 2 ** 65 as 130 and is
            // not. An exponent of 30000000 has 25 bits and is turned away at once.
            return rhs_bits > 8 || lhs_bits * (size_t)kt_obj_int_get_truncated(rhs) > FOLD_MAX_INT_BITS;
        default:
            return false;
    }
}

static bool fold_binary(unsigned op, kt_obj_t *acc, kt_obj_t rhs) {
    // The size is judged before the operation runs, since computing a huge number would already
    // cost the time and memory to be avoided. On failure the running value in acc is unchanged.
    if (fold_result_too_big(op, *acc, rhs)) {
        return false;
    }
    fold_step_t step = {false, op, *acc, rhs, KT_OBJ_NULL};
    if (!run_fold_step(&step)) {
        return false;
    }
    *acc = step.result;
    return true;
}

// Folds a node of a constant-number expression into one value. The results of the rule are
// the top num_args entries of the result stack.
static bool fold_constants(parser_t *parser, unsigned rule_id, size_t num_args, kt_obj_t *result) {
    kt_obj_t arg0;
    if (rule_id == KT_RULE_expr || rule_id == KT_RULE_xor_expr || rule_id == KT_RULE_and_expr ||
        rule_id == KT_RULE_power) {
        // Operands only: the operator comes from the rule.
        unsigned op = rule_id == KT_RULE_expr      ? KT_BINARY_OP_OR
                      : rule_id == KT_RULE_xor_expr ? KT_BINARY_OP_XOR
                      : rule_id == KT_RULE_and_expr ? KT_BINARY_OP_AND
                                                    : KT_BINARY_OP_POWER;
        // The first operand lies deepest, at num_args - 1, and the loop works up towards the top,
        // so operands are combined from left to right. Results are only looked at here; on a false
        // return the stack is as it was.
        if (!kt_parse_node_get_number_maybe(peek_result(parser, num_args - 1), &arg0)) {
            return false;
        }
        // One operand that is not a number ends the attempt for the whole rule, so in 1 | 2 | x
        // nothing is folded.
        for (size_t i = num_args - 1; i-- > 0;) {
            kt_obj_t arg1;
            if (!kt_parse_node_get_number_maybe(peek_result(parser, i), &arg1)) {
                return false;
            }
            if (op != KT_BINARY_OP_POWER && (!is_int_obj(arg0) || !is_int_obj(arg1))) {
                return false; // bitwise operators take integers only
            }
            if (!fold_binary(op, &arg0, arg1)) {
                return false;
            }
        }
    } else if (rule_id == KT_RULE_shift_expr || rule_id == KT_RULE_arith_expr || rule_id == KT_RULE_term) {
        // Operands and operator tokens alternate.
        if (!kt_parse_node_get_number_maybe(peek_result(parser, num_args - 1), &arg0)) {
            return false;
        }
        // For 10 - 4 + 1 there are five results. It starts with 10; i = 4 takes the minus at
        // position 3 and the 4 at position 2 and gives 6; i = 2 takes the plus at 1 and the 1 at 0
        // and gives 7.
        for (size_t i = num_args - 1; i >= 2; i -= 2) {
            kt_obj_t arg1;
            if (!kt_parse_node_get_number_maybe(peek_result(parser, i - 2), &arg1)) {
                return false;
            }
            kt_parse_node_t op_node = peek_result(parser, i - 1);
            // A single subtraction leads from token to operator, so the two enumerations must list
            // these operators in the same order. A new operator has to be put at the same place in
            // both.
            unsigned op = (unsigned)KT_PARSE_NODE_LEAF_ARG(op_node) - 36; // operator token - 36
            if (!fold_binary(op, &arg0, arg1)) {
                return false;
            }
        }
    } else if (rule_id == KT_RULE_factor_2) {
        // The sign was pushed first and lies under its operand.
        kt_parse_node_t op_node = peek_result(parser, 1);
        if (!kt_parse_node_get_number_maybe(peek_result(parser, 0), &arg0)) {
            return false;
        }
        unsigned tok = (unsigned)KT_PARSE_NODE_LEAF_ARG(op_node);
        unsigned op = tok == KT_TOKEN_OP_PLUS    ? KT_UNARY_OP_POSITIVE
                      : tok == KT_TOKEN_OP_MINUS ? KT_UNARY_OP_NEGATIVE
                                                 : KT_UNARY_OP_INVERT;
        // Plus and minus also apply to floats, but ~ needs an integer, so ~1.5 is left to raise at
        // run time.
        if (op == KT_UNARY_OP_INVERT && !is_int_obj(arg0)) {
            return false;
        }
        fold_step_t step = {true, op, arg0, KT_OBJ_NULL, KT_OBJ_NULL};
        if (!run_fold_step(&step)) {
            return false;
        }
        arg0 = step.result;
    } else {
        return false;
    }
    *result = arg0;
    return true;
}

// name.attr of a constant module: the attribute's number, when it has one.
static bool fold_const_module_attr(parser_t *parser, kt_obj_t *result) {
    kt_parse_node_t pn_name = peek_result(parser, 1);
    kt_parse_node_t pn_trailer = peek_result(parser, 0);
    // Only a plain name followed by one attribute is considered. A call or subscript has another
    // kind of trailer and keeps its nodes.
    if (!KT_PARSE_NODE_IS_ID(pn_name) || !KT_PARSE_NODE_IS_STRUCT_KIND(pn_trailer, KT_RULE_trailer_period)) {
        return false;
    }
    qstr module = KT_PARSE_NODE_LEAF_ARG(pn_name);
    kt_parse_node_t pn_attr = KT_PARSE_NODE_STRUCT(pn_trailer)->nodes[0];
    for (const const_module_t &m : const_modules) {
        if (m.name != module) {
            continue;
        }
        kt_map_elem_t *elem = kt_map_lookup(&m.globals->map, kt_obj_new_qstr(KT_PARSE_NODE_LEAF_ARG(pn_attr)),
                                            KT_MAP_LOOKUP);
        // A missing attribute, or one that is not a number, ends in false, and the expression is
        // compiled as an ordinary attribute load.
        if (elem != nullptr && (is_int_obj(elem->value) || kt_obj_is_float(elem->value))) {
            *result = elem->value;
            return true;
        }
    }
    return false;
}

// Pops the top n results, giving back the space of constant-object nodes among them.
static void pop_results_freeing(parser_t *parser, size_t n) {
    // Works from the top down because nodes pushed later were as a rule allocated later, and
    // parser_free_last can take back only the last one. The contents of a freed node may be
    // overwritten by the next allocation, so values must be read out before this is called.
    for (size_t i = 0; i < n; ++i) {
        kt_parse_node_t pn = pop_result(parser);
        if (KT_PARSE_NODE_IS_STRUCT(pn)) {
            parser_free_last(parser, KT_PARSE_NODE_STRUCT(pn));
        }
    }
}

// The top num_args results, if all constant, as one tuple.
static bool build_const_tuple(parser_t *parser, size_t src_line, size_t num_args) {
    // All results are checked before anything is built or popped, so a false return leaves the
    // stack as it was for the ordinary path.
    for (size_t i = 0; i < num_args; ++i) {
        if (!kt_parse_node_is_const(peek_result(parser, i))) {
            return false;
        }
    }
    kt_obj_t tuple = kt_obj_new_tuple(num_args, nullptr);
    kt_obj_t *items;
    size_t len;
    kt_obj_tuple_get(tuple, &len, &items);
    for (size_t i = 0; i < num_args; ++i) {
        // Position 0 is the last item, so the order is turned round: for (1, 2, 3) the 3 at
        // position 0 goes to items[2]. The objects are taken out now because the pop that follows
        // gives their nodes' space back.
        items[num_args - 1 - i] = kt_parse_node_convert_to_obj(peek_result(parser, i));
    }
    pop_results_freeing(parser, num_args);
    push_result_node(parser, make_node_const_object(parser, src_line, tuple));
    return true;
}

// X = const(v) declares X as a compile-time constant. Returns true when the statement was
// consumed (names starting with "_" define nothing at run time).
static bool try_const_declaration(parser_t *parser) {
    // An expression statement has two results: the target, and above it the value or, for X: int =
    // const(5), a node with the annotation and the value.
    kt_parse_node_t pn_target = peek_result(parser, 1);
    kt_parse_node_t pn_value = peek_result(parser, 0);
    bool is_annotated = KT_PARSE_NODE_IS_STRUCT_KIND(pn_value, KT_RULE_annassign);
    if (!KT_PARSE_NODE_IS_ID(pn_target)) {
        return false;
    }
    // Remembers where the value is kept, on the stack or inside the annotation node, so that it
    // can be replaced there. No result is pushed between here and that replacement, which would
    // let the stack move under the pointer.
    kt_parse_node_t *value_slot = &parser->result_stack[parser->result_stack_top - 1];
    if (is_annotated) {
        value_slot = &KT_PARSE_NODE_STRUCT(pn_value)->nodes[1];
    }
    kt_parse_node_t pn_call = *value_slot;
    if (!KT_PARSE_NODE_IS_STRUCT_KIND(pn_call, KT_RULE_atom_expr_normal)) {
        return false;
    }
    kt_parse_node_struct_t *pns_call = KT_PARSE_NODE_STRUCT(pn_call);
    // The call is recognised by its shape alone: the name const followed by one pair of
    // parentheses. Further trailers, as in const(1).x, make it an ordinary expression.
    if (KT_PARSE_NODE_STRUCT_NUM_NODES(pns_call) != 2 || pns_call->nodes[0] != kt_parse_node_new_leaf(KT_PARSE_NODE_ID, KT_QSTR_const) ||
        !KT_PARSE_NODE_IS_STRUCT_KIND(pns_call->nodes[1], KT_RULE_trailer_paren)) {
        return false;
    }
    kt_parse_node_t pn_arg = KT_PARSE_NODE_STRUCT(pns_call->nodes[1])->nodes[0];
    if (KT_PARSE_NODE_IS_NULL(pn_arg) || KT_PARSE_NODE_IS_STRUCT_KIND(pn_arg, KT_RULE_arglist)) {
        return false; // const() with no or several arguments is an ordinary call
    }
    // By now the argument has been folded, so const(2 * 8) arrives here as 16. Whatever could not
    // be reduced to a constant is a syntax error, not a run-time call.
    if (!kt_parse_node_is_const(pn_arg)) {
        raise_const_error(parser, pns_call->source_line);
    }
    kt_obj_t value = kt_parse_node_convert_to_obj(pn_arg);
    qstr id = KT_PARSE_NODE_LEAF_ARG(pn_target);
    if (!parser->consts_in_use) {
        kt_map_init(&parser->consts, 0);
        parser->consts_in_use = true;
    }
    // The lookup returns an existing entry as well as a new one, so a later declaration of the
    // same name replaces the value.
    kt_map_lookup(&parser->consts, kt_obj_new_qstr(id), KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = value;
    size_t id_len;
    const char *id_text = qstr_data(id, &id_len);
    if (id_len > 0 && id_text[0] == '_') {
        // Two results are popped and one is pushed, since the enclosing rule expects a single
        // result from this statement. A pass node takes its place.
        pop_result(parser);
        pop_result(parser);
        push_result_node(parser, (kt_parse_node_t)new_struct(parser, pns_call->source_line, KT_RULE_pass_stmt, 0));
        return true;
    }
    *value_slot = pn_arg;
    return false;
}

// ---- Building a node --------------------------------------------------------------------------------

// A struct node holding the top num_args results, which are popped.
static kt_parse_node_t node_from_results(parser_t *parser, size_t src_line, unsigned rule_id, size_t num_args) {
    // The node is allocated while its children are still on the stack, where they stay reachable
    // if the allocation raises.
    kt_parse_node_struct_t *pns = new_struct(parser, src_line, rule_id, num_args);
    // The last child is on top, so the places are filled from the end backwards.
    for (size_t i = num_args; i-- > 0;) {
        pns->nodes[i] = pop_result(parser);
    }
    return (kt_parse_node_t)pns;
}

// Every rule that makes a node ends here. The branches simplify what they can and return with
// exactly one result left for the parent, apart from testlist_comp_3c, which leaves two on
// purpose. What is not simplified is folded as arithmetic or becomes a plain node.
static void push_result_rule(parser_t *parser, size_t src_line, unsigned rule_id, size_t num_args) {
    if (rule_id == KT_RULE_atom_paren) {
        // Parentheses around one expression vanish; () and tuples keep the node.
        kt_parse_node_t pn = peek_result(parser, 0);
        if (!KT_PARSE_NODE_IS_NULL(pn) && !KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_testlist_comp)) {
            return;
        }
    } else if (rule_id == KT_RULE_testlist_comp) {
        if (num_args == 2) {
            kt_parse_node_t pn = peek_result(parser, 0);
            if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_testlist_comp_3b)) {
                // A one-element tuple: drop the trailing-comma node.
                pop_result(parser);
                parser_free_last(parser, KT_PARSE_NODE_STRUCT(pn));
                // A node with a single child is still built for (x,), and that node is what keeps
                // it different from (x), whose parentheses vanish.
                num_args = 1;
            } else if (KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_testlist_comp_3c)) {
                // The list already holds every item: it becomes the result.
                pop_result(parser);
                pop_result(parser);
                kt_parse_node_struct_t *pns = KT_PARSE_NODE_STRUCT(pn);
                // Only the kind in the low eight bits changes; the child count above them stays.
                // For (a, b, c) the node already holds all three items, so nothing is copied.
                pns->kind_num_nodes = (pns->kind_num_nodes & ~0xffu) | KT_RULE_testlist_comp;
                push_result_node(parser, pn);
                return;
            }
        }
        // Only a parenthesised list is a tuple. The same rule inside square brackets makes a list,
        // which can be changed and must be built anew each time.
        if (peek_rule(parser, 0) == KT_RULE_atom_paren && build_const_tuple(parser, src_line, num_args)) {
            return;
        }
    } else if (rule_id == KT_RULE_testlist_comp_3c) {
        // Take over the first item of the enclosing testlist_comp.
        num_args += 1;
        // The three nearest rules are looked at from the inside out: the trailing part, the
        // testlist_comp around it, and then the parentheses. For (1, 2, 3) the items become one
        // tuple at once, and the two inner rules are dropped unfinished since they have nothing
        // left to match.
        if (peek_rule(parser, 2) == KT_RULE_atom_paren && build_const_tuple(parser, src_line, num_args)) {
            parser->rule_stack_top -= 2; // the tuple is the whole parenthesised expression
            return;
        }
        // The node goes in twice: the copy stands in for the item taken over, so the
        // enclosing testlist_comp still finds its two results.
        kt_parse_node_t pn = node_from_results(parser, src_line, rule_id, num_args);
        push_result_node(parser, pn);
        push_result_node(parser, pn);
        return;
    } else if (rule_id == KT_RULE_or_test || rule_id == KT_RULE_and_test) {
        // Constant operands decide the outcome or drop out; the last operand always stays.
        bool is_or = rule_id == KT_RULE_or_test;
        // The operands are moved together in place from the deepest one up. For 0 or x or 3 or y,
        // the 0 drops out, x and 3 are kept, and the loop stops at 3 because y can never be
        // reached.
        size_t base = parser->result_stack_top - num_args;
        size_t kept = 0;
        for (size_t i = 0; i < num_args; ++i) {
            kt_parse_node_t pn = parser->result_stack[base + i];
            bool last = i + 1 == num_args;
            // The last operand is exempt because the expression's value is that operand when none
            // before it decides: 0 or 0 has to give 0.
            if (!last && (is_or ? kt_parse_node_is_const_false(pn) : kt_parse_node_is_const_true(pn))) {
                continue;
            }
            parser->result_stack[base + kept++] = pn;
            if (is_or ? kt_parse_node_is_const_true(pn) : kt_parse_node_is_const_false(pn)) {
                break;
            }
        }
        parser->result_stack_top = base + kept;
        num_args = kept;
        // A single operand that is left is the result as it lies on the stack. Otherwise num_args
        // now counts only those kept, and the node is built from them at the end.
        if (num_args == 1) {
            return;
        }
    } else if (rule_id == KT_RULE_not_test_2) {
        kt_parse_node_t pn = peek_result(parser, 0);
        if (kt_parse_node_is_const_false(pn) || kt_parse_node_is_const_true(pn)) {
            // The truth is read before the operand's node is given back, as its memory is free for
            // reuse afterwards.
            bool value_false = kt_parse_node_is_const_false(pn);
            pop_results_freeing(parser, 1);
            push_result_node(parser, kt_parse_node_new_leaf(KT_PARSE_NODE_TOKEN,
                                                            value_false ? KT_TOKEN_KW_TRUE : KT_TOKEN_KW_FALSE));
            return;
        }
    } else if (rule_id == KT_RULE_expr_stmt) {
        // With a null here the statement is a bare expression without assignment, and there is
        // nothing to declare.
        if (!KT_PARSE_NODE_IS_NULL(peek_result(parser, 0))) {
            kt_parse_node_t pn = peek_result(parser, 0);
            bool is_plain_or_annotated = !KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_expr_stmt_augassign) &&
                                         !KT_PARSE_NODE_IS_STRUCT_KIND(pn, KT_RULE_expr_stmt_assign_list);
            // When this returns false it may still have replaced const(5) by 5 in place, so X =
            // const(5) goes on below as X = 5.
            if (is_plain_or_annotated && try_const_declaration(parser)) {
                return;
            }
        }
    } else if (rule_id == KT_RULE_atom_expr_normal) {
        kt_obj_t value;
        // Two results mean a name with its one trailer. Both go and the number takes their place,
        // so errno's name is not looked up when the code runs.
        if (num_args == 2 && fold_const_module_attr(parser, &value)) {
            pop_results_freeing(parser, 2);
            push_result_node(parser, make_node_const_object_optimised(parser, src_line, value));
            return;
        }
    } else if (rule_id == KT_RULE_testlist_star_expr || rule_id == KT_RULE_testlist ||
               rule_id == KT_RULE_subscriptlist) {
        // Constant items without parentheses are joined as well, as in return 1, 2 or d[1, 2].
        // With an item that is not constant the ordinary node is made.
        if (build_const_tuple(parser, src_line, num_args)) {
            return;
        }
    }

    kt_obj_t folded;
    // Fails at once for rules that are not arithmetic. Operands were folded when their own rules
    // ended, so nested constant expressions shrink from the inside out.
    if (fold_constants(parser, rule_id, num_args, &folded)) {
        pop_results_freeing(parser, num_args);
        push_result_node(parser, make_node_const_object_optimised(parser, src_line, folded));
        return;
    }

    push_result_node(parser, node_from_results(parser, src_line, rule_id, num_args));
}

// ---- The main loop ----------------------------------------------------------------------------------

// A bare expression statement whose value is a constant makes no code (docstrings included).
static bool is_constant_expression_statement(parser_t *parser) {
    if (!KT_PARSE_NODE_IS_NULL(peek_result(parser, 0))) {
        return false;
    }
    kt_parse_node_t pn = peek_result(parser, 1);
    // Small integers count as leaves, so numbers, strings and constant keywords all pass. A bare
    // name does not, because looking it up can raise NameError and has to stay.
    return (KT_PARSE_NODE_IS_LEAF(pn) && !KT_PARSE_NODE_IS_ID(pn)) || is_const_object_node(pn);
}

// Matches the arguments in order. At a sub-rule it puts itself back on the stack with the next
// position and returns to parse_loop; the sub-rule's outcome arrives in backtrack when this rule
// is popped again.
static void parse_and_rule(parser_t *parser, unsigned rule_id, size_t src_line, size_t i, bool *backtrack) {
    const uint16_t *args = rule_args(rule_id);
    size_t n = rule_act_table[rule_id] & RULE_ACT_ARG_MASK;
    kt_lexer_t *lex = parser->lexer;
    if (*backtrack) {
        // The failed argument is the one before i. An optional one is made up for by a null
        // result, so the rule has the same number of results whether it was present or not.
        if ((args[i - 1] & RULE_ARG_KIND_MASK) == RULE_ARG_OPT_RULE) {
            push_result_node(parser, KT_PARSE_NODE_NULL);
            *backtrack = false;
        } else if (i <= 1) {
            return; // nothing matched yet: the rule fails and backtracking goes on
        } else {
            // Something was already matched and the lexer cannot go back to it, so no other rule
            // could be tried: the input is wrong.
            raise_syntax_error(parser);
        }
    }
    for (; i < n; ++i) {
        uint16_t arg = args[i];
        if ((arg & RULE_ARG_KIND_MASK) == RULE_ARG_TOK) {
            if (lex->tok_kind != (arg & RULE_ARG_ARG_MASK)) {
                // Only a mismatch on the very first argument may hand over to another rule,
                // because no token has been used yet.
                if (i == 0) {
                    *backtrack = true;
                    return;
                }
                raise_syntax_error(parser);
            }
            // Other tokens, such as brackets and keywords, are implied by the rule and leave no
            // result. The count of results below follows the same rule, and the two must agree.
            if (lex->tok_kind == KT_TOKEN_NAME) {
                push_result_token(parser, rule_id);
            }
            kt_lexer_to_next(lex);
        } else {
            // The rule itself goes in first and the sub-rule on top of it, so the sub-rule is
            // finished before this one goes on at i + 1.
            push_rule(parser, src_line, rule_id, i + 1);
            push_rule_from_arg(parser, arg);
            return;
        }
    }

    // The statement has to leave one result for its parent, so its two are replaced by a pass
    // node. At the prompt the expression is kept.
    if (rule_id == KT_RULE_expr_stmt && !parser->is_single_input && is_constant_expression_statement(parser)) {
        pop_result(parser);
        pop_results_freeing(parser, 1);
        push_result_node(parser, (kt_parse_node_t)new_struct(parser, src_line, KT_RULE_pass_stmt, 0));
        return;
    }

    // Counts how many entries this rule has on the stack and how many of them are not null. The
    // stack is read from the top while the arguments run forwards, which does not matter for
    // totals.
    size_t num_results = 0, num_not_null = 0;
    for (size_t x = 0; x < n; ++x) {
        uint16_t arg = args[x];
        bool counts = (arg & RULE_ARG_KIND_MASK) != RULE_ARG_TOK || (arg & RULE_ARG_ARG_MASK) == KT_TOKEN_NAME;
        if (counts) {
            if (!KT_PARSE_NODE_IS_NULL(peek_result(parser, num_results))) {
                ++num_not_null;
            }
            ++num_results;
        }
    }
    // The one real result passes up and the nulls around it vanish, so a statement without its
    // optional parts leaves no extra layer. With none or several, the node is needed to keep the
    // children's places.
    if ((rule_act_table[rule_id] & RULE_ACT_PASS_THROUGH) && num_not_null == 1) {
        kt_parse_node_t pn = KT_PARSE_NODE_NULL;
        for (size_t x = 0; x < num_results; ++x) {
            kt_parse_node_t r = pop_result(parser);
            if (!KT_PARSE_NODE_IS_NULL(r)) {
                pn = r;
            }
        }
        push_result_node(parser, pn);
        return;
    }
    // The null becomes the last child, so it is pushed before the node is built and is counted
    // with the rest.
    if (rule_act_table[rule_id] & RULE_ACT_EXTRA_SLOT) {
        push_result_node(parser, KT_PARSE_NODE_NULL);
        num_results += 1;
    }
    push_result_rule(parser, src_line, rule_id, num_results);
}

static void parse_or_rule(parser_t *parser, unsigned rule_id, size_t src_line, size_t i, bool *backtrack) {
    // The alternative's result already lies on the stack and serves as this rule's result.
    if (i > 0 && !*backtrack) {
        return; // the alternative tried last matched
    }
    *backtrack = false;
    const uint16_t *args = rule_args(rule_id);
    size_t n = rule_act_table[rule_id] & RULE_ACT_ARG_MASK;
    kt_lexer_t *lex = parser->lexer;
    for (; i < n; ++i) {
        uint16_t arg = args[i];
        if ((arg & RULE_ARG_KIND_MASK) == RULE_ARG_TOK) {
            if (lex->tok_kind == (arg & RULE_ARG_ARG_MASK)) {
                // Unlike in an and-rule, every matched token is recorded here, since the node must
                // tell which alternative it was.
                push_result_token(parser, rule_id);
                kt_lexer_to_next(lex);
                return;
            }
        } else {
            // Nothing is left to try after the last alternative, so the rule is not put back:
            // success or failure of that sub-rule goes straight to the parent, and the stack stays
            // shorter.
            if (i + 1 < n) {
                push_rule(parser, src_line, rule_id, i + 1);
            }
            push_rule_from_arg(parser, arg);
            return;
        }
    }
    *backtrack = true;
}

static void parse_list_rule(parser_t *parser, unsigned rule_id, size_t src_line, size_t i, bool *backtrack) {
    // i counts positions, not items: with a separator, even positions are items and odd ones
    // separators. In form 2 every position is an item.
    const uint16_t *args = rule_args(rule_id);
    size_t form = rule_act_table[rule_id] & RULE_ACT_ARG_MASK;
    kt_lexer_t *lex = parser->lexer;
    bool had_trailing_sep = false;
    if (!*backtrack) {
        for (;;) {
            uint16_t arg = (form == 2 || i % 2 == 0) ? args[0] : args[1];
            if ((arg & RULE_ARG_KIND_MASK) == RULE_ARG_TOK) {
                if (lex->tok_kind == (arg & RULE_ARG_ARG_MASK)) {
                    bool is_separator = form != 2 && i % 2 == 1;
                    // A separator token is skipped without a result, whereas one matched by a
                    // sub-rule, such as an operator, leaves its result between the items. The item
                    // count below makes the same distinction.
                    if (!is_separator) {
                        push_result_token(parser, rule_id);
                    }
                    kt_lexer_to_next(lex);
                    ++i;
                } else {
                    // The step past the failed token makes this case equal to a failed sub-rule,
                    // which was put back with i + 1: in both, i - 1 is the position that failed.
                    ++i;
                    *backtrack = true;
                    break;
                }
            } else {
                push_rule(parser, src_line, rule_id, i + 1);
                push_rule_from_arg(parser, arg);
                return;
            }
        }
    }
    // Position i - 1 failed.
    *backtrack = false;
    // Position 0 failed, so no token was used and the parent may try something else.
    if (i == 1) {
        *backtrack = true; // no item at all: the rule fails
        return;
    }
    // A failure at an even position comes just after a separator. Form 1 does not allow that; the
    // remaining form takes it as a trailing separator.
    if (form != 2 && (i - 1) % 2 == 0) {
        // An item missing after a separator.
        if (form == 1) {
            raise_syntax_error(parser);
        }
        had_trailing_sep = true;
    }
    size_t num_items = i - 1;
    // For a, b position 3 fails, so three positions matched and (3 + 1) / 2 = 2 results lie on the
    // stack. For a, position 2 fails, and (2 + 1) / 2 = 1. Separators that are sub-rules left
    // results of their own, so they stay in the count: a + b has three.
    if (form != 2 && (args[1] & RULE_ARG_KIND_MASK) == RULE_ARG_TOK) {
        num_items = (num_items + 1) / 2;
    }
    // This keeps a lone operand from getting a layer for each level of precedence above it. A
    // trailing separator does make a node, as x, is a tuple.
    if (num_items == 1 && !had_trailing_sep) {
        return; // one item stands for itself
    }
    push_result_rule(parser, src_line, rule_id, num_items);
}

// Indexed by kt_parse_input_kind_t, so the order must be that of the enumeration.
static const uint8_t top_rule[] = {KT_RULE_single_input, KT_RULE_file_input, KT_RULE_eval_input};

static void parse_loop(parser_t *parser, kt_parse_input_kind_t input_kind) {
    push_rule(parser, parser->lexer->tok_line, top_rule[input_kind], 0);
    bool backtrack = false;
    // Each turn pops one rule and advances it until it finishes, fails or waits for a sub-rule.
    // The backtrack flag carries the outcome of one turn to the next, where the rule waiting below
    // reads it.
    while (parser->rule_stack_top > 0) {
        unsigned rule_id;
        size_t i, src_line;
        pop_rule(parser, &rule_id, &i, &src_line);
        switch (rule_act_table[rule_id] & RULE_ACT_KIND_MASK) {
            case RULE_ACT_OR:
                parse_or_rule(parser, rule_id, src_line, i, &backtrack);
                break;
            case RULE_ACT_AND:
                parse_and_rule(parser, rule_id, src_line, i, &backtrack);
                break;
            default:
                parse_list_rule(parser, rule_id, src_line, i, &backtrack);
                break;
        }
    }
    // An emptied rule stack is not yet success: the top rule may have failed, tokens may remain
    // that no rule took, or the results may not have come down to one root.
    if (backtrack || parser->lexer->tok_kind != KT_TOKEN_END || parser->result_stack_top != 1) {
        raise_syntax_error(parser);
    }
}

// Frees the lexer when an exception leaves the parser.
struct parse_cleanup_t {
    // Must stay the first member, because parse_cleanup casts the node's address back to the whole
    // struct.
    nlr_jump_callback_node_t node;
    parser_t *parser;
};

static void parse_cleanup(nlr_jump_callback_node_t *node) {
    parser_t *parser = ((parse_cleanup_t *)node)->parser;
    kt_lexer_free(parser->lexer);
    // Cleared so that the parser holds no pointer to the freed lexer.
    parser->lexer = nullptr;
}

template <typename T>
static T *alloc_stack(size_t *alloc) {
    // Asks for less each time the heap cannot give the block: 64, 32, 16 and so on down to 1. The
    // size obtained goes back through alloc, which the push functions rely on to know when to
    // grow.
    for (size_t n = *alloc; n >= 1; n /= 2) {
        T *p = m_new_maybe(T, n);
        if (p != nullptr) {
            *alloc = n;
            return p;
        }
    }
    return nullptr;
}

kt_parse_tree_t kt_parse(kt_lexer_t *lex, kt_parse_input_kind_t input_kind) {
    parser_t parser;
    std::memset(&parser, 0, sizeof(parser));
    parser.lexer = lex;
    parser.is_single_input = input_kind == KT_PARSE_SINGLE_INPUT;
    parse_cleanup_t cleanup;
    cleanup.parser = &parser;
    // Registered before the first step that can raise, so the lexer is released even when the
    // stacks cannot be allocated.
    nlr_push_jump_callback(&cleanup.node, parse_cleanup);

    parser.rule_stack_alloc = RULE_STACK_INITIAL;
    parser.rule_stack = alloc_stack<rule_stack_t>(&parser.rule_stack_alloc);
    parser.result_stack_alloc = RESULT_STACK_INITIAL;
    parser.result_stack = alloc_stack<kt_parse_node_t>(&parser.result_stack_alloc);
    // Null means that not even a single entry could be had; a smaller stack than asked for is
    // accepted and grows on demand.
    if (parser.rule_stack == nullptr || parser.result_stack == nullptr) {
        kt_raise_msg(&kt_type_MemoryError, KT_ERROR_TEXT("parser could not allocate enough memory"));
    }

    parse_loop(&parser, input_kind);

    // The names are needed only while parsing: each use has already been replaced by its value in
    // the tree.
    if (parser.consts_in_use) {
        kt_map_deinit(&parser.consts);
    }
    if (parser.cur_chunk != nullptr) {
        // The last chunk is cut to its used size like any other and joins the tree's list. There
        // is none when the whole input came down to a leaf, which needs no chunk space.
        kt_parse_chunk_t *chunk = parser.cur_chunk;
        (void)m_realloc_maybe(chunk, sizeof(kt_parse_chunk_t) + chunk->union_.used, false);
        chunk->alloc = chunk->union_.used;
        retire_chunk(&parser, chunk);
    }
    // parse_loop returns only with exactly one result, so entry 0 is the root. It has to be read
    // before the stack is freed.
    parser.tree.root = parser.result_stack[0];
    m_free(parser.rule_stack);
    m_free(parser.result_stack);
    // With true the callback also runs on this normal way out, so the lexer is released whether
    // parsing succeeds or raises, and the caller must not use it afterwards.
    nlr_pop_jump_callback(true);
    return parser.tree;
}

void kt_parse_tree_clear(kt_parse_tree_t *tree) {
    kt_parse_chunk_t *chunk = tree->chunk;
    while (chunk != nullptr) {
        // The link lies inside the chunk, so it is read before the chunk is freed.
        kt_parse_chunk_t *next = chunk->union_.next;
        m_free(chunk);
        chunk = next;
    }
    // Makes a second call do nothing. The root is left as it was, but the nodes it leads to are
    // gone.
    tree->chunk = nullptr;
}
