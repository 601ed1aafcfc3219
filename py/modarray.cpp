// The array module.

#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objmodule.h"

// Found through the generated module table.
extern const kt_obj_module_t array_module;

namespace {

// The name array serves twice, as the module's __name__ string and as the key that yields the type
// object itself, so array.array(...) calls the type with no wrapper function.
KT_CONSTINIT const kt_rom_map_elem_t array_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_array)},
    {KT_ROM_QSTR(KT_QSTR_array), KT_ROM_PTR(&kt_type_array)},
};
KT_DEFINE_CONST_DICT(array_module_globals, array_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(array_module, array_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_array, array_module);
