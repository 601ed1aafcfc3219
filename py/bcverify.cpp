// The verifier's entry: every block of the tree gets its static checks first (so that a parent
// can read its children's preludes), then the walk over its paths.

#include "py/bcverify.h"

#include "py/bcverify_internal.h"
#include "py/misc.h"
#include "py/nlr.h"

namespace {

// The blocks of the tree in pre-order, without recursion (trees may be deep).
struct tree_walk_t {
    const kt_raw_code_t **stack;
    size_t len, alloc;
};

void walk_push(tree_walk_t *w, const kt_raw_code_t *rc) {
    if (w->len == w->alloc) {
        size_t n = w->alloc < 16 ? 16 : w->alloc * 2;
        w->stack = (const kt_raw_code_t **)m_realloc(w->stack, n * sizeof(*w->stack));
        w->alloc = n;
    }
    w->stack[w->len++] = rc;
}

void for_each_block(kt_bcv_t *v, const kt_raw_code_t *root, void (*visit)(kt_bcv_t *, const kt_raw_code_t *)) {
    tree_walk_t w = {nullptr, 0, 0};
    walk_push(&w, root);
    while (w.len > 0) {
        const kt_raw_code_t *rc = w.stack[--w.len];
        visit(v, rc);
        for (size_t i = rc->n_children; i-- > 0;) {
            if (rc->children[i] == nullptr) {
                kt_bcv_fail(v, "missing child", 0);
            }
            walk_push(&w, rc->children[i]);
        }
    }
    m_free(w.stack);
}

void check_static(kt_bcv_t *v, const kt_raw_code_t *rc) {
    kt_bcv_block_t b;
    kt_bcv_check_block(v, rc, &b);
    m_free(b.is_cell);
    m_free(b.leader);
}

void check_paths(kt_bcv_t *v, const kt_raw_code_t *rc) {
    kt_bcv_block_t b;
    kt_bcv_check_block(v, rc, &b);
    kt_bcv_check_flow(v, &b);
    m_free(b.is_cell);
    m_free(b.leader);
}

} // namespace

void kt_bcv_fail(kt_bcv_t *v, const char *what, size_t offset) {
    v->fault->what = what;
    v->fault->rc = v->rc;
    v->fault->offset = offset;
    nlr_jump(v); // the catch point in kt_bc_verify tells this apart from an exception
}

bool kt_bc_verify(const kt_raw_code_t *root, const kt_bc_verify_tables_t *tables, kt_bc_verify_fault_t *fault) {
    kt_bcv_t v = {tables, fault, root};
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        if (nlr.ret_val != &v) {
            nlr_jump(nlr.ret_val); // MemoryError and the like go on
        }
        return false;
    }
    for_each_block(&v, root, check_static);
    // The module's own code is made into a function without defaults or cells.
    kt_bcv_child_t top;
    kt_bcv_child_summary(&v, root, &top);
    if (top.n_def_pos_args != 0 || top.has_kw_defaults || top.n_free != 0) {
        v.rc = root;
        kt_bcv_fail(&v, "module code with defaults or cells", 0);
    }
    for_each_block(&v, root, check_paths);
    nlr_pop();
    return true;
}
