// The parser: tokens to a compact parse tree, simplified while it is built (single-child rules
// collapse, constants fold, constant tuples are made, const() declarations resolve).
//
// A parse node is one word:
//   0                          null (an absent optional part)
//   (value << 1) | 1           small integer (the same word as the small-int object)
//   (qstr << 4) | 0x2          identifier
//   (qstr << 4) | 0x6          interned string (the same word as the qstr object)
//   (token kind << 4) | 0xa    a token kept in the tree
//   pointer (low bits 00)      a kt_parse_node_struct_t
#pragma once

#include "py/lexer.h"
#include "py/obj.h"

typedef uintptr_t kt_parse_node_t;

enum : uint8_t {
#define DEF_RULE(name, ...) KT_RULE_##name,
#define DEF_RULE_NC(name) KT_RULE_##name,
#include "py/grammar.h"
#undef DEF_RULE
#undef DEF_RULE_NC
    KT_RULE_NUMBER_OF,
};
static_assert(KT_RULE_NUMBER_OF <= 256, "rule ids are one byte in parse nodes");

#define KT_PARSE_NODE_NULL ((kt_parse_node_t)0)
#define KT_PARSE_NODE_SMALL_INT (0x1)
#define KT_PARSE_NODE_ID (0x02)
#define KT_PARSE_NODE_STRING (0x06)
#define KT_PARSE_NODE_TOKEN (0x0a)

struct kt_parse_node_struct_t {
    uint32_t source_line;
    uint32_t kind_num_nodes; // rule id in bits 0-7, child count above
    kt_parse_node_t nodes[];
};

inline bool KT_PARSE_NODE_IS_NULL(kt_parse_node_t pn) { return pn == KT_PARSE_NODE_NULL; }
inline bool KT_PARSE_NODE_IS_LEAF(kt_parse_node_t pn) { return (pn & 3) != 0; }
inline bool KT_PARSE_NODE_IS_STRUCT(kt_parse_node_t pn) { return pn != KT_PARSE_NODE_NULL && (pn & 3) == 0; }
inline bool KT_PARSE_NODE_IS_SMALL_INT(kt_parse_node_t pn) { return (pn & 1) != 0; }
inline kt_int_t KT_PARSE_NODE_SMALL_INT_VALUE(kt_parse_node_t pn) { return (kt_int_t)pn >> 1; }
inline uintptr_t KT_PARSE_NODE_LEAF_KIND(kt_parse_node_t pn) { return pn & 0x0f; }
inline uintptr_t KT_PARSE_NODE_LEAF_ARG(kt_parse_node_t pn) { return pn >> 4; }
inline bool KT_PARSE_NODE_IS_ID(kt_parse_node_t pn) { return (pn & 0x0f) == KT_PARSE_NODE_ID; }
inline bool KT_PARSE_NODE_IS_TOKEN(kt_parse_node_t pn) { return (pn & 0x0f) == KT_PARSE_NODE_TOKEN; }
inline bool KT_PARSE_NODE_IS_TOKEN_KIND(kt_parse_node_t pn, kt_token_kind_t k) {
    return pn == (((kt_parse_node_t)k << 4) | KT_PARSE_NODE_TOKEN);
}
inline kt_parse_node_t kt_parse_node_new_leaf(uintptr_t kind, uintptr_t arg) {
    return kind == KT_PARSE_NODE_SMALL_INT ? (arg << 1) | 1 : (arg << 4) | kind;
}

inline kt_parse_node_struct_t *KT_PARSE_NODE_STRUCT(kt_parse_node_t pn) { return (kt_parse_node_struct_t *)pn; }
inline unsigned KT_PARSE_NODE_STRUCT_KIND(const kt_parse_node_struct_t *pns) { return pns->kind_num_nodes & 0xff; }
inline size_t KT_PARSE_NODE_STRUCT_NUM_NODES(const kt_parse_node_struct_t *pns) { return pns->kind_num_nodes >> 8; }
inline bool KT_PARSE_NODE_IS_STRUCT_KIND(kt_parse_node_t pn, unsigned kind) {
    return KT_PARSE_NODE_IS_STRUCT(pn) && KT_PARSE_NODE_STRUCT_KIND(KT_PARSE_NODE_STRUCT(pn)) == kind;
}

typedef enum {
    KT_PARSE_SINGLE_INPUT = 0,
    KT_PARSE_FILE_INPUT = 1,
    KT_PARSE_EVAL_INPUT = 2,
} kt_parse_input_kind_t;

struct kt_parse_chunk_t {
    size_t alloc; // data bytes
    union {
        size_t used;             // while the chunk is being filled
        kt_parse_chunk_t *next;  // once it is retired to the tree
    } union_;
    uint8_t data[];
};
static_assert(offsetof(kt_parse_chunk_t, data) == 8);

struct kt_parse_tree_t {
    kt_parse_node_t root;
    kt_parse_chunk_t *chunk;
};

// Parses the whole input; the lexer is consumed (freed) in every outcome.
kt_parse_tree_t kt_parse(kt_lexer_t *lex, kt_parse_input_kind_t input_kind);
void kt_parse_tree_clear(kt_parse_tree_t *tree);

// ---- Node operations for the compiler ---------------------------------------------------------

bool kt_parse_node_is_const(kt_parse_node_t pn);
bool kt_parse_node_is_const_false(kt_parse_node_t pn);
bool kt_parse_node_is_const_true(kt_parse_node_t pn);
kt_obj_t kt_parse_node_convert_to_obj(kt_parse_node_t pn);
// True for a small integer or a constant int or float; the value goes to *o.
bool kt_parse_node_get_number_maybe(kt_parse_node_t pn, kt_obj_t *o);
// The children of a node of the given kind, or the node itself as a list of one, or nothing
// for null. Returns the count.
size_t kt_parse_node_extract_list(kt_parse_node_t *pn, unsigned rule_id, kt_parse_node_t **nodes);

// The name of a rule (for dumps and messages).
const char *kt_parse_rule_name(unsigned rule_id);
