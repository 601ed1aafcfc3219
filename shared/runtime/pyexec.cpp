// Parse, compile and run one piece of source, and turn the way it ended into a result code.

#include "shared/runtime/pyexec.h"

#include <cstring>

#include "py/compile.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"
#include "shared/runtime/interrupt_char.h"
#include "supervisor/shared/serial.h"

// Source given as text, a file name or a reader becomes a lexer, then a parse tree, then a
// function that is called with Ctrl-C armed. parse_compile_execute wraps these steps in one nlr
// frame, so an exception raised in them lands in its second half, where it is classified and comes
// back as a number. A caller that passes a pyexec_result_t also gets the exception and its place.
// The interrupt character is disarmed on both ways out.
pyexec_mode_kind_t pyexec_mode_kind = PYEXEC_MODE_FRIENDLY_REPL;

namespace {

void write_eot(unsigned options) {
    if (options & EXEC_OPT_PRINT_EOT) {
        kt_hal_stdout_tx_strn("\x04", 1);
    }
}

// The option bits tell what type source points to; with neither the text nor the reader bit set,
// it is taken as a file name.
kt_lexer_t *make_lexer(const void *source, unsigned options) {
    if (options & EXEC_OPT_SOURCE_TEXT) {
        const vstr_t *text = (const vstr_t *)source;
        return kt_lexer_new_from_str_len(KT_QSTR__lt_stdin_gt_, vstr_str(text), vstr_len(text), 0);
    }
    if (options & EXEC_OPT_SOURCE_READER) {
        return kt_lexer_new(KT_QSTR__lt_stdin_gt_, *(const kt_reader_t *)source);
    }
    return kt_lexer_new_from_file(qstr_from_str((const char *)source));
}

// SystemExit's status: None is 0, an integer its value, anything else is printed and is 1.
// Only the low byte counts, so that no status can look like the reload or exit flags.
int system_exit_status(kt_obj_t exc) {
    kt_obj_t value = kt_obj_exception_get_value(exc);
    if (value == kt_const_none) {
        return 0;
    }
    if (kt_obj_is_small_int(value) || kt_obj_is_exact_type(value, &kt_type_int)) {
        // Exit status -1 becomes 255 and 256 becomes 0.
        return (int)(kt_obj_get_int_truncated(value) & 0xff);
    }
    kt_obj_print_helper(&kt_plat_print, value, PRINT_STR);
    kt_print_str(&kt_plat_print, "\n");
    return 1;
}

int classify_exception(kt_obj_t exc) {
    if (kt_obj_exception_match(exc, &kt_type_SystemExit)) {
        return EXEC_RESULT_SYSTEM_EXIT | system_exit_status(exc);
    }
    // Reload is recognized by identity with the VM's own exception object, and before the printing
    // below, so it ends the run silently.
    if (exc == KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_reload_exception))) {
        return EXEC_RESULT_RELOAD;
    }
    kt_obj_print_exception(&kt_plat_print, exc);
    return kt_obj_exception_match(exc, &kt_type_KeyboardInterrupt) ? EXEC_RESULT_KEYBOARD_INTERRUPT
                                                                   : EXEC_RESULT_EXCEPTION;
}

void record_result(pyexec_result_t *result, int code, kt_obj_t exc) {
    result->return_code = code;
    if (code == 0) {
        return;
    }
    result->exception = exc;
    // This stays -1 without a traceback, and exception_filename is then left unwritten.
    result->exception_line = -1;
    if (!kt_obj_is_exception_instance(exc)) {
        return;
    }
    size_t n;
    size_t *entries;
    kt_obj_exception_get_traceback(exc, &n, &entries);
    if (n >= 3) {
        result->exception_line = (int)entries[1];
        const char *name = qstr_str((qstr)entries[0]);
        // A name over 32 bytes is cut, which leaves room for the NUL.
        size_t length = strnlen(name, sizeof(result->exception_filename) - 1);
        memcpy(result->exception_filename, name, length);
        result->exception_filename[length] = 0;
    }
}

void compile_and_run(const void *source, kt_parse_input_kind_t input_kind, unsigned options) {
    kt_lexer_t *lex = make_lexer(source, options);
    qstr source_name = lex->source_name;
    if (input_kind == KT_PARSE_FILE_INPUT) {
        kt_store_global(KT_QSTR___file__, kt_obj_new_qstr(source_name));
    }
    kt_parse_tree_t tree = kt_parse(lex, input_kind);
    kt_obj_t module_fun = kt_compile(&tree, source_name, (options & EXEC_OPT_IS_REPL) != 0);
    if (input_kind == KT_PARSE_FILE_INPUT) {
        // What parsing and compiling left behind is collected before a whole program starts to
        // allocate.
        gc_collect();
    }
    if (!(options & EXEC_OPT_NO_INTERRUPT)) {
        // Arming waits until the source is parsed, because the raw-paste reader takes Ctrl-C as an
        // ordinary byte.
        kt_hal_set_interrupt_char(CHAR_CTRL_C);
    }
    kt_call_function_0(module_fun);
    kt_hal_set_interrupt_char(-1);
    // An interrupt that arrived after the last check point still ends the run.
    kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
}

int finish(pyexec_result_t *result, int code, kt_obj_t exc, unsigned options) {
    if (result != nullptr) {
        record_result(result, code, exc);
    }
    write_eot(options);
    return code;
}

} // namespace

int parse_compile_execute(const void *source, kt_parse_input_kind_t input_kind, unsigned options,
                          pyexec_result_t *result) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        compile_and_run(source, input_kind, options);
        nlr_pop();
        // With EXEC_OPT_PRINT_EOT the host gets two end bytes: this one closes the program's
        // output, the one in finish closes the error text, which is empty here.
        write_eot(options);
        return finish(result, 0, KT_OBJ_NULL, options);
    }
    // The jump out of compile_and_run skipped its own disarming.
    kt_hal_set_interrupt_char(-1);
    // An interrupt still pending is dropped, or it would be raised later in code that has no part
    // in this run.
    kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
    kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
    if (options & EXEC_OPT_SOURCE_READER) {
        const kt_reader_t *reader = (const kt_reader_t *)source;
        // The rest of a pasted source is drained before the end byte and the error text go out.
        reader->close(reader->data);
    }
    write_eot(options);
    return finish(result, classify_exception(exc), exc, options);
}

int pyexec_drop_input_to_end(void) {
    nlr_buf_t nlr;
    if (nlr_push(&nlr) != 0) {
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_CLEAR_EXCEPTIONS);
        return CHAR_CTRL_C;
    }
    int c;
    do {
        c = kt_hal_stdin_rx_chr();
    } while (c != CHAR_CTRL_C && c != CHAR_CTRL_D);
    nlr_pop();
    return c;
}

int pyexec_file(const char *filename, pyexec_result_t *result) {
    return parse_compile_execute(filename, KT_PARSE_FILE_INPUT, EXEC_OPT_SOURCE_FILENAME, result);
}
