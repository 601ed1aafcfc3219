// Scope records and the capture of variables by inner functions.
#include "py/scope.h"

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/vstr.h"

#define ID_INFO_INITIAL (4)
#define ID_INFO_GROWTH (6)

// Names of the scopes that are not named by their definition, indexed by kind.
static const qstr scope_simple_name_table[] = {
    KT_QSTR__lt_module_gt_, KT_QSTRnull, KT_QSTR__lt_lambda_gt_, KT_QSTR__lt_listcomp_gt_,
    KT_QSTR__lt_dictcomp_gt_, KT_QSTR__lt_setcomp_gt_, KT_QSTR__lt_genexpr_gt_,
};

scope_t *scope_new(scope_kind_t kind, kt_parse_node_t pn, qstr source_file, uint16_t emit_options) {
    (void)source_file;
    scope_t *scope = m_new0(scope_t, 1);
    scope->kind = kind;
    scope->pn = pn;
    scope->raw_code = kt_emit_glue_new_raw_code();
    if (kind == SCOPE_FUNCTION || kind == SCOPE_CLASS) {
        // The defined name: the second word of the funcdef/classdef node is its NAME leaf.
        scope->simple_name = KT_PARSE_NODE_LEAF_ARG(KT_PARSE_NODE_STRUCT(pn)->nodes[0]);
    } else {
        scope->simple_name = scope_simple_name_table[kind];
    }
    scope->emit_options = emit_options;
    scope->id_info_alloc = ID_INFO_INITIAL;
    scope->id_info = m_new(id_info_t, ID_INFO_INITIAL);
    return scope;
}

void scope_free(scope_t *scope) {
    m_free(scope->id_info);
    m_free(scope);
}

id_info_t *scope_find(scope_t *scope, qstr qst) {
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        if (scope->id_info[i].qst == qst) {
            return &scope->id_info[i];
        }
    }
    return nullptr;
}

id_info_t *scope_find_free(scope_t *scope, qstr qst) {
    for (size_t i = 0; i < scope->id_info_len; ++i) {
        if (scope->id_info[i].qst == qst && scope->id_info[i].kind == ID_INFO_KIND_FREE) {
            return &scope->id_info[i];
        }
    }
    return nullptr;
}

id_info_t *scope_find_or_add_id(scope_t *scope, qstr qst, id_info_kind_t kind) {
    id_info_t *id = scope_find(scope, qst);
    if (id != nullptr) {
        return id;
    }
    return scope_add_id(scope, qst, kind);
}

id_info_t *scope_add_id(scope_t *scope, qstr qst, id_info_kind_t kind) {
    id_info_t *id;
    if (scope->id_info_len >= scope->id_info_alloc) {
        // The counts are 16 bits wide.
        if (scope->id_info_alloc > UINT16_MAX - ID_INFO_GROWTH) {
            kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("too many names for one module"));
        }
        scope->id_info = m_renew(id_info_t, scope->id_info, scope->id_info_alloc,
                                 scope->id_info_alloc + ID_INFO_GROWTH);
        scope->id_info_alloc += ID_INFO_GROWTH;
    }
    id = &scope->id_info[scope->id_info_len++];
    id->kind = kind;
    id->flags = 0;
    id->local_num = 0;
    id->qst = qst;
    return id;
}

id_info_t *scope_find_global(scope_t *scope, qstr qst) {
    while (scope->parent != nullptr) {
        scope = scope->parent;
    }
    return scope_find(scope, qst);
}

// A scope between a cell and its user carries it as a free variable. A class that binds the
// same name keeps a second record for the cell beside its namespace name.
static void pass_through(scope_t *scope, qstr qst) {
    id_info_t *id = scope_find(scope, qst);
    if (id == nullptr) {
        scope_add_id(scope, qst, ID_INFO_KIND_FREE);
    } else if (id->kind != ID_INFO_KIND_FREE && id->kind != ID_INFO_KIND_CELL && scope_find_free(scope, qst) == nullptr) {
        scope_add_id(scope, qst, ID_INFO_KIND_FREE);
    }
}

void scope_check_to_close_over(scope_t *scope, id_info_t *id) {
    if (scope->parent == nullptr) {
        return;
    }
    // The first enclosing function-level scope that knows the name decides. A name bound in a
    // class body lives in the class's namespace, which the functions inside it do not see.
    for (scope_t *s = scope->parent; s->parent != nullptr; s = s->parent) {
        id_info_t *found = scope_find(s, id->qst);
        if (found == nullptr || (s->kind == SCOPE_CLASS && (found->kind == ID_INFO_KIND_GLOBAL_IMPLICIT_ASSIGNED ||
                                                            found->kind == ID_INFO_KIND_GLOBAL_EXPLICIT))) {
            continue;
        }
        if (found->kind == ID_INFO_KIND_LOCAL || found->kind == ID_INFO_KIND_CELL ||
            found->kind == ID_INFO_KIND_FREE) {
            id->kind = ID_INFO_KIND_FREE;
            // Scopes in between pass it through as a free variable of their own.
            for (scope_t *between = scope->parent; between != s; between = between->parent) {
                pass_through(between, id->qst);
            }
            if (found->kind == ID_INFO_KIND_LOCAL) {
                found->kind = ID_INFO_KIND_CELL;
            }
        }
        return; // first found with another kind: it stays global
    }
}

void scope_set_qualname_prefix(scope_t *scope) {
    scope_t *parent = scope->parent;
    if (parent == nullptr || parent->kind == SCOPE_MODULE) {
        return;
    }
    scope->qualname_prefix = scope_qualname(parent);
    // A class's members are reached through it; a function's are its locals (a comprehension's
    // lambdas are not marked so).
    scope->qualname_is_member =
        parent->kind == SCOPE_CLASS || (parent->kind >= SCOPE_LIST_COMP && parent->kind <= SCOPE_GEN_EXPR);
}

qstr scope_qualname(scope_t *scope) {
    if (scope->qualname != 0) {
        return scope->qualname;
    }
    scope->qualname = scope->simple_name;
    if (scope->qualname_prefix == 0) {
        return scope->qualname;
    }
    vstr_t text;
    vstr_init(&text, 32);
    vstr_add_str(&text, qstr_str(scope->qualname_prefix));
    vstr_add_str(&text, scope->qualname_is_member ? "." : ".<locals>.");
    vstr_add_str(&text, qstr_str(scope->simple_name));
    // Interned texts are at most KT_MAX_QSTR_LEN bytes: a deeper nest keeps the plain name.
    if (text.len <= KT_MAX_QSTR_LEN) {
        scope->qualname = qstr_from_strn(text.buf, text.len);
    }
    vstr_clear(&text);
    return scope->qualname;
}
