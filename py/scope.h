// Scopes of a compilation (module, class bodies, functions, lambdas, comprehensions) and the
// kind of every name in each of them.
#pragma once

#include "py/emitglue.h"
#include "py/parse.h"

typedef enum : uint8_t {
    SCOPE_MODULE,
    SCOPE_CLASS,
    SCOPE_LAMBDA,
    SCOPE_LIST_COMP,
    SCOPE_DICT_COMP,
    SCOPE_SET_COMP,
    SCOPE_GEN_EXPR,
    SCOPE_FUNCTION,
} scope_kind_t;

// Kinds from LAMBDA on run as functions with their own locals.
inline bool scope_kind_is_function_like(scope_kind_t k) { return k >= SCOPE_LAMBDA; }

typedef enum : uint8_t {
    ID_INFO_KIND_UNDECIDED,
    ID_INFO_KIND_GLOBAL_IMPLICIT,          // only read here
    ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED, // written at module or class level
    ID_INFO_KIND_GLOBAL_EXPLICIT,          // declared global, or an implicit global of a function
    ID_INFO_KIND_LOCAL,
    ID_INFO_KIND_CELL,                     // a local that an inner scope captures
    ID_INFO_KIND_FREE,                     // captured from an enclosing function
} id_info_kind_t;

#define ID_FLAG_IS_PARAM (0x01)
#define ID_FLAG_IS_STAR_PARAM (0x02)
#define ID_FLAG_IS_DBL_STAR_PARAM (0x04)
#define ID_FLAG_IS_POS_ONLY_PARAM (0x08)

struct id_info_t {
    uint8_t kind;
    uint8_t flags;
    uint16_t local_num;
    qstr qst;
};

// A module or class body that annotates names (not stored in the prelude).
#define KT_SCOPE_FLAG_ANNOTATIONS (0x100)

struct scope_t {
    scope_kind_t kind;
    scope_t *parent;
    scope_t *next;
    kt_parse_node_t pn;
    kt_raw_code_t *raw_code;
    qstr simple_name;
    // The qualified name is the prefix (the enclosing scope's, none at module level), the
    // separator and the simple name; the whole is interned only when asked for (qualname 0).
    qstr qualname_prefix;
    bool qualname_is_member; // "." after a class or comprehension, ".<locals>." after a function
    qstr qualname;
    uint16_t scope_flags;  // KT_SCOPE_FLAG_*, and the compiler's own below
    uint16_t emit_options;
    uint16_t num_pos_args;
    uint16_t num_kwonly_args;
    uint16_t num_def_pos_args;
    uint16_t num_locals;
    uint16_t stack_size;
    uint16_t exc_stack_size;
    uint16_t id_info_alloc;
    uint16_t id_info_len;
    id_info_t *id_info;
};

scope_t *scope_new(scope_kind_t kind, kt_parse_node_t pn, qstr source_file, uint16_t emit_options);
void scope_free(scope_t *scope);
// The record of qst, added with kind UNDECIDED (and *added set) when missing.
id_info_t *scope_find_or_add_id(scope_t *scope, qstr qst, id_info_kind_t kind);
id_info_t *scope_find(scope_t *scope, qstr qst);
// The free-variable record of the name (a class may hold one beside its namespace name).
id_info_t *scope_find_free(scope_t *scope, qstr qst);
// Appends a record without looking for one first.
id_info_t *scope_add_id(scope_t *scope, qstr qst, id_info_kind_t kind);
// The module scope's record of qst, or null.
id_info_t *scope_find_global(scope_t *scope, qstr qst);
// Sets the prefix of a scope just linked under its parent.
void scope_set_qualname_prefix(scope_t *scope);
// The dotted name of the function or class as it is reached from its module ("f.<locals>.g",
// "C.m"), interned.
qstr scope_qualname(scope_t *scope);
// A name implicitly global in scope: capture it from an enclosing function when one binds it.
void scope_check_to_close_over(scope_t *scope, id_info_t *id);
