// The slice rules shared by the I2C and SPI transfer methods.

#include "shared-bindings/busio/buffer_slice.h"

#include "py/binary.h"

void normalize_buffer_bounds(kt_int_t *start, kt_int_t end, size_t *length) {
    kt_int_t n = (kt_int_t)*length;
    if (end < 0) {
        end += n;
    } else if (end >= n) {
        end = n;
    }
    if (*start < 0) {
        *start += n;
        if (*start < 0) {
            *start = 0;
        }
    }
    *length = end < *start ? 0 : (size_t)(end - *start);
}

buffer_slice_t buffer_slice(const kt_buffer_info_t *info, kt_int_t start, kt_int_t end) {
    size_t element_size = kt_binary_get_size(info->typecode);
    if (element_size == 0) {
        element_size = 1; // a buffer of a kind without a type code is bytes
    }
    size_t length = info->len / element_size;
    normalize_buffer_bounds(&start, end, &length);
    if (length == 0) {
        return buffer_slice_t{(uint8_t *)info->buf, 0};
    }
    return buffer_slice_t{(uint8_t *)info->buf + (size_t)start * element_size, length * element_size};
}
