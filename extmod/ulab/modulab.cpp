// The package's module tables: ulab and ulab.numpy (the submodules have files of their own).

#include <bit>
#include <cmath>

#include "extmod/ulab/functions.h"
#include "extmod/ulab/ndarray.h"
#include "py/objmodule.h"
#include "py/runtime.h"

// Builds the constant tables through which scripts find the package's contents. The tree has two
// levels here: the ulab table leads to numpy, scipy and utils, and the numpy table leads on to fft
// and linalg along with the array functions, dtypes and constants. Each module is put together in
// the same order, first the table, then a dict over it, then the module object over the dict, and
// numpy is finished before ulab because the ulab table takes its address. The four modules named
// in this declaration are only referred to by address.
extern const kt_obj_module_t ulab_fft_module, ulab_linalg_module, ulab_scipy_module, ulab_utils_module;

namespace {

// The word of a float constant, as kt_obj_new_float forms it, for the read-only table.
constexpr kt_obj_t float_word(float f) { return ((std::bit_cast<uint32_t>(f) & ~3u) | 2u) + 0x80800000u; }

// Each row pairs an interned name with a constant object word, so a function becomes visible to
// scripts only by a row here. The dtype rows pick ulab_dtype_objs by position and have to follow
// that array's order; float and float32 share entry 5, as array and ndarray share one type and abs
// and absolute one function. float_word replaces the two lowest bits by binary 10 and adds an
// offset modulo 2^32: pi, 0x40490FDB, becomes 0x40490FDA and then 0xC0C90FDA, while infinity,
// 0x7F800000, wraps round to 0x00000002. NaN has a ready-made word of its own.
KT_CONSTINIT const kt_rom_map_elem_t numpy_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_numpy)},
    // types and constants
    {KT_ROM_QSTR(KT_QSTR_ndarray), KT_ROM_PTR(&ulab_ndarray_type)},
    {KT_ROM_QSTR(KT_QSTR_array), KT_ROM_PTR(&ulab_ndarray_type)},
    {KT_ROM_QSTR(KT_QSTR_bool), KT_ROM_PTR(&ulab_dtype_objs[0])},
    {KT_ROM_QSTR(KT_QSTR_uint8), KT_ROM_PTR(&ulab_dtype_objs[1])},
    {KT_ROM_QSTR(KT_QSTR_int8), KT_ROM_PTR(&ulab_dtype_objs[2])},
    {KT_ROM_QSTR(KT_QSTR_uint16), KT_ROM_PTR(&ulab_dtype_objs[3])},
    {KT_ROM_QSTR(KT_QSTR_int16), KT_ROM_PTR(&ulab_dtype_objs[4])},
    {KT_ROM_QSTR(KT_QSTR_float), KT_ROM_PTR(&ulab_dtype_objs[5])},
    {KT_ROM_QSTR(KT_QSTR_float32), KT_ROM_PTR(&ulab_dtype_objs[5])},
    {KT_ROM_QSTR(KT_QSTR_pi), float_word((float)M_PI)},
    {KT_ROM_QSTR(KT_QSTR_e), float_word((float)M_E)},
    {KT_ROM_QSTR(KT_QSTR_inf), float_word(INFINITY)},
    {KT_ROM_QSTR(KT_QSTR_nan), KT_OBJ_FLOAT_NAN_WORD},
    // creation
    {KT_ROM_QSTR(KT_QSTR_asarray), KT_ROM_PTR(&ulab_asarray_obj)},
    {KT_ROM_QSTR(KT_QSTR_zeros), KT_ROM_PTR(&ulab_zeros_obj)},
    {KT_ROM_QSTR(KT_QSTR_ones), KT_ROM_PTR(&ulab_ones_obj)},
    {KT_ROM_QSTR(KT_QSTR_empty), KT_ROM_PTR(&ulab_empty_obj)},
    {KT_ROM_QSTR(KT_QSTR_full), KT_ROM_PTR(&ulab_full_obj)},
    {KT_ROM_QSTR(KT_QSTR_zeros_like), KT_ROM_PTR(&ulab_zeros_like_obj)},
    {KT_ROM_QSTR(KT_QSTR_ones_like), KT_ROM_PTR(&ulab_ones_like_obj)},
    {KT_ROM_QSTR(KT_QSTR_empty_like), KT_ROM_PTR(&ulab_empty_like_obj)},
    {KT_ROM_QSTR(KT_QSTR_full_like), KT_ROM_PTR(&ulab_full_like_obj)},
    {KT_ROM_QSTR(KT_QSTR_eye), KT_ROM_PTR(&ulab_eye_obj)},
    {KT_ROM_QSTR(KT_QSTR_arange), KT_ROM_PTR(&ulab_arange_obj)},
    {KT_ROM_QSTR(KT_QSTR_linspace), KT_ROM_PTR(&ulab_linspace_obj)},
    {KT_ROM_QSTR(KT_QSTR_logspace), KT_ROM_PTR(&ulab_logspace_obj)},
    {KT_ROM_QSTR(KT_QSTR_frombuffer), KT_ROM_PTR(&ulab_frombuffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_concatenate), KT_ROM_PTR(&ulab_concatenate_obj)},
    {KT_ROM_QSTR(KT_QSTR_diag), KT_ROM_PTR(&ulab_diag_obj)},
    // reductions
    {KT_ROM_QSTR(KT_QSTR_sum), KT_ROM_PTR(&ulab_sum_obj)},
    {KT_ROM_QSTR(KT_QSTR_mean), KT_ROM_PTR(&ulab_mean_obj)},
    {KT_ROM_QSTR(KT_QSTR_std), KT_ROM_PTR(&ulab_std_obj)},
    {KT_ROM_QSTR(KT_QSTR_min), KT_ROM_PTR(&ulab_min_obj)},
    {KT_ROM_QSTR(KT_QSTR_max), KT_ROM_PTR(&ulab_max_obj)},
    {KT_ROM_QSTR(KT_QSTR_argmin), KT_ROM_PTR(&ulab_argmin_obj)},
    {KT_ROM_QSTR(KT_QSTR_argmax), KT_ROM_PTR(&ulab_argmax_obj)},
    {KT_ROM_QSTR(KT_QSTR_any), KT_ROM_PTR(&ulab_any_obj)},
    {KT_ROM_QSTR(KT_QSTR_all), KT_ROM_PTR(&ulab_all_obj)},
    {KT_ROM_QSTR(KT_QSTR_median), KT_ROM_PTR(&ulab_median_obj)},
    {KT_ROM_QSTR(KT_QSTR_cumsum), KT_ROM_PTR(&ulab_cumsum_obj)},
    {KT_ROM_QSTR(KT_QSTR_diff), KT_ROM_PTR(&ulab_diff_obj)},
    // sorting
    {KT_ROM_QSTR(KT_QSTR_sort), KT_ROM_PTR(&ulab_sort_obj)},
    {KT_ROM_QSTR(KT_QSTR_argsort), KT_ROM_PTR(&ulab_argsort_obj)},
    {KT_ROM_QSTR(KT_QSTR_unique), KT_ROM_PTR(&ulab_unique_obj)},
    // elementwise and numerical functions
    {KT_ROM_QSTR(KT_QSTR_clip), KT_ROM_PTR(&ulab_clip_obj)},
    {KT_ROM_QSTR(KT_QSTR_maximum), KT_ROM_PTR(&ulab_maximum_obj)},
    {KT_ROM_QSTR(KT_QSTR_minimum), KT_ROM_PTR(&ulab_minimum_obj)},
    {KT_ROM_QSTR(KT_QSTR_equal), KT_ROM_PTR(&ulab_equal_obj)},
    {KT_ROM_QSTR(KT_QSTR_not_equal), KT_ROM_PTR(&ulab_not_equal_obj)},
    {KT_ROM_QSTR(KT_QSTR_where), KT_ROM_PTR(&ulab_where_obj)},
    {KT_ROM_QSTR(KT_QSTR_dot), KT_ROM_PTR(&ulab_dot_obj)},
    {KT_ROM_QSTR(KT_QSTR_cross), KT_ROM_PTR(&ulab_cross_obj)},
    {KT_ROM_QSTR(KT_QSTR_convolve), KT_ROM_PTR(&ulab_convolve_obj)},
    {KT_ROM_QSTR(KT_QSTR_interp), KT_ROM_PTR(&ulab_interp_obj)},
    {KT_ROM_QSTR(KT_QSTR_trapz), KT_ROM_PTR(&ulab_trapz_obj)},
    {KT_ROM_QSTR(KT_QSTR_polyval), KT_ROM_PTR(&ulab_polyval_obj)},
    {KT_ROM_QSTR(KT_QSTR_polyfit), KT_ROM_PTR(&ulab_polyfit_obj)},
    {KT_ROM_QSTR(KT_QSTR_roll), KT_ROM_PTR(&ulab_roll_obj)},
    {KT_ROM_QSTR(KT_QSTR_flip), KT_ROM_PTR(&ulab_flip_obj)},
    {KT_ROM_QSTR(KT_QSTR_isfinite), KT_ROM_PTR(&ulab_isfinite_obj)},
    {KT_ROM_QSTR(KT_QSTR_isinf), KT_ROM_PTR(&ulab_isinf_obj)},
    {KT_ROM_QSTR(KT_QSTR_isnan), KT_ROM_PTR(&ulab_isnan_obj)},
    {KT_ROM_QSTR(KT_QSTR_nonzero), KT_ROM_PTR(&ulab_nonzero_obj)},
    // universal functions
    {KT_ROM_QSTR(KT_QSTR_abs), KT_ROM_PTR(&ulab_absolute_obj)},
    {KT_ROM_QSTR(KT_QSTR_absolute), KT_ROM_PTR(&ulab_absolute_obj)},
    {KT_ROM_QSTR(KT_QSTR_sin), KT_ROM_PTR(&ulab_sin_obj)},
    {KT_ROM_QSTR(KT_QSTR_cos), KT_ROM_PTR(&ulab_cos_obj)},
    {KT_ROM_QSTR(KT_QSTR_tan), KT_ROM_PTR(&ulab_tan_obj)},
    {KT_ROM_QSTR(KT_QSTR_arcsin), KT_ROM_PTR(&ulab_arcsin_obj)},
    {KT_ROM_QSTR(KT_QSTR_arccos), KT_ROM_PTR(&ulab_arccos_obj)},
    {KT_ROM_QSTR(KT_QSTR_arctan), KT_ROM_PTR(&ulab_arctan_obj)},
    {KT_ROM_QSTR(KT_QSTR_sinh), KT_ROM_PTR(&ulab_sinh_obj)},
    {KT_ROM_QSTR(KT_QSTR_cosh), KT_ROM_PTR(&ulab_cosh_obj)},
    {KT_ROM_QSTR(KT_QSTR_tanh), KT_ROM_PTR(&ulab_tanh_obj)},
    {KT_ROM_QSTR(KT_QSTR_arcsinh), KT_ROM_PTR(&ulab_arcsinh_obj)},
    {KT_ROM_QSTR(KT_QSTR_arccosh), KT_ROM_PTR(&ulab_arccosh_obj)},
    {KT_ROM_QSTR(KT_QSTR_arctanh), KT_ROM_PTR(&ulab_arctanh_obj)},
    {KT_ROM_QSTR(KT_QSTR_exp), KT_ROM_PTR(&ulab_exp_obj)},
    {KT_ROM_QSTR(KT_QSTR_expm1), KT_ROM_PTR(&ulab_expm1_obj)},
    {KT_ROM_QSTR(KT_QSTR_log), KT_ROM_PTR(&ulab_log_obj)},
    {KT_ROM_QSTR(KT_QSTR_log10), KT_ROM_PTR(&ulab_log10_obj)},
    {KT_ROM_QSTR(KT_QSTR_log2), KT_ROM_PTR(&ulab_log2_obj)},
    {KT_ROM_QSTR(KT_QSTR_log1p), KT_ROM_PTR(&ulab_log1p_obj)},
    {KT_ROM_QSTR(KT_QSTR_sqrt), KT_ROM_PTR(&ulab_sqrt_obj)},
    {KT_ROM_QSTR(KT_QSTR_floor), KT_ROM_PTR(&ulab_floor_obj)},
    {KT_ROM_QSTR(KT_QSTR_ceil), KT_ROM_PTR(&ulab_ceil_obj)},
    {KT_ROM_QSTR(KT_QSTR_trunc), KT_ROM_PTR(&ulab_trunc_obj)},
    {KT_ROM_QSTR(KT_QSTR_degrees), KT_ROM_PTR(&ulab_degrees_obj)},
    {KT_ROM_QSTR(KT_QSTR_radians), KT_ROM_PTR(&ulab_radians_obj)},
    {KT_ROM_QSTR(KT_QSTR_arctan2), KT_ROM_PTR(&ulab_arctan2_obj)},
    {KT_ROM_QSTR(KT_QSTR_around), KT_ROM_PTR(&ulab_around_obj)},
    {KT_ROM_QSTR(KT_QSTR_vectorize), KT_ROM_PTR(&ulab_vectorize_obj)},
    // submodules
    {KT_ROM_QSTR(KT_QSTR_fft), KT_ROM_PTR(&ulab_fft_module)},
    {KT_ROM_QSTR(KT_QSTR_linalg), KT_ROM_PTR(&ulab_linalg_module)},
};
// The table is declared without a length and passed by name alone, so adding a row needs no count
// to be changed elsewhere in this file.
KT_DEFINE_CONST_DICT(numpy_module_globals, numpy_module_globals_table);

} // namespace

// Without this earlier extern declaration the const definition below would have internal linkage
// and be invisible to other source files. The table above has no such need, as it is used only
// here and stays in the unnamed namespace.
extern const kt_obj_module_t ulab_numpy_module;
// The module object has to come after its dict and before the ulab table, which stores its
// address. The name passed here is the one declared just above, and the two must stay the same for
// the linkage to apply.
KT_DEFINE_CONST_MODULE(ulab_numpy_module, numpy_module_globals);

namespace {

// The top level holds no array functions itself: a script reaches them through numpy, and fft and
// linalg one step further down, as in ulab.numpy.linalg.inv. scipy and utils hang directly below
// ulab, beside numpy. The version is an interned string like the names, so changing it means using
// another KT_QSTR_ identifier, in which the dots are spelled out because an identifier cannot
// contain them.
KT_CONSTINIT const kt_rom_map_elem_t ulab_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_ulab)},
    {KT_ROM_QSTR(KT_QSTR___version__), KT_ROM_QSTR(KT_QSTR_1_dot_0_dot_0)},
    {KT_ROM_QSTR(KT_QSTR_numpy), KT_ROM_PTR(&ulab_numpy_module)},
    {KT_ROM_QSTR(KT_QSTR_scipy), KT_ROM_PTR(&ulab_scipy_module)},
    {KT_ROM_QSTR(KT_QSTR_utils), KT_ROM_PTR(&ulab_utils_module)},
};
// This dict is separate from numpy's, so the same name can stand in both without a clash, as
// __name__ does with a different value in each.
KT_DEFINE_CONST_DICT(ulab_module_globals, ulab_module_globals_table);

} // namespace

// Declared extern first for the same reason as the numpy module: a const object would otherwise be
// local to this source file.
extern const kt_obj_module_t ulab_module;
KT_DEFINE_CONST_MODULE(ulab_module, ulab_module_globals);
// Of the modules handled here only ulab is registered under a name. numpy, scipy, utils, fft and
// linalg get no registration in this file and are found as attributes, by following the tables
// down from ulab.
KT_REGISTER_MODULE(KT_QSTR_ulab, ulab_module);
