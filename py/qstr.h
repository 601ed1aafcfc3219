// Interned strings: each distinct byte string is stored once and named by a number, so names
// compare by number and fit in 8 or 16 bits in tables.
#pragma once

#include <cstddef>
#include <cstdint>

typedef size_t qstr;
typedef uint16_t qstr_short_t;
typedef uint8_t qstr_hash_t;
typedef uint8_t qstr_len_t;

// KT_QSTRnull, KT_QSTR_ (the empty string) and KT_QSTR_<name> for every built-in string.
#include "genhdr/qstrdefs.generated.h"

#define KT_MAX_QSTR_LEN (255)

// One pool of consecutive qstr numbers. Run-time pools are one heap block: this header, then
// alloc string pointers, then alloc hash bytes, then alloc length bytes.
struct qstr_pool_t {
    const qstr_pool_t *prev;
    size_t total_prev_len : 31; // number of this pool's first entry
    size_t is_sorted : 1;       // entries in ascending byte order: binary search
    size_t alloc;
    size_t len;
    const qstr_hash_t *hashes;
    const qstr_len_t *lengths;
    const char *qstrs[];
};
static_assert(offsetof(qstr_pool_t, qstrs) == 24, "pool header is 24 bytes");

// The built-in pools are stored as this sized twin of qstr_pool_t under the declared pool's
// symbol, since only GCC lets C++ initialise a flexible array member.
template <size_t N>
struct qstr_pool_with_entries_t {
    const qstr_pool_t *prev;
    size_t total_prev_len : 31;
    size_t is_sorted : 1;
    size_t alloc;
    size_t len;
    const qstr_hash_t *hashes;
    const qstr_len_t *lengths;
    const char *qstrs[N];
};
static_assert(offsetof(qstr_pool_with_entries_t<1>, qstrs) == offsetof(qstr_pool_t, qstrs));

extern const qstr_pool_t kt_qstr_const_pool_static; // 0 .. 216, fixed order
extern const qstr_pool_t kt_qstr_const_pool;        // 217 .. , sorted by bytes

void qstr_init();
void qstr_reset();
qstr_hash_t qstr_compute_hash(const char *data, size_t len);
qstr qstr_find_strn(const char *str, size_t str_len); // 0 when not interned
qstr qstr_from_strn(const char *str, size_t len);
qstr qstr_from_str(const char *str);

qstr_hash_t qstr_hash(qstr q);
size_t qstr_len(qstr q);
const char *qstr_str(qstr q);
const char *qstr_data(qstr q, size_t *len);

// Counts for tests and statistics: pools, qstrs, bytes of characters, bytes of chunks.
struct qstr_pool_info_t {
    size_t n_pool, n_qstr, n_str_data_bytes, n_total_bytes;
};
void qstr_pool_info(qstr_pool_info_t *info);
