// The io module: open, the in-memory streams StringIO and BytesIO, and UnsupportedOperation for
// programs that catch it. It is extensible: an io.py on sys.path is imported in its place.

#include "extmod/module_exception.h"
#include "py/builtins.h"
#include "py/misc.h"
#include "py/objmodule.h"
#include "py/objstringio.h"

KT_DEFINE_MODULE_EXCEPTION(io_unsupported_operation_type, KT_QSTR_UnsupportedOperation, kt_type_OSError);

namespace {

KT_CONSTINIT const kt_rom_map_elem_t io_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_io)},
    {KT_ROM_QSTR(KT_QSTR_open), KT_ROM_PTR(&kt_vfs_open_obj)},
    {KT_ROM_QSTR(KT_QSTR_StringIO), KT_ROM_PTR(&kt_type_stringio)},
    {KT_ROM_QSTR(KT_QSTR_BytesIO), KT_ROM_PTR(&kt_type_bytesio)},
    {KT_ROM_QSTR(KT_QSTR_UnsupportedOperation), KT_ROM_PTR(&io_unsupported_operation_type)},
};

KT_DEFINE_CONST_DICT(io_module_globals, io_module_globals_table);

} // namespace

extern const kt_obj_module_t io_module;
KT_DEFINE_CONST_MODULE(io_module, io_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_io, io_module);
