// random's sequence methods: shuffle, sample and choices. They draw from their object's
// generator, so a seed fixes their results as it fixes random()'s. Populations are read only
// through len() and indexing, so ranges and other lazy sequences are never expanded.

#include <cmath>
#include <cstdint>

#include "extmod/modrandom.h"
#include "extmod/util_int.h"
#include "py/argcheck.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/objset.h"
#include "py/runtime.h"

namespace {

// len() already refuses lengths beyond a machine word, so a length is a count of indices.
uint32_t length_of(kt_obj_t seq) { return (uint32_t)kt_obj_get_int(kt_obj_len(seq)); }

kt_obj_t item_at(kt_obj_t seq, uint32_t index) {
    return kt_obj_subscr(seq, kt_obj_new_small_int((kt_int_t)index), KT_OBJ_SENTINEL);
}

void swap_items(kt_obj_t seq, uint32_t i, uint32_t j) {
    kt_obj_t at_j = item_at(seq, j);
    kt_obj_t at_i = item_at(seq, i);
    kt_obj_subscr(seq, kt_obj_new_small_int((kt_int_t)i), at_j);
    kt_obj_subscr(seq, kt_obj_new_small_int((kt_int_t)j), at_i);
}

// Fisher-Yates, from the end. A list is permuted in its own storage: nothing in that loop runs
// Python code, so the items cannot move under it.
kt_obj_t random_shuffle(kt_obj_t self, kt_obj_t x) {
    kt_random_state_t *g = kt_random_state_of(self);
    uint32_t n = length_of(x);
    kt_obj_t *items = nullptr;
    if (kt_obj_is_exact_type(x, &kt_type_list)) {
        size_t len;
        kt_obj_list_get(x, &len, &items);
    }
    for (uint32_t i = n; i-- > 1;) {
        uint32_t j = kt_random_below_u32(g, i + 1);
        if (items != nullptr) {
            kt_obj_t t = items[i];
            items[i] = items[j];
            items[j] = t;
        } else {
            swap_items(x, i, j);
        }
    }
    return kt_const_none;
}

// ---- Distinct indices ---------------------------------------------------------------------------

// A Fisher-Yates shuffle of [0, n) stopped after k steps gives k distinct indices in random
// order. When k is small beside n only the moved positions are kept, in a hash table, so the
// memory follows k and not n (a sample of a huge range stays cheap).
struct moved_t {
    uint32_t position;
    uint32_t value;
};
constexpr uint32_t NO_POSITION = UINT32_MAX;

struct moved_table_t {
    moved_t *slots;
    uint32_t mask;
};

moved_t *find_slot(const moved_table_t *t, uint32_t position) {
    uint32_t i = (position * 0x9e3779b1u) & t->mask;
    while (t->slots[i].position != NO_POSITION && t->slots[i].position != position) {
        i = (i + 1) & t->mask;
    }
    return &t->slots[i];
}

// The value at a position: the position itself until something was moved there.
uint32_t value_at(const moved_table_t *t, uint32_t position) {
    const moved_t *slot = find_slot(t, position);
    return slot->position == NO_POSITION ? position : slot->value;
}

void draw_sparse(kt_random_state_t *g, uint32_t n, uint32_t k, uint32_t *out) {
    uint32_t capacity = 8;
    while (capacity < 2 * k) {
        capacity *= 2;
    }
    moved_table_t table = {m_new(moved_t, capacity), capacity - 1};
    for (uint32_t i = 0; i < capacity; i++) {
        table.slots[i].position = NO_POSITION;
    }
    // Position i is never read again after step i, so only position j needs storing: the
    // table holds at most k entries and stays at most half full.
    for (uint32_t i = 0; i < k; i++) {
        uint32_t j = i + kt_random_below_u32(g, n - i);
        out[i] = value_at(&table, j);
        if (j != i) {
            moved_t *slot = find_slot(&table, j);
            slot->position = j;
            slot->value = value_at(&table, i);
        }
    }
    m_free(table.slots);
}

// k distinct indices below n (k <= n, k >= 1), in an array the caller frees.
uint32_t *draw_distinct(kt_random_state_t *g, uint32_t n, uint32_t k) {
    uint32_t *out;
    if ((uint64_t)n <= 4 * (uint64_t)k) {
        out = m_new(uint32_t, n);
        for (uint32_t i = 0; i < n; i++) {
            out[i] = i;
        }
        for (uint32_t i = 0; i < k; i++) {
            uint32_t j = i + kt_random_below_u32(g, n - i);
            uint32_t t = out[i];
            out[i] = out[j];
            out[j] = t;
        }
    } else {
        out = m_new(uint32_t, k);
        draw_sparse(g, n, k, out);
    }
    return out;
}

// The item whose share of the running totals holds draw x: the first of the first n - 1
// totals above x, else the last item, which also takes any draw that rounding puts at or past
// the grand total.
template <typename T> uint32_t item_of_total(const T *cum, uint32_t n, T x) {
    uint32_t lo = 0, hi = n - 1;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (x < cum[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// ---- sample ---------------------------------------------------------------------------------------

// The running totals of counts, one per item of the population; returns the grand total.
uint32_t cumulative_counts(kt_obj_t counts, uint32_t n, uint32_t **cum_out) {
    uint32_t *cum = m_new(uint32_t, n == 0 ? 1 : n);
    kt_obj_t iter = kt_getiter(counts, nullptr);
    uint64_t total = 0;
    uint32_t i = 0;
    for (kt_obj_t c; (c = kt_iternext(iter)) != KT_OBJ_NULL; i++) {
        if (i == n) {
            kt_raise_ValueError(KT_ERROR_TEXT("The number of counts does not match the population"));
        }
        if (!kt_util_is_int(c)) {
            kt_raise_TypeError(KT_ERROR_TEXT("Counts must be integers"));
        }
        // A negative count has no meaning and would make the totals decrease.
        if (kt_util_int_sign(c) < 0) {
            kt_raise_ValueError(KT_ERROR_TEXT("Counts must be non-negative"));
        }
        if (kt_util_int_bit_length(c) > 31 || (total += (uint64_t)kt_obj_get_int(c)) > INT32_MAX) {
            kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("Total of counts is too large"));
        }
        cum[i] = (uint32_t)total;
    }
    if (i != n) {
        kt_raise_ValueError(KT_ERROR_TEXT("The number of counts does not match the population"));
    }
    if (n == 0) {
        kt_raise_IndexError(KT_ERROR_TEXT("pop from empty list"));
    }
    if (total == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("Total of counts must be greater than zero"));
    }
    *cum_out = cum;
    return (uint32_t)total;
}

bool is_mapping_or_set(kt_obj_t o) {
    const kt_obj_type_t *t = kt_obj_get_type(o);
    return kt_obj_type_is_subclass_fast(t, &kt_type_dict) || kt_obj_type_is_subclass_fast(t, &kt_type_set) ||
           kt_obj_type_is_subclass_fast(t, &kt_type_frozenset);
}

uint32_t sample_size(kt_obj_t k_in, uint32_t available) {
    kt_obj_t k = kt_util_int_arg(k_in);
    if (kt_util_int_sign(k) < 0 || kt_util_int_bit_length(k) > 31 || (uint32_t)kt_obj_get_int(k) > available) {
        kt_raise_ValueError(KT_ERROR_TEXT("Sample larger than population or is negative"));
    }
    return (uint32_t)kt_obj_get_int(k);
}

kt_obj_t random_sample(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_population, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_k, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_counts, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
    };
    kt_arg_val_t vals[3];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_random_state_t *g = kt_random_state_of(pos_args[0]);
    kt_obj_t population = vals[0].u_obj;
    kt_obj_t len = is_mapping_or_set(population) ? KT_OBJ_NULL : kt_obj_len_maybe(population);
    if (len == KT_OBJ_NULL) {
        kt_raise_TypeError(KT_ERROR_TEXT("Population must be a sequence.  For dicts or sets, use sorted(d)."));
    }
    uint32_t n = (uint32_t)kt_obj_get_int(len);
    uint32_t *cum = nullptr;
    uint32_t range = vals[2].u_obj == kt_const_none ? n : cumulative_counts(vals[2].u_obj, n, &cum);
    uint32_t k = sample_size(vals[1].u_obj, range);
    kt_obj_t result = kt_obj_new_list(k, nullptr);
    if (k > 0) {
        size_t unused;
        kt_obj_t *items;
        kt_obj_list_get(result, &unused, &items);
        uint32_t *picks = draw_distinct(g, range, k);
        for (uint32_t i = 0; i < k; i++) {
            items[i] = item_at(population, cum == nullptr ? picks[i] : item_of_total(cum, n, picks[i]));
        }
        m_free(picks);
    }
    if (cum != nullptr) {
        m_free(cum);
    }
    return result;
}

// ---- choices --------------------------------------------------------------------------------------

KT_NORETURN void raise_weights_mismatch() {
    kt_raise_ValueError(KT_ERROR_TEXT("The number of weights does not match the population"));
}

// One running total per item of the population, from weights or given ready-made; the totals
// are kept in double precision so that many small weights still add up.
double *cumulative_weights(kt_obj_t weights, kt_obj_t cum_weights, uint32_t n) {
    if (cum_weights == kt_const_none && kt_util_is_int(weights)) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("The number of choices must be a keyword argument: k=%d"),
                                (int)kt_obj_get_int(weights));
    }
    bool running = cum_weights == kt_const_none;
    double *cum = m_new(double, n == 0 ? 1 : n);
    kt_obj_t iter = kt_getiter(running ? weights : cum_weights, nullptr);
    double total = 0.0;
    uint32_t i = 0;
    for (kt_obj_t w; (w = kt_iternext(iter)) != KT_OBJ_NULL; i++) {
        if (i == n) {
            raise_weights_mismatch();
        }
        double value = kt_obj_get_float(w);
        total = running ? total + value : value;
        cum[i] = total;
    }
    if (i != n) {
        raise_weights_mismatch();
    }
    if (n == 0) {
        kt_raise_IndexError(KT_ERROR_TEXT("list index out of range"));
    }
    if (total <= 0.0) {
        kt_raise_ValueError(KT_ERROR_TEXT("Total of weights must be greater than zero"));
    }
    if (!std::isfinite(total)) {
        kt_raise_ValueError(KT_ERROR_TEXT("Total of weights must be finite"));
    }
    return cum;
}

kt_obj_t random_choices(size_t n_args, const kt_obj_t *pos_args, kt_map_t *kw_args) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_population, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_weights, KT_ARG_OBJ, {.u_obj = kt_const_none}},
        {KT_QSTR_cum_weights, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = kt_const_none}},
        {KT_QSTR_k, KT_ARG_OBJ | KT_ARG_KW_ONLY, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t vals[4];
    kt_arg_parse_all(n_args - 1, pos_args + 1, kw_args, KT_ARRAY_SIZE(allowed), allowed, vals);
    kt_random_state_t *g = kt_random_state_of(pos_args[0]);
    kt_obj_t population = vals[0].u_obj, weights = vals[1].u_obj, cum_weights = vals[2].u_obj;
    uint32_t n = length_of(population);
    double *cum = nullptr;
    if (weights != kt_const_none && cum_weights != kt_const_none) {
        kt_raise_TypeError(KT_ERROR_TEXT("Cannot specify both weights and cumulative weights"));
    }
    if (weights != kt_const_none || cum_weights != kt_const_none) {
        cum = cumulative_weights(weights, cum_weights, n);
    }
    kt_int_t k = vals[3].u_obj == KT_OBJ_NULL ? 1 : kt_obj_get_int(kt_util_int_arg(vals[3].u_obj));
    kt_obj_t result = kt_obj_new_list(k > 0 ? (size_t)k : 0, nullptr);
    size_t count;
    kt_obj_t *items;
    kt_obj_list_get(result, &count, &items);
    double total = cum == nullptr ? 0.0 : cum[n - 1];
    for (size_t i = 0; i < count; i++) {
        // An empty population is still indexed, so that it raises its own IndexError.
        uint32_t index = cum != nullptr ? item_of_total(cum, n, kt_random_unit_double(g) * total)
                         : n == 0   ? 0
                                    : kt_random_below_u32(g, n);
        items[i] = item_at(population, index);
    }
    if (cum != nullptr) {
        m_free(cum);
    }
    return result;
}

} // namespace

KT_DEFINE_CONST_FUN_OBJ_2(random_shuffle_obj, random_shuffle);
KT_DEFINE_CONST_FUN_OBJ_KW(random_sample_obj, 1, random_sample);
KT_DEFINE_CONST_FUN_OBJ_KW(random_choices_obj, 1, random_choices);
