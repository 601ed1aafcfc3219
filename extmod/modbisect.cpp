// The bisect module: binary search of a sorted sequence (bisect_left, bisect_right) and insertion
// that keeps it sorted (insort_left, insort_right), with the key= of each. Items are compared
// with < only, and read afresh at every step: a comparison may change the sequence.

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/runtime.h"

namespace {

enum { ARG_a, ARG_x, ARG_lo, ARG_hi, ARG_key, N_ARGS };

struct search_t {
    kt_obj_t a, x, key;
    kt_int_t lo, hi;
};

search_t parse(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_lo, KT_ARG_INT, {.u_int = 0}},
        {KT_QSTR_hi, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_key, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[N_ARGS];
    kt_arg_parse_all(n_args, args, kw, N_ARGS, allowed, vals);
    search_t s = {vals[ARG_a].u_obj, vals[ARG_x].u_obj, vals[ARG_key].u_obj, vals[ARG_lo].u_int, 0};
    if (s.lo < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("lo must be non-negative"));
    }
    // hi=-1 means the length too, as CPython's native bisect takes it.
    s.hi = vals[ARG_hi].u_obj == kt_const_none ? -1 : kt_obj_get_int(vals[ARG_hi].u_obj);
    if (s.hi == -1) {
        s.hi = kt_obj_get_int(kt_obj_len(s.a));
    }
    return s;
}

kt_obj_t item_at(kt_obj_t a, kt_int_t i) {
    if (kt_obj_is_exact_type(a, &kt_type_list)) {
        kt_obj_list_t *list = (kt_obj_list_t *)KT_OBJ_TO_PTR(a);
        if ((size_t)i < list->len) {
            return list->items[i];
        }
    }
    return kt_obj_subscr(a, kt_obj_new_int(i), KT_OBJ_SENTINEL);
}

bool less(kt_obj_t a, kt_obj_t b) { return kt_obj_is_true(kt_binary_op(KT_BINARY_OP_LESS, a, b)); }

// The first place whose item is not below x (left), or is above x (right).
kt_int_t search(const search_t &s, kt_obj_t x, bool right) {
    kt_int_t lo = s.lo, hi = s.hi;
    while (lo < hi) {
        kt_int_t mid = (kt_int_t)(((kt_uint_t)lo + (kt_uint_t)hi) / 2);
        kt_obj_t item = item_at(s.a, mid);
        if (s.key != kt_const_none) {
            item = kt_call_function_1(s.key, item);
        }
        if (right ? less(x, item) : !less(item, x)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

kt_obj_t bisect_left(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    search_t s = parse(n_args, args, kw);
    return kt_obj_new_int(search(s, s.x, false));
}
KT_DEFINE_CONST_FUN_OBJ_KW(bisect_bisect_left_obj, 0, bisect_left);

kt_obj_t bisect_right(size_t n_args, const kt_obj_t *args, kt_map_t *kw) {
    search_t s = parse(n_args, args, kw);
    return kt_obj_new_int(search(s, s.x, true));
}
KT_DEFINE_CONST_FUN_OBJ_KW(bisect_bisect_right_obj, 0, bisect_right);

// x goes in at the place its key finds, by the sequence's own insert.
kt_obj_t insort(size_t n_args, const kt_obj_t *args, kt_map_t *kw, bool right) {
    search_t s = parse(n_args, args, kw);
    kt_obj_t x_key = s.key == kt_const_none ? s.x : kt_call_function_1(s.key, s.x);
    // The search goes first: a sequence it cannot read is refused before its insert is looked for.
    kt_obj_t at = kt_obj_new_int(search(s, x_key, right));
    kt_obj_t call[4];
    kt_load_method(s.a, KT_QSTR_insert, call);
    call[2] = at;
    call[3] = s.x;
    kt_call_method_n_kw(2, 0, call);
    return kt_const_none;
}

kt_obj_t insort_left(size_t n_args, const kt_obj_t *args, kt_map_t *kw) { return insort(n_args, args, kw, false); }
KT_DEFINE_CONST_FUN_OBJ_KW(bisect_insort_left_obj, 0, insort_left);

kt_obj_t insort_right(size_t n_args, const kt_obj_t *args, kt_map_t *kw) { return insort(n_args, args, kw, true); }
KT_DEFINE_CONST_FUN_OBJ_KW(bisect_insort_right_obj, 0, insort_right);

KT_CONSTINIT const kt_rom_map_elem_t bisect_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_bisect)},
    {KT_ROM_QSTR(KT_QSTR_bisect), KT_ROM_PTR(&bisect_bisect_right_obj)},
    {KT_ROM_QSTR(KT_QSTR_bisect_left), KT_ROM_PTR(&bisect_bisect_left_obj)},
    {KT_ROM_QSTR(KT_QSTR_bisect_right), KT_ROM_PTR(&bisect_bisect_right_obj)},
    {KT_ROM_QSTR(KT_QSTR_insort), KT_ROM_PTR(&bisect_insort_right_obj)},
    {KT_ROM_QSTR(KT_QSTR_insort_left), KT_ROM_PTR(&bisect_insort_left_obj)},
    {KT_ROM_QSTR(KT_QSTR_insort_right), KT_ROM_PTR(&bisect_insort_right_obj)},
};
KT_DEFINE_CONST_DICT(bisect_module_globals, bisect_module_globals_table);

} // namespace

// Found through the generated module table.
extern const kt_obj_module_t bisect_module;
KT_DEFINE_CONST_MODULE(bisect_module, bisect_module_globals);
KT_REGISTER_MODULE(KT_QSTR_bisect, bisect_module);
