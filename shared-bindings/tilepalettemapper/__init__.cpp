// The tilepalettemapper module.

#include "py/objdict.h"
#include "py/objmodule.h"
#include "shared-bindings/tilepalettemapper/TilePaletteMapper.h"

// Makes the mapper class importable from a module whose globals hold its name and that one class.
// This extern declaration gives the const module object external linkage, which a namespace-scope
// const in C++ otherwise lacks.
extern const kt_obj_module_t tilepalettemapper_module;

namespace {

const kt_rom_map_elem_t tilepalettemapper_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_tilepalettemapper)},
    {KT_ROM_QSTR(KT_QSTR_TilePaletteMapper), KT_ROM_PTR(&tilepalettemapper_tilepalettemapper_type)},
};
KT_DEFINE_CONST_DICT(tilepalettemapper_module_globals, tilepalettemapper_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(tilepalettemapper_module, tilepalettemapper_module_globals);
KT_REGISTER_MODULE(KT_QSTR_tilepalettemapper, tilepalettemapper_module);
