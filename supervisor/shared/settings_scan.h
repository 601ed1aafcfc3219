// The settings scanner's parts, over any byte source: the lookups read the file on the drive,
// tests read memory.
#pragma once

#include <cstddef>

#include "supervisor/shared/settings.h"

// A byte source read one byte at a time; a failed read gives 0, as the end does.
struct settings_source_t {
    void *data;
    int (*read_byte)(void *data);
    bool (*at_end)(void *data); // at the end, or failed
    void (*seek_end)(void *data);
};

// Collects a value: into a growable vstr, or into a fixed buffer that keeps counting what no
// longer fits (so the caller learns the full length).
struct settings_collector_t {
    vstr_t *vstr;
    char *fixed;
    size_t capacity;
    size_t length;
};

settings_err_t settings_scan(settings_source_t *source, const char *key, settings_collector_t *out, bool *quoted);

// The typed readings of an unquoted value's text (NUL-terminated, length bytes).
settings_err_t settings_parse_bool(const char *text, size_t length, bool *value);
settings_err_t settings_parse_int(const char *text, size_t length, kt_int_t *value);
settings_err_t settings_parse_float(const char *text, size_t length, kt_float_t *value);

// What settings_get_obj makes of a value: a quoted one is text; an unquoted one is tried as a
// bool, an int and a float, in that order.
enum settings_kind_t { SETTINGS_KIND_STR, SETTINGS_KIND_BOOL, SETTINGS_KIND_INT, SETTINGS_KIND_FLOAT };
struct settings_typed_t {
    settings_kind_t kind;
    bool b;
    kt_int_t i;
    kt_float_t f;
};
settings_err_t settings_parse_typed(const char *text, size_t length, bool quoted, settings_typed_t *out);

// Longest texts (with their terminator) the typed readings accept.
#define SETTINGS_INT_BUFFER (16)
#define SETTINGS_FLOAT_BUFFER (48)
