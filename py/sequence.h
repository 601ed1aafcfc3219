// Operations shared by the sequence types: slice bounds, lexicographic comparison, repetition,
// index and count.
#pragma once

#include "py/obj.h"
#include "py/objslice.h"

// The hash or another machine word folded into a small int (keeps the low 31 bits).
inline kt_obj_t kt_small_int_from_word(kt_uint_t w) { return kt_obj_new_small_int((kt_int_t)(w << 1) >> 1); }

// Resolves a slice against len and makes the bounds directly iterable: start..stop by step.
// True when the step is 1 (a contiguous run).
bool kt_seq_get_fast_slice_indexes(size_t len, kt_obj_t slice, kt_bound_slice_t *indexes);
// The number of items a slice selects (the bounds from kt_seq_get_fast_slice_indexes).
size_t kt_seq_slice_count(const kt_bound_slice_t *indexes);
// Copies the items of item_size bytes that a slice selects from items to dest, in slice order.
void kt_seq_gather(const void *items, size_t item_size, const kt_bound_slice_t *indexes, void *dest);
// Removes the items a slice selects from the len items, keeping the others in order, and zeroes
// the freed slots at the end; returns the new length.
size_t kt_seq_delete_slice(void *items, size_t item_size, size_t len, const kt_bound_slice_t *indexes);
// A new list of the items a slice selects (the bounds from kt_seq_get_fast_slice_indexes).
kt_obj_t kt_seq_extract_slice(const kt_obj_t *items, const kt_bound_slice_t *indexes);

// Lexicographic comparison of two lists or tuples (native objects). The items are re-read at
// every step: an item's __eq__ may change a list while we walk it.
bool kt_seq_cmp_objs(kt_binary_op_t op, kt_obj_t a, kt_obj_t b);
bool kt_seq_cmp_bytes(kt_binary_op_t op, const uint8_t *data1, size_t len1, const uint8_t *data2, size_t len2);

// Reverses the order of len items in place.
void kt_seq_reverse(kt_obj_t *items, size_t len);

// len * times with an overflow check; a negative count counts as 0.
size_t kt_seq_multiply_len(size_t len, kt_int_t times);
// Writes times copies of the len items of item_size bytes to dest.
void kt_seq_multiply(const void *items, size_t item_size, size_t len, size_t times, void *dest);

// seq.index(value[, start[, end]]) and seq.count(value) for a list or tuple: args[0] is the
// (native) sequence. Both re-read the items at every step.
kt_obj_t kt_seq_index_obj(size_t n_args, const kt_obj_t *args);
kt_obj_t kt_seq_count_obj(kt_obj_t seq, kt_obj_t value);
// The first index in start..end (clamped to the current length) whose item equals value, or -1.
kt_int_t kt_seq_find_obj(kt_obj_t seq, kt_obj_t value, size_t start, size_t end);

// An iterator of the given type over seq, in the caller's buffer (a new heap one without), with
// the object in the first word and the position start in the second.
kt_obj_t kt_obj_index_iter_init(const kt_obj_type_t *type, kt_obj_iter_buf_t *iter_buf, kt_obj_t seq, size_t start);
