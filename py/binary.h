// Element packing: reading and writing one typed item (array typecodes, and the struct
// module's formats) between bytes and objects.
//
// Codes: 'b' 'B' (1 byte), 'h' 'H' 'e' (2; 'e' is a half-precision float), 'i' 'I' 'l' 'L' 'f'
// (4), 'q' 'Q' 'd' (8), and KT_BYTEARRAY_TYPECODE for the bytes of a bytearray. Upper-case
// integer codes are unsigned. Items are stored in native (little-endian) order unless a byte
// order is given.
#pragma once

#include "py/obj.h"

#define KT_BYTEARRAY_TYPECODE (1)

// The size of one item, 0 for a code that is not an element type.
size_t kt_binary_get_size(int typecode);
bool kt_binary_is_signed(int typecode);
bool kt_binary_is_float(int typecode);

// The item at p (of the code's size) as an object.
kt_obj_t kt_binary_unpack(int typecode, const uint8_t *p, bool big_endian);
// Stores value at p. TypeError for a value of the wrong kind; OverflowError (ValueError for
// bytearray bytes) when an integer does not fit the item.
void kt_binary_pack(int typecode, uint8_t *p, kt_obj_t value, bool big_endian);

// Native-order access to item index of an array of such items.
inline kt_obj_t kt_binary_get_val_array(int typecode, const void *items, size_t index) {
    return kt_binary_unpack(typecode, (const uint8_t *)items + index * kt_binary_get_size(typecode), false);
}
inline void kt_binary_set_val_array(int typecode, void *items, size_t index, kt_obj_t value) {
    kt_binary_pack(typecode, (uint8_t *)items + index * kt_binary_get_size(typecode), value, false);
}

// Half-precision conversions (round to nearest even, overflow to infinity).
float kt_binary_half_to_float(uint16_t h);
uint16_t kt_binary_float_to_half(float f);
