// Integer objects: constructors, conversions, text, the int() constructor and the methods.
// The operator slots are in objint_ops.cpp.

#include "py/objint.h"

#include <cmath>
#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint_internal.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/parsenum.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"

// ---- Shared with the operator slots ----------------------------------------------------------

const mpz_t *kt_int_view(kt_obj_t o, kt_int_view_t *view) {
    // The cast at the end accepts nothing but a kt_obj_int_t, so a bool has to become the small
    // int 0 or 1 before the tests below.
    if (o == kt_const_false || o == kt_const_true) {
        o = kt_obj_new_small_int(o == kt_const_true);
    }
    if (kt_obj_is_small_int(o)) {
        // The digits are placed in view->dig, so the result is good only as long as the caller's
        // view lives and must not be deinitialised.
        mpz_init_fixed_from_int(&view->z, view->dig, MPZ_NUM_DIG_FOR_INT, kt_obj_small_int_value(o));
        return &view->z;
    }
    // A big int lends its own mpz and leaves view untouched, hence the const result: writing
    // through it would change an object that others may hold.
    return &((const kt_obj_int_t *)KT_OBJ_TO_PTR(o))->mpz;
}

kt_obj_t kt_int_from_mpz(mpz_t *z) {
    int32_t v;
    // Two range tests are needed: the value must first fit an int32_t, then the narrower range
    // that fits inside an object word.
    if (mpz_as_int_checked(z, &v) && kt_small_int_fits(v)) {
        mpz_deinit(z);
        return kt_obj_new_small_int(v);
    }
    kt_obj_int_t *o = kt_obj_malloc(kt_obj_int_t, &kt_type_int);
    o->mpz = *z; // the object takes over the digits
    // Without this reset two mpz_t structs would own the same digits, and a later deinit through z
    // would free those of the new object.
    mpz_init_zero(z);
    return KT_OBJ_FROM_PTR(o);
}

namespace {

// Gives a heap integer holding zero for the constructors to fill in. It makes no small-int test,
// so callers that want the compact form test first.
kt_obj_int_t *new_big() {
    kt_obj_int_t *o = kt_obj_malloc(kt_obj_int_t, &kt_type_int);
    mpz_init_zero(&o->mpz);
    return o;
}

// Negating in unsigned arithmetic avoids signed overflow for the lowest word: -2147483648 gives 0u
// - 0x80000000, which is 2147483648.
kt_uint_t magnitude(kt_int_t v) { return v < 0 ? 0u - (kt_uint_t)v : (kt_uint_t)v; }

// __builtin_clz is undefined for 0, and zero still prints as one digit, so it counts as one bit.
// For 255 there are 24 leading zeros, giving 8.
size_t bits_of(kt_uint_t mag) { return mag == 0 ? 1 : 32 - (size_t)__builtin_clz(mag); }

// The text of a machine word, written backwards so that the separators fall from the right.
size_t format_word(char *buf, size_t buf_size, kt_int_t v, int base, const char *prefix, char base_char,
                   char comma) {
    // The last byte is kept for the NUL. There are no bounds checks below, so buf_size must be at
    // least what kt_int_format_size returns for this value.
    char *end = buf + buf_size - 1;
    char *p = end;
    *p = '\0';
    kt_uint_t mag = magnitude(v);
    int group = base == 10 ? 3 : 4;
    int in_group = 0;
    // The test comes last so that zero still yields one digit.
    do {
        // A separator is written only when another digit is about to follow, so none ever leads
        // the number: 1234567 becomes 1,234,567 while 123 stays as it is.
        if (comma && in_group == group) {
            *--p = comma;
            in_group = 0;
        }
        unsigned d = mag % (unsigned)base;
        *--p = (char)(d < 10 ? '0' + d : base_char + d - 10);
        mag /= (unsigned)base;
        ++in_group;
    } while (mag != 0);
    // The prefix goes in before the sign because the text grows leftwards: -31 in base 16 with
    // prefix 0x builds 1f, then 0x1f, then -0x1f.
    if (prefix != nullptr) {
        size_t n = std::strlen(prefix);
        p -= n;
        std::memcpy(p, prefix, n);
    }
    if (v < 0) {
        *--p = '-';
    }
    size_t len = (size_t)(end - p);
    // Source and target may overlap, hence memmove. The extra byte carries the NUL along.
    std::memmove(buf, p, len + 1);
    return len;
}

void int_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    // Enough for any small int: 31 bits in base 10 are sized as 11 digits plus sign and NUL, 13
    // bytes, so only big ints can need the heap.
    char stack_buf[16];
    char *buf = stack_buf;
    size_t buf_size = sizeof(stack_buf);
    size_t fmt_size;
    char *text = kt_obj_int_formatted(&buf, &buf_size, &fmt_size, self, 10, nullptr, 'a', 0);
    print->print_strn(print->data, text, fmt_size);
    // A changed pointer is the sign that the formatter allocated. It also updated buf_size, which
    // is the size to free.
    if (buf != stack_buf) {
        m_del(char, buf, buf_size);
    }
}

// int(), int(x), int(text, base); base may be given by name.
kt_obj_t int_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_obj_t base = n_args == 2 ? args[1] : KT_OBJ_NULL;
    // Keyword pairs follow the positional arguments, so int(text, base=16) arrives as text, the
    // name base, then 16. Clearing n_kw lets the check below pass; any other keyword stays counted
    // and is refused there.
    if (n_kw == 1 && n_args == 1 && args[1] == kt_obj_new_qstr(KT_QSTR_base)) {
        base = args[2];
        n_kw = 0;
    }
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 2, false));
    if (n_args == 0) {
        return kt_obj_new_small_int(0);
    }
    // An explicit base means the first argument is read as text, so this comes before the shortcut
    // that returns ints unchanged.
    if (base != KT_OBJ_NULL) {
        size_t len;
        const char *text = kt_obj_str_get_data(args[0], &len);
        return kt_parse_num_integer(text, len, kt_obj_get_int(base), nullptr);
    }
    kt_obj_t x = args[0];
    if (kt_obj_is_small_int(x)) {
        return x;
    }
    // The type's own conversion is asked before the buffer and float cases; a null result means it
    // offers none and the search goes on.
    kt_obj_t as_int = kt_unary_op(KT_UNARY_OP_INT_MAYBE, x);
    if (as_int != KT_OBJ_NULL) {
        return as_int;
    }
    kt_buffer_info_t info;
    // Text without a base lands here too and is parsed as decimal.
    if (kt_get_buffer(x, &info, KT_BUFFER_READ)) {
        return kt_parse_num_integer((const char *)info.buf, info.len, 10, nullptr);
    }
    if (kt_obj_is_float(x)) {
        return kt_obj_new_int_from_float(kt_obj_float_get(x));
    }
    kt_raise_TypeError_varg(KT_ERROR_TEXT("can't convert %s to int"), kt_obj_get_type_str(x));
}

// ---- Methods ----

// The int a method works on: bool shares them, as 0 and 1.
kt_obj_t int_self(kt_obj_t self) {
    // Without this, methods that return self would give back True where 1 is expected.
    if (self == kt_const_false || self == kt_const_true) {
        return kt_obj_new_small_int(self == kt_const_true);
    }
    return self;
}

kt_obj_t int_bit_length(kt_obj_t self) {
    self = int_self(self);
    if (kt_obj_is_small_int(self)) {
        // Zero is handled apart because bits_of counts it as one bit, while its bit length is 0.
        // The sign plays no part: -8 gives 4.
        kt_uint_t mag = magnitude(kt_obj_small_int_value(self));
        return kt_obj_new_small_int(mag == 0 ? 0 : (kt_int_t)bits_of(mag));
    }
    kt_int_view_t view;
    return kt_obj_new_int_from_uint((kt_uint_t)mpz_bit_length(kt_int_view(self, &view)));
}
KT_DEFINE_CONST_FUN_OBJ_1(int_bit_length_obj, int_bit_length);

// The one-bits of the magnitude.
kt_obj_t int_bit_count(kt_obj_t self) {
    kt_int_view_t view;
    const mpz_t *z = kt_int_view(int_self(self), &view);
    size_t n = 0;
    // Only the digits in use are summed, and the sign is held elsewhere, so -7 counts 3 just as 7
    // does.
    for (size_t i = 0; i < z->len; ++i) {
        n += (size_t)__builtin_popcount(z->dig[i]);
    }
    return kt_obj_new_int_from_uint((kt_uint_t)n);
}
KT_DEFINE_CONST_FUN_OBJ_1(int_bit_count_obj, int_bit_count);

kt_obj_t int_as_integer_ratio(kt_obj_t self) {
    kt_obj_t ratio[2] = {int_self(self), kt_obj_new_small_int(1)};
    return kt_obj_new_tuple(2, ratio);
}
KT_DEFINE_CONST_FUN_OBJ_1(int_as_integer_ratio_obj, int_as_integer_ratio);

kt_obj_t int_conjugate(kt_obj_t self) { return int_self(self); }
KT_DEFINE_CONST_FUN_OBJ_1(int_conjugate_obj, int_conjugate);

// True when o is a text equal to the NUL-terminated word.
bool text_is(kt_obj_t o, const char *word) {
    // Anything that is not a plain string is a mismatch, not an error, so callers decide what to
    // raise.
    if (!kt_obj_is_qstr(o) && !kt_obj_is_exact_type(o, &kt_type_str)) {
        return false;
    }
    size_t len;
    const char *text = kt_obj_str_get_data(o, &len);
    // Comparing lengths first keeps memcmp inside both texts and stops a mere prefix such as "lit"
    // from matching.
    return len == std::strlen(word) && std::memcmp(text, word, len) == 0;
}

kt_obj_t int_to_bytes(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // These index vals, so their order must match the rows of allowed.
    enum { ARG_length, ARG_byteorder, ARG_signed };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_length, KT_ARG_INT, {.u_int = 1}},
        {KT_QSTR_byteorder, KT_ARG_OBJ, {.u_obj = KT_ROM_QSTR(KT_QSTR_big)}},
        {KT_QSTR_signed, KT_ARG_KW_ONLY | KT_ARG_BOOL, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // args[0] is the integer itself, so parsing starts one further on.
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_int_t length = vals[ARG_length].u_int;
    // Must come before the casts to size_t, which would turn a negative length into a huge one.
    if (length < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("length argument must be non-negative"));
    }
    bool as_signed = vals[ARG_signed].u_bool;
    kt_int_view_t view;
    const mpz_t *z = kt_int_view(int_self(args[0]), &view);
    if (!as_signed && mpz_is_neg(z)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("can't convert negative int to unsigned"));
    }
    bool big_endian = !text_is(vals[ARG_byteorder].u_obj, "little");
    vstr_t out;
    vstr_init_len(&out, (size_t)length);
    // Fails when the value does not fit the requested width, as with 256 in one byte.
    if (!mpz_as_bytes(z, big_endian, as_signed, (size_t)length, (uint8_t *)out.buf)) {
        kt_raise_msg_varg(&kt_type_OverflowError, KT_ERROR_TEXT("int too big to convert to %d bytes"), (int)length);
    }
    return kt_obj_new_bytes_from_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_KW(int_to_bytes_obj, 1, int_to_bytes);

// A class method: args[0] is the class.
kt_obj_t int_from_bytes(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    enum { ARG_bytes, ARG_byteorder, ARG_signed };
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_bytes, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_byteorder, KT_ARG_OBJ, {.u_obj = KT_ROM_QSTR(KT_QSTR_big)}},
        {KT_QSTR_signed, KT_ARG_KW_ONLY | KT_ARG_BOOL, {.u_bool = false}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t order = vals[ARG_byteorder].u_obj;
    // Both spellings are tested so that any other value, string or not, ends in the ValueError.
    bool big_endian = text_is(order, "big");
    if (!big_endian && !text_is(order, "little")) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("%q must be either 'little' or 'big'"), (qstr)KT_QSTR_byteorder);
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(vals[ARG_bytes].u_obj, &info, KT_BUFFER_READ);
    mpz_t z;
    mpz_init_zero(&z);
    // The bytes are read as an unsigned magnitude first; the sign is applied afterwards.
    mpz_set_from_bytes(&z, big_endian, info.len, (const uint8_t *)info.buf);
    // z needs no deinit after this call, since its digits have been freed or handed over.
    kt_obj_t value = kt_int_from_mpz(&z);
    const uint8_t *bytes = (const uint8_t *)info.buf;
    // The sign bit sits in the first byte for big-endian and the last for little-endian. The
    // length test comes first because empty input has no such byte; its value is 0. Example: the
    // big-endian bytes ff fe read as 65534, and 65534 - 65536 gives -2.
    if (vals[ARG_signed].u_bool && info.len != 0 && (bytes[big_endian ? 0 : info.len - 1] & 0x80)) {
        // Two's complement: the top bit set means the value less 2**(8 * length).
        kt_obj_t span = kt_binary_op(KT_BINARY_OP_LSHIFT, kt_obj_new_small_int(1),
                                     kt_obj_new_int_from_uint((kt_uint_t)info.len * 8));
        value = kt_binary_op(KT_BINARY_OP_SUBTRACT, value, span);
    }
    return value;
}
KT_DEFINE_CONST_FUN_OBJ_KW(int_from_bytes_fun_obj, 1, int_from_bytes);
// The wrapper is what makes the class arrive as args[0], which int_from_bytes skips when parsing.
KT_CONSTINIT const kt_obj_static_class_method_t int_from_bytes_obj = {{&kt_type_classmethod},
                                                                    KT_ROM_PTR(&int_from_bytes_fun_obj)};

KT_CONSTINIT const kt_rom_map_elem_t int_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_from_bytes), KT_ROM_PTR(&int_from_bytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_to_bytes), KT_ROM_PTR(&int_to_bytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_bit_length), KT_ROM_PTR(&int_bit_length_obj)},
    {KT_ROM_QSTR(KT_QSTR_bit_count), KT_ROM_PTR(&int_bit_count_obj)},
    {KT_ROM_QSTR(KT_QSTR_as_integer_ratio), KT_ROM_PTR(&int_as_integer_ratio_obj)},
    {KT_ROM_QSTR(KT_QSTR_conjugate), KT_ROM_PTR(&int_conjugate_obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(kt_int_locals_dict, int_locals_dict_table);

void kt_obj_int_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // dest[0] is null on a load; otherwise a store or delete is asked for, and leaving dest
    // untouched refuses it.
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    if (attr == KT_QSTR_real || attr == KT_QSTR_numerator) {
        dest[0] = int_self(self);
    } else if (attr == KT_QSTR_imag) {
        dest[0] = kt_obj_new_small_int(0);
    } else if (attr == KT_QSTR_denominator) {
        dest[0] = kt_obj_new_small_int(1);
    } else {
        // The sentinel in dest[1] asks the caller to continue the lookup in the type's locals
        // dict.
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

KT_DEFINE_CONST_OBJ_TYPE(kt_type_int, KT_QSTR_int, KT_TYPE_FLAG_JSON, make_new, int_make_new, print, int_print,
                         unary_op, kt_obj_int_unary_op, binary_op, kt_obj_int_binary_op, attr, kt_obj_int_attr,
                         locals_dict, &kt_int_locals_dict);

// ---- Constructors ----------------------------------------------------------------------------

kt_obj_t kt_obj_new_int(kt_int_t value) {
    if (kt_small_int_fits(value)) {
        return kt_obj_new_small_int(value);
    }
    return kt_int_promote(value);
}

kt_obj_t kt_obj_new_int_from_uint(kt_uint_t value) {
    // Tested as unsigned, because 4294967295 cast to kt_int_t would become -1 and wrongly pass as
    // small. For the same reason the fallback is the unsigned constructor, not kt_int_promote.
    if (kt_small_int_fits_unsigned(value)) {
        return kt_obj_new_small_int((kt_int_t)value);
    }
    return kt_obj_new_int_from_ull(value);
}

kt_obj_t kt_obj_new_int_from_ll(long long value) {
    // The comparison is made in long long, before narrowing: 4294967296 cut to 32 bits would be 0.
    if (value >= KT_SMALL_INT_MIN && value <= KT_SMALL_INT_MAX) {
        return kt_obj_new_small_int((kt_int_t)value);
    }
    kt_obj_int_t *o = new_big();
    mpz_set_from_ll(&o->mpz, value);
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_int_from_ull(unsigned long long value) {
    kt_obj_int_t *o = new_big();
    mpz_set_from_ull(&o->mpz, value);
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_int_from_float(kt_float_t value) {
    // Infinity and NaN have no integer value, so both must be gone before the range test and the
    // digit conversion.
    if (std::isinf(value)) {
        kt_raise_msg_varg(&kt_type_OverflowError, KT_ERROR_TEXT("cannot convert float %s to integer"), "infinity");
    }
    if (std::isnan(value)) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("cannot convert float %s to integer"), "NaN");
    }
    // The bound is 2**30, and the range is lopsided: -2**30 is small but +2**30 is not. Testing
    // before the cast matters, as converting an out-of-range float to an int is undefined. The
    // cast drops the fraction, so -2.9 gives -2.
    if (std::fabs(value) < 1073741824.0f || value == -1073741824.0f) {
        return kt_obj_new_small_int((kt_int_t)value);
    }
    kt_obj_int_t *o = new_big();
    mpz_set_from_float(&o->mpz, value);
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t kt_obj_new_int_from_str_len(const char **str, size_t len, bool neg, unsigned base) {
    // The caller has already dealt with the sign and passes it as neg. z is a temporary whose
    // digits kt_int_from_mpz frees or takes over.
    mpz_t z;
    mpz_init_zero(&z);
    *str += mpz_set_from_str(&z, *str, len, neg, base);
    return kt_int_from_mpz(&z);
}

kt_obj_t kt_int_promote(kt_int_t value) {
    // No fit test here, unlike kt_obj_new_int, which calls this only after its own test has
    // failed.
    kt_obj_int_t *o = new_big();
    mpz_set_from_int(&o->mpz, value);
    return KT_OBJ_FROM_PTR(o);
}

// ---- Conversions -----------------------------------------------------------------------------

kt_int_t kt_obj_int_get_checked(kt_obj_t self) {
    // This and the accessors below take a small int or a kt_obj_int_t; a bool has to be converted
    // beforehand.
    if (kt_obj_is_small_int(self)) {
        return kt_obj_small_int_value(self);
    }
    int32_t v;
    if (!mpz_as_int_checked(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz, &v)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("overflow converting long int to machine word"));
    }
    return v;
}

kt_int_t kt_obj_int_get_truncated(kt_obj_t self) {
    if (kt_obj_is_small_int(self)) {
        return kt_obj_small_int_value(self);
    }
    // Higher bits are dropped without an error: 2**32 + 5 gives 5.
    return mpz_as_int_truncated(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz);
}

int kt_obj_int_sign(kt_obj_t self) {
    if (kt_obj_is_small_int(self)) {
        kt_int_t v = kt_obj_small_int_value(self);
        return v < 0 ? -1 : v > 0;
    }
    const mpz_t *z = &((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz;
    // A big int may hold zero, so that is tested before the sign.
    return mpz_is_zero(z) ? 0 : mpz_is_neg(z) ? -1 : 1;
}

kt_float_t kt_obj_int_as_float(kt_obj_t self) {
    if (kt_obj_is_small_int(self)) {
        // Single precision has 24 significant bits, so even small ints can round: 16777217 becomes
        // 16777216.
        return (kt_float_t)kt_obj_small_int_value(self);
    }
    return mpz_as_float(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz);
}

kt_float_t kt_obj_int_as_float_operand(kt_obj_t self) {
    // More than 1024 bits means a magnitude of at least 2**1024, past any double. 2**200 passes
    // this test and then becomes infinity in single precision.
    if (!kt_obj_is_small_int(self) && mpz_bit_length(&((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz) > 1024) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("int too large to convert to float"));
    }
    return kt_obj_int_as_float(self);
}

// ---- Text ------------------------------------------------------------------------------------

size_t kt_int_format_size(size_t num_bits, int base, const char *prefix, char comma) {
    // Digits: at most one per floor(log2(base)) bits, rounded up.
    size_t bits_per_digit = base >= 32 ? 5 : base >= 16 ? 4 : base >= 8 ? 3 : base >= 4 ? 2 : 1;
    // Taking too few bits per digit can only overstate the count. In base 10, at 3 bits each, 31
    // bits give 11 digits where 10 would do.
    size_t digits = (num_bits + bits_per_digit - 1) / bits_per_digit;
    if (digits == 0) {
        digits = 1;
    }
    // Dividing by 3 in every base overstates the separators when digits are grouped by 4, which is
    // harmless for an upper bound.
    size_t separators = comma ? digits / 3 : 0;
    return digits + separators + (prefix ? std::strlen(prefix) : 0) + 2; // sign and NUL
}

char *kt_obj_int_formatted(char **buf, size_t *buf_size, size_t *fmt_size, kt_obj_t self, int base,
                           const char *prefix, char base_char, char comma) {
    // An upper bound, not the text's length; that is reported through fmt_size. z stays null for a
    // small int and so selects the writer further down.
    size_t needed;
    const mpz_t *z = nullptr;
    if (kt_obj_is_small_int(self)) {
        needed = kt_int_format_size(bits_of(magnitude(kt_obj_small_int_value(self))), base, prefix, comma);
    } else {
        z = &((const kt_obj_int_t *)KT_OBJ_TO_PTR(self))->mpz;
        needed = mpz_as_str_size(z, (unsigned)base, prefix, comma);
    }
    // The old buffer is not freed, since it may be on the caller's stack. The caller compares
    // pointers afterwards, as int_print does, and frees a replacement itself.
    if (needed > *buf_size) {
        *buf = m_new(char, needed);
        *buf_size = needed;
    }
    // format_word shifts its text to the front of the buffer, so *buf is the start of the text.
    if (z == nullptr) {
        *fmt_size = format_word(*buf, *buf_size, kt_obj_small_int_value(self), base, prefix, base_char, comma);
    } else {
        *fmt_size = mpz_as_str_inpl(z, (unsigned)base, prefix, base_char, comma, *buf);
    }
    return *buf;
}
