// The msgpack module: pack(obj, stream, default=None) and unpack(stream, ext_hook=None,
// use_list=True) over the stream protocol (or any object with write or read methods), with
// ExtType for the extension types. Floats are
// written as 32-bit floats (the board's own precision); 64-bit floats are read.

#include "py/argcheck.h"
#include "py/binary.h"
#include "py/objarray.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stackctrl.h"
#include "py/stream_methods.h"

// Serialises objects to MessagePack and reads them back, one object per call. Packing recurses
// through pack_obj, which picks the encoding from the object's type and sends header and payload
// to write_out as it goes, so an exception partway leaves the earlier bytes written. Unpacking
// recurses through read_obj, which reads one type byte and then just the bytes it calls for,
// through read_in. Both directions put multi-byte values most significant byte first. ExtType
// pairs a signed code with a bytes payload, and unpacking builds it through the same constructor
// that scripts call.
extern const kt_obj_module_t msgpack_module;
extern const kt_obj_type_t kt_type_msgpack_ExtType;

namespace {

// ---- ExtType ----

struct ext_type_t {
    kt_obj_base_t base;
    // A small int in -128..127; the equality test and pack_obj rely on both facts.
    kt_obj_t code;
    // A bytes object, checked at construction, so pack_obj reads it without testing again.
    kt_obj_t data;
};

kt_obj_t ext_type_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_code, KT_ARG_INT | KT_ARG_REQUIRED, {.u_int = 0}},
        {KT_QSTR_data, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // The code travels as one signed byte, so 128 is refused here; cut to a byte it would come
    // back as -128.
    kt_arg_validate_int_range(vals[0].u_int, -128, 127, KT_QSTR_code);
    kt_arg_validate_type(vals[1].u_obj, &kt_type_bytes, KT_QSTR_data);
    ext_type_t *self = kt_obj_malloc(ext_type_t, type);
    self->code = kt_obj_new_small_int(vals[0].u_int);
    self->data = vals[1].u_obj;
    return KT_OBJ_FROM_PTR(self);
}

void ext_type_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    ext_type_t *self = (ext_type_t *)KT_OBJ_TO_PTR(self_in);
    kt_printf(print, "ExtType(code=%d, data=", (int)kt_obj_small_int_value(self->code));
    kt_obj_print_helper(print, self->data, PRINT_REPR);
    kt_print_str(print, ")");
}

void ext_type_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    // A non-null dest[0] means the request is not a load. It is left untouched, so neither field
    // changes after construction.
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    ext_type_t *self = (ext_type_t *)KT_OBJ_TO_PTR(self_in);
    if (attr == KT_QSTR_code) {
        dest[0] = self->code;
    } else if (attr == KT_QSTR_data) {
        dest[0] = self->data;
    } else {
        dest[1] = KT_OBJ_SENTINEL;
    }
}

kt_obj_t ext_type_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // Null means not handled: operators other than equality, and equality with an object of
    // another type, are left to the caller.
    if (op != KT_BINARY_OP_EQUAL || !kt_obj_is_exact_type(rhs, &kt_type_msgpack_ExtType)) {
        return KT_OBJ_NULL;
    }
    ext_type_t *a = (ext_type_t *)KT_OBJ_TO_PTR(lhs), *b = (ext_type_t *)KT_OBJ_TO_PTR(rhs);
    // Codes are small ints, whose value sits in the object word, so comparing words compares
    // values. The payloads are separate objects and need a comparison by content.
    return kt_obj_new_bool(a->code == b->code && kt_obj_equal(a->data, b->data));
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_msgpack_ExtType, KT_QSTR_ExtType, KT_TYPE_FLAG_NONE, make_new, ext_type_make_new,
                         print, ext_type_print, binary_op, ext_type_binary_op, attr, ext_type_attr);

namespace {

// ---- Packing ----

constexpr int kErrorIo = 5; // the board's EIO: the stream took fewer bytes than given

// Streams of the protocol are written directly; any other object through its write method.
void write_out(kt_obj_t stream, const void *buf, size_t len) {
    // Objects outside the stream protocol get the data as a new bytes object. The method and its
    // self fill the first two places of dest, the argument the third.
    if (kt_get_stream(stream) == nullptr) {
        kt_obj_t dest[3];
        kt_load_method(stream, KT_QSTR_write, dest);
        dest[2] = kt_obj_new_bytes((const uint8_t *)buf, len);
        kt_call_method_n_kw(1, 0, dest);
        return;
    }
    int err;
    kt_uint_t n = kt_stream_rw(stream, (void *)buf, (kt_uint_t)len, &err, KT_STREAM_RW_WRITE);
    if (err != 0) {
        kt_raise_OSError(err);
    }
    // A short count without an error still raises, because a message with bytes missing could not
    // be decoded.
    if (n != len) {
        kt_raise_OSError(kErrorIo);
    }
}

// A type byte followed by n bytes of value, most significant first.
void write_head(kt_obj_t stream, uint8_t type, uint64_t value, size_t n) {
    // One type byte and up to eight value bytes, so n must not exceed 8. Type 0xcd, value 0x1234
    // and n 2 shift by 8 and then 0, giving cd 12 34; n 0 sends the type byte alone.
    uint8_t buf[9];
    buf[0] = type;
    for (size_t i = 0; i < n; ++i) {
        buf[1 + i] = (uint8_t)(value >> (8 * (n - 1 - i)));
    }
    write_out(stream, buf, n + 1);
}

// The header of a str, bin, array or map of len items: the fix form when small, else 8-, 16-
// or 32-bit lengths. fix_limit 0 means the kind has no fix form; base8 0 that it has no 8-bit.
void write_length(kt_obj_t stream, size_t len, uint8_t fix, size_t fix_limit, uint8_t base8, uint8_t base16) {
    // The low bits of fix are clear, so the OR stores the length in them: a str of 5 bytes gives
    // 0xa0 | 5 = a5. A list of 16 is past its limit and has no 8-bit form, so it becomes dc 00 10.
    if (len < fix_limit) {
        write_head(stream, (uint8_t)(fix | len), 0, 0);
    } else if (base8 != 0 && len < 0x100) {
        write_head(stream, base8, len, 1);
    } else if (len < 0x10000) {
        write_head(stream, base16, len, 2);
    } else {
        // Each base16 passed in is followed directly by its 32-bit code, as 0xda is by 0xdb. A new
        // kind must keep that spacing.
        write_head(stream, (uint8_t)(base16 + 1), len, 4);
    }
}

void pack_int(kt_obj_t stream, kt_obj_t value) {
    if (kt_obj_is_small_int(value)) {
        int64_t v = kt_obj_small_int_value(value);
        // The narrowest form wins: 127 is its own byte, 200 takes cc c8 and 300 takes cd 01 2c.
        if (v >= 0) {
            if (v < 0x80) write_head(stream, (uint8_t)v, 0, 0);
            else if (v < 0x100) write_head(stream, 0xcc, (uint64_t)v, 1);
            else if (v < 0x10000) write_head(stream, 0xcd, (uint64_t)v, 2);
            else write_head(stream, 0xce, (uint64_t)v, 4);
        } else {
            // Values down to -32 are their own two's complement byte, e0 to ff. -33 would be df,
            // which is a type code, so it takes d0 df.
            if (v >= -32) write_head(stream, (uint8_t)v, 0, 0);
            else if (v >= -0x80) write_head(stream, 0xd0, (uint64_t)v, 1);
            else if (v >= -0x8000) write_head(stream, 0xd1, (uint64_t)v, 2);
            else write_head(stream, 0xd2, (uint64_t)v, 4);
        }
        return;
    }
    // A big integer: as 64 bits (OverflowError beyond them), then the shortest form.
    uint8_t buf[8];
    // The sign picks the format: 2**63 fits 'Q' but not 'q', and a negative value fits only 'q'.
    bool negative = kt_obj_int_sign(value) < 0;
    kt_binary_pack(negative ? 'q' : 'Q', buf, value, true);
    uint64_t v = 0;
    // The bytes were packed most significant first, so shifting them in restores the value; for a
    // negative number v holds its two's complement bits.
    for (uint8_t b : buf) {
        v = v << 8 | b;
    }
    if (negative) {
        int64_t s = (int64_t)v;
        write_head(stream, s >= INT32_MIN ? 0xd2 : 0xd3, v, s >= INT32_MIN ? 4 : 8);
    } else {
        // 3000000000 is within UINT32_MAX and gives ce b2 d0 5e 00; 5000000000 needs the eight
        // bytes of cf.
        write_head(stream, v <= UINT32_MAX ? 0xce : 0xcf, v, v <= UINT32_MAX ? 4 : 8);
    }
}

// The first matching test decides. Lists, tuples, bytes and ExtType are matched by exact type, so
// an instance of a subclass goes on to default_fun or, without one, to the TypeError.
void pack_obj(kt_obj_t stream, kt_obj_t obj, kt_obj_t default_fun) {
    // Containers recurse for each element, so deep nesting, or a list that contains itself, must
    // be stopped before the C stack runs out.
    kt_cstack_check();
    if (obj == kt_const_none) {
        write_head(stream, 0xc0, 0, 0);
    } else if (obj == kt_const_false || obj == kt_const_true) {
        write_head(stream, obj == kt_const_true ? 0xc3 : 0xc2, 0, 0);
    } else if (kt_obj_is_small_int(obj) || kt_obj_is_exact_type(obj, &kt_type_int)) {
        pack_int(stream, obj);
    } else if (kt_obj_is_float(obj)) {
        uint8_t buf[4];
        kt_binary_pack('f', buf, obj, true);
        write_head(stream, 0xca, 0, 0);
        write_out(stream, buf, 4);
    } else if (kt_obj_is_str(obj)) {
        size_t len;
        const char *data = kt_obj_str_get_data(obj, &len);
        write_length(stream, len, 0xa0, 32, 0xd9, 0xda);
        write_out(stream, data, len);
    } else if (kt_obj_is_exact_type(obj, &kt_type_bytes) || kt_obj_is_exact_type(obj, &kt_type_bytearray)) {
        kt_buffer_info_t info;
        kt_get_buffer_raise(obj, &info, KT_BUFFER_READ);
        write_length(stream, info.len, 0, 0, 0xc4, 0xc5);
        write_out(stream, info.buf, info.len);
    } else if (kt_obj_is_exact_type(obj, &kt_type_list) || kt_obj_is_exact_type(obj, &kt_type_tuple)) {
        size_t len;
        kt_obj_t *items;
        kt_obj_get_array(obj, &len, &items);
        write_length(stream, len, 0x90, 16, 0, 0xdc);
        for (size_t i = 0; i < len; ++i) {
            kt_obj_get_array(obj, &len, &items); // a default hook may have changed the list
            if (i >= len) {
                kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("list changed size during packing"));
            }
            pack_obj(stream, items[i], default_fun);
        }
    } else if (kt_obj_is_dict_or_ordereddict(obj)) {
        kt_obj_dict_t *dict = (kt_obj_dict_t *)KT_OBJ_TO_PTR(obj);
        size_t len = kt_obj_dict_len(obj);
        write_length(stream, len, 0x80, 16, 0, 0xde);
        size_t cur = 0, written = 0;
        kt_map_elem_t *e;
        while ((e = kt_dict_iter_next(dict, &cur)) != nullptr) {
            // Copied out of the table first, since packing the key may call the default hook,
            // which may alter the dict and the entry e points to.
            kt_obj_t key = e->key, value = e->value;
            // The header has already promised len pairs. This stops a dict that grew before the
            // extra pair is written; the test after the loop catches one that shrank.
            if (++written > len) {
                kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("dict changed size during packing"));
            }
            pack_obj(stream, key, default_fun);
            pack_obj(stream, value, default_fun);
        }
        if (written != len) {
            kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("dict changed size during packing"));
        }
    } else if (kt_obj_is_exact_type(obj, &kt_type_msgpack_ExtType)) {
        ext_type_t *ext = (ext_type_t *)KT_OBJ_TO_PTR(obj);
        size_t len;
        const char *data = kt_obj_str_get_data(ext->data, &len);
        uint8_t code = (uint8_t)kt_obj_small_int_value(ext->code);
        static constexpr uint8_t fixext[17] = {0, 0xd4, 0xd5, 0, 0xd6, 0, 0, 0, 0xd7, 0, 0, 0, 0, 0, 0, 0, 0xd8};
        // fixext is indexed by payload length. Four bytes give d6 and the code, with no length;
        // three bytes meet a zero entry and give c7 03 and the code. The length test comes first
        // to keep the index inside the table.
        if (len <= 16 && fixext[len] != 0) {
            write_head(stream, fixext[len], code, 1);
        } else {
            write_length(stream, len, 0, 0, 0xc7, 0xc8);
            write_out(stream, &code, 1);
        }
        write_out(stream, data, len);
    } else if (default_fun != kt_const_none) {
        // The hook's result goes through the whole dispatch with the same hook, so it may be a
        // container or another object that needs converting.
        pack_obj(stream, kt_call_function_1(default_fun, obj), default_fun);
    } else {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("can't serialize '%q' object"), (qstr)kt_obj_get_type_qstr(obj));
    }
}

kt_obj_t msgpack_pack(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_obj, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stream, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_default, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    // pack takes obj before stream and pack_obj the reverse, hence the swapped indices.
    pack_obj(vals[1].u_obj, vals[0].u_obj, vals[2].u_obj);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_KW(msgpack_pack_obj, 2, msgpack_pack);

// ---- Unpacking ----

struct unpacker_t {
    kt_obj_t stream;
    // Called as ext_hook(code, data); None means an ExtType is built instead.
    kt_obj_t ext_hook;
    // Holds at every depth, as the same struct is passed down the recursion.
    bool use_list;
};

// Fills buf with exactly len bytes or raises, so callers need no check for a partial value.
void read_in(const unpacker_t *u, void *buf, size_t len) {
    if (kt_get_stream(u->stream) == nullptr) {
        kt_obj_t dest[3];
        kt_load_method(u->stream, KT_QSTR_read, dest);
        dest[2] = kt_obj_new_small_int((kt_int_t)len);
        kt_buffer_info_t info;
        kt_get_buffer_raise(kt_call_method_n_kw(1, 0, dest), &info, KT_BUFFER_READ);
        if (info.len != len) {
            kt_raise_msg(&kt_type_EOFError, KT_ERROR_TEXT("unexpected end of msgpack data"));
        }
        std::memcpy(buf, info.buf, len);
        return;
    }
    int err;
    kt_uint_t n = kt_stream_rw(u->stream, buf, (kt_uint_t)len, &err, KT_STREAM_RW_READ);
    if (err != 0) {
        kt_raise_OSError(err);
    }
    if (n != len) {
        kt_raise_msg(&kt_type_EOFError, KT_ERROR_TEXT("unexpected end of msgpack data"));
    }
}

uint64_t read_uint(const unpacker_t *u, size_t n) {
    uint8_t buf[8];
    read_in(u, buf, n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        // 01 2c becomes 1 << 8 | 0x2c, which is 300.
        v = v << 8 | buf[i];
    }
    return v;
}

// code and n must agree, as they do in the cases of read_obj: n bytes are read, but how many are
// decoded depends on code.
kt_obj_t read_number(const unpacker_t *u, int code, size_t n) {
    uint8_t buf[8];
    read_in(u, buf, n);
    return kt_binary_unpack(code, buf, true);
}

// Bytes read in pieces, so a length the stream cannot back is never allocated up front.
kt_obj_t read_blob(const unpacker_t *u, size_t len, bool is_str) {
    vstr_t vstr;
    vstr_init(&vstr, len < 256 ? len + 1 : 256);
    while (vstr.len < len) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes. Length zero skips the loop and
        // gives an empty result.
        size_t chunk = len - vstr.len < 4096 ? len - vstr.len : 4096;
        read_in(u, vstr_add_len(&vstr, chunk), chunk);
    }
    return is_str ? kt_obj_new_str_from_vstr(&vstr) : kt_obj_new_bytes_from_vstr(&vstr);
}

kt_obj_t read_obj(const unpacker_t *u);

kt_obj_t read_array(const unpacker_t *u, size_t len) {
    // Grown by appending, not sized from len, so a large count with few elements behind it fails
    // at the end of input without reserving memory first.
    kt_obj_t list = kt_obj_new_list(0, nullptr);
    for (size_t i = 0; i < len; ++i) {
        kt_obj_list_append(list, read_obj(u));
    }
    // Dict keys must be hashable, so data with arrays as map keys needs the tuple form.
    if (u->use_list) {
        return list;
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    return kt_obj_new_tuple(n, items);
}

kt_obj_t read_map(const unpacker_t *u, size_t len) {
    kt_obj_t dict = kt_obj_new_dict(0);
    for (size_t i = 0; i < len; ++i) {
        // Read in a statement of its own because C++ leaves the evaluation order of function
        // arguments open, and the key comes first in the stream. A repeated key replaces the
        // earlier value.
        kt_obj_t key = read_obj(u);
        kt_obj_dict_store(dict, key, read_obj(u));
    }
    return dict;
}

// len counts the payload only; the code byte lies between the header and the payload.
kt_obj_t read_ext(const unpacker_t *u, size_t len) {
    uint8_t code;
    read_in(u, &code, 1);
    kt_obj_t args[2] = {kt_obj_new_small_int((int8_t)code), read_blob(u, len, false)};
    if (u->ext_hook != kt_const_none) {
        return kt_call_function_n_kw(u->ext_hook, 2, 0, args);
    }
    return ext_type_make_new(&kt_type_msgpack_ExtType, 2, 0, args);
}

kt_obj_t read_obj(const unpacker_t *u) {
    kt_cstack_check();
    uint8_t b;
    read_in(u, &b, 1);
    // These two ranges are the integers themselves; e0 read as signed is -32.
    if (b < 0x80) return kt_obj_new_small_int(b);
    if (b >= 0xe0) return kt_obj_new_small_int((int8_t)b);
    // The low bits carry the count: 83 is a map of 3 pairs, a5 a string of 5 bytes. After these
    // tests only c0 to df are left for the switch.
    if ((b & 0xf0) == 0x80) return read_map(u, b & 15);
    if ((b & 0xf0) == 0x90) return read_array(u, b & 15);
    if ((b & 0xe0) == 0xa0) return read_blob(u, b & 31, true);
    switch (b) {
        case 0xc0: return kt_const_none;
        case 0xc2: return kt_const_false;
        case 0xc3: return kt_const_true;
        case 0xc4: return read_blob(u, read_uint(u, 1), false);
        case 0xc5: return read_blob(u, read_uint(u, 2), false);
        case 0xc6: return read_blob(u, read_uint(u, 4), false);
        case 0xc7: return read_ext(u, read_uint(u, 1));
        case 0xc8: return read_ext(u, read_uint(u, 2));
        case 0xc9: return read_ext(u, read_uint(u, 4));
        case 0xca: return read_number(u, 'f', 4);
        case 0xcb: return read_number(u, 'd', 8);
        case 0xcc: return read_number(u, 'B', 1);
        case 0xcd: return read_number(u, 'H', 2);
        case 0xce: return read_number(u, 'I', 4);
        case 0xcf: return read_number(u, 'Q', 8);
        case 0xd0: return read_number(u, 'b', 1);
        case 0xd1: return read_number(u, 'h', 2);
        case 0xd2: return read_number(u, 'i', 4);
        case 0xd3: return read_number(u, 'q', 8);
        case 0xd4: return read_ext(u, 1);
        case 0xd5: return read_ext(u, 2);
        case 0xd6: return read_ext(u, 4);
        case 0xd7: return read_ext(u, 8);
        case 0xd8: return read_ext(u, 16);
        case 0xd9: return read_blob(u, read_uint(u, 1), true);
        case 0xda: return read_blob(u, read_uint(u, 2), true);
        case 0xdb: return read_blob(u, read_uint(u, 4), true);
        case 0xdc: return read_array(u, read_uint(u, 2));
        case 0xdd: return read_array(u, read_uint(u, 4));
        case 0xde: return read_map(u, read_uint(u, 2));
        case 0xdf: return read_map(u, read_uint(u, 4));
        default: break;
    }
    // Of the bytes that reach the switch, only c1 has no case.
    kt_raise_ValueError_varg(KT_ERROR_TEXT("invalid msgpack type byte 0x%02x"), (unsigned)b);
}

// Stops right after one complete object, so further calls on the same stream read the objects that
// follow it.
kt_obj_t msgpack_unpack(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_stream, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_ext_hook, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
        {KT_QSTR_use_list, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = true}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    unpacker_t u = {vals[0].u_obj, vals[1].u_obj, vals[2].u_bool};
    return read_obj(&u);
}
KT_DEFINE_CONST_FUN_OBJ_KW(msgpack_unpack_obj, 1, msgpack_unpack);

KT_CONSTINIT const kt_rom_map_elem_t msgpack_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_msgpack)},
    {KT_ROM_QSTR(KT_QSTR_pack), KT_ROM_PTR(&msgpack_pack_obj)},
    {KT_ROM_QSTR(KT_QSTR_unpack), KT_ROM_PTR(&msgpack_unpack_obj)},
    {KT_ROM_QSTR(KT_QSTR_ExtType), KT_ROM_PTR(&kt_type_msgpack_ExtType)},
};
KT_DEFINE_CONST_DICT(msgpack_module_globals, msgpack_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(msgpack_module, msgpack_module_globals);
KT_REGISTER_MODULE(KT_QSTR_msgpack, msgpack_module);
