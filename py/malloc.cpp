// The allocation front end over the collector's heap.

#include "py/gc.h"
#include "py/misc.h"
#include "py/objexcept.h"
#include "py/state.h"

// Turns the interpreter's allocation calls into calls on the collector's heap and settles what
// happens when memory runs out. The malloc forms differ only in the flags they pass to
// m_malloc_helper, while the realloc forms go straight to gc_realloc. On failure the raising forms
// end in m_malloc_fail, which never returns, so their callers need no null check for non-zero
// sizes.
void *m_malloc_helper(size_t n_bytes, unsigned int flags) {
    unsigned int gc_flags = 0;
    if (flags & M_MALLOC_WITH_FINALISER) {
        gc_flags |= GC_ALLOC_FLAG_HAS_FINALISER;
    }
    // The sense flips here: a missing collect flag becomes a do-not-collect flag, so passing 0
    // asks for an unscanned block and a null result on failure.
    if (!(flags & M_MALLOC_COLLECT)) {
        gc_flags |= GC_ALLOC_FLAG_DO_NOT_COLLECT;
    }
    void *p = gc_alloc(n_bytes, gc_flags);
    // A null result for zero bytes is not a failure and goes back to the caller as it is.
    if (p == nullptr && n_bytes != 0 && (flags & M_MALLOC_RAISE_ERROR)) {
        m_malloc_fail(n_bytes);
    }
    return p;
}

void *m_malloc(size_t n_bytes) { return m_malloc_helper(n_bytes, M_MALLOC_RAISE_ERROR | M_MALLOC_COLLECT); }
void *m_malloc0(size_t n_bytes) { return m_malloc(n_bytes); }
void *m_malloc_maybe(size_t n_bytes) { return m_malloc_helper(n_bytes, M_MALLOC_COLLECT); }
void *m_malloc_without_collect(size_t n_bytes) { return m_malloc_helper(n_bytes, M_MALLOC_RAISE_ERROR); }
void *m_malloc_maybe_without_collect(size_t n_bytes) { return m_malloc_helper(n_bytes, 0); }
void *m_malloc_with_finaliser(size_t n_bytes) {
    return m_malloc_helper(n_bytes, M_MALLOC_RAISE_ERROR | M_MALLOC_COLLECT | M_MALLOC_WITH_FINALISER);
}

void *m_realloc(void *ptr, size_t new_n_bytes) {
    void *p = gc_realloc(ptr, new_n_bytes, true);
    if (p == nullptr && new_n_bytes != 0) {
        m_malloc_fail(new_n_bytes);
    }
    return p;
}

void *m_realloc_maybe(void *ptr, size_t new_n_bytes, bool allow_move) {
    return gc_realloc(ptr, new_n_bytes, allow_move);
}

void m_free(void *ptr) { gc_free(ptr); }

void m_malloc_fail(size_t n_bytes) {
    kt_exception_reserve_release(); // room for the exception, its message and its traceback
    if (gc_is_locked()) {
        kt_raise_msg(&kt_type_MemoryError, KT_ERROR_TEXT("memory allocation failed, heap is locked"));
    }
    kt_raise_msg_varg(&kt_type_MemoryError, KT_ERROR_TEXT("memory allocation failed, allocating %u bytes"),
                      (unsigned)n_bytes);
}
