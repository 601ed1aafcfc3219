// Small helpers shared by the whole core, and the allocation front end over the
// garbage-collected heap. Every allocation of the interpreter goes through these.
#pragma once

#include <cstddef>
#include <cstdint>

// Allocation front end. The raising forms raise MemoryError on failure; the _maybe forms
// return nullptr. Memory is always zero-filled. The _without_collect forms allocate
// buffers whose contents the collector never scans for pointers (bytes, text, bitmaps).
void *m_malloc(size_t n_bytes);
void *m_malloc0(size_t n_bytes);
void *m_malloc_maybe(size_t n_bytes);
void *m_malloc_without_collect(size_t n_bytes);
void *m_malloc_maybe_without_collect(size_t n_bytes);
void *m_malloc_with_finaliser(size_t n_bytes);
void *m_realloc(void *ptr, size_t new_n_bytes);
void *m_realloc_maybe(void *ptr, size_t new_n_bytes, bool allow_move);
void m_free(void *ptr);
[[noreturn]] void m_malloc_fail(size_t n_bytes);

// Sizes made from counts a program chooses must not wrap round to a small number: these
// saturate at SIZE_MAX instead, a size no allocation can satisfy, so the allocation raises
// MemoryError (or the _maybe form fails) rather than handing out a short block.
constexpr size_t m_size_mul(size_t count, size_t item_size) {
    size_t n = 0;
    return __builtin_mul_overflow(count, item_size, &n) ? SIZE_MAX : n;
}
constexpr size_t m_size_add(size_t a, size_t b) {
    size_t n = 0;
    return __builtin_add_overflow(a, b, &n) ? SIZE_MAX : n;
}

// Typed conveniences.
#define m_new(type, num) ((type *)(m_malloc(m_size_mul(sizeof(type), (num)))))
#define m_new_maybe(type, num) ((type *)(m_malloc_maybe(m_size_mul(sizeof(type), (num)))))
#define m_new0(type, num) m_new(type, num)
#define m_new_obj(type) (m_new(type, 1))
#define m_renew(type, ptr, old_num, new_num) ((type *)(m_realloc((ptr), m_size_mul(sizeof(type), (new_num)))))
#define m_renew_maybe(type, ptr, old_num, new_num, allow_move) \
    ((type *)(m_realloc_maybe((ptr), m_size_mul(sizeof(type), (new_num)), (allow_move))))
#define m_del(type, ptr, num) ((void)(num), m_free(ptr))

#define KT_ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))

// The general allocation entry: flags say whether to raise, scan and register a finaliser.
#define M_MALLOC_RAISE_ERROR (2)
#define M_MALLOC_COLLECT (4)
#define M_MALLOC_WITH_FINALISER (8)
void *m_malloc_helper(size_t n_bytes, unsigned int flags);
