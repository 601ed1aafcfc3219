// The os module: argument checking and the Python-visible table.

#include "shared-bindings/os/__init__.h"

#include <cstring>

#include "extmod/vfs.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/vstr.h"
#include "supervisor/shared/settings.h"

// Puts Python's os functions on top of the common_hal_os layer. A binding first turns its Python
// arguments into C values, with paths going through path_of, then calls its common_hal_os
// counterpart and returns that object, or None when there is no result. Two bindings differ:
// getenv looks its key up in the settings, and uname builds a tuple from a constant set of texts.
// Function objects fix how many arguments a binding takes, the globals table gives them their
// Python names, and the registration at the end publishes the table. Nothing is remembered here
// between calls.
extern const kt_obj_module_t os_module;

namespace {

// The one route from a path argument to C text for the bindings here, so a change in what counts
// as a path belongs in this place.
const char *path_of(kt_obj_t path) { return kt_vfs_path_text(path); }

kt_obj_t os_chdir(kt_obj_t path) {
    common_hal_os_chdir(path_of(path));
    return kt_const_none;
}

kt_obj_t os_getcwd() { return common_hal_os_getcwd(); }

// The raw text of a settings.toml value. A key that no line can hold (empty, or with a line
// end or NUL that would end it early) has no value.
kt_obj_t os_getenv(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // These indices select entries of vals, which follow the rows of allowed, so both lists must
    // keep the same order.
    enum { ARG_key, ARG_default };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_default, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t key_obj = kt_arg_validate_type(vals[ARG_key].u_obj, &kt_type_str, KT_QSTR_key);
    size_t len;
    const char *key = kt_obj_str_get_data(key_obj, &len);
    // memchr searches the full length, so it also finds a line end behind a NUL. The strlen test
    // catches the NUL itself: "A\0B" has len 3 but strlen 2, and without the test the lookup below
    // would see only "A".
    if (len == 0 || memchr(key, '\n', len) != nullptr || strlen(key) != len) {
        return vals[ARG_default].u_obj;
    }
    return settings_getenv(key, vals[ARG_default].u_obj);
}

kt_obj_t os_listdir(size_t n_args, const kt_obj_t *args) {
    // args[0] may be read only when an argument was given; the function object below allows none
    // or one.
    return n_args == 0 ? common_hal_os_listdir("") : common_hal_os_listdir(path_of(args[0]));
}

kt_obj_t os_mkdir(kt_obj_t path) {
    common_hal_os_mkdir(path_of(path));
    return kt_const_none;
}

kt_obj_t os_remove(kt_obj_t path) {
    common_hal_os_remove(path_of(path));
    return kt_const_none;
}

kt_obj_t os_rename(kt_obj_t old_path, kt_obj_t new_path) {
    // C++ does not fix which path is converted first, and both texts must stay valid together
    // until the call is made.
    common_hal_os_rename(path_of(old_path), path_of(new_path));
    return kt_const_none;
}

kt_obj_t os_rmdir(kt_obj_t path) {
    common_hal_os_rmdir(path_of(path));
    return kt_const_none;
}

kt_obj_t os_stat(kt_obj_t path) { return common_hal_os_stat(path_of(path)); }

kt_obj_t os_statvfs(kt_obj_t path) { return common_hal_os_statvfs(path_of(path)); }

kt_obj_t os_sync() {
    common_hal_os_sync();
    return kt_const_none;
}

kt_obj_t os_urandom(kt_obj_t size_in) {
    // The lower bound must be checked before the casts to size_t, where -1 would turn into an
    // enormous length. Zero is allowed and asks for an empty result.
    kt_int_t size = kt_arg_validate_int_min(kt_obj_get_int(size_in), 0, KT_QSTR_size);
    vstr_t bytes;
    vstr_init_len(&bytes, (size_t)size);
    // On false the buffer holds no usable random data, so the call raises instead of returning the
    // bytes.
    if (!common_hal_os_urandom((uint8_t *)bytes.buf, (size_t)size)) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("No hardware random available"));
    }
    return kt_obj_new_bytes_from_vstr(&bytes);
}

kt_obj_t os_utime(kt_obj_t path, kt_obj_t times) {
    common_hal_os_utime(path_of(path), times);
    return kt_const_none;
}

kt_obj_t os_uname() {
    // Field i names texts[i], so the two arrays must keep the same order. This one is static and
    // so outlives the call, as the returned tuple does.
    static constinit const qstr fields[5] = {KT_QSTR_sysname, KT_QSTR_nodename, KT_QSTR_release, KT_QSTR_version,
                                             KT_QSTR_machine};
    const os_uname_texts_t &t = common_hal_os_uname_texts;
    const char *texts[5] = {t.sysname, t.nodename, t.release, t.version, t.machine};
    kt_obj_t items[5];
    for (size_t i = 0; i < 5; i++) {
        // The length comes from strlen, so each of the port's five texts must be non-null and end
        // in a NUL.
        items[i] = kt_obj_new_str(texts[i], strlen(texts[i]));
    }
    return kt_obj_new_attrtuple(fields, 5, items);
}

KT_DEFINE_CONST_FUN_OBJ_1(os_chdir_obj, os_chdir);
KT_DEFINE_CONST_FUN_OBJ_0(os_getcwd_obj, os_getcwd);
// Zero required positional arguments lets key be passed by keyword; its REQUIRED flag in the
// argument table still makes leaving it out an error.
KT_DEFINE_CONST_FUN_OBJ_KW(os_getenv_obj, 0, os_getenv);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(os_listdir_obj, 0, 1, os_listdir);
KT_DEFINE_CONST_FUN_OBJ_1(os_mkdir_obj, os_mkdir);
KT_DEFINE_CONST_FUN_OBJ_1(os_remove_obj, os_remove);
KT_DEFINE_CONST_FUN_OBJ_2(os_rename_obj, os_rename);
KT_DEFINE_CONST_FUN_OBJ_1(os_rmdir_obj, os_rmdir);
KT_DEFINE_CONST_FUN_OBJ_1(os_stat_obj, os_stat);
KT_DEFINE_CONST_FUN_OBJ_1(os_statvfs_obj, os_statvfs);
KT_DEFINE_CONST_FUN_OBJ_0(os_sync_obj, os_sync);
KT_DEFINE_CONST_FUN_OBJ_1(os_urandom_obj, os_urandom);
KT_DEFINE_CONST_FUN_OBJ_2(os_utime_obj, os_utime);
KT_DEFINE_CONST_FUN_OBJ_0(os_uname_obj, os_uname);

// remove and unlink share one function object, so a change to os_remove affects both names. sep is
// a plain string constant, not a function.
const kt_rom_map_elem_t os_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_os)},
    {KT_ROM_QSTR(KT_QSTR_chdir), KT_ROM_PTR(&os_chdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_getcwd), KT_ROM_PTR(&os_getcwd_obj)},
    {KT_ROM_QSTR(KT_QSTR_getenv), KT_ROM_PTR(&os_getenv_obj)},
    {KT_ROM_QSTR(KT_QSTR_listdir), KT_ROM_PTR(&os_listdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_mkdir), KT_ROM_PTR(&os_mkdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&os_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_rename), KT_ROM_PTR(&os_rename_obj)},
    {KT_ROM_QSTR(KT_QSTR_rmdir), KT_ROM_PTR(&os_rmdir_obj)},
    {KT_ROM_QSTR(KT_QSTR_stat), KT_ROM_PTR(&os_stat_obj)},
    {KT_ROM_QSTR(KT_QSTR_statvfs), KT_ROM_PTR(&os_statvfs_obj)},
    {KT_ROM_QSTR(KT_QSTR_sync), KT_ROM_PTR(&os_sync_obj)},
    {KT_ROM_QSTR(KT_QSTR_unlink), KT_ROM_PTR(&os_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_urandom), KT_ROM_PTR(&os_urandom_obj)},
    {KT_ROM_QSTR(KT_QSTR_utime), KT_ROM_PTR(&os_utime_obj)},
    {KT_ROM_QSTR(KT_QSTR_uname), KT_ROM_PTR(&os_uname_obj)},
    {KT_ROM_QSTR(KT_QSTR_sep), KT_ROM_QSTR(KT_QSTR__slash_)},
};
KT_DEFINE_CONST_DICT(os_module_globals, os_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(os_module, os_module_globals);
KT_REGISTER_MODULE(KT_QSTR_os, os_module);
