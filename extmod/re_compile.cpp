// Pattern text to program: a recursive-descent parser that emits instructions as it goes.
// Quantifiers wrap the code of the atom just emitted; alternatives get a split inserted in
// front of them. Each construct also yields its width range, which decides whether a loop
// needs a progress register and whether a look-behind has a fixed width.

#include <cstring>
#include <initializer_list>

#include "extmod/re_program.h"

namespace {

// Serves both as a width with no upper limit and as the saturation value, so a width sum or
// product too large for 32 bits also reads as unbounded.
constexpr uint32_t kUnbounded = UINT32_MAX;
// Largest count accepted in braces. read_braces clamps at one above it, so a huge number is still
// recognised as too large.
constexpr int32_t kMaxRepeat = 65535;

// Least and greatest number of characters a construct can consume. `a|bcd` gives {1, 3}; a
// back-reference gives {0, kUnbounded}, since its length is known at match time only.
struct width_t {
    uint32_t min;
    uint32_t max;
};

// `a + b < a` detects unsigned wrap-around; without it two huge widths could add up to a small one
// and pass as fixed.
uint32_t add_sat(uint32_t a, uint32_t b) { return a == kUnbounded || b == kUnbounded || a + b < a ? kUnbounded : a + b; }
// Zero wins over unbounded on either side: an empty body repeated without limit is still 0 wide,
// and an unbounded body repeated 0 times is too. The product is taken in 64 bits so it can be
// compared before narrowing.
uint32_t mul_sat(uint32_t a, uint32_t n) {
    if (n == kUnbounded) return a == 0 ? 0 : kUnbounded;
    if (a == kUnbounded) return n == 0 ? 0 : kUnbounded;
    uint64_t p = (uint64_t)a * n;
    return p >= kUnbounded ? kUnbounded : (uint32_t)p;
}

// State of one compilation, passed to each parsing function. `pos` moves forward through `pat`
// while code is appended to `prog`, and the first failure ends the parse through a chain of false
// returns.
struct compiler_t {
    const uint8_t *pat;
    size_t len;
    size_t pos;
    // The flags in force at `pos`. A scoped group such as `(?i:...)` changes them for its body
    // only, whereas `prog->flags` holds those of the whole pattern.
    unsigned flags;
    // One callback does all memory work: a null pointer with old size 0 allocates, and a new size
    // of 0 frees. It is handed the old size in bytes as well, so allocation sizes must be tracked
    // exactly.
    const kt_re_mem_t *mem;
    kt_re_prog_t *prog;
    kt_re_error_t *err;
    bool failed;
    // Counts groups of all kinds, capturing or not, and so bounds the recursion through parse_alt.
    int depth;
    // Numbers of the capturing groups whose ')' has not been reached, used as a stack;
    // emit_backref refuses to refer to one of them.
    uint16_t open_groups[KT_RE_MAX_NESTING];
    int n_open;
};

// Keeps the first error recorded and ignores later ones. It returns false so that callers can
// report and leave in one statement.
bool fail_at(compiler_t *c, const char *msg, size_t pos, uint32_t detail = 0) {
    if (!c->failed) {
        c->failed = true;
        c->err->msg = msg;
        c->err->pos = pos;
        c->err->has_pos = true;
        c->err->detail = detail;
    }
    return false;
}

// For errors that concern the pattern as a whole or memory rather than one spot in the text: the
// position is stored but marked as not meaningful.
bool fail(compiler_t *c, const char *msg, uint32_t detail = 0) {
    fail_at(c, msg, c->pos, detail);
    c->err->has_pos = false;
    return false;
}

// ---- Emitting ----

bool reserve(compiler_t *c, uint32_t extra) {
    // Makes room without changing `len`. The code array may move, so a pointer into it must not be
    // kept across a call to this, emit, emit_words or insert_gap; callers hold word indexes and
    // index again afterwards.
    kt_re_prog_t *p = c->prog;
    // The 64-bit sum cannot wrap. This limit is also what stops nested counts such as
    // `(?:(?:ab){999}){999}` from growing the program without bound.
    if ((uint64_t)p->len + extra > KT_RE_MAX_PROGRAM) {
        return fail(c, "regular expression is too large");
    }
    if (p->len + extra <= p->alloc) {
        return true;
    }
    // Doubles from 32 words: with 30 words used out of 32, a request for 5 more grows the array to
    // 64.
    uint32_t want = p->alloc < 32 ? 32 : p->alloc * 2;
    while (want < p->len + extra) want *= 2;
    void *code = c->mem->realloc(c->mem->ctx, p->code, p->alloc * sizeof(int32_t), want * sizeof(int32_t));
    if (code == nullptr) {
        return fail(c, "out of memory");
    }
    p->code = (int32_t *)code;
    p->alloc = want;
    return true;
}

// Appends one instruction, or a piece of one, whole or not at all. The words are computed before
// the append, so `prog->len` used inside the braces is the index of the instruction's own opcode.
bool emit(compiler_t *c, std::initializer_list<int32_t> words) {
    if (!reserve(c, (uint32_t)words.size())) return false;
    for (int32_t w : words) c->prog->code[c->prog->len++] = w;
    return true;
}

// Opens a gap of n words at `at`.
bool insert_gap(compiler_t *c, uint32_t at, uint32_t n) {
    // The gap holds stale words until the caller fills it in. Finished code can be shifted because
    // its jumps are relative and move along with their targets; an absolute index at or beyond
    // `at` is out of date afterwards.
    if (!reserve(c, n)) return false;
    int32_t *code = c->prog->code;
    std::memmove(code + at + n, code + at, (c->prog->len - at) * sizeof(int32_t));
    c->prog->len += n;
    return true;
}

// ---- Reading the pattern ----

bool at_end(const compiler_t *c) { return c->pos >= c->len; }
// Yields 0 at the end, which a NUL byte in the pattern yields too, so callers that must tell the
// two apart also test at_end.
uint8_t peek_byte(const compiler_t *c) { return c->pos < c->len ? c->pat[c->pos] : 0; }

// The code point at pos (a byte in byte mode), advancing past it.
uint32_t next_char(compiler_t *c) {
    // The caller must have checked that the pattern is not at its end.
    uint8_t b = c->pat[c->pos++];
    if (c->prog->bytes_mode || b < 0x80) {
        return b;
    }
    int extra = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two or three
    // continuation bytes. E2 82 AC starts with 2, becomes 2 * 64 + 2 = 130, then 130 * 64 + 44 =
    // 0x20AC.
    uint32_t cp = b & (0x3f >> extra);
    // A truncated sequence ends at the first byte that is no continuation byte, or at the end of
    // the pattern, rather than swallowing what follows.
    while (extra-- > 0 && c->pos < c->len && (c->pat[c->pos] & 0xc0) == 0x80) {
        cp = cp << 6 | (c->pat[c->pos++] & 0x3f);
    }
    return cp;
}

// Called around atoms and quantifiers but not inside a class, so `[ #]` keeps its blank and its
// hash even in verbose mode. A comment stops at its newline, which the next round skips as
// whitespace.
void skip_verbose(compiler_t *c) {
    if (!(c->flags & KT_RE_VERBOSE)) return;
    while (!at_end(c)) {
        uint8_t b = peek_byte(c);
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v') {
            ++c->pos;
        } else if (b == '#') {
            while (!at_end(c) && peek_byte(c) != '\n') ++c->pos;
        } else {
            break;
        }
    }
}

int hex_digit(uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    return -1;
}

// n hex digits after \x, \u or \U.
bool read_hex(compiler_t *c, int n, uint32_t *out, size_t escape_pos) {
    // Eight digits fill 32 bits exactly, so the sum cannot overflow before the range check below.
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        int d = at_end(c) ? -1 : hex_digit(peek_byte(c));
        if (d < 0) {
            return fail_at(c, "incomplete escape", escape_pos);
        }
        v = v * 16 + (uint32_t)d;
        ++c->pos;
    }
    if (v > 0x10ffff) {
        return fail_at(c, "bad escape (end of pattern)", escape_pos);
    }
    *out = v;
    return true;
}

// Top of the alphabet, which closes the last range of a complemented set.
uint32_t max_char(const compiler_t *c) { return c->prog->bytes_mode ? 0xff : 0x10ffff; }

// The escape of a single character (after the backslash), for both classes and atoms; false
// with no error set when the escape is not a single character.
bool char_escape(compiler_t *c, uint8_t e, size_t escape_pos, uint32_t *out) {
    switch (e) {
        case 'n': *out = '\n'; return true;
        case 't': *out = '\t'; return true;
        case 'r': *out = '\r'; return true;
        case 'f': *out = '\f'; return true;
        case 'v': *out = '\v'; return true;
        case 'a': *out = '\a'; return true;
        case 'x': return read_hex(c, 2, out, escape_pos);
        case 'u': case 'U':
            // In byte mode these two get no special meaning and end up with the other unknown
            // letters, as a bad escape.
            if (c->prog->bytes_mode) break;
            return read_hex(c, e == 'u' ? 4 : 8, out, escape_pos);
        default: break;
    }
    if (e >= '0' && e <= '7') {
        // Octal: up to three digits in all.
        uint32_t v = (uint32_t)(e - '0');
        // The first digit is already in `e`, so at most two more are taken. `\101` gives 1, 8, 65,
        // which is 'A'; `\08` stops after the 0 and leaves the 8 as the next character.
        for (int i = 0; i < 2 && !at_end(c) && peek_byte(c) >= '0' && peek_byte(c) <= '7'; ++i) {
            v = v * 8 + (uint32_t)(c->pat[c->pos++] - '0');
        }
        if (v > 0377) {
            return fail_at(c, "octal escape value outside of range 0-0o377", escape_pos);
        }
        *out = v;
        return true;
    }
    // Letters and digits without a meaning are rejected; any other byte, such as `\.` or `\[`,
    // stands for itself.
    if ((e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') || (e >= '0' && e <= '9')) {
        return fail_at(c, "bad escape \\%c", escape_pos, e);
    }
    *out = e;
    return true;
}

// ---- Character classes ----

struct range_t {
    uint32_t lo, hi;
};

// Each table must be in ascending order without overlap, because emit_set finds a complement by
// walking the gaps between neighbours.
constexpr range_t digit_ranges[] = {{'0', '9'}};
constexpr range_t word_ranges[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
constexpr range_t space_ranges[] = {{'\t', '\r'}, {' ', ' '}};

// A class is opcode, flags, number of ranges, then the lo/hi pairs: `[a-c_]` takes 3 + 4 = 7 words
// with a count of 2. The class must still be the last instruction in the program, since the pair
// is appended at the end.
bool emit_range(compiler_t *c, uint32_t class_at, uint32_t lo, uint32_t hi) {
    if (!emit(c, {(int32_t)lo, (int32_t)hi})) return false;
    c->prog->code[class_at + 2]++;
    return true;
}

// The ranges of \d \w \s, or of their complements for \D \W \S.
bool emit_set(compiler_t *c, uint32_t class_at, const range_t *set, size_t n, bool negate) {
    if (!negate) {
        for (size_t i = 0; i < n; ++i) {
            if (!emit_range(c, class_at, set[i].lo, set[i].hi)) return false;
        }
        return true;
    }
    // `next` is the lowest character not yet dealt with. For `\S` the tables give 0-8, 14-31, and
    // then 33 up to the highest character, emitted after the loop.
    uint32_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        // An empty gap is skipped; this also keeps `lo - 1` from wrapping when a set starts at 0.
        if (set[i].lo > next && !emit_range(c, class_at, next, set[i].lo - 1)) return false;
        next = set[i].hi + 1;
    }
    return emit_range(c, class_at, next, max_char(c));
}

// \d \D \w \W \s \S: true and emitted when e is one of them.
bool class_escape(compiler_t *c, uint8_t e, uint32_t class_at, bool *is_set) {
    *is_set = true;
    // The result reports only whether emitting worked; `is_set` is what tells the caller if `e`
    // was consumed as a set or still has to be decoded as a single character.
    switch (e) {
        case 'd': case 'D': return emit_set(c, class_at, digit_ranges, 1, e == 'D');
        case 'w': case 'W': return emit_set(c, class_at, word_ranges, 4, e == 'W');
        case 's': case 'S': return emit_set(c, class_at, space_ranges, 2, e == 'S');
        default: *is_set = false; return true;
    }
}

// Flags are read when the class is emitted, so `(?i:[a-z])[a-z]` ignores case in the first class
// alone.
int32_t class_flags(const compiler_t *c, bool negate) {
    return (negate ? RE_CLASS_NEGATE : 0) | ((c->flags & KT_RE_IGNORECASE) ? RE_CLASS_ICASE : 0);
}

// One member of a class at pos (a character, or a set for \d and its family).
bool class_member(compiler_t *c, uint32_t class_at, uint32_t *out, bool *is_set) {
    size_t at = c->pos;
    uint32_t ch = next_char(c);
    *is_set = false;
    if (ch != '\\') {
        *out = ch;
        return true;
    }
    if (at_end(c)) {
        return fail_at(c, "bad escape (end of pattern)", at);
    }
    uint8_t e = c->pat[c->pos++];
    // A set inside a class puts its ranges straight into the class being built, so there is no
    // single character to hand back and `out` stays unset.
    if (!class_escape(c, e, class_at, is_set)) return false;
    if (*is_set) return true;
    // Inside a class `\b` is a backspace; outside, escape_atom makes it a word boundary.
    if (e == 'b') {
        *out = '\b';
        return true;
    }
    return char_escape(c, e, at, out);
}

bool parse_class(compiler_t *c) {
    size_t open = c->pos++;
    bool negate = false;
    if (peek_byte(c) == '^') {
        negate = true;
        ++c->pos;
    }
    uint32_t class_at = c->prog->len;
    // The count starts at 0 and emit_range raises it with each pair, so the number of members need
    // not be known in advance.
    if (!emit(c, {RE_OP_CLASS, class_flags(c, negate), 0})) return false;
    bool first = true;
    for (;;) {
        if (at_end(c)) {
            return fail_at(c, "unterminated character set", open);
        }
        // A ']' in first place is an ordinary member: `[]a]` matches ']' or 'a', and `[^]a]`
        // excludes both.
        if (peek_byte(c) == ']' && !first) {
            ++c->pos;
            return true;
        }
        first = false;
        size_t member_at = c->pos;
        uint32_t lo, hi;
        bool is_set;
        if (!class_member(c, class_at, &lo, &is_set)) return false;
        if (is_set) continue;
        hi = lo;
        // A '-' makes a range only if something other than ']' follows, so in `[a-]` it is a plain
        // member.
        if (peek_byte(c) == '-' && c->pos + 1 < c->len && c->pat[c->pos + 1] != ']') {
            ++c->pos;
            bool hi_is_set;
            if (!class_member(c, class_at, &hi, &hi_is_set)) return false;
            if (hi_is_set || hi < lo) {
                return fail_at(c, "bad character range", member_at);
            }
        }
        if (!emit_range(c, class_at, lo, hi)) return false;
    }
}

// ---- Atoms, quantifiers, sequences and alternatives ----

bool parse_alt(compiler_t *c, width_t *w);

// Only ASCII letters get the case-insensitive opcode. The operand is folded here, once, and
// characters such as '7' use the plain comparison even under IGNORECASE.
bool emit_char(compiler_t *c, uint32_t ch) {
    if ((c->flags & KT_RE_IGNORECASE) && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) {
        return emit(c, {RE_OP_CHAR_I, (int32_t)re_fold(ch)});
    }
    return emit(c, {RE_OP_CHAR, (int32_t)ch});
}

bool group_is_open(const compiler_t *c, uint32_t g) {
    for (int i = 0; i < c->n_open; ++i) {
        if (c->open_groups[i] == g) return true;
    }
    return false;
}

// A group can be referred to once its ')' has been passed: `(a)\1` compiles, while `\1(a)` names a
// group not yet counted and `(a\1)` one that is still open.
bool emit_backref(compiler_t *c, uint32_t g, size_t at) {
    if (g == 0 || g > c->prog->n_groups) {
        return fail_at(c, "invalid group reference %c", at, g);
    }
    if (group_is_open(c, g)) {
        return fail_at(c, "cannot refer to an open group", at);
    }
    return emit(c, {RE_OP_BACKREF, (int32_t)g, (c->flags & KT_RE_IGNORECASE) ? 1 : 0});
}

// A group name at pos, ended by `close`; the name's offset and length.
bool read_name(compiler_t *c, uint8_t close, size_t *offset, size_t *len) {
    size_t start = c->pos;
    while (!at_end(c) && peek_byte(c) != close) ++c->pos;
    if (at_end(c)) {
        return fail_at(c, "missing group name", start);
    }
    *offset = start;
    *len = c->pos - start;
    // The closing character is consumed as well, so for `(?P=name)` the whole construct has been
    // read when this returns.
    ++c->pos;
    // A name must not be empty or begin with a digit; the loop then accepts word characters and
    // any byte from 0x80 up.
    bool ok = *len > 0 && !(c->pat[start] >= '0' && c->pat[start] <= '9');
    for (size_t i = start; ok && i < start + *len; ++i) {
        uint8_t b = c->pat[i];
        ok = b >= 0x80 || re_is_word_char(b);
    }
    if (!ok) {
        return fail_at(c, "bad character in group name", start);
    }
    return true;
}

// Returns the group number, or -1 if the name is unknown. Names are kept as offsets into the
// pattern, so comparing or printing them needs the pattern text.
int find_name(const compiler_t *c, size_t offset, size_t len) {
    const kt_re_prog_t *p = c->prog;
    for (uint16_t i = 0; i < p->n_names; ++i) {
        if (p->names[i].len == len && std::memcmp(c->pat + p->names[i].offset, c->pat + offset, len) == 0) {
            return p->names[i].group;
        }
    }
    return -1;
}

bool add_name(compiler_t *c, size_t offset, size_t len, uint16_t group) {
    kt_re_prog_t *p = c->prog;
    if (find_name(c, offset, len) >= 0) {
        return fail_at(c, "redefinition of group name", offset);
    }
    if (p->n_names == p->names_alloc) {
        // Grows 4, 8, 16 and so on. capture_group stops at 1000 groups, so the capacity tops out
        // at 1024, well within 16 bits.
        uint16_t want = p->names_alloc == 0 ? 4 : (uint16_t)(p->names_alloc * 2);
        void *names = c->mem->realloc(c->mem->ctx, p->names, p->names_alloc * sizeof(kt_re_group_name_t),
                                      want * sizeof(kt_re_group_name_t));
        if (names == nullptr) return fail(c, "out of memory");
        p->names = (kt_re_group_name_t *)names;
        p->names_alloc = want;
    }
    p->names[p->n_names++] = {(uint32_t)offset, (uint16_t)len, group};
    return true;
}

// Returns ~0u for a letter that is no flag. 'L' returns 0, so it is accepted and changes nothing.
unsigned flag_of(uint8_t b) {
    switch (b) {
        case 'i': return KT_RE_IGNORECASE;
        case 'm': return KT_RE_MULTILINE;
        case 's': return KT_RE_DOTALL;
        case 'x': return KT_RE_VERBOSE;
        case 'a': return KT_RE_ASCII;
        case 'u': return KT_RE_UNICODE;
        case 'L': return 0;
        default: return ~0u;
    }
}

// The body of a group up to its ')', with the group's nesting tracked.
bool group_body(compiler_t *c, size_t open, width_t *w) {
    // Checked before recursing, so a pattern made of thousands of '(' fails with an error instead
    // of exhausting the native stack.
    if (++c->depth > KT_RE_MAX_NESTING) {
        return fail_at(c, "too many nested groups", open);
    }
    if (!parse_alt(c, w)) return false;
    --c->depth;
    // parse_alt returns at a ')' or at the end of the text; only the first of these closes the
    // group.
    if (peek_byte(c) != ')' || at_end(c)) {
        return fail_at(c, "missing ), unterminated subpattern", open);
    }
    ++c->pos;
    return true;
}

bool capture_group(compiler_t *c, size_t open, width_t *w, size_t name_offset, size_t name_len) {
    if (c->prog->n_groups >= 1000) {
        return fail_at(c, "too many groups", open);
    }
    // Numbers are given out at the opening parenthesis, so in `((a)b)` the outer group is 1 and
    // the inner one is 2.
    uint16_t g = ++c->prog->n_groups;
    if (name_len > 0 && !add_name(c, name_offset, name_len, g)) return false;
    if (c->n_open >= KT_RE_MAX_NESTING) {
        return fail_at(c, "too many nested groups", open);
    }
    c->open_groups[c->n_open++] = g;
    // Group g stores its start in slot 2g and its end in slot 2g + 1, so group 1 uses slots 2 and
    // 3.
    if (!emit(c, {RE_OP_SAVE, 2 * g}) || !group_body(c, open, w)) return false;
    // The group leaves the stack once its body is parsed, which is what makes back-references to
    // it valid from here on.
    --c->n_open;
    return emit(c, {RE_OP_SAVE, 2 * g + 1});
}

// A look-around or atomic group: header, sub-program, end marker.
bool look_group(compiler_t *c, size_t open, int32_t kind, width_t *w) {
    uint32_t at = c->prog->len;
    // The header is four words: opcode, kind, look-behind width, length of the sub-program. The
    // last two are filled in through `at` after the body is known.
    if (!emit(c, {RE_OP_LOOK, kind, 0, 0})) return false;
    width_t inner;
    if (!group_body(c, open, &inner) || !emit(c, {RE_OP_SUCCEED})) return false;
    if (kind == RE_LOOK_BEHIND || kind == RE_LOOK_NOT_BEHIND) {
        // The unbounded test is needed besides the equality: for a huge body both ends can
        // saturate to kUnbounded and so look equal.
        if (inner.min != inner.max || inner.max == kUnbounded) {
            return fail(c, "look-behind requires fixed-width pattern");
        }
        c->prog->code[at + 2] = (int32_t)inner.min;
    }
    // Counts the words after the header, including the end marker. `(?=ab)` has two 2-word
    // characters and a 1-word marker, so the length is 5 and matching resumes at `at + 4 + 5`.
    c->prog->code[at + 3] = (int32_t)(c->prog->len - at - 4);
    *w = kind == RE_LOOK_ATOMIC ? inner : width_t{0, 0};
    return true;
}

// After "(?": extensions. *quantifiable is false for assertions.
bool extension_group(compiler_t *c, size_t open, width_t *w, bool *quantifiable) {
    uint8_t b = peek_byte(c);
    if (at_end(c)) {
        return fail_at(c, "unexpected end of pattern", c->pos);
    }
    if (b == ':') {
        ++c->pos;
        return group_body(c, open, w);
    }
    if (b == 'P') {
        ++c->pos;
        uint8_t kind = peek_byte(c);
        ++c->pos;
        size_t offset, len;
        if (kind == '<') {
            return read_name(c, '>', &offset, &len) && capture_group(c, open, w, offset, len);
        }
        if (kind == '=') {
            if (!read_name(c, ')', &offset, &len)) return false;
            int g = find_name(c, offset, len);
            if (g < 0) return fail_at(c, "unknown group name", offset);
            *w = {0, kUnbounded};
            return emit_backref(c, (uint32_t)g, offset);
        }
        return fail_at(c, "unknown extension ?P", open);
    }
    if (b == '#') {
        while (!at_end(c) && peek_byte(c) != ')') ++c->pos;
        if (at_end(c)) return fail_at(c, "missing ), unterminated comment", open);
        ++c->pos;
        *w = {0, 0};
        *quantifiable = false;
        return true;
    }
    if (b == '=' || b == '!') {
        ++c->pos;
        *quantifiable = false;
        return look_group(c, open, b == '=' ? RE_LOOK_AHEAD : RE_LOOK_NOT_AHEAD, w);
    }
    if (b == '>') {
        ++c->pos;
        return look_group(c, open, RE_LOOK_ATOMIC, w);
    }
    if (b == '<') {
        ++c->pos;
        uint8_t kind = peek_byte(c);
        if (kind == '=' || kind == '!') {
            ++c->pos;
            *quantifiable = false;
            return look_group(c, open, kind == '=' ? RE_LOOK_BEHIND : RE_LOOK_NOT_BEHIND, w);
        }
        return fail_at(c, "unknown extension ?<", open);
    }
    // Flags: (?imsx) at the start applies to the whole pattern; (?i-s:...) to the group.
    unsigned on = 0, off = 0;
    bool minus = false;
    while (!at_end(c) && peek_byte(c) != ')' && peek_byte(c) != ':') {
        uint8_t f = c->pat[c->pos];
        if (f == '-' && !minus) {
            minus = true;
            ++c->pos;
            continue;
        }
        unsigned bit = flag_of(f);
        if (bit == ~0u) return fail_at(c, "unknown flag", c->pos);
        (minus ? off : on) |= bit;
        ++c->pos;
    }
    if (at_end(c)) return fail_at(c, "missing -, : or )", c->pos);
    if (peek_byte(c) == ')') {
        if (open != 0 || minus) {
            return fail_at(c, "global flags not at the start of the expression", open);
        }
        ++c->pos;
        // The parser's own flags change too, so that the rest of the pattern is compiled with
        // them; `(?x)`, for one, takes effect right after its ')'.
        c->flags |= on;
        c->prog->flags |= on;
        *w = {0, 0};
        *quantifiable = false;
        return true;
    }
    ++c->pos; // ':'
    unsigned saved = c->flags;
    // Applied in this order, a flag named on both sides of the minus ends up off.
    c->flags = (c->flags | on) & ~off;
    bool ok = group_body(c, open, w);
    c->flags = saved;
    return ok;
}

// Handles a backslash outside a class. Order matters: sets and assertions come first, then group
// references, and what remains goes to char_escape as a single character.
bool escape_atom(compiler_t *c, width_t *w, bool *quantifiable) {
    size_t at = c->pos++;
    if (at_end(c)) {
        return fail_at(c, "bad escape (end of pattern)", at);
    }
    uint8_t e = c->pat[c->pos++];
    *w = {1, 1};
    // Taken before emitting, because class_escape needs the index of the class header it adds
    // ranges to.
    uint32_t class_at = c->prog->len;
    switch (e) {
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S': {
            bool is_set;
            return emit(c, {RE_OP_CLASS, class_flags(c, false), 0}) && class_escape(c, e, class_at, &is_set);
        }
        case 'b': case 'B': case 'A': case 'Z': {
            *w = {0, 0};
            *quantifiable = false;
            int32_t kind = e == 'b' ? RE_AT_WORD_BOUNDARY : e == 'B' ? RE_AT_NOT_WORD_BOUNDARY : e == 'A' ? RE_AT_BOS : RE_AT_EOS;
            return emit(c, {RE_OP_ASSERT, kind});
        }
        default: break;
    }
    if (e >= '1' && e <= '9') {
        // Three octal digits are a character; otherwise one or two digits name a group.
        if (e <= '7' && c->pos + 1 < c->len && c->pat[c->pos] >= '0' && c->pat[c->pos] <= '7' &&
            c->pat[c->pos + 1] >= '0' && c->pat[c->pos + 1] <= '7') {
            uint32_t ch;
            return char_escape(c, e, at, &ch) && emit_char(c, ch);
        }
        uint32_t g = (uint32_t)(e - '0');
        if (!at_end(c) && peek_byte(c) >= '0' && peek_byte(c) <= '9') {
            g = g * 10 + (uint32_t)(c->pat[c->pos++] - '0');
        }
        *w = {0, kUnbounded};
        return emit_backref(c, g, at + 1);
    }
    uint32_t ch;
    return char_escape(c, e, at, &ch) && emit_char(c, ch);
}

// Starts from the common case, one character that may be repeated; branches that differ overwrite
// the width or clear `quantifiable`. A '|' or ')' does not get here, as parse_seq stops in front
// of it.
bool parse_atom(compiler_t *c, width_t *w, bool *quantifiable) {
    *quantifiable = true;
    *w = {1, 1};
    size_t at = c->pos;
    uint8_t b = peek_byte(c);
    switch (b) {
        case '(': {
            ++c->pos;
            if (peek_byte(c) == '?' && !at_end(c)) {
                ++c->pos;
                return extension_group(c, at, w, quantifiable);
            }
            return capture_group(c, at, w, 0, 0);
        }
        case '[': return parse_class(c);
        case '.':
            ++c->pos;
            return emit(c, {(c->flags & KT_RE_DOTALL) ? RE_OP_ANY_ALL : RE_OP_ANY});
        case '^':
            ++c->pos;
            *w = {0, 0};
            *quantifiable = false;
            return emit(c, {RE_OP_ASSERT, (c->flags & KT_RE_MULTILINE) ? RE_AT_BOL_M : RE_AT_BOL});
        case '$':
            ++c->pos;
            *w = {0, 0};
            *quantifiable = false;
            return emit(c, {RE_OP_ASSERT, (c->flags & KT_RE_MULTILINE) ? RE_AT_EOL_M : RE_AT_EOL});
        case '\\': return escape_atom(c, w, quantifiable);
        case '*': case '+': case '?': return fail_at(c, "nothing to repeat", at);
        default: break;
    }
    return emit_char(c, next_char(c));
}

// A {m}, {m,}, {,n} or {m,n} at pos; false (pos unchanged) when the text is no repeat, so the
// brace is an ordinary character.
bool read_braces(compiler_t *c, int32_t *min, int32_t *max) {
    size_t p = c->pos + 1;
    auto number = [&](int32_t *out) {
        size_t start = p;
        int64_t v = 0;
        while (p < c->len && c->pat[p] >= '0' && c->pat[p] <= '9') {
            v = v * 10 + (c->pat[p++] - '0');
            // Clamping at 65536 keeps a long run of digits from overflowing while still failing
            // the limit in apply_quantifier.
            if (v > kMaxRepeat + 1) v = kMaxRepeat + 1;
        }
        *out = (int32_t)v;
        return p > start;
    };
    bool has_min = number(min);
    if (!has_min) *min = 0;
    // `{3}` means exactly three, but `{}` has no number and is ordinary text.
    if (p < c->len && c->pat[p] == '}') {
        if (!has_min) return false;
        *max = *min;
    } else if (p < c->len && c->pat[p] == ',') {
        ++p;
        // -1 stands for no upper limit. `{2,}` gives 2 and -1, and `{,}` gives 0 and -1, the same
        // as a star.
        if (!number(max)) *max = -1;
        if (p >= c->len || c->pat[p] != '}') return false;
    } else {
        return false;
    }
    c->pos = p + 1;
    return true;
}

bool is_quantifier_at(compiler_t *c) {
    uint8_t b = peek_byte(c);
    if (at_end(c)) return false;
    if (b == '*' || b == '+' || b == '?') return true;
    if (b != '{') return false;
    // A trial read, so the position is put back. It lets parse_seq treat the brace in `a{x` as the
    // next character instead of a quantifier.
    size_t saved = c->pos;
    int32_t mn, mx;
    bool is_repeat = read_braces(c, &mn, &mx);
    c->pos = saved;
    return is_repeat;
}

// The loop of a star or plus around the body at [body_at, len): `L: [MARK r] body LOOP`.
// A loop over a body that can match empty carries a progress register: set on entry, moved
// by each pass that continues, so a pass that matched nothing ends the loop. The first pass
// of a star is checked against the entry position; the pass after the required ones of a
// plus always runs (the register starts unset), as CPython has it.
bool emit_loop_tail(compiler_t *c, uint32_t body_at, bool nullable, bool greedy, bool required_first) {
    if (!nullable) {
        // The jump is relative to the loop instruction itself. For `(?:ab)+` the body is 4 words
        // and the operand is -4, back to its first word.
        return emit(c, {RE_OP_LOOP_NE, -(int32_t)(c->prog->len - body_at), greedy});
    }
    if (c->prog->n_regs == UINT16_MAX) return fail(c, "regular expression is too large");
    int32_t reg = c->prog->n_regs++;
    // The mark goes in front of the finished body, which moves up by two words. The jump emitted
    // below leaves these two words out, so the register is set on entry and not again by each
    // pass.
    if (!insert_gap(c, body_at, 2)) return false;
    c->prog->code[body_at] = required_first ? RE_OP_UNMARK : RE_OP_MARK;
    c->prog->code[body_at + 1] = reg;
    return emit(c, {RE_OP_LOOP, reg, -(int32_t)(c->prog->len - body_at - 2), greedy});
}

// `src` must lie outside the program, since reserve may move the code array before the copy.
// Copies work anywhere because jumps in a body are relative, and they share its capture slots.
bool emit_words(compiler_t *c, const int32_t *src, uint32_t n) {
    if (!reserve(c, n)) return false;
    std::memcpy(c->prog->code + c->prog->len, src, n * sizeof(int32_t));
    c->prog->len += n;
    return true;
}

// `copies` optional copies of body, nested: each SPLIT skips to the end of all of them. The
// pending skips are chained through the operand that will hold them. A body that can match
// empty is followed by a progress check: an empty pass ends the repeat, as in the loops.
bool emit_optional_copies(compiler_t *c, const int32_t *body, uint32_t body_len, int32_t copies, bool greedy,
                          bool nullable) {
    // Operand 1 of a SPLIT is the path tried first. Greedy puts the body there and the skip in
    // operand 2; lazy swaps them. The other operand keeps 3, the size of the SPLIT, which leads
    // into the body.
    int skip_operand = greedy ? 2 : 1;
    // The chains hold absolute indexes, and since 0 is a valid one, -1 marks the end.
    int32_t pending = -1, pending_progress = -1;
    int32_t reg = 0;
    if (nullable && copies > 0) {
        if (c->prog->n_regs == UINT16_MAX) return fail(c, "regular expression is too large");
        // One register serves all copies, because each sets it afresh before its body.
        reg = c->prog->n_regs++;
    }
    for (int32_t i = 0; i < copies; ++i) {
        uint32_t split_at = c->prog->len;
        if (!emit(c, {RE_OP_SPLIT, 3, 3})) return false;
        if (nullable && !emit(c, {RE_OP_MARK, reg})) return false;
        if (!emit_words(c, body, body_len)) return false;
        c->prog->code[split_at + skip_operand] = pending;
        pending = (int32_t)split_at;
        if (nullable) {
            uint32_t check_at = c->prog->len;
            if (!emit(c, {RE_OP_PROGRESS, reg, pending_progress})) return false;
            pending_progress = (int32_t)check_at;
        }
    }
    // Walks the chain from the last copy to the first, turning each link into a distance. For
    // `(?:ab){0,2}` the splits sit at 0 and 7 and the code ends at 14, so their skips become 14
    // and 7.
    while (pending >= 0) {
        int32_t *split = c->prog->code + pending;
        int32_t prev = split[skip_operand];
        split[skip_operand] = (int32_t)(c->prog->len - (uint32_t)pending);
        pending = prev;
    }
    while (pending_progress >= 0) {
        int32_t *check = c->prog->code + pending_progress;
        int32_t prev = check[2];
        check[2] = (int32_t)(c->prog->len - (uint32_t)pending_progress);
        pending_progress = prev;
    }
    return true;
}

// Rebuilds the body (moved out to `body`) as min required copies and then either a loop or
// max - min optional copies.
bool emit_repeat(compiler_t *c, const int32_t *body, uint32_t body_len, int32_t min, int32_t max, bool greedy,
                 bool nullable) {
    // With no upper limit, the last required pass is the first pass of the loop: `(?:ab){2,}` is
    // one plain copy and then a plus. With a limit, all required copies are written out.
    int32_t fixed = max < 0 && min > 0 ? min - 1 : min;
    for (int32_t i = 0; i < fixed; ++i) {
        if (!emit_words(c, body, body_len)) return false;
    }
    if (max >= 0) {
        return emit_optional_copies(c, body, body_len, max - min, greedy, nullable);
    }
    uint32_t split_at = c->prog->len;
    // A star needs a way around the loop for zero passes; a loop with a required first pass is
    // entered directly.
    if (min == 0 && !emit(c, {RE_OP_SPLIT, 3, 3})) return false;
    uint32_t body_at = c->prog->len;
    if (!emit_words(c, body, body_len) || !emit_loop_tail(c, body_at, nullable, greedy, min > 0)) return false;
    if (min == 0) {
        // Measured after the loop is complete, so that skipping lands on the word after it: for
        // `(?:ab)*` 3 + 4 + 3 = 10.
        int32_t out = (int32_t)(c->prog->len - split_at);
        c->prog->code[split_at + (greedy ? 2 : 1)] = out;
    }
    return true;
}

// Reads the quantifier and its suffix, then reworks the code from `atom_at` to the end of the
// program. The atom must therefore be the last thing emitted. `w` comes in as the width of one
// pass and leaves as that of the whole repeat.
bool apply_quantifier(compiler_t *c, uint32_t atom_at, width_t *w) {
    size_t q_at = c->pos;
    int32_t min, max;
    uint8_t q = peek_byte(c);
    if (q == '*') { min = 0; max = -1; ++c->pos; }
    else if (q == '+') { min = 1; max = -1; ++c->pos; }
    else if (q == '?') { min = 0; max = 1; ++c->pos; }
    else if (!read_braces(c, &min, &max)) return true;
    if (min > kMaxRepeat || max > kMaxRepeat) {
        return fail_at(c, "the repetition number is too large", q_at);
    }
    if (max >= 0 && max < min) {
        return fail_at(c, "min repeat greater than max repeat", q_at + 1);
    }
    bool greedy = true, possessive = false;
    if (peek_byte(c) == '?' && !at_end(c)) {
        greedy = false;
        ++c->pos;
    } else if (peek_byte(c) == '+' && !at_end(c)) {
        possessive = true;
        ++c->pos;
    }
    // Blanks are skipped after the suffix, not before it, so in verbose mode `a+ ?` is a second
    // quantifier and an error, not a lazy plus.
    skip_verbose(c);
    if (is_quantifier_at(c)) {
        return fail_at(c, "multiple repeat", c->pos);
    }
    uint32_t body_len = c->prog->len - atom_at;
    // Must come before the instruction at `atom_at` is looked at, as there is none here.
    if (body_len == 0) {
        return true; // an empty group: repeating nothing is nothing
    }
    // Has to be read before the next line overwrites the minimum; `(?:ab){0,3}` has a minimum of 0
    // afterwards although its body cannot match empty.
    bool nullable = w->min == 0;
    // `(?:ab){2,3}` turns {2, 2} into {4, 6}.
    w->min = mul_sat(w->min, (uint32_t)min);
    w->max = max < 0 ? (w->max == 0 ? 0 : kUnbounded) : mul_sat(w->max, (uint32_t)max);
    if (re_char_insn_len(c->prog->code + atom_at) == body_len) {
        // One character: a counted loop that needs one backtrack entry, not one per pass.
        if (!insert_gap(c, atom_at, 4)) return false;
        int32_t *rep = c->prog->code + atom_at;
        rep[0] = RE_OP_REPEAT;
        rep[1] = min;
        rep[2] = max;
        rep[3] = greedy;
    } else if (!(min == 1 && max == 1)) {
        size_t bytes = body_len * sizeof(int32_t);
        // The body is about to be overwritten by its own copies, so it is moved to a temporary
        // buffer, which is freed below whether or not the rebuild succeeds. With `{0}` no copy is
        // written back and the atom's code disappears, though its groups keep their numbers.
        int32_t *body = (int32_t *)c->mem->realloc(c->mem->ctx, nullptr, 0, bytes);
        if (body == nullptr) return fail(c, "out of memory");
        std::memcpy(body, c->prog->code + atom_at, bytes);
        c->prog->len = atom_at;
        bool ok = emit_repeat(c, body, body_len, min, max, greedy, nullable);
        c->mem->realloc(c->mem->ctx, body, bytes, 0);
        if (!ok) return false;
    }
    if (possessive) {
        // A possessive repeat is the finished repeat inside an atomic group, so `a++` compiles
        // like `(?>a+)`: 4 header words, 6 for the repeat, 1 end marker, and a length of 7.
        if (!insert_gap(c, atom_at, 4)) return false;
        int32_t *look = c->prog->code + atom_at;
        look[0] = RE_OP_LOOK;
        look[1] = RE_LOOK_ATOMIC;
        look[2] = 0;
        if (!emit(c, {RE_OP_SUCCEED})) return false;
        // Indexed again instead of using `look`, since the emit above may have moved the code.
        c->prog->code[atom_at + 3] = (int32_t)(c->prog->len - atom_at - 4);
    }
    return true;
}

// Parses one alternative, stopping at '|', ')' or the end without consuming it. An empty
// alternative is valid, emits nothing and has width {0, 0}.
bool parse_seq(compiler_t *c, width_t *w) {
    *w = {0, 0};
    for (;;) {
        skip_verbose(c);
        if (at_end(c) || peek_byte(c) == '|' || peek_byte(c) == ')') {
            return true;
        }
        uint32_t atom_at = c->prog->len;
        width_t aw;
        bool quantifiable;
        if (!parse_atom(c, &aw, &quantifiable)) return false;
        skip_verbose(c);
        if (is_quantifier_at(c)) {
            // Assertions, comments and global flags land here, so `^*` is an error.
            if (!quantifiable) {
                return fail_at(c, "nothing to repeat", c->pos);
            }
            if (!apply_quantifier(c, atom_at, &aw)) return false;
        }
        w->min = add_sat(w->min, aw.min);
        w->max = add_sat(w->max, aw.max);
    }
}

bool parse_alt(compiler_t *c, width_t *w) {
    // Start of the current alternative. Whether it needs a SPLIT is known only when a '|' follows,
    // hence the gap opened in front of it later.
    uint32_t alt_at = c->prog->len;
    if (!parse_seq(c, w)) return false;
    int32_t pending = -1; // chain of JMPs to the end, through their operands (absolute)
    while (peek_byte(c) == '|' && !at_end(c)) {
        ++c->pos;
        if (!insert_gap(c, alt_at, 3)) return false;
        if (pending >= (int32_t)alt_at) pending += 3;
        uint32_t jmp_at = c->prog->len;
        if (!emit(c, {RE_OP_JMP, pending})) return false;
        pending = (int32_t)jmp_at;
        int32_t *split = c->prog->code + alt_at;
        split[0] = RE_OP_SPLIT;
        split[1] = 3;
        // Leads past the JMP to the next alternative. For `a|b` the code is SPLIT at 0, 'a' at 3,
        // JMP at 5 and 'b' at 7, so this is 7.
        split[2] = (int32_t)(c->prog->len - alt_at);
        alt_at = c->prog->len;
        width_t next;
        if (!parse_seq(c, &next)) return false;
        // The result must cover whichever alternative matches: the least minimum and the greatest
        // maximum.
        w->min = next.min < w->min ? next.min : w->min;
        w->max = next.max > w->max ? next.max : w->max;
    }
    // The end is known now, so each link is replaced by the distance to it. In `a|b` the code ends
    // at 9 and the JMP at 5 gets 4.
    while (pending >= 0) {
        int32_t *jmp = c->prog->code + pending;
        int32_t prev = jmp[1];
        jmp[1] = (int32_t)(c->prog->len - (uint32_t)pending);
        pending = prev;
    }
    return true;
}

} // namespace

// On success the caller owns `prog` and releases it with kt_re_free; on failure everything is
// already released and `err` says why. `err` is not written on success.
bool kt_re_compile(const uint8_t *pattern, size_t len, unsigned flags, bool bytes_mode, const kt_re_mem_t *mem,
                   kt_re_prog_t *prog, kt_re_error_t *err) {
    // Null pointers and zero sizes are what the first reallocation and the cleanup after an early
    // failure rely on.
    std::memset(prog, 0, sizeof(*prog));
    prog->bytes_mode = bytes_mode;
    prog->flags = flags;
    compiler_t c = {};
    c.pat = pattern;
    c.len = len;
    c.flags = flags;
    c.mem = mem;
    c.prog = prog;
    c.err = err;
    width_t w;
    bool ok = parse_alt(&c, &w);
    // At the outermost level parse_alt can stop before the end only at a ')' that no group opened.
    if (ok && !at_end(&c)) {
        ok = fail_at(&c, "unbalanced parenthesis", c.pos);
    }
    ok = ok && emit(&c, {RE_OP_MATCH});
    if (!ok) {
        kt_re_free(mem, prog);
    }
    return ok;
}

// Sizes come from the allocated capacity, not the used length, because the callback is given the
// old block size. Pointers are cleared afterwards, so a second call does nothing.
void kt_re_free(const kt_re_mem_t *mem, kt_re_prog_t *prog) {
    if (prog->code != nullptr) {
        mem->realloc(mem->ctx, prog->code, prog->alloc * sizeof(int32_t), 0);
    }
    if (prog->names != nullptr) {
        mem->realloc(mem->ctx, prog->names, prog->names_alloc * sizeof(kt_re_group_name_t), 0);
    }
    prog->code = nullptr;
    prog->names = nullptr;
    prog->len = prog->alloc = 0;
}
