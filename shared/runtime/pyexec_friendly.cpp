// The friendly prompt: line editing, continuation lines and paste mode.

#include <cstring>

#include "py/nlr.h"
#include "py/obj.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/state.h"
#include "py/vstr.h"
#include "shared/readline/readline.h"
#include "shared/runtime/interrupt_char.h"
#include "shared/runtime/pyexec.h"
#include "shared/runtime/repl.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/version.h"

namespace {

// How reading a statement ended.
enum statement_end_t {
    STATEMENT_READY,     // run what the buffer holds
    STATEMENT_ABANDONED, // Ctrl-C or nothing typed: next prompt
    STATEMENT_CODE,      // a control code on an empty line, in *code
};

// A mask of 0x900: exit status 3 gives 0x103 and matches, while an exception (1) or a keyboard
// interrupt (130, 0x82) does not and keeps the prompt going.
constexpr int result_ends_prompt = EXEC_RESULT_SYSTEM_EXIT | EXEC_RESULT_RELOAD;

void write_banner() {
    kt_hal_stdout_tx_str("\r\n" LODESTONE_BANNER "\r\n");
}

// Paste mode: bytes as they come, without editing; Ctrl-D runs them, Ctrl-C drops them.
statement_end_t read_paste_bytes(vstr_t *line) {
    for (;;) {
        int c = kt_hal_stdin_rx_chr();
        if (c == CHAR_CTRL_C) {
            kt_hal_stdout_tx_str("\r\n");
            return STATEMENT_ABANDONED;
        }
        if (c == CHAR_CTRL_D) {
            kt_hal_stdout_tx_str("\r\n");
            return STATEMENT_READY;
        }
        vstr_add_byte(line, (uint8_t)c);
        if (c == '\r') {
            kt_hal_stdout_tx_str("\r\n=== ");
        } else {
            char echo = (char)c;
            kt_hal_stdout_tx_strn(&echo, 1);
        }
    }
}

statement_end_t read_paste(vstr_t *line) {
    kt_hal_stdout_tx_str("\r\npaste mode; Ctrl-C to cancel, Ctrl-D to finish\r\n=== ");
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        statement_end_t end = read_paste_bytes(line);
        nlr_pop();
        return end;
    }
    // A paste larger than the heap: the part that did not fit would otherwise be typed at the
    // prompt line by line. It is dropped to its end, and so is what came before it.
    kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
    pyexec_drop_input_to_end();
    kt_hal_stdout_tx_str("\r\n");
    kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
    return STATEMENT_ABANDONED;
}

// The continuation lines of a statement that needs more.
statement_end_t read_continuation(vstr_t *line) {
    // The buffer holds the whole statement and is tested afresh after each line. "if x:" asks for
    // more; the newline added below stays last when the next answer is empty, and that ends the
    // block.
    while (kt_repl_continue_with_input(vstr_null_terminated_str(line))) {
        vstr_add_byte(line, '\n');
        int code = readline(line, "... ");
        if (code == CHAR_CTRL_C) {
            kt_hal_stdout_tx_str("\r\n");
            return STATEMENT_ABANDONED;
        }
        if (code == CHAR_CTRL_D) {
            // An unfinished statement is run too, and the compiler reports what is wrong with it.
            break; // run what was typed
        }
    }
    return STATEMENT_READY;
}

statement_end_t read_statement(vstr_t *line, int *code, bool *paste) {
    *paste = false;
    int ended_by = readline(line, ">>> ");
    if (ended_by == CHAR_CTRL_E) {
        *paste = true;
        return read_paste(line);
    }
    if (ended_by == CHAR_CTRL_C) {
        kt_hal_stdout_tx_str("\r\n");
        return STATEMENT_ABANDONED;
    }
    if (ended_by != 0) {
        *code = ended_by;
        return STATEMENT_CODE;
    }
    // Enter on an empty line goes straight to the next prompt without compiling anything.
    if (vstr_len(line) == 0) {
        return STATEMENT_ABANDONED;
    }
    return read_continuation(line);
}

} // namespace

// Returns 0 after Ctrl-A, EXEC_RESULT_SYSTEM_EXIT after Ctrl-D, or the code of a statement that
// exited or asked for a reload. Each way out clears the line buffer first.
int pyexec_friendly_repl(void) {
    vstr_t line;
    vstr_init(&line, 32);
    write_banner();
    for (;;) {
        // An interrupted program may have left the heap locked.
        if (KT_STATE_THREAD(gc_lock_depth) != 0) {
            // While the lock is held nothing can be allocated, neither a longer line nor the next
            // statement's parse tree.
            KT_STATE_THREAD(gc_lock_depth) = 0;
        }
        vstr_reset(&line);
        int code = 0;
        bool paste = false;
        statement_end_t end;
        nlr_buf_t nlr;
        // This frame covers the reading alone, for example running out of memory as the line
        // grows; parse_compile_execute has its own frame for running.
        if (nlr_push(&nlr) == 0) {
            end = read_statement(&line, &code, &paste);
            nlr_pop();
        } else {
            // Clears a pending exception so that it does not strike again at the next prompt.
            kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
            kt_hal_stdout_tx_str("\r\n");
            kt_obj_print_exception(&kt_plat_print, KT_OBJ_FROM_PTR(nlr.ret_val));
            end = vstr_len(&line) == 0 ? STATEMENT_ABANDONED : STATEMENT_READY;
        }
        if (end == STATEMENT_ABANDONED) {
            continue;
        }
        if (end == STATEMENT_CODE) {
            kt_hal_stdout_tx_str("\r\n");
            if (code == CHAR_CTRL_A) {
                vstr_clear(&line);
                // The return value 0 does not name the next prompt, so the choice is left in this
                // variable.
                pyexec_mode_kind = PYEXEC_MODE_RAW_REPL;
                return 0;
            }
            if (code == CHAR_CTRL_B) {
                write_banner();
                continue;
            }
            if (code == CHAR_CTRL_D) {
                vstr_clear(&line);
                return EXEC_RESULT_SYSTEM_EXIT;
            }
            continue;
        }
        // Single input takes one statement, while pasted text may hold many and is compiled like a
        // file.
        kt_parse_input_kind_t kind = paste ? KT_PARSE_FILE_INPUT : KT_PARSE_SINGLE_INPUT;
        int result = parse_compile_execute(&line, kind, EXEC_OPT_SOURCE_TEXT | EXEC_OPT_IS_REPL, nullptr);
        // Other errors have already been printed by now, so the loop just prompts again.
        if (result & result_ends_prompt) {
            vstr_clear(&line);
            return result;
        }
    }
}
