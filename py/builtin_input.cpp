// input([prompt]): the prompt, then one line of console input.

#include "py/builtins.h"
#include "py/objexcept.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"

// The console's next byte, waiting for it (raises a pending Ctrl-C). A program without a console
// has no input at all.
int kt_hal_stdin_rx_chr(void) __attribute__((weak));

namespace {

constexpr int CHAR_CTRL_C = 3;
constexpr int CHAR_CTRL_D = 4;

// A terminal ends a line with CR, a file with LF and a DOS file with both: an LF straight after
// the CR that ended the previous line is that same line end.
bool last_line_ended_by_cr = false;

} // namespace

// The plain line reader, until the console layer brings its line editor: bytes up to CR or LF.
__attribute__((weak)) int kt_input_readline(vstr_t *line) {
    if (kt_hal_stdin_rx_chr == nullptr) {
        return CHAR_CTRL_D;
    }
    bool at_start = true;
    for (;;) {
        int c = kt_hal_stdin_rx_chr();
        bool follows_cr = at_start && last_line_ended_by_cr;
        at_start = false;
        last_line_ended_by_cr = false;
        if (c == '\n' && follows_cr) {
            continue;
        }
        if (c == CHAR_CTRL_C) {
            return CHAR_CTRL_C;
        }
        if (c == CHAR_CTRL_D || c < 0) {
            // The end of input: what was typed so far is the line.
            return line->len == 0 ? CHAR_CTRL_D : 0;
        }
        if (c == '\r' || c == '\n') {
            last_line_ended_by_cr = c == '\r';
            return 0;
        }
        vstr_add_byte(line, (uint8_t)c);
    }
}

namespace {

kt_obj_t builtin_input(size_t n_args, const kt_obj_t *args) {
    if (n_args == 1) {
        kt_obj_print_helper(&kt_sys_stdout_print, args[0], PRINT_STR);
    }
    vstr_t line;
    vstr_init(&line, 16);
    int ended_by = kt_input_readline(&line);
    if (ended_by == CHAR_CTRL_C) {
        nlr_raise(kt_obj_new_exception(&kt_type_KeyboardInterrupt));
    }
    if (ended_by == CHAR_CTRL_D && line.len == 0) {
        nlr_raise(kt_obj_new_exception(&kt_type_EOFError));
    }
    return kt_obj_new_str_from_vstr(&line);
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(kt_builtin_input_obj, 0, 1, builtin_input);
