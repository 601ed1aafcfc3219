// Settings lookups on the drive's /settings.toml, read directly on the FAT volume (whatever is
// mounted where, and whatever the current directory).

#include "supervisor/shared/settings.h"

#include <cstring>

#include "lib/fat/fat.h"
#include "py/nlr.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/print.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/settings_scan.h"

namespace {

// Looks up one key at a time in the settings file and hands its value back as text, a typed value
// or an interpreter object. Each public getter goes through lookup, which opens the file, wraps it
// as a byte source for settings_scan and closes it again, so nothing is cached between calls. The
// collector passed along decides whether text lands in a growable vstr or a fixed buffer. The
// bool, int and float getters share typed_lookup, which refuses quoted values before parsing, and
// report prints the errors worth showing.
constexpr const char *settings_path = "/settings.toml";
constexpr size_t bool_buffer = 16;

int file_read_byte(void *data) {
    uint8_t b;
    UINT got;
    // End of file and a failed read both give 0, which the scanner takes as the end of the line
    // and of the search.
    if (f_read((FIL *)data, &b, 1, &got) != FR_OK || got == 0) {
        return 0;
    }
    return b;
}

// The error test matters because a failed read may leave the position short of the end, and
// settings_scan leaves its loop for a missing key only when this is true.
bool file_at_end(void *data) { return f_eof((FIL *)data) || f_error((FIL *)data) != 0; }

void file_seek_end(void *data) {
    FIL *fp = (FIL *)data;
    f_lseek(fp, f_size(fp));
}

settings_err_t lookup(const char *key, settings_collector_t *out, bool *quoted) {
    fs_user_mount_t *vfs = filesystem_lodestone();
    if (vfs == nullptr) {
        return SETTINGS_ERR_OPEN;
    }
    FIL fp;
    if (f_open(&vfs->fatfs, &fp, settings_path, FA_READ) != FR_OK) {
        return SETTINGS_ERR_OPEN;
    }
    settings_source_t source = {&fp, file_read_byte, file_at_end, file_seek_end};
    // A growing value can run out of heap: the file is closed before the error goes on, or it
    // would stay open (and unwritable) for as long as the drive is mounted.
    nlr_buf_t nlr;
    // A nonzero result means that something raised during the scan; the file is closed here and
    // the same exception is passed on.
    if (nlr_push(&nlr) != 0) {
        f_close(&fp);
        nlr_jump(nlr.ret_val);
    }
    settings_err_t err = settings_scan(&source, key, out, quoted);
    // The handler record lives in this stack frame, so it must be removed before the function
    // returns.
    nlr_pop();
    f_close(&fp);
    return err;
}

// Only malformed values are worth a message: a missing file or key just means the default.
void report(const char *key, settings_err_t err) {
    const compressed_string *cause;
    if (err == SETTINGS_ERR_UNICODE) {
        cause = KT_ERROR_TEXT("the escape names no Unicode character");
    } else if (err == SETTINGS_ERR_LENGTH) {
        cause = KT_ERROR_TEXT("the value is too long");
    } else if (err == SETTINGS_ERR_BAD_VALUE) {
        cause = KT_ERROR_TEXT("the value is not valid");
    } else {
        // SETTINGS_OK ends up here too, which lets callers pass their result on without testing
        // it.
        return;
    }
    kt_cprintf(&kt_plat_print, KT_ERROR_TEXT("settings.toml: %s: "), key);
    kt_cprintf(&kt_plat_print, cause);
    kt_print_str(&kt_plat_print, "\n");
}

// An unquoted value's text, NUL-terminated in buf.
settings_err_t unquoted_text(const char *key, char *buf, size_t len, size_t *length) {
    bool quoted;
    settings_err_t err = settings_get_buf_terminated(key, buf, len, &quoted);
    if (err != SETTINGS_OK) {
        return err;
    }
    // Quotes mark text, so "5" in quotes is refused as a number instead of being converted.
    if (quoted) {
        return SETTINGS_ERR_BAD_VALUE;
    }
    *length = strlen(buf);
    return SETTINGS_OK;
}

} // namespace

settings_err_t settings_get_vstr(const char *key, vstr_t *vstr, bool *quoted) {
    settings_collector_t out = {vstr, nullptr, 0, 0};
    return lookup(key, &out, quoted);
}

settings_err_t settings_get_raw_vstr(const char *key, vstr_t *vstr) {
    bool quoted;
    return settings_get_vstr(key, vstr, &quoted);
}

settings_err_t settings_get_buf_terminated(const char *key, char *buf, size_t len, bool *quoted) {
    settings_collector_t out = {nullptr, buf, len, 0};
    settings_err_t err = lookup(key, &out, quoted);
    if (err != SETTINGS_OK) {
        return err;
    }
    // The terminator counts like any byte.
    if (out.length < len) {
        buf[out.length] = 0;
    }
    out.length++;
    if (out.length > len) {
        // An empty buffer has no last byte to overwrite.
        if (len > 0) {
            buf[len - 1] = 0;
        }
        return SETTINGS_ERR_LENGTH;
    }
    return SETTINGS_OK;
}

settings_err_t settings_get_str(const char *key, char *buf, size_t len) {
    bool quoted;
    settings_err_t err = settings_get_buf_terminated(key, buf, len, &quoted);
    // The error is tested first because the scan sets quoted only once it has found the key.
    if (err == SETTINGS_OK && !quoted) {
        err = SETTINGS_ERR_BAD_VALUE;
    }
    report(key, err);
    return err;
}

// An unquoted value read through one of the typed readings, in a buffer of the reading's size.
template <size_t buffer_size, typename T>
settings_err_t typed_lookup(const char *key, settings_err_t (*parse)(const char *, size_t, T *), T *value,
                            bool reported) {
    char buf[buffer_size];
    size_t length;
    // The int and float buffers have the size that their parsers check against, so text that fits
    // here also passes the parser's length test: at most 15 characters for an int.
    settings_err_t err = unquoted_text(key, buf, sizeof buf, &length);
    if (err == SETTINGS_OK) {
        err = parse(buf, length, value);
    }
    if (reported) {
        report(key, err);
    }
    return err;
}

settings_err_t settings_get_bool(const char *key, bool *value) {
    return typed_lookup<bool_buffer>(key, settings_parse_bool, value, false);
}

settings_err_t settings_get_int(const char *key, kt_int_t *value) {
    return typed_lookup<SETTINGS_INT_BUFFER>(key, settings_parse_int, value, true);
}

settings_err_t settings_get_float(const char *key, kt_float_t *value) {
    return typed_lookup<SETTINGS_FLOAT_BUFFER>(key, settings_parse_float, value, true);
}

settings_err_t settings_get_obj(const char *key, kt_obj_t *value) {
    vstr_t text;
    vstr_init(&text, 32);
    bool quoted;
    settings_err_t err = settings_get_vstr(key, &text, &quoted);
    if (err != SETTINGS_OK) {
        vstr_clear(&text);
        return err;
    }
    // The number parsers rely on a terminator to stop at. The pointer belongs to text, so it is
    // used only before vstr_clear.
    const char *s = vstr_null_terminated_str(&text);
    size_t length = vstr_len(&text);
    settings_typed_t typed;
    err = settings_parse_typed(s, length, quoted, &typed);
    // A failed parse skips the switch, leaving the caller's object untouched.
    if (err == SETTINGS_OK) {
        switch (typed.kind) {
            case SETTINGS_KIND_STR:
                *value = kt_obj_new_str(s, length);
                break;
            case SETTINGS_KIND_BOOL:
                *value = kt_obj_new_bool(typed.b);
                break;
            case SETTINGS_KIND_INT:
                *value = kt_obj_new_int(typed.i);
                break;
            case SETTINGS_KIND_FLOAT:
                *value = kt_obj_new_float(typed.f);
                break;
        }
    }
    vstr_clear(&text);
    return err;
}

kt_obj_t settings_getenv(const char *key, kt_obj_t default_value) {
    vstr_t text;
    vstr_init(&text, 32);
    // Text gathered before an error is dropped, so a malformed value gives the default and not a
    // fragment.
    if (settings_get_raw_vstr(key, &text) != SETTINGS_OK) {
        vstr_clear(&text);
        return default_value;
    }
    kt_obj_t value = kt_obj_new_str(vstr_str(&text), vstr_len(&text));
    vstr_clear(&text);
    return value;
}
