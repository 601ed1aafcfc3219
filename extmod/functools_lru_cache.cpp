// The wrapper lru_cache puts around a function: results kept by the call's arguments, with
// hit and miss counts. Unbounded, it is a dict from key to result; bounded, each entry is a link
// in a ring ordered from least to most recently used, and a miss with the cache full drops the
// least recent one. A call the function makes to itself may fill or clear the cache meanwhile.

#include "extmod/functools.h"

#include "py/argcheck.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"

namespace {

struct link_t {
    link_t *prev, *next;
    kt_obj_t key, result;
};

struct lru_t {
    kt_obj_base_t base;
    kt_obj_t func;
    kt_obj_t cache_info_type;
    kt_obj_t cache;  // dict: key -> result, or (bounded) key -> link
    kt_int_t maxsize; // -1: unbounded
    bool typed;
    kt_uint_t hits, misses;
    link_t *ring;     // bounded: the ring's root, before the least and after the most recent
    kt_obj_dict_t *attrs;
};

lru_t *lru_of(kt_obj_t o) { return (lru_t *)KT_OBJ_TO_PTR(o); }

void ring_reset(lru_t *self) {
    if (self->ring != nullptr) {
        self->ring->prev = self->ring->next = self->ring;
    }
}

void unlink(link_t *l) {
    l->prev->next = l->next;
    l->next->prev = l->prev;
}

void link_newest(lru_t *self, link_t *l) {
    link_t *root = self->ring;
    l->prev = root->prev;
    l->next = root;
    root->prev->next = l;
    root->prev = l;
}

// _lru_cache_wrapper(user_function, maxsize, typed, cache_info_type)
kt_obj_t lru_make_new(const kt_obj_type_t *type, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_arg_check_num_sig(n_args, n_kw, KT_OBJ_FUN_MAKE_SIG(4, 4, false));
    if (!kt_obj_is_callable(args[0])) {
        kt_raise_TypeError(KT_ERROR_TEXT("the first argument must be callable"));
    }
    kt_int_t maxsize = -1;
    if (args[1] != kt_const_none) {
        if (!kt_obj_get_int_maybe(args[1], &maxsize) || kt_obj_is_float(args[1])) {
            kt_raise_TypeError(KT_ERROR_TEXT("maxsize should be integer or None"));
        }
        maxsize = maxsize < 0 ? 0 : maxsize;
    }
    lru_t *o = kt_obj_malloc(lru_t, type);
    o->func = args[0];
    o->maxsize = maxsize;
    o->typed = kt_obj_is_true(args[2]);
    o->cache_info_type = args[3];
    o->cache = kt_obj_new_dict(0);
    o->hits = o->misses = 0;
    o->ring = maxsize > 0 ? m_new_obj(link_t) : nullptr;
    o->attrs = nullptr;
    ring_reset(o);
    return KT_OBJ_FROM_PTR(o);
}

// Separates the positional arguments from the keyword pairs in a key.
constinit const kt_obj_base_t keyword_mark = {&kt_type_object};

// The arguments as one hashable key: the positionals, then a mark and the keyword pairs, then
// (typed) the class of each value. A lone int or str is its own key.
kt_obj_t make_key(const lru_t *self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    if (!self->typed && n_kw == 0 && n_args == 1 &&
        (kt_obj_is_small_int(args[0]) || kt_obj_is_exact_type(args[0], &kt_type_int) || kt_obj_is_str(args[0]))) {
        return args[0];
    }
    size_t n = n_args + (n_kw != 0 ? 1 + 2 * n_kw : 0) + (self->typed ? n_args + n_kw : 0);
    kt_obj_t key = kt_obj_new_tuple(n, nullptr);
    kt_obj_t *items = ((kt_obj_tuple_t *)KT_OBJ_TO_PTR(key))->items;
    size_t k = 0;
    for (size_t i = 0; i < n_args; ++i) {
        items[k++] = args[i];
    }
    if (n_kw != 0) {
        items[k++] = KT_OBJ_FROM_PTR(&keyword_mark);
        for (size_t i = 0; i < 2 * n_kw; ++i) {
            items[k++] = args[n_args + i];
        }
    }
    if (self->typed) {
        for (size_t i = 0; i < n_args; ++i) {
            items[k++] = KT_OBJ_FROM_PTR(kt_obj_get_type(args[i]));
        }
        for (size_t i = 0; i < n_kw; ++i) {
            items[k++] = KT_OBJ_FROM_PTR(kt_obj_get_type(args[n_args + 2 * i + 1]));
        }
    }
    return key;
}

kt_obj_t call_function(const lru_t *self, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    return kt_call_function_n_kw(self->func, n_args, n_kw, args);
}

kt_obj_t unbounded_call(lru_t *self, kt_obj_t key, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_map_elem_t *e = kt_map_lookup(kt_obj_dict_get_map(self->cache), key, KT_MAP_LOOKUP);
    if (e != nullptr) {
        ++self->hits;
        return e->value;
    }
    ++self->misses;
    kt_obj_t result = call_function(self, n_args, n_kw, args);
    kt_map_lookup(kt_obj_dict_get_map(self->cache), key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = result;
    return result;
}

kt_obj_t bounded_call(lru_t *self, kt_obj_t key, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    kt_map_t *cache = kt_obj_dict_get_map(self->cache);
    kt_map_elem_t *e = kt_map_lookup(cache, key, KT_MAP_LOOKUP);
    if (e != nullptr) {
        link_t *l = (link_t *)KT_OBJ_TO_PTR(e->value);
        unlink(l);
        link_newest(self, l);
        ++self->hits;
        return l->result;
    }
    ++self->misses;
    kt_obj_t result = call_function(self, n_args, n_kw, args);
    // The call may have cached this key itself (a recursive call) or cleared the cache.
    if (kt_map_lookup(cache, key, KT_MAP_LOOKUP) != nullptr) {
        return result;
    }
    // A full cache gives up its least recent entry, whose link then holds the new one.
    link_t *l = nullptr;
    if ((kt_int_t)cache->used >= self->maxsize && self->ring->next != self->ring) {
        l = self->ring->next;
        unlink(l);
        kt_map_lookup(cache, l->key, KT_MAP_LOOKUP_REMOVE_IF_FOUND);
    }
    if (l == nullptr) {
        l = m_new_obj(link_t);
    }
    l->key = key;
    l->result = result;
    kt_map_lookup(cache, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = KT_OBJ_FROM_PTR(l);
    link_newest(self, l);
    return result;
}

kt_obj_t lru_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    lru_t *self = lru_of(self_in);
    if (self->maxsize == 0) {
        ++self->misses;
        return call_function(self, n_args, n_kw, args);
    }
    kt_obj_t key = make_key(self, n_args, n_kw, args);
    return self->maxsize < 0 ? unbounded_call(self, key, n_args, n_kw, args)
                             : bounded_call(self, key, n_args, n_kw, args);
}

kt_obj_t lru_cache_info(kt_obj_t self_in) {
    lru_t *self = lru_of(self_in);
    kt_obj_t fields[4] = {kt_obj_new_int_from_uint(self->hits), kt_obj_new_int_from_uint(self->misses),
                          self->maxsize < 0 ? kt_const_none : kt_obj_new_int(self->maxsize),
                          kt_obj_new_int((kt_int_t)kt_obj_dict_len(self->cache))};
    return kt_call_function_n_kw(self->cache_info_type, 4, 0, fields);
}
KT_DEFINE_CONST_FUN_OBJ_1(lru_cache_info_obj, lru_cache_info);

kt_obj_t lru_cache_clear(kt_obj_t self_in) {
    lru_t *self = lru_of(self_in);
    kt_map_clear(kt_obj_dict_get_map(self->cache));
    ring_reset(self);
    self->hits = self->misses = 0;
    return kt_const_none;
}
KT_DEFINE_CONST_FUN_OBJ_1(lru_cache_clear_obj, lru_cache_clear);

// Copies share the cache: the wrapper is its own copy.
KT_DEFINE_CONST_FUN_OBJ_1(lru_copy_obj, kt_identity);
kt_obj_t lru_deepcopy(kt_obj_t self, kt_obj_t memo) { return self; }
KT_DEFINE_CONST_FUN_OBJ_2(lru_deepcopy_obj, lru_deepcopy);

void lru_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) { functools_attr_dict(&lru_of(self_in)->attrs, attr, dest); }

// "<functools._lru_cache_wrapper object at 0x...>" as CPython shows a wrapper.
void lru_print(const kt_print_t *print, kt_obj_t self, kt_print_kind_t kind) {
    kt_printf(print, "<functools._lru_cache_wrapper object at %p>", KT_OBJ_TO_PTR(self));
}

KT_CONSTINIT const kt_rom_map_elem_t lru_locals_table[] = {
    {KT_ROM_QSTR(KT_QSTR_cache_info), KT_ROM_PTR(&lru_cache_info_obj)},
    {KT_ROM_QSTR(KT_QSTR_cache_clear), KT_ROM_PTR(&lru_cache_clear_obj)},
    {KT_ROM_QSTR(KT_QSTR___copy__), KT_ROM_PTR(&lru_copy_obj)},
    {KT_ROM_QSTR(KT_QSTR___deepcopy__), KT_ROM_PTR(&lru_deepcopy_obj)},
};
KT_DEFINE_CONST_DICT(lru_locals, lru_locals_table);

} // namespace

// Binds as a method does, so a cached method receives its instance.
KT_DEFINE_CONST_OBJ_TYPE(functools_lru_cache_wrapper_type, KT_QSTR__lru_cache_wrapper, KT_TYPE_FLAG_METHOD_BINDS,
                         make_new, lru_make_new, call, lru_call, print, lru_print, attr, lru_attr, locals_dict,
                         &lru_locals);
