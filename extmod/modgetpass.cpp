// getpass.getpass(prompt="Password: ", stream=None): reads a line from sys.stdin without
// echoing it. The console reads raw bytes (only the line editor echoes), so leaving out the
// echo is all it takes; Backspace and Ctrl-U edit, terminal escape sequences (arrow keys) are
// skipped, Ctrl-C raises KeyboardInterrupt and Ctrl-D or the end of input on an empty line
// raises EOFError. The prompt goes to stream, or to sys.stdout.

#include "extmod/util_clock.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objmodule.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/stream.h"
#include "py/vstr.h"

namespace {

constexpr int board_eagain = 11; // the board's number, not the host's

kt_obj_t sys_attr(qstr name) {
    kt_obj_t sys = kt_import_name(KT_QSTR_sys, kt_const_none, kt_obj_new_small_int(0));
    return kt_load_attr(sys, name);
}

// The next byte of stdin, or -1 at the end of input.
int read_byte(kt_obj_t in) {
    const kt_stream_p_t *stream = kt_get_stream(in);
    if (stream == nullptr || stream->read == nullptr) {
        // A Python object standing in for stdin.
        kt_obj_t got = kt_call_function_1(kt_load_attr(in, KT_QSTR_read), kt_obj_new_small_int(1));
        size_t len;
        const char *data = kt_obj_str_get_data(got, &len);
        return len == 0 ? -1 : (uint8_t)data[0];
    }
    for (;;) {
        uint8_t b;
        int errcode = 0;
        kt_uint_t n = stream->read(in, &b, 1, &errcode);
        if (n == 1) {
            return b;
        }
        if (n == 0) {
            return -1;
        }
        if (errcode != board_eagain) {
            kt_raise_OSError(errcode);
        }
        kt_util_wait_ms(1);
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
    }
}

// Drops the last character (all bytes of a multi-byte one).
void erase_last(vstr_t *line) {
    while (line->len > 0) {
        uint8_t b = (uint8_t)line->buf[--line->len];
        if ((b & 0xc0) != 0x80) {
            break;
        }
    }
}

// An escape sequence: ESC [ parameters final-byte, or ESC and one byte.
void skip_escape(kt_obj_t in) {
    int c = read_byte(in);
    if (c != '[' && c != 'O') {
        return;
    }
    do {
        c = read_byte(in);
    } while (c >= 0 && !(c >= 0x40 && c <= 0x7e));
}

// The line without its end; false when input ended before any byte of it.
bool read_hidden_line(kt_obj_t in, vstr_t *line) {
    for (;;) {
        int c = read_byte(in);
        if (c < 0 || c == 4) {
            return line->len > 0;
        }
        switch (c) {
            case '\n':
            case '\r':
                return true;
            case 3:
                nlr_raise(kt_obj_new_exception(&kt_type_KeyboardInterrupt));
            case 8:
            case 127:
                erase_last(line);
                break;
            case 21:
                line->len = 0;
                break;
            case 27:
                skip_escape(in);
                break;
            default:
                if (c >= 32) {
                    vstr_add_byte(line, (uint8_t)c);
                }
                break;
        }
    }
}

void write_text(kt_obj_t stream, const char *text, size_t len) {
    if (stream == kt_const_none) {
        kt_print_strn(&kt_sys_stdout_print, text, len, 0, ' ', 0);
        return;
    }
    kt_call_function_1(kt_load_attr(stream, KT_QSTR_write), kt_obj_new_str(text, len));
}

kt_obj_t getpass_getpass(size_t n_args, const kt_obj_t *args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_prompt, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_stream, KT_ARG_OBJ, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all(n_args, args, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_obj_t stream = vals[1].u_obj;
    size_t prompt_len = 10;
    const char *prompt = "Password: ";
    if (vals[0].u_obj != KT_OBJ_NULL) {
        prompt = kt_obj_str_get_data(vals[0].u_obj, &prompt_len);
    }
    write_text(stream, prompt, prompt_len);
    kt_obj_t in = sys_attr(KT_QSTR_stdin);
    vstr_t line;
    vstr_init(&line, 16);
    bool got_line = read_hidden_line(in, &line);
    // Nothing was echoed, so the cursor is still after the prompt.
    write_text(stream, "\n", 1);
    if (!got_line) {
        kt_raise_msg(&kt_type_EOFError, KT_ERROR_TEXT("EOF when reading a line"));
    }
    return kt_obj_new_str_from_vstr(&line);
}
KT_DEFINE_CONST_FUN_OBJ_KW(getpass_getpass_obj, 0, getpass_getpass);

KT_CONSTINIT const kt_rom_map_elem_t getpass_module_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_getpass)},
    {KT_ROM_QSTR(KT_QSTR_getpass), KT_ROM_PTR(&getpass_getpass_obj)},
};
KT_DEFINE_CONST_DICT(getpass_module_globals, getpass_module_globals_table);

} // namespace

extern const kt_obj_module_t getpass_module;
KT_DEFINE_CONST_MODULE(getpass_module, getpass_module_globals);
KT_REGISTER_MODULE(KT_QSTR_getpass, getpass_module);
