// The str() and bytes() constructors, encoding names, str.encode and bytes.decode.

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr_internal.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/unicode.h"
#include "py/vstr.h"

namespace {

// Builds str and bytes objects from each other and from other values. The two constructors and the
// encode and decode methods meet in encode() and decode(), which parse the encoding name first,
// then check the data, and only then make the result. A str and a bytes object made from each
// other share one block of data and one hash, so a conversion between them costs a check and a
// small header at most. Faults are raised as Unicode errors with the five arguments Python
// programs expect: encoding, object, start, end and reason.
qstr encoding_name(int encoding) { return encoding == KT_ENCODING_ASCII ? KT_QSTR_ascii : KT_QSTR_utf_hyphen_8; }

// Raises the UnicodeEncodeError of text that has characters beyond ASCII: the run of them that
// starts at the first, counted in characters.
KT_NORETURN void raise_encode_error(kt_obj_t text, const uint8_t *data, size_t len) {
    // Here first is a byte offset, while start and end are character indexes. For "aéèb" the bytes
    // beyond ASCII begin at offset 1, start is 1 and end becomes 3, though the run takes four
    // bytes.
    size_t first = 0;
    while (first < len && data[first] < 0x80) {
        ++first;
    }
    size_t start = utf8_ptr_to_index(data, data + first), end = start;
    // Stepping by whole characters keeps p on a lead byte, so the next ASCII byte ends the run and
    // later runs are not reported.
    for (const uint8_t *p = data + first; p < data + len && *p >= 0x80; p = utf8_next_char(p)) {
        ++end;
    }
    kt_obj_t args[5] = {kt_obj_new_qstr(KT_QSTR_ascii), text, kt_obj_new_small_int((kt_int_t)start),
                        kt_obj_new_small_int((kt_int_t)end), kt_obj_new_str_from_cstr("ordinal not in range(128)")};
    nlr_raise(kt_obj_new_exception_args(&kt_type_UnicodeEncodeError, 5, args));
}

// A str sharing the data and hash of a bytes object (the data is never changed), or the
// interned string of the same text.
kt_obj_t str_sharing(kt_obj_t bytes) {
    size_t len;
    const char *data = kt_obj_str_get_data_no_check(bytes, &len);
    // The search comes before the allocation, so text that is already interned needs no new
    // object.
    qstr q = qstr_find_strn(data, len);
    if (q != 0) {
        return kt_obj_new_qstr(q);
    }
    kt_obj_str_t *o = kt_obj_malloc(kt_obj_str_t, &kt_type_str);
    // Taking the hash over is right only as long as str and bytes hash equal data to equal values.
    o->hash = kt_obj_str_get_hash(bytes);
    o->len = len;
    o->data = (const uint8_t *)data;
    return KT_OBJ_FROM_PTR(o);
}

// str(bytes-like, encoding[, errors]): errors is accepted and ignored.
kt_obj_t decode(kt_obj_t source, kt_obj_t encoding) {
    // The name is parsed before the buffer is asked for, so an unknown encoding is reported even
    // when the source has no buffer.
    int enc = kt_str_parse_encoding(encoding);
    kt_buffer_info_t info;
    kt_get_buffer_raise(source, &info, KT_BUFFER_READ);
    // This must come before both returns below, as neither looks at the bytes again. A bytes
    // source goes along for the exception to carry; for other sources the check makes a bytes
    // object itself, and only when it raises.
    kt_unicode_check_decodable(enc, kt_obj_is_exact_type(source, &kt_type_bytes) ? source : KT_OBJ_NULL,
                               (const uint8_t *)info.buf, info.len);
    // Sharing needs data that cannot change. Other buffers, such as a bytearray, can be written to
    // later, so they take the other way.
    if (kt_obj_is_exact_type(source, &kt_type_bytes)) {
        return str_sharing(source);
    }
    return kt_str_new_trusted((const uint8_t *)info.buf, info.len);
}

// bytes(text, encoding[, errors]): shares the text's data and hash.
kt_obj_t encode(kt_obj_t text, kt_obj_t encoding) {
    int enc = kt_str_parse_encoding(encoding);
    size_t len;
    const char *data = kt_obj_str_get_data_no_check(text, &len);
    // Text is held as UTF-8 already, so only ASCII can refuse it.
    if (enc == KT_ENCODING_ASCII && !unicode_encoding_check(enc, (const uint8_t *)data, len)) {
        raise_encode_error(text, (const uint8_t *)data, len);
    }
    kt_obj_str_t *o = kt_obj_malloc(kt_obj_str_t, &kt_type_bytes);
    o->hash = kt_obj_str_get_hash(text);
    o->len = len;
    o->data = (const uint8_t *)data;
    return KT_OBJ_FROM_PTR(o);
}

// Collects the integers an iterable yields, one byte each: [65, 66] gives b"AB". It is the last
// resort of kt_bytes_make_new, after the buffer and __bytes__ have been tried.
kt_obj_t bytes_from_iterable(kt_obj_t source) {
    // The length, when the object has one, only presizes the buffer.
    kt_obj_t len_obj = kt_obj_len_maybe(source);
    size_t hint = 16;
    if (len_obj != KT_OBJ_NULL && kt_obj_is_small_int(len_obj) && kt_obj_small_int_value(len_obj) >= 0) {
        hint = (size_t)kt_obj_small_int_value(len_obj);
    }
    vstr_t out;
    vstr_init(&out, hint);
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(source, &iter_buf);
    kt_obj_t item;
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        kt_int_t v = kt_obj_get_int(item);
        // The range is tested before the cast, which would silently turn 256 into 0 and -1 into
        // 255.
        if (v < 0 || v > 255) {
            kt_raise_ValueError(KT_ERROR_TEXT("bytes value out of range"));
        }
        vstr_add_byte(&out, (uint8_t)v);
    }
    return kt_obj_new_bytes_from_vstr(&out);
}

} // namespace

// Returns quietly when the data decodes, and raises otherwise. The object may be KT_OBJ_NULL, and
// then the exception gets a bytes object made from the data.
void kt_unicode_check_decodable(int encoding, kt_obj_t object, const uint8_t *data, size_t len) {
    unicode_fault_t fault;
    if (!unicode_find_fault(encoding, data, len, &fault)) {
        return;
    }
    kt_obj_t args[5] = {kt_obj_new_qstr(encoding_name(encoding)),
                        object != KT_OBJ_NULL ? object : kt_obj_new_bytes(data, len),
                        kt_obj_new_small_int((kt_int_t)fault.start), kt_obj_new_small_int((kt_int_t)fault.end),
                        kt_obj_new_str_from_cstr(fault.reason)};
    nlr_raise(kt_obj_new_exception_args(&kt_type_UnicodeDecodeError, 5, args));
}

// Names are compared as interned strings, so the spelling must match exactly, letter case
// included. Any other name ends in the LookupError, so a caller always gets one of the two
// encodings back.
int kt_str_parse_encoding(kt_obj_t name) {
    qstr q = kt_obj_str_get_qstr(name);
    if (q == KT_QSTR_utf_hyphen_8 || q == KT_QSTR_utf8) {
        return KT_ENCODING_UTF8;
    }
    if (q == KT_QSTR_ascii) {
        return KT_ENCODING_ASCII;
    }
    kt_raise_msg_varg(&kt_type_LookupError, KT_ERROR_TEXT("unknown encoding: %q (only utf-8 and %q are supported)"), q,
                      (qstr)KT_QSTR_ascii);
}

// No argument gives the empty string, one gives the value's str() text, and two or three decode a
// buffer. The type is not used: the result is a plain str.
kt_obj_t kt_str_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    if (n_kw != 0) {
        kt_arg_error_unimpl_kw();
    }
    kt_arg_check_num_sig(n_args, 0, KT_OBJ_FUN_MAKE_SIG(0, 3, false));
    if (n_args == 0) {
        return kt_obj_new_qstr(KT_QSTR_);
    }
    if (n_args >= 2) {
        return decode(args[0], args[1]);
    }
    if (kt_obj_is_str(args[0])) {
        return args[0]; // immutable: the text itself
    }
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    kt_obj_print_helper(&print, args[0], PRINT_STR);
    return kt_obj_new_str_from_vstr(&text);
}

// The order of the tests decides the meaning: bytes(3) is three zero bytes, as integers are caught
// early, while bytes([3]) falls through to the iterable and is one byte of value 3.
kt_obj_t kt_bytes_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    if (n_kw != 0) {
        kt_arg_error_unimpl_kw();
    }
    kt_arg_check_num_sig(n_args, 0, KT_OBJ_FUN_MAKE_SIG(0, 3, false));
    if (n_args == 0) {
        return kt_const_empty_bytes;
    }
    kt_obj_t source = kt_str_native(args[0]);
    if (kt_obj_is_exact_type(source, &kt_type_bytes)) {
        return source;
    }
    if (kt_obj_is_str(source)) {
        if (n_args == 1) {
            kt_raise_TypeError(KT_ERROR_TEXT("string argument without an encoding"));
        }
        return encode(source, args[1]);
    }
    // Of the kinds handled from here on none takes an encoding, so a second argument is an error.
    if (n_args > 1) {
        kt_raise_TypeError(KT_ERROR_TEXT("wrong number of arguments"));
    }
    if (kt_obj_is_small_int(source) || kt_obj_is_exact_type(source, &kt_type_int)) {
        kt_int_t n = kt_obj_get_int(source); // beyond a machine int: OverflowError
        if (n < 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("negative count"));
        }
        return kt_obj_new_bytes_of_zeros((size_t)n);
    }
    kt_obj_t dest[2];
    // Asked before the buffer, so an object that has both is converted by its own __bytes__.
    kt_load_method_maybe(source, KT_QSTR___bytes__, dest);
    if (dest[0] != KT_OBJ_NULL) {
        return kt_call_method_n_kw(0, 0, dest);
    }
    kt_buffer_info_t info;
    // Unlike the raising variant in decode(), this one reports failure by its result, which lets
    // plain iterables go on to the next step.
    if (kt_get_buffer(source, &info, KT_BUFFER_READ)) {
        return kt_obj_new_bytes((const uint8_t *)info.buf, info.len);
    }
    return bytes_from_iterable(source);
}

// ---- encode, decode ----

namespace {

// The encoding of encode and decode, by position or keyword; the error handling is accepted and
// not used (a text that does not fit always raises).
kt_obj_t encoding_arg(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    // KT_OBJ_NULL as the default marks an argument that was not given, and the return below then
    // picks UTF-8.
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_encoding, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_errors, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[KT_ARRAY_SIZE(allowed)];
    // args[0] is the object itself, so parsing starts one further on; n_args must be at least 1.
    kt_arg_parse_all(n_args - 1, args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    return vals[0].u_obj != KT_OBJ_NULL ? vals[0].u_obj : kt_obj_new_qstr(KT_QSTR_utf_hyphen_8);
}

// "é".encode() gives the two bytes C3 A9, while "é".encode("ascii") raises UnicodeEncodeError.
kt_obj_t str_encode(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return encode(args[0], encoding_arg(n_args, args, kw_args));
}

kt_obj_t bytes_decode(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    return decode(args[0], encoding_arg(n_args, args, kw_args));
}

} // namespace

// The 1 is the least number of positional arguments, the object itself, which encoding_arg counts
// on when it subtracts one.
KT_DEFINE_CONST_FUN_OBJ_KW(kt_str_encode_obj, 1, str_encode);
KT_DEFINE_CONST_FUN_OBJ_KW(kt_bytes_decode_obj, 1, bytes_decode);
