// numpy.linalg: inv, det, eig (of symmetric matrices), cholesky, norm and qr, over the
// routines of linalg.cpp.

#include <cmath>
#include <cstring>

#include "extmod/ulab/linalg.h"
#include "extmod/ulab/matrix.h"
#include "extmod/ulab/reduce.h"
#include "py/argcheck.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

// Exposes the float routines of linalg.cpp to scripts as callable objects gathered in one constant
// module table. Matrix arguments are checked for their number of axes and copied into packed float
// storage, and the routine then works on that copy in place, so the caller's array is untouched.
// The routines report failure by returning false, and the wrappers here turn that into ValueError.
// The norm takes another path: it is computed line by line from the argument's own storage,
// whatever its dtype.
ulab_ndarray_t *ulab_matrix_copy(kt_obj_t o) {
    const ulab_ndarray_t *a = ulab_from_obj(o);
    if (a->ndim != 1 && a->ndim != 2) {
        kt_raise_ValueError(KT_ERROR_TEXT("input must be a vector or a matrix"));
    }
    return ulab_contiguous(a, ULAB_FLOAT, true);
}

// The true passed to ulab_contiguous asks for a copy even where the argument is already packed
// float, because inversion, elimination and factorisation overwrite their input. A 0 x 0 matrix
// passes the check.
ulab_ndarray_t *ulab_square_copy(kt_obj_t o) {
    const ulab_ndarray_t *a = ulab_from_obj(o);
    // The number of axes is tested first, so shape[1] is read only where it exists.
    if (a->ndim != 2 || a->shape[0] != a->shape[1]) {
        kt_raise_ValueError(KT_ERROR_TEXT("input must be square matrix"));
    }
    return ulab_contiguous(a, ULAB_FLOAT, true);
}

namespace {

// The order of the arguments is the order a script unpacks: (w, v) for eig and (q, r) for qr.
kt_obj_t pair(ulab_ndarray_t *a, ulab_ndarray_t *b) {
    kt_obj_t items[2] = {KT_OBJ_FROM_PTR(a), KT_OBJ_FROM_PTR(b)};
    return kt_obj_new_tuple(2, items);
}

kt_obj_t linalg_inv(kt_obj_t m) {
    ulab_ndarray_t *a = ulab_square_copy(m);
    size_t n = a->shape[0];
    // At least one entry is requested, so a 0 x 0 matrix does not ask for an empty block.
    size_t *pivots = m_new(size_t, n == 0 ? 1 : n);
    // Only an exactly zero pivot counts as singular. For [[1, 2], [2, 4]] row 1 becomes the pivot
    // row, the remaining element becomes 2 - 1 * 2 = 0, and the second step fails.
    if (!ulab_invert(ulab_floats(a), n, pivots)) {
        kt_raise_ValueError(KT_ERROR_TEXT("input matrix is singular"));
    }
    return KT_OBJ_FROM_PTR(a);
}
KT_DEFINE_CONST_FUN_OBJ_1(linalg_inv_obj, linalg_inv);

kt_obj_t linalg_det(kt_obj_t m) {
    ulab_ndarray_t *a = ulab_square_copy(m);
    // A singular matrix gives 0.0 here, not an error, and a 0 x 0 matrix gives 1.0, the product of
    // no pivots.
    return kt_obj_new_float(ulab_determinant(ulab_floats(a), a->shape[0]));
}
KT_DEFINE_CONST_FUN_OBJ_1(linalg_det_obj, linalg_det);

kt_obj_t linalg_eig(kt_obj_t m) {
    ulab_ndarray_t *a = ulab_square_copy(m);
    size_t n = a->shape[0];
    float *p = ulab_floats(a);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < i; ++j) {
            float x = p[i * n + j], y = p[j * n + i];
            // The tolerance is relative to the two elements: 1 and 1.000001 pass (the limit is
            // about 2e-6), 1 and 1.00001 do not. Two zeros pass because the comparison is strict.
            if (std::fabs(x - y) > 1e-6f * (std::fabs(x) + std::fabs(y))) {
                kt_raise_ValueError(KT_ERROR_TEXT("input matrix is asymmetric"));
            }
        }
    }
    // The shape from a local: a itself may be dead here (only its storage p is used on), and
    // the collector does not follow pointers into the middle of a record.
    size_t shape[2] = {n, n};
    ulab_ndarray_t *w = ulab_new_1d(ULAB_FLOAT, n);
    ulab_ndarray_t *v = ulab_new(ULAB_FLOAT, 2, shape);
    // Column i of v belongs to w[i]. The copy behind p is destroyed by the rotations, so the
    // symmetry check has to come first.
    if (!ulab_symmetric_eig(p, n, ulab_floats(w), ulab_floats(v))) {
        kt_raise_ValueError(KT_ERROR_TEXT("iterations did not converge"));
    }
    return pair(w, v);
}
KT_DEFINE_CONST_FUN_OBJ_1(linalg_eig_obj, linalg_eig);

kt_obj_t linalg_cholesky(kt_obj_t m) {
    ulab_ndarray_t *a = ulab_square_copy(m);
    // Only the diagonal and the elements below it are read; those above are replaced by zeros.
    // [[4, 2], [2, 5]] becomes [[2, 0], [1, 2]].
    if (!ulab_cholesky(ulab_floats(a), a->shape[0])) {
        kt_raise_ValueError(KT_ERROR_TEXT("matrix is not positive definite"));
    }
    return KT_OBJ_FROM_PTR(a);
}
KT_DEFINE_CONST_FUN_OBJ_1(linalg_cholesky_obj, linalg_cholesky);

// Called once for each line; i is both the line's number and the position of its result in out.
// The stride counts bytes, and an empty line gives 0.
void norm_line(void *ctx, const ulab_line_t *line, size_t i) {
    ulab_ndarray_t *out = (ulab_ndarray_t *)ctx;
    double s = 0.0; // the squares of floats overflow float long before their root does
    const uint8_t *p = line->p;
    for (size_t k = 0; k < line->n; ++k, p += line->stride) {
        double x = ulab_load_float(line->dtype, p);
        // For 3e20 and 4e20 the sum is 2.5e41, beyond float's range, while the root 5e20 fits
        // again.
        s += x * x;
    }
    ulab_floats(out)[i] = (float)std::sqrt(s);
}

kt_obj_t linalg_norm(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_x, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_axis, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    const ulab_ndarray_t *a = ulab_from_obj(v[0].u_obj);
    ulab_lines_t lines;
    ulab_lines_init(&lines, a, v[1].u_obj);
    // The output shape comes from the same line description that numbers the lines, so norm_line
    // has one element for each line.
    ulab_ndarray_t *out = ulab_new(ULAB_FLOAT, lines.out_ndim, lines.out_shape);
    ulab_lines_each(&lines, norm_line, out);
    return ulab_result(out);
}
KT_DEFINE_CONST_FUN_OBJ_KW(linalg_norm_obj, 1, linalg_norm);

kt_obj_t linalg_qr(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_mode, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[2];
    kt_arg_parse_all(n_args, pos, kw, 2, allowed, v);
    bool complete = false;
    // The default is the null object and not None, so an omitted mode can be told from a passed
    // one and means reduced.
    if (v[1].u_obj != KT_OBJ_NULL) {
        size_t len;
        const char *mode = kt_obj_str_get_data(v[1].u_obj, &len);
        // The length is compared first, which keeps memcmp inside the string and refuses mere
        // prefixes.
        complete = len == 8 && std::memcmp(mode, "complete", 8) == 0;
        if (!complete && !(len == 7 && std::memcmp(mode, "reduced", 7) == 0)) {
            kt_raise_ValueError(KT_ERROR_TEXT("mode must be 'reduced' or 'complete'"));
        }
    }
    const ulab_ndarray_t *in = ulab_from_obj(v[0].u_obj);
    if (in->ndim != 2) {
        kt_raise_ValueError(KT_ERROR_TEXT("operation is defined for 2D arrays only"));
    }
    size_t m = in->shape[0], n = in->shape[1];
    ulab_ndarray_t *r = ulab_contiguous(in, ULAB_FLOAT, true);
    size_t qshape[2] = {m, m};
    ulab_ndarray_t *q = ulab_new(ULAB_FLOAT, 2, qshape);
    ulab_qr(ulab_floats(r), m, n, ulab_floats(q), ulab_scratch(m));
    size_t k = m < n ? m : n;
    // With m <= n the full factors already have the reduced shapes, so no trimming is needed.
    if (complete || k == m) {
        return pair(q, r);
    }
    // Reduced: the first k columns of q and rows of r.
    size_t qs[2] = {m, k}, rs[2] = {k, n};
    // A 3 x 2 input gives q of 3 x 3 and r of 3 x 2, trimmed to 3 x 2 and 2 x 2. The product stays
    // the same, since the dropped columns of q only meet zero rows of r. The views keep the full
    // arrays' strides, and the copies pack them.
    return pair(ulab_contiguous(ulab_view(q, 2, qs, q->strides, 0), ULAB_FLOAT, true),
                ulab_contiguous(ulab_view(r, 2, rs, r->strides, 0), ULAB_FLOAT, true));
}
KT_DEFINE_CONST_FUN_OBJ_KW(linalg_qr_obj, 1, linalg_qr);

KT_CONSTINIT const kt_rom_map_elem_t linalg_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_linalg)},
    {KT_ROM_QSTR(KT_QSTR_cholesky), KT_ROM_PTR(&linalg_cholesky_obj)},
    {KT_ROM_QSTR(KT_QSTR_det), KT_ROM_PTR(&linalg_det_obj)},
    {KT_ROM_QSTR(KT_QSTR_eig), KT_ROM_PTR(&linalg_eig_obj)},
    {KT_ROM_QSTR(KT_QSTR_inv), KT_ROM_PTR(&linalg_inv_obj)},
    {KT_ROM_QSTR(KT_QSTR_norm), KT_ROM_PTR(&linalg_norm_obj)},
    {KT_ROM_QSTR(KT_QSTR_qr), KT_ROM_PTR(&linalg_qr_obj)},
};
KT_DEFINE_CONST_DICT(linalg_module_globals, linalg_module_globals_table);

} // namespace

extern const kt_obj_module_t ulab_linalg_module;
KT_DEFINE_CONST_MODULE(ulab_linalg_module, linalg_module_globals);
