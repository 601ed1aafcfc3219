// Built-in functions of the builtins module (the ones programs need most; the rest join with
// the full built-ins).

#include <cmath>

#include "py/argcheck.h"
#include "py/interim_builtins.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"

namespace {

// Implements everyday Python built-ins as small functions, which the macros at the end wrap into
// constant function objects for the builtins table. Some forward to a single runtime operation;
// others walk an iterator until it yields KT_OBJ_NULL, or collect text in a growing buffer through
// a print adapter and turn it into a result. Functions taking n_args and args index them by the
// argument limits given in their wrappers, so the two must be changed together. Failures are
// raised as exceptions rather than returned, and no state of this module's own is kept between
// calls.
kt_obj_t builtin_next(kt_obj_t iter) {
    kt_obj_t value = kt_iternext_allow_raise(iter);
    // The allow_raise form can report the end by returning null instead of raising, with the
    // exception's value left in the thread state. It has to become a real StopIteration here,
    // since a null must not reach the program as a value.
    if (value == KT_OBJ_NULL) {
        kt_raise_StopIteration(KT_STATE_THREAD(stop_iteration_arg));
    }
    return value;
}

void print_text_arg(const kt_print_t *out, kt_obj_t text) {
    size_t len;
    const char *data = kt_obj_str_get_data(text, &len);
    out->print_strn(out->data, data, len);
}

kt_obj_t builtin_print(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // The order of the entries fixes the indexes into vals: 0 is sep, 1 is end, 3 is file. An
    // entry inserted in between shifts the reads below.
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_sep, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_obj_new_qstr(KT_QSTR__space_)}},
        {KT_QSTR_end, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_obj_new_qstr(KT_QSTR__0x0a_)}},
        {KT_QSTR_flush, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = false}},
        {KT_QSTR_file, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[4];
    // The positional count is passed as 0 because the positionals are the objects to print, not
    // parameters; only the keywords are matched against the table.
    kt_arg_parse_all(0, args, kw_args, 4, allowed, vals);
    // An explicit None for sep or end means the default, as in Python, so it is replaced before
    // anything tries to read it as text.
    kt_obj_t sep = vals[0].u_obj == kt_const_none ? kt_obj_new_qstr(KT_QSTR__space_) : vals[0].u_obj;
    kt_obj_t end = vals[1].u_obj == kt_const_none ? kt_obj_new_qstr(KT_QSTR__0x0a_) : vals[1].u_obj;
    if (vals[3].u_obj != kt_const_none) {
        kt_raise_OSError_msg(KT_ERROR_TEXT("stream operation not supported"));
    }
    // Built in one piece, so that an interrupted print leaves no half line and output reaches
    // the console in as few writes as possible.
    vstr_t v;
    kt_print_t out;
    vstr_init_print(&v, 32, &out);
    // The separator goes before each item but the first: print(1, 2) builds "1 2" plus a newline,
    // and print() with no items builds only the end text.
    for (size_t i = 0; i < n_args; ++i) {
        if (i > 0) {
            print_text_arg(&out, sep);
        }
        kt_obj_print_helper(&out, args[i], PRINT_STR);
    }
    print_text_arg(&out, end);
    kt_sys_stdout_print.print_strn(kt_sys_stdout_print.data, vstr_str(&v), vstr_len(&v));
    vstr_clear(&v);
    return kt_const_none;
}

kt_obj_t builtin_len(kt_obj_t o) { return kt_obj_len(o); }

kt_obj_t builtin_repr(kt_obj_t o) {
    vstr_t v;
    kt_print_t out;
    vstr_init_print(&v, 16, &out);
    kt_obj_print_helper(&out, o, PRINT_REPR);
    return kt_obj_new_str(vstr_str(&v), vstr_len(&v));
}

kt_obj_t builtin_abs(kt_obj_t o) { return kt_unary_op(KT_UNARY_OP_ABS, o); }
kt_obj_t builtin_hash(kt_obj_t o) { return kt_unary_op(KT_UNARY_OP_HASH, o); }
kt_obj_t builtin_id(kt_obj_t o) { return kt_obj_id(o); }
// No iterator buffer is lent, because the iterator is returned and outlives this call. The
// functions below that use up their iterator before returning can lend one from their own stack
// frame.
kt_obj_t builtin_iter(kt_obj_t o) { return kt_getiter(o, nullptr); }
kt_obj_t builtin_callable(kt_obj_t o) {
    // Calling a class creates an instance, so type objects count as callable whatever the first
    // test says of them.
    return kt_obj_new_bool(kt_obj_is_callable(o) || kt_obj_is_exact_type(o, &kt_type_type));
}
kt_obj_t builtin_divmod(kt_obj_t a, kt_obj_t b) { return kt_binary_op(KT_BINARY_OP_DIVMOD, a, b); }

kt_obj_t builtin_pow(size_t n_args, const kt_obj_t *args) {
    // The wrapper admits a third argument so that the modulus form gets this specific error
    // instead of a complaint about the argument count.
    if (n_args == 3) {
        kt_raise_NotImplementedError(KT_ERROR_TEXT("3-arg pow() not supported"));
    }
    return kt_binary_op(KT_BINARY_OP_POWER, args[0], args[1]);
}

// Turns a name given at run time into the interned form that attribute lookup takes. A name that
// is already a qstr is used as it is, other str objects are interned, and anything else raises
// TypeError.
qstr attr_name(kt_obj_t name) {
    size_t len;
    if (!kt_obj_is_qstr(name) && !kt_obj_is_exact_type(name, &kt_type_str)) {
        kt_raise_TypeError(KT_ERROR_TEXT("attribute name must be string"));
    }
    const char *text = kt_obj_str_get_data(name, &len);
    return kt_obj_is_qstr(name) ? kt_obj_qstr_value(name) : qstr_from_strn(text, len);
}

kt_obj_t builtin_getattr(size_t n_args, const kt_obj_t *args) {
    qstr attr = attr_name(args[1]);
    kt_obj_t dest[2];
    if (n_args == 2) {
        kt_load_method(args[0], attr, dest);
    } else {
        // With a default given, a missing attribute shows up as a null dest[0] instead of an
        // exception, so the default can be returned.
        kt_load_method_protected(args[0], attr, dest, false);
        if (dest[0] == KT_OBJ_NULL) {
            return args[2];
        }
    }
    // A lookup that finds a method fills both slots, function and self. They are joined into one
    // bound method, because the caller receives a single object.
    return dest[1] == KT_OBJ_NULL ? dest[0] : kt_obj_new_bound_meth(dest[0], dest[1]);
}

kt_obj_t builtin_setattr(kt_obj_t o, kt_obj_t name, kt_obj_t value) {
    kt_store_attr(o, attr_name(name), value);
    return kt_const_none;
}

kt_obj_t builtin_hasattr(kt_obj_t o, kt_obj_t name) {
    kt_obj_t dest[2];
    kt_load_method_protected(o, attr_name(name), dest, false);
    return kt_obj_new_bool(dest[0] != KT_OBJ_NULL);
}

// The running code's own dictionary is handed out, not a copy, so changes made through the result
// are seen by that code.
kt_obj_t builtin_globals() { return KT_OBJ_FROM_PTR(kt_globals_get()); }
kt_obj_t builtin_locals() { return KT_OBJ_FROM_PTR(kt_locals_get()); }

// all/any: stop at the first item whose truth is `stop_at`.
kt_obj_t truth_scan(kt_obj_t iterable, bool stop_at) {
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(iterable, &buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        if (kt_obj_is_true(item) == stop_at) {
            return kt_obj_new_bool(stop_at);
        }
    }
    // No item matched, or there were none: all() of an empty iterable is therefore True and any()
    // is False.
    return kt_obj_new_bool(!stop_at);
}

kt_obj_t builtin_all(kt_obj_t iterable) { return truth_scan(iterable, false); }
kt_obj_t builtin_any(kt_obj_t iterable) { return truth_scan(iterable, true); }

kt_obj_t builtin_sum(size_t n_args, const kt_obj_t *args) {
    // The start value is the first left operand, so an empty iterable returns it unchanged.
    kt_obj_t total = n_args > 1 ? args[1] : kt_obj_new_small_int(0);
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(args[0], &buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        total = kt_binary_op(KT_BINARY_OP_ADD, total, item);
    }
    return total;
}

// Shared by max and min, which differ only in the comparison passed as better. The key function,
// if there is one, is called once per item, and its result is kept beside the best item so that it
// need not be computed again.
kt_obj_t min_max(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args, kt_binary_op_t better) {
    kt_map_elem_t *key_e = kt_map_lookup(kw_args, kt_obj_new_qstr(KT_QSTR_key), KT_MAP_LOOKUP);
    kt_map_elem_t *default_e = kt_map_lookup(kw_args, kt_obj_new_qstr(KT_QSTR_default), KT_MAP_LOOKUP);
    kt_obj_t key_fn = key_e != nullptr ? key_e->value : kt_const_none;
    // A single argument is the iterable itself; several arguments are the candidates and are
    // packed into a tuple so that one loop serves both forms.
    kt_obj_t iterable = n_args == 1 ? args[0] : kt_obj_new_tuple(n_args, args);
    kt_obj_iter_buf_t buf;
    kt_obj_t iter = kt_getiter(iterable, &buf);
    kt_obj_t best = KT_OBJ_NULL, best_key = KT_OBJ_NULL, item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_obj_t key = key_fn == kt_const_none ? item : kt_call_function_1(key_fn, item);
        // The comparison is strict, so among equal keys the first item stays: with key=abs,
        // max(-3, 3) gives -3. The null test lets the first item in without comparing it to a
        // missing key.
        if (best == KT_OBJ_NULL || kt_obj_is_true(kt_binary_op(better, key, best_key))) {
            best = item;
            best_key = key;
        }
    }
    if (best == KT_OBJ_NULL) {
        // The default applies only to the single-iterable form. With two or more candidates the
        // tuple is never empty, so this point is not reached.
        if (default_e != nullptr && n_args == 1) {
            return default_e->value;
        }
        kt_raise_ValueError(KT_ERROR_TEXT("arg is an empty sequence"));
    }
    return best;
}

kt_obj_t builtin_max(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return min_max(n_args, args, kw_args, KT_BINARY_OP_MORE);
}
kt_obj_t builtin_min(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return min_max(n_args, args, kw_args, KT_BINARY_OP_LESS);
}

kt_obj_t builtin_sorted(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    if (n_args > 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("must use keyword argument for key function"));
    }
    // Calling the list type builds a new list from any iterable. The sort then works in place on
    // that list, leaving the caller's object in its old order.
    kt_obj_t list = kt_call_function_1(KT_OBJ_FROM_PTR(&kt_type_list), args[0]);
    kt_obj_list_sort(1, &list, kw_args);
    return list;
}

kt_obj_t builtin_chr(kt_obj_t o) {
    kt_int_t c = kt_obj_get_int(o);
    if (c < 0 || c > 0x10ffff) {
        kt_raise_ValueError(KT_ERROR_TEXT("chr() arg not in range(0x110000)"));
    }
    vstr_t v;
    // A code point up to 0x10ffff takes at most four bytes in UTF-8, so the buffer need not grow.
    vstr_init(&v, 5);
    vstr_add_char(&v, (kt_uint_t)c);
    qstr q = qstr_from_strn(vstr_str(&v), vstr_len(&v));
    vstr_clear(&v);
    return kt_obj_new_qstr(q);
}

kt_obj_t builtin_ord(kt_obj_t o) {
    size_t len;
    if (!kt_obj_is_qstr(o) && !kt_obj_is_exact_type(o, &kt_type_str) && !kt_obj_is_exact_type(o, &kt_type_bytes)) {
        kt_raise_TypeError(KT_ERROR_TEXT("ord() expected a character"));
    }
    const uint8_t *s = (const uint8_t *)kt_obj_str_get_data(o, &len);
    // For bytes the value is the single byte itself, 0 to 255, with no UTF-8 decoding.
    if (kt_obj_is_exact_type(o, &kt_type_bytes)) {
        if (len != 1) {
            kt_raise_TypeError_varg(KT_ERROR_TEXT("ord() expected a character, but string of length %d found"),
                                    (int)len);
        }
        return kt_obj_new_small_int(s[0]);
    }
    kt_uint_t c = s[0];
    // The lead byte tells how long the UTF-8 sequence is. The string holds exactly one character
    // when that length equals its byte length.
    size_t n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    if (len == 0 || n != len) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("ord() expected a character, but string of length %d found"),
                                (int)len);
    }
    if (n > 1) {
        // The mask drops the length bits of the lead byte, then each further byte adds six bits.
        // For C3 A9, n is 2, C3 & 1F gives 3, and 3 * 64 + 0x29 gives 233.
        c &= (0x7fu >> n);
        for (size_t i = 1; i < n; ++i) {
            c = (c << 6) | (s[i] & 0x3f);
        }
    }
    return kt_obj_new_small_int((kt_int_t)c);
}

bool is_int(kt_obj_t o) { return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int); }

// Rounds an integer to a multiple of 10**-n using runtime operations throughout, so big integers
// work too. With n of zero or more an integer has nothing to round.
kt_obj_t round_int(kt_obj_t x, kt_int_t n) {
    if (n >= 0) {
        return x;
    }
    // Halves go to the even multiple of 10**-n.
    kt_obj_t m = kt_binary_op(KT_BINARY_OP_POWER, kt_obj_new_small_int(10), kt_obj_new_small_int(-n));
    kt_obj_t half = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, m, kt_obj_new_small_int(2));
    // Modulo floors, so r lies in 0 to m - 1 and d is the multiple at or below x even for
    // negatives: -27 with m = 10 gives r = 3 and d = -30.
    kt_obj_t r = kt_binary_op(KT_BINARY_OP_MODULO, x, m);
    kt_obj_t d = kt_binary_op(KT_BINARY_OP_SUBTRACT, x, r);
    if (kt_obj_is_true(kt_binary_op(KT_BINARY_OP_LESS, r, half))) {
        return d;
    }
    // At an exact half the parity of the quotient decides. 25 has q = 2, even, and goes down to
    // 20; 35 has q = 3, odd, and goes up to 40.
    if (kt_obj_equal(r, half)) {
        kt_obj_t q = kt_binary_op(KT_BINARY_OP_FLOOR_DIVIDE, x, m);
        if (!kt_obj_is_true(kt_binary_op(KT_BINARY_OP_AND, q, kt_obj_new_small_int(1)))) {
            return d;
        }
    }
    return kt_binary_op(KT_BINARY_OP_ADD, d, m);
}

kt_obj_t builtin_round(size_t n_args, const kt_obj_t *args) {
    kt_obj_t x = args[0];
    // is_int does not match the bool constants, so they are first turned into 0 or 1 and then take
    // the integer path.
    if (x == kt_const_true || x == kt_const_false) {
        x = kt_obj_new_small_int(x == kt_const_true);
    }
    if (is_int(x)) {
        return round_int(x, n_args > 1 && args[1] != kt_const_none ? kt_obj_get_int(args[1]) : 0);
    }
    kt_float_t f = kt_obj_get_float(x);
    if (n_args == 1 || args[1] == kt_const_none) {
        // Without a digit count the result is an int. In the default rounding mode nearbyintf
        // sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
        return kt_obj_new_int_from_float(nearbyintf(f));
    }
    kt_float_t scale = powf(10.0f, (kt_float_t)kt_obj_get_int(args[1]));
    // Scales the wanted digit to the units place, rounds, and scales back: 0.25 with one digit
    // becomes 2.5, then 2, then 0.2.
    return kt_obj_new_float(nearbyintf(f * scale) / scale);
}

kt_obj_t int_to_text(kt_obj_t o, unsigned base) {
    vstr_t v;
    kt_print_t out;
    vstr_init_print(&v, 16, &out);
    // The prefix is part of the result, as in 0xff for 255; base 8 needs a further flag for the 0o
    // form.
    unsigned flags = KT_PRINT_PREFIX | (base == 8 ? KT_PRINT_OCTAL_O : 0);
    if (!kt_obj_is_small_int(o) && !kt_obj_is_exact_type(o, &kt_type_int)) {
        kt_raise_TypeError_int_conversion(o);
    }
    kt_print_kt_int(&out, o, base, 'a', flags, ' ', 0, 0);
    return kt_obj_new_str(vstr_str(&v), vstr_len(&v));
}

kt_obj_t builtin_hex(kt_obj_t o) { return int_to_text(o, 16); }
kt_obj_t builtin_oct(kt_obj_t o) { return int_to_text(o, 8); }
kt_obj_t builtin_bin(kt_obj_t o) { return int_to_text(o, 2); }

} // namespace

// The digit in the macro's name is the exact argument count, which has to match the function's
// parameter list.
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_next_obj, builtin_next);
// The number given to the KW form is the least count of positionals: 0 lets print() run with none,
// while max, min and sorted need one.
KT_DEFINE_CONST_FUN_OBJ_KW(kt_interim_builtin_print_obj, 0, builtin_print);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_len_obj, builtin_len);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_repr_obj, builtin_repr);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_abs_obj, builtin_abs);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_hash_obj, builtin_hash);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_id_obj, builtin_id);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_iter_obj, builtin_iter);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_callable_obj, builtin_callable);
KT_DEFINE_CONST_FUN_OBJ_2(kt_interim_builtin_divmod_obj, builtin_divmod);
// The two numbers are the least and greatest argument counts, which is why the function may read
// args[1] without checking n_args.
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_interim_builtin_pow_obj, 2, 3, builtin_pow);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_interim_builtin_getattr_obj, 2, 3, builtin_getattr);
KT_DEFINE_CONST_FUN_OBJ_3(kt_interim_builtin_setattr_obj, builtin_setattr);
KT_DEFINE_CONST_FUN_OBJ_2(kt_interim_builtin_hasattr_obj, builtin_hasattr);
KT_DEFINE_CONST_FUN_OBJ_0(kt_interim_builtin_globals_obj, builtin_globals);
KT_DEFINE_CONST_FUN_OBJ_0(kt_interim_builtin_locals_obj, builtin_locals);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_all_obj, builtin_all);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_any_obj, builtin_any);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_interim_builtin_sum_obj, 1, 2, builtin_sum);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_interim_builtin_max_obj, 1, builtin_max);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_interim_builtin_min_obj, 1, builtin_min);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_interim_builtin_sorted_obj, 1, builtin_sorted);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_chr_obj, builtin_chr);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_ord_obj, builtin_ord);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_hex_obj, builtin_hex);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_interim_builtin_round_obj, 1, 2, builtin_round);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_oct_obj, builtin_oct);
KT_DEFINE_CONST_FUN_OBJ_1(kt_interim_builtin_bin_obj, builtin_bin);
