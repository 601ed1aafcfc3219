// displayio.Bitmap: a rectangle of pixel values of 1 to 32 bits.
#pragma once

#include "shared-module/displayio/Bitmap.h"

extern const kt_obj_type_t displayio_bitmap_type;

// Zeroed storage from the heap; the whole bitmap starts dirty. NotImplementedError for bits
// per value other than 1, 2, 4, 8, 16, 32.
void common_hal_displayio_bitmap_construct(displayio_bitmap_t *self, uint32_t width, uint32_t height,
                                           uint32_t bits_per_value);
// The same over storage the caller owns.
void common_hal_displayio_bitmap_construct_from_buffer(displayio_bitmap_t *self, uint32_t width, uint32_t height,
                                                       uint32_t bits_per_value, uint32_t *data, bool read_only);
void common_hal_displayio_bitmap_deinit(displayio_bitmap_t *self);
bool common_hal_displayio_bitmap_deinited(const displayio_bitmap_t *self);
uint16_t common_hal_displayio_bitmap_get_width(const displayio_bitmap_t *self);
uint16_t common_hal_displayio_bitmap_get_height(const displayio_bitmap_t *self);
uint32_t common_hal_displayio_bitmap_get_bits_per_value(const displayio_bitmap_t *self);
// 0 for any position outside.
uint32_t common_hal_displayio_bitmap_get_pixel(const displayio_bitmap_t *self, int16_t x, int16_t y);
// Marks the pixel dirty, then writes it.
void common_hal_displayio_bitmap_set_pixel(displayio_bitmap_t *self, int16_t x, int16_t y, uint32_t value);
void common_hal_displayio_bitmap_fill(displayio_bitmap_t *self, uint32_t value);
// The whole storage; 0 on success, 1 when it cannot be given.
kt_int_t common_hal_displayio_bitmap_get_buffer(displayio_bitmap_t *self, kt_buffer_info_t *bufinfo, kt_uint_t flags);

// For the bindings: the bitmap behind a Bitmap argument (TypeError naming arg_name otherwise;
// the deinitialised error once deinitialised).
displayio_bitmap_t *displayio_bitmap_of(kt_obj_t obj, qstr arg_name);
// A value that fits the bitmap: an int in 0..2^bits_per_value - 1 (ValueError naming arg_name).
uint32_t displayio_bitmap_value_of(const displayio_bitmap_t *bitmap, kt_obj_t value, qstr arg_name);
