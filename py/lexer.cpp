// The lexer: bytes to tokens, with layout tokens from indentation, joined string literals,
// decoded escapes and f-strings rewritten into a call of the string's format method.
#include "py/lexer.h"

#include <cstring>

#include "py/misc.h"
#include "py/objexcept.h"
#include "py/state.h"
#include "py/unicode_names.h"

// Turns source bytes into tokens, one for each call of kt_lexer_to_next, which leaves the kind,
// position and text in the lexer struct. The input is seen through a window of three bytes, chr0
// to chr2, that next_char shifts and refills from injected bytes first and the reader otherwise.
// Line starts are compared with a stack of indentation widths, and the difference is kept in
// emit_dent until later calls have paid it out as INDENT or DEDENT tokens. An f-string becomes a
// plain string token plus a ".format(...)" text pushed back into the input, so the following calls
// lex the field expressions like any other code.
#define TAB_SIZE (8)
#define INITIAL_INDENT_LEVELS (10)
#define INDENT_LEVEL_GROWTH (8)

// Two orders must hold at once: parse_name adds the index to KT_TOKEN_KW_FALSE, so the entries
// follow the enum, and it stops at the first larger text, so they are also in byte order, with
// capitals before the underscore and the underscore before small letters.
const char *const kt_lexer_keywords[KT_TOKEN_KW_YIELD - KT_TOKEN_KW_FALSE + 1] = {
    "False", "None", "True", "__debug__", "and", "as", "assert", "async", "await", "break", "class", "continue",
    "def", "del", "elif", "else", "except", "finally", "for", "from", "global", "if", "import", "in", "is",
    "lambda", "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield",
};

// Operators: each plain character is an entry; "e" x means "take x if next and stop", "c" x
// "take x if next and go on with the following pairs, else stop". "!" and "." are special.
static const char tok_enc[] = "()[]{},;~:e=<e=c<e=>e=c>e=*e=c*e=+e=-e=e>&e=|e=/e=c/e=%e=^e=@e==e=!.";

// Runs parallel to tok_enc, with one kind for each plain character and one for each "e" or "c"
// pair. For example "<e=c<e=" takes four entries: <, <=, << and <<=. An operator added to one
// table needs its entry at the same place in the other.
static const uint8_t tok_enc_kind[] = {
    KT_TOKEN_DEL_PAREN_OPEN, KT_TOKEN_DEL_PAREN_CLOSE, KT_TOKEN_DEL_BRACKET_OPEN, KT_TOKEN_DEL_BRACKET_CLOSE,
    KT_TOKEN_DEL_BRACE_OPEN, KT_TOKEN_DEL_BRACE_CLOSE, KT_TOKEN_DEL_COMMA, KT_TOKEN_DEL_SEMICOLON,
    KT_TOKEN_OP_TILDE, KT_TOKEN_DEL_COLON, KT_TOKEN_OP_ASSIGN,
    KT_TOKEN_OP_LESS, KT_TOKEN_OP_LESS_EQUAL, KT_TOKEN_OP_DBL_LESS, KT_TOKEN_DEL_DBL_LESS_EQUAL,
    KT_TOKEN_OP_MORE, KT_TOKEN_OP_MORE_EQUAL, KT_TOKEN_OP_DBL_MORE, KT_TOKEN_DEL_DBL_MORE_EQUAL,
    KT_TOKEN_OP_STAR, KT_TOKEN_DEL_STAR_EQUAL, KT_TOKEN_OP_DBL_STAR, KT_TOKEN_DEL_DBL_STAR_EQUAL,
    KT_TOKEN_OP_PLUS, KT_TOKEN_DEL_PLUS_EQUAL,
    KT_TOKEN_OP_MINUS, KT_TOKEN_DEL_MINUS_EQUAL, KT_TOKEN_DEL_MINUS_MORE,
    KT_TOKEN_OP_AMPERSAND, KT_TOKEN_DEL_AMPERSAND_EQUAL,
    KT_TOKEN_OP_PIPE, KT_TOKEN_DEL_PIPE_EQUAL,
    KT_TOKEN_OP_SLASH, KT_TOKEN_DEL_SLASH_EQUAL, KT_TOKEN_OP_DBL_SLASH, KT_TOKEN_DEL_DBL_SLASH_EQUAL,
    KT_TOKEN_OP_PERCENT, KT_TOKEN_DEL_PERCENT_EQUAL,
    KT_TOKEN_OP_CARET, KT_TOKEN_DEL_CARET_EQUAL,
    KT_TOKEN_OP_AT, KT_TOKEN_DEL_AT_EQUAL,
    KT_TOKEN_DEL_EQUAL, KT_TOKEN_OP_DBL_EQUAL,
};
// Counts only the kinds, so a change in tok_enc has to be matched here by hand.
static_assert(sizeof(tok_enc_kind) == 44);

// ---- Character classes (ASCII only) ----------------------------------------------------------

static bool is_space_class(kt_uint_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool is_alpha(kt_uint_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
static bool is_digit(kt_uint_t c) { return c >= '0' && c <= '9'; }
// Setting bit 0x20 maps capital letters to small ones, so one range test covers both cases.
static bool is_hex_digit(kt_uint_t c) { return is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
static bool is_oct_digit(kt_uint_t c) { return c >= '0' && c <= '7'; }
static bool is_head_of_identifier(kt_uint_t c) { return is_alpha(c) || c == '_' || c >= 0x80; }
static bool is_tail_of_identifier(kt_uint_t c) { return is_head_of_identifier(c) || is_digit(c); }
static bool is_quote(kt_uint_t c) { return c == '\'' || c == '"'; }

// Valid only for bytes that passed is_hex_digit. 'F' becomes 'f' and gives 5 + 10 = 15.
static kt_uint_t hex_value(kt_uint_t c) { return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// ---- Reading bytes -------------------------------------------------------------------------------

static uint8_t read_source_byte(kt_lexer_t *lex) {
    // Index 0 doubles as "not injecting". That works because inject_fstring_call has already moved
    // three bytes into the window, so a live index is at least 3.
    if (lex->inject_chrs_idx != 0) {
        uint8_t c = (uint8_t)lex->inject_chrs.buf[lex->inject_chrs_idx++];
        // The last injected byte has been handed out; clearing the index sends the next read back
        // to the reader.
        if (lex->inject_chrs_idx >= lex->inject_chrs.len) {
            lex->inject_chrs_idx = 0;
            lex->inject_chrs.len = 0;
        }
        return c;
    }
    // The window keeps being refilled after the end, so the reader has to go on answering
    // KT_READER_EOF when asked again.
    int c = lex->reader.readbyte(lex->reader.data);
    if (c == KT_READER_EOF) {
        return 0;
    }
    return c == 0 ? 1 : (uint8_t)c; // 0 means the end, so a real NUL reads as 1
}

static void next_char(kt_lexer_t *lex) {
    lex->literal_pos += (lex->chr0 & 0xC0) == 0x80 ? 0 : lex->chr0 >= 0x80 ? 10 : 1;
    if (lex->chr0 == '\n') {
        lex->line += 1;
        lex->column = 1;
    } else if (lex->chr0 == '\t') {
        lex->column = ((lex->column - 1 + TAB_SIZE) / TAB_SIZE) * TAB_SIZE + 1;
    } else {
        lex->column += 1;
    }
    lex->chr0 = lex->chr1;
    lex->chr1 = lex->chr2;
    lex->chr2 = read_source_byte(lex);
    if (lex->chr1 == '\r') {
        // CR LF and lone CR both end a line as LF.
        lex->chr1 = '\n';
        if (lex->chr2 == '\n') {
            lex->chr2 = read_source_byte(lex);
        }
    }
    if (lex->chr2 == 0 && lex->chr1 != 0 && lex->chr1 != '\n') {
        lex->chr2 = '\n'; // every source ends with a newline
    }
}

static bool is_end(kt_lexer_t *lex) { return lex->chr0 == 0; }
static bool is_char(kt_lexer_t *lex, char c) { return lex->chr0 == (uint8_t)c; }
static bool is_char_following(kt_lexer_t *lex, char c) { return lex->chr1 == (uint8_t)c; }

static void take_char(kt_lexer_t *lex) {
    vstr_add_byte(&lex->vstr, (uint8_t)lex->chr0);
    next_char(lex);
}

static void indent_push(kt_lexer_t *lex, size_t indent, bool case_level) {
    if (lex->num_indent_level >= lex->alloc_indent_level) {
        lex->indent_level = m_renew(uint16_t, lex->indent_level, lex->alloc_indent_level,
                                    lex->alloc_indent_level + INDENT_LEVEL_GROWTH);
        lex->alloc_indent_level += INDENT_LEVEL_GROWTH;
    }
    // Deeper than the flag allows is as deep as it allows: such a line is wrong anyway.
    uint16_t column = indent < KT_LEXER_CASE_LEVEL ? (uint16_t)indent : (uint16_t)(KT_LEXER_CASE_LEVEL - 1);
    lex->indent_level[lex->num_indent_level++] = (uint16_t)(column | (case_level ? KT_LEXER_CASE_LEVEL : 0));
}

static size_t indent_top(kt_lexer_t *lex) {
    return lex->indent_level[lex->num_indent_level - 1] & ~(size_t)KT_LEXER_CASE_LEVEL;
}

static bool in_case_block(kt_lexer_t *lex) {
    return (lex->indent_level[lex->num_indent_level - 1] & KT_LEXER_CASE_LEVEL) != 0;
}

// Skips blanks, comments and line continuations. With stop_at_newline, stops at a newline
// outside brackets and returns true.
static bool skip_whitespace(kt_lexer_t *lex, bool stop_at_newline) {
    while (!is_end(lex)) {
        // Must be tested before is_space_class, which also accepts '\n' and would swallow the end
        // of a statement.
        if (is_char(lex, '\n')) {
            // Inside brackets a newline is only a blank, so an expression over several lines
            // yields no layout tokens.
            if (stop_at_newline && lex->nested_bracket_level == 0) {
                return true;
            }
            next_char(lex);
        } else if (is_space_class(lex->chr0)) {
            next_char(lex);
        } else if (is_char(lex, '#')) {
            // Stops in front of the newline, so a line with a trailing comment still ends as a
            // line.
            while (!is_end(lex) && !is_char(lex, '\n')) {
                next_char(lex);
            }
        } else if (is_char(lex, '\\') && is_char_following(lex, '\n')) {
            next_char(lex);
            next_char(lex);
        } else {
            return false;
        }
    }
    return false;
}

// ---- String literals ---------------------------------------------------------------------------

// The prefix of a literal starting at chr0, or -1 when none starts here.
struct literal_prefix_t {
    int len; // bytes before the quote
    bool is_bytes, is_raw, is_fstring;
};

// Only looks at the window and consumes nothing. Three bytes are enough because the longest prefix
// has two letters before its quote. Prefix letters count in lower case only.
static bool literal_starts(kt_lexer_t *lex, literal_prefix_t *p) {
    *p = {0, false, false, false};
    kt_uint_t c0 = lex->chr0, c1 = lex->chr1, c2 = lex->chr2;
    if (is_quote(c0)) {
        return true;
    }
    // Records what one prefix letter means and tells whether it is a prefix letter at all; 'u' is
    // accepted but sets nothing.
    auto flag = [p](kt_uint_t c) {
        switch (c) {
            case 'b': p->is_bytes = true; return true;
            case 'r': p->is_raw = true; return true;
            case 'f': p->is_fstring = true; return true;
            case 'u': return true;
            default: return false;
        }
    };
    // The quote is tested first, so a name such as "bar" never sets a flag.
    if (is_quote(c1) && flag(c0)) {
        p->len = 1;
        return true;
    }
    *p = {0, false, false, false};
    if (is_quote(c2)) {
        // Only b with r and f with r combine, in either order; other pairs leave the letters to be
        // read as a name.
        bool pair = (c0 == 'b' && c1 == 'r') || (c0 == 'r' && c1 == 'b') || (c0 == 'f' && c1 == 'r') ||
                    (c0 == 'r' && c1 == 'f');
        if (pair) {
            flag(c0);
            flag(c1);
            p->len = 2;
            return true;
        }
    }
    *p = {0, false, false, false};
    return false;
}

// Appends a byte of a plain (non-f) part of a token that has f-parts: braces are doubled so
// that the format call keeps them literal.
static void add_plain_byte(kt_lexer_t *lex, uint8_t b, bool token_has_fstring) {
    vstr_add_byte(&lex->vstr, b);
    if (token_has_fstring && (b == '{' || b == '}')) {
        vstr_add_byte(&lex->vstr, b);
    }
}

// The first f-part of a token: double the braces of the plain text collected before it.
static void double_braces(vstr_t *v) {
    // Opens a gap at the brace and copies the brace into it, so "a{b" becomes "a{{b". The extra
    // step of i passes the original brace, now one place further on, which would otherwise be
    // doubled again without end.
    for (size_t i = 0; i < v->len; ++i) {
        if (v->buf[i] == '{' || v->buf[i] == '}') {
            vstr_ins_blank_bytes(v, i, 1);
            v->buf[i] = v->buf[i + 1];
            ++i;
        }
    }
}

// Builds without the name table (the board) know no names.
__attribute__((weak)) int32_t kt_unicode_name_lookup(const char *, size_t) { return KT_UNICODE_NAME_NO_TABLE; }

static bool at_literal_end(kt_lexer_t *lex, kt_uint_t quote_char, size_t n_closing) {
    if (n_closing == 1) {
        return is_end(lex) || lex->chr0 == quote_char || lex->chr0 == '\n';
    }
    return is_end(lex) || (lex->chr0 == quote_char && lex->chr1 == quote_char && lex->chr2 == quote_char);
}

// The character of a \N{name} escape (chr0 is the N), or -1 after noting the fault.
static int32_t decode_named_escape(kt_lexer_t *lex, kt_uint_t quote_char, size_t n_closing) {
    size_t start = lex->literal_pos - 1 - lex->literal_base;
    next_char(lex);
    uint8_t fault = KT_LEXER_ESCAPE_MALFORMED_NAME;
    int32_t cp = -1;
    if (is_char(lex, '{')) {
        next_char(lex);
        char name[130];
        size_t len = 0;
        while (!at_literal_end(lex, quote_char, n_closing) && !is_char(lex, '}')) {
            if (len < sizeof(name)) {
                name[len++] = (char)lex->chr0;
            }
            next_char(lex);
        }
        if (is_char(lex, '}') && len > 0) {
            next_char(lex);
            cp = kt_unicode_name_lookup(name, len);
            fault = cp == KT_UNICODE_NAME_NO_TABLE ? KT_LEXER_ESCAPE_NO_NAMES : KT_LEXER_ESCAPE_UNKNOWN_NAME;
        }
    }
    if (cp < 0 && lex->escape_fault == KT_LEXER_ESCAPE_OK) {
        lex->escape_fault = fault;
        lex->escape_start = start;
        lex->escape_end = lex->literal_pos - lex->literal_base;
    }
    return cp < 0 ? -1 : cp;
}

// Decodes the escape after a backslash (chr0 is the byte after it). Returns false for an
// invalid escape.
static bool decode_escape(kt_lexer_t *lex, bool is_bytes, bool token_has_fstring, kt_uint_t quote_char,
                          size_t n_closing) {
    kt_uint_t c = lex->chr0;
    kt_uint_t value;
    switch (c) {
        case '\n':
            next_char(lex); // a backslash-newline joins the lines
            return true;
        case '\\':
        case '\'':
        case '"':
            value = c;
            break;
        case 'a': value = 0x07; break;
        case 'b': value = 0x08; break;
        case 'f': value = 0x0c; break;
        case 'n': value = 0x0a; break;
        case 'r': value = 0x0d; break;
        case 't': value = 0x09; break;
        case 'v': value = 0x0b; break;
        case 'N':
            if (!is_bytes) {
                int32_t cp = decode_named_escape(lex, quote_char, n_closing);
                if (cp < 0) {
                    return false;
                }
                value = (kt_uint_t)cp;
                goto store;
            }
            [[fallthrough]];
        default:
            if (is_oct_digit(c)) {
                value = 0;
                for (int i = 0; i < 3 && is_oct_digit(lex->chr0); ++i) {
                    value = value * 8 + (lex->chr0 - '0');
                    next_char(lex);
                }
                goto store;
            }
            if (c == 'x' || (!is_bytes && (c == 'u' || c == 'U'))) {
                int n_digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
                next_char(lex);
                value = 0;
                for (int i = 0; i < n_digits; ++i) {
                    if (!is_hex_digit(lex->chr0)) {
                        return false;
                    }
                    value = value * 16 + hex_value(lex->chr0);
                    next_char(lex);
                }
                if (value >= 0x110000) {
                    return false;
                }
                goto store;
            }
            // Not an escape: the backslash stays.
            add_plain_byte(lex, '\\', false);
            return true;
    }
    next_char(lex);
store:
    if (is_bytes) {
        if (value > 0xff) {
            return false;
        }
        add_plain_byte(lex, (uint8_t)value, token_has_fstring);
    } else if (value < 0x80) {
        add_plain_byte(lex, (uint8_t)value, token_has_fstring);
    } else {
        vstr_add_char(&lex->vstr, value);
    }
    return true;
}

// A replacement field of an f-string (chr0 is the byte after its "{"). Returns false when the
// field is malformed.
static bool parse_fstring_field(kt_lexer_t *lex, kt_uint_t quote_char, bool is_triple) {
    vstr_t *args = &lex->fstring_args;
    vstr_add_byte(args, '(');
    size_t expr_start = args->len;
    int depth = 0;
    kt_uint_t inner_quote = 0; // a string literal inside the expression is copied whole
    while (!is_end(lex)) {
        kt_uint_t c = lex->chr0;
        bool closes = is_triple ? (c == quote_char && lex->chr1 == quote_char && lex->chr2 == quote_char)
                                : (c == quote_char || c == '\n');
        if (closes) {
            return false; // the literal ends inside the field
        }
        if (inner_quote != 0) {
            if (c == inner_quote) {
                inner_quote = 0;
            }
        } else if (is_quote(c)) {
            inner_quote = c;
        } else if (depth == 0 && (c == ':' || c == '}')) {
            break; // a colon inside brackets belongs to a slice, a lambda or a walrus
        } else if (depth == 0 && c == '!' && (lex->chr1 == 's' || lex->chr1 == 'r') &&
                   (lex->chr2 == ':' || lex->chr2 == '}')) {
            break;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            --depth;
        }
        vstr_add_byte(args, (uint8_t)c);
        next_char(lex);
    }
    if (is_end(lex)) {
        return false;
    }
    size_t expr_len = args->len - expr_start;
    size_t trimmed = expr_len;
    while (trimmed > 0 && is_space_class((uint8_t)args->buf[expr_start + trimmed - 1])) {
        --trimmed;
    }
    bool only_blank = true;
    for (size_t i = 0; i < trimmed; ++i) {
        only_blank &= is_space_class((uint8_t)args->buf[expr_start + i]);
    }
    if (only_blank) {
        return false;
    }
    bool show_repr = false;
    if (args->buf[expr_start + trimmed - 1] == '=') {
        // {x=} shows the expression text before its value, and the value's repr unless a
        // conversion or format options follow.
        vstr_add_strn(&lex->vstr, args->buf + expr_start, expr_len);
        args->len = expr_start + trimmed - 1;
        if (args->len == expr_start) {
            return false;
        }
        show_repr = is_char(lex, '}');
    }
    vstr_add_strn(args, "),", 2);
    vstr_add_byte(&lex->vstr, '{');
    if (show_repr) {
        vstr_add_strn(&lex->vstr, "!r", 2);
    }
    return true;
}

// Feeds the f-string's format call back into the input, ahead of the current look-ahead.
static void inject_fstring_call(kt_lexer_t *lex) {
    vstr_add_byte(&lex->fstring_args, ')');
    vstr_t *inj = &lex->inject_chrs;
    // The position is nonzero when the f-string was itself read from injected text, for example
    // inside another f-string's field.
    size_t pos = lex->inject_chrs_idx; // unread injected bytes stay after the new text
    if (pos == 0) {
        inj->len = 0;
    }
    size_t n_args = lex->fstring_args.len;
    // The three window bytes were read from beyond the literal, so they are put back behind the
    // call text.
    char *dst = vstr_ins_blank_bytes(inj, pos, n_args + 3);
    std::memcpy(dst, lex->fstring_args.buf, n_args);
    dst[n_args] = (char)lex->chr0;
    dst[n_args + 1] = (char)lex->chr1;
    dst[n_args + 2] = (char)lex->chr2;
    lex->fstring_args.len = 0;
    // The window restarts on the call text, so the token after the string is the period of
    // ".format".
    lex->chr0 = (uint8_t)inj->buf[pos];
    lex->chr1 = (uint8_t)inj->buf[pos + 1];
    lex->chr2 = (uint8_t)inj->buf[pos + 2];
    lex->inject_chrs_idx = pos + 3;
    if (lex->inject_chrs_idx >= inj->len) {
        lex->inject_chrs_idx = 0;
        inj->len = 0;
    }
}

// One token of adjacent literals of one kind (string or bytes).
static void parse_string_token(kt_lexer_t *lex) {
    kt_token_kind_t kind = KT_TOKEN_END;
    bool token_has_fstring = false;
    bool invalid = false, malformed = false;
    lex->escape_fault = KT_LEXER_ESCAPE_OK;
    size_t end_line = lex->line, end_column = lex->column;
    literal_prefix_t prefix;
    while (literal_starts(lex, &prefix)) {
        kt_token_kind_t this_kind = prefix.is_bytes ? KT_TOKEN_BYTES : KT_TOKEN_STRING;
        if (kind == KT_TOKEN_END) {
            kind = this_kind;
        } else if (kind != this_kind) {
            break; // the other kind starts the next token
        }
        for (int i = 0; i < prefix.len; ++i) {
            next_char(lex);
        }
        if (prefix.is_fstring && !token_has_fstring) {
            token_has_fstring = true;
            double_braces(&lex->vstr);
            vstr_add_str(&lex->fstring_args, ".format(");
        }

        kt_uint_t quote_char = lex->chr0;
        next_char(lex);
        size_t n_closing = 1;
        if (lex->chr0 == quote_char && lex->chr1 == quote_char) {
            next_char(lex);
            next_char(lex);
            n_closing = 3;
        }
        lex->literal_base = lex->literal_pos;
        bool in_field = false;
        size_t n_found = 0;
        while (n_found < n_closing) {
            if (is_end(lex) || (n_closing == 1 && is_char(lex, '\n'))) {
                lex->tok_kind = KT_TOKEN_LONELY_STRING_OPEN;
                lex->fstring_args.len = 0;
                return;
            }
            kt_uint_t c = lex->chr0;
            if (c == quote_char) {
                ++n_found;
                take_char(lex);
                continue;
            }
            n_found = 0; // an escaped quote or any other byte breaks a run of closing quotes
            if (c == '\\') {
                next_char(lex);
                if (prefix.is_raw) {
                    vstr_add_byte(&lex->vstr, '\\');
                    if (prefix.is_fstring && (is_char(lex, '{') || is_char(lex, '}'))) {
                        continue; // the backslash is text; the brace still opens a field
                    }
                    if (!is_end(lex)) {
                        add_plain_byte(lex, (uint8_t)lex->chr0, token_has_fstring && !prefix.is_fstring);
                        next_char(lex);
                    }
                } else if (!decode_escape(lex, prefix.is_bytes, token_has_fstring, quote_char, n_closing)) {
                    invalid = true;
                    if (lex->escape_fault == KT_LEXER_ESCAPE_OK) {
                        lex->escape_fault = KT_LEXER_ESCAPE_OTHER;
                    }
                }
            } else if (prefix.is_fstring && c == '{') {
                next_char(lex);
                if (is_char(lex, '{')) {
                    vstr_add_strn(&lex->vstr, "{{", 2);
                    next_char(lex);
                    lex->literal_base = lex->literal_pos; // text after "{{" or a field counts from 0
                } else if (!parse_fstring_field(lex, quote_char, n_closing == 3)) {
                    malformed = true;
                } else {
                    in_field = true; // its conversion and format options follow as text
                }
            } else if (prefix.is_fstring && c == '}' && (in_field || lex->chr1 == '}')) {
                vstr_add_byte(&lex->vstr, '}');
                next_char(lex);
                if (!in_field) {
                    vstr_add_byte(&lex->vstr, '}');
                    next_char(lex);
                }
                in_field = false;
                lex->literal_base = lex->literal_pos;
            } else {
                add_plain_byte(lex, (uint8_t)c, token_has_fstring && !prefix.is_fstring);
                next_char(lex);
            }
        }
        vstr_cut_tail_bytes(&lex->vstr, n_closing);
        end_line = lex->line;
        end_column = lex->column;
        skip_whitespace(lex, true);
    }
    if (lex->escape_fault != KT_LEXER_ESCAPE_OK) {
        // Reported just after the last literal of the token, where CPython reports it.
        lex->escape_line = end_line;
        lex->escape_column = end_column;
    }
    lex->tok_kind = invalid ? KT_TOKEN_INVALID : malformed ? KT_TOKEN_MALFORMED_FSTRING : kind;
    if (lex->fstring_args.len != 0) {
        if (lex->tok_kind == KT_TOKEN_STRING) {
            inject_fstring_call(lex);
        } else {
            lex->fstring_args.len = 0;
        }
    }
}

// ---- Other tokens ---------------------------------------------------------------------------------

static void parse_name(kt_lexer_t *lex) {
    while (!is_end(lex) && is_tail_of_identifier(lex->chr0)) {
        take_char(lex);
    }
    lex->tok_kind = KT_TOKEN_NAME;
    const char *text = lex->vstr.buf;
    size_t len = lex->vstr.len;
    for (size_t i = 0; i < KT_ARRAY_SIZE(kt_lexer_keywords); ++i) {
        const char *kw = kt_lexer_keywords[i];
        size_t kw_len = std::strlen(kw);
        // Compares the shared length first and then lets the shorter text sort first. The name "i"
        // equals "if" over one byte, counts as smaller and stays a NAME.
        int cmp = std::memcmp(text, kw, len < kw_len ? len : kw_len);
        if (cmp == 0) {
            cmp = len < kw_len ? -1 : len > kw_len ? 1 : 0;
        }
        if (cmp == 0) {
            lex->tok_kind = (kt_token_kind_t)(KT_TOKEN_KW_FALSE + i);
            if (lex->tok_kind == KT_TOKEN_KW___DEBUG__) {
                // The name is folded to a constant here, so the __debug__ kind itself never leaves
                // the lexer.
                lex->tok_kind = KT_STATE_VM(kt_optimise_value) == 0 ? KT_TOKEN_KW_TRUE : KT_TOKEN_KW_FALSE;
            }
            return;
        }
        if (cmp < 0) {
            return; // the table is sorted: no later entry can match
        }
    }
}

// Numbers are lexed loosely; the parser's conversion decides whether the text is valid.
static void parse_number(kt_lexer_t *lex, bool starts_with_dot) {
    lex->tok_kind = starts_with_dot ? KT_TOKEN_FLOAT_OR_IMAG : KT_TOKEN_INTEGER;
    kt_uint_t prefix = lex->chr1 | 0x20;
    bool forced_integer = is_char(lex, '0') && (prefix == 'b' || prefix == 'o' || prefix == 'x');
    // A second point, or one after the exponent, starts an attribute: 1.5e3.hex(), 1..real
    bool point_ends = starts_with_dot;
    take_char(lex);
    while (!is_end(lex)) {
        kt_uint_t c = lex->chr0;
        if (!forced_integer && (c == 'e' || c == 'E')) {
            lex->tok_kind = KT_TOKEN_FLOAT_OR_IMAG;
            point_ends = true;
            vstr_add_byte(&lex->vstr, 'e');
            next_char(lex);
            if (is_char(lex, '+') || is_char(lex, '-')) {
                take_char(lex);
            }
        } else if (c == '.' && point_ends) {
            break;
        } else if (is_alpha(c) || is_digit(c) || c == '.') {
            point_ends = point_ends || c == '.';
            if (c == '.' || c == 'j' || c == 'J') {
                lex->tok_kind = KT_TOKEN_FLOAT_OR_IMAG;
            }
            take_char(lex);
        } else if (c == '_') {
            next_char(lex);
        } else {
            break;
        }
    }
}

static void parse_operator(kt_lexer_t *lex) {
    if (is_char(lex, '!')) {
        next_char(lex);
        if (is_char(lex, '=')) {
            next_char(lex);
            lex->tok_kind = KT_TOKEN_OP_NOT_EQUAL;
        } else {
            lex->tok_kind = KT_TOKEN_INVALID;
        }
        return;
    }
    if (is_char(lex, '.')) {
        // Needs all three periods in the window; two in a row come out as two separate period
        // tokens.
        if (is_char_following(lex, '.') && lex->chr2 == '.') {
            next_char(lex);
            next_char(lex);
            next_char(lex);
            lex->tok_kind = KT_TOKEN_ELLIPSIS;
        } else {
            next_char(lex);
            lex->tok_kind = KT_TOKEN_DEL_PERIOD;
        }
        return;
    }
    const char *t = tok_enc;
    size_t entry = 0;
    // Find the entry whose plain character is chr0, skipping the pairs of the others.
    while (*t != '!' && *t != (char)lex->chr0) {
        // A pair counts as one entry, just like a plain character, which keeps entry in step with
        // tok_enc_kind. The markers 'e' and 'c' cannot match chr0 by accident, since letters are
        // sent to parse_name first.
        t += (*t == 'e' || *t == 'c') ? 2 : 1;
        ++entry;
    }
    if (*t == '!') {
        next_char(lex); // no operator: consume the byte so the lexer moves on
        lex->tok_kind = KT_TOKEN_INVALID;
        return;
    }
    next_char(lex);
    lex->tok_kind = (kt_token_kind_t)tok_enc_kind[entry];
    ++t;
    ++entry;
    // For "<<=" the "e=" pair fails, "c<" matches and gives <<, and the next "e=" matches and
    // gives <<=. The kind is replaced at each match, so the longest operator wins.
    while (*t == 'e' || *t == 'c') {
        bool is_continue = *t == 'c';
        if (lex->chr0 == (uint8_t)t[1]) {
            next_char(lex);
            lex->tok_kind = (kt_token_kind_t)tok_enc_kind[entry];
            if (!is_continue) {
                break;
            }
        } else if (is_continue) {
            break;
        }
        t += 2;
        ++entry;
    }
    // The level counts all three bracket sorts together; skip_whitespace reads it to decide
    // whether a newline ends the line.
    switch (lex->tok_kind) {
        case KT_TOKEN_DEL_PAREN_OPEN:
        case KT_TOKEN_DEL_BRACKET_OPEN:
        case KT_TOKEN_DEL_BRACE_OPEN:
            lex->nested_bracket_level += 1;
            break;
        case KT_TOKEN_DEL_PAREN_CLOSE:
        case KT_TOKEN_DEL_BRACKET_CLOSE:
        case KT_TOKEN_DEL_BRACE_CLOSE:
            lex->nested_bracket_level -= 1;
            break;
        default:
            break;
    }
}

// ---- Soft keywords ------------------------------------------------------------------------------

// The bytes ahead of the current one, read past the three of look-ahead into a buffer and put
// back afterwards, so that a logical line can be looked at before it is lexed.
struct peek_t {
    kt_lexer_t *lex;
    vstr_t more;
    size_t pos;
};

static kt_uint_t peek_byte(peek_t *p) {
    size_t i = p->pos++;
    if (i < 3) {
        return i == 0 ? p->lex->chr0 : i == 1 ? p->lex->chr1 : p->lex->chr2;
    }
    i -= 3;
    while (p->more.len <= i) {
        vstr_add_byte(&p->more, read_source_byte(p->lex));
        if (p->more.buf[p->more.len - 1] == 0) {
            p->pos = p->more.len + 3; // the end stays the end
            return 0;
        }
    }
    return (uint8_t)p->more.buf[i];
}

// Puts the bytes read ahead back in front of whatever the lexer would have read next.
static void peek_done(peek_t *p) {
    kt_lexer_t *lex = p->lex;
    if (p->more.len > 0) {
        vstr_t *inj = &lex->inject_chrs;
        size_t rest_from = lex->inject_chrs_idx;
        size_t rest_len = rest_from == 0 ? 0 : inj->len - rest_from;
        vstr_t joined;
        vstr_init(&joined, 1 + p->more.len + rest_len);
        vstr_add_byte(&joined, 0); // the read position starts after it: 0 means no injection
        vstr_add_strn(&joined, p->more.buf, p->more.len);
        if (rest_len > 0) {
            vstr_add_strn(&joined, inj->buf + rest_from, rest_len);
        }
        vstr_clear(inj);
        *inj = joined;
        lex->inject_chrs_idx = 1;
    }
    vstr_clear(&p->more);
}

// Whether the logical line from the current byte on ends with a colon outside brackets, strings
// and comments: what makes "match" at the start of a line a match statement.
static bool line_ends_with_colon(kt_lexer_t *lex) {
    peek_t p = {lex, {}, 0};
    vstr_init(&p.more, 16);
    int depth = 0;
    kt_uint_t last = 0;
    kt_uint_t c = peek_byte(&p);
    while (c != 0) {
        if (c == '#') {
            while (c != 0 && c != '\n' && c != '\r') {
                c = peek_byte(&p);
            }
            continue;
        }
        if (c == '\\') {
            c = peek_byte(&p); // an escaped line end joins the lines
            if (c == '\r' || c == '\n') {
                c = peek_byte(&p);
            }
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (depth <= 0) {
                break;
            }
        } else if (is_quote(c)) {
            kt_uint_t quote = c;
            kt_uint_t c1 = peek_byte(&p), c2 = c1 == quote ? peek_byte(&p) : 0;
            bool triple = c1 == quote && c2 == quote;
            if (c1 == quote && !triple) {
                last = quote; // an empty string
                c = c2;
                continue;
            }
            c = triple ? peek_byte(&p) : c1;
            for (size_t run = 0; c != 0; c = peek_byte(&p)) {
                if (c == '\\') {
                    c = peek_byte(&p);
                    run = 0;
                } else if (c == quote && (!triple || ++run == 3)) {
                    break;
                } else if (c != quote) {
                    run = 0;
                    if (!triple && (c == '\n' || c == '\r')) {
                        break;
                    }
                }
            }
            if (c != quote) {
                break; // the string is not closed: the line ends here
            }
            last = quote;
        } else if (!is_space_class(c)) {
            depth += c == '(' || c == '[' || c == '{';
            depth -= c == ')' || c == ']' || c == '}';
            last = c;
        }
        c = peek_byte(&p);
    }
    peek_done(&p);
    return last == ':';
}

// "match" and "case" are keywords only where they start a statement: a match statement is a
// line "match subject:", a case clause a line of a match statement's block.
static void find_soft_keyword(kt_lexer_t *lex, bool at_line_start) {
    if (!at_line_start || lex->tok_kind != KT_TOKEN_NAME) {
        return;
    }
    const vstr_t *text = &lex->vstr;
    if (text->len == 4 && std::memcmp(text->buf, "case", 4) == 0 && in_case_block(lex)) {
        lex->tok_kind = KT_TOKEN_KW_CASE;
        return;
    }
    if (text->len != 5 || std::memcmp(text->buf, "match", 5) != 0) {
        return;
    }
    // What follows the name must be able to start a subject, not continue an expression.
    kt_uint_t next = lex->chr0;
    if (next == ':' || next == '=' || next == '.' || next == ',' || next == ';' || next == ')' || next == ']' ||
        next == '}' || next == '\n' || next == 0) {
        return;
    }
    if (line_ends_with_colon(lex)) {
        lex->tok_kind = KT_TOKEN_KW_MATCH;
        lex->case_block_next = true;
    }
}

// After a NEWLINE: the layout tokens owed for the next line's indentation.
static void compute_dents(kt_lexer_t *lex) {
    size_t indent = lex->column - 1;
    size_t top = indent_top(lex);
    if (indent == top) {
        return;
    }
    if (indent > top) {
        indent_push(lex, indent, lex->case_block_next);
        lex->emit_dent += 1;
        return;
    }
    while (lex->num_indent_level > 1 && indent < indent_top(lex)) {
        lex->num_indent_level -= 1;
        lex->emit_dent -= 1;
    }
    if (indent != indent_top(lex)) {
        // Reported at the line whose indentation is wrong, not at the newline before it.
        lex->tok_kind = KT_TOKEN_DEDENT_MISMATCH;
        lex->tok_line = lex->line;
        lex->tok_column = lex->column;
    }
}

void kt_lexer_to_next(kt_lexer_t *lex) {
    kt_token_kind_t previous = lex->tok_kind;
    bool at_line_start = previous == KT_TOKEN_END || previous == KT_TOKEN_NEWLINE || previous == KT_TOKEN_INDENT ||
                         previous == KT_TOKEN_DEDENT;
    vstr_reset(&lex->vstr);
    bool had_newline = skip_whitespace(lex, true);
    lex->tok_line = lex->line;
    lex->tok_column = lex->column;

    literal_prefix_t prefix;
    if (lex->emit_dent < 0) {
        lex->tok_kind = KT_TOKEN_DEDENT;
        lex->emit_dent += 1;
    } else if (lex->emit_dent > 0) {
        lex->tok_kind = KT_TOKEN_INDENT;
        lex->emit_dent -= 1;
    } else if (had_newline) {
        skip_whitespace(lex, false);
        lex->tok_kind = KT_TOKEN_NEWLINE;
        compute_dents(lex);
        lex->case_block_next = false; // only the block right after the header
    } else if (is_end(lex)) {
        lex->tok_kind = KT_TOKEN_END;
    } else if (literal_starts(lex, &prefix)) {
        parse_string_token(lex);
    } else if (is_head_of_identifier(lex->chr0)) {
        parse_name(lex);
        find_soft_keyword(lex, at_line_start);
    } else if (is_digit(lex->chr0) || (is_char(lex, '.') && is_digit(lex->chr1))) {
        parse_number(lex, is_char(lex, '.'));
    } else {
        parse_operator(lex);
    }
}

// ---- Creation ---------------------------------------------------------------------------------------

kt_lexer_t *kt_lexer_new(qstr src_name, kt_reader_t reader) {
    kt_lexer_t *lex = m_new_obj(kt_lexer_t);
    // Zeroing matters: it empties the window and means no injection, no owed dents and no open
    // bracket.
    std::memset(lex, 0, sizeof(*lex));
    lex->source_name = src_name;
    lex->reader = reader;
    lex->line = 1;
    // The value wraps: the priming calls of next_char see an empty chr0 and add 1 each, going from
    // -2 to -1, 0 and 1.
    lex->column = (size_t)-2; // three reads bring it to 1
    lex->alloc_indent_level = INITIAL_INDENT_LEVELS;
    lex->num_indent_level = 1;
    lex->indent_level = m_new(uint16_t, INITIAL_INDENT_LEVELS);
    lex->indent_level[0] = 0;
    vstr_init(&lex->vstr, 32);
    vstr_init(&lex->inject_chrs, 0);
    vstr_init(&lex->fstring_args, 0);

    next_char(lex);
    next_char(lex);
    next_char(lex);
    if (lex->chr0 == 0xef && lex->chr1 == 0xbb && lex->chr2 == 0xbf) {
        // A UTF-8 byte-order mark some editors write is not part of the program.
        next_char(lex);
        next_char(lex);
        next_char(lex);
        // The mark's three bytes were counted as columns; without this the first line would look
        // indented.
        lex->column = 1;
    }
    kt_lexer_to_next(lex);
    // compute_dents runs only after a NEWLINE, so an indented first line has to be caught here.
    // Leading blank or comment lines give a NEWLINE first and take the normal way.
    if (lex->tok_column != 1 && lex->tok_kind != KT_TOKEN_NEWLINE) {
        lex->tok_kind = KT_TOKEN_INDENT; // the parser reports the unexpected indent
    }
    return lex;
}

// The reader goes into the lexer by value, and kt_lexer_free closes it.
kt_lexer_t *kt_lexer_new_from_str_len(qstr src_name, const char *str, size_t len, size_t free_len) {
    kt_reader_t reader;
    kt_reader_new_mem(&reader, (const uint8_t *)str, len, free_len);
    return kt_lexer_new(src_name, reader);
}

kt_lexer_t *kt_lexer_new_from_file(qstr filename) {
    kt_reader_t reader;
    kt_reader_new_file(&reader, filename);
    return kt_lexer_new(filename, reader);
}

// Accepts null. The reader is closed first, while the struct that holds it still exists, and the
// struct itself is freed last.
void kt_lexer_free(kt_lexer_t *lex) {
    if (lex == nullptr) {
        return;
    }
    lex->reader.close(lex->reader.data);
    vstr_clear(&lex->vstr);
    vstr_clear(&lex->inject_chrs);
    vstr_clear(&lex->fstring_args);
    m_free(lex->indent_level);
    m_free(lex);
}
