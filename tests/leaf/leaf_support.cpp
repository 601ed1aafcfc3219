/*
 * Fresh blocks all come from calloc in m_malloc_maybe, which zeroes and counts them in one place,
 * so m_malloc0 can simply forward; m_free takes the count down again.
 */
#include "tests/leaf/leaf_support.h"

#include <cstdio>
#include <cstdlib>

#include "py/misc.h"
#include "supervisor/shared/background_callback.h"

long leaf_live_allocations = 0;
long leaf_background_runs = 0;

void *m_malloc_maybe(size_t n_bytes) {
    // A zero-byte request still asks for one byte, so a null result means failure.
    void *p = calloc(1, n_bytes ? n_bytes : 1);
    if (p) leaf_live_allocations++;
    return p;
}

void *m_malloc(size_t n_bytes) {
    void *p = m_malloc_maybe(n_bytes);
    if (!p) m_malloc_fail(n_bytes);
    return p;
}

void *m_malloc0(size_t n_bytes) {
    return m_malloc(n_bytes);
}

void *m_malloc_without_collect(size_t n_bytes) {
    return m_malloc(n_bytes);
}

void *m_realloc(void *ptr, size_t new_n_bytes) {
    if (!ptr) return m_malloc(new_n_bytes);
    // Resizing keeps one block live, so the count stays as it is.
    void *p = realloc(ptr, new_n_bytes ? new_n_bytes : 1);
    if (!p) m_malloc_fail(new_n_bytes);
    return p;
}

void m_free(void *ptr) {
    if (ptr) leaf_live_allocations--;
    free(ptr);
}

void m_malloc_fail(size_t n_bytes) {
    fprintf(stderr, "leaf tests: allocation of %zu bytes failed\n", n_bytes);
    abort();
}

void background_callback_run_all(void) {
    leaf_background_runs++;
}
