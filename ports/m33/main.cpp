// The bare-metal runner: a raw prompt on the console. Each program is sent as text ended by
// Ctrl-D; the board answers "OK", runs it in a fresh interpreter with the board's default heap
// and frame stack, and ends its output and then its error text with a Ctrl-D each, then prompts
// again, after a line with the time the run took on the board's clock (under an emulator that
// counts instructions, their number). Ctrl-D on an empty program ends the run (the stack high-water mark is printed first).
// A program's standard input has ended, as for a program piped into a runner: input() raises
// EOFError.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ports/m33/board.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "supervisor/shared/filesystem.h"
#include "py/frozen.h"
#include "py/gc.h"
#include "py/lexer.h"
#include "py/modtraceback.h"
#include "py/nlr.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objstr.h"
#include "py/print.h"
#include "py/pystack.h"
#include "py/qstr.h"
#include "py/runtime.h"
#include "py/runtime_compile.h"
#include "py/state.h"

void m33_stack_guard_set();

namespace {

constexpr int CHAR_CTRL_D = 4;
constexpr size_t HEAP_START_BYTES = 8 * 1024;
constexpr size_t PYSTACK_BYTES = 2 * 1024;

void put(const char *text) { m33_uart_write(text, std::strlen(text)); }

// One program's text, NUL-terminated, from the C allocator; null when it was empty.
__attribute__((noinline)) char *read_program(size_t *len) {
    size_t alloc = 1024, n = 0;
    char *buf = (char *)std::malloc(alloc);
    for (;;) {
        int c = m33_uart_read();
        if (c < 0) {
            __asm__ volatile("wfi");
            continue;
        }
        if (c == CHAR_CTRL_D) {
            break;
        }
        if (n + 1 >= alloc) {
            alloc *= 2;
            char *grown = (char *)std::realloc(buf, alloc);
            if (grown == nullptr) {
                break; // the program is cut short; compiling it reports the fault
            }
            buf = grown;
        }
        buf[n++] = (char)c;
    }
    buf[n] = '\0';
    *len = n;
    if (n == 0) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}

// As the board's programs see it: the drive's root and /lib, then the frozen modules.
void set_sys_path() {
    kt_obj_t items[4] = {kt_obj_new_qstr(KT_QSTR_), kt_obj_new_qstr(qstr_from_str("/")),
                         kt_obj_new_qstr(qstr_from_str("/lib")), kt_obj_new_qstr(qstr_from_str(KT_FROZEN_ROOT))};
    KT_STATE_VM(sys_mutable)[0] = kt_obj_new_list(4, items);
}

void run_program(char *text, size_t len) {
    void *heap = port_malloc(HEAP_START_BYTES, false);
    void *pystack = port_malloc(PYSTACK_BYTES, false);
    if (heap == nullptr || pystack == nullptr) {
        put("\x04MemoryError: no room for the heap\r\n\x04");
        port_free(heap);
        port_free(pystack);
        return;
    }
    m33_stack_guard_set();
    m33_stdin_ended = false;
    gc_init(heap, (char *)heap + HEAP_START_BYTES);
    kt_pystack_init(pystack, (char *)pystack + PYSTACK_BYTES);
    kt_init();
    nlr_buf_t nlr;
    if (nlr_push(&nlr) == 0) {
        set_sys_path();
        kt_lexer_t *lex = kt_lexer_new_from_str_len(qstr_from_str("<stdin>"), text, len, 0);
        kt_obj_dict_t *main_dict = &KT_STATE_VM(dict_main);
        kt_parse_compile_execute(lex, KT_PARSE_FILE_INPUT, main_dict, main_dict);
        kt_handle_pending(KT_HANDLE_PENDING_CALLBACKS_AND_EXCEPTIONS);
        nlr_pop();
        put("\x04");
    } else {
        put("\x04");
        kt_obj_t exc = KT_OBJ_FROM_PTR(nlr.ret_val);
        if (!kt_obj_exception_match(exc, &kt_type_SystemExit)) {
            kt_traceback_print_uncaught(&kt_stderr_print, exc);
        }
    }
    put("\x04");
    kt_deinit();
    qstr_reset();
    gc_deinit();
    port_free(heap);
    port_free(pystack);
}

} // namespace

int main() {
    m33_uart_init();
    m33_tick_init();
    port_heap_init();
    // The drive outlives the runs: made once at power-up, formatted with the default files.
    if (!filesystem_init(true, false)) {
        put("no drive: files cannot be opened\r\n");
    }
    put("raw REPL; CTRL-D on an empty program ends the run\r\n");
    for (;;) {
        put(">");
        size_t len = 0;
        char *text = read_program(&len);
        if (text == nullptr) {
            break;
        }
        put("OK");
        uint64_t start = m33_ticks_us();
        run_program(text, len);
        std::free(text);
        char took[40];
        std::snprintf(took, sizeof took, "took %lu us\r\n", (unsigned long)(m33_ticks_us() - start));
        put(took);
    }
    char report[64];
    std::snprintf(report, sizeof report, "stack high water %u bytes\r\n", (unsigned)m33_stack_high_water());
    put(report);
    return 0;
}
