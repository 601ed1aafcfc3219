// The storage module: argument checking and the Python-visible table.

#include "shared-bindings/storage/__init__.h"

#include "extmod/vfs.h"
#include "extmod/vfs_fat.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"

// Puts Python's storage functions on top of the common_hal_storage layer. The bindings parse and
// check their arguments, convert mount paths to C text and hand over to the function that does the
// work. Requests this board does not support, an extended erase and switching the USB drive, end
// in an exception here and never reach that layer. The globals table at the end maps the Python
// names to the function objects and also exports the FAT volume type that mount demands.
extern const kt_obj_module_t storage_module;

namespace {

// Compares the exact type, so an instance of a class derived from str does not count as text.
bool is_text(kt_obj_t o) { return kt_obj_get_type(o) == &kt_type_str; }

kt_obj_t storage_mount(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // The order must match the rows of allowed, because the parsed values are picked by these
    // indices.
    enum { ARG_filesystem, ARG_mount_path, ARG_readonly };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_filesystem, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_mount_path, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_readonly, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // Only a FAT volume object can be mounted. The check has its own statement, so a wrong
    // filesystem is reported before the mount path is even converted.
    kt_obj_t vfs = kt_arg_validate_type(vals[ARG_filesystem].u_obj, &kt_fat_vfs_type, KT_QSTR_filesystem);
    common_hal_storage_mount(vfs, kt_vfs_path_text(vals[ARG_mount_path].u_obj), vals[ARG_readonly].u_bool);
    return kt_const_none;
}

// Accepts either the mount path or the mounted volume object. Anything that is not exactly a str
// takes the object branch, so rejecting unsuitable objects is left to the callee.
kt_obj_t storage_umount(kt_obj_t mount) {
    if (is_text(mount)) {
        common_hal_storage_umount_path(kt_vfs_path_text(mount));
    } else {
        common_hal_storage_umount_object(mount);
    }
    return kt_const_none;
}

kt_obj_t storage_remount(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    enum { ARG_mount_path, ARG_readonly, ARG_disable_concurrent_write_protection };
    // Unlike in mount, readonly may be given by position here. It defaults to false, so a remount
    // with only a path asks for a writable volume.
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_mount_path, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_readonly, KT_ARG_BOOL, {.u_bool = false}},
        {KT_QSTR_disable_concurrent_write_protection, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    common_hal_storage_remount(kt_vfs_path_text(vals[ARG_mount_path].u_obj), vals[ARG_readonly].u_bool,
                               vals[ARG_disable_concurrent_write_protection].u_bool);
    return kt_const_none;
}

kt_obj_t storage_getmount(kt_obj_t mount_path) {
    return common_hal_storage_getmount(kt_vfs_path_text(mount_path));
}

kt_obj_t storage_erase_filesystem(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    enum { ARG_extended };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_extended, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // Tests truth rather than type: None, False and 0 go on to the erase, while any true value
    // raises before anything is erased. The message reads "extended=True" even when the caller
    // passed 1.
    if (kt_obj_is_true(vals[ARG_extended].u_obj)) {
        kt_raise_NotImplementedError_varg(KT_ERROR_TEXT("%q=%q"), (qstr)KT_QSTR_extended, (qstr)KT_QSTR_True);
    }
    // Declared noreturn, which is why no return statement follows in a function that has a result
    // type.
    common_hal_storage_erase_filesystem(false);
}

// The result type is there only to fit the function object; the call always raises.
KT_NORETURN kt_obj_t storage_usb_drive_fixed() {
    kt_raise_RuntimeError(KT_ERROR_TEXT("Cannot change USB drive"));
}

// The 2 makes both leading arguments positional, although the table above gives them names. Only
// readonly is passed by keyword.
KT_DEFINE_CONST_FUN_OBJ_KW(storage_mount_obj, 2, storage_mount);
KT_DEFINE_CONST_FUN_OBJ_1(storage_umount_obj, storage_umount);
KT_DEFINE_CONST_FUN_OBJ_KW(storage_remount_obj, 1, storage_remount);
KT_DEFINE_CONST_FUN_OBJ_1(storage_getmount_obj, storage_getmount);
KT_DEFINE_CONST_FUN_OBJ_KW(storage_erase_filesystem_obj, 0, storage_erase_filesystem);
KT_DEFINE_CONST_FUN_OBJ_0(storage_disable_usb_drive_obj, storage_usb_drive_fixed);

// The three USB drive names share one function object and so raise the same error.
const kt_rom_map_elem_t storage_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_storage)},
    {KT_ROM_QSTR(KT_QSTR_mount), KT_ROM_PTR(&storage_mount_obj)},
    {KT_ROM_QSTR(KT_QSTR_umount), KT_ROM_PTR(&storage_umount_obj)},
    {KT_ROM_QSTR(KT_QSTR_remount), KT_ROM_PTR(&storage_remount_obj)},
    {KT_ROM_QSTR(KT_QSTR_getmount), KT_ROM_PTR(&storage_getmount_obj)},
    {KT_ROM_QSTR(KT_QSTR_erase_filesystem), KT_ROM_PTR(&storage_erase_filesystem_obj)},
    {KT_ROM_QSTR(KT_QSTR_disable_usb_drive), KT_ROM_PTR(&storage_disable_usb_drive_obj)},
    {KT_ROM_QSTR(KT_QSTR_enable_usb_drive), KT_ROM_PTR(&storage_disable_usb_drive_obj)},
    {KT_ROM_QSTR(KT_QSTR_unsafe_disable_usb_drive), KT_ROM_PTR(&storage_disable_usb_drive_obj)},
    {KT_ROM_QSTR(KT_QSTR_VfsFat), KT_ROM_PTR(&kt_fat_vfs_type)},
};
KT_DEFINE_CONST_DICT(storage_module_globals, storage_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(storage_module, storage_module_globals);
KT_REGISTER_MODULE(KT_QSTR_storage, storage_module);
