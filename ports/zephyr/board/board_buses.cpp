// The board's bus functions: each builds its bus from its operating-system device on the
// first call and returns the same object ever after (they survive every run). A device that is
// not ready gives OSError(ENODEV).
//
// The simulated board also offers board.SPI() (the SPI controller) while the wiring file
// attaches a part to it; without one, the board module is the board's own.

#include "lib/rtos/os_errno.h"
#include "lib/rtos/sim_spi.h"
#include "lib/rtos/sim_uart.h"
#include "ports/zephyr/board/board_buses.h"
#include "py/objexcept.h"
#include "py/objmodule.h"
#include "shared-bindings/busio/I2C.h"
#include "shared-bindings/busio/SPI.h"
#include "shared-bindings/busio/UART_stream.h"

DEVICE_DECLARE(flexcomm2_lpi2c2);
DEVICE_DECLARE(flexcomm3_lpi2c3);
DEVICE_DECLARE(flexcomm7_lpi2c7);
DEVICE_DECLARE(flexcomm2_lpuart2);
DEVICE_DECLARE(flexcomm4_lpuart4);
DEVICE_DECLARE(flexcomm1_lpspi1);

extern const kt_obj_module_t board_module;

namespace {

constexpr uint16_t uart_receive_buffer_size = 128;

const device *ready_device(const device *dev) {
    if (!device_is_ready(dev)) {
        kt_raise_OSError(OS_ENODEV);
    }
    return dev;
}

template <int index> kt_obj_t board_i2c(const device *dev) {
    static busio_i2c_obj_t bus;
    static busio_i2c_obj_t *built = nullptr;
    ready_device(dev);
    if (built == nullptr) {
        built = common_hal_busio_i2c_construct_from_device(&bus, dev);
    }
    return KT_OBJ_FROM_PTR(built);
}

template <int index> kt_obj_t board_uart(const device *dev) {
    static busio_uart_obj_t uart;
    static uint8_t receive_buffer[uart_receive_buffer_size];
    static busio_uart_obj_t *built = nullptr;
    ready_device(dev);
    if (built == nullptr) {
        built = common_hal_busio_uart_construct_from_device(&uart, dev, uart_receive_buffer_size, receive_buffer);
        // Host-only: a UART whose far end the simulated board connects can be used from Python.
        if (sim_uart_connected(dev)) {
            built->base.type = &busio_uart_stream_type;
        }
    }
    return KT_OBJ_FROM_PTR(built);
}

kt_obj_t flexcomm2_i2c() { return board_i2c<2>(DEVICE_GET(flexcomm2_lpi2c2)); }
kt_obj_t flexcomm3_i2c() { return board_i2c<3>(DEVICE_GET(flexcomm3_lpi2c3)); }
kt_obj_t flexcomm7_i2c() { return board_i2c<7>(DEVICE_GET(flexcomm7_lpi2c7)); }
kt_obj_t flexcomm2_uart() { return board_uart<2>(DEVICE_GET(flexcomm2_lpuart2)); }
kt_obj_t flexcomm4_uart() { return board_uart<4>(DEVICE_GET(flexcomm4_lpuart4)); }

kt_obj_t flexcomm1_spi() {
    static busio_spi_obj_t bus;
    static busio_spi_obj_t *built = nullptr;
    const device *dev = ready_device(DEVICE_GET(flexcomm1_lpspi1));
    if (built == nullptr) {
        built = common_hal_busio_spi_construct_from_device(&bus, dev);
    }
    return KT_OBJ_FROM_PTR(built);
}

} // namespace

#define BOARD_BUS_FUNCTION(obj_name, fun)                                                          \
    extern constinit const kt_obj_fun_builtin_fixed_t obj_name = {{&kt_type_fun_builtin_0}, {._0 = fun}}

BOARD_BUS_FUNCTION(board_flexcomm2_i2c_obj, flexcomm2_i2c);
BOARD_BUS_FUNCTION(board_flexcomm3_i2c_obj, flexcomm3_i2c);
BOARD_BUS_FUNCTION(board_flexcomm7_i2c_obj, flexcomm7_i2c);
BOARD_BUS_FUNCTION(board_flexcomm2_uart_obj, flexcomm2_uart);
BOARD_BUS_FUNCTION(board_flexcomm4_uart_obj, flexcomm4_uart);
BOARD_BUS_FUNCTION(board_flexcomm1_spi_obj, flexcomm1_spi);

// board.SPI while the simulated board has a part on the SPI controller.
void board_spi_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    (void)self;
    if (attr == KT_QSTR_SPI && dest[0] == KT_OBJ_NULL && sim_spi_peripheral_count(DEVICE_GET(flexcomm1_lpspi1)) > 0) {
        dest[0] = KT_OBJ_FROM_PTR(&board_flexcomm1_spi_obj);
    }
}

KT_REGISTER_MODULE_DELEGATION(board_module, board_spi_attr);
