// Operations shared by the sequence types.

#include "py/sequence.h"

#include <cstring>

#include "py/argcheck.h"
#include "py/objexcept.h"
#include "py/objlist.h"
#include "py/runtime.h"

// The step's sign picks the convention for stop. Upward it stays exclusive, downward it becomes
// the last admissible position: start 4, stop -1, step -1 turns into 4 down to 0. The counting,
// gathering and deleting functions below rely on this form, so a raw slice must pass through here
// first.
bool kt_seq_get_fast_slice_indexes(size_t len, kt_obj_t slice, kt_bound_slice_t *indexes) {
    kt_obj_slice_indices(slice, (kt_int_t)len, indexes);
    if (indexes->step < 0) {
        // Walk down from start to stop + 1 inclusive; a stop above start selects nothing.
        indexes->stop += 1;
        // Start 1, stop 3, step -1 arrives here with stop 4 and leaves with 2, one above start,
        // which the count reads as empty.
        if (indexes->stop > indexes->start + 1) {
            indexes->stop = indexes->start + 1;
        }
    } else if (indexes->stop < indexes->start) {
        // An empty upward slice collapses to its start, so stop - start is never negative for
        // callers that use it as a length.
        indexes->stop = indexes->start;
    }
    return indexes->step == 1;
}

size_t kt_seq_slice_count(const kt_bound_slice_t *indexes) {
    kt_int_t start = indexes->start, stop = indexes->stop, step = indexes->step;
    if (step > 0) {
        // Rounds up so that a partial last step still counts: 1 to 8 by 3 gives (7 + 2) / 3 = 3
        // items, at 1, 4 and 7. The 64-bit sum leaves room for a large step.
        return stop > start ? (size_t)(((int64_t)stop - start + step - 1) / step) : 0;
    }
    // Downward the bounds are inclusive: start, start + step, ... while >= stop.
    return start >= stop ? (size_t)(((int64_t)start - stop) / -(int64_t)step + 1) : 0;
}

// dest needs room for the full slice count and must not overlap items, because the copying is done
// with memcpy.
void kt_seq_gather(const void *items, size_t item_size, const kt_bound_slice_t *indexes, void *dest) {
    const uint8_t *from = (const uint8_t *)items;
    uint8_t *to = (uint8_t *)dest;
    size_t n = kt_seq_slice_count(indexes);
    int64_t i = indexes->start;
    for (size_t k = 0; k < n; ++k, i += indexes->step) {
        std::memcpy(to + k * item_size, from + (size_t)i * item_size, item_size);
    }
}

size_t kt_seq_delete_slice(void *items, size_t item_size, size_t len, const kt_bound_slice_t *indexes) {
    size_t n = kt_seq_slice_count(indexes);
    if (n == 0) {
        return len;
    }
    // The same positions walked upward.
    size_t step = (size_t)(indexes->step > 0 ? indexes->step : -indexes->step);
    // A downward slice is turned round to begin at its lowest position: start 4, step -2 and 3
    // items give 4 - 2 * 2 = 0.
    size_t first = indexes->step > 0 ? (size_t)indexes->start : (size_t)indexes->start - (n - 1) * step;
    uint8_t *data = (uint8_t *)items;
    size_t kept = first;
    for (size_t i = first; i < len; ++i) {
        // The upper bound matters as much as the remainder. Deleting 1 to 5 by 2 removes positions
        // 1 and 3; position 5 also fits the step but lies outside the window 1 to 4, so it is
        // kept.
        if (i < first + n * step && (i - first) % step == 0) {
            continue;
        }
        // kept never runs ahead of i, so no item is overwritten before it has been read.
        std::memmove(data + kept * item_size, data + i * item_size, item_size);
        ++kept;
    }
    std::memset(data + kept * item_size, 0, (len - kept) * item_size);
    return kept;
}

kt_obj_t kt_seq_extract_slice(const kt_obj_t *items, const kt_bound_slice_t *indexes) {
    size_t n = kt_seq_slice_count(indexes);
    kt_obj_t list = kt_obj_new_list(n, nullptr);
    size_t len;
    kt_obj_t *dest;
    kt_obj_list_get(list, &len, &dest);
    kt_seq_gather(items, sizeof(kt_obj_t), indexes, dest);
    return list;
}

void kt_seq_reverse(kt_obj_t *items, size_t len) {
    // j is one past the upper item, and testing i + 1 < j instead of subtracting keeps a length of
    // 0 from wrapping round.
    for (size_t i = 0, j = len; i + 1 < j; ++i, --j) {
        kt_obj_t t = items[i];
        items[i] = items[j - 1];
        items[j - 1] = t;
    }
}

namespace {

// Decides a comparison once one sequence has run out with no unequal pair: a two-item prefix is
// less than its three-item extension because 2 < 3.
bool compare_lengths(kt_binary_op_t op, size_t len_a, size_t len_b) {
    switch (op) {
        case KT_BINARY_OP_LESS:
            return len_a < len_b;
        case KT_BINARY_OP_LESS_EQUAL:
            return len_a <= len_b;
        case KT_BINARY_OP_MORE:
            return len_a > len_b;
        case KT_BINARY_OP_MORE_EQUAL:
            return len_a >= len_b;
        default:
            return len_a == len_b;
    }
}

} // namespace

// The items' comparisons may run Python code that changes either sequence: the arrays are read
// again after every one, and the first unequal pair is ordered by a's item (comparisons are
// not reflected) only when both still have it, else by the lengths.
bool kt_seq_cmp_objs(kt_binary_op_t op, kt_obj_t a, kt_obj_t b) {
    size_t len_a, len_b;
    kt_obj_t *items_a, *items_b;
    kt_obj_get_array(a, &len_a, &items_a);
    kt_obj_get_array(b, &len_b, &items_b);
    // Sequences of different length cannot be equal, so no item comparison is run for them.
    if (op == KT_BINARY_OP_EQUAL && len_a != len_b) {
        return false;
    }
    // A comparison of items may change a list being compared, so lists are looked at again after
    // each; tuples cannot change.
    bool fixed = kt_obj_is_exact_type(a, &kt_type_tuple) && kt_obj_is_exact_type(b, &kt_type_tuple);
    size_t i = 0;
    for (;; ++i) {
        if (!fixed) {
            kt_obj_get_array(a, &len_a, &items_a);
            kt_obj_get_array(b, &len_b, &items_b);
        }
        if (i >= len_a || i >= len_b) {
            break;
        }
        kt_obj_t x = items_a[i], y = items_b[i];
        // An identical object counts as equal without asking it, even if it would compare unequal
        // to itself.
        if (x == y) {
            continue;
        }
        // Two different small ints, or two different interned strings, are unequal.
        bool both_words = (kt_obj_is_small_int(x) && kt_obj_is_small_int(y)) || (kt_obj_is_qstr(x) && kt_obj_is_qstr(y));
        if (both_words || !kt_obj_equal(x, y)) {
            break;
        }
    }
    // The last kt_obj_equal call may have shortened a list, so i is checked against fresh lengths
    // before it indexes the arrays again.
    kt_obj_get_array(a, &len_a, &items_a);
    kt_obj_get_array(b, &len_b, &items_b);
    if (i >= len_a || i >= len_b) {
        return compare_lengths(op, len_a, len_b);
    }
    // An unequal pair already settles equality as false; only the ordering operators go on to
    // compare the two items.
    return op != KT_BINARY_OP_EQUAL && kt_obj_is_true(kt_binary_op(op, items_a[i], items_b[i]));
}

bool kt_seq_cmp_bytes(kt_binary_op_t op, const uint8_t *data1, size_t len1, const uint8_t *data2, size_t len2) {
    if (op == KT_BINARY_OP_EQUAL) {
        return len1 == len2 && std::memcmp(data1, data2, len1) == 0;
    }
    // a < b is computed as b > a, so the code below handles only MORE and MORE_EQUAL.
    if (op == KT_BINARY_OP_LESS || op == KT_BINARY_OP_LESS_EQUAL) {
        const uint8_t *t = data1;
        data1 = data2;
        data2 = t;
        size_t tl = len1;
        len1 = len2;
        len2 = tl;
        op = op == KT_BINARY_OP_LESS ? KT_BINARY_OP_MORE : KT_BINARY_OP_MORE_EQUAL;
    }
    size_t n = len1 < len2 ? len1 : len2;
    // Empty data skips memcmp, whose pointers must be valid even for a length of 0.
    int c = n == 0 ? 0 : std::memcmp(data1, data2, n);
    if (c != 0) {
        return c > 0;
    }
    // With a common prefix the longer one is greater. "ab" < "abc" arrives here swapped, and 3 > 2
    // makes it true.
    if (len1 != len2) {
        return len1 > len2;
    }
    return op != KT_BINARY_OP_MORE;
}

size_t kt_seq_multiply_len(size_t len, kt_int_t times) {
    // This has to come before the cast below, which would turn a negative count into a huge one.
    // The result counts items, not bytes.
    if (times <= 0 || len == 0) {
        return 0;
    }
    size_t n;
    if (__builtin_mul_overflow(len, (size_t)times, &n)) {
        kt_raise_msg(&kt_type_OverflowError, KT_ERROR_TEXT("small int overflow"));
    }
    return n;
}

void kt_seq_multiply(const void *items, size_t item_size, size_t len, size_t times, void *dest) {
    size_t run = item_size * len;
    uint8_t *out = (uint8_t *)dest;
    for (size_t i = 0; i < times; ++i) {
        std::memcpy(out, items, run);
        out += run;
    }
}

kt_int_t kt_seq_find_obj(kt_obj_t seq, kt_obj_t value, size_t start, size_t end) {
    for (size_t i = start;; ++i) {
        size_t len;
        kt_obj_t *items;
        kt_obj_get_array(seq, &len, &items);
        // Both limits are needed: end bounds the search, while len guards against a list that an
        // earlier comparison has shortened.
        if (i >= len || i >= end) {
            return -1;
        }
        if (kt_obj_same_or_equal(items[i], value)) {
            return (kt_int_t)i;
        }
    }
}

kt_obj_t kt_seq_index_obj(size_t n_args, const kt_obj_t *args) {
    size_t len;
    kt_obj_t *items;
    kt_obj_get_array(args[0], &len, &items);
    const kt_obj_type_t *type = kt_obj_get_type(args[0]);
    size_t start = n_args >= 3 ? kt_get_index(type, len, args[2], true) : 0;
    // The bounds are resolved once, against the length at entry. Items appended during the search
    // therefore lie beyond a default end and are not found.
    size_t end = n_args >= 4 ? kt_get_index(type, len, args[3], true) : len;
    kt_int_t i = kt_seq_find_obj(args[0], args[1], start, end);
    if (i < 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("object not in sequence"));
    }
    return kt_obj_new_small_int(i);
}

kt_obj_t kt_seq_count_obj(kt_obj_t seq, kt_obj_t value) {
    kt_int_t count = 0;
    for (size_t i = 0;; ++i) {
        size_t len;
        kt_obj_t *items;
        kt_obj_get_array(seq, &len, &items);
        // The length is fetched on every pass, so items added by a comparison are counted too, and
        // a shortened list ends the loop early.
        if (i >= len) {
            break;
        }
        if (kt_obj_same_or_equal(items[i], value)) {
            ++count;
        }
    }
    return kt_obj_new_small_int(count);
}

kt_obj_t kt_obj_index_iter_init(const kt_obj_type_t *type, kt_obj_iter_buf_t *iter_buf, kt_obj_t seq, size_t start) {
    if (iter_buf == nullptr) {
        iter_buf = kt_obj_malloc(kt_obj_iter_buf_t, type);
    }
    iter_buf->base.type = type;
    iter_buf->buf[0] = seq;
    // The position is kept as a small int object, not a raw integer, so both words of the buffer
    // hold object values.
    iter_buf->buf[1] = kt_obj_new_small_int((kt_int_t)start);
    return KT_OBJ_FROM_PTR(iter_buf);
}
