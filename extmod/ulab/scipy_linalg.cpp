// scipy.linalg: solve_triangular and cho_solve.

#include "extmod/ulab/linalg.h"
#include "extmod/ulab/matrix.h"
#include "py/argcheck.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// x of t x = b for a vector or matrix b, a new array of b's shape.
ulab_ndarray_t *triangular_solve(const ulab_ndarray_t *t, kt_obj_t b_obj, bool lower, bool transposed,
                                 bool unit_diagonal) {
    // The solver works in place, so b is copied first; the copy enters as the right-hand side and
    // leaves as x.
    ulab_ndarray_t *b = ulab_matrix_copy(b_obj);
    // t must be square: n serves as both its row and column count. Both callers get it from
    // ulab_square_copy.
    size_t n = t->shape[0];
    if (b->shape[0] != n) {
        kt_raise_ValueError(KT_ERROR_TEXT("shapes of a and b are incompatible"));
    }
    // A vector counts as one column of right-hand sides, so a single routine handles both shapes
    // while b keeps its own.
    size_t k = b->ndim == 1 ? 1 : b->shape[1];
    // A false result means the system cannot be solved and becomes a ValueError. With
    // unit_diagonal the diagonal is taken as ones.
    if (!ulab_triangular_solve(ulab_floats((ulab_ndarray_t *)t), n, ulab_floats(b), k, lower, transposed,
                               unit_diagonal)) {
        kt_raise_ValueError(KT_ERROR_TEXT("singular matrix"));
    }
    return b;
}

kt_obj_t linalg_solve_triangular(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_b, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_trans, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(0)}},
        {KT_QSTR_lower, KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_unit_diagonal, KT_ARG_BOOL, {.u_bool = false}},
    };
    // v follows the order of allowed: a, b, trans, lower, unit_diagonal.
    kt_arg_val_t v[5];
    kt_arg_parse_all(n_args, pos, kw, 5, allowed, v);
    ulab_ndarray_t *t = ulab_square_copy(v[0].u_obj);
    kt_obj_t trans = v[2].u_obj;
    bool transposed;
    if (kt_obj_is_str(trans)) {
        size_t len;
        const char *s = kt_obj_str_get_data(trans, &len);
        // The elements are real floats, so the conjugate transpose 'C' is the same as 'T'. Codes 1
        // and 2 coincide below for the same reason.
        transposed = len == 1 && (s[0] == 'T' || s[0] == 'C');
        if (!transposed && !(len == 1 && s[0] == 'N')) {
            kt_raise_ValueError(KT_ERROR_TEXT("trans must be 0, 1, 2, 'N', 'T' or 'C'"));
        }
    } else {
        kt_int_t code = kt_obj_get_int(trans);
        if (code < 0 || code > 2) {
            kt_raise_ValueError(KT_ERROR_TEXT("trans must be 0, 1, 2, 'N', 'T' or 'C'"));
        }
        transposed = code != 0;
    }
    return KT_OBJ_FROM_PTR(triangular_solve(t, v[1].u_obj, v[3].u_bool, transposed, v[4].u_bool));
}
KT_DEFINE_CONST_FUN_OBJ_KW(linalg_solve_triangular_obj, 2, linalg_solve_triangular);

// cho_solve((c, lower), b) solves a x = b from a's Cholesky factor c; a bare factor is lower.
kt_obj_t linalg_cho_solve(kt_obj_t factor, kt_obj_t b) {
    bool lower = true;
    kt_obj_t c = factor;
    // Any tuple is read as the pair (c, lower), so a factor written out by rows has to be a list
    // or an array.
    if (kt_obj_is_exact_type(factor, &kt_type_tuple)) {
        size_t n;
        kt_obj_t *items;
        kt_obj_get_array(factor, &n, &items);
        if (n != 2) {
            kt_raise_ValueError(KT_ERROR_TEXT("expected (c, lower)"));
        }
        c = items[0];
        lower = kt_obj_is_true(items[1]);
    }
    ulab_ndarray_t *t = ulab_square_copy(c);
    // a = L L^T: L y = b, then L^T x = y (or U^T U with the roles swapped).
    ulab_ndarray_t *y = triangular_solve(t, b, lower, !lower, false);
    // The order of the two solves matters: y is the right-hand side here. The factor t is only
    // read, so both solves can share it.
    return KT_OBJ_FROM_PTR(triangular_solve(t, KT_OBJ_FROM_PTR(y), lower, lower, false));
}
KT_DEFINE_CONST_FUN_OBJ_2(linalg_cho_solve_obj, linalg_cho_solve);

KT_CONSTINIT const kt_rom_map_elem_t scipy_linalg_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_linalg)},
    {KT_ROM_QSTR(KT_QSTR_cho_solve), KT_ROM_PTR(&linalg_cho_solve_obj)},
    {KT_ROM_QSTR(KT_QSTR_solve_triangular), KT_ROM_PTR(&linalg_solve_triangular_obj)},
};
KT_DEFINE_CONST_DICT(scipy_linalg_globals, scipy_linalg_globals_table);

} // namespace

// The table in scipy.cpp refers to this object by name, so it needs external linkage.
extern const kt_obj_module_t ulab_scipy_linalg_module;
KT_DEFINE_CONST_MODULE(ulab_scipy_linalg_module, scipy_linalg_globals);
