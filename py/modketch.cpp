// The ketch module: const(x), which the compiler folds where it can and which otherwise gives x.

#include "py/misc.h"
#include "py/objfun.h"
#include "py/objmodule.h"

namespace {

kt_obj_t ketch_const(kt_obj_t x) { return x; }

KT_DEFINE_CONST_FUN_OBJ_1(ketch_const_obj, ketch_const);

KT_CONSTINIT const kt_rom_map_elem_t ketch_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_ketch)},
    {KT_ROM_QSTR(KT_QSTR_const), KT_ROM_PTR(&ketch_const_obj)},
};

KT_DEFINE_CONST_DICT(ketch_module_globals, ketch_module_globals_table);

} // namespace

extern const kt_obj_module_t ketch_module;
KT_DEFINE_CONST_MODULE(ketch_module, ketch_module_globals);
KT_REGISTER_MODULE(KT_QSTR_ketch, ketch_module);
