// The combinatoric iterators of itertools: product, permutations, combinations and
// combinations_with_replacement. Each reads its pools into tuples first and then steps an array
// of indices into them, in the order the documented equivalent code gives.

#include "extmod/itertools.h"

#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objtuple.h"
#include "py/runtime.h"

namespace {

// What the four share: the pools (one tuple each; one pool for all but product), the indices,
// the length of a result, and whether the first result has been given.
struct combinatoric_t {
    kt_obj_base_t base;
    size_t n_pools;
    kt_obj_t *pools;
    size_t r;        // items per result
    size_t *indices; // r of them
    size_t *cycles;  // permutations only
    bool started;
    bool stopped;
};

combinatoric_t *self_of(kt_obj_t o) { return (combinatoric_t *)KT_OBJ_TO_PTR(o); }

size_t pool_len(const combinatoric_t *self, size_t i) {
    return ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(self->pools[i]))->len;
}

kt_obj_t pool_item(const combinatoric_t *self, size_t i, size_t k) {
    return ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(self->pools[i]))->items[k];
}

combinatoric_t *new_combinatoric(const kt_obj_type_t *type, size_t n_pools, size_t r) {
    combinatoric_t *o = kt_obj_malloc(combinatoric_t, type);
    o->n_pools = n_pools;
    o->pools = m_new(kt_obj_t, n_pools == 0 ? 1 : n_pools);
    o->r = r;
    o->indices = m_new0(size_t, r == 0 ? 1 : r);
    o->cycles = nullptr;
    o->started = false;
    o->stopped = false;
    return o;
}

// The result for the current indices: item indices[i] of pool i (product) or of the one pool.
kt_obj_t current(const combinatoric_t *self) {
    kt_obj_t result = kt_obj_new_tuple(self->r, nullptr);
    kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(result))->items;
    for (size_t i = 0; i < self->r; ++i) {
        items[i] = pool_item(self, self->n_pools == 1 ? 0 : i, self->indices[i]);
    }
    return result;
}

// r given by position or keyword: a non-negative machine integer (None where allowed).
size_t parse_r(kt_obj_t r_obj) {
    kt_int_t r = kt_obj_get_int(r_obj);
    if (r < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("r must be non-negative"));
    }
    return (size_t)r;
}

typedef bool (*advance_fun_t)(combinatoric_t *self);

// The first result, then each one the advance function steps to, until it says there is none.
kt_obj_t combinatoric_next(kt_obj_t self_in, advance_fun_t advance) {
    combinatoric_t *self = self_of(self_in);
    if (self->stopped) {
        return KT_OBJ_NULL;
    }
    if (self->started && !advance(self)) {
        self->stopped = true;
        return KT_OBJ_NULL;
    }
    self->started = true;
    return current(self);
}

// ---- product ----

kt_obj_t product_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_int_t repeat = 1;
    for (size_t i = 0; i < n_kw; ++i) {
        kt_obj_t key = args[n_args + 2 * i];
        if (!kt_obj_is_qstr(key) || kt_obj_qstr_value(key) != KT_QSTR_repeat) {
            kt_raise_TypeError(KT_ERROR_TEXT("product() got an unexpected keyword argument"));
        }
        repeat = kt_obj_get_int(args[n_args + 2 * i + 1]);
    }
    if (repeat < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("repeat argument cannot be negative"));
    }
    if (n_args != 0 && (size_t)repeat > SIZE_MAX / sizeof(kt_obj_t) / n_args) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("repeat argument too large"));
    }
    size_t n_pools = n_args * (size_t)repeat;
    // The pools are read once, before the repeat copies them.
    kt_obj_t *tuples = m_new(kt_obj_t, n_args == 0 ? 1 : n_args);
    for (size_t i = 0; i < n_args; ++i) {
        tuples[i] = itertools_tuple_of(args[i]);
    }
    combinatoric_t *o = new_combinatoric(type, n_pools, n_pools);
    for (size_t i = 0; i < n_pools; ++i) {
        o->pools[i] = tuples[i % n_args];
        if (pool_len(o, i) == 0) {
            o->stopped = true;
        }
    }
    m_del(kt_obj_t, tuples, n_args == 0 ? 1 : n_args);
    return KT_OBJ_FROM_PTR(o);
}

// The rightmost index that can grow does; those after it start again.
bool product_advance(combinatoric_t *self) {
    for (size_t i = self->n_pools; i-- > 0;) {
        if (++self->indices[i] < pool_len(self, i)) {
            return true;
        }
        self->indices[i] = 0;
    }
    return false;
}

kt_obj_t product_iternext(kt_obj_t self) { return combinatoric_next(self, product_advance); }

// ---- permutations ----

kt_obj_t permutations_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_r, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    kt_obj_t pool = itertools_tuple_of(vals[0].u_obj);
    size_t n = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(pool))->len;
    size_t r = vals[1].u_obj == kt_const_none ? n : parse_r(vals[1].u_obj);
    combinatoric_t *o = new_combinatoric(type, 1, r);
    o->pools[0] = pool;
    if (r > n) {
        o->stopped = true;
        return KT_OBJ_FROM_PTR(o);
    }
    // All n indices take part in the rotations, not only the first r.
    m_del(size_t, o->indices, r == 0 ? 1 : r);
    o->indices = m_new(size_t, n == 0 ? 1 : n);
    o->cycles = m_new(size_t, r == 0 ? 1 : r);
    for (size_t i = 0; i < n; ++i) {
        o->indices[i] = i;
    }
    for (size_t i = 0; i < r; ++i) {
        o->cycles[i] = n - i;
    }
    return KT_OBJ_FROM_PTR(o);
}

bool permutations_advance(combinatoric_t *self) {
    size_t n = pool_len(self, 0), r = self->r;
    size_t *indices = self->indices, *cycles = self->cycles;
    for (size_t i = r; i-- > 0;) {
        if (--cycles[i] == 0) {
            // Index i moves to the end; those after it move one to the left.
            size_t first = indices[i];
            for (size_t j = i; j + 1 < n; ++j) {
                indices[j] = indices[j + 1];
            }
            indices[n - 1] = first;
            cycles[i] = n - i;
        } else {
            size_t j = n - cycles[i];
            size_t t = indices[i];
            indices[i] = indices[j];
            indices[j] = t;
            return true;
        }
    }
    return false;
}

kt_obj_t permutations_iternext(kt_obj_t self) { return combinatoric_next(self, permutations_advance); }

// ---- combinations and combinations_with_replacement ----

kt_obj_t combinations_common_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args,
                                      bool replacement) {
    static constexpr kt_arg_t allowed[] = {
        {KT_QSTR_iterable, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_r, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[2];
    kt_arg_parse_all_kw_array(n_args, n_kw, args, 2, allowed, vals);
    kt_obj_t pool = itertools_tuple_of(vals[0].u_obj);
    size_t r = parse_r(vals[1].u_obj);
    combinatoric_t *o = new_combinatoric(type, 1, r);
    o->pools[0] = pool;
    size_t n = pool_len(o, 0);
    if (replacement ? (n == 0 && r > 0) : r > n) {
        o->stopped = true;
    } else if (!replacement) {
        for (size_t i = 0; i < r; ++i) {
            o->indices[i] = i;
        }
    }
    return KT_OBJ_FROM_PTR(o);
}

kt_obj_t combinations_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    return combinations_common_make_new(type, n_args, n_kw, args, false);
}

kt_obj_t combinations_with_replacement_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw,
                                                const kt_obj_t *args) {
    return combinations_common_make_new(type, n_args, n_kw, args, true);
}

// The rightmost index below its highest place grows; those after it follow it in order.
bool combinations_advance(combinatoric_t *self) {
    size_t n = pool_len(self, 0), r = self->r;
    for (size_t i = r; i-- > 0;) {
        if (self->indices[i] != i + n - r) {
            ++self->indices[i];
            for (size_t j = i + 1; j < r; ++j) {
                self->indices[j] = self->indices[j - 1] + 1;
            }
            return true;
        }
    }
    return false;
}

// The rightmost index below the last item grows; those after it take its value.
bool combinations_with_replacement_advance(combinatoric_t *self) {
    size_t n = pool_len(self, 0), r = self->r;
    for (size_t i = r; i-- > 0;) {
        if (self->indices[i] != n - 1) {
            size_t index = self->indices[i] + 1;
            for (size_t j = i; j < r; ++j) {
                self->indices[j] = index;
            }
            return true;
        }
    }
    return false;
}

kt_obj_t combinations_iternext(kt_obj_t self) { return combinatoric_next(self, combinations_advance); }

kt_obj_t combinations_with_replacement_iternext(kt_obj_t self) {
    return combinatoric_next(self, combinations_with_replacement_advance);
}

} // namespace

KT_DEFINE_CONST_OBJ_TYPE(itertools_product_type, KT_QSTR_product, KT_TYPE_FLAG_ITER_NEXT, make_new, product_make_new,
                         print, itertools_print, iternext, product_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_permutations_type, KT_QSTR_permutations, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         permutations_make_new, print, itertools_print, iternext, permutations_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_combinations_type, KT_QSTR_combinations, KT_TYPE_FLAG_ITER_NEXT, make_new,
                         combinations_make_new, print, itertools_print, iternext, combinations_iternext);
KT_DEFINE_CONST_OBJ_TYPE(itertools_combinations_with_replacement_type, KT_QSTR_combinations_with_replacement,
                         KT_TYPE_FLAG_ITER_NEXT, make_new, combinations_with_replacement_make_new, print,
                         itertools_print, iternext, combinations_with_replacement_iternext);
