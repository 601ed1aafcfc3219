// scipy.signal: sosfilt, a cascade of second-order sections in the transposed direct form II.

#include "extmod/ulab/matrix.h"
#include "py/argcheck.h"
#include "py/objmodule.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// Runs a vector of samples through a chain of second-order filter sections, each sample passing
// through all sections before the next is read. Coefficients, samples and state are first
// converted to float arrays of the function's own, so the output can overwrite the samples in
// place. Each section carries two state values from one sample to the next. When zi is given they
// start from it, and the final state is returned beside the output, ready to be the zi of the
// following block.
kt_obj_t signal_sosfilt(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_sos, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_zi, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t v[3];
    kt_arg_parse_all(n_args, pos, kw, 3, allowed, v);
    ulab_ndarray_t *sos = ulab_matrix_copy(v[0].u_obj);
    if (sos->ndim != 2 || sos->shape[1] != 6) {
        kt_raise_ValueError(KT_ERROR_TEXT("sos array must be of shape (n_sections, 6)"));
    }
    size_t sections = sos->shape[0];
    float *c = ulab_floats(sos);
    for (size_t s = 0; s < sections; ++s) {
        // Kept in a local because the division below turns the stored a0 into 1 before a1 and a2
        // are divided.
        float a0 = c[s * 6 + 3];
        if (a0 == 0.0f) {
            kt_raise_ValueError(KT_ERROR_TEXT("the first denominator coefficient of a section must not be zero"));
        }
        for (size_t k = 0; k < 6; ++k) {
            c[s * 6 + k] /= a0;
        }
    }
    ulab_ndarray_t *y = ulab_contiguous(ulab_from_obj(v[1].u_obj), ULAB_FLOAT, true);
    if (y->ndim != 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("x must be a vector"));
    }
    bool given = v[2].u_obj != kt_const_none;
    size_t zshape[2] = {sections, 2};
    ulab_ndarray_t *z = given ? ulab_contiguous(ulab_from_obj(v[2].u_obj), ULAB_FLOAT, true)
                              : ulab_new(ULAB_FLOAT, 2, zshape);
    if (z->ndim != 2 || z->shape[0] != sections || z->shape[1] != 2) {
        kt_raise_ValueError(KT_ERROR_TEXT("zi must be of shape (n_sections, 2)"));
    }
    float *out = ulab_floats(y), *state = ulab_floats(z);
    for (size_t i = 0; i < y->len; ++i) {
        float x = out[i];
        for (size_t s = 0; s < sections; ++s) {
            const float *k = c + s * 6;
            float *w = state + s * 2;
            // k holds b0, b1, b2, 1, a1, a2 after the scaling, so k[3] is not needed. With b0 = 1,
            // a1 = -0.5 and the rest 0, the input 1, 0 gives 1 and then 0.5.
            float r = k[0] * x + w[0];
            // Uses w[1] from the previous sample, so it must come before the next line overwrites
            // it.
            w[0] = k[1] * x - k[4] * r + w[1];
            w[1] = k[2] * x - k[5] * r;
            x = r;
        }
        out[i] = x;
    }
    if (!given) {
        return KT_OBJ_FROM_PTR(y);
    }
    kt_obj_t items[2] = {KT_OBJ_FROM_PTR(y), KT_OBJ_FROM_PTR(z)};
    return kt_obj_new_tuple(2, items);
}
KT_DEFINE_CONST_FUN_OBJ_KW(signal_sosfilt_obj, 2, signal_sosfilt);

KT_CONSTINIT const kt_rom_map_elem_t signal_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_signal)},
    {KT_ROM_QSTR(KT_QSTR_sosfilt), KT_ROM_PTR(&signal_sosfilt_obj)},
};
KT_DEFINE_CONST_DICT(signal_globals, signal_globals_table);

} // namespace

extern const kt_obj_module_t ulab_signal_module;
KT_DEFINE_CONST_MODULE(ulab_signal_module, signal_globals);
