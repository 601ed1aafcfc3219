// The stream methods of a UART. A read waits for each byte up to the timeout and returns what
// arrived; nothing at all is None, as for a stream that would block.

#include "shared-bindings/busio/UART_stream.h"

#include "lib/rtos/os_errno.h"
#include "py/argcheck.h"
#include "py/objint.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objstr.h"
#include "py/vstr.h"
#include "py/stream_methods.h"
#include "shared-bindings/util/property.h"
#include "shared-bindings/util/util.h"

namespace {

constexpr size_t read_all_chunk = 64;

busio_uart_obj_t *native(kt_obj_t self_in) {
    busio_uart_obj_t *self = (busio_uart_obj_t *)KT_OBJ_TO_PTR(self_in);
    if (common_hal_busio_uart_deinited(self)) {
        raise_deinited_error();
    }
    return self;
}

kt_uint_t stream_read(kt_obj_t self_in, void *buf, kt_uint_t size, int *errcode) {
    size_t got = common_hal_busio_uart_read(native(self_in), (uint8_t *)buf, size);
    if (got == 0 && size > 0) {
        *errcode = OS_EAGAIN;
        return KT_STREAM_FAILED;
    }
    return got;
}

kt_uint_t stream_write(kt_obj_t self_in, const void *buf, kt_uint_t size, int *errcode) {
    (void)errcode;
    return common_hal_busio_uart_write(native(self_in), (const uint8_t *)buf, size);
}

kt_uint_t stream_ioctl(kt_obj_t self_in, kt_uint_t request, uintptr_t arg, int *errcode) {
    busio_uart_obj_t *self = native(self_in);
    if (request == KT_STREAM_POLL) {
        kt_uint_t ready = 0;
        if ((arg & KT_STREAM_POLL_RD) && common_hal_busio_uart_rx_characters_available(self) > 0) {
            ready |= KT_STREAM_POLL_RD;
        }
        return ready | (arg & KT_STREAM_POLL_WR);
    }
    if (request == KT_STREAM_FLUSH) {
        return 0;
    }
    *errcode = OS_EINVAL;
    return KT_STREAM_FAILED;
}

// One read of the engine: up to n bytes, or (n None) chunks until one comes back short.
kt_obj_t uart_read(size_t n_args, const kt_obj_t *args) {
    busio_uart_obj_t *self = native(args[0]);
    bool all = n_args < 2 || args[1] == kt_const_none;
    kt_int_t n = all ? (kt_int_t)read_all_chunk : kt_obj_get_int(args[1]);
    if (n < 0) {
        kt_arg_error_invalid(KT_QSTR_nbytes);
    }
    vstr_t vstr;
    vstr_init(&vstr, (size_t)n);
    for (;;) {
        size_t got = common_hal_busio_uart_read(self, (uint8_t *)vstr_add_len(&vstr, (size_t)n), (size_t)n);
        vstr.len -= (size_t)n - got;
        if (!all || got < (size_t)n) {
            break;
        }
    }
    if (vstr.len == 0 && n > 0) {
        return kt_const_none;
    }
    return kt_obj_new_bytes_from_vstr(&vstr);
}

kt_obj_t uart_readinto(size_t n_args, const kt_obj_t *args) {
    busio_uart_obj_t *self = native(args[0]);
    kt_buffer_info_t info;
    kt_get_buffer_raise(args[1], &info, KT_BUFFER_WRITE);
    size_t length = info.len;
    if (n_args > 2 && args[2] != kt_const_none) {
        kt_int_t n = kt_obj_get_int(args[2]);
        if (n >= 0 && (size_t)n < length) {
            length = (size_t)n;
        }
    }
    size_t got = common_hal_busio_uart_read(self, (uint8_t *)info.buf, length);
    return got == 0 && length > 0 ? kt_const_none : kt_obj_new_int_from_uint(got);
}

kt_obj_t uart_flush(kt_obj_t self_in) {
    native(self_in);
    return kt_const_none;
}

kt_obj_t uart_get_in_waiting(kt_obj_t self_in) {
    return kt_obj_new_int_from_uint(common_hal_busio_uart_rx_characters_available(native(self_in)));
}

kt_obj_t uart_get_out_waiting(kt_obj_t self_in) {
    native(self_in);
    return kt_obj_new_small_int(0);
}

kt_obj_t uart_reset_input_buffer(kt_obj_t self_in) {
    common_hal_busio_uart_clear_rx_buffer(native(self_in));
    return kt_const_none;
}

kt_obj_t seconds_or_none(kt_float_t seconds) { return seconds < 0 ? kt_const_none : kt_obj_new_float(seconds); }

// None means forever; otherwise a number of seconds, not negative.
kt_float_t seconds_from(kt_obj_t value, qstr name) {
    if (value == kt_const_none) {
        return -1.0f;
    }
    return kt_arg_validate_obj_float_non_negative(value, 0.0f, name);
}

kt_obj_t uart_get_timeout(kt_obj_t self_in) {
    return seconds_or_none(common_hal_busio_uart_get_timeout(native(self_in)));
}

kt_obj_t uart_set_timeout(kt_obj_t self_in, kt_obj_t value) {
    common_hal_busio_uart_set_timeout(native(self_in), seconds_from(value, KT_QSTR_timeout));
    return kt_const_none;
}

kt_obj_t uart_get_write_timeout(kt_obj_t self_in) {
    return seconds_or_none(common_hal_busio_uart_get_write_timeout(native(self_in)));
}

kt_obj_t uart_set_write_timeout(kt_obj_t self_in, kt_obj_t value) {
    common_hal_busio_uart_set_write_timeout(native(self_in), seconds_from(value, KT_QSTR_write_timeout));
    return kt_const_none;
}

KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(uart_read_obj, 1, 2, uart_read);
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(uart_readinto_obj, 2, 3, uart_readinto);
KT_DEFINE_CONST_FUN_OBJ_1(uart_flush_obj, uart_flush);
KT_DEFINE_CONST_FUN_OBJ_1(uart_reset_input_buffer_obj, uart_reset_input_buffer);
KT_DEFINE_CONST_FUN_OBJ_1(uart_get_in_waiting_obj, uart_get_in_waiting);
KT_DEFINE_CONST_FUN_OBJ_1(uart_get_out_waiting_obj, uart_get_out_waiting);
KT_DEFINE_CONST_FUN_OBJ_1(uart_get_timeout_obj, uart_get_timeout);
KT_DEFINE_CONST_FUN_OBJ_2(uart_set_timeout_obj, uart_set_timeout);
KT_DEFINE_CONST_FUN_OBJ_1(uart_get_write_timeout_obj, uart_get_write_timeout);
KT_DEFINE_CONST_FUN_OBJ_2(uart_set_write_timeout_obj, uart_set_write_timeout);
KT_DEFINE_PROPERTY_GETTER(uart_in_waiting_obj, &uart_get_in_waiting_obj);
KT_DEFINE_PROPERTY_GETTER(uart_out_waiting_obj, &uart_get_out_waiting_obj);
KT_DEFINE_PROPERTY_GETSET(uart_timeout_obj, &uart_get_timeout_obj, &uart_set_timeout_obj);
KT_DEFINE_PROPERTY_GETSET(uart_write_timeout_obj, &uart_get_write_timeout_obj, &uart_set_write_timeout_obj);

const kt_rom_map_elem_t uart_stream_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_read), KT_ROM_PTR(&uart_read_obj)},
    {KT_ROM_QSTR(KT_QSTR_readinto), KT_ROM_PTR(&uart_readinto_obj)},
    {KT_ROM_QSTR(KT_QSTR_readline), KT_ROM_PTR(&kt_stream_unbuffered_readline_obj)},
    {KT_ROM_QSTR(KT_QSTR_readlines), KT_ROM_PTR(&kt_stream_unbuffered_readlines_obj)},
    {KT_ROM_QSTR(KT_QSTR_write), KT_ROM_PTR(&kt_stream_write_obj)},
    {KT_ROM_QSTR(KT_QSTR_flush), KT_ROM_PTR(&uart_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_in_waiting), KT_ROM_PTR(&uart_in_waiting_obj)},
    {KT_ROM_QSTR(KT_QSTR_out_waiting), KT_ROM_PTR(&uart_out_waiting_obj)},
    {KT_ROM_QSTR(KT_QSTR_reset_input_buffer), KT_ROM_PTR(&uart_reset_input_buffer_obj)},
    {KT_ROM_QSTR(KT_QSTR_reset_output_buffer), KT_ROM_PTR(&uart_flush_obj)},
    {KT_ROM_QSTR(KT_QSTR_timeout), KT_ROM_PTR(&uart_timeout_obj)},
    {KT_ROM_QSTR(KT_QSTR_write_timeout), KT_ROM_PTR(&uart_write_timeout_obj)},
};

} // namespace

KT_DEFINE_CONST_DICT(busio_uart_stream_locals_dict, uart_stream_locals_table);

constinit const kt_stream_p_t busio_uart_stream_p = {0, stream_read, stream_write, stream_ioctl, 0, 0, 0, 0};

KT_DEFINE_CONST_OBJ_TYPE(busio_uart_stream_type, KT_QSTR_UART, KT_TYPE_FLAG_SPECIAL_ACCESSORS, protocol,
                         &busio_uart_stream_p, locals_dict, (kt_obj_dict_t *)&busio_uart_stream_locals_dict, parent,
                         &busio_uart_type);
