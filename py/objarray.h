// Typed arrays: array, bytearray and memoryview share one record. Their storage is a heap
// block the collector does not scan; arrays keep spare slots at the end, a memoryview an
// offset into the buffer it views.
#pragma once

#include "py/binary.h"
#include "py/obj.h"

struct kt_obj_array_t {
    kt_obj_base_t base;
    size_t typecode : 8; // for a memoryview bit 7 is the writable flag
    size_t free : 24;    // array/bytearray: spare slots at the end; memoryview: start offset in items
    size_t len;          // items
    void *items;
};

// A view also holds the object whose buffer it views, so that object (and the memory it
// lends) stays alive as long as the view does.
struct kt_obj_memoryview_t {
    kt_obj_array_t array;
    kt_obj_t owner;
    bool released; // by release() or the end of a with block: the view is empty and refuses use
};

#define KT_OBJ_ARRAY_TYPECODE_FLAG_RW (0x80)

extern const kt_obj_type_t kt_type_array;
extern const kt_obj_type_t kt_type_bytearray;
extern const kt_obj_type_t kt_type_memoryview;

// The methods bytearray shares with array, and its table with the bytes methods.
extern const struct kt_obj_fun_builtin_fixed_t kt_array_append_obj, kt_array_extend_obj;
extern kt_obj_dict_t kt_bytearray_locals_dict;
extern const struct kt_obj_fun_builtin_var_t kt_memoryview_hex_obj;

kt_obj_t kt_obj_new_bytearray(size_t n, const void *bytes);
kt_obj_t kt_obj_new_bytearray_of_zeros(size_t n);
// A bytearray over memory that something else owns (not copied).
kt_obj_t kt_obj_new_bytearray_by_ref(size_t n, void *items);
// A writable view of n items of typecode at items (the caller keeps the memory alive).
kt_obj_t kt_obj_new_memoryview(int typecode, size_t n, void *items);
