// The raw prompt for programs on the host: no echo, Ctrl-D runs what was sent, and the
// raw-paste mode in which the device grants the sender windows of 128 bytes.

#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/print.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "py/vstr.h"
#include "shared/runtime/interrupt_char.h"
#include "shared/runtime/pyexec.h"
#include "supervisor/shared/serial.h"

namespace {

constexpr int result_ends_prompt = EXEC_RESULT_SYSTEM_EXIT | EXEC_RESULT_RELOAD;
constexpr uint16_t raw_paste_window = 128;

struct kt_reader_stdin_t {
    bool eof;
    uint16_t window_max;
    uint16_t window_remain;
};

void write_byte(char c) { kt_hal_stdout_tx_strn(&c, 1); }

int raw_paste_readbyte(void *data) {
    kt_reader_stdin_t *reader = (kt_reader_stdin_t *)data;
    if (reader->eof) {
        return KT_READER_EOF;
    }
    int c = kt_hal_stdin_rx_chr();
    if (c == CHAR_CTRL_C || c == CHAR_CTRL_D) {
        reader->eof = true;
        write_byte(CHAR_CTRL_D);
        if (c == CHAR_CTRL_D) {
            return KT_READER_EOF;
        }
        kt_obj_t interrupt = KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_kbd_exception));
        kt_obj_exception_clear_traceback(interrupt);
        nlr_raise(interrupt);
    }
    if (--reader->window_remain == 0) {
        write_byte(0x01); // the next window
        reader->window_remain = reader->window_max;
    }
    return c;
}

// After a failed compile or run: the rest of the pasted source is read and dropped.
void raw_paste_close(void *data) {
    kt_reader_stdin_t *reader = (kt_reader_stdin_t *)data;
    if (reader->eof) {
        return;
    }
    reader->eof = true;
    write_byte(CHAR_CTRL_D);
    pyexec_drop_input_to_end();
}

int run_raw_paste(void) {
    kt_hal_stdout_tx_strn("R\x01\x80\x00\x01", 5);
    kt_reader_stdin_t state = {false, raw_paste_window, raw_paste_window};
    kt_reader_t reader = {&state, raw_paste_readbyte, raw_paste_close};
    return parse_compile_execute(&reader, KT_PARSE_FILE_INPUT, EXEC_OPT_PRINT_EOT | EXEC_OPT_SOURCE_READER, nullptr);
}

// What one byte at the raw prompt asks for.
enum raw_step_t {
    RAW_KEEP_READING,
    RAW_NEW_PROMPT, // write ">" and read a new command
    RAW_BANNER,     // the banner again
    RAW_RETURN,     // leave the prompt with *result
};

raw_step_t raw_byte(vstr_t *line, int c, int *result) {
    switch (c) {
        case CHAR_CTRL_A:
            if (vstr_len(line) == 2 && vstr_str(line)[0] == CHAR_CTRL_E) {
                char kind = vstr_str(line)[1];
                vstr_reset(line);
                if (kind != 'A') {
                    kt_hal_stdout_tx_strn("R\x00", 2); // refused: the sender falls back to plain raw mode
                    kt_hal_stdout_tx_str(">");
                    return RAW_KEEP_READING;
                }
                *result = run_raw_paste();
                return (*result & EXEC_RESULT_SYSTEM_EXIT) ? RAW_RETURN : RAW_NEW_PROMPT;
            }
            return RAW_BANNER;
        case CHAR_CTRL_B:
            kt_hal_stdout_tx_str("\r\n");
            pyexec_mode_kind = PYEXEC_MODE_FRIENDLY_REPL;
            *result = 0;
            return RAW_RETURN;
        case CHAR_CTRL_C:
            vstr_reset(line);
            return RAW_KEEP_READING;
        case CHAR_CTRL_D:
            kt_hal_stdout_tx_str("OK");
            if (vstr_len(line) == 0) {
                kt_hal_stdout_tx_str("\r\n");
                *result = EXEC_RESULT_SYSTEM_EXIT;
                return RAW_RETURN;
            }
            *result = parse_compile_execute(line, KT_PARSE_FILE_INPUT, EXEC_OPT_PRINT_EOT | EXEC_OPT_SOURCE_TEXT,
                                            nullptr);
            return (*result & result_ends_prompt) ? RAW_RETURN : RAW_NEW_PROMPT;
        default:
            vstr_add_byte(line, (uint8_t)c);
            return RAW_KEEP_READING;
    }
}

} // namespace

int pyexec_raw_repl(void) {
    vstr_t line;
    vstr_init(&line, 32);
    raw_step_t step = RAW_BANNER;
    for (;;) {
        if (step == RAW_BANNER) {
            kt_hal_stdout_tx_str("raw REPL; CTRL-B to exit\r\n");
        }
        if (step != RAW_KEEP_READING) {
            vstr_reset(&line);
            kt_hal_stdout_tx_str(">");
        }
        int result = 0;
        nlr_buf_t nlr;
        if (nlr_push(&nlr) == 0) {
            step = raw_byte(&line, kt_hal_stdin_rx_chr(), &result);
            nlr_pop();
        } else {
            // An exception while a command comes in (nothing runs; a command too long for the
            // heap): the rest of it is dropped, and its Ctrl-D is answered as a run that failed,
            // so that the sender stays in step instead of its tail running as a command.
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
            if (pyexec_drop_input_to_end() == CHAR_CTRL_D) {
                kt_hal_stdout_tx_str("OK\x04");
                kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
                kt_hal_stdout_tx_str("\x04");
            }
            step = RAW_NEW_PROMPT;
        }
        if (step == RAW_RETURN) {
            vstr_clear(&line);
            return result;
        }
    }
}
