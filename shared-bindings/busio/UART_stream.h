// The stream face of a UART: read, readinto, readline, readlines, write, flush, in_waiting,
// out_waiting, reset_input_buffer, reset_output_buffer, timeout and write_timeout (seconds,
// None for forever). The USB serial objects are UARTs with these methods; on the simulated
// board, so is a board UART whose far end the wiring file connects.
#pragma once

#include "py/objdict.h"
#include "py/stream.h"
#include "shared-bindings/busio/UART.h"

extern kt_obj_dict_t busio_uart_stream_locals_dict;
extern const kt_stream_p_t busio_uart_stream_p;
// A UART with the stream methods (its name is UART, its parent busio.UART).
extern const kt_obj_type_t busio_uart_stream_type;
