// Interned strings: the read-only pools made at build time, then run-time pools on the heap.

#include "py/qstr.h"

#include <cstring>

#include "py/compressed.h"
#include "py/gc.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/state.h"

namespace {

// String characters live in shared heap chunks, apart from the pools, which hold only pointers,
// hashes and lengths. A new chunk gets at least this many bytes, so several short names share one
// allocation.
constexpr size_t CHUNK_MIN_BYTES = 128;

// Walks from the newest pool back to the one whose range holds q. Number 10 lies below 217, the
// start of the sorted built-in pool, so the walk ends at the fixed-order pool, which starts at 0.
// No upper bound is checked: q must be a number already handed out.
const qstr_pool_t *find_pool(qstr q) {
    const qstr_pool_t *pool = KT_STATE_VM(last_pool);
    while (q < pool->total_prev_len) {
        pool = pool->prev;
    }
    return pool;
}

// Room for n bytes of characters, in the current chunk or a new one.
char *chunk_room(size_t n) {
    char *chunk = KT_STATE_VM(qstr_last_chunk);
    // With 120 of 128 bytes used, a request for 20 asks for 148. The result is only tested for
    // null and chunk stays in use, so growth must happen in place: pool entries already point into
    // this block.
    if (chunk != nullptr && KT_STATE_VM(qstr_last_used) + n > KT_STATE_VM(qstr_last_alloc)) {
        size_t grown = KT_STATE_VM(qstr_last_alloc) + n;
        if (m_realloc_maybe(chunk, grown, false) != nullptr) {
            KT_STATE_VM(qstr_last_alloc) = grown;
        } else {
            // Keep only the used part and start a new chunk.
            (void)m_realloc_maybe(chunk, KT_STATE_VM(qstr_last_used), false);
            KT_STATE_VM(qstr_last_chunk) = chunk = nullptr;
        }
    }
    if (chunk == nullptr) {
        size_t alloc = n > CHUNK_MIN_BYTES ? n : CHUNK_MIN_BYTES;
        chunk = (char *)m_malloc_maybe_without_collect(alloc);
        // A full-size chunk may not fit in a crowded heap, so a second attempt asks for just the n
        // bytes needed before giving up.
        if (chunk == nullptr) {
            alloc = n;
            chunk = (char *)m_malloc_maybe_without_collect(alloc);
            if (chunk == nullptr) {
                m_malloc_fail(n);
            }
        }
        KT_STATE_VM(qstr_last_chunk) = chunk;
        KT_STATE_VM(qstr_last_alloc) = alloc;
        KT_STATE_VM(qstr_last_used) = 0;
    }
    char *room = chunk + KT_STATE_VM(qstr_last_used);
    KT_STATE_VM(qstr_last_used) += n;
    return room;
}

// The newest pool when it has room, else a new pool of twice its capacity; nullptr on failure.
qstr_pool_t *pool_with_room() {
    const qstr_pool_t *last = KT_STATE_VM(last_pool);
    // A built-in pool must report len equal to alloc, because a pool with room is written to by
    // the caller.
    if (last->len < last->alloc) {
        return const_cast<qstr_pool_t *>(last); // run-time pools live on the heap
    }
    // The first run-time pool is sized from the alloc field of the built-in pool, and later ones
    // keep doubling.
    size_t alloc = last->alloc * 2;
    size_t bytes = sizeof(qstr_pool_t) + alloc * (sizeof(const char *) + sizeof(qstr_hash_t) + sizeof(qstr_len_t));
    qstr_pool_t *pool = (qstr_pool_t *)m_malloc_maybe(bytes);
    if (pool == nullptr) {
        return nullptr;
    }
    pool->prev = last;
    // Numbering continues without a gap: a pool starting at 217 with 100 entries is followed by
    // one starting at 317.
    pool->total_prev_len = last->total_prev_len + last->len;
    pool->is_sorted = 0;
    pool->alloc = alloc;
    pool->len = 0;
    // Pointers come first and the two byte arrays after them, so the pointers stay aligned
    // whatever alloc is.
    pool->hashes = (const qstr_hash_t *)(pool->qstrs + alloc);
    pool->lengths = (const qstr_len_t *)(pool->hashes + alloc);
    KT_STATE_VM(last_pool) = pool;
    return pool;
}

} // namespace

// The names of the frozen modules, after the built-in pool, in programs that have them.
extern const qstr_pool_t kt_qstr_frozen_pool __attribute__((weak));

void qstr_init() { qstr_reset(); }

void qstr_reset() {
    KT_STATE_VM(last_pool) = &kt_qstr_frozen_pool != nullptr ? &kt_qstr_frozen_pool : &kt_qstr_const_pool;
    KT_STATE_VM(qstr_last_chunk) = nullptr;
    KT_STATE_VM(qstr_last_alloc) = 0;
    KT_STATE_VM(qstr_last_used) = 0;
    std::memset(KT_STATE_VM(qstr_found_cache), 0, sizeof KT_STATE_VM(qstr_found_cache));
}

// A result of 0 is replaced by 1, so 0 is never a valid hash. For "a" (97), 5 * 33 is 165, and XOR
// with 97 gives 196. Hashes stored in the built-in pools must follow the same formula or lookups
// miss them.
qstr_hash_t qstr_compute_hash(const char *data, size_t len) {
    // Only the low 8 bits are kept, so the arithmetic can stay in 8 bits (5381 mod 256 = 5).
    uint8_t h = 5;
    const uint8_t *p = (const uint8_t *)data;
    for (size_t i = 0; i < len; ++i) {
        h = (uint8_t)((h * 33) ^ p[i]);
    }
    return h != 0 ? h : 1;
}

qstr qstr_find_strn(const char *str, size_t str_len) {
    if (str_len == 0) {
        return KT_QSTR_;
    }
    if (str_len > KT_MAX_QSTR_LEN) {
        return 0; // longer than any interned string: not worth hashing
    }
    qstr_hash_t hash = qstr_compute_hash(str, str_len);
    kt_qstr_found_t &recent = KT_STATE_VM(qstr_found_cache)[(hash ^ (str_len << 3)) % KT_QSTR_FOUND_CACHE_SIZE];
    if (recent.str != nullptr && recent.len == str_len && std::memcmp(recent.str, str, str_len) == 0) {
        return recent.q;
    }
    for (const qstr_pool_t *pool = KT_STATE_VM(last_pool); pool != nullptr; pool = pool->prev) {
        if (pool->len == 0) {
            continue;
        }
        size_t low = 0;
        size_t high = pool->len - 1;
        if (pool->is_sorted) {
            while (high - low > 1) {
                size_t mid = (low + high) / 2;
                if (std::strncmp(str, pool->qstrs[mid], str_len) > 0) {
                    low = mid;
                } else {
                    high = mid;
                }
            }
        }
        // Candidates are the entries with the same hash byte: memchr finds them fast, which
        // matters for the unsorted pools that text constructors search on every new string.
        const qstr_hash_t *h = pool->hashes + low, *end = pool->hashes + high + 1;
        while ((h = (const qstr_hash_t *)std::memchr(h, hash, (size_t)(end - h))) != nullptr) {
            size_t i = (size_t)(h - pool->hashes);
            if (pool->lengths[i] == str_len && std::memcmp(pool->qstrs[i], str, str_len) == 0) {
                recent = {pool->qstrs[i], (uint32_t)(pool->total_prev_len + i), (uint32_t)str_len};
                return pool->total_prev_len + i;
            }
            ++h;
        }
    }
    return 0;
}

qstr qstr_from_strn(const char *str, size_t len) {
    qstr q = qstr_find_strn(str, len);
    if (q != 0) {
        return q;
    }
    // Lengths are stored in one byte, so 255 is the longest that fits.
    if (len > KT_MAX_QSTR_LEN) {
        kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("name too long"));
    }
    char *copy = chunk_room(len + 1);
    std::memcpy(copy, str, len);
    copy[len] = '\0';
    qstr_hash_t hash = qstr_compute_hash(copy, len);
    qstr_pool_t *pool = pool_with_room();
    if (pool == nullptr) {
        KT_STATE_VM(qstr_last_chunk) = nullptr;
        m_malloc_fail(len + 1);
    }
    size_t at = pool->len;
    const_cast<qstr_hash_t *>(pool->hashes)[at] = hash;
    const_cast<qstr_len_t *>(pool->lengths)[at] = (qstr_len_t)len;
    pool->qstrs[at] = copy;
    // The count is raised only once the entry is filled in, because searches read just the entries
    // below len.
    pool->len = at + 1;
    return pool->total_prev_len + at;
}

qstr qstr_from_str(const char *str) { return qstr_from_strn(str, std::strlen(str)); }

qstr_hash_t qstr_hash(qstr q) {
    const qstr_pool_t *pool = find_pool(q);
    return pool->hashes[q - pool->total_prev_len];
}

size_t qstr_len(qstr q) {
    const qstr_pool_t *pool = find_pool(q);
    return pool->lengths[q - pool->total_prev_len];
}

const char *qstr_str(qstr q) {
    const qstr_pool_t *pool = find_pool(q);
    return pool->qstrs[q - pool->total_prev_len];
}

const char *qstr_data(qstr q, size_t *len) {
    const qstr_pool_t *pool = find_pool(q);
    size_t i = q - pool->total_prev_len;
    *len = pool->lengths[i];
    return pool->qstrs[i];
}

void qstr_pool_info(qstr_pool_info_t *info) {
    *info = {};
    // The run-time pools: those after the read-only ones.
    for (const qstr_pool_t *pool = KT_STATE_VM(last_pool);
         pool != nullptr && pool != &kt_qstr_const_pool && pool != &kt_qstr_frozen_pool; pool = pool->prev) {
        ++info->n_pool;
        info->n_qstr += pool->len;
        for (size_t i = 0; i < pool->len; ++i) {
            info->n_str_data_bytes += pool->lengths[i] + 1u;
        }
        info->n_total_bytes += gc_nbytes(pool);
    }
    info->n_total_bytes += info->n_str_data_bytes;
}

// The message decoder's escape names built-in strings by number.
const char *kt_compressed_qstr_text(uint16_t index) {
    // Reads the built-in pools directly instead of following last_pool, so this does not depend on
    // the run-time chain.
    if (index < kt_qstr_const_pool.total_prev_len) {
        return kt_qstr_const_pool_static.qstrs[index];
    }
    if (index < KT_QSTRnumber_of) {
        return kt_qstr_const_pool.qstrs[index - kt_qstr_const_pool.total_prev_len];
    }
    return "";
}
