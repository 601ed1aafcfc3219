// The verifier's walk over every path of a block. Each join point (the first instruction and
// every jump or handler target) gets one abstract state: the kind of each value-stack slot and
// the handler stack; straight runs of instructions are simulated from it. Paths that meet must
// agree on the depth and the handler stack; slot kinds are joined. Exceptions, unwinding jumps
// and returns follow the interpreter's own rules, including the address comparisons it uses to
// tell a running handler from one not yet entered.

#include <cstring>

#include "py/bc0.h"
#include "py/bcverify_internal.h"
#include "py/misc.h"
#include "py/obj.h"
#include "py/objtuple.h"
#include "py/runtime0.h"

namespace {

// ---- Slot kinds --------------------------------------------------------------------------------

enum : uint16_t {
    K_CONFLICT = 0,
    K_OBJ = 1,  // any object
    K_NULL = 2, // the null word (no self, a delete, an absent default)
    K_OBJN = 3, // an object or null
    K_CELL = 4, // a cell (also an object)
    K_LIST = 5, // made by BUILD_LIST, BUILD_DICT, BUILD_SET: comprehension and map targets
    K_DICT = 6,
    K_SET = 7,
    K_ITER0 = 8, // the four slots of a stack iterator, in order; only FOR_ITER and POP_TOP take them
    K_ITER3 = 11,
};
// The top word of the finally marker in slot i, copied by DUP_TOP (a small int, None or an
// exception: an object either way), and the result of matching it against exception classes.
// A true match proves that slot i holds an exception, not a two-word marker.
#define K_FIN_TOP (0x1000)
#define K_FIN_MATCH (0x2000)
#define K_SLOT_INDEX_MAX (0x0fff)
// A tuple of known length (defaults); the length is exact.
#define K_TUPLE (0x4000)
#define K_TUPLE_MAX_LEN (0x3fff)
// A finally slot: what it holds is a set of actions (interned, id in the low bits). With only
// None or an exception it is an ordinary object; with a pending return or unwinding jump it is
// a marker of two words that only END_FINALLY, WITH_CLEANUP and unwinding consume.
#define K_FIN (0x8000)

enum : uint32_t {
    ACT_NONE = 0,   // fell through: None
    ACT_EXC = 1,    // entered by an exception
    ACT_RETURN = 2, // a return in progress: the value, then -1
    ACT_UNWIND = 3, // ACT_UNWIND + i: unwinding jump i of the unwind table: destination, then count
};

bool is_tuple(uint16_t k) { return (k & 0xc000) == K_TUPLE; }
uint16_t tuple_kind(size_t len) { return len < K_TUPLE_MAX_LEN ? (uint16_t)(K_TUPLE | len) : (uint16_t)K_OBJ; }
bool is_fin(uint16_t k) { return (k & K_FIN) != 0; }
bool is_iter(uint16_t k) { return k >= K_ITER0 && k <= K_ITER3; }
bool is_fin_top(uint16_t k) { return (k & 0xf000) == K_FIN_TOP; }
bool is_fin_match(uint16_t k) { return (k & 0xf000) == K_FIN_MATCH; }

// ---- Working state -------------------------------------------------------------------------------

struct exc_t {
    uint32_t target;      // handler offset
    uint16_t setup_depth; // stack slots below the handler's first item
    uint16_t is_finally;
};

// An open-addressed table of entry numbers: a slot is 0 when empty, else 1 + the entry's number.
struct index_t {
    uint32_t *slots;
    size_t alloc; // a power of two, or 0 before the first entry
    size_t used;
};

struct flow_t {
    kt_bcv_t *v;
    const kt_bcv_block_t *b;
    size_t offset; // the instruction being simulated

    // Join points: state_at[offset] is 0, or 1 + the index of its state in the arena:
    // depth, n_exc, the kinds, then four words per handler entry.
    uint32_t *state_at;
    uint16_t *arena;
    size_t arena_len, arena_alloc;
    uint32_t *work;
    size_t n_work, work_alloc;
    uint8_t *queued;

    // Finally action sets: set i is set_items[set_start[i] .. set_start[i + 1]), sorted.
    uint32_t *set_items;
    size_t n_set_items, set_items_alloc;
    uint32_t *set_start;
    size_t n_sets, sets_alloc;
    uint16_t set_exc, set_none, set_return;
    // Unwinding jumps in progress: destination and remaining count (with the iterator flag).
    uint32_t *unwinds;
    size_t n_unwinds, unwinds_alloc;
    // Hashed indexes of the sets and of the unwinding jumps, so that a block with thousands of
    // them costs time in proportion to its size.
    index_t set_index, unwind_index;

    // The state being simulated.
    uint16_t *kinds;
    size_t depth, kinds_alloc;
    exc_t *exc;
    size_t n_exc, exc_alloc;
    size_t words;     // frame words the stack occupies (a marker takes two)
    size_t max_words; // the most at any moment
    // A second state for building targets and keeping a pre-state.
    uint16_t *tmp_kinds;
    exc_t *tmp_exc;
    size_t tmp_alloc_kinds, tmp_alloc_exc;

    size_t budget; // work units left before the block counts as too complex
};

[[noreturn]] void fail(flow_t *f, const char *what) { kt_bcv_fail(f->v, what, f->offset); }

void spend(flow_t *f, size_t units) {
    if (units >= f->budget) {
        fail(f, "too complex to verify");
    }
    f->budget -= units;
}

// Grows *buf (elem-size items) to hold at least need items.
void *grow(void *buf, size_t *alloc, size_t need, size_t elem) {
    if (need <= *alloc) {
        return buf;
    }
    size_t n = *alloc < 16 ? 16 : *alloc;
    while (n < need) {
        n *= 2;
    }
    void *grown = m_realloc(buf, n * elem);
    std::memset((char *)grown + *alloc * elem, 0, (n - *alloc) * elem);
    *alloc = n;
    return grown;
}

// ---- Hashed indexes ------------------------------------------------------------------------------

uint32_t hash_words(const uint32_t *words, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        h = (h ^ words[i]) * 16777619u;
    }
    return h;
}

// The slot of the entry with hash h for which same(entry) holds, or the empty slot where it
// would go.
template <typename Same>
uint32_t *index_slot(const index_t *index, uint32_t h, Same same) {
    size_t mask = index->alloc - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        if (index->slots[i] == 0 || same(index->slots[i] - 1)) {
            return &index->slots[i];
        }
    }
}

// Makes room for one more entry, rehashing the entries with hash_of(entry) when the table grows.
template <typename HashOf>
void index_reserve(index_t *index, HashOf hash_of) {
    if (2 * (index->used + 1) <= index->alloc) {
        return;
    }
    size_t alloc = index->alloc ? 2 * index->alloc : 64;
    uint32_t *old = index->slots;
    size_t old_alloc = index->alloc;
    index->slots = (uint32_t *)m_malloc0(alloc * sizeof(uint32_t));
    index->alloc = alloc;
    for (size_t i = 0; i < old_alloc; ++i) {
        if (old[i] != 0) {
            *index_slot(index, hash_of(old[i] - 1), [](uint32_t) { return false; }) = old[i];
        }
    }
    m_free(old);
}

// ---- Finally action sets -----------------------------------------------------------------------

// Set numbers share the kind word with K_FIN.
#define SETS_MAX (0x7fff)

bool set_is(const flow_t *f, uint32_t set, const uint32_t *items, size_t n) {
    size_t len = f->set_start[set + 1] - f->set_start[set];
    return len == n && std::memcmp(f->set_items + f->set_start[set], items, n * sizeof(uint32_t)) == 0;
}

uint32_t set_hash(const flow_t *f, uint32_t set) {
    return hash_words(f->set_items + f->set_start[set], f->set_start[set + 1] - f->set_start[set]);
}

uint16_t intern_set(flow_t *f, const uint32_t *items, size_t n) {
    spend(f, 1 + n);
    index_reserve(&f->set_index, [f](uint32_t set) { return set_hash(f, set); });
    uint32_t *slot = index_slot(&f->set_index, hash_words(items, n),
                                [f, items, n](uint32_t set) { return set_is(f, set, items, n); });
    if (*slot != 0) {
        return (uint16_t)(K_FIN | (*slot - 1));
    }
    if (f->n_sets >= SETS_MAX) {
        fail(f, "too complex to verify");
    }
    f->set_start = (uint32_t *)grow(f->set_start, &f->sets_alloc, f->n_sets + 2, sizeof(uint32_t));
    f->set_items = (uint32_t *)grow(f->set_items, &f->set_items_alloc, f->n_set_items + n, sizeof(uint32_t));
    std::memcpy(f->set_items + f->n_set_items, items, n * sizeof(uint32_t));
    f->n_set_items += n;
    f->set_start[f->n_sets + 1] = (uint32_t)f->n_set_items;
    *slot = (uint32_t)(f->n_sets + 1);
    f->set_index.used += 1;
    return (uint16_t)(K_FIN | f->n_sets++);
}

size_t set_index(uint16_t k) { return k & 0x7fff; }
const uint32_t *set_items(const flow_t *f, uint16_t k) { return f->set_items + f->set_start[set_index(k)]; }
size_t set_len(const flow_t *f, uint16_t k) { return f->set_start[set_index(k) + 1] - f->set_start[set_index(k)]; }

bool set_has_marker(const flow_t *f, uint16_t k) {
    const uint32_t *items = set_items(f, k);
    size_t n = set_len(f, k);
    return n > 0 && items[n - 1] >= ACT_RETURN; // sorted: markers come last
}

bool set_has(const flow_t *f, uint16_t k, uint32_t action) {
    const uint32_t *items = set_items(f, k);
    for (size_t i = 0, n = set_len(f, k); i < n; ++i) {
        if (items[i] == action) {
            return true;
        }
    }
    return false;
}

uint16_t set_union(flow_t *f, uint16_t a, uint16_t b) {
    if (a == b) {
        return a;
    }
    size_t na = set_len(f, a), nb = set_len(f, b);
    uint32_t *merged = m_new(uint32_t, na + nb);
    const uint32_t *pa = set_items(f, a), *pb = set_items(f, b);
    size_t i = 0, j = 0, n = 0;
    while (i < na || j < nb) {
        uint32_t x = j >= nb || (i < na && pa[i] <= pb[j]) ? pa[i] : pb[j];
        if (i < na && pa[i] == x) {
            ++i;
        }
        if (j < nb && pb[j] == x) {
            ++j;
        }
        merged[n++] = x;
    }
    uint16_t k = intern_set(f, merged, n);
    m_free(merged);
    return k;
}

uint16_t set_of(flow_t *f, uint32_t action) { return intern_set(f, &action, 1); }

uint32_t unwind_action(flow_t *f, size_t dest, uint32_t count) {
    spend(f, 1);
    const uint32_t pair[2] = {(uint32_t)dest, count};
    index_reserve(&f->unwind_index, [f](uint32_t u) { return hash_words(f->unwinds + 2 * u, 2); });
    uint32_t *slot = index_slot(&f->unwind_index, hash_words(pair, 2), [f, &pair](uint32_t u) {
        return f->unwinds[2 * u] == pair[0] && f->unwinds[2 * u + 1] == pair[1];
    });
    if (*slot != 0) {
        return ACT_UNWIND + (*slot - 1);
    }
    f->unwinds = (uint32_t *)grow(f->unwinds, &f->unwinds_alloc, 2 * f->n_unwinds + 2, sizeof(uint32_t));
    f->unwinds[2 * f->n_unwinds] = pair[0];
    f->unwinds[2 * f->n_unwinds + 1] = pair[1];
    *slot = (uint32_t)(f->n_unwinds + 1);
    f->unwind_index.used += 1;
    return ACT_UNWIND + (uint32_t)f->n_unwinds++;
}

// ---- Kinds ------------------------------------------------------------------------------------------

// An object Python code may use as a value.
bool is_plain(const flow_t *f, uint16_t k) {
    if (is_fin(k)) {
        return !set_has_marker(f, k);
    }
    return k == K_OBJ || k == K_CELL || k == K_LIST || k == K_DICT || k == K_SET || is_tuple(k) || is_fin_top(k) ||
           is_fin_match(k);
}
// A word that may be moved around or stored where null is allowed.
bool is_objn(const flow_t *f, uint16_t k) { return k == K_NULL || k == K_OBJN || is_plain(f, k); }

size_t kind_words(const flow_t *f, uint16_t k) { return is_fin(k) && set_has_marker(f, k) ? 2 : 1; }

uint16_t join(flow_t *f, uint16_t a, uint16_t b) {
    if (a == b) {
        return a;
    }
    if (is_fin(a) && is_fin(b)) {
        return set_union(f, a, b);
    }
    if (is_plain(f, a) && is_plain(f, b)) {
        return K_OBJ;
    }
    if (is_objn(f, a) && is_objn(f, b)) {
        return K_OBJN;
    }
    return K_CONFLICT;
}

// ---- The current state ---------------------------------------------------------------------------

void note_peak(flow_t *f, size_t extra_words) {
    size_t w = f->words + extra_words;
    if (w > f->max_words) {
        f->max_words = w;
    }
    if (w > f->b->sig.n_state) {
        fail(f, "stack beyond the frame");
    }
}

void push(flow_t *f, uint16_t k) {
    f->kinds = (uint16_t *)grow(f->kinds, &f->kinds_alloc, f->depth + 1, sizeof(uint16_t));
    f->kinds[f->depth++] = k;
    f->words += kind_words(f, k);
    note_peak(f, 0);
}

uint16_t peek(flow_t *f, size_t i) {
    if (i >= f->depth) {
        fail(f, "stack underflow");
    }
    return f->kinds[f->depth - 1 - i];
}

void pop(flow_t *f, size_t n) {
    if (n > f->depth) {
        fail(f, "stack underflow");
    }
    spend(f, n);
    for (size_t i = 0; i < n; ++i) {
        f->words -= kind_words(f, f->kinds[--f->depth]);
    }
}

void need_plain(flow_t *f, size_t i) {
    if (!is_plain(f, peek(f, i))) {
        fail(f, "operand is not a value");
    }
}
void need_objn(flow_t *f, size_t i) {
    if (!is_objn(f, peek(f, i))) {
        fail(f, "operand is not a value");
    }
}
// The four slots FOR_ITER reads: an iterator built in place by GET_ITER_STACK, or null and an
// iterator object (with two unused words), as a generator expression sets up for its argument.
void need_iterator(flow_t *f) {
    bool in_place = true;
    for (size_t i = 0; i < 4; ++i) {
        in_place = in_place && peek(f, i) == K_ITER0 + 3 - i;
    }
    if (in_place) {
        return;
    }
    if (peek(f, 3) != K_NULL || !is_plain(f, peek(f, 2)) || !is_objn(f, peek(f, 1)) || !is_objn(f, peek(f, 0))) {
        fail(f, "FOR_ITER without its iterator");
    }
}

void recount_words(flow_t *f) {
    spend(f, 1 + f->depth);
    f->words = 0;
    for (size_t i = 0; i < f->depth; ++i) {
        f->words += kind_words(f, f->kinds[i]);
    }
    note_peak(f, 0);
}

// ---- Join points ----------------------------------------------------------------------------------

const uint16_t *stored(const flow_t *f, size_t target) { return f->arena + (f->state_at[target] - 1); }

void enqueue(flow_t *f, size_t target) {
    if (f->queued[target]) {
        return;
    }
    f->queued[target] = 1;
    f->work = (uint32_t *)grow(f->work, &f->work_alloc, f->n_work + 1, sizeof(uint32_t));
    f->work[f->n_work++] = (uint32_t)target;
}

void store_new(flow_t *f, size_t target, const uint16_t *kinds, size_t depth, const exc_t *exc, size_t n_exc) {
    size_t n = 2 + depth + 4 * n_exc;
    spend(f, n);
    f->arena = (uint16_t *)grow(f->arena, &f->arena_alloc, f->arena_len + n, sizeof(uint16_t));
    uint16_t *s = f->arena + f->arena_len;
    s[0] = (uint16_t)depth;
    s[1] = (uint16_t)n_exc;
    std::memcpy(s + 2, kinds, depth * sizeof(uint16_t));
    for (size_t i = 0; i < n_exc; ++i) {
        uint16_t *e = s + 2 + depth + 4 * i;
        e[0] = (uint16_t)exc[i].target;
        e[1] = (uint16_t)(exc[i].target >> 16);
        e[2] = exc[i].setup_depth;
        e[3] = exc[i].is_finally;
    }
    f->state_at[target] = (uint32_t)(f->arena_len + 1);
    f->arena_len += n;
}

// Merges a state into the join point at target.
void flow_to(flow_t *f, size_t target, const uint16_t *kinds, size_t depth, const exc_t *exc, size_t n_exc) {
    if (target >= f->b->len || f->b->leader[target] != 2) {
        fail(f, "jump target");
    }
    if (f->state_at[target] == 0) {
        store_new(f, target, kinds, depth, exc, n_exc);
        enqueue(f, target);
        return;
    }
    spend(f, 2 + depth + n_exc);
    uint16_t *s = f->arena + (f->state_at[target] - 1);
    if (s[0] != depth || s[1] != n_exc) {
        fail(f, "paths meet with different stacks");
    }
    for (size_t i = 0; i < n_exc; ++i) {
        const uint16_t *e = s + 2 + depth + 4 * i;
        if (e[0] != (uint16_t)exc[i].target || e[1] != (uint16_t)(exc[i].target >> 16) ||
            e[2] != exc[i].setup_depth || e[3] != exc[i].is_finally) {
            fail(f, "paths meet with different handlers");
        }
    }
    bool changed = false;
    for (size_t i = 0; i < depth; ++i) {
        uint16_t k = join(f, s[2 + i], kinds[i]);
        if (k == K_CONFLICT) {
            fail(f, "paths meet with different stack kinds");
        }
        s = f->arena + (f->state_at[target] - 1); // interning may not move the arena, but be safe
        if (k != s[2 + i]) {
            s[2 + i] = k;
            changed = true;
        }
    }
    if (changed) {
        enqueue(f, target);
    }
}

void flow_cur_to(flow_t *f, size_t target) { flow_to(f, target, f->kinds, f->depth, f->exc, f->n_exc); }

void load_state(flow_t *f, size_t target) {
    const uint16_t *s = stored(f, target);
    size_t depth = s[0], n_exc = s[1];
    f->kinds = (uint16_t *)grow(f->kinds, &f->kinds_alloc, depth + 1, sizeof(uint16_t));
    f->exc = (exc_t *)grow(f->exc, &f->exc_alloc, n_exc + 1, sizeof(exc_t));
    s = stored(f, target);
    std::memcpy(f->kinds, s + 2, depth * sizeof(uint16_t));
    for (size_t i = 0; i < n_exc; ++i) {
        const uint16_t *e = s + 2 + depth + 4 * i;
        f->exc[i].target = e[0] | ((uint32_t)e[1] << 16);
        f->exc[i].setup_depth = e[2];
        f->exc[i].is_finally = e[3];
    }
    f->depth = depth;
    f->n_exc = n_exc;
    spend(f, 2 + n_exc);
    recount_words(f);
}

// The scratch state: the first `depth` kinds of the current one, then extra, with handler
// entries [0, n_exc) of the current one.
void build_tmp(flow_t *f, size_t depth, uint16_t extra, size_t n_exc) {
    f->tmp_kinds = (uint16_t *)grow(f->tmp_kinds, &f->tmp_alloc_kinds, depth + 1, sizeof(uint16_t));
    f->tmp_exc = (exc_t *)grow(f->tmp_exc, &f->tmp_alloc_exc, n_exc + 1, sizeof(exc_t));
    std::memcpy(f->tmp_kinds, f->kinds, depth * sizeof(uint16_t));
    f->tmp_kinds[depth] = extra;
    std::memcpy(f->tmp_exc, f->exc, n_exc * sizeof(exc_t));
}

// ---- Exceptions, returns, unwinding -------------------------------------------------------------

// An exception raised at the current instruction, whose slots below `intact` still hold what
// the current state says (the instruction writes no lower: popping alone leaves a word as it
// was). The interpreter drops every entry whose handler is at or before the
// instruction, then restores the stack of the first remaining one and pushes the exception.
void raise_edge(flow_t *f, size_t intact) {
    size_t i = f->n_exc;
    while (i > 0 && f->exc[i - 1].target <= f->offset) {
        --i;
    }
    if (i == 0) {
        return; // the exception leaves the function
    }
    const exc_t &e = f->exc[i - 1];
    if (e.setup_depth > intact || e.setup_depth > f->depth) {
        fail(f, "an exception would restore a stack the instruction changed");
    }
    size_t depth = e.setup_depth;
    size_t target = e.target;
    build_tmp(f, depth, f->set_exc, i);
    flow_to(f, target, f->tmp_kinds, depth + 1, f->tmp_exc, i);
}

// A finally body whose handler is at or before the instruction is running: its marker sits at
// its setup depth. Leaving it, the interpreter moves the item being carried out (a return value,
// or a destination that is not among the kinds) onto the marker's first slot and drops the
// marker and anything the body kept above it. carried counts the marker and the items on top.
bool finally_running(const flow_t *f, const exc_t &e) { return e.target <= f->offset; }

void drop_running_marker(flow_t *f, const exc_t &e, size_t carried) {
    if (f->depth < (size_t)e.setup_depth + carried || !is_fin(f->kinds[e.setup_depth])) {
        fail(f, "leaving a finally body with a stack the interpreter cannot unwind");
    }
    size_t kept = carried - 1;
    std::memmove(f->kinds + e.setup_depth, f->kinds + f->depth - kept, kept * sizeof(uint16_t));
    f->depth = e.setup_depth + kept;
    recount_words(f);
}

// RETURN_VALUE, or END_FINALLY resuming a return: the value is on top.
void do_return(flow_t *f) {
    while (f->n_exc > 0) {
        const exc_t e = f->exc[f->n_exc - 1];
        if (!e.is_finally) {
            --f->n_exc;
        } else if (finally_running(f, e)) {
            drop_running_marker(f, e, 2);
            --f->n_exc;
        } else {
            if (f->depth < (size_t)e.setup_depth + 1) {
                fail(f, "return below a finally block's stack");
            }
            build_tmp(f, e.setup_depth, f->set_return, f->n_exc);
            flow_to(f, e.target, f->tmp_kinds, e.setup_depth + 1, f->tmp_exc, f->n_exc);
            return;
        }
    }
}

// UNWIND_JUMP, or END_FINALLY resuming one: the destination address is on top (not in the
// kinds: it never outlives this step), count holds the blocks left and the iterator flag.
void do_unwind(flow_t *f, size_t dest, uint32_t count) {
    note_peak(f, 1);
    uint32_t flag = count & KT_BC_UNWIND_JUMP_DROP_FOR_ITER;
    for (uint32_t n = count & 0x7f; n > 0;) {
        --n;
        if (f->n_exc == 0) {
            fail(f, "unwinding more blocks than there are");
        }
        const exc_t e = f->exc[f->n_exc - 1];
        if (!e.is_finally) {
            --f->n_exc;
            continue;
        }
        if (finally_running(f, e)) {
            drop_running_marker(f, e, 1);
            --f->n_exc;
            continue;
        }
        if (f->depth != e.setup_depth) {
            fail(f, "unwinding into a finally body with a different stack");
        }
        uint16_t marker = set_of(f, unwind_action(f, dest, n | flag));
        push(f, marker);
        flow_cur_to(f, e.target);
        return;
    }
    if (flag) {
        need_iterator(f);
        pop(f, 4);
    }
    raise_edge(f, f->depth); // the check point after the jump
    flow_cur_to(f, dest);
}

// ---- Function making --------------------------------------------------------------------------------

void check_child(flow_t *f, size_t child, bool with_defaults, size_t n_cells, bool closure) {
    kt_bcv_child_t c;
    kt_bcv_child_summary(f->v, f->b->rc->children[child], &c);
    if (c.n_free > n_cells || (!closure && c.n_free != 0)) {
        fail(f, "function made without the cells it uses");
    }
    if (!with_defaults) {
        if (c.n_def_pos_args != 0 || c.has_kw_defaults) {
            fail(f, "function made without the defaults it uses");
        }
        return;
    }
    // Below the cells: the positional defaults (a tuple or null), then the keyword defaults.
    uint16_t pos = peek(f, n_cells + 1), kw = peek(f, n_cells);
    size_t n_pos = is_tuple(pos) ? (size_t)(pos & K_TUPLE_MAX_LEN) : 0;
    bool pos_ok = pos == K_NULL ? c.n_def_pos_args == 0
                                : is_tuple(pos) && (c.has_kw_defaults ? n_pos == c.n_def_pos_args : n_pos >= c.n_def_pos_args);
    bool kw_ok = c.has_kw_defaults ? kw == K_DICT : is_objn(f, kw);
    if (!pos_ok || !kw_ok) {
        fail(f, "function made with defaults that do not match its parameters");
    }
}

void make_function(flow_t *f, const kt_bcv_insn_t &in) {
    bool defaults = in.op == KT_BC_MAKE_FUNCTION_DEFAULTS || in.op == KT_BC_MAKE_CLOSURE_DEFAULTS;
    bool closure = in.op == KT_BC_MAKE_CLOSURE || in.op == KT_BC_MAKE_CLOSURE_DEFAULTS;
    size_t n_cells = closure ? in.extra : 0;
    size_t n_pop = n_cells + (defaults ? 2 : 0);
    if (n_pop > f->depth) {
        fail(f, "stack underflow");
    }
    for (size_t i = 0; i < n_cells; ++i) {
        if (peek(f, i) != K_CELL) {
            fail(f, "closure over something that is not a cell");
        }
    }
    check_child(f, in.arg, defaults, n_cells, closure);
    raise_edge(f, f->depth - n_pop);
    pop(f, n_pop);
    push(f, K_OBJ);
}

// ---- Instructions ----------------------------------------------------------------------------------

// Calls: function (and self for methods), positionals, keyword pairs, then for the star forms
// the star flags.
void call(flow_t *f, const kt_bcv_insn_t &in) {
    bool method = in.op == KT_BC_CALL_METHOD || in.op == KT_BC_CALL_METHOD_STAR;
    bool star = in.op == KT_BC_CALL_FUNCTION_STAR || in.op == KT_BC_CALL_METHOD_STAR;
    size_t n_pos = in.arg & 0xff, n_kw = (in.arg >> 8) & 0xff;
    size_t i = 0;
    if (star) {
        need_plain(f, i++);
    }
    for (size_t k = 0; k < n_kw; ++k) {
        need_plain(f, i++); // value
        // A star call takes a null name for a ** mapping.
        star ? need_objn(f, i++) : need_plain(f, i++);
    }
    for (size_t k = 0; k < n_pos; ++k) {
        need_plain(f, i++);
    }
    if (method) {
        need_objn(f, i++); // self, or null
    }
    need_plain(f, i++);
    raise_edge(f, f->depth - i);
    pop(f, i);
    push(f, K_OBJ);
}

bool is_cell_local(const flow_t *f, kt_uint_t local) { return f->b->is_cell[local] != 0; }

kt_uint_t local_of(const kt_bcv_insn_t &in) {
    if (in.op >= KT_BC_LOAD_LOCAL_MULTI && in.op < KT_BC_LOAD_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
        return in.op - KT_BC_LOAD_LOCAL_MULTI;
    }
    if (in.op >= KT_BC_STORE_LOCAL_MULTI && in.op < KT_BC_STORE_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
        return in.op - KT_BC_STORE_LOCAL_MULTI;
    }
    return in.arg;
}

// Loads, stores and deletes of locals. A cell slot is read as a cell by the cell forms and as a
// cell object by LOAD_LOCAL (to pass it to a closure); nothing but the cell forms may change it.
void locals_op(flow_t *f, const kt_bcv_insn_t &in, bool is_load, bool is_store, bool cell_form) {
    kt_uint_t local = local_of(in);
    bool cell = is_cell_local(f, local);
    if (cell_form && !cell) {
        fail(f, "cell operation on a plain local");
    }
    if (!cell_form && cell && !is_load) {
        fail(f, "plain store over a cell");
    }
    if (is_store) {
        need_plain(f, 0);
    }
    raise_edge(f, f->depth);
    if (is_store) {
        pop(f, 1);
    }
    if (is_load) {
        push(f, in.op == KT_BC_LOAD_CELL || !cell ? K_OBJ : K_CELL);
    }
}

// Pops n plain values and pushes one result.
void simple(flow_t *f, size_t n_pop, uint16_t result) {
    for (size_t i = 0; i < n_pop; ++i) {
        need_plain(f, i);
    }
    raise_edge(f, f->depth - n_pop);
    pop(f, n_pop);
    push(f, result);
}

uint16_t const_kind(const flow_t *f, kt_uint_t index) {
    kt_obj_t o = f->v->tables->constants->obj_table[index];
    if (kt_obj_is_exact_type(o, &kt_type_tuple)) {
        size_t len = ((const kt_obj_tuple_t *)KT_OBJ_TO_PTR(o))->len;
        return tuple_kind(len);
    }
    return K_OBJ;
}

void comprehension_store(flow_t *f, kt_uint_t arg) {
    size_t pos = arg >> 2;
    size_t kind = arg & 3;
    static const uint16_t target_kind[] = {K_LIST, K_DICT, K_SET};
    if (pos >= f->depth || f->kinds[f->depth - 1 - pos] != target_kind[kind]) {
        fail(f, "comprehension store into something it did not build");
    }
    size_t n_pop = kind == KT_BC_COMP_KIND_DICT ? 2 : 1;
    for (size_t i = 0; i < n_pop; ++i) {
        need_plain(f, i);
    }
    raise_edge(f, f->depth);
    pop(f, n_pop);
}

// DUP_TOP of a finally marker copies its top word only.
bool dup_marker_top(flow_t *f) {
    uint16_t k = peek(f, 0);
    if (!is_fin(k) || !set_has_marker(f, k)) {
        return false;
    }
    size_t i = f->depth - 1;
    raise_edge(f, f->depth);
    push(f, i <= K_SLOT_INDEX_MAX ? (uint16_t)(K_FIN_TOP | i) : (uint16_t)K_OBJ);
    return true;
}

// Movable words: DUP_TOP, DUP_TOP_TWO, ROT_TWO, ROT_THREE keep a word's kind.
void shuffle(flow_t *f, uint8_t op) {
    if (op == KT_BC_DUP_TOP && dup_marker_top(f)) {
        return;
    }
    size_t n = op == KT_BC_DUP_TOP ? 1 : op == KT_BC_ROT_THREE ? 3 : 2;
    for (size_t i = 0; i < n; ++i) {
        need_objn(f, i);
    }
    // A duplicate goes above the top; a rotation rewrites the words it turns.
    raise_edge(f, op == KT_BC_DUP_TOP || op == KT_BC_DUP_TOP_TWO ? f->depth : f->depth - n);
    uint16_t a = peek(f, 0), b = n > 1 ? peek(f, 1) : 0, c = n > 2 ? peek(f, 2) : 0;
    switch (op) {
        case KT_BC_DUP_TOP:
            push(f, a);
            break;
        case KT_BC_DUP_TOP_TWO:
            push(f, b);
            push(f, a);
            break;
        case KT_BC_ROT_TWO:
            f->kinds[f->depth - 1] = b;
            f->kinds[f->depth - 2] = a;
            break;
        default: // ROT_THREE: the top goes to the third place
            f->kinds[f->depth - 1] = b;
            f->kinds[f->depth - 2] = c;
            f->kinds[f->depth - 3] = a;
            break;
    }
}

// WITH_CLEANUP: exit method, its self, and the finally slot become the finally slot; an
// exception may be swallowed (None). __exit__ is called with two words spare above.
void with_cleanup(flow_t *f) {
    uint16_t fin = peek(f, 0);
    need_objn(f, 1);
    need_plain(f, 2);
    if (!is_fin(fin)) {
        fail(f, "with cleanup without its finally slot");
    }
    size_t base_words = f->words - 2 - kind_words(f, fin);
    if (base_words + 5 > f->max_words) {
        f->max_words = base_words + 5;
    }
    if (base_words + 5 > f->b->sig.n_state) {
        fail(f, "stack beyond the frame");
    }
    raise_edge(f, f->depth - 3);
    if (set_has(f, fin, ACT_EXC)) {
        fin = set_union(f, fin, f->set_none);
    }
    pop(f, 3);
    push(f, fin);
}

// END_FINALLY: drops the top handler entry and acts on the finally slot: go on, re-raise,
// resume a return or resume an unwinding jump. Each possible action is followed from the same
// state. Returns whether a path goes on to the next instruction.
bool end_finally(flow_t *f) {
    if (f->n_exc == 0) {
        fail(f, "END_FINALLY without a handler");
    }
    uint16_t fin = peek(f, 0);
    if (!is_fin(fin)) {
        fail(f, "END_FINALLY without a finally slot");
    }
    --f->n_exc;
    pop(f, 1);
    size_t depth = f->depth, n_exc = f->n_exc;
    size_t n_actions = set_len(f, fin);
    uint32_t *actions = m_new(uint32_t, n_actions);
    std::memcpy(actions, set_items(f, fin), n_actions * sizeof(uint32_t));
    uint16_t *saved_kinds = m_new(uint16_t, depth + 1);
    exc_t *saved_exc = m_new(exc_t, n_exc + 1);
    std::memcpy(saved_kinds, f->kinds, depth * sizeof(uint16_t));
    std::memcpy(saved_exc, f->exc, n_exc * sizeof(exc_t));
    bool falls_through = false;
    for (size_t i = 0; i < n_actions; ++i) {
        std::memcpy(f->kinds, saved_kinds, depth * sizeof(uint16_t));
        std::memcpy(f->exc, saved_exc, n_exc * sizeof(exc_t));
        f->depth = depth;
        f->n_exc = n_exc;
        recount_words(f);
        uint32_t a = actions[i];
        if (a == ACT_NONE) {
            falls_through = true;
        } else if (a == ACT_EXC) {
            raise_edge(f, f->depth);
        } else if (a == ACT_RETURN) {
            push(f, K_OBJ); // the value that was below the -1
            do_return(f);
        } else {
            size_t u = a - ACT_UNWIND;
            do_unwind(f, f->unwinds[2 * u], f->unwinds[2 * u + 1]);
        }
    }
    std::memcpy(f->kinds, saved_kinds, depth * sizeof(uint16_t));
    std::memcpy(f->exc, saved_exc, n_exc * sizeof(exc_t));
    f->depth = depth;
    f->n_exc = n_exc;
    recount_words(f);
    m_free(actions);
    m_free(saved_kinds);
    m_free(saved_exc);
    return falls_through;
}

void setup_entry(flow_t *f, size_t target, bool is_finally) {
    if (f->n_exc + 1 > f->b->sig.n_exc_stack) {
        fail(f, "more handlers than the frame holds");
    }
    f->exc = (exc_t *)grow(f->exc, &f->exc_alloc, f->n_exc + 1, sizeof(exc_t));
    f->exc[f->n_exc++] = {(uint32_t)target, (uint16_t)f->depth, (uint16_t)is_finally};
}

// A conditional jump; on the side where a marker's top word matched an exception class, the
// marker is known to hold that exception.
bool pop_jump_if(flow_t *f, const kt_bcv_insn_t &in) {
    need_plain(f, 0);
    raise_edge(f, f->depth);
    uint16_t cond = peek(f, 0);
    pop(f, 1);
    size_t slot = cond & K_SLOT_INDEX_MAX;
    bool refine = is_fin_match(cond) && slot + 1 == f->depth && is_fin(f->kinds[slot]);
    if (!refine) {
        flow_cur_to(f, in.target);
        return true;
    }
    uint16_t marker = f->kinds[slot];
    bool matched_side_is_jump = in.op == KT_BC_POP_JUMP_IF_TRUE;
    if (matched_side_is_jump) {
        f->kinds[slot] = f->set_exc;
        recount_words(f);
        if (set_has(f, marker, ACT_EXC)) {
            flow_cur_to(f, in.target);
        }
        f->kinds[slot] = marker;
        recount_words(f);
        return true;
    }
    flow_cur_to(f, in.target);
    if (!set_has(f, marker, ACT_EXC)) {
        return false; // the matched side cannot happen
    }
    f->kinds[slot] = f->set_exc;
    recount_words(f);
    return true;
}

void need_generator(flow_t *f) {
    if (!(f->b->sig.scope_flags & KT_SCOPE_FLAG_GENERATOR)) {
        fail(f, "yield outside a generator");
    }
}

// Simulates one instruction from the current state; returns whether the next one follows.
bool step(flow_t *f, const kt_bcv_insn_t &in) {
    spend(f, 1 + in.size);
    uint8_t op = in.op;
    if (op >= KT_BC_LOAD_SMALL_INT_MULTI && op < KT_BC_LOAD_LOCAL_MULTI) {
        simple(f, 0, K_OBJ);
        return true;
    }
    if (op >= KT_BC_LOAD_LOCAL_MULTI && op < KT_BC_STORE_LOCAL_MULTI + KT_BC_LOCAL_MULTI_NUM) {
        bool load = op < KT_BC_STORE_LOCAL_MULTI;
        locals_op(f, in, load, !load, false);
        return true;
    }
    if (op >= KT_BC_UNARY_OP_MULTI && op < KT_BC_UNARY_OP_MULTI + KT_BC_UNARY_OP_MULTI_NUM) {
        simple(f, 1, K_OBJ);
        return true;
    }
    if (op >= KT_BC_BINARY_OP_MULTI && op < KT_BC_BINARY_OP_MULTI + KT_BC_BINARY_OP_MULTI_NUM) {
        uint16_t lhs = peek(f, 1);
        bool match = op == (int)KT_BC_BINARY_OP_MULTI + (int)KT_BINARY_OP_EXCEPTION_MATCH && is_fin_top(lhs);
        simple(f, 2, match ? (uint16_t)(K_FIN_MATCH | (lhs & K_SLOT_INDEX_MAX)) : (uint16_t)K_OBJ);
        return true;
    }
    switch (op) {
        case KT_BC_LOAD_STRING:
        case KT_BC_LOAD_NAME:
        case KT_BC_LOAD_GLOBAL:
        case KT_BC_LOAD_SMALL_INT:
        case KT_BC_LOAD_FALSE:
        case KT_BC_LOAD_TRUE:
        case KT_BC_LOAD_BUILD_CLASS:
            simple(f, 0, K_OBJ);
            return true;
        case KT_BC_LOAD_NONE:
            simple(f, 0, f->set_none);
            return true;
        case KT_BC_LOAD_NULL:
            simple(f, 0, K_NULL);
            return true;
        case KT_BC_LOAD_CONST_OBJ:
            simple(f, 0, const_kind(f, in.arg));
            return true;
        case KT_BC_BUILD_DICT:
            simple(f, 0, K_DICT);
            return true;
        case KT_BC_DELETE_NAME:
        case KT_BC_DELETE_GLOBAL:
            raise_edge(f, f->depth);
            return true;
        case KT_BC_LOAD_ATTR:
        case KT_BC_GET_ITER:
            simple(f, 1, K_OBJ);
            return true;
        case KT_BC_IMPORT_FROM:
            need_plain(f, 0);
            raise_edge(f, f->depth);
            push(f, K_OBJ);
            return true;
        case KT_BC_LOAD_SUBSCR:
        case KT_BC_IMPORT_NAME:
            simple(f, 2, K_OBJ);
            return true;
        case KT_BC_STORE_NAME:
        case KT_BC_STORE_GLOBAL:
        case KT_BC_IMPORT_STAR:
            need_plain(f, 0);
            raise_edge(f, f->depth);
            pop(f, 1);
            return true;
        case KT_BC_STORE_ATTR:
            need_plain(f, 0);
            need_objn(f, 1); // null deletes
            raise_edge(f, f->depth);
            pop(f, 2);
            return true;
        case KT_BC_STORE_SUBSCR:
            need_plain(f, 0);
            need_plain(f, 1);
            need_objn(f, 2); // null deletes
            raise_edge(f, f->depth);
            pop(f, 3);
            return true;
        case KT_BC_LOAD_METHOD:
            need_plain(f, 0);
            raise_edge(f, f->depth - 1);
            pop(f, 1);
            push(f, K_OBJ);
            push(f, K_OBJN);
            return true;
        case KT_BC_LOAD_SUPER_METHOD:
            for (size_t i = 0; i < 3; ++i) {
                need_plain(f, i);
            }
            raise_edge(f, f->depth - 3);
            pop(f, 3);
            push(f, K_OBJ);
            push(f, K_OBJN);
            return true;
        case KT_BC_LOAD_LOCAL:
            locals_op(f, in, true, false, false);
            return true;
        case KT_BC_STORE_LOCAL:
            locals_op(f, in, false, true, false);
            return true;
        case KT_BC_DELETE_LOCAL:
            locals_op(f, in, false, false, false);
            return true;
        case KT_BC_LOAD_CELL:
            locals_op(f, in, true, false, true);
            return true;
        case KT_BC_STORE_CELL:
            locals_op(f, in, false, true, true);
            return true;
        case KT_BC_DELETE_CELL:
            locals_op(f, in, false, false, true);
            return true;
        case KT_BC_BUILD_TUPLE:
            simple(f, in.arg, tuple_kind(in.arg));
            return true;
        case KT_BC_BUILD_LIST:
            simple(f, in.arg, K_LIST);
            return true;
        case KT_BC_BUILD_SET:
            simple(f, in.arg, K_SET);
            return true;
        case KT_BC_BUILD_SLICE:
            simple(f, in.arg, K_OBJ);
            return true;
        case KT_BC_STORE_MAP:
            // The interpreter checks the target: an OrderedDict display stores into a call's result.
            for (size_t i = 0; i < 3; ++i) {
                need_plain(f, i);
            }
            raise_edge(f, f->depth);
            pop(f, 2);
            return true;
        case KT_BC_COMPREHENSION_STORE:
            comprehension_store(f, in.arg);
            return true;
        case KT_BC_UNPACK_SEQUENCE:
        case KT_BC_UNPACK_STARRED: {
            size_t n = op == KT_BC_UNPACK_SEQUENCE ? in.arg : (in.arg & 0xff) + 1 + ((in.arg >> 8) & 0xff);
            need_plain(f, 0);
            raise_edge(f, f->depth - 1);
            pop(f, 1);
            note_peak(f, n);
            spend(f, n);
            for (size_t i = 0; i < n; ++i) {
                push(f, K_OBJ);
            }
            return true;
        }
        case KT_BC_MAKE_FUNCTION:
        case KT_BC_MAKE_FUNCTION_DEFAULTS:
        case KT_BC_MAKE_CLOSURE:
        case KT_BC_MAKE_CLOSURE_DEFAULTS:
            make_function(f, in);
            return true;
        case KT_BC_CALL_FUNCTION:
        case KT_BC_CALL_FUNCTION_STAR:
        case KT_BC_CALL_METHOD:
        case KT_BC_CALL_METHOD_STAR:
            call(f, in);
            return true;
        case KT_BC_CALL_INTRINSIC_1:
        case KT_BC_CALL_INTRINSIC_2: {
            // The result is stored only once the helper returns: an exception finds the
            // operands where they were.
            size_t n = op == KT_BC_CALL_INTRINSIC_1 ? 1 : 2;
            for (size_t i = 0; i < n; ++i) {
                need_plain(f, i);
            }
            raise_edge(f, f->depth);
            pop(f, n);
            push(f, K_OBJ);
            return true;
        }
        case KT_BC_UNWIND_JUMP:
            do_unwind(f, in.target, in.extra);
            return false;
        case KT_BC_JUMP:
            raise_edge(f, f->depth);
            flow_cur_to(f, in.target);
            return false;
        case KT_BC_POP_JUMP_IF_TRUE:
        case KT_BC_POP_JUMP_IF_FALSE:
            return pop_jump_if(f, in);
        case KT_BC_JUMP_IF_TRUE_OR_POP:
        case KT_BC_JUMP_IF_FALSE_OR_POP:
            need_plain(f, 0);
            raise_edge(f, f->depth);
            flow_cur_to(f, in.target);
            pop(f, 1);
            return true;
        case KT_BC_SETUP_EXCEPT:
        case KT_BC_SETUP_FINALLY:
            setup_entry(f, in.target, op == KT_BC_SETUP_FINALLY);
            return true;
        case KT_BC_SETUP_WITH:
            // __exit__ and __enter__ are loaded as pairs into four words from the manager's slot.
            need_plain(f, 0);
            note_peak(f, 3);
            raise_edge(f, f->depth - 1);
            pop(f, 1);
            push(f, K_OBJ);
            push(f, K_OBJN);
            setup_entry(f, in.target, true);
            push(f, K_OBJ);
            return true;
        case KT_BC_POP_EXCEPT_JUMP:
            if (f->n_exc == 0) {
                fail(f, "POP_EXCEPT_JUMP without a handler");
            }
            --f->n_exc;
            raise_edge(f, f->depth); // the check point
            flow_cur_to(f, in.target);
            return false;
        case KT_BC_FOR_ITER: {
            need_iterator(f);
            raise_edge(f, f->depth);
            uint16_t slots[4];
            for (size_t i = 0; i < 4; ++i) {
                slots[i] = peek(f, 3 - i);
            }
            pop(f, 4);
            flow_cur_to(f, in.target);
            for (uint16_t k : slots) {
                push(f, k);
            }
            push(f, K_OBJ);
            return true;
        }
        case KT_BC_GET_ITER_STACK:
            need_plain(f, 0);
            note_peak(f, 3);
            raise_edge(f, f->depth - 1);
            pop(f, 1);
            for (uint16_t k = K_ITER0; k <= K_ITER3; ++k) {
                push(f, k);
            }
            return true;
        case KT_BC_DUP_TOP:
        case KT_BC_DUP_TOP_TWO:
        case KT_BC_ROT_TWO:
        case KT_BC_ROT_THREE:
            shuffle(f, op);
            return true;
        case KT_BC_POP_TOP: {
            uint16_t k = peek(f, 0);
            if (!is_objn(f, k) && !is_iter(k)) {
                fail(f, "POP_TOP of a marker");
            }
            pop(f, 1);
            return true;
        }
        case KT_BC_WITH_CLEANUP:
            with_cleanup(f);
            return true;
        case KT_BC_END_FINALLY:
            return end_finally(f);
        case KT_BC_RETURN_VALUE:
            need_plain(f, 0);
            do_return(f);
            return false;
        case KT_BC_RAISE_LAST:
            raise_edge(f, f->depth);
            return false;
        case KT_BC_RAISE_OBJ:
            need_plain(f, 0);
            raise_edge(f, f->depth);
            return false;
        case KT_BC_RAISE_FROM:
            need_plain(f, 0);
            need_plain(f, 1);
            raise_edge(f, f->depth);
            return false;
        case KT_BC_YIELD_VALUE:
            need_generator(f);
            simple(f, 1, K_OBJ);
            return true;
        case KT_BC_YIELD_FROM:
            need_generator(f);
            need_plain(f, 0);
            need_plain(f, 1);
            raise_edge(f, f->depth - 2);
            pop(f, 2);
            push(f, K_OBJ);
            return true;
        default:
            fail(f, "not an opcode");
    }
}

void run(flow_t *f) {
    flow_to(f, 0, f->kinds, 0, f->exc, 0);
    while (f->n_work > 0) {
        size_t at = f->work[--f->n_work];
        f->queued[at] = 0;
        load_state(f, at);
        for (size_t offset = at;;) {
            f->offset = offset;
            kt_bcv_insn_t in;
            kt_bcv_decode(f->b, offset, &in);
            if (!step(f, in)) {
                break;
            }
            offset += in.size;
            if (offset >= f->b->len) {
                fail(f, "runs off the end of the code");
            }
            if (f->b->leader[offset] == 2) {
                flow_cur_to(f, offset);
                break;
            }
        }
    }
}

} // namespace

void kt_bcv_check_flow(kt_bcv_t *v, const kt_bcv_block_t *b) {
    flow_t *f = m_new_obj(flow_t);
    std::memset(f, 0, sizeof(*f));
    f->v = v;
    f->b = b;
    f->state_at = (uint32_t *)m_malloc0(b->len * sizeof(uint32_t));
    f->queued = (uint8_t *)m_malloc0(b->len);
    // Generous for compiled code (a few units per byte), and bounded for any input.
    f->budget = (size_t)4 << 20;
    f->budget += b->len < ((size_t)1 << 24) ? b->len * 64 : (size_t)1 << 30;
    // Never null, so copies of empty stacks have somewhere to point.
    f->kinds = (uint16_t *)grow(f->kinds, &f->kinds_alloc, 16, sizeof(uint16_t));
    f->exc = (exc_t *)grow(f->exc, &f->exc_alloc, 4, sizeof(exc_t));
    f->tmp_kinds = (uint16_t *)grow(f->tmp_kinds, &f->tmp_alloc_kinds, 16, sizeof(uint16_t));
    f->tmp_exc = (exc_t *)grow(f->tmp_exc, &f->tmp_alloc_exc, 4, sizeof(exc_t));
    f->set_exc = set_of(f, ACT_EXC);
    f->set_none = set_of(f, ACT_NONE);
    f->set_return = set_of(f, ACT_RETURN);
    run(f);
    if (f->max_words + b->n_locals > b->sig.n_state) {
        kt_bcv_fail(v, "frame too small for its stack and locals", 0);
    }
}
