// One program run: an interpreter instance over the host's memory, the program compiled in
// the namespace of __main__, and the way it ended turned into an exit status.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ports/zephyr/supervisor/port_heap.h"
#include "py/frozen.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/nlr.h"
#include "py/modtraceback.h"
#include "py/objexcept.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"
#include "py/stackctrl.h"
#include "py/state.h"
#include "tools/ketch/ketch.h"

namespace {

void on_sigint(int sig) {
    (void)sig;
    kt_sched_keyboard_interrupt();
}

// The whole of standard input, NUL-terminated, from the host's allocator. Kept out of line: its
// locals must not share a frame with the run's catch point.
__attribute__((noinline)) char *read_stdin(size_t *len) {
    size_t alloc = 4096, n = 0;
    char *buf = (char *)std::malloc(alloc);
    for (;;) {
        if (n + 1 >= alloc) {
            alloc *= 2;
            buf = (char *)std::realloc(buf, alloc);
        }
        ssize_t got = read(0, buf + n, alloc - n - 1);
        if (got <= 0) {
            break;
        }
        n += (size_t)got;
    }
    buf[n] = '\0';
    *len = n;
    return buf;
}

void set_sys_path_and_argv(const ketch_options_t &o) {
    kt_obj_list_t *path = (kt_obj_list_t *)KT_OBJ_TO_PTR(KT_STATE_VM(sys_mutable)[0]);
    if (o.file != nullptr) {
        // Imports find modules next to the program, as they will on the board's drive.
        const char *slash = std::strrchr(o.file, '/');
        path->items[0] = slash == nullptr ? kt_obj_new_qstr(KT_QSTR_)
                                          : kt_obj_new_str(o.file, (size_t)(slash - o.file));
    }
    // The frozen modules come after the program's directory, as the board's come after /lib.
    kt_obj_list_append(KT_OBJ_FROM_PTR(path), kt_obj_new_qstr(qstr_from_str(KT_FROZEN_ROOT)));
    kt_obj_t argv = KT_OBJ_FROM_PTR(&KT_STATE_VM(kt_sys_argv_obj));
    const char *arg0 = o.file != nullptr ? o.file : o.code != nullptr ? "-c" : "";
    kt_obj_list_append(argv, kt_obj_new_str(arg0, std::strlen(arg0)));
    for (int i = 0; i < o.argc; ++i) {
        kt_obj_list_append(argv, kt_obj_new_str(o.argv[i], std::strlen(o.argv[i])));
    }
}

kt_lexer_t *program_lexer(const ketch_options_t &o, char *stdin_text, size_t stdin_len) {
    if (o.file != nullptr) {
        return kt_lexer_new_from_file(qstr_from_str(o.file));
    }
    if (o.code != nullptr) {
        return kt_lexer_new_from_str_len(qstr_from_str("<string>"), o.code, std::strlen(o.code), 0);
    }
    return kt_lexer_new_from_str_len(qstr_from_str("<stdin>"), stdin_text, stdin_len, 0);
}

// SystemExit's code: None is success, an integer is the status, anything else is printed and
// is a failure.
int system_exit_status(kt_obj_t exc) {
    kt_obj_t code = kt_obj_exception_get_value(exc);
    if (code == kt_const_none) {
        return 0;
    }
    kt_int_t status;
    if (kt_obj_get_int_maybe(code, &status)) {
        return status & 0xff;
    }
    kt_obj_print_helper(&kt_stderr_print, code, PRINT_STR);
    kt_print_str(&kt_stderr_print, "\n");
    return 1;
}

// An uncaught exception is reported on standard error with CPython's text.
int status_of(kt_obj_t exc) {
    if (kt_obj_exception_match(exc, &kt_type_SystemExit)) {
        return system_exit_status(exc);
    }
    kt_traceback_print_uncaught(&kt_stderr_print, exc);
    return kt_obj_exception_match(exc, &kt_type_KeyboardInterrupt) ? 130 : 1;
}

} // namespace

int ketch_run_program(const ketch_options_t &o) {
    host_heap_init(o.heap_limit_bytes);
    void *heap = port_malloc(o.heap_bytes, false);
    void *pystack = std::malloc(o.pystack_bytes);
    if (heap == nullptr || pystack == nullptr) {
        std::fprintf(stderr, "ketch: not enough memory for the heap\n");
        return 2;
    }
    // As on a console: each line shows as soon as it is printed, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host_stack_guard_set();
    gc_init(heap, (char *)heap + o.heap_bytes);
    kt_pystack_init(pystack, (char *)pystack + o.pystack_bytes);
    kt_init();
    // The host runner checks what it compiles: a fault of the compiler stops it before the code
    // runs instead of running with a wrong stack.
    KT_STATE_VM(verify_compiled) = true;
    host_volume_mount();

    size_t stdin_len = 0;
    char *stdin_text = o.file == nullptr && o.code == nullptr ? read_stdin(&stdin_len) : nullptr;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = on_sigint;
    sigaction(SIGINT, &sa, nullptr);

    int status = 0;
    // Set once the program text is in hand: an OSError before that means it could not be read.
    volatile bool have_program = false;
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        set_sys_path_and_argv(o);
        kt_obj_dict_t *main_dict = &KT_STATE_VM(dict_main);
        if (o.file != nullptr) {
            kt_obj_dict_store(KT_OBJ_FROM_PTR(main_dict), kt_obj_new_qstr(KT_QSTR___file__),
                              kt_obj_new_qstr(qstr_from_str(o.file)));
        }
        if (o.file != nullptr && ketch_is_kty(o.file)) {
            ketch_run_kty(o.file, main_dict, &have_program);
        } else {
            kt_lexer_t *lex = program_lexer(o, stdin_text, stdin_len);
            have_program = true;
            kt_parse_compile_execute(lex, KT_PARSE_FILE_INPUT, main_dict, main_dict);
        }
        // An interrupt that arrived after the last check point still counts.
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
        nlr_pop();
    } else {
        kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
        if (!have_program && kt_obj_exception_match(exc, &kt_type_OSError)) {
            std::fflush(stdout);
            std::fprintf(stderr, "ketch: can't open file '%s'\n", o.file);
            status = 2;
        } else {
            status = status_of(exc);
        }
    }
    std::fflush(stdout);
    signal(SIGINT, SIG_DFL);
    kt_deinit();
    qstr_reset();
    gc_deinit();
    port_free(heap);
    std::free(pystack);
    std::free(stdin_text);
    return status;
}
