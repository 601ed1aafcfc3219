// The methods and printed form that the file objects of all volume types share.

#include "extmod/vfs_file.h"

#include "py/objdict.h"
#include "py/objfun.h"
#include "py/print.h"
#include "py/stream_methods.h"

namespace {

kt_obj_t file_enter(kt_obj_t self) { return self; }

// A file left open is closed when it is collected, so its data reaches the volume.
kt_obj_t file_del(kt_obj_t self) {
    kt_stream_close(self);
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_1(file_enter_obj, file_enter);
KT_DEFINE_CONST_FUN_OBJ_1(file_del_obj, file_del);

const kt_rom_map_elem_t file_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_read), KT_ROM_PTR(&kt_stream_read_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&kt_stream_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_readline), KT_ROM_PTR(&kt_stream_unbuffered_readline_obj)},
    {KT_ROM_QSTR(KT_QSTR_readlines), KT_ROM_PTR(&kt_stream_unbuffered_readlines_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&kt_stream_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_flush), KT_ROM_PTR(&kt_stream_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&kt_stream_close_obj)},
    {KT_ROM_QSTR(KT_QSTR_seek), KT_ROM_PTR(&kt_stream_seek_obj)},
    {KT_ROM_QSTR(KT_QSTR_tell), KT_ROM_PTR(&kt_stream_tell_obj)},
    {KT_ROM_QSTR(KT_QSTR___del__), KT_ROM_PTR(&file_del_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&file_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&kt_stream___exit___obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_vfs_file_locals_dict, file_locals_table);

void kt_vfs_file_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<io.%q %p>", (qstr)kt_obj_get_type_qstr(self), KT_OBJ_TO_PTR(self));
}
