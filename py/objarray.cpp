// array, bytearray and memoryview: construction, growth, subscripts and slices, operators,
// iteration, the buffer protocol and printing. Growing an array never frees its old storage:
// a memoryview may still point into it, and the collector frees it once nothing does.

#include "py/objarray.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objlist.h"
#include "py/objslice.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/objtype.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/sequence.h"

namespace {

// Implements array, bytearray and memoryview over one shared record, so the same slot functions
// and many of the methods serve all three types. The free field has two meanings: spare item slots
// after len in an array or bytearray, but the offset of the first item in a view. For this reason
// reads go through data_of, and whatever grows or shrinks storage must first rule out a view.
// Methods enter through array_self or growable_self, which find the record under a subclass
// instance and refuse a released view. Growth passes through ensure_room, after which any pointer
// into items must be fetched again because the storage may have moved.
kt_obj_array_t *array_obj(kt_obj_t o) { return (kt_obj_array_t *)KT_OBJ_TO_PTR(o); }

// The typecode field also carries the read-write flag of a view, so it must be masked off before
// the code is compared or looked up.
int code_of(const kt_obj_array_t *a) { return (int)(a->typecode & ~KT_OBJ_ARRAY_TYPECODE_FLAG_RW); }
size_t item_size(const kt_obj_array_t *a) { return kt_binary_get_size(code_of(a)); }
bool is_view(const kt_obj_array_t *a) { return a->base.type == &kt_type_memoryview; }
// Only views can be read-only. An array or bytearray does not carry the flag and counts as
// writable without it.
bool is_writable(const kt_obj_array_t *a) { return !is_view(a) || (a->typecode & KT_OBJ_ARRAY_TYPECODE_FLAG_RW); }

void check_writable(const kt_obj_array_t *a) {
    if (!is_writable(a)) {
        kt_raise_TypeError(KT_ERROR_TEXT("cannot modify read-only memory"));
    }
}

// a itself, unless it is a released view.
kt_obj_array_t *usable(kt_obj_array_t *a) {
    // The released flag exists only in the longer memoryview record, so is_view has to be tested
    // before the cast reads it.
    if (is_view(a) && ((const kt_obj_memoryview_t *)a)->released) {
        kt_raise_ValueError(KT_ERROR_TEXT("operation forbidden on released memoryview object"));
    }
    return a;
}

// Stands in for the storage of an empty array, so callers never see a null buffer.
uint64_t no_items = 0;

// The first item: a view starts at its offset.
uint8_t *data_of(const kt_obj_array_t *a) {
    // This covers both an array that has never held an item and a released view, whose items
    // pointer is cleared. The returned address is only good for zero-length work.
    if (a->items == nullptr) {
        return (uint8_t *)&no_items;
    }
    // The offset counts items, not bytes: a view with free 3 over 4-byte items starts 12 bytes in.
    // In an array free is spare room and must not be added.
    return (uint8_t *)a->items + (is_view(a) ? a->free * item_size(a) : 0);
}

bool is_array_type(const kt_obj_type_t *t) {
    return t == &kt_type_array || t == &kt_type_bytearray || t == &kt_type_memoryview;
}

// The array record under o (the native object of a subclass instance included), or null.
kt_obj_array_t *as_array(kt_obj_t o) {
    // Small integers, interned strings, immediates and floats are encoded in the word itself and
    // have no record to look at.
    if (!kt_obj_is_obj(o)) {
        return nullptr;
    }
    const kt_obj_type_t *t = kt_obj_get_type(o);
    if (is_array_type(t)) {
        return array_obj(o);
    }
    // An instance of a Python subclass wraps a native object, so the record is the one inside the
    // instance and not the instance itself.
    if (kt_obj_is_instance_type(t)) {
        const kt_obj_type_t *native = kt_obj_class_native_base(t);
        if (native != nullptr && is_array_type(native)) {
            return array_obj(kt_obj_cast_to_native_base(o, native));
        }
    }
    return nullptr;
}

// Entry point for methods that accept an array, a bytearray or a view that is not released. Unlike
// array_obj, which casts blindly, it checks the type and unwraps subclass instances.
kt_obj_array_t *array_self(kt_obj_t o) {
    kt_obj_array_t *a = as_array(o);
    if (a == nullptr) {
        // The call is made for the exception it raises. The line after the block relies on it not
        // returning here, since a is still null.
        kt_obj_cast_to_native_base_or_raise(o, &kt_type_array);
    }
    return usable(a);
}

// Makes a record for exactly n items with no spare slots. The items are not filled in here;
// callers write them afterwards. With n 0 no block is allocated and items stays null, which
// data_of and ensure_room both expect.
kt_obj_array_t *new_array(const kt_obj_type_t *type, int typecode, size_t n) {
    kt_obj_array_t *a = kt_obj_malloc(kt_obj_array_t, type);
    a->typecode = (size_t)typecode;
    a->free = 0;
    a->len = n;
    a->items = n == 0 ? nullptr : m_malloc_without_collect(m_size_mul(n, kt_binary_get_size(typecode)));
    return a;
}

// Makes room for at least `more` items beyond len; spare slots are zero. The old block is
// left to the collector, never freed here.
void ensure_room(kt_obj_array_t *a, size_t more, size_t alloc_items) {
    // alloc_items is the wanted total, not the increase, and must be at least len + more. The test
    // for 0 lets a caller ask for an empty reservation without allocating.
    if (a->free >= more || alloc_items == 0) {
        return;
    }
    size_t size = item_size(a);
    size_t new_bytes = m_size_mul(alloc_items, size);
    // Growing the existing block is tried first. A null result, or having no block yet, leads to a
    // fresh allocation and a copy of the len items in use.
    void *grown = a->items == nullptr ? nullptr : m_realloc_maybe(a->items, new_bytes, false);
    if (grown == nullptr) {
        grown = m_malloc_without_collect(new_bytes);
        if (a->len != 0) {
            std::memcpy(grown, a->items, a->len * size);
        }
    }
    // Clears all slots past len, whichever way the block was obtained, so that the spare slots are
    // zero as promised.
    std::memset((uint8_t *)grown + a->len * size, 0, new_bytes - a->len * size);
    a->items = grown;
    // Free is recomputed from the new total: with len 8 and alloc_items 16 it becomes 8.
    a->free = alloc_items - a->len;
}

// Adds one converted item. The caller must have excluded views, because items is indexed directly
// and free is treated as spare room.
void array_append(kt_obj_array_t *a, kt_obj_t value) {
    // Reserves eight slots at a time, so a run of appends allocates only once in eight: at len 8
    // with free 0 the block becomes 16 items, and the next seven appends find room.
    ensure_room(a, 1, a->len + 8);
    kt_binary_set_val_array(code_of(a), a->items, a->len, value);
    // The item is counted only after it has been stored, so a value that fails to convert leaves
    // len as it was.
    a->len += 1;
    a->free -= 1;
}

// Appends raw bytes (a whole number of items).
void array_append_bytes(kt_obj_array_t *a, const void *bytes, size_t n_bytes) {
    size_t size = item_size(a);
    // Checked before anything is changed, so a bad length leaves the array intact. For example, 5
    // bytes cannot be added to an array of 2-byte items.
    if (n_bytes % size != 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("bytes length not a multiple of item size"));
    }
    size_t n = n_bytes / size;
    // Nothing to add. Returning here also keeps a still empty array from reaching the copy with
    // null items.
    if (n == 0) {
        return;
    }
    // The source may be this array's own storage, which growing can move.
    void *copy = m_malloc_without_collect(n_bytes);
    std::memcpy(copy, bytes, n_bytes);
    // Grows to the exact size needed, without the slack array_append asks for. With len 3, free 5
    // and n 2 there is room already, and the array ends with len 5 and free 3.
    ensure_room(a, n, a->len + n);
    std::memcpy((uint8_t *)a->items + a->len * size, copy, n_bytes);
    a->len += n;
    a->free -= n;
}

// Adds from a buffer if the object lends one, else by iterating. The buffer route copies raw bytes
// and ignores the source's typecode, so four 1-byte items become two items in an array of 2-byte
// items.
void array_extend(kt_obj_array_t *a, kt_obj_t iterable) {
    kt_buffer_info_t info;
    if (kt_get_buffer(iterable, &info, KT_BUFFER_READ)) {
        array_append_bytes(a, info.buf, info.len);
        return;
    }
    kt_obj_iter_buf_t iter_buf;
    kt_obj_t iter = kt_getiter(iterable, &iter_buf);
    kt_obj_t item;
    // Items are added one by one, so if the iterator or a conversion raises midway, the items
    // already added stay.
    while ((item = kt_iternext(iter)) != KT_OBJ_NULL) {
        array_append(a, item);
    }
}

// ---- Constructors ----

int typecode_from(kt_obj_t code) {
    size_t len;
    const char *text = kt_obj_str_get_data(code, &len);
    // An empty string gives code 0, and the length test below then rejects it before the code is
    // looked up.
    int c = len > 0 ? (uint8_t)text[0] : 0;
    // The internal code that marks a bytearray is refused too. Otherwise a script could create an
    // array that the rest of this code would print and search as a bytearray.
    if (len != 1 || c == KT_BYTEARRAY_TYPECODE || kt_binary_get_size(c) == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("bad typecode"));
    }
    return c;
}

// Exact types only. An instance of a subclass of bytes or bytearray takes the general route in
// array_make_new.
bool is_bytes_like(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_bytes) || kt_obj_is_exact_type(o, &kt_type_bytearray);
}

kt_obj_t array_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 2, false));
    int typecode = typecode_from(args[0]);
    kt_obj_array_t *a = new_array(&kt_type_array, typecode, 0);
    if (n_args == 2) {
        // The bytes are taken as the raw memory of the items, so their count must be a multiple of
        // the item size.
        if (is_bytes_like(args[1])) {
            kt_buffer_info_t info;
            kt_get_buffer_raise(args[1], &info, KT_BUFFER_READ);
            array_append_bytes(a, info.buf, info.len);
        } else {
            kt_obj_t len = kt_obj_len_maybe(args[1]);
            // If the source can tell its length, room for that many items is reserved at once,
            // which spares array_extend repeated growth. A source without a length, such as a
            // generator, grows the array as it goes.
            if (len != KT_OBJ_NULL) {
                size_t n = (size_t)kt_obj_small_int_value(len);
                ensure_room(a, n, n);
            }
            array_extend(a, args[1]);
        }
    }
    return KT_OBJ_FROM_PTR(a);
}

// Chooses by the type of the first argument: a count, text with an encoding, an object that lends
// a buffer, or any other iterable of byte values. Integers are tested first because a count must
// not be treated as content.
kt_obj_t bytearray_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(0, 3, false));
    if (n_args == 0) {
        return kt_obj_new_bytearray(0, nullptr);
    }
    kt_obj_t arg = args[0];
    // Both integer forms count: the small one held in the word and the one kept in an object.
    if (kt_obj_is_small_int(arg) || kt_obj_is_exact_type(arg, &kt_type_int)) {
        if (n_args > 1) {
            kt_raise_TypeError(KT_ERROR_TEXT("wrong number of arguments"));
        }
        kt_int_t n = kt_obj_get_int(arg);
        if (n < 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("negative count"));
        }
        return kt_obj_new_bytearray_of_zeros((size_t)n);
    }
    if (kt_obj_is_qstr(arg) || kt_obj_is_exact_type(arg, &kt_type_str)) {
        // An encoding must be present, but its value is not looked at: the string's stored bytes
        // are copied as they are.
        if (n_args < 2) {
            kt_raise_TypeError(KT_ERROR_TEXT("string argument without an encoding"));
        }
        size_t len;
        const char *text = kt_obj_str_get_data(arg, &len);
        return kt_obj_new_bytearray(len, text);
    }
    kt_buffer_info_t info;
    // Comes after the string test because a string lends its bytes as a buffer too and would
    // otherwise be accepted without an encoding.
    if (kt_get_buffer(arg, &info, KT_BUFFER_READ)) {
        return kt_obj_new_bytearray(info.len, info.buf);
    }
    kt_obj_t ba = kt_obj_new_bytearray(0, nullptr);
    array_extend(array_obj(ba), arg);
    return ba;
}

// Builds a view of n items that begins offset items after items. Nothing is copied, so writes
// through the view change the shared memory. The owner is the object the memory came from; it is
// stored in the view and reported as obj, and may be KT_OBJ_NULL.
kt_obj_t new_view(int typecode, bool writable, size_t n, void *items, size_t offset, kt_obj_t owner) {
    // The offset is kept in the free field, so anything above 0xffffff is refused here instead of
    // being stored.
    if (offset > 0xffffff) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("memoryview offset too large"));
    }
    kt_obj_memoryview_t *v = kt_obj_malloc(kt_obj_memoryview_t, &kt_type_memoryview);
    v->array.typecode = (size_t)typecode | (writable ? KT_OBJ_ARRAY_TYPECODE_FLAG_RW : 0);
    v->array.free = offset;
    v->array.len = n;
    v->array.items = items;
    v->owner = owner;
    v->released = false;
    return KT_OBJ_FROM_PTR(v);
}

kt_obj_t memoryview_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    (void)type;
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(1, 1, false));
    kt_buffer_info_t info;
    // Asks for a writable buffer first, without the raise flag, so a read-only object such as
    // bytes simply answers no. Only the second, read-only request raises for an object that has no
    // buffer.
    bool writable = kt_get_buffer(args[0], &info, KT_BUFFER_RW);
    if (!writable) {
        kt_get_buffer_raise(args[0], &info, KT_BUFFER_READ);
    }
    size_t size = kt_binary_get_size(info.typecode);
    // A typecode without an item size cannot be indexed, so the memory is shown as unsigned bytes.
    // This also keeps the division below from dividing by zero.
    if (size == 0) {
        size = 1;
        info.typecode = 'B';
    }
    return new_view(info.typecode, writable, info.len / size, info.buf, 0, args[0]);
}

// ---- Slots ----

void array_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    kt_obj_array_t *a = array_obj(self);
    // The typecode tells a bytearray from an array here, since both types share this print slot.
    if (code_of(a) == KT_BYTEARRAY_TYPECODE) {
        kt_print_str(print, "bytearray(b");
        kt_str_print_quoted(print, data_of(a), a->len, true);
        kt_print_str(print, ")");
        return;
    }
    kt_printf(print, "array('%c'", code_of(a));
    // An empty array prints without a list, as array('B') and not array('B', []).
    if (a->len > 0) {
        kt_print_str(print, ", [");
        for (size_t i = 0; i < a->len; ++i) {
            if (i > 0) {
                kt_print_str(print, ", ");
            }
            kt_obj_print_helper(print, kt_binary_get_val_array(code_of(a), data_of(a), i), PRINT_REPR);
        }
        kt_print_str(print, "]");
    }
    kt_print_str(print, ")");
}

// Answers truth and length from len. KT_OBJ_NULL reports any other operator as unsupported.
kt_obj_t array_unary_op(kt_unary_op_t op, kt_obj_t self) {
    kt_obj_array_t *a = usable(array_obj(self));
    switch (op) {
        case KT_UNARY_OP_BOOL:
            return kt_obj_new_bool(a->len != 0);
        case KT_UNARY_OP_LEN:
            return kt_obj_new_small_int((kt_int_t)a->len);
        default:
            return KT_OBJ_NULL;
    }
}

// The element type of a buffer: bytearray bytes count as unsigned bytes.
int folded_code(int typecode) { return typecode == KT_BYTEARRAY_TYPECODE ? 'B' : typecode; }

// Compares by value: bytewise where that gives the value order (unsigned bytes, or equal
// integer types for equality), else item by item.
bool array_compare(kt_binary_op_t op, kt_obj_array_t *a, const kt_buffer_info_t *b) {
    int code_a = folded_code(code_of(a)), code_b = folded_code(b->typecode);
    size_t size_b = kt_binary_get_size(code_b);
    // A buffer whose typecode has no item size is compared as unsigned bytes, as
    // memoryview_make_new treats it.
    if (size_b == 0) {
        code_b = 'B';
        size_b = 1;
    }
    size_t len_b = b->len / size_b;
    // Order by bytes holds for unsigned bytes only. In a signed byte array -1 is stored as 0xff
    // and would rank above 1.
    bool bytes_order = code_a == 'B' && code_b == 'B';
    // Floats are left out even for equality: 0.0 and -0.0 are equal but differ in their bits,
    // while a NaN has equal bits and is not equal to itself.
    bool same_ints = code_a == code_b && !kt_binary_is_float(code_a);
    if (bytes_order || (op == KT_BINARY_OP_EQUAL && same_ints)) {
        return kt_seq_cmp_bytes(op, data_of(a), a->len * item_size(a), (const uint8_t *)b->buf, len_b * size_b);
    }
    // Different lengths can never be equal, so no item needs to be read.
    if (op == KT_BINARY_OP_EQUAL && a->len != len_b) {
        return false;
    }
    // Only the items both sides have are compared. Lengths are counted in items, since the two
    // item sizes may differ.
    size_t n = a->len < len_b ? a->len : len_b;
    for (size_t i = 0; i < n; ++i) {
        kt_obj_t x = kt_binary_get_val_array(code_a, data_of(a), i);
        kt_obj_t y = kt_binary_get_val_array(code_b, b->buf, i);
        if (!kt_obj_equal(x, y)) {
            // The first unequal pair decides the whole result. For an ordering operator the same
            // operator is put to that pair, so comparing 1, 5 with 1, 7 for less asks whether 5 is
            // less than 7.
            return op != KT_BINARY_OP_EQUAL && kt_binary_op(op, x, y) == kt_const_true;
        }
    }
    // All shared items are equal, so the length decides: 1, 2 is less than 1, 2, 3 because 2 is
    // less than 3.
    switch (op) {
        case KT_BINARY_OP_LESS:
            return a->len < len_b;
        case KT_BINARY_OP_LESS_EQUAL:
            return a->len <= len_b;
        case KT_BINARY_OP_MORE:
            return a->len > len_b;
        case KT_BINARY_OP_MORE_EQUAL:
            return a->len >= len_b;
        default:
            // Equality arrives here with equal lengths, since a mismatch has already returned
            // false above.
            return a->len == len_b;
    }
}

// The first index in start..stop whose item equals value, or -1.
int64_t array_find(const kt_obj_array_t *a, kt_obj_t value, size_t start, size_t stop) {
    // len is read again on each step because comparing with value can run Python code, which may
    // shrink the array during the search. A start at or past stop finds nothing.
    for (size_t i = start; i < stop && i < a->len; ++i) {
        if (kt_obj_same_or_equal(kt_binary_get_val_array(code_of(a), data_of(a), i), value)) {
            // The 64-bit result has room for every 32-bit index as well as for -1.
            return (int64_t)i;
        }
    }
    return -1;
}

// Whether needle occurs in the bytes of haystack.
bool contains_bytes(const uint8_t *haystack, size_t len, const uint8_t *needle, size_t n) {
    // An empty run of bytes is found in any buffer, an empty one included.
    if (n == 0) {
        return true;
    }
    // Written as i + n <= len because len - n would wrap round for a needle longer than the
    // haystack. With len 5 and n 2 the starts tried are 0 to 3.
    for (size_t i = 0; i + n <= len; ++i) {
        if (std::memcmp(haystack + i, needle, n) == 0) {
            return true;
        }
    }
    return false;
}

// A bytearray holds a byte value (0 to 255) or a run of bytes.
bool bytearray_contains(kt_obj_array_t *a, kt_obj_t value) {
    kt_int_t byte;
    // An integer is looked up as one byte. Everything else must be a run of bytes.
    if (kt_obj_get_int_maybe(value, &byte)) {
        if (byte < 0 || byte > 255) {
            kt_raise_ValueError(KT_ERROR_TEXT("byte must be in range(0, 256)"));
        }
        return std::memchr(data_of(a), (int)byte, a->len) != nullptr;
    }
    kt_buffer_info_t info;
    // A string is turned away by name, because it would pass the buffer test with its stored
    // bytes.
    if (kt_obj_is_str(value) || !kt_get_buffer(value, &info, KT_BUFFER_READ)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("a bytes-like object is required, not '%s'"), kt_obj_get_type_str(value));
    }
    return contains_bytes(data_of(a), a->len, (const uint8_t *)info.buf, info.len);
}

// Returns a new array of the same type and typecode; a itself is not touched, even for the
// in-place operator. The caller has ruled out views.
kt_obj_t array_repeat(kt_obj_array_t *a, kt_int_t times) {
    size_t n = kt_seq_multiply_len(a->len, times);
    kt_obj_array_t *r = new_array(a->base.type, code_of(a), n);
    // An empty result has null items, so there is nothing to copy into.
    if (n != 0) {
        kt_seq_multiply(data_of(a), item_size(a), a->len, (size_t)times, r->items);
    }
    return KT_OBJ_FROM_PTR(r);
}

// The record is on the left, and rhs may be any object. KT_OBJ_NULL means the operation is not
// supported for these operands, which includes adding to or repeating a view.
kt_obj_t array_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    kt_obj_array_t *a = usable(array_obj(lhs));
    kt_buffer_info_t info;
    switch (op) {
        case KT_BINARY_OP_ADD: {
            if (is_view(a) || !kt_get_buffer(rhs, &info, KT_BUFFER_READ)) {
                return KT_OBJ_NULL;
            }
            // The result takes the type and typecode of the left side, and the bytes of the right
            // side are appended as raw items. The total must therefore be a whole number of the
            // left side's items.
            kt_obj_array_t *r = new_array(a->base.type, code_of(a), 0);
            array_append_bytes(r, data_of(a), a->len * item_size(a));
            array_append_bytes(r, info.buf, info.len);
            return KT_OBJ_FROM_PTR(r);
        }
        case KT_BINARY_OP_INPLACE_ADD:
            if (is_view(a)) {
                return KT_OBJ_NULL;
            }
            array_extend(a, rhs);
            // Returns the same object, so other references to the array see the added items.
            return lhs;
        case KT_BINARY_OP_MULTIPLY:
        case KT_BINARY_OP_REVERSE_MULTIPLY:
        case KT_BINARY_OP_INPLACE_MULTIPLY: {
            kt_int_t times;
            if (is_view(a) || !kt_obj_get_int_maybe(rhs, &times)) {
                return KT_OBJ_NULL;
            }
            kt_obj_t r = array_repeat(a, times);
            if (op != KT_BINARY_OP_INPLACE_MULTIPLY) {
                return r;
            }
            // In place: take over the repeated storage.
            a->items = array_obj(r)->items;
            a->len = array_obj(r)->len;
            // The repeated block was made for exactly len items, so no spare slots are left. The
            // old block is only dropped, not freed, because a view may still point into it.
            a->free = 0;
            return lhs;
        }
        case KT_BINARY_OP_EQUAL:
        case KT_BINARY_OP_LESS:
        case KT_BINARY_OP_LESS_EQUAL:
        case KT_BINARY_OP_MORE:
        case KT_BINARY_OP_MORE_EQUAL:
            // Text is never equal to bytes, though it lends its bytes as a buffer.
            if (kt_obj_is_str(rhs) || !kt_get_buffer(rhs, &info, KT_BUFFER_READ)) {
                return kt_const_false;
            }
            return kt_obj_new_bool(array_compare(op, a, &info));
        case KT_BINARY_OP_CONTAINS:
            if (code_of(a) != KT_BYTEARRAY_TYPECODE) {
                return kt_obj_new_bool(array_find(a, rhs, 0, a->len) >= 0); // arrays and views hold numbers
            }
            return kt_obj_new_bool(bytearray_contains(a, rhs));
        default:
            return KT_OBJ_NULL;
    }
}

// a[start:stop] = the items of value (step 1). Arrays grow or shrink; a view must be writable
// and keep its length.
// The items a slice of a is assigned from: an array-like value with a's item size, or bytes
// for 1-byte items (none to delete the slice).
kt_buffer_info_t slice_source(const kt_obj_array_t *a, kt_obj_t value) {
    kt_buffer_info_t info = {nullptr, 0, 'B'};
    // Deletion is treated as assigning nothing: the zero length makes array_store_slice close the
    // gap.
    if (value == KT_OBJ_NULL) {
        return info;
    }
    kt_obj_array_t *src = as_array(value);
    if (src != nullptr) {
        kt_get_buffer_raise(value, &info, KT_BUFFER_READ);
        // Only item sizes are compared, not typecodes, because the items are copied as raw bytes
        // without conversion.
        if (item_size(src) != item_size(a)) {
            kt_raise_ValueError(KT_ERROR_TEXT("lhs and rhs should be compatible"));
        }
    } else if (item_size(a) == 1 && kt_obj_is_exact_type(value, &kt_type_bytes)) {
        kt_get_buffer_raise(value, &info, KT_BUFFER_READ);
    } else {
        // Lists, strings and other iterables are not accepted as the source of a slice assignment.
        kt_raise_NotImplementedError(nullptr);
    }
    return info;
}

// Replaces the items from start up to stop with the items of value. The subtraction for removed is
// unsigned, so stop must not be below start.
void array_store_slice(kt_obj_array_t *a, const kt_bound_slice_t *s, kt_obj_t value) {
    size_t size = item_size(a);
    kt_buffer_info_t info = slice_source(a, value);
    size_t start = (size_t)s->start, stop = (size_t)s->stop;
    size_t n = info.len / size, removed = stop - start;
    if (is_view(a)) {
        check_writable(a);
        // A view has no storage of its own to resize, so the item counts must match exactly.
        if (n != removed) {
            kt_raise_ValueError(KT_ERROR_TEXT("memoryview slice assignment must keep the length"));
        }
        // The source may overlap the target, for instance two slices of the same view, which
        // memmove allows.
        std::memmove(data_of(a) + start * size, info.buf, n * size);
        return;
    }
    // Copy the source first: it may be this array, whose storage moves when it grows.
    void *src = nullptr;
    if (n != 0) {
        src = m_malloc_without_collect(n * size);
        std::memcpy(src, info.buf, n * size);
    }
    if (n > removed) {
        // Opens the gap before the new items go in. With len 5 and four items assigned to 1:3,
        // grow is 2, the two items from index 3 move to index 5, and len becomes 7.
        size_t grow = n - removed;
        ensure_room(a, grow, a->len + grow);
        // Fetched after ensure_room, which may have replaced the storage.
        uint8_t *d = (uint8_t *)a->items;
        std::memmove(d + (stop + grow) * size, d + stop * size, (a->len - stop) * size);
        a->len += grow;
        a->free -= grow;
    } else if (n < removed) {
        // Closes the gap. With len 5 and one item assigned to 1:4, shrink is 2, the last item
        // moves from index 4 to 2, and len becomes 3.
        size_t shrink = removed - n;
        uint8_t *d = (uint8_t *)a->items;
        std::memmove(d + (stop - shrink) * size, d + stop * size, (a->len - stop) * size);
        // Clears the slots given up at the end, which keeps the rule that spare slots are zero.
        std::memset(d + (a->len - shrink) * size, 0, shrink * size);
        a->len -= shrink;
        a->free += shrink;
    }
    if (n != 0) {
        std::memcpy((uint8_t *)a->items + start * size, src, n * size);
    }
}

// A slice of an array or bytearray with a step other than 1: loaded as a new array, deleted,
// or assigned exactly as many items as it selects.
kt_obj_t array_stepped_slice(kt_obj_array_t *a, const kt_bound_slice_t *s, kt_obj_t value) {
    size_t size = item_size(a), n = kt_seq_slice_count(s);
    // The value argument selects the operation: the sentinel loads, KT_OBJ_NULL deletes, and
    // anything else is assigned.
    if (value == KT_OBJ_SENTINEL) {
        kt_obj_array_t *r = new_array(a->base.type, code_of(a), n);
        kt_seq_gather(data_of(a), size, s, data_of(r));
        return KT_OBJ_FROM_PTR(r);
    }
    if (value == KT_OBJ_NULL) {
        size_t len = kt_seq_delete_slice(data_of(a), size, a->len, s);
        // The difference must be added to free before len is overwritten with the new length.
        a->free += a->len - len;
        a->len = len;
        return kt_const_none;
    }
    kt_buffer_info_t info = slice_source(a, value);
    // A stepped slice selects scattered items, so the array cannot stretch or shrink to fit a
    // different count.
    if (info.len / size != n) {
        kt_raise_ValueError_varg(KT_ERROR_TEXT("attempt to assign sequence of size %u to extended slice of size %u"),
                                 (unsigned)(info.len / size), (unsigned)n);
    }
    if (n == 0) {
        return kt_const_none;
    }
    uint8_t *copy = (uint8_t *)m_malloc_without_collect(n * size); // the source may be a itself
    std::memcpy(copy, info.buf, n * size);
    // Signed and wide because a negative step runs past the front. Starting at 4 with step -2 and
    // three items, i takes 4, 2 and 0 and ends at -2, which is never used as an index.
    int64_t i = s->start;
    for (size_t k = 0; k < n; ++k, i += s->step) {
        std::memcpy(data_of(a) + (size_t)i * size, copy + k * size, size);
    }
    return kt_const_none;
}

// Loads, stores and deletes by index or slice, with the operation chosen by value as for any
// subscript slot. Loading a slice copies the items of an array, but from a view it gives another
// view of the same memory.
kt_obj_t array_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_obj_array_t *a = array_self(self);
    if (kt_obj_is_exact_type(index, &kt_type_slice)) {
        kt_bound_slice_t s;
        // False means the step is not 1. The bounds in s are still used by the stepped code.
        if (!kt_seq_get_fast_slice_indexes(a->len, index, &s)) {
            if (is_view(a)) {
                kt_raise_NotImplementedError(nullptr);
            }
            return array_stepped_slice(a, &s, value);
        }
        if (value == KT_OBJ_SENTINEL) {
            size_t n = (size_t)(s.stop - s.start);
            if (is_view(a)) {
                const kt_obj_memoryview_t *v = (const kt_obj_memoryview_t *)a;
                // Offsets add up in items: slicing from 2 and then slicing the result from 3 gives
                // offset 5 on the same items pointer. The new view keeps the original owner and
                // stays read-only if this one is.
                return new_view(code_of(a), is_writable(a), n, a->items,
                                a->free + (size_t)s.start, v->owner);
            }
            kt_obj_array_t *r = new_array(a->base.type, code_of(a), 0);
            array_append_bytes(r, data_of(a) + (size_t)s.start * item_size(a), n * item_size(a));
            return KT_OBJ_FROM_PTR(r);
        }
        // Items cannot be removed from a view, so the deletion is reported as unsupported.
        if (value == KT_OBJ_NULL && is_view(a)) {
            return KT_OBJ_NULL;
        }
        array_store_slice(a, &s, value);
        return kt_const_none;
    }
    if (value == KT_OBJ_NULL && is_view(a)) {
        return KT_OBJ_NULL;
    }
    size_t i = kt_get_index(a->base.type, a->len, index, false);
    if (value == KT_OBJ_NULL) {
        // Deleting one item is done as deleting the slice from i to i + 1, which closes the gap.
        // The slot that falls free is added to the spare ones.
        kt_bound_slice_t one = {(kt_int_t)i, (kt_int_t)i + 1, 1};
        a->len = kt_seq_delete_slice(data_of(a), item_size(a), a->len, &one);
        a->free += 1;
        return kt_const_none;
    }
    if (value == KT_OBJ_SENTINEL) {
        return kt_binary_get_val_array(code_of(a), data_of(a), i);
    }
    // Only stores come this far, so reading from a read-only view is not affected.
    check_writable(a);
    kt_binary_set_val_array(code_of(a), data_of(a), i, value);
    return kt_const_none;
}

// Lends the storage to the caller without a copy. Returns 0 on success and 1 when write access is
// asked of a read-only view, while a released view raises. The length is in bytes, and the
// typecode is given without the read-write flag.
kt_int_t array_get_buffer(kt_obj_t self, kt_buffer_info_t *info, kt_uint_t flags) {
    kt_obj_array_t *a = usable(array_obj(self));
    if ((flags & KT_BUFFER_WRITE) && !is_writable(a)) {
        return 1;
    }
    info->buf = data_of(a);
    info->len = a->len * item_size(a);
    info->typecode = code_of(a);
    return 0;
}

// The iterator in the caller's buffer: the array and the next index; the storage is looked up
// afresh each step since the array may have grown.
kt_obj_t array_it_iternext(kt_obj_t self) {
    kt_obj_iter_buf_t *it = (kt_obj_iter_buf_t *)KT_OBJ_TO_PTR(self);
    kt_obj_array_t *a = array_obj(it->buf[0]);
    size_t i = (size_t)kt_obj_small_int_value(it->buf[1]);
    // The length is tested afresh too, so items added during the loop are visited. Releasing a
    // view sets its length to 0, so an iterator already running over it just ends.
    if (i >= a->len) {
        return KT_OBJ_NULL;
    }
    it->buf[1] = kt_obj_new_small_int((kt_int_t)(i + 1));
    return kt_binary_get_val_array(code_of(a), data_of(a), i);
}

} // namespace

// The unnamed namespace is closed around this record because the macro gives it a global symbol.
// It has to precede array_getiter, which refers to it.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_array_iterator, KT_QSTR_iterator, KT_TYPE_FLAG_ITER_NEXT, iternext, array_it_iternext);

namespace {

kt_obj_t array_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf) {
    // Called only for its check, so that iterating over a released view raises at the start.
    usable(array_obj(self));
    return kt_obj_index_iter_init(&kt_type_array_iterator, iter_buf, self, 0);
}

// Entry point for methods that change the length or need storage owned by the array. In a view
// free is an offset, so growing one would corrupt it.
kt_obj_array_t *growable_self(kt_obj_t o) {
    kt_obj_array_t *a = array_self(o);
    if (is_view(a)) {
        // A view can't be cast to an array, so this call is made to raise the type error for it.
        kt_obj_cast_to_native_base_or_raise(o, &kt_type_array);
    }
    return a;
}

kt_obj_t array_append_method(kt_obj_t self, kt_obj_t value) {
    array_append(growable_self(self), value);
    return kt_const_none;
}

kt_obj_t array_extend_method(kt_obj_t self, kt_obj_t iterable) {
    array_extend(growable_self(self), iterable);
    return kt_const_none;
}

} // namespace

// These two stand outside the unnamed namespace so that code elsewhere can refer to them.
KT_DEFINE_CONST_FUN_OBJ_2(kt_array_append_obj, array_append_method);
KT_DEFINE_CONST_FUN_OBJ_2(kt_array_extend_obj, array_extend_method);

namespace {

// Serves arrays and views alike. For a view it copies only the items in its window, because
// data_of adds the offset and len is the view's own.
kt_obj_t array_tobytes(kt_obj_t self) {
    kt_obj_array_t *a = array_self(self);
    return kt_obj_new_bytes(data_of(a), a->len * item_size(a));
}
KT_DEFINE_CONST_FUN_OBJ_1(array_tobytes_obj, array_tobytes);

// An array may be given its own bytes: array_append_bytes copies the source before it grows the
// storage.
kt_obj_t array_frombytes(kt_obj_t self, kt_obj_t bytes) {
    kt_buffer_info_t info;
    kt_get_buffer_raise(bytes, &info, KT_BUFFER_READ);
    array_append_bytes(growable_self(self), info.buf, info.len);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(array_frombytes_obj, array_frombytes);

kt_obj_t array_tolist(kt_obj_t self) {
    kt_obj_array_t *a = array_self(self);
    kt_obj_t list = kt_obj_new_list(a->len, nullptr);
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    // The list is created at its full length and then filled in place.
    for (size_t i = 0; i < n; ++i) {
        items[i] = kt_binary_get_val_array(code_of(a), data_of(a), i);
    }
    return list;
}
KT_DEFINE_CONST_FUN_OBJ_1(array_tolist_obj, array_tolist);

// pop([i]): the item at i (the last by default), removed.
kt_obj_t array_pop(size_t n_args, const kt_obj_t *args) {
    kt_obj_array_t *a = growable_self(args[0]);
    if (a->len == 0) {
        kt_raise_IndexError(KT_ERROR_TEXT("pop from empty array"));
    }
    size_t i = a->len - 1;
    if (n_args > 1) {
        kt_int_t index;
        if (!kt_obj_get_index_maybe(args[1], &index)) {
            kt_raise_TypeError(KT_ERROR_TEXT("array indices must be integers"));
        }
        // A negative index counts from the end. With 5 items -2 gives 3, while -6 gives -1 and is
        // refused. The sum is made in 64 bits because index may be the extreme value that stands
        // for a very large integer.
        int64_t at = index < 0 ? (int64_t)index + (int64_t)a->len : index;
        if (at < 0 || at >= (int64_t)a->len) {
            kt_raise_IndexError(KT_ERROR_TEXT("pop index out of range"));
        }
        i = (size_t)at;
    }
    // The item is read before the deletion moves the later items over it.
    kt_obj_t item = kt_binary_get_val_array(code_of(a), data_of(a), i);
    kt_bound_slice_t one = {(kt_int_t)i, (kt_int_t)i + 1, 1};
    a->len = kt_seq_delete_slice(data_of(a), item_size(a), a->len, &one);
    a->free += 1;
    return item;
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(array_pop_obj, 1, 2, array_pop);

// insert(i, value): i counts as in list.insert (clamped to the ends).
kt_obj_t array_insert(kt_obj_t self, kt_obj_t index, kt_obj_t value) {
    kt_obj_array_t *a = growable_self(self);
    // Resolved against the length before the append, so i may equal the old length, which puts the
    // item at the end.
    size_t i = kt_get_index(a->base.type, a->len, index, true);
    array_append(a, value); // converted and checked first, then moved into place
    size_t size = item_size(a);
    // Fetched after the append, which may have moved the storage.
    uint8_t *d = data_of(a);
    // Holds one item of up to 8 bytes while the others move up.
    uint8_t item[8];
    std::memcpy(item, d + (a->len - 1) * size, size);
    // Inserting at 2 into three items: the append makes len 4, one item moves from index 2 to 3,
    // and the saved item goes to index 2.
    std::memmove(d + (i + 1) * size, d + i * size, (a->len - 1 - i) * size);
    std::memcpy(d + i * size, item, size);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(array_insert_obj, array_insert);

// index(value[, start[, stop]]), bounds counted as in list.index.
kt_obj_t array_index(size_t n_args, const kt_obj_t *args) {
    kt_obj_array_t *a = array_self(args[0]);
    // Both bounds are clamped to the length, so out-of-range bounds narrow the search and raise
    // nothing.
    size_t start = n_args > 2 ? kt_get_index(a->base.type, a->len, args[2], true) : 0;
    size_t stop = n_args > 3 ? kt_get_index(a->base.type, a->len, args[3], true) : a->len;
    int64_t i = array_find(a, args[1], start, stop);
    if (i < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("array.index(x): x not in array"));
    }
    return kt_obj_new_small_int((kt_int_t)i);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(array_index_obj, 2, 4, array_index);

kt_obj_t array_count(kt_obj_t self, kt_obj_t value) {
    kt_obj_array_t *a = array_self(self);
    kt_int_t n = 0;
    // Each search resumes just after the last match. After a match on the last item it starts at
    // len and finds nothing.
    for (int64_t i = array_find(a, value, 0, a->len); i >= 0; i = array_find(a, value, (size_t)i + 1, a->len)) {
        ++n;
    }
    return kt_obj_new_small_int(n);
}
KT_DEFINE_CONST_FUN_OBJ_2(array_count_obj, array_count);

// Removes the first equal item only, and raises ValueError if there is none.
kt_obj_t array_remove(kt_obj_t self, kt_obj_t value) {
    kt_obj_array_t *a = growable_self(self);
    int64_t i = array_find(a, value, 0, a->len);
    if (i < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("array.remove(x): x not in array"));
    }
    kt_bound_slice_t one = {(kt_int_t)i, (kt_int_t)i + 1, 1};
    a->len = kt_seq_delete_slice(data_of(a), item_size(a), a->len, &one);
    a->free += 1;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(array_remove_obj, array_remove);

// Swaps the items end for end (reverse) or the bytes within each item (byteswap).
void swap_units(uint8_t *data, size_t count, size_t unit) {
    // The test sees j before it is lowered. For count 5 it swaps 0 with 4 and 1 with 3, then stops
    // because 3 < 3 fails, leaving the middle item. For count 0 the first test fails and nothing
    // is touched.
    for (size_t i = 0, j = count; i + 1 < j--; ++i) {
        // A unit may be at most 8 bytes long.
        uint8_t tmp[8];
        std::memcpy(tmp, data + i * unit, unit);
        std::memcpy(data + i * unit, data + j * unit, unit);
        std::memcpy(data + j * unit, tmp, unit);
    }
}

kt_obj_t array_reverse(kt_obj_t self) {
    kt_obj_array_t *a = growable_self(self);
    swap_units(data_of(a), a->len, item_size(a));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(array_reverse_obj, array_reverse);

kt_obj_t array_byteswap(kt_obj_t self) {
    kt_obj_array_t *a = growable_self(self);
    size_t size = item_size(a);
    for (size_t i = 0; i < a->len; ++i) {
        // Reverses the bytes of one item by treating each byte as a unit, so 12 34 56 78 becomes
        // 78 56 34 12. Items of one byte are unchanged.
        swap_units(data_of(a) + i * size, size, 1);
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(array_byteswap_obj, array_byteswap);

// fromlist(list): every item is checked before any is added.
kt_obj_t array_fromlist(kt_obj_t self, kt_obj_t list) {
    kt_obj_array_t *a = growable_self(self);
    if (!kt_obj_is_exact_type(list, &kt_type_list)) {
        list = kt_obj_cast_to_native_base_or_raise(list, &kt_type_list);
    }
    size_t n;
    kt_obj_t *items;
    kt_obj_list_get(list, &n, &items);
    // Values are converted into a separate array first. If one of them is refused, a has not been
    // changed, unlike with array_extend.
    kt_obj_array_t *staged = new_array(&kt_type_array, code_of(a), n);
    for (size_t i = 0; i < n; ++i) {
        kt_binary_set_val_array(code_of(a), staged->items, i, items[i]);
    }
    array_append_bytes(a, data_of(staged), n * item_size(a));
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(array_fromlist_obj, array_fromlist);

// tofile(f): the items' bytes through f.write, without a copy.
kt_obj_t array_tofile(kt_obj_t self, kt_obj_t file) {
    // Raises for an unsuitable or released self before the file object is involved.
    array_self(self);
    kt_obj_t call[3];
    kt_load_method(file, KT_QSTR_write, call);
    // The first two entries are filled by kt_load_method and the argument follows them. The array
    // itself is passed, and write reads it through the buffer protocol.
    call[2] = self;
    kt_call_method_n_kw(1, 0, call);
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_2(array_tofile_obj, array_tofile);

// fromfile(f, n): n items read through f.read; when fewer came they are kept and EOFError says
// so (a part of an item is a ValueError, as for frombytes).
kt_obj_t array_fromfile(kt_obj_t self, kt_obj_t file, kt_obj_t count) {
    kt_obj_array_t *a = growable_self(self);
    kt_int_t n = kt_obj_get_int(count);
    if (n < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("negative count"));
    }
    // The byte count is computed with the checked multiplication, so a huge n can't wrap round to
    // a small request.
    size_t size = item_size(a), wanted = m_size_mul((size_t)n, size);
    kt_obj_t call[3];
    kt_load_method(file, KT_QSTR_read, call);
    call[2] = kt_obj_new_int_from_uint((kt_uint_t)wanted);
    kt_obj_t data = kt_call_method_n_kw(1, 0, call);
    if (!kt_obj_is_exact_type(data, &kt_type_bytes)) {
        kt_raise_TypeError(KT_ERROR_TEXT("read() didn't return bytes"));
    }
    kt_buffer_info_t info;
    kt_get_buffer_raise(data, &info, KT_BUFFER_READ);
    // Appending comes before the length test, so a short read keeps the whole items that did
    // arrive. If they end in part of an item, this raises and none are kept.
    array_append_bytes(a, info.buf, info.len);
    if (info.len < wanted) {
        kt_raise_msg(&kt_type_EOFError, KT_ERROR_TEXT("read() didn't return enough bytes"));
    }
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_3(array_fromfile_obj, array_fromfile);

// Methods of array only. The bytearray record names its own dictionary, and views have the smaller
// table further down.
KT_CONSTINIT const kt_rom_map_elem_t array_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_append), KT_ROM_PTR(&kt_array_append_obj)},
    {KT_ROM_QSTR(KT_QSTR_extend), KT_ROM_PTR(&kt_array_extend_obj)},
    {KT_ROM_QSTR(KT_QSTR_tobytes), KT_ROM_PTR(&array_tobytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_frombytes), KT_ROM_PTR(&array_frombytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_tolist), KT_ROM_PTR(&array_tolist_obj)},
    {KT_ROM_QSTR(KT_QSTR_pop), KT_ROM_PTR(&array_pop_obj)},
    {KT_ROM_QSTR(KT_QSTR_insert), KT_ROM_PTR(&array_insert_obj)},
    {KT_ROM_QSTR(KT_QSTR_index), KT_ROM_PTR(&array_index_obj)},
    {KT_ROM_QSTR(KT_QSTR_count), KT_ROM_PTR(&array_count_obj)},
    {KT_ROM_QSTR(KT_QSTR_remove), KT_ROM_PTR(&array_remove_obj)},
    {KT_ROM_QSTR(KT_QSTR_reverse), KT_ROM_PTR(&array_reverse_obj)},
    {KT_ROM_QSTR(KT_QSTR_byteswap), KT_ROM_PTR(&array_byteswap_obj)},
    {KT_ROM_QSTR(KT_QSTR_fromlist), KT_ROM_PTR(&array_fromlist_obj)},
    {KT_ROM_QSTR(KT_QSTR_tofile), KT_ROM_PTR(&array_tofile_obj)},
    {KT_ROM_QSTR(KT_QSTR_fromfile), KT_ROM_PTR(&array_fromfile_obj)},
};
KT_DEFINE_CONST_DICT(array_locals_dict, array_locals_table);

// The attributes a one-dimensional, contiguous view has beyond itemsize, format, nbytes,
// readonly and obj.
bool view_layout_attr(kt_obj_array_t *a, qstr attr, kt_obj_t *dest) {
    kt_obj_t one;
    switch (attr) {
        case KT_QSTR_ndim:
            dest[0] = kt_obj_new_small_int(1);
            break;
        case KT_QSTR_shape:
            one = kt_obj_new_int_from_uint((kt_uint_t)a->len);
            dest[0] = kt_obj_new_tuple(1, &one);
            break;
        // The distance between items in bytes, which equals the item size because a view can't be
        // sliced with a step.
        case KT_QSTR_strides:
            one = kt_obj_new_small_int((kt_int_t)item_size(a));
            dest[0] = kt_obj_new_tuple(1, &one);
            break;
        case KT_QSTR_suboffsets:
            dest[0] = kt_obj_new_tuple(0, nullptr);
            break;
        case KT_QSTR_contiguous:
        case KT_QSTR_c_contiguous:
        case KT_QSTR_f_contiguous:
            dest[0] = kt_const_true;
            break;
        default:
            return false; // a method, which a released view may still look up
    }
    // Checked after the switch so that names not handled here have already returned without
    // raising. A result already placed in dest does not matter when this raises.
    usable(a);
    return true;
}

// itemsize and typecode of an array; itemsize, format, nbytes, readonly, obj and the layout of
// a view.
void array_attr(kt_obj_t self, qstr attr, kt_obj_t *dest) {
    // A filled dest[0] asks for a store or a delete. Leaving dest untouched tells the caller that
    // the request was not carried out.
    if (dest[0] != KT_OBJ_NULL) {
        return; // read-only
    }
    kt_obj_array_t *a = array_obj(self);
    bool view = is_view(a);
    // The internal bytearray code is shown as B, so a view of a bytearray reports an ordinary
    // format.
    char code = code_of(a) == KT_BYTEARRAY_TYPECODE ? 'B' : (char)code_of(a);
    if (attr == KT_QSTR_itemsize) {
        // usable is applied inside each branch and not at the top, so that method names can still
        // be looked up on a released view, release and __exit__ among them.
        dest[0] = kt_obj_new_small_int((kt_int_t)item_size(usable(a)));
    } else if (attr == (view ? KT_QSTR_format : KT_QSTR_typecode)) {
        dest[0] = kt_obj_new_str_via_qstr(&code, 1);
    } else if (view && attr == KT_QSTR_nbytes) {
        dest[0] = kt_obj_new_int_from_uint((kt_uint_t)(usable(a)->len * item_size(a)));
    } else if (view && attr == KT_QSTR_readonly) {
        dest[0] = kt_obj_new_bool(!is_writable(usable(a)));
    } else if (view && attr == KT_QSTR_obj) {
        kt_obj_t owner = ((const kt_obj_memoryview_t *)usable(a))->owner;
        dest[0] = owner == KT_OBJ_NULL ? kt_const_none : owner;
    } else if (!view || !view_layout_attr(a, attr, dest)) {
        // Tells the caller to go on looking in the type's locals dictionary.
        dest[1] = KT_OBJ_SENTINEL; // the methods
    }
}

bool is_byte_format(int typecode) {
    int c = folded_code(typecode);
    return c == 'B' || c == 'b';
}

// cast(format[, shape]): the same bytes seen as other items. One side must be a byte format,
// as items of two wider formats need not line up; views here have one dimension.
kt_obj_t memoryview_cast(size_t n_args, const kt_obj_t *args) {
    kt_obj_array_t *a = array_self(args[0]);
    int typecode = typecode_from(args[1]);
    if (!is_byte_format(code_of(a)) && !is_byte_format(typecode)) {
        kt_raise_TypeError(KT_ERROR_TEXT("memoryview: cannot cast between two non-byte formats"));
    }
    size_t bytes = a->len * item_size(a), size = kt_binary_get_size(typecode);
    // Eight bytes cast to a 4-byte format give two items, while six bytes leave a remainder of 2
    // and are refused.
    if (bytes % size != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("memoryview: length is not a multiple of itemsize"));
    }
    if (n_args > 2) {
        size_t dims;
        kt_obj_t *shape;
        kt_obj_get_array(args[2], &dims, &shape);
        if (dims != 1) {
            kt_raise_NotImplementedError(KT_ERROR_TEXT("memoryview: only one dimension"));
        }
        // The optional shape adds no information; it must state exactly the item count that
        // follows from the sizes.
        if (kt_obj_get_int(shape[0]) != (kt_int_t)(bytes / size)) {
            kt_raise_TypeError(KT_ERROR_TEXT("memoryview: product(shape) * itemsize != buffer size"));
        }
    }
    const kt_obj_memoryview_t *v = (const kt_obj_memoryview_t *)a;
    // The offset is folded into the pointer and restarts at 0, because it counts items of the old
    // size: an offset of 3 bytes can't be expressed in 4-byte items.
    return new_view(typecode, is_writable(a), bytes / size, data_of(a), 0, v->owner);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(memoryview_cast_obj, 2, 3, memoryview_cast);

// A read-only view of the same items.
kt_obj_t memoryview_toreadonly(kt_obj_t self) {
    kt_obj_array_t *a = array_self(self);
    const kt_obj_memoryview_t *v = (const kt_obj_memoryview_t *)a;
    // Keeps pointer, offset and owner and drops only the write flag. The original view stays
    // writable, and its changes show through this one.
    return new_view(code_of(a), false, a->len, a->items, a->free, v->owner);
}
KT_DEFINE_CONST_FUN_OBJ_1(memoryview_toreadonly_obj, memoryview_toreadonly);

// Reads the released flag directly and does not call usable, so a released view can still be
// printed.
void memoryview_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    (void)kind;
    const kt_obj_memoryview_t *v = (const kt_obj_memoryview_t *)KT_OBJ_TO_PTR(self);
    kt_printf(print, "<%smemory at %p>", v->released ? "released " : "", KT_OBJ_TO_PTR(self));
}

// The view lets go of the buffer: it becomes empty, and any later use raises ValueError.
kt_obj_t memoryview_release(kt_obj_t self) {
    // The released state is not checked, so releasing twice does no harm, as when a with block
    // releases its view early. Slices and casts made earlier hold their own pointer and owner and
    // go on working.
    kt_obj_memoryview_t *v = (kt_obj_memoryview_t *)array_obj(kt_obj_cast_to_native_base_or_raise(self, &kt_type_memoryview));
    v->released = true;
    v->array.len = 0;
    v->array.free = 0;
    v->array.items = nullptr;
    v->owner = KT_OBJ_NULL;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(memoryview_release_obj, memoryview_release);

// Entering a with block on a released view raises; otherwise the view itself is what the block
// works with.
kt_obj_t memoryview_enter(kt_obj_t self) {
    array_self(self);
    return self;
}
KT_DEFINE_CONST_FUN_OBJ_1(memoryview_enter_obj, memoryview_enter);

// The three optional arguments describe an exception and are ignored. The result is None, so an
// exception raised in the block is passed on.
kt_obj_t memoryview_exit(size_t n_args, const kt_obj_t *args) {
    (void)n_args;
    return memoryview_release(args[0]);
}
KT_DEFINE_CONST_FUN_OBJ_VAR_BETWEEN(memoryview_exit_obj, 1, 4, memoryview_exit);

// The copying methods are shared with array. Nothing here changes the length, since a view can't
// grow.
KT_CONSTINIT const kt_rom_map_elem_t memoryview_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_cast), KT_ROM_PTR(&memoryview_cast_obj)},
    {KT_ROM_QSTR(KT_QSTR_hex), KT_ROM_PTR(&kt_memoryview_hex_obj)},
    {KT_ROM_QSTR(KT_QSTR_tobytes), KT_ROM_PTR(&array_tobytes_obj)},
    {KT_ROM_QSTR(KT_QSTR_tolist), KT_ROM_PTR(&array_tolist_obj)},
    {KT_ROM_QSTR(KT_QSTR_release), KT_ROM_PTR(&memoryview_release_obj)},
    {KT_ROM_QSTR(KT_QSTR_toreadonly), KT_ROM_PTR(&memoryview_toreadonly_obj)},
    {KT_ROM_QSTR(KT_QSTR___enter__), KT_ROM_PTR(&memoryview_enter_obj)},
    {KT_ROM_QSTR(KT_QSTR___exit__), KT_ROM_PTR(&memoryview_exit_obj)},
};
KT_DEFINE_CONST_DICT(memoryview_locals_dict, memoryview_locals_table);

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(kt_type_array, KT_QSTR_array, KT_TYPE_FLAG_NONE, make_new, array_make_new, print,
                         array_print, iter, array_getiter, unary_op, array_unary_op, binary_op, array_binary_op,
                         subscr, array_subscr, buffer, array_get_buffer, attr, array_attr, locals_dict,
                         &array_locals_dict);
// Shares its slots with array apart from the constructor and the method dictionary. It has no attr
// slot, so array_attr and its itemsize and typecode don't apply to it.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_bytearray, KT_QSTR_bytearray, KT_TYPE_FLAG_STACK_SLICE | KT_TYPE_FLAG_EQ_ANY_TYPE,
                         make_new, bytearray_make_new, print, array_print, iter, array_getiter, unary_op,
                         array_unary_op, binary_op, array_binary_op, subscr, array_subscr, buffer, array_get_buffer,
                         locals_dict, &kt_bytearray_locals_dict);
// Uses the common slots but its own print, because array_print would read the items. The offset
// and the read-only rule are handled inside the shared functions.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_memoryview, KT_QSTR_memoryview, KT_TYPE_FLAG_STACK_SLICE | KT_TYPE_FLAG_EQ_ANY_TYPE,
                         make_new, memoryview_make_new, print, memoryview_print, iter, array_getiter, unary_op, array_unary_op, binary_op,
                         array_binary_op, locals_dict, &memoryview_locals_dict, subscr, array_subscr, buffer,
                         array_get_buffer, attr, array_attr);

// Copies the n bytes, so the caller keeps its own buffer. With a null pointer only the storage is
// made.
kt_obj_t kt_obj_new_bytearray(size_t n, const void *bytes) {
    kt_obj_array_t *a = new_array(&kt_type_bytearray, KT_BYTEARRAY_TYPECODE, n);
    if (n != 0 && bytes != nullptr) {
        std::memcpy(a->items, bytes, n);
    }
    return KT_OBJ_FROM_PTR(a);
}

kt_obj_t kt_obj_new_bytearray_of_zeros(size_t n) { return kt_obj_new_bytearray(n, nullptr); }

// Wraps the caller's memory without copying it, so that memory must stay valid as long as the
// object uses it, and writes are seen on both sides. Free is 0 because nothing is known about room
// beyond n.
kt_obj_t kt_obj_new_bytearray_by_ref(size_t n, void *items) {
    kt_obj_array_t *a = kt_obj_malloc(kt_obj_array_t, &kt_type_bytearray);
    a->typecode = KT_BYTEARRAY_TYPECODE;
    a->free = 0;
    a->len = n;
    a->items = items;
    return KT_OBJ_FROM_PTR(a);
}

// For native code that exposes its own memory: n counts items, not bytes, and the view is always
// writable. With no owner recorded, obj reads as None and the caller must keep the memory valid
// itself.
kt_obj_t kt_obj_new_memoryview(int typecode, size_t n, void *items) {
    return new_view(typecode, true, n, items, 0, KT_OBJ_NULL);
}
