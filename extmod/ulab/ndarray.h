// The n-dimensional array of the ulab package: its record, element types, views and the
// helpers every part of the package shares.
//
// An array either owns its storage (a heap block the collector does not scan) or views the
// data of a root: another array that owns storage, or a foreign object that lends a buffer
// (frombuffer). A foreign buffer is asked for afresh at every access, so a bytearray that was
// resized or moved under the array is noticed instead of read out of bounds.
#pragma once

#include "py/obj.h"

#define ULAB_MAX_DIMS 4

// Element types, named by the typecodes the buffer protocol and array module use.
enum : uint8_t {
    ULAB_BOOL = '?',
    ULAB_UINT8 = 'B',
    ULAB_INT8 = 'b',
    ULAB_UINT16 = 'H',
    ULAB_INT16 = 'h',
    ULAB_FLOAT = 'f',
};

struct ulab_ndarray_t {
    kt_obj_base_t base;
    uint8_t dtype;
    uint8_t ndim;     // 0 for an array of one element and no axes
    uint8_t itemsize;
    uint8_t readonly; // the foreign buffer lent no write access
    size_t len;       // elements: the product of the shape
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_DIMS]; // bytes
    uint8_t *storage; // owned data, or null for a view
    kt_obj_t root;    // a view's owner (an owning array or a foreign object), else null
    size_t offset;    // bytes from the root's data to element 0
    size_t extent;    // bytes of the root's data the view reaches
};

extern const kt_obj_type_t ulab_ndarray_type;

inline bool ulab_is_ndarray(kt_obj_t o) { return kt_obj_is_exact_type(o, &ulab_ndarray_type); }
inline ulab_ndarray_t *ulab_nd(kt_obj_t o) { return (ulab_ndarray_t *)KT_OBJ_TO_PTR(o); }

// ---- Element types (dtype.cpp) ------------------------------------------------------------------

// The dtype objects, in the order bool, uint8, int8, uint16, int16, float (for module tables).
struct ulab_dtype_obj_t {
    kt_obj_base_t base;
    uint8_t code;
};
extern const ulab_dtype_obj_t ulab_dtype_objs[6];

size_t ulab_dtype_size(uint8_t dtype);
bool ulab_dtype_is_int(uint8_t dtype);
// The dtype named by a dtype object, a string or the classes float and bool; TypeError else.
uint8_t ulab_dtype_from_obj(kt_obj_t o);
kt_obj_t ulab_dtype_obj(uint8_t dtype);
const char *ulab_dtype_name(uint8_t dtype);
// numpy's promotion of two array types; int32 results (int8 or int16 with uint16) are float.
uint8_t ulab_promote(uint8_t a, uint8_t b);
// The type a Python number takes part in arithmetic with, next to an array of type other.
uint8_t ulab_scalar_dtype(kt_obj_t value, uint8_t other);
// Whether an operation's result of type from may be written into an array of type to.
bool ulab_can_cast_same_kind(uint8_t from, uint8_t to);

float ulab_load_float(uint8_t dtype, const uint8_t *p);
int32_t ulab_load_int(uint8_t dtype, const uint8_t *p);
void ulab_store_float(uint8_t dtype, uint8_t *p, float v);
void ulab_store_int(uint8_t dtype, uint8_t *p, int32_t v);
// Python objects in and out of elements. Storing refuses an int the type cannot hold.
kt_obj_t ulab_item_get(uint8_t dtype, const uint8_t *p);
void ulab_item_set(uint8_t dtype, uint8_t *p, kt_obj_t value);
// Rows of n elements at a stride, converted to and from the two working types.
void ulab_row_to_float(uint8_t dtype, const uint8_t *p, int32_t stride, size_t n, float *out);
void ulab_row_to_int(uint8_t dtype, const uint8_t *p, int32_t stride, size_t n, int32_t *out);
void ulab_row_from_float(uint8_t dtype, uint8_t *p, int32_t stride, size_t n, const float *in);
void ulab_row_from_int(uint8_t dtype, uint8_t *p, int32_t stride, size_t n, const int32_t *in);

// ---- Arrays and views (ndarray.cpp) -------------------------------------------------------------

// A new C-ordered array owning zeroed storage; MemoryError for sizes beyond memory.
ulab_ndarray_t *ulab_new(uint8_t dtype, uint8_t ndim, const size_t *shape);
ulab_ndarray_t *ulab_new_1d(uint8_t dtype, size_t n);
ulab_ndarray_t *ulab_new_like(const ulab_ndarray_t *a, uint8_t dtype);
// A view of a's data with another shape, strides and first element (offset relative to a's).
ulab_ndarray_t *ulab_view(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape, const int32_t *strides,
                          int64_t offset_from_a);
// An array over a foreign object's buffer: count elements from byte offset.
ulab_ndarray_t *ulab_new_foreign(kt_obj_t owner, uint8_t dtype, size_t offset, size_t count);
// The address of element 0; raises when a foreign buffer no longer covers the array or is
// read-only and write is asked for.
uint8_t *ulab_data(const ulab_ndarray_t *a, bool write);
bool ulab_is_contiguous(const ulab_ndarray_t *a);
// A C-ordered copy (of another type when asked); a itself when already so and copy is false.
ulab_ndarray_t *ulab_contiguous(const ulab_ndarray_t *a, uint8_t dtype, bool copy);
// a with another shape of as many elements: a view of a, or of a C-ordered copy.
ulab_ndarray_t *ulab_reshape(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape);
// Converts an argument to an array: arrays as they are, numbers and sequences as new arrays
// (float unless every item is a bool).
ulab_ndarray_t *ulab_from_obj(kt_obj_t o);
ulab_ndarray_t *ulab_from_obj_dtype(kt_obj_t o, uint8_t dtype);
// An axis argument normalised to 0..ndim-1 (AxisError as a ValueError otherwise).
size_t ulab_axis(kt_obj_t axis, uint8_t ndim);
// A view with axis moved last (for work along one axis).
ulab_ndarray_t *ulab_axis_last(const ulab_ndarray_t *a, size_t axis);
kt_obj_t ulab_shape_tuple(uint8_t ndim, const size_t *shape);
// A shape from an int or a sequence of ints; returns ndim.
uint8_t ulab_shape_from_obj(kt_obj_t o, size_t *shape);
// Reads element i (C order) as a float: the slow path for small irregular work.
float ulab_get_float(const ulab_ndarray_t *a, size_t i);
// The result of a computation: a Python scalar for 0 axes, else the array.
kt_obj_t ulab_result(ulab_ndarray_t *a);

// ---- Walking elements (loop.cpp) ----------------------------------------------------------------

#define ULAB_MAX_OPERANDS 3

// Several operands of one shape, visited row by row: the rows are the last axis after axes of
// one element are dropped and axes that are contiguous in every operand are merged.
struct ulab_walk_t {
    uint8_t ndim;
    uint8_t nops;
    size_t shape[ULAB_MAX_DIMS];
    int32_t strides[ULAB_MAX_OPERANDS][ULAB_MAX_DIMS];
    uint8_t *base[ULAB_MAX_OPERANDS];
};

typedef void (*ulab_row_fun_t)(void *ctx, uint8_t *const *p, const int32_t *stride, size_t n);

void ulab_walk_init(ulab_walk_t *w, uint8_t ndim, const size_t *shape);
// Adds an operand with the given strides (0 along broadcast axes).
void ulab_walk_add(ulab_walk_t *w, uint8_t *base, const int32_t *strides);
void ulab_walk_run(ulab_walk_t *w, ulab_row_fun_t row, void *ctx);
// The broadcast shape of two shapes, ValueError when they do not broadcast; returns ndim.
uint8_t ulab_broadcast_shape(const ulab_ndarray_t *a, const ulab_ndarray_t *b, size_t *shape);
// A shape as numpy writes it, "(2,3)", for messages.
struct ulab_shape_text_t {
    char text[64];
};
const char *ulab_shape_text(ulab_shape_text_t *buf, uint8_t ndim, const size_t *shape);
// a's strides stretched to a broadcast shape of ndim axes.
void ulab_broadcast_strides(const ulab_ndarray_t *a, uint8_t ndim, const size_t *shape, int32_t *strides);
// Calls line(ctx, p, i) for every line of a along its last axis, i counting lines in C order.
void ulab_each_line(const ulab_ndarray_t *a, bool write, void (*line)(void *ctx, uint8_t *p, size_t i), void *ctx);
// Copies src into dst (same shape after broadcasting src), converting the type.
void ulab_assign(ulab_ndarray_t *dst, const ulab_ndarray_t *src);
// Fills every element of a with a Python value.
void ulab_fill(ulab_ndarray_t *a, kt_obj_t value);

// ---- Operators (arith.cpp) ----------------------------------------------------------------------

// Elementwise operations that are functions rather than operators, numbered after those (within the range the enumeration holds).
#define ULAB_OP_ARCTAN2 ((kt_binary_op_t)56)
#define ULAB_OP_MAXIMUM ((kt_binary_op_t)57)
#define ULAB_OP_MINIMUM ((kt_binary_op_t)58)

kt_obj_t ulab_ndarray_binary_op(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
kt_obj_t ulab_ndarray_unary_op(kt_unary_op_t op, kt_obj_t self);
// op over two operands (arrays, numbers, sequences) with broadcasting, into out when given
// (which must have the broadcast shape and a type the result may be cast to); null when an
// operand is of a class numpy would not take.
kt_obj_t ulab_elementwise(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs, ulab_ndarray_t *out);
// As ulab_elementwise, raising TypeError for such operands (numpy's functions add, equal, ...).
kt_obj_t ulab_binary(kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs);
// The truth of an array of at most one element; ValueError for more.
bool ulab_truth(const ulab_ndarray_t *a);
// Whether any element of an array (or number) is nonzero.
bool ulab_any_true(kt_obj_t a);
// Matrix product of vectors and matrices (numerical.cpp).
kt_obj_t ulab_dot(kt_obj_t a, kt_obj_t b);
// f applied to every element as a float; a float array of a's shape.
ulab_ndarray_t *ulab_map_float(const ulab_ndarray_t *a, float (*f)(float));
// f applied to a number (a number back) or to every element of an array or sequence.
kt_obj_t ulab_apply_float(kt_obj_t x, float (*f)(float));

// ---- Indexing and iteration (index.cpp) ---------------------------------------------------------

kt_obj_t ulab_ndarray_subscr(kt_obj_t self, kt_obj_t index, kt_obj_t value);
kt_obj_t ulab_ndarray_getiter(kt_obj_t self, kt_obj_iter_buf_t *iter_buf);
// a[i] along the first axis: a view, or a scalar for one axis.
kt_obj_t ulab_index_first(const ulab_ndarray_t *a, size_t i);

// ---- Printing (print.cpp) -----------------------------------------------------------------------

void ulab_ndarray_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);

// ---- Errors --------------------------------------------------------------------------------------

[[noreturn]] void ulab_raise_axis(kt_int_t axis, uint8_t ndim);
