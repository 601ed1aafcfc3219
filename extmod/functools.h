// The native core of functools (module _functools): partial (functools_partial.cpp), the
// lru_cache wrapper (functools_lru_cache.cpp), reduce and cmp_to_key (modfunctools.cpp). The
// rest of functools is Python, frozen (frozen/functools.py).
#pragma once

#include "py/obj.h"

extern const kt_obj_type_t functools_partial_type;
extern const kt_obj_type_t functools_lru_cache_wrapper_type;

// The attributes a program stores on a partial or a cache wrapper (update_wrapper sets
// __wrapped__, __name__ and others), kept in a dict of their own made on first use, __dict__
// included. On a load it cannot answer, dest asks the type's methods next.
void functools_attr_dict(kt_obj_dict_t **dict, qstr attr, kt_obj_t *dest);

// Calls fun with the positionals of two arrays one after the other and n_kw keyword pairs; the
// argument array lives on the Python stack for the call only.
kt_obj_t functools_call(kt_obj_t fun, size_t n_first, const kt_obj_t *first, size_t n_second, const kt_obj_t *second,
                        size_t n_kw, const kt_obj_t *kw_pairs);
