// The collections module: deque, namedtuple and OrderedDict.

#include "py/objdeque.h"
#include "py/objdict.h"
#include "py/objmodule.h"
#include "py/objnamedtuple.h"

// Found through the generated module table.
extern const kt_obj_module_t collections_module;

namespace {

KT_CONSTINIT const kt_rom_map_elem_t collections_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_collections)},
    {KT_ROM_QSTR(KT_QSTR_deque), KT_ROM_PTR(&kt_type_deque)},
    {KT_ROM_QSTR(KT_QSTR_namedtuple), KT_ROM_PTR(&kt_collections_namedtuple_obj)},
    {KT_ROM_QSTR(KT_QSTR_OrderedDict), KT_ROM_PTR(&kt_type_ordereddict)},
};
KT_DEFINE_CONST_DICT(collections_module_globals, collections_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(collections_module, collections_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_collections, collections_module);
// The frozen collections package replaces this module and takes its native types from here.
KT_REGISTER_MODULE(KT_QSTR__collections, collections_module);
