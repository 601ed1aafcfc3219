// The regular-expression engine: a compiler from pattern text to a small instruction program,
// and a backtracking matcher over it. It knows nothing of the object model: memory comes
// through the caller's reallocation function, and a long match asks the caller's poll function
// now and then whether to stop (an interrupt). Every bound is explicit: group nesting and
// program size at compile time; the backtrack stack and the number of steps at match time.
//
// Text patterns and subjects are UTF-8 and are matched by code point; byte patterns by byte.
// Positions are byte offsets. Character classes, case folding and \w \d \s \b know ASCII only.
#pragma once

#include <cstddef>
#include <cstdint>

// Pattern flags, with CPython's values.
#define KT_RE_IGNORECASE (2)
#define KT_RE_MULTILINE (8)
#define KT_RE_DOTALL (16)
#define KT_RE_UNICODE (32)
#define KT_RE_VERBOSE (64)
#define KT_RE_ASCII (256)

// Grows or shrinks a block (ptr null: new; new_size 0: release, result ignored). May return
// null for no memory, or not return at all.
struct kt_re_mem_t {
    void *(*realloc)(void *ctx, void *ptr, size_t old_size, size_t new_size);
    void *ctx;
};

struct kt_re_group_name_t {
    uint32_t offset; // of the name in the pattern text
    uint16_t len;
    uint16_t group;
};

struct kt_re_prog_t {
    int32_t *code;
    uint32_t len;
    uint32_t alloc;
    uint16_t n_groups; // capturing groups, not counting the whole match
    uint16_t n_regs;   // progress registers of loops whose body can match empty
    kt_re_group_name_t *names;
    uint16_t n_names;
    uint16_t names_alloc;
    unsigned flags; // the pattern's flags, inline ones included
    bool bytes_mode;
};

struct kt_re_error_t {
    const char *msg; // a fixed text; "%c" in it stands for detail
    size_t pos;      // in the pattern (bytes)
    bool has_pos;
    uint32_t detail;
};

// Most nested groups (the compiler recurses once per level, and the board's stack is small),
// and most program words, that a pattern may compile to.
#define KT_RE_MAX_NESTING (32)
#define KT_RE_MAX_PROGRAM (32768)

// True on success; on failure *err says why and the program is released.
bool kt_re_compile(const uint8_t *pattern, size_t len, unsigned flags, bool bytes_mode, const kt_re_mem_t *mem,
                   kt_re_prog_t *prog, kt_re_error_t *err);
void kt_re_free(const kt_re_mem_t *mem, kt_re_prog_t *prog);

enum kt_re_mode_t {
    KT_RE_MODE_MATCH,     // anchored at start
    KT_RE_MODE_SEARCH,    // first start position from start on
    KT_RE_MODE_FULLMATCH, // anchored at start and end
};

enum kt_re_result_t {
    KT_RE_NO_MATCH,
    KT_RE_MATCHED,
    KT_RE_STACK_EXHAUSTED, // backtrack stack reached max_stack entries
    KT_RE_STEPS_EXHAUSTED, // max_steps instructions executed
    KT_RE_NO_MEMORY,
    KT_RE_INTERRUPTED, // poll asked to stop
};

struct kt_re_exec_t {
    const kt_re_prog_t *prog;
    const uint8_t *subject;
    size_t end; // bytes of subject that take part (endpos)
    // 2 * (n_groups + 1) byte offsets, -1 for a group that did not take part, then the number
    // of the group that closed last (-1: none); written on a match.
    int32_t *slots;
    const kt_re_mem_t *mem;
    uint32_t max_stack;
    uint64_t max_steps;
    // Asked about every few thousand steps; true stops the match with KT_RE_INTERRUPTED.
    bool (*poll)(void *ctx);
    void *poll_ctx;
    // A match that is empty and starts at this offset is refused (SIZE_MAX: none), so that
    // finditer, sub and split move on after an empty match.
    size_t no_empty_at;
    uint64_t steps; // out: steps taken
};

kt_re_result_t kt_re_exec(kt_re_exec_t *exec, size_t start, kt_re_mode_t mode);

// The start of the code point before pos (pos - 1 in byte mode).
size_t kt_re_prev_char(const kt_re_prog_t *prog, const uint8_t *subject, size_t pos);
// The offset after the code point at pos.
size_t kt_re_next_char(const kt_re_prog_t *prog, const uint8_t *subject, size_t end, size_t pos);
