// String and bytes objects (a provisional core: construction, access, equality, hashing and
// printing). A text value is either an interned-string word or a str object.
#pragma once

#include "py/obj.h"

struct kt_obj_str_t {
    kt_obj_base_t base;
    size_t hash; // interned-string hash of the bytes; 0 until computed
    size_t len;  // bytes
    const uint8_t *data;
};

kt_obj_t kt_obj_new_str(const char *data, size_t len);
kt_obj_t kt_obj_new_bytes(const uint8_t *data, size_t len);
// Takes over a heap buffer of len bytes plus a NUL (no copy).
kt_obj_t kt_obj_new_str_from_buffer(const kt_obj_type_t *type, char *data, size_t len);
// Bytes of a qstr word or a str/bytes object.
const char *kt_obj_str_get_data(kt_obj_t self, size_t *len);
bool kt_obj_str_equal(kt_obj_t a, kt_obj_t b);
size_t kt_obj_str_get_hash(kt_obj_t self);
// Writes the quoted form ('...' or "...") of the bytes, as repr shows it.
void kt_str_print_quoted(const kt_print_t *print, const uint8_t *data, size_t len, bool is_bytes);
