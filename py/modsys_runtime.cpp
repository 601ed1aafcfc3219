// The parts of sys that describe the interpreter itself: the recursion limit, object sizes,
// the command-line flags a board never has, and the formats of its floats and integers.

#include "py/modsys.h"

#include "py/gc.h"
#include "py/mpz.h"
#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objset.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/runtime.h"
#include "py/stackctrl.h"

namespace {

// ---- Recursion limit ----

kt_obj_t sys_getrecursionlimit() { return kt_obj_new_int_from_uint(KT_STATE_THREAD(recursion_limit)); }

// A limit beyond what the frame stack can hold is lowered to that: a program written for a
// larger machine runs on until it really runs out, rather than stopping where it asks.
kt_obj_t sys_setrecursionlimit(kt_obj_t limit_in) {
    if (!kt_obj_is_small_int(limit_in) && !kt_obj_is_exact_type(limit_in, &kt_type_int)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("'%s' object cannot be interpreted as an integer"),
                                kt_obj_get_type_str(limit_in));
    }
    kt_int_t limit;
    if (kt_obj_is_small_int(limit_in)) {
        limit = kt_obj_small_int_value(limit_in);
    } else {
        limit = kt_obj_int_sign(limit_in) < 0 ? 0 : KT_SMALL_INT_MAX; // far beyond any board
    }
    if (limit < 1) {
        kt_raise_ValueError(KT_ERROR_TEXT("recursion limit must be greater or equal than 1"));
    }
    size_t most = kt_recursion_limit_max();
    size_t wanted = (size_t)limit < most ? (size_t)limit : most;
    size_t depth = kt_recursion_depth();
    if (wanted <= depth) {
        kt_raise_msg_varg(&kt_type_RecursionError,
                          KT_ERROR_TEXT("cannot set the recursion limit to %d at the recursion depth %d: the limit is "
                                        "too low"),
                          (int)limit, (int)depth);
    }
    KT_STATE_THREAD(recursion_limit) = wanted;
    KT_STATE_THREAD(recursion_room) = wanted - depth;
    return kt_const_none;
}

// ---- getsizeof ----

// Heap bytes of the block at p; a constant record in flash counts its own size.
size_t block_bytes(const void *p, size_t record_size) {
    size_t n = gc_nbytes(p);
    return n != 0 ? n : record_size;
}

// The bytes an object takes: its record and the buffers it owns (not the objects it refers
// to). A value held in the object word itself takes that word.
size_t size_of(kt_obj_t o) {
    if (!kt_obj_is_obj(o)) {
        return sizeof(kt_obj_t);
    }
    const kt_obj_type_t *type = kt_obj_get_type(o);
    const void *p = KT_OBJ_TO_PTR(o);
    size_t own = block_bytes(p, sizeof(kt_obj_base_t));
    if (type == &kt_type_list) {
        return own + gc_nbytes(((const kt_obj_list_t *)p)->items);
    }
    if (type == &kt_type_dict || kt_obj_is_dict_or_ordereddict(o)) {
        return own + gc_nbytes(((const kt_obj_dict_t *)p)->map.table);
    }
    if (type == &kt_type_set || type == &kt_type_frozenset) {
        return own + gc_nbytes(((const kt_obj_set_t *)p)->set.table);
    }
    if (type == &kt_type_str || type == &kt_type_bytes) {
        return own + gc_nbytes(((const kt_obj_str_t *)p)->data);
    }
    if (type == &kt_type_bytearray || type == &kt_type_array) {
        return own + gc_nbytes(((const kt_obj_array_t *)p)->items);
    }
    if (kt_obj_type_makes_instances(type)) {
        return own + gc_nbytes(kt_obj_instance_members((kt_obj_instance_t *)p)->table);
    }
    return own;
}

kt_obj_t sys_getsizeof(size_t n_args, const kt_obj_t *args) {
    kt_obj_t o = args[0];
    if (kt_obj_is_obj(o) && kt_obj_is_instance_type(kt_obj_get_type(o))) {
        kt_obj_t method[2];
        kt_load_method_maybe(o, KT_QSTR___sizeof__, method);
        if (method[0] != KT_OBJ_NULL) {
            kt_obj_t size = kt_call_method_n_kw(0, 0, method);
            if (!kt_obj_is_small_int(size) && !kt_obj_is_exact_type(size, &kt_type_int)) {
                if (n_args > 1) {
                    return args[1];
                }
                kt_raise_TypeError(KT_ERROR_TEXT("an integer is required"));
            }
            if (kt_obj_int_sign(size) < 0) {
                kt_raise_ValueError(KT_ERROR_TEXT("__sizeof__() should return >= 0"));
            }
            return size;
        }
    }
    return kt_obj_new_int_from_uint(size_of(o));
}

// ---- Records ----

// The program has no command line: every option is off, bytecode is never written, there is
// no site module, text is always UTF-8 and string hashes are not randomised.
constinit const qstr flags_fields[] = {
    KT_QSTR_debug,        KT_QSTR_inspect,          KT_QSTR_interactive,       KT_QSTR_optimize,
    KT_QSTR_dont_write_bytecode, KT_QSTR_no_user_site, KT_QSTR_no_site,        KT_QSTR_ignore_environment,
    KT_QSTR_verbose,      KT_QSTR_bytes_warning,    KT_QSTR_quiet,             KT_QSTR_hash_randomization,
    KT_QSTR_isolated,     KT_QSTR_dev_mode,         KT_QSTR_utf8_mode,         KT_QSTR_warn_default_encoding,
    KT_QSTR_safe_path,    KT_QSTR_int_max_str_digits,
};
} // namespace

KT_CONSTINIT const kt_obj_tuple_with_items_t<19> kt_sys_flags_obj = {
    {&kt_type_attrtuple},
    18,
    {KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(1), KT_ROM_INT(1), KT_ROM_INT(1),
     KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), KT_ROM_INT(0), kt_const_false,
     KT_ROM_INT(1), KT_ROM_INT(0), kt_const_false, KT_ROM_INT(0), KT_ROM_PTR(flags_fields)}};

namespace {

// A float word for the single-precision bits given (their two lowest bits are never stored).
constexpr kt_obj_t float_word(uint32_t bits) { return ((bits & ~3u) | 2u) + 0x80800000u; }

// Floats are single precision with the two lowest mantissa bits dropped: 22 bits of mantissa.
constinit const qstr float_info_fields[] = {
    KT_QSTR_max,     KT_QSTR_max_exp,  KT_QSTR_max_10_exp, KT_QSTR_min,   KT_QSTR_min_exp, KT_QSTR_min_10_exp,
    KT_QSTR_dig,     KT_QSTR_mant_dig, KT_QSTR_epsilon,    KT_QSTR_radix, KT_QSTR_rounds,
};
} // namespace

KT_CONSTINIT const kt_obj_tuple_with_items_t<12> kt_sys_float_info_obj = {
    {&kt_type_attrtuple},
    11,
    {float_word(0x7f7ffffcu), KT_ROM_INT(128), KT_ROM_INT(38), float_word(0x00800000u), KT_ROM_INT(-125),
     KT_ROM_INT(-37), KT_ROM_INT(6), KT_ROM_INT(22), float_word((127u - 21u) << 23), KT_ROM_INT(2), KT_ROM_INT(1),
     KT_ROM_PTR(float_info_fields)}};

namespace {

// Big integers are made of 16-bit digits, and their decimal text has no length limit.
constinit const qstr int_info_fields[] = {KT_QSTR_bits_per_digit, KT_QSTR_sizeof_digit,
                                          KT_QSTR_default_max_str_digits, KT_QSTR_str_digits_check_threshold};
} // namespace

KT_CONSTINIT const kt_obj_tuple_with_items_t<5> kt_sys_int_info_obj = {
    {&kt_type_attrtuple},
    4,
    {KT_ROM_INT(MPZ_DIG_SIZE), KT_ROM_INT(sizeof(mpz_dig_t)), KT_ROM_INT(0), KT_ROM_INT(0),
     KT_ROM_PTR(int_info_fields)}};

KT_DEFINE_CONST_FUN_OBJ_0(kt_sys_getrecursionlimit_obj, sys_getrecursionlimit);
KT_DEFINE_CONST_FUN_OBJ_1(kt_sys_setrecursionlimit_obj, sys_setrecursionlimit);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_sys_getsizeof_obj, 1, 2, sys_getsizeof);
