// The binascii module: hex with separators, base64 and CRC-32. Text arguments may be str
// (ASCII) or any bytes-like object; results are bytes.

#include "extmod/crc32.h"
#include "extmod/module_exception.h"
#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/runtime.h"
#include "py/vstr.h"

// Converts bytes to and from hex or base64 text and computes CRC-32, as native functions of a
// Python module. Encoders and the checksum read their input through the buffer protocol, while the
// decoders and the hex separator go through a helper that also takes str. Each conversion collects
// its output in a vstr sized up front, which then becomes the bytes result. Malformed text makes
// the decoders raise the module's own Error, which derives from ValueError. No state is kept
// between calls, and the table at the end binds each hex function to two Python names.
extern const kt_obj_module_t binascii_module;

KT_DEFINE_MODULE_EXCEPTION(kt_type_binascii_Error, KT_QSTR_Error, kt_type_ValueError);

namespace {

constexpr char hex_digits[] = "0123456789abcdef";
constexpr char b64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The bytes of a text or bytes-like argument.
const uint8_t *data_of(kt_obj_t arg, size_t *len) {
    if (kt_obj_is_str(arg)) {
        return (const uint8_t *)kt_obj_str_get_data(arg, len);
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(arg, &info, KT_BUFFER_READ);
    *len = info.len;
    return (const uint8_t *)info.buf;
}

kt_obj_t binascii_hexlify(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t in;
    kt_get_buffer_raise(args[0], &in, KT_BUFFER_READ);
    const uint8_t *p = (const uint8_t *)in.buf;
    char sep = 0;
    kt_int_t per_sep = 1;
    if (n_args > 1 && args[1] != kt_const_none) {
        size_t sep_len;
        const uint8_t *s = data_of(args[1], &sep_len);
        // The length is tested first, so an empty separator raises before s[0] is read. A single
        // byte above 127 is refused as well, which keeps the output ASCII.
        if (sep_len != 1 || s[0] > 127) {
            kt_raise_ValueError(KT_ERROR_TEXT("sep must be length 1."));
        }
        sep = (char)s[0];
        if (n_args > 2) {
            per_sep = kt_obj_get_int(args[2]);
        }
    }
    // Only the magnitude sets the group size; the loop reads the sign again to choose the end it
    // counts from. A per_sep of 0 gives group 0, which the loop tests before taking the remainder,
    // so nothing is divided by zero and no separator is written.
    size_t group = per_sep < 0 ? (size_t)-per_sep : (size_t)per_sep;
    vstr_t out;
    // Two digits and at most one separator for each input byte bound the output at three times the
    // input.
    vstr_init(&out, m_size_add(m_size_mul(in.len, 3), 1));
    for (size_t i = 0; i < in.len; ++i) {
        // Positive groups count from the right, negative ones from the left.
        size_t from_group_start = per_sep > 0 ? in.len - i : i;
        // With five bytes and per_sep 2, from_group_start runs 5, 4, 3, 2, 1, so separators go
        // before indexes 1 and 3: aa-bbcc-ddee. With -2 it runs 0 to 4 and they go before 2 and 4:
        // aabb-ccdd-ee. The test on i keeps a separator from leading the output.
        if (sep != 0 && group != 0 && i != 0 && from_group_start % group == 0) {
            vstr_add_byte(&out, (uint8_t)sep);
        }
        vstr_add_byte(&out, (uint8_t)hex_digits[p[i] >> 4]);
        vstr_add_byte(&out, (uint8_t)hex_digits[p[i] & 15]);
    }
    return kt_obj_new_bytes_from_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(binascii_hexlify_obj, 1, 3, binascii_hexlify);

// Both letter cases are accepted; -1 marks any other byte, so callers must test the sign before
// combining digits.
int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

kt_obj_t binascii_unhexlify(kt_obj_t arg) {
    size_t len;
    const uint8_t *p = data_of(arg, &len);
    // This has to come before the loop, which reads p[i + 1] for every even i.
    if (len % 2 != 0) {
        kt_raise_msg(&kt_type_binascii_Error, KT_ERROR_TEXT("Odd-length string"));
    }
    vstr_t out;
    vstr_init(&out, len / 2 + 1);
    for (size_t i = 0; i < len; i += 2) {
        int hi = hex_value(p[i]), lo = hex_value(p[i + 1]);
        // Nothing is skipped here, unlike in the base64 decoder: a space between digit pairs is an
        // error too.
        if (hi < 0 || lo < 0) {
            kt_raise_msg(&kt_type_binascii_Error, KT_ERROR_TEXT("Non-hexadecimal digit found"));
        }
        // The first character is the high half: "4f" gives 4 and 15, and so the byte 0x4f.
        vstr_add_byte(&out, (uint8_t)(hi << 4 | lo));
    }
    return kt_obj_new_bytes_from_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_1(binascii_unhexlify_obj, binascii_unhexlify);

int b64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Characters outside the alphabet are skipped; a run of pads that completes a group ends the
// data, as CPython's lenient decoder does.
kt_obj_t binascii_a2b_base64(kt_obj_t arg) {
    size_t len;
    const uint8_t *p = data_of(arg, &len);
    vstr_t out;
    vstr_init(&out, len / 4 * 3 + 3);
    // acc gathers the six-bit values of the current group and quad_pos counts them. pads counts
    // the '=' seen since the last data character; skipped characters do not reset it.
    uint32_t acc = 0;
    int quad_pos = 0, pads = 0;
    size_t data_chars = 0;
    for (size_t i = 0; i < len; ++i) {
        if (p[i] == '=') {
            // A '=' before the group has two characters is ignored, and the short circuit leaves
            // pads unchanged. "QQ==" needs both pads to reach 2 + 2, while "QUI=" is complete at 3
            // + 1.
            if (quad_pos >= 2 && quad_pos + ++pads >= 4) {
                if (quad_pos == 2) {
                    // Two characters hold 12 bits, of which the low 4 are dropped. For "QQ==" acc
                    // is 16 * 64 + 16 = 1040, and 1040 >> 4 is 65, the letter A.
                    vstr_add_byte(&out, (uint8_t)(acc >> 4));
                } else {
                    // Three characters hold 18 bits, of which the low 2 are dropped; "QUI=" gives
                    // the bytes 65 and 66.
                    vstr_add_byte(&out, (uint8_t)(acc >> 10));
                    vstr_add_byte(&out, (uint8_t)(acc >> 2));
                }
                // Clearing the count marks the group as finished, so the checks after the loop
                // pass. Whatever follows the padding is never looked at.
                quad_pos = 0;
                break;
            }
            continue;
        }
        int v = b64_value(p[i]);
        if (v < 0) {
            continue;
        }
        // A data character after a lone '=' resumes the group, so earlier pads must not count
        // towards its end.
        pads = 0;
        ++data_chars;
        acc = (acc << 6) | (uint32_t)v;
        if (++quad_pos == 4) {
            vstr_add_byte(&out, (uint8_t)(acc >> 16));
            vstr_add_byte(&out, (uint8_t)(acc >> 8));
            vstr_add_byte(&out, (uint8_t)acc);
            quad_pos = 0;
            acc = 0;
        }
    }
    // One leftover character carries six bits, less than a byte, so no padding could complete it.
    // This case is tested before the general one to give its own message.
    if (quad_pos == 1) {
        kt_raise_msg_varg(&kt_type_binascii_Error,
                          KT_ERROR_TEXT("Invalid base64-encoded string: number of data characters (%u) cannot be 1 "
                                        "more than a multiple of 4"),
                          (unsigned)data_chars);
    }
    // Two or three characters remain without enough pads, as in "QQ" or "QQ=".
    if (quad_pos != 0) {
        kt_raise_msg(&kt_type_binascii_Error, KT_ERROR_TEXT("Incorrect padding"));
    }
    return kt_obj_new_bytes_from_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_1(binascii_a2b_base64_obj, binascii_a2b_base64);

kt_obj_t binascii_b2a_base64(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_data, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_newline, KT_ARG_BOOL | KT_ARG_KW_ONLY, {.u_bool = true}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, pos_args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_buffer_info_t in;
    kt_get_buffer_raise(vals[0].u_obj, &in, KT_BUFFER_READ);
    const uint8_t *p = (const uint8_t *)in.buf;
    vstr_t out;
    // Four characters for each full group and for one partial group, with room left for the
    // newline.
    vstr_init(&out, m_size_add(m_size_mul(in.len / 3 + 1, 4), 2));
    size_t i = 0;
    for (; i + 3 <= in.len; i += 3) {
        // The first byte goes highest, and the loop then takes six bits at a time from the top:
        // "ABC" is 0x414243, which splits into 16, 20, 9, 3 and gives "QUJD".
        uint32_t v = (uint32_t)p[i] << 16 | p[i + 1] << 8 | p[i + 2];
        for (int k = 18; k >= 0; k -= 6) {
            vstr_add_byte(&out, (uint8_t)b64_alphabet[(v >> k) & 63]);
        }
    }
    // One or two bytes remain. The absent ones count as zero bits, and '=' replaces the characters
    // that would hold nothing else: "A" gives "QQ==" and "AB" gives "QUI=".
    if (i < in.len) {
        uint32_t v = (uint32_t)p[i] << 16 | (i + 1 < in.len ? p[i + 1] << 8 : 0);
        vstr_add_byte(&out, (uint8_t)b64_alphabet[(v >> 18) & 63]);
        vstr_add_byte(&out, (uint8_t)b64_alphabet[(v >> 12) & 63]);
        vstr_add_byte(&out, i + 1 < in.len ? (uint8_t)b64_alphabet[(v >> 6) & 63] : '=');
        vstr_add_byte(&out, '=');
    }
    if (vals[1].u_bool) {
        vstr_add_byte(&out, '\n');
    }
    return kt_obj_new_bytes_from_vstr(&out);
}
KT_DEFINE_CONST_FUN_OBJ_KW(binascii_b2a_base64_obj, 1, binascii_b2a_base64);

kt_obj_t binascii_crc32(size_t n_args, const kt_obj_t *args) {
    kt_buffer_info_t data;
    kt_get_buffer_raise(args[0], &data, KT_BUFFER_READ);
    // The optional second argument is the starting value, so the result for one chunk can be
    // passed in with the next. It is cut to 32 bits, so negative or larger integers are reduced
    // and not refused.
    uint32_t crc = n_args > 1 ? (uint32_t)kt_obj_get_int_truncated(args[1]) : 0;
    return kt_obj_new_int_from_uint(kt_crc32(crc, (const uint8_t *)data.buf, data.len));
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(binascii_crc32_obj, 1, 2, binascii_crc32);

KT_CONSTINIT const kt_rom_map_elem_t binascii_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_binascii)},
    {KT_ROM_QSTR(KT_QSTR_hexlify), KT_ROM_PTR(&binascii_hexlify_obj)},
    {KT_ROM_QSTR(KT_QSTR_b2a_hex), KT_ROM_PTR(&binascii_hexlify_obj)},
    {KT_ROM_QSTR(KT_QSTR_unhexlify), KT_ROM_PTR(&binascii_unhexlify_obj)},
    {KT_ROM_QSTR(KT_QSTR_a2b_hex), KT_ROM_PTR(&binascii_unhexlify_obj)},
    {KT_ROM_QSTR(KT_QSTR_a2b_base64), KT_ROM_PTR(&binascii_a2b_base64_obj)},
    {KT_ROM_QSTR(KT_QSTR_b2a_base64), KT_ROM_PTR(&binascii_b2a_base64_obj)},
    {KT_ROM_QSTR(KT_QSTR_crc32), KT_ROM_PTR(&binascii_crc32_obj)},
    {KT_ROM_QSTR(KT_QSTR_Error), KT_ROM_PTR(&kt_type_binascii_Error)},
};
KT_DEFINE_CONST_DICT(binascii_module_globals, binascii_module_globals_table);

} // namespace

KT_DEFINE_CONST_MODULE(binascii_module, binascii_module_globals);
KT_REGISTER_EXTENSIBLE_MODULE(KT_QSTR_binascii, binascii_module);
