// Pieces shared by the files of the str and bytes objects.
#pragma once

#include "py/objstr.h"

// bytearray reuses the bytes methods; it is referenced weakly so that the strings build and
// work in programs without the containers (the address is then null).
extern const kt_obj_type_t kt_type_bytearray __attribute__((weak));

inline bool kt_str_is_bytearray(kt_obj_t o) {
    return &kt_type_bytearray != nullptr && kt_obj_is_exact_type(o, &kt_type_bytearray);
}

// The class a value counts as in the methods: str for text, bytes for bytes and bytearray.
inline bool kt_str_is_bytes_like_class(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_bytes) || kt_str_is_bytearray(o);
}

// The bytes of self (text, bytes or bytearray): how every method reads its own operand.
const uint8_t *kt_str_self_data(kt_obj_t self, size_t *len);
// An argument that must be of self's class (bytearray counting as bytes on both sides);
// otherwise the implicit-conversion TypeError.
const uint8_t *kt_str_arg_data(kt_obj_t self, kt_obj_t arg, size_t *len);

// A new value of self's class from bytes that are valid text when self is text: the existing
// interned string is reused for str.
kt_obj_t kt_str_new_like(kt_obj_t self, const uint8_t *data, size_t len);
kt_obj_t kt_str_new_like_from_vstr(kt_obj_t self, vstr_t *vstr);
// The empty value of self's class.
kt_obj_t kt_str_empty_like(kt_obj_t self);
// self when a method changed nothing: the object itself, except that a bytearray (mutable) is
// copied.
kt_obj_t kt_str_unchanged(kt_obj_t self);

// The first (forward) or last occurrence of the needle in the haystack, or null; an empty
// needle matches at the first offset tried (the start going forward, the end going back).
const uint8_t *kt_str_find_bytes(const uint8_t *haystack, size_t hlen, const uint8_t *needle, size_t nlen,
                                 bool forward);

// Text known to be valid UTF-8: the interned string when it exists, else a new str.
kt_obj_t kt_str_new_trusted(const uint8_t *data, size_t len);

// The slots defined in the other files of the type.
struct kt_obj_dict_t;
kt_obj_t kt_str_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args);
kt_obj_t kt_bytes_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args);
void kt_str_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
extern kt_obj_dict_t kt_str_locals_dict;
extern kt_obj_dict_t kt_bytes_locals_dict;
