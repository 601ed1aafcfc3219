// The backtracking matcher. It runs iteratively over an explicit stack of backtrack entries:
// branches still to try, and undo records for group slots and loop registers. A counted loop
// over one character keeps a single entry that it shortens (greedy) or lengthens (lazy) in
// place, so `.*` over a long subject costs one entry, not one per character. Look-arounds and
// atomic groups run their sub-program on the same stack above a base; their nesting, and so
// the recursion, is bounded by the compiler.

#include <cstring>

#include "extmod/re_program.h"

namespace {

enum : int32_t {
    BT_BRANCH,      // pc, pos
    BT_SLOT,        // slot, old value
    BT_REG,         // register, old value
    BT_REP_GREEDY,  // REPEAT pc, end of the characters taken, count
    BT_REP_LAZY,    // REPEAT pc, end of the characters taken, count
};

struct entry_t {
    int32_t kind;
    int32_t a;
    int32_t pos;
    int32_t count;
};

constexpr uint64_t kPollInterval = 4096;
// Entries and registers kept in the matcher itself: most matches need no more, and then a
// search allocates nothing (a search per finditer step would otherwise feed the collector).
constexpr uint32_t kInlineEntries = 32;
constexpr uint16_t kInlineRegs = 8;

struct matcher_t {
    kt_re_exec_t *ex;
    const int32_t *code;
    const uint8_t *s;
    size_t end;
    bool bytes_mode;
    entry_t *stack;
    uint32_t top;
    uint32_t alloc;
    int32_t *regs;
    entry_t inline_stack[kInlineEntries];
    int32_t inline_regs[kInlineRegs];
    size_t attempt_start;
    kt_re_mode_t mode;
    kt_re_result_t error; // KT_RE_NO_MATCH while none
    uint64_t next_check;
};

// ---- Subject access ----

uint32_t decode_at(const matcher_t *m, size_t pos, size_t *next) {
    uint8_t b = m->s[pos];
    if (m->bytes_mode || b < 0x80) {
        *next = pos + 1;
        return b;
    }
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
    uint32_t cp = b & (0x3f >> extra);
    size_t p = pos + 1;
    while (extra-- > 0 && p < m->end && (m->s[p] & 0xc0) == 0x80) {
        cp = cp << 6 | (m->s[p++] & 0x3f);
    }
    *next = p;
    return cp;
}

size_t prev_pos(const matcher_t *m, size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (!m->bytes_mode && pos > 0 && (m->s[pos] & 0xc0) == 0x80) --pos;
    return pos;
}

bool in_class(const int32_t *insn, uint32_t c) {
    int32_t flags = insn[1];
    int32_t n = insn[2];
    const int32_t *r = insn + 3;
    bool found = false;
    for (int32_t i = 0; i < n && !found; ++i) {
        found = c >= (uint32_t)r[2 * i] && c <= (uint32_t)r[2 * i + 1];
    }
    if (!found && (flags & RE_CLASS_ICASE)) {
        uint32_t other = c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c;
        for (int32_t i = 0; i < n && !found && other != c; ++i) {
            found = other >= (uint32_t)r[2 * i] && other <= (uint32_t)r[2 * i + 1];
        }
    }
    return found != ((flags & RE_CLASS_NEGATE) != 0);
}

// The one-character instruction at insn against the subject at pos.
bool match_char(const matcher_t *m, const int32_t *insn, size_t pos, size_t *next) {
    if (pos >= m->end) return false;
    uint32_t c = decode_at(m, pos, next);
    switch (insn[0]) {
        case RE_OP_CHAR: return c == (uint32_t)insn[1];
        case RE_OP_CHAR_I: return re_fold(c) == (uint32_t)insn[1];
        case RE_OP_ANY: return c != '\n';
        case RE_OP_ANY_ALL: return true;
        default: return in_class(insn, c);
    }
}

bool is_word_at(const matcher_t *m, size_t pos) { return pos < m->end && re_is_word_char(m->s[pos]); }

bool assertion(const matcher_t *m, int32_t kind, size_t pos) {
    switch (kind) {
        case RE_AT_BOL: case RE_AT_BOS: return pos == 0;
        case RE_AT_BOL_M: return pos == 0 || m->s[pos - 1] == '\n';
        case RE_AT_EOL: return pos == m->end || (pos + 1 == m->end && m->s[pos] == '\n');
        case RE_AT_EOL_M: return pos == m->end || m->s[pos] == '\n';
        case RE_AT_EOS: return pos == m->end;
        case RE_AT_WORD_BOUNDARY: return (pos > 0 && is_word_at(m, pos - 1)) != is_word_at(m, pos);
        default: // \B: never in an empty subject, as CPython has it
            return m->end > 0 && (pos > 0 && is_word_at(m, pos - 1)) == is_word_at(m, pos);
    }
}

bool backref(const matcher_t *m, int32_t group, bool icase, size_t pos, size_t *next) {
    int32_t from = m->ex->slots[2 * group], to = m->ex->slots[2 * group + 1];
    // A group whose start moved past its end (a new pass of a repeat has begun) fails, as an
    // unset one does.
    if (from < 0 || to < from) return false;
    size_t n = (size_t)(to - from);
    if (pos + n > m->end) return false;
    const uint8_t *a = m->s + from, *b = m->s + pos;
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] && !(icase && re_fold(a[i]) == re_fold(b[i]))) return false;
    }
    *next = pos + n;
    return true;
}

// ---- The stack ----

bool push(matcher_t *m, int32_t kind, int32_t a, int32_t pos, int32_t count) {
    if (m->top == m->alloc) {
        if (m->alloc >= m->ex->max_stack) {
            m->error = KT_RE_STACK_EXHAUSTED;
            return false;
        }
        uint32_t want = m->alloc * 2;
        if (want > m->ex->max_stack) want = m->ex->max_stack;
        bool inline_now = m->stack == m->inline_stack;
        void *grown = m->ex->mem->realloc(m->ex->mem->ctx, inline_now ? nullptr : m->stack,
                                          inline_now ? 0 : m->alloc * sizeof(entry_t), want * sizeof(entry_t));
        if (grown == nullptr) {
            m->error = KT_RE_NO_MEMORY;
            return false;
        }
        if (inline_now) {
            std::memcpy(grown, m->inline_stack, m->top * sizeof(entry_t));
        }
        m->stack = (entry_t *)grown;
        m->alloc = want;
    }
    m->stack[m->top++] = {kind, a, pos, count};
    return true;
}

// Counts a step; false (with the error set) when the budget is spent or the caller asks to stop.
bool step(matcher_t *m) {
    if (++m->ex->steps < m->next_check) return true;
    m->next_check += kPollInterval;
    if (m->ex->steps >= m->ex->max_steps) {
        m->error = KT_RE_STEPS_EXHAUSTED;
        return false;
    }
    if (m->ex->poll != nullptr && m->ex->poll(m->ex->poll_ctx)) {
        m->error = KT_RE_INTERRUPTED;
        return false;
    }
    return true;
}

// Pops down to base, applying the undo records.
void unwind(matcher_t *m, uint32_t base) {
    while (m->top > base) {
        entry_t *e = &m->stack[--m->top];
        if (e->kind == BT_SLOT) m->ex->slots[e->a] = e->pos;
        else if (e->kind == BT_REG) m->regs[e->a] = e->pos;
    }
}

// After a sub-program succeeded: drops its untried branches, keeps its undo records so that
// backtracking past it still restores the groups it set.
void keep_undo_only(matcher_t *m, uint32_t base) {
    uint32_t out = base;
    for (uint32_t i = base; i < m->top; ++i) {
        if (m->stack[i].kind == BT_SLOT || m->stack[i].kind == BT_REG) m->stack[out++] = m->stack[i];
    }
    m->top = out;
}

bool run(matcher_t *m, uint32_t pc, size_t pos, uint32_t base, size_t *out_pos);

// A look-around or atomic group at pc; *pc and *pos move past it. False means failure (the
// caller backtracks) or an error (m->error set).
bool look(matcher_t *m, uint32_t *pc, size_t *pos) {
    const int32_t *insn = m->code + *pc;
    int32_t kind = insn[1];
    uint32_t sub = *pc + 4, after = sub + (uint32_t)insn[3];
    bool negative = kind == RE_LOOK_NOT_AHEAD || kind == RE_LOOK_NOT_BEHIND;
    size_t from = *pos;
    if (kind == RE_LOOK_BEHIND || kind == RE_LOOK_NOT_BEHIND) {
        for (int32_t i = 0; i < insn[2]; ++i) {
            if (from == 0) {
                if (negative) {
                    *pc = after;
                    return true;
                }
                return false;
            }
            from = prev_pos(m, from);
        }
    }
    uint32_t base = m->top;
    size_t sub_end;
    bool found = run(m, sub, from, base, &sub_end);
    if (m->error != KT_RE_NO_MATCH) return false;
    if (negative) {
        unwind(m, base);
        if (found) return false;
        *pc = after;
        return true;
    }
    if (!found) return false;
    keep_undo_only(m, base);
    if (kind == RE_LOOK_ATOMIC) *pos = sub_end;
    *pc = after;
    return true;
}

// Resumes the newest backtrack entry above base; false when there is none left.
bool backtrack(matcher_t *m, uint32_t base, uint32_t *pc, size_t *pos) {
    while (m->top > base) {
        if (!step(m)) return false;
        entry_t *e = &m->stack[m->top - 1];
        switch (e->kind) {
            case BT_BRANCH:
                *pc = (uint32_t)e->a;
                *pos = (size_t)e->pos;
                --m->top;
                return true;
            case BT_SLOT: m->ex->slots[e->a] = e->pos; --m->top; break;
            case BT_REG: m->regs[e->a] = e->pos; --m->top; break;
            case BT_REP_GREEDY: {
                // Give back one character.
                const int32_t *rep = m->code + e->a;
                size_t p = prev_pos(m, (size_t)e->pos);
                e->pos = (int32_t)p;
                e->count--;
                *pc = (uint32_t)e->a + 4 + re_char_insn_len(rep + 4);
                *pos = p;
                if (e->count <= rep[1]) --m->top;
                return true;
            }
            default: { // BT_REP_LAZY: take one more character
                const int32_t *rep = m->code + e->a;
                size_t next;
                if (!match_char(m, rep + 4, (size_t)e->pos, &next)) {
                    --m->top;
                    break;
                }
                e->pos = (int32_t)next;
                e->count++;
                *pc = (uint32_t)e->a + 4 + re_char_insn_len(rep + 4);
                *pos = next;
                if (rep[2] >= 0 && e->count >= rep[2]) --m->top;
                return true;
            }
        }
    }
    return false;
}

bool repeat(matcher_t *m, uint32_t *pc, size_t *pos) {
    const int32_t *rep = m->code + *pc;
    int32_t min = rep[1], max = rep[2];
    const int32_t *ch = rep + 4;
    uint32_t cont = *pc + 4 + re_char_insn_len(ch);
    size_t p = *pos, next;
    int32_t count = 0;
    int32_t limit = rep[3] ? max : min; // greedy takes all it can, lazy the least
    while ((limit < 0 || count < limit) && match_char(m, ch, p, &next)) {
        p = next;
        ++count;
        if ((count & 1023) == 0 && !step(m)) return false;
    }
    if (count < min) return false;
    if (rep[3] ? count > min : (max < 0 || count < max)) {
        if (!push(m, rep[3] ? BT_REP_GREEDY : BT_REP_LAZY, (int32_t)*pc, (int32_t)p, count)) return false;
    }
    *pc = cont;
    *pos = p;
    return true;
}

// Runs from pc at pos until MATCH or SUCCEED (true, *out_pos the end) or until every branch
// above base failed (false). Errors set m->error and give false.
bool run(matcher_t *m, uint32_t pc, size_t pos, uint32_t base, size_t *out_pos) {
    const int32_t *code = m->code;
    int32_t *slots = m->ex->slots;
    for (;;) {
        if (!step(m)) return false;
        const int32_t *insn = code + pc;
        bool ok = true;
        size_t next = pos;
        switch (insn[0]) {
            case RE_OP_CHAR: case RE_OP_CHAR_I: case RE_OP_ANY: case RE_OP_ANY_ALL: case RE_OP_CLASS:
                ok = match_char(m, insn, pos, &next);
                if (ok) {
                    pos = next;
                    pc += re_char_insn_len(insn);
                }
                break;
            case RE_OP_SPLIT:
                ok = push(m, BT_BRANCH, (int32_t)(pc + insn[2]), (int32_t)pos, 0);
                pc += insn[1];
                break;
            case RE_OP_JMP: pc += insn[1]; break;
            case RE_OP_SAVE:
                ok = push(m, BT_SLOT, insn[1], slots[insn[1]], 0);
                slots[insn[1]] = (int32_t)pos;
                if (ok && (insn[1] & 1)) {
                    // The group closed last, after the group slots.
                    int32_t last = 2 * (m->ex->prog->n_groups + 1);
                    ok = push(m, BT_SLOT, last, slots[last], 0);
                    slots[last] = insn[1] / 2;
                }
                pc += 2;
                break;
            case RE_OP_ASSERT:
                ok = assertion(m, insn[1], pos);
                pc += 2;
                break;
            case RE_OP_BACKREF:
                ok = backref(m, insn[1], insn[2] != 0, pos, &next);
                pos = next;
                pc += 3;
                break;
            case RE_OP_LOOK: ok = look(m, &pc, &pos); break;
            case RE_OP_SUCCEED: *out_pos = pos; return true;
            case RE_OP_MATCH:
                ok = !(m->mode == KT_RE_MODE_FULLMATCH && pos != m->end) &&
                     !(pos == m->attempt_start && m->attempt_start == m->ex->no_empty_at);
                if (ok) {
                    *out_pos = pos;
                    return true;
                }
                break;
            case RE_OP_MARK:
                ok = push(m, BT_REG, insn[1], m->regs[insn[1]], 0);
                m->regs[insn[1]] = (int32_t)pos;
                pc += 2;
                break;
            case RE_OP_UNMARK:
                ok = push(m, BT_REG, insn[1], m->regs[insn[1]], 0);
                m->regs[insn[1]] = -1;
                pc += 2;
                break;
            case RE_OP_LOOP:
                if ((int32_t)pos == m->regs[insn[1]]) {
                    pc += 4; // an empty pass ends the loop
                    break;
                }
                ok = push(m, BT_REG, insn[1], m->regs[insn[1]], 0);
                m->regs[insn[1]] = (int32_t)pos;
                if (!ok) {
                    break;
                } else if (insn[3]) {
                    ok = push(m, BT_BRANCH, (int32_t)(pc + 4), (int32_t)pos, 0);
                    pc += insn[2];
                } else {
                    ok = push(m, BT_BRANCH, (int32_t)(pc + insn[2]), (int32_t)pos, 0);
                    pc += 4;
                }
                break;
            case RE_OP_LOOP_NE:
                if (insn[2]) {
                    ok = push(m, BT_BRANCH, (int32_t)(pc + 3), (int32_t)pos, 0);
                    pc += insn[1];
                } else {
                    ok = push(m, BT_BRANCH, (int32_t)(pc + insn[1]), (int32_t)pos, 0);
                    pc += 3;
                }
                break;
            case RE_OP_PROGRESS: pc += (int32_t)pos == m->regs[insn[1]] ? insn[2] : 3; break;
            default: ok = repeat(m, &pc, &pos); break; // RE_OP_REPEAT
        }
        if (!ok && (m->error != KT_RE_NO_MATCH || !backtrack(m, base, &pc, &pos))) {
            return false;
        }
    }
}

void release(matcher_t *m) {
    const kt_re_mem_t *mem = m->ex->mem;
    if (m->stack != m->inline_stack) mem->realloc(mem->ctx, m->stack, m->alloc * sizeof(entry_t), 0);
    if (m->regs != nullptr && m->regs != m->inline_regs) {
        mem->realloc(mem->ctx, m->regs, m->ex->prog->n_regs * sizeof(int32_t), 0);
    }
}

// The first byte every match must start with, or -1 when the program does not say.
int first_byte(const kt_re_prog_t *prog) {
    if (prog->code[0] != RE_OP_CHAR) return -1;
    uint32_t c = (uint32_t)prog->code[1];
    if (prog->bytes_mode || c < 0x80) return (int)c;
    return c < 0x800 ? (int)(0xc0 | (c >> 6)) : c < 0x10000 ? (int)(0xe0 | (c >> 12)) : (int)(0xf0 | (c >> 18));
}

} // namespace

size_t kt_re_prev_char(const kt_re_prog_t *prog, const uint8_t *subject, size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (!prog->bytes_mode && pos > 0 && (subject[pos] & 0xc0) == 0x80) --pos;
    return pos;
}

size_t kt_re_next_char(const kt_re_prog_t *prog, const uint8_t *subject, size_t end, size_t pos) {
    if (pos >= end) return end;
    ++pos;
    while (!prog->bytes_mode && pos < end && (subject[pos] & 0xc0) == 0x80) ++pos;
    return pos;
}

kt_re_result_t kt_re_exec(kt_re_exec_t *ex, size_t start, kt_re_mode_t mode) {
    const kt_re_prog_t *prog = ex->prog;
    matcher_t m = {};
    m.ex = ex;
    m.code = prog->code;
    m.s = ex->subject;
    m.end = ex->end;
    m.bytes_mode = prog->bytes_mode;
    m.mode = mode;
    m.error = KT_RE_NO_MATCH;
    m.next_check = ex->steps + kPollInterval;
    m.alloc = ex->max_stack < kInlineEntries ? ex->max_stack : kInlineEntries;
    m.stack = m.inline_stack;
    m.regs = m.inline_regs;
    if (prog->n_regs > kInlineRegs) {
        m.regs = (int32_t *)ex->mem->realloc(ex->mem->ctx, nullptr, 0, prog->n_regs * sizeof(int32_t));
        if (m.regs == nullptr) {
            release(&m);
            return KT_RE_NO_MEMORY;
        }
    }
    size_t n_slots = 2 * ((size_t)prog->n_groups + 1) + 1;
    int lead = mode == KT_RE_MODE_SEARCH ? first_byte(prog) : -1;
    kt_re_result_t result = KT_RE_NO_MATCH;
    for (size_t s = start; s <= ex->end;) {
        if (lead >= 0) {
            const void *hit = s < ex->end ? std::memchr(ex->subject + s, lead, ex->end - s) : nullptr;
            if (hit == nullptr) break;
            s = (size_t)((const uint8_t *)hit - ex->subject);
        }
        for (size_t i = 0; i < n_slots; ++i) ex->slots[i] = -1;
        for (uint16_t i = 0; i < prog->n_regs; ++i) m.regs[i] = -1;
        m.top = 0;
        m.attempt_start = s;
        size_t end_pos;
        if (run(&m, 0, s, 0, &end_pos)) {
            ex->slots[0] = (int32_t)s;
            ex->slots[1] = (int32_t)end_pos;
            result = KT_RE_MATCHED;
            break;
        }
        if (m.error != KT_RE_NO_MATCH) {
            result = m.error;
            break;
        }
        if (mode != KT_RE_MODE_SEARCH || s >= ex->end) break;
        s = kt_re_next_char(prog, ex->subject, ex->end, s);
    }
    release(&m);
    return result;
}
