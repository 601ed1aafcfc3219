// The struct module and its Struct class. Numbers go through the element packing the typed
// arrays use; '@' (the default) is the board's native layout: little-endian, 'l' 4 bytes,
// every item aligned to its size.

#include "extmod/module_exception.h"
#include "py/argcheck.h"
#include "py/binary.h"
#include "py/nlr.h"
#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/runtime.h"

// Converts between Python values and packed bytes as directed by a format string. Packing and
// unpacking walk the format more than once: calc_size first validates and measures it, then
// pack_at or unpack_at repeats the walk with the same format_begin, format_next and align steps,
// so both arrive at the same offsets. Those two do no bounds checks of their own, so each entry
// point has to compare the buffer with calc_size, or allocate that many bytes, before calling
// them. The Struct methods swap the object for its stored format and then share the code of the
// module functions.
extern const kt_obj_module_t struct_module;

// Derives straight from Exception, so a handler for ValueError does not catch it.
KT_DEFINE_MODULE_EXCEPTION(kt_type_struct_error, KT_QSTR_error, kt_type_Exception);
// Declared ahead of its definition because struct_self needs the type's address, while the
// definition needs the method table built further down.
extern const kt_obj_type_t kt_type_struct_Struct;

namespace {

// A cursor over the format text. It borrows the characters of the string object, so that object
// must outlive the walk. native and big_endian are never both set, as '@' and a missing prefix
// both mean little-endian.
struct format_t {
    const char *p;
    const char *end;
    bool big_endian;
    bool native; // '@': native sizes and alignment
};

// One parsed item: "3h" gives code 'h', count 3, size 2, and "10s" gives code 's', count 10, size
// 1. A missing number means a count of 1. An explicit 0 is allowed: "0i" stands for no value at
// all, but "0s" still stands for one empty bytes value.
struct item_t {
    char code;
    size_t count; // repeat count, or the byte length for 's' and 'p'
    size_t size;  // of one element
};

// The initial values cover both an empty format and one without a prefix. The prefix is looked for
// only at the first character, and after the call p stands on the first item or on end.
format_t format_begin(kt_obj_t fmt_in) {
    size_t len;
    const char *p = kt_obj_str_get_data(fmt_in, &len);
    format_t f = {p, p + len, false, true};
    if (p < f.end) {
        switch (*p) {
            case '@': ++f.p; break;
            case '=': case '<': f.native = false; ++f.p; break;
            case '>': case '!': f.native = false; f.big_endian = true; ++f.p; break;
        }
    }
    return f;
}

KT_NORETURN void bad_format() { kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("bad char in struct format")); }

// Pad, char, bytes and bool codes are sized here, as they get their own handling in the pack and
// unpack switches. The remaining sizes come from the typed-array code and do not depend on native,
// so for those codes a prefix changes alignment and byte order but not width.
size_t element_size(char code, bool native) {
    switch (code) {
        case 'x': case 'c': case 's': case 'p': case '?': return 1;
        // These three exist only in native mode: "n" is 4 bytes, while "<n" raises struct.error.
        case 'n': case 'N': case 'P': if (!native) bad_format(); return 4;
        default: break;
    }
    size_t size = kt_binary_get_size(code);
    // A size of 0 marks a code the typed arrays do not know. The bytearray typecode is refused
    // separately, since it is an internal array code and not a struct format.
    if (size == 0 || code == KT_BYTEARRAY_TYPECODE) {
        bad_format();
    }
    return size;
}

// The next item, or false at the end of the format.
bool format_next(format_t *f, item_t *item) {
    // Blanks are skipped between items only. Once a count has been read, the very next character
    // is taken as the code, so a blank may not separate the two.
    while (f->p < f->end && (*f->p == ' ' || *f->p == '\t' || *f->p == '\n' || *f->p == '\r')) {
        ++f->p;
    }
    if (f->p >= f->end) {
        return false;
    }
    size_t count = 1;
    if (*f->p >= '0' && *f->p <= '9') {
        count = 0;
        while (f->p < f->end && *f->p >= '0' && *f->p <= '9') {
            // Tested before the multiplication so that count cannot wrap in 32 bits: the largest
            // count that passes is 214748364, which becomes at most 2147483649. calc_size then
            // applies the exact limit to the byte total.
            if (count > 0x7fffffff / 10) {
                kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("total struct size too long"));
            }
            count = count * 10 + (size_t)(*f->p++ - '0');
        }
        // A format that ends in digits, such as "i3", has to stop here, because the read of the
        // code below would go past the end.
        if (f->p >= f->end) {
            kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("repeat count given without format specifier"));
        }
    }
    item->code = *f->p++;
    item->count = count;
    item->size = element_size(item->code, f->native);
    return true;
}

// Native items start at a multiple of their size.
size_t align(const format_t *f, const item_t *item, size_t offset) {
    // Rounds offset up to the next multiple of the item size. For "bi" the int follows one byte,
    // so (1 + 4 - 1) / 4 * 4 = 4 and the total is 8; for "<bi" the offset stays 1 and the total is
    // 5. Single-byte items never need padding. Nothing is added after the last item, so "ib" takes
    // 5 bytes.
    if (!f->native || item->code == 's' || item->code == 'p' || item->code == 'c' || item->code == 'x' ||
        item->code == '?' || item->count == 0) {
        return offset;
    }
    return (offset + item->size - 1) / item->size * item->size;
}

bool is_bytes_code(char code) { return code == 's' || code == 'p'; }

// Bytes and number of values of a format.
size_t calc_size(kt_obj_t fmt_in, size_t *n_values) {
    // For "<H3sx2B" the bytes are 2 + 3 + 1 + 2 = 8 and the values 1 + 1 + 0 + 2 = 4: a bytes item
    // is one value whatever its length, and pad bytes take room but no value.
    format_t f = format_begin(fmt_in);
    item_t item;
    size_t size = 0, values = 0;
    while (format_next(&f, &item)) {
        size = align(&f, &item, size);
        size_t bytes = is_bytes_code(item.code) ? item.count : m_size_mul(item.count, item.size);
        // Checked at every item, so the running total stays within a signed 32-bit int and the
        // later offset arithmetic starts from a bounded size.
        if (m_size_add(size, bytes) > 0x7fffffff) {
            kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("total struct size too long"));
        }
        size += bytes;
        if (item.code != 'x') {
            values += is_bytes_code(item.code) ? 1 : item.count;
        }
    }
    // Callers that want only the size pass null.
    if (n_values != nullptr) {
        *n_values = values;
    }
    return size;
}

kt_obj_t unpack_bytes(char code, const uint8_t *p, size_t n) {
    // The first byte of a 'p' field is the stored length. It is clamped to the field, as it comes
    // from the data: in a "5p" field a length of 3 yields 3 bytes, and a length of 9 yields only
    // the 4 that exist. A field of zero bytes has no length byte, so it takes the path below and p
    // is not read.
    if (code == 'p' && n > 0) {
        size_t len = p[0] < n ? p[0] : n - 1;
        return kt_obj_new_bytes(p + 1, len);
    }
    // An 's' field comes back at full width, including any zero bytes that filled it up when it
    // was packed.
    return kt_obj_new_bytes(p, n);
}

kt_obj_t unpack_element(char code, const uint8_t *p, bool big_endian) {
    switch (code) {
        case 'c': return kt_obj_new_bytes(p, 1);
        case '?': return kt_obj_new_bool(*p != 0);
        // The array packing is asked for 'i' and 'I' in place of the native-only codes. Both must
        // remain 4 bytes wide to agree with element_size, or the offsets would drift from the data
        // read.
        case 'n': return kt_binary_unpack('i', p, big_endian);
        case 'N': case 'P': return kt_binary_unpack('I', p, big_endian);
        default: return kt_binary_unpack(code, p, big_endian);
    }
}

// The values of the format from p (the caller has checked that the whole size is there).
kt_obj_t unpack_at(kt_obj_t fmt_in, const uint8_t *p) {
    size_t n_values;
    // Measured first because the tuple is created at its final length and its items are then
    // filled in place. The walk below must produce exactly n_values values, or it would leave
    // slots unset or write past the tuple.
    calc_size(fmt_in, &n_values);
    kt_obj_t result = kt_obj_new_tuple(n_values, nullptr);
    kt_obj_t *values = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items;
    format_t f = format_begin(fmt_in);
    item_t item;
    size_t offset = 0, v = 0;
    while (format_next(&f, &item)) {
        offset = align(&f, &item, offset);
        if (is_bytes_code(item.code)) {
            values[v++] = unpack_bytes(item.code, p + offset, item.count);
            offset += item.count;
            continue;
        }
        for (size_t i = 0; i < item.count; ++i, offset += item.size) {
            // Pad bytes still advance offset through the loop header, but they use up no slot in
            // values.
            if (item.code != 'x') {
                values[v++] = unpack_element(item.code, p + offset, f.big_endian);
            }
        }
    }
    return result;
}

// Fits value to the field by cutting or zero-filling. With b"abc", "5s" stores a, b, c, 0, 0, "2s"
// stores a, b, and "5p" stores 3, a, b, c, 0. Subclasses of bytes and bytearray are refused, since
// the type test is exact.
void pack_bytes(char code, uint8_t *p, size_t n, kt_obj_t value) {
    if (!kt_obj_is_exact_type(value, &kt_type_bytes) && !kt_obj_is_exact_type(value, &kt_type_bytearray)) {
        kt_raise_msg_varg(&kt_type_struct_error, KT_ERROR_TEXT("argument for '%c' must be a bytes object"), code);
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(value, &info, KT_BUFFER_READ);
    // A 'p' field gives up one byte to its length. The n > 0 test, repeated below, keeps n - 1
    // from wrapping and keeps p[0] from being written for a "0p" field.
    size_t room = code == 'p' && n > 0 ? n - 1 : n;
    size_t len = info.len < room ? info.len : room;
    uint8_t *dst = code == 'p' && n > 0 ? p + 1 : p;
    std::memcpy(dst, info.buf, len);
    std::memset(dst + len, 0, room - len);
    if (code == 'p' && n > 0) {
        // The length byte saturates. A "300p" field can store 299 data bytes, yet it records 255,
        // so unpacking returns only the first 255.
        p[0] = (uint8_t)(len < 255 ? len : 255);
    }
}

// The packing routines raise TypeError and OverflowError; struct users expect struct.error.
void pack_number(char code, uint8_t *p, kt_obj_t value, bool big_endian) {
    // kt_binary_pack runs under an exception handler. The success path must call nlr_pop before it
    // returns, or the handler would still refer to this finished stack frame.
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        kt_binary_pack(code, p, value, big_endian);
        nlr_pop();
        return;
    }
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    if (kt_obj_exception_match(exc, &kt_type_OverflowError)) {
        kt_raise_msg_varg(&kt_type_struct_error, KT_ERROR_TEXT("argument out of range for '%c' format"), code);
    }
    if (kt_obj_exception_match(exc, &kt_type_TypeError)) {
        kt_raise_msg(&kt_type_struct_error, kt_binary_is_float(code)
                                                ? KT_ERROR_TEXT("required argument is not a float")
                                                : KT_ERROR_TEXT("required argument is not an integer"));
    }
    // Other exceptions, such as one raised by the value's own conversion code, go on to the caller
    // unchanged.
    nlr_jump(nlr.ret_val);
}

// A finite number beyond the half-precision range would be stored as infinity; CPython
// refuses it, and so do we.
void check_half_range(kt_obj_t value) {
    kt_float_t f;
    // NaN fails f == f and infinity fails f - f == 0, so both pass on to be packed. 65520 lies
    // midway between 65504, the largest half-precision number, and 65536, and is where rounding to
    // nearest first gives infinity. A value that is not a number is left for pack_number to
    // report.
    if (kt_obj_get_float_maybe(value, &f) && f == f && f - f == 0 && (f >= 65520.0f || f <= -65520.0f)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("float too large to pack with e format"));
    }
}

void pack_element(char code, uint8_t *p, kt_obj_t value, bool big_endian) {
    switch (code) {
        // The range check stands outside pack_number on purpose of its result: its OverflowError
        // reaches the caller as it is and is not turned into struct.error.
        case 'e': check_half_range(value); pack_number(code, p, value, big_endian); return;
        case 'c': {
            kt_buffer_info_t info;
            if (!kt_obj_is_exact_type(value, &kt_type_bytes) && !kt_obj_is_exact_type(value, &kt_type_bytearray)) {
                // A length of 0 sends a wrong type into the same error as a wrong length, and
                // info.buf is then never read.
                info.len = 0;
            } else {
                kt_get_buffer_raise(value, &info, KT_BUFFER_READ);
            }
            if (info.len != 1) {
                kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("char format requires a bytes object of length 1"));
            }
            *p = *(const uint8_t *)info.buf;
            return;
        }
        // Takes an object of any type by its truth value, so None packs as 0 and a non-empty list
        // as 1.
        case '?': *p = kt_obj_is_true(value) ? 1 : 0; return;
        case 'n': pack_number('i', p, value, big_endian); return;
        case 'N': case 'P': pack_number('I', p, value, big_endian); return;
        default: pack_number(code, p, value, big_endian); return;
    }
}

// Writes the n values by the format at p (which has the format's whole size, zeroed).
void pack_at(kt_obj_t fmt_in, uint8_t *p, size_t n, const kt_obj_t *values) {
    size_t n_values;
    calc_size(fmt_in, &n_values);
    // The count is compared before anything is written, which also guarantees that values[v++]
    // below stays inside the n values passed in.
    if (n != n_values) {
        kt_raise_msg_varg(&kt_type_struct_error, KT_ERROR_TEXT("pack expected %u items for packing (got %u)"),
                          (unsigned)n_values, (unsigned)n);
    }
    format_t f = format_begin(fmt_in);
    item_t item;
    size_t offset = 0, v = 0;
    while (format_next(&f, &item)) {
        offset = align(&f, &item, offset);
        if (is_bytes_code(item.code)) {
            pack_bytes(item.code, p + offset, item.count, values[v++]);
            offset += item.count;
            continue;
        }
        for (size_t i = 0; i < item.count; ++i, offset += item.size) {
            if (item.code != 'x') {
                pack_element(item.code, p + offset, values[v++], f.big_endian);
            }
        }
    }
}

kt_obj_t struct_calcsize(kt_obj_t fmt_in) { return kt_obj_new_int_from_uint((kt_uint_t)calc_size(fmt_in, nullptr)); }
KT_DEFINE_CONST_FUN_OBJ_1(struct_calcsize_obj, struct_calcsize);

kt_obj_t struct_pack(size_t n_args, const kt_obj_t *args) {
    size_t size = calc_size(args[0], nullptr);
    // The zero fill is what gives pad and alignment bytes their value, since pack_at skips over
    // them. The new bytes object is written in place, before it is handed to the caller.
    kt_obj_t result = kt_obj_new_bytes_of_zeros(size);
    uint8_t *p = (uint8_t *)((kt_obj_str_t *)KT_OBJ_TO_PTR(result))->data;
    pack_at(args[0], p, n_args - 1, args + 1);
    return result;
}
KT_DEFINE_CONST_FUN_OBJ_VAR(struct_pack_obj, 1, struct_pack);

// A buffer offset as CPython reads it: negative counts from the end.
size_t buffer_offset(kt_obj_t offset_in, size_t buf_len, const compressed_string *too_small_msg) {
    // With a 10-byte buffer, -4 becomes 6 and -11 raises. An offset past the end is returned as it
    // is, so callers have to compare the result with the buffer length themselves.
    kt_int_t offset = kt_obj_get_int(offset_in);
    if (offset < 0) {
        if ((size_t)-offset > buf_len) {
            kt_raise_msg_varg(&kt_type_struct_error, too_small_msg, (int)offset, (unsigned)buf_len);
        }
        offset += (kt_int_t)buf_len;
    }
    return (size_t)offset;
}

kt_obj_t struct_pack_into(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[1], &info, KT_BUFFER_WRITE);
    size_t offset =
        buffer_offset(args[2], info.len, KT_ERROR_TEXT("offset %d out of range for %u-byte buffer"));
    size_t size = calc_size(args[0], nullptr);
    // The offset is compared first so that the subtraction cannot wrap. With 10 bytes, offset 8
    // and size 4, the room left is 2 and the call fails.
    if (offset > info.len || info.len - offset < size) {
        kt_raise_msg_varg(&kt_type_struct_error,
                          KT_ERROR_TEXT("pack_into requires a buffer of at least %u bytes for packing %u bytes at "
                                        "offset %u (actual buffer size is %u)"),
                          (unsigned)(size + offset), (unsigned)size, (unsigned)offset, (unsigned)info.len);
    }
    // Values are packed into a scratch copy first, so a bad value leaves the buffer unchanged;
    // converting them may run Python code that resizes the buffer, so it is looked at again.
    kt_obj_t scratch = kt_obj_new_bytes_of_zeros(size);
    uint8_t *p = (uint8_t *)((kt_obj_str_t *)KT_OBJ_TO_PTR(scratch))->data;
    // The first three arguments are format, buffer and offset; the rest are the values.
    pack_at(args[0], p, n_args - 3, args + 3);
    // Fetches pointer and length again and repeats the bounds test. A negative offset is not
    // resolved a second time: it keeps the position worked out from the earlier length.
    kt_get_buffer_raise(args[1], &info, KT_BUFFER_WRITE);
    if (offset > info.len || info.len - offset < size) {
        kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("pack_into buffer changed size while packing"));
    }
    // No value is converted between the second check and this copy, so info still describes the
    // buffer.
    std::memcpy((uint8_t *)info.buf + offset, p, size);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_VAR(struct_pack_into_obj, 3, struct_pack_into);

kt_obj_t struct_unpack(kt_obj_t fmt_in, kt_obj_t buffer) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(buffer, &info, KT_BUFFER_READ);
    size_t size = calc_size(fmt_in, nullptr);
    // The length must match exactly, unlike unpack_from, which accepts a longer buffer.
    if (info.len != size) {
        kt_raise_msg_varg(&kt_type_struct_error, KT_ERROR_TEXT("unpack requires a buffer of %u bytes"), (unsigned)size);
    }
    return unpack_at(fmt_in, (const uint8_t *)info.buf);
}
KT_DEFINE_CONST_FUN_OBJ_2(struct_unpack_obj, struct_unpack);

// The format (or, for the method, the Struct) comes first and positionally.
constinit const kt_arg_t unpack_from_args[] = {
    {KT_QSTR_format, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_buffer, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    {KT_QSTR_offset, KT_ARG_OBJ, {.u_obj = KT_ROM_INT(0)}},
};

// Shared by the module function and the Struct method. vals follows the order of unpack_from_args:
// format, buffer, offset. The format slot must hold a format string by now, so the method replaces
// its Struct first.
kt_obj_t unpack_from(kt_arg_val_t *vals) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(vals[1].u_obj, &info, KT_BUFFER_READ);
    size_t offset = buffer_offset(vals[2].u_obj, info.len, KT_ERROR_TEXT("offset %d out of range for %u-byte buffer"));
    size_t size = calc_size(vals[0].u_obj, nullptr);
    if (offset > info.len || info.len - offset < size) {
        kt_raise_msg_varg(&kt_type_struct_error,
                          KT_ERROR_TEXT("unpack_from requires a buffer of at least %u bytes for unpacking %u bytes "
                                        "at offset %u (actual buffer size is %u)"),
                          (unsigned)(size + offset), (unsigned)size, (unsigned)offset, (unsigned)info.len);
    }
    return unpack_at(vals[0].u_obj, (const uint8_t *)info.buf + offset);
}

kt_obj_t struct_unpack_from(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(unpack_from_args), unpack_from_args, vals);
    return unpack_from(vals);
}
KT_DEFINE_CONST_FUN_OBJ_KW(struct_unpack_from_obj, 2, struct_unpack_from);

// ---- iter_unpack: an iterator over a buffer whose length is a multiple of the size ----

struct iter_unpack_t {
    kt_obj_base_t base;
    kt_obj_t format;
    kt_obj_t buffer; // keeps the memory alive
    // Never 0, because struct_iter_unpack refuses such formats; otherwise the iterator would not
    // advance.
    size_t size;
    // Start of the next record, moved on by size for each one returned.
    size_t offset;
};

kt_obj_t iter_unpack_iternext(kt_obj_t self_in) {
    iter_unpack_t *self = (iter_unpack_t *)KT_OBJ_TO_PTR(self_in);
    kt_buffer_info_t info;
    // The buffer is looked up at every step and no pointer is kept, since its memory may move
    // between calls.
    kt_get_buffer_raise(self->buffer, &info, KT_BUFFER_READ);
    // The buffer may have shrunk since the iterator was made.
    if (self->offset + self->size > info.len) {
        // Null ends the iteration. offset stays where it is, so a later call tests the buffer's
        // length again.
        return KT_OBJ_NULL;
    }
    kt_obj_t values = unpack_at(self->format, (const uint8_t *)info.buf + self->offset);
    // Advanced only after unpacking has succeeded, so a step that raises does not skip its record.
    self->offset += self->size;
    return values;
}

}  // namespace
KT_DEFINE_CONST_OBJ_TYPE(kt_type_struct_iter_unpack, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext,
                         iter_unpack_iternext);
namespace {

kt_obj_t struct_iter_unpack(kt_obj_t fmt_in, kt_obj_t buffer) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(buffer, &info, KT_BUFFER_READ);
    size_t size = calc_size(fmt_in, nullptr);
    // Must come before the remainder below, which would divide by zero. An empty buffer passes
    // both tests and gives an iterator that ends at its first step.
    if (size == 0) {
        kt_raise_msg(&kt_type_struct_error, KT_ERROR_TEXT("cannot iteratively unpack with a struct of length 0"));
    }
    if (info.len % size != 0) {
        kt_raise_msg_varg(&kt_type_struct_error, KT_ERROR_TEXT("iterative unpacking requires a buffer of a multiple of %u bytes"),
                          (unsigned)size);
    }
    iter_unpack_t *it = kt_obj_malloc(iter_unpack_t, &kt_type_struct_iter_unpack);
    it->format = fmt_in;
    it->buffer = buffer;
    it->size = size;
    it->offset = 0;
    return KT_OBJ_FROM_PTR(it);
}
KT_DEFINE_CONST_FUN_OBJ_2(struct_iter_unpack_obj, struct_iter_unpack);

// ---- Struct: a format bound once ----

struct struct_obj_t {
    kt_obj_base_t base;
    kt_obj_t format;
    // Measured once by the constructor and served as the size attribute. The methods do not use
    // it; they measure the format again.
    size_t size;
};

struct_obj_t *struct_self(kt_obj_t o) {
    return (struct_obj_t *)KT_OBJ_TO_PTR(kt_arg_validate_type(o, &kt_type_struct_Struct, KT_QSTR_self));
}

// Takes exactly one positional argument. The format is measured before the object is allocated, so
// a bad one raises and no Struct comes into being.
kt_obj_t struct_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    size_t size = calc_size(args[0], nullptr); // checks the format now
    struct_obj_t *self = kt_obj_malloc(struct_obj_t, type);
    self->format = args[0];
    self->size = size;
    return KT_OBJ_FROM_PTR(self);
}

void struct_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    struct_obj_t *self = struct_self(self_in);
    if (attr == KT_QSTR_format) {
        dest[0] = self->format;
    } else if (attr == KT_QSTR_size) {
        dest[0] = kt_obj_new_small_int((kt_int_t)self->size);
    } else {
        // Passes the lookup on to the type's locals dict. Without it pack, unpack and the other
        // methods could not be found, because this handler is asked first.
        dest[1] = KT_OBJ_SENTINEL;
    }
}

// The method forms put the Struct's format in front of the arguments.
constexpr size_t kMaxMethodArgs = 32;

kt_obj_t call_with_format(kt_obj_t (*fun)(size_t, const kt_obj_t *), size_t n_args, const kt_obj_t *args) {
    // The limit counts self, so Struct.pack takes at most 31 values and Struct.pack_into at most
    // 29. It protects the fixed array below; the module functions have no such limit.
    if (n_args > kMaxMethodArgs) {
        kt_raise_TypeError(KT_ERROR_TEXT("too many arguments"));
    }
    kt_obj_t forwarded[kMaxMethodArgs];
    // The format takes the place of self at index 0, so n_args and the positions of the other
    // arguments suit the module function unchanged.
    forwarded[0] = struct_self(args[0])->format;
    for (size_t i = 1; i < n_args; ++i) {
        forwarded[i] = args[i];
    }
    return fun(n_args, forwarded);
}

kt_obj_t Struct_pack(size_t n_args, const kt_obj_t *args) { return call_with_format(struct_pack, n_args, args); }
KT_DEFINE_CONST_FUN_OBJ_VAR(Struct_pack_obj, 1, Struct_pack);
kt_obj_t Struct_pack_into(size_t n_args, const kt_obj_t *args) { return call_with_format(struct_pack_into, n_args, args); }
KT_DEFINE_CONST_FUN_OBJ_VAR(Struct_pack_into_obj, 3, Struct_pack_into);
// With a fixed number of arguments the format can be passed directly, without the forwarding array
// and its limit.
kt_obj_t Struct_unpack(kt_obj_t self, kt_obj_t buffer) { return struct_unpack(struct_self(self)->format, buffer); }
KT_DEFINE_CONST_FUN_OBJ_2(Struct_unpack_obj, Struct_unpack);
kt_obj_t Struct_iter_unpack(kt_obj_t self, kt_obj_t buffer) { return struct_iter_unpack(struct_self(self)->format, buffer); }
KT_DEFINE_CONST_FUN_OBJ_2(Struct_iter_unpack_obj, Struct_iter_unpack);

kt_obj_t Struct_unpack_from(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(unpack_from_args), unpack_from_args, vals);
    // The slot named format holds the Struct itself after parsing, since self is the first
    // positional argument. It is type-checked and replaced before the shared code reads it as a
    // format.
    vals[0].u_obj = struct_self(vals[0].u_obj)->format;
    return unpack_from(vals);
}
KT_DEFINE_CONST_FUN_OBJ_KW(Struct_unpack_from_obj, 2, Struct_unpack_from);

KT_CONSTINIT const kt_rom_map_elem_t struct_locals_dict_table[] = {
    {KT_ROM_QSTR(KT_QSTR_pack), KT_ROM_PTR(&Struct_pack_obj)},
    {KT_ROM_QSTR(KT_QSTR_pack_into), KT_ROM_PTR(&Struct_pack_into_obj)},
    {KT_ROM_QSTR(KT_QSTR_unpack), KT_ROM_PTR(&Struct_unpack_obj)},
    {KT_ROM_QSTR(KT_QSTR_unpack_from), KT_ROM_PTR(&Struct_unpack_from_obj)},
    {KT_ROM_QSTR(KT_QSTR_iter_unpack), KT_ROM_PTR(&Struct_iter_unpack_obj)},
};
KT_DEFINE_CONST_DICT(struct_locals_dict, struct_locals_dict_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_struct_Struct, KT_QSTR_Struct, KT_TYPE_FLAG_NONE, make_new, struct_make_new, attr,
                         struct_attr, locals_dict, &struct_locals_dict);

namespace {

KT_CONSTINIT const kt_rom_map_elem_t struct_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_struct)},
    {KT_ROM_QSTR(KT_QSTR_calcsize), KT_ROM_PTR(&struct_calcsize_obj)},
    {KT_ROM_QSTR(KT_QSTR_pack), KT_ROM_PTR(&struct_pack_obj)},
    {KT_ROM_QSTR(KT_QSTR_pack_into), KT_ROM_PTR(&struct_pack_into_obj)},
    {KT_ROM_QSTR(KT_QSTR_unpack), KT_ROM_PTR(&struct_unpack_obj)},
    {KT_ROM_QSTR(KT_QSTR_unpack_from), KT_ROM_PTR(&struct_unpack_from_obj)},
    {KT_ROM_QSTR(KT_QSTR_iter_unpack), KT_ROM_PTR(&struct_iter_unpack_obj)},
    {KT_ROM_QSTR(KT_QSTR_Struct), KT_ROM_PTR(&kt_type_struct_Struct)},
    {KT_ROM_QSTR(KT_QSTR_error), KT_ROM_PTR(&kt_type_struct_error)},
};
KT_DEFINE_CONST_DICT(struct_module_globals, struct_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(struct_module, struct_module_globals);
KT_REGISTER_MODULE(KT_QSTR_struct, struct_module);
