// The __future__ module: the feature names programs written for newer Pythons import. Every
// feature is already how this Python behaves (or has no meaning here), so each name is True.

#include "py/misc.h"
#include "py/objmodule.h"

namespace {

constinit const kt_rom_map_elem_t future_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR___future__)},
    {KT_ROM_QSTR(KT_QSTR_absolute_import), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_annotations), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_division), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_generator_stop), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_generators), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_nested_scopes), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_print_function), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_unicode_literals), kt_const_true},
    {KT_ROM_QSTR(KT_QSTR_with_statement), kt_const_true},
};

KT_DEFINE_CONST_DICT(future_module_globals, future_module_globals_table);

} // namespace

extern const kt_obj_module_t future_module;
KT_DEFINE_CONST_MODULE(future_module, future_module_globals);
KT_REGISTER_MODULE(KT_QSTR___future__, future_module);
