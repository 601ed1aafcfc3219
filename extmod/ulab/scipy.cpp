// The ulab.scipy package table: linalg, optimize, signal and special.

#include "py/objmodule.h"
#include "py/runtime.h"

// Makes scipy a module object whose constant name table points at four submodule objects defined
// in other files, so looking up an attribute leads straight to one of them.
extern const kt_obj_module_t ulab_scipy_linalg_module, ulab_optimize_module, ulab_signal_module,
    ulab_special_module;

namespace {

KT_CONSTINIT const kt_rom_map_elem_t scipy_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_scipy)},
    {KT_ROM_QSTR(KT_QSTR_linalg), KT_ROM_PTR(&ulab_scipy_linalg_module)},
    {KT_ROM_QSTR(KT_QSTR_optimize), KT_ROM_PTR(&ulab_optimize_module)},
    {KT_ROM_QSTR(KT_QSTR_signal), KT_ROM_PTR(&ulab_signal_module)},
    {KT_ROM_QSTR(KT_QSTR_special), KT_ROM_PTR(&ulab_special_module)},
};
KT_DEFINE_CONST_DICT(scipy_globals, scipy_globals_table);

} // namespace

// Without extern first, a const object at namespace scope is private to its file.
extern const kt_obj_module_t ulab_scipy_module;
KT_DEFINE_CONST_MODULE(ulab_scipy_module, scipy_globals);
