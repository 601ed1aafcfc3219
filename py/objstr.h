// String and bytes objects. A text value is either an interned-string word or a str object,
// and everything here takes both. Text is UTF-8 and is never turned into code-point arrays:
// length, indexing and slicing walk the bytes.
#pragma once

#include "py/obj.h"

struct kt_map_t;
struct vstr_t;
struct kt_obj_fun_builtin_var_t;
struct kt_obj_fun_builtin_fixed_t;

struct kt_obj_str_t {
    kt_obj_base_t base;
    size_t hash; // the interned-string hash of the bytes (1-255); 0 until computed
    size_t len;  // bytes
    const uint8_t *data; // followed by a NUL; never changed, possibly shared with another object
};
static_assert(sizeof(kt_obj_str_t) == 4 * sizeof(void *), "four words");

extern const kt_obj_str_t kt_const_empty_bytes_obj;

// The hash of a text known when the firmware is built, computed as for interned strings (an
// object in read-only memory cannot have its hash filled in later).
constexpr size_t kt_str_const_hash(const char *data, size_t len) {
    uint8_t h = 5;
    for (size_t i = 0; i < len; ++i) {
        h = (uint8_t)((h * 33) ^ (uint8_t)data[i]);
    }
    return h != 0 ? h : 1;
}

// A read-only str object over a string literal.
#define KT_DEFINE_CONST_STR(obj_name, literal)                                                          \
    KT_CONSTINIT const kt_obj_str_t obj_name = {                                                       \
        {&kt_type_str}, kt_str_const_hash(literal, sizeof(literal) - 1), sizeof(literal) - 1, (const uint8_t *)(literal)}
#define kt_const_empty_bytes (KT_ROM_PTR(&kt_const_empty_bytes_obj))

// ---- Creation ----
// Text from outside: UnicodeError unless valid UTF-8; the interned string when the text
// already is one (the pool is never added to), else a new object holding a copy.
kt_obj_t kt_obj_new_str(const char *data, size_t len);
kt_obj_t kt_obj_new_str_from_cstr(const char *text);
// Always a new object of type with a copy; with null data only len is set and the caller
// fills data (hash left 0).
kt_obj_t kt_obj_new_str_copy(const kt_obj_type_t *type, const uint8_t *data, size_t len);
// Always the interned string, interning the text when new.
kt_obj_t kt_obj_new_str_via_qstr(const char *data, size_t len);
// kt_obj_new_str for str (without the UTF-8 check: the caller's text is already str data), a
// bytearray copy for bytearray, else a bytes copy.
kt_obj_t kt_obj_new_str_of_type(const kt_obj_type_t *type, const uint8_t *data, size_t len);
// Take over the buffer of vstr, which is left empty.
kt_obj_t kt_obj_new_str_type_from_vstr(const kt_obj_type_t *type, vstr_t *vstr);
kt_obj_t kt_obj_new_str_from_vstr(vstr_t *vstr);      // checks UTF-8
kt_obj_t kt_obj_new_str_from_utf8_vstr(vstr_t *vstr); // the caller vouches for the UTF-8
kt_obj_t kt_obj_new_bytes_from_vstr(vstr_t *vstr);
kt_obj_t kt_obj_new_bytes(const uint8_t *data, size_t len);
kt_obj_t kt_obj_new_bytes_of_zeros(size_t len);

// ---- Access ----
// Bytes of an interned string or a str/bytes object; anything else raises the implicit-
// conversion TypeError.
const char *kt_obj_str_get_data(kt_obj_t self, size_t *len);
const char *kt_obj_str_get_str(kt_obj_t self); // NUL-terminated
const char *kt_obj_str_get_data_no_check(kt_obj_t self, size_t *len);
// The interned number of a text (interning a str object); TypeError for anything else.
qstr kt_obj_str_get_qstr(kt_obj_t self);
// The interned string of a str or bytes value.
kt_obj_t kt_obj_str_intern_checked(kt_obj_t self);
bool kt_obj_str_equal(kt_obj_t a, kt_obj_t b);
size_t kt_obj_str_get_hash(kt_obj_t self);
// An interned string or an object of exactly str or bytes.
bool kt_obj_is_str_or_bytes(kt_obj_t o);
// The str, bytes or bytearray an instance of a subclass holds; any other object as it is.
kt_obj_t kt_str_native(kt_obj_t o);
inline bool kt_obj_is_str(kt_obj_t o) { return kt_obj_is_qstr(o) || kt_obj_is_exact_type(o, &kt_type_str); }
// TypeError: an object of o's class cannot be converted to str (to bytes when o is a str).
KT_NORETURN void kt_raise_str_implicit_conversion(kt_obj_t o);

// ---- Printing ----
// A quoted literal of the bytes: the bytes-literal escapes when is_bytes, else bytes above
// 127 unchanged.
void kt_str_print_quoted(const kt_print_t *print, const uint8_t *data, size_t len, bool is_bytes);
// repr() of text: quoted with code-point escapes.
void kt_str_print_repr(const kt_print_t *print, const uint8_t *data, size_t len);
void kt_str_print_json(const kt_print_t *print, const uint8_t *data, size_t len);

// ---- Operations shared with other types ----
kt_obj_t kt_obj_str_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
// The start of the code point (str) or byte (bytes, bytearray) at index; in slice mode an
// out-of-range index is clamped, otherwise IndexError.
const uint8_t *str_index_to_ptr(const kt_obj_type_t *type, const uint8_t *data, size_t len, kt_obj_t index,
                                bool is_slice);
// format % args, the result of format's class.
kt_obj_t kt_str_modulo_format(kt_obj_t format, kt_obj_t args);
// str.format: args[0] is the format, the positional arguments follow.
kt_obj_t kt_obj_str_format(size_t n_args, const kt_obj_t *args, kt_map_t *kwargs);
// Raises UnicodeDecodeError, as CPython reports it, unless the bytes are text of the encoding;
// object is the bytes the error names (null: a copy of data).
void kt_unicode_check_decodable(int encoding, kt_obj_t object, const uint8_t *data, size_t len);
// format(value, format_spec): a class's own __format__, the mini-language of the built-in numbers
// and text, or for anything else str(value) when the format_spec is empty (TypeError otherwise).
// format_spec may be KT_OBJ_NULL for the empty one.
kt_obj_t kt_obj_format(kt_obj_t value, kt_obj_t format_spec);
void kt_format_into(struct vstr_t *out, kt_obj_t value, const char *format_spec, size_t spec_len);
// A built-in type's own __format__ (int.__format__(self, s)): str(self) for the empty format_spec,
// else the mini-language on the native value, never a subclass's own __format__.
kt_obj_t kt_obj_format_natively(kt_obj_t self, kt_obj_t native, kt_obj_t format_spec);
// An encoding name ("utf-8", "utf8" or "ascii") as a kt_encoding_t; LookupError otherwise.
int kt_str_parse_encoding(kt_obj_t name);

// The methods, for bytearray's table as well.
extern const kt_obj_fun_builtin_var_t kt_str_find_obj, kt_str_rfind_obj, kt_str_index_obj, kt_str_rindex_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_join_obj;
extern const kt_obj_fun_builtin_var_t kt_str_split_obj, kt_str_splitlines_obj, kt_str_rsplit_obj;
extern const kt_obj_fun_builtin_var_t kt_str_startswith_obj, kt_str_endswith_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_removeprefix_obj, kt_str_removesuffix_obj;
extern const kt_obj_fun_builtin_var_t kt_str_strip_obj, kt_str_lstrip_obj, kt_str_rstrip_obj;
extern const kt_obj_fun_builtin_var_t kt_str_format_obj, kt_str_replace_obj, kt_str_count_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_partition_obj, kt_str_rpartition_obj;
extern const kt_obj_fun_builtin_var_t kt_str_center_obj, kt_str_ljust_obj, kt_str_rjust_obj, kt_str_expandtabs_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_zfill_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_lower_obj, kt_str_upper_obj, kt_str_title_obj, kt_str_capitalize_obj,
    kt_str_swapcase_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_isspace_obj, kt_str_isalpha_obj, kt_str_isdigit_obj, kt_str_isalnum_obj,
    kt_str_isascii_obj, kt_str_isupper_obj, kt_str_islower_obj, kt_str_istitle_obj;
extern const kt_obj_fun_builtin_fixed_t kt_str_isidentifier_obj, kt_str_isprintable_obj, kt_str_translate_obj;
extern const struct kt_obj_static_class_method_t kt_str_maketrans_obj;
extern const struct kt_obj_static_class_method_t kt_bytes_maketrans_obj;
extern const kt_obj_fun_builtin_var_t kt_bytes_translate_obj;
extern const kt_obj_fun_builtin_var_t kt_str_encode_obj, kt_bytes_hex_obj, kt_bytes_decode_obj;
// The hex text of len bytes at data, taking hex()'s arguments (sep, bytes_per_sep).
kt_obj_t kt_bytes_hex_of(const uint8_t *data, size_t len, size_t n_args, const kt_obj_t *args, kt_map_t *kw_args);
extern const struct kt_obj_static_class_method_t kt_bytes_fromhex_obj;
