// busio.UART: the type without methods; UARTs cannot be made from pins on this board.

#include "shared-bindings/busio/UART.h"

#include "py/objexcept.h"
#include "py/objtype.h"

namespace {

kt_obj_t uart_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    (void)n_args;
    (void)n_kw;
    (void)args;
    kt_raise_msg(&kt_type_NotImplementedError, nullptr);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(busio_uart_type, KT_QSTR_UART, KT_TYPE_FLAG_NONE, make_new, uart_make_new);
