// The itertools module's iterator classes, in three files: the simple iterators
// (moditertools.cpp, which also holds the module), the combinatoric ones
// (itertools_combinatorics.cpp) and the ones that share their source between several iterators,
// groupby and tee (itertools_shared.cpp).
#pragma once

#include "py/obj.h"

extern const kt_obj_type_t itertools_count_type;
extern const kt_obj_type_t itertools_cycle_type;
extern const kt_obj_type_t itertools_repeat_type;
extern const kt_obj_type_t itertools_accumulate_type;
extern const kt_obj_type_t itertools_chain_type;
extern const kt_obj_type_t itertools_compress_type;
extern const kt_obj_type_t itertools_dropwhile_type;
extern const kt_obj_type_t itertools_takewhile_type;
extern const kt_obj_type_t itertools_filterfalse_type;
extern const kt_obj_type_t itertools_islice_type;
extern const kt_obj_type_t itertools_pairwise_type;
extern const kt_obj_type_t itertools_starmap_type;
extern const kt_obj_type_t itertools_zip_longest_type;

extern const kt_obj_type_t itertools_product_type;
extern const kt_obj_type_t itertools_permutations_type;
extern const kt_obj_type_t itertools_combinations_type;
extern const kt_obj_type_t itertools_combinations_with_replacement_type;

extern const kt_obj_type_t itertools_groupby_type;
extern const kt_obj_type_t itertools_grouper_type;
extern const kt_obj_type_t itertools_tee_type;
extern const struct kt_obj_fun_builtin_var_t itertools_tee_obj;

// "<itertools.NAME object at 0x...>", as every itertools object without a repr of its own prints.
void itertools_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind);
// The items of an iterable as a tuple (the iterable itself when it is one).
kt_obj_t itertools_tuple_of(kt_obj_t iterable);
