// The errno module over the board's error numbers (they differ from a desktop system's: ETIMEDOUT
// is 116, ENOTCONN 128). One list gives both directions.

#include "py/moderrno.h"

#include "py/misc.h"
#include "py/objmodule.h"

// Expands one list of name and number pairs into two constant tables, so errno.X and
// errno.errorcode cannot drift apart. The list applies the macro it is given to each pair: one
// expansion puts the name first for the module's globals, the other the number first for
// errorcode. The errorcode dict is itself an entry of those globals, which is how a program
// reaches it. A new error needs one row here, with a number no other row uses, since errorcode is
// keyed by number.
#define KT_ERRNO_TABLE(X)          \
    X(KT_QSTR_EPERM, 1)            \
    X(KT_QSTR_ENOENT, 2)           \
    X(KT_QSTR_EIO, 5)              \
    X(KT_QSTR_EBADF, 9)            \
    X(KT_QSTR_EAGAIN, 11)          \
    X(KT_QSTR_ENOMEM, 12)          \
    X(KT_QSTR_EACCES, 13)          \
    X(KT_QSTR_EBUSY, 16)           \
    X(KT_QSTR_EEXIST, 17)          \
    X(KT_QSTR_ENODEV, 19)          \
    X(KT_QSTR_ENOTDIR, 20)         \
    X(KT_QSTR_EISDIR, 21)          \
    X(KT_QSTR_EINVAL, 22)          \
    X(KT_QSTR_EMFILE, 24)          \
    X(KT_QSTR_ENOSPC, 28)          \
    X(KT_QSTR_EROFS, 30)           \
    X(KT_QSTR_EOPNOTSUPP, 95)      \
    X(KT_QSTR_ECONNRESET, 104)     \
    X(KT_QSTR_ENOBUFS, 105)        \
    X(KT_QSTR_ECONNREFUSED, 111)   \
    X(KT_QSTR_EADDRINUSE, 112)     \
    X(KT_QSTR_ECONNABORTED, 113)   \
    X(KT_QSTR_ETIMEDOUT, 116)      \
    X(KT_QSTR_EHOSTUNREACH, 118)   \
    X(KT_QSTR_EINPROGRESS, 119)    \
    X(KT_QSTR_EALREADY, 120)       \
    X(KT_QSTR_ENOTCONN, 128)

// The trailing comma belongs to the macro because the list puts nothing between its rows:
// X(KT_QSTR_EPERM, 1) becomes {EPERM, 1}, here and {1, EPERM}, in the macro below.
#define KT_ERRNO_BY_NAME(name, number) {KT_ROM_QSTR(name), KT_ROM_INT(number)},
#define KT_ERRNO_BY_NUMBER(name, number) {KT_ROM_INT(number), KT_ROM_QSTR(name)},

namespace {

constinit const kt_rom_map_elem_t errorcode_table[] = {KT_ERRNO_TABLE(KT_ERRNO_BY_NUMBER)};

} // namespace

// A read-only ordered table like the module's own, but keyed by numbers.
constinit const kt_obj_dict_t kt_errno_errorcode_dict = {
    {&kt_type_dict},
    {0, 1, 1, 0, KT_ARRAY_SIZE(errorcode_table), KT_ARRAY_SIZE(errorcode_table), (kt_map_elem_t *)errorcode_table}};

namespace {

KT_CONSTINIT const kt_rom_map_elem_t errno_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_errno)},
    {KT_ROM_QSTR(KT_QSTR_errorcode), KT_ROM_PTR(&kt_errno_errorcode_dict)},
    KT_ERRNO_TABLE(KT_ERRNO_BY_NAME)};

} // namespace

KT_DEFINE_CONST_DICT(kt_module_errno_globals, errno_globals_table);
extern const kt_obj_module_t errno_module;
KT_DEFINE_CONST_MODULE(errno_module, kt_module_errno_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_errno, errno_module);
