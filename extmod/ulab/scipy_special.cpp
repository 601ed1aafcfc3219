// scipy.special: erf, erfc, gamma and gammaln, elementwise like the universal functions.

#include <cmath>

#include "extmod/ulab/ndarray.h"
#include "py/objmodule.h"
#include "py/runtime.h"

namespace {

// Offers four special functions to Python by pairing a plain float wrapper around the C++ library
// with a one-argument function object. ulab_apply_float calls the wrapper directly for a number
// and once per element for an array, list or tuple.
float f_erf(float x) { return std::erf(x); }
// Not computed as 1 - erf(x), which would lose small results: at x = 5 erf rounds to 1 in float,
// while erfc is about 1.5e-12.
float f_erfc(float x) { return std::erfc(x); }
float f_gamma(float x) { return std::tgamma(x); }
// The logarithm of |gamma|, usable where gamma itself exceeds the float range, as at x = 36.
float f_gammaln(float x) { return std::lgamma(x); }

kt_obj_t special_erf(kt_obj_t x) { return ulab_apply_float(x, f_erf); }
kt_obj_t special_erfc(kt_obj_t x) { return ulab_apply_float(x, f_erfc); }
kt_obj_t special_gamma(kt_obj_t x) { return ulab_apply_float(x, f_gamma); }
kt_obj_t special_gammaln(kt_obj_t x) { return ulab_apply_float(x, f_gammaln); }
KT_DEFINE_CONST_FUN_OBJ_1(special_erf_obj, special_erf);
KT_DEFINE_CONST_FUN_OBJ_1(special_erfc_obj, special_erfc);
KT_DEFINE_CONST_FUN_OBJ_1(special_gamma_obj, special_gamma);
KT_DEFINE_CONST_FUN_OBJ_1(special_gammaln_obj, special_gammaln);

KT_CONSTINIT const kt_rom_map_elem_t special_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_special)},
    {KT_ROM_QSTR(KT_QSTR_erf), KT_ROM_PTR(&special_erf_obj)},
    {KT_ROM_QSTR(KT_QSTR_erfc), KT_ROM_PTR(&special_erfc_obj)},
    {KT_ROM_QSTR(KT_QSTR_gamma), KT_ROM_PTR(&special_gamma_obj)},
    {KT_ROM_QSTR(KT_QSTR_gammaln), KT_ROM_PTR(&special_gammaln_obj)},
};
KT_DEFINE_CONST_DICT(special_globals, special_globals_table);

} // namespace

extern const kt_obj_module_t ulab_special_module;
KT_DEFINE_CONST_MODULE(ulab_special_module, special_globals);
