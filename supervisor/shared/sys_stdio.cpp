// The console as Python's standard streams: reading blocks for every byte asked for (a CR
// reads as LF, as Enter sends CR), writing sends LF as CR LF.

#include "supervisor/shared/sys_stdio.h"

#include "lib/rtos/os_errno.h"
#include "py/objdict.h"
#include "py/objfun.h"
#include "py/print.h"
#include "py/stream_methods.h"
#include "supervisor/shared/serial.h"

namespace {

int fd_of(kt_obj_t self) { return ((const kt_sys_stdio_obj_t *)KT_OBJ_TO_PTR(self))->fd; }

// Only descriptor 0 can be read. The loop waits until size bytes have arrived, so success never
// means a short count: a request for 3 bytes answered by "ok" and Enter gives "ok\n", while "o"
// and Enter keeps waiting for a third byte. A size of 0 returns at once.
kt_uint_t stdio_read(kt_obj_t self, void *buf, kt_uint_t size, int *errcode) {
    if (fd_of(self) != 0) {
        *errcode = OS_EPERM;
        return KT_STREAM_FAILED;
    }
    char *bytes = (char *)buf;
    for (kt_uint_t i = 0; i < size; i++) {
        int c = kt_hal_stdin_rx_chr();
        bytes[i] = c == '\r' ? '\n' : (char)c;
    }
    return size;
}

// Descriptors 1 and 2 can be written, each through its own console call. The result counts the
// caller's bytes and not the added CRs: "a\n" returns 2 though three bytes go out.
kt_uint_t stdio_write(kt_obj_t self, const void *buf, kt_uint_t size, int *errcode) {
    int fd = fd_of(self);
    if (fd != 1 && fd != 2) {
        *errcode = OS_EPERM;
        return KT_STREAM_FAILED;
    }
    if (fd == 2) {
        kt_hal_stderr_tx_strn_cooked((const char *)buf, size);
    } else {
        kt_hal_stdout_tx_strn_cooked((const char *)buf, size);
    }
    return size;
}

// Requests are answered without looking at the descriptor, so a poll on any of the three streams
// asks the same console. Anything but poll, close and flush fails with OS_EINVAL.
kt_uint_t stdio_ioctl(kt_obj_t self, kt_uint_t request, uintptr_t arg, int *errcode) {
    if (request == KT_STREAM_POLL) {
        return kt_hal_stdio_poll(arg);
    }
    if (request == KT_STREAM_CLOSE || request == KT_STREAM_FLUSH) {
        return 0; // the console writes through
    }
    *errcode = OS_EINVAL;
    return KT_STREAM_FAILED;
}

// Standard input, for example, prints as <io.TextIOWrapper 0>.
void stdio_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_printf(print, "<io.%q %d>", (qstr)kt_obj_get_type_qstr(self), fd_of(self));
}

// The console stays open whatever a program does with its streams.
kt_obj_t stdio_close(kt_obj_t self) { return self; }
// Returning the stream itself lets a with statement bind the same object.
kt_obj_t stdio_enter(kt_obj_t self) { return self; }

KT_DEFINE_CONST_FUN_OBJ_1(stdio_close_obj, stdio_close);
KT_DEFINE_CONST_FUN_OBJ_1(stdio_enter_obj, stdio_enter);

// The line methods are the unbuffered ones because stdio_read returns only once its whole request
// is filled: reading ahead in blocks would keep waiting after the line had ended.
const kt_rom_map_elem_t stdio_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_read), KT_ROM_PTR(&kt_stream_read_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&kt_stream_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_readline), KT_ROM_PTR(&kt_stream_unbuffered_readline_obj)},
    {KT_ROM_QSTR(KT_QSTR_readlines), KT_ROM_PTR(&kt_stream_unbuffered_readlines_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&kt_stream_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_flush), KT_ROM_PTR(&kt_stream_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_close), KT_ROM_PTR(&stdio_close_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&stdio_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&kt_stream___exit___obj)},
};
KT_DEFINE_CONST_DICT(stdio_locals_dict, stdio_locals_table);

constinit const kt_stream_p_t stdio_stream_p = {0, stdio_read, stdio_write, stdio_ioctl, 1, 0, 0, 0};

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_sys_stdio_type, KT_QSTR_TextIOWrapper, KT_TYPE_FLAG_NONE, print, stdio_print, protocol,
                         &stdio_stream_p, locals_dict, (kt_obj_dict_t *)&stdio_locals_dict);

// The three objects share one type and differ only in fd, which decides the permitted direction.
// They are constant and initialised at compile time, so they hold no state of a run and need no
// set-up.
constinit const kt_sys_stdio_obj_t kt_sys_stdin_obj = {{&kt_sys_stdio_type}, 0};
constinit const kt_sys_stdio_obj_t kt_sys_stdout_obj = {{&kt_sys_stdio_type}, 1};
constinit const kt_sys_stdio_obj_t kt_sys_stderr_obj = {{&kt_sys_stdio_type}, 2};
