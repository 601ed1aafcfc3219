// The settings file /settings.toml: plain keys with single-line values before the first table
// header. Every lookup reads the file afresh; a failed lookup leaves the caller's value alone.
#pragma once

#include <cstddef>

#include "py/obj.h"
#include "py/vstr.h"

typedef enum {
    SETTINGS_OK = 0,
    SETTINGS_ERR_OPEN = 1,      // no drive, or no file
    SETTINGS_ERR_UNICODE = 2,   // an escape names a code point of 0x110000 or above
    SETTINGS_ERR_LENGTH = 3,    // the value does not fit the caller's buffer
    SETTINGS_ERR_NOT_FOUND = 4, // the key is not there before the end of the search
    SETTINGS_ERR_BAD_VALUE = 5, // malformed, or of the wrong type
} settings_err_t;

// The value's text (escapes applied) appended to a growable vstr; quoted tells whether it was
// in double quotes.
settings_err_t settings_get_vstr(const char *key, vstr_t *vstr, bool *quoted);
settings_err_t settings_get_raw_vstr(const char *key, vstr_t *vstr);
// The text NUL-terminated in buf[0..len); SETTINGS_ERR_LENGTH when it does not fit (the part
// that fits is copied).
settings_err_t settings_get_buf_terminated(const char *key, char *buf, size_t len, bool *quoted);

// Typed lookups. The str, int and float ones report bad values on the console.
settings_err_t settings_get_str(const char *key, char *buf, size_t len);
settings_err_t settings_get_int(const char *key, kt_int_t *value);
settings_err_t settings_get_float(const char *key, kt_float_t *value);
settings_err_t settings_get_bool(const char *key, bool *value);
// A str for a quoted value; otherwise a bool, an int or a float, in that order of trial.
settings_err_t settings_get_obj(const char *key, kt_obj_t *value);

// os.getenv: the value's text as a str (never converted), or default_value on any failure.
kt_obj_t settings_getenv(const char *key, kt_obj_t default_value);
