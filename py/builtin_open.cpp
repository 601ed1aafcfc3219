// The built-in open of a program that has no file system: the file system's own open replaces
// this one wherever it is linked.

#include "extmod/vfs_errno.h"
#include "py/builtins.h"
#include "py/objexcept.h"

namespace {

kt_obj_t open_without_file_system(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    (void)n_args;
    (void)args;
    (void)kw_args;
    kt_raise_OSError(KT_VFS_ENODEV);
}

} // namespace

extern const kt_obj_fun_builtin_var_t kt_vfs_open_obj __attribute__((weak));
KT_DEFINE_CONST_FUN_OBJ_KW(kt_vfs_open_obj, 1, open_without_file_system);
