// The lexer: layout tokens, byte reading, numbers, strings and f-strings.
#include "py/misc.h"
#include "py/state.h"
#include "tests/front/front_support.h"

namespace {

using K = kt_token_kind_t;

// Checks the token stream the lexer makes from short sources, from layout and operators to string
// decoding and the rewriting of f-strings. The sources go through lex_all or lex_kinds, and the
// tests compare the kinds, texts or lines that come back. For whole streams, kinds_of and as_kinds
// write both sides as lists of numbers, while fstring_rewrite writes the tokens back as source
// text, so that an injected call can be read in the expected string.
class Lexer : public FrontTest {};

std::string kinds_of(const std::string &src) {
    std::string out;
    for (kt_token_kind_t k : lex_kinds(src)) {
        // The blank keeps neighbours apart: without it, kinds 1 and 12 would read the same as 11
        // and 2.
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string((int)k);
    }
    return out;
}

// Must write the same format as kinds_of, because the tests compare the two strings directly.
std::string as_kinds(std::initializer_list<K> kinds) {
    std::string out;
    for (K k : kinds) {
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string((int)k);
    }
    return out;
}

TEST_F(Lexer, LayoutTokens) {
    struct Case {
        const char *src;
        std::initializer_list<K> kinds;
    } cases[] = {
        // No final newline: NEWLINE and the DEDENTs are still supplied.
        {"if x:\n  y", {KT_TOKEN_KW_IF, KT_TOKEN_NAME, KT_TOKEN_DEL_COLON, KT_TOKEN_NEWLINE, KT_TOKEN_INDENT,
                        KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_DEDENT, KT_TOKEN_END}},
        // CR LF and lone CR end one line each.
        {"a\r\nb\rc", {KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_NAME,
                       KT_TOKEN_NEWLINE, KT_TOKEN_END}},
        // A tab is indentation 8, the same level as eight blanks.
        {"if x:\n\ty\n        z\n", {KT_TOKEN_KW_IF, KT_TOKEN_NAME, KT_TOKEN_DEL_COLON, KT_TOKEN_NEWLINE,
                                        KT_TOKEN_INDENT, KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_NAME,
                                        KT_TOKEN_NEWLINE, KT_TOKEN_DEDENT, KT_TOKEN_END}},
        // A dedent to a column never used: the NEWLINE becomes DEDENT_MISMATCH.
        {"if x:\n    y\n  z\n", {KT_TOKEN_KW_IF, KT_TOKEN_NAME, KT_TOKEN_DEL_COLON, KT_TOKEN_NEWLINE,
                                   KT_TOKEN_INDENT, KT_TOKEN_NAME, KT_TOKEN_DEDENT_MISMATCH, KT_TOKEN_DEDENT,
                                   KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_END}},
        // Newlines inside brackets are not tokens; blank and comment lines vanish.
        {"x = (1,\n  2)\n\n# c\n", {KT_TOKEN_NAME, KT_TOKEN_DEL_EQUAL, KT_TOKEN_DEL_PAREN_OPEN, KT_TOKEN_INTEGER,
                                      KT_TOKEN_DEL_COMMA, KT_TOKEN_INTEGER, KT_TOKEN_DEL_PAREN_CLOSE,
                                      KT_TOKEN_NEWLINE, KT_TOKEN_END}},
        // A backslash joins lines.
        {"a \\\n b", {KT_TOKEN_NAME, KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_END}},
        // The first token indented: INDENT in its place.
        {"  x = 1\n", {KT_TOKEN_INDENT, KT_TOKEN_DEL_EQUAL, KT_TOKEN_INTEGER, KT_TOKEN_NEWLINE, KT_TOKEN_END}},
        {"", {KT_TOKEN_END}},
    };
    for (const auto &c : cases) {
        // All cases share one expectation, so the trace is what tells which source failed.
        SCOPED_TRACE(c.src);
        EXPECT_EQ(kinds_of(c.src), as_kinds(c.kinds));
    }
}

// The blanks in the source matter: with longest match, < directly followed by <= would be lexed as
// <<=.
TEST_F(Lexer, OperatorsFromTheEncodedTable) {
    // Every operator and delimiter, longest match first.
    std::string src = "( ) [ ] { } , ; ~ : := < <= << <<= > >= >> >>= * *= ** **= + += - -= -> & &= | |= "
                      "/ /= // //= % %= ^ ^= @ @= = == != . ...";
    std::vector<kt_token_kind_t> kinds = lex_kinds(src);
    // The order is that of the source. Each bracket there is closed at once, so nesting is back at
    // zero at the end and the final NEWLINE is a token.
    std::vector<kt_token_kind_t> want = {
        KT_TOKEN_DEL_PAREN_OPEN, KT_TOKEN_DEL_PAREN_CLOSE, KT_TOKEN_DEL_BRACKET_OPEN, KT_TOKEN_DEL_BRACKET_CLOSE,
        KT_TOKEN_DEL_BRACE_OPEN, KT_TOKEN_DEL_BRACE_CLOSE, KT_TOKEN_DEL_COMMA, KT_TOKEN_DEL_SEMICOLON,
        KT_TOKEN_OP_TILDE, KT_TOKEN_DEL_COLON, KT_TOKEN_OP_ASSIGN, KT_TOKEN_OP_LESS, KT_TOKEN_OP_LESS_EQUAL,
        KT_TOKEN_OP_DBL_LESS, KT_TOKEN_DEL_DBL_LESS_EQUAL, KT_TOKEN_OP_MORE, KT_TOKEN_OP_MORE_EQUAL,
        KT_TOKEN_OP_DBL_MORE, KT_TOKEN_DEL_DBL_MORE_EQUAL, KT_TOKEN_OP_STAR, KT_TOKEN_DEL_STAR_EQUAL,
        KT_TOKEN_OP_DBL_STAR, KT_TOKEN_DEL_DBL_STAR_EQUAL, KT_TOKEN_OP_PLUS, KT_TOKEN_DEL_PLUS_EQUAL,
        KT_TOKEN_OP_MINUS, KT_TOKEN_DEL_MINUS_EQUAL, KT_TOKEN_DEL_MINUS_MORE, KT_TOKEN_OP_AMPERSAND,
        KT_TOKEN_DEL_AMPERSAND_EQUAL, KT_TOKEN_OP_PIPE, KT_TOKEN_DEL_PIPE_EQUAL, KT_TOKEN_OP_SLASH,
        KT_TOKEN_DEL_SLASH_EQUAL, KT_TOKEN_OP_DBL_SLASH, KT_TOKEN_DEL_DBL_SLASH_EQUAL, KT_TOKEN_OP_PERCENT,
        KT_TOKEN_DEL_PERCENT_EQUAL, KT_TOKEN_OP_CARET, KT_TOKEN_DEL_CARET_EQUAL, KT_TOKEN_OP_AT,
        KT_TOKEN_DEL_AT_EQUAL, KT_TOKEN_DEL_EQUAL, KT_TOKEN_OP_DBL_EQUAL, KT_TOKEN_OP_NOT_EQUAL,
        KT_TOKEN_DEL_PERIOD, KT_TOKEN_ELLIPSIS, KT_TOKEN_NEWLINE, KT_TOKEN_END,
    };
    EXPECT_EQ(kinds, want);
    // Bytes that start no token are INVALID, one at a time, and lexing goes on.
    EXPECT_EQ(kinds_of("a ! $ ? b"), as_kinds({KT_TOKEN_NAME, KT_TOKEN_INVALID, KT_TOKEN_INVALID, KT_TOKEN_INVALID,
                                               KT_TOKEN_NAME, KT_TOKEN_NEWLINE, KT_TOKEN_END}));
}

TEST_F(Lexer, KeywordsAndNames) {
    for (size_t i = 0; i < KT_ARRAY_SIZE(kt_lexer_keywords); ++i) {
        std::string kw = kt_lexer_keywords[i];
        // This table entry has no kind of its own: it lexes as True or False, which
        // DebugFollowsTheOptimisationLevel checks.
        if (kw == "__debug__") {
            continue;
        }
        SCOPED_TRACE(kw);
        // The kind is computed from the table index, so the keyword table and the enum must keep
        // the same order. A keyword inserted in only one of them would shift every later one.
        EXPECT_EQ(lex_kinds(kw)[0], (kt_token_kind_t)(KT_TOKEN_KW_FALSE + i));
        // One more letter makes a plain name, which shows that a keyword must match the whole
        // word.
        EXPECT_EQ(lex_kinds(kw + "x")[0], KT_TOKEN_NAME);
    }
    // Bytes above 127 are identifier characters; the prefixes are lower case only.
    EXPECT_EQ(lex_all("caf\xc3\xa9")[0], (token_t{KT_TOKEN_NAME, "caf\xc3\xa9", 1}));
    // Looking at the first token is enough: if the capital were taken as a prefix, the token would
    // be a literal and not a name.
    EXPECT_EQ(lex_kinds("B'x'")[0], KT_TOKEN_NAME);
    EXPECT_EQ(lex_kinds("R'x'")[0], KT_TOKEN_NAME);
    EXPECT_EQ(lex_kinds("U'x'")[0], KT_TOKEN_NAME);
}

TEST_F(Lexer, DebugFollowsTheOptimisationLevel) {
    EXPECT_EQ(lex_kinds("__debug__")[0], KT_TOKEN_KW_TRUE);
    // Written straight into the VM state. The next lex_kinds call makes a new lexer, which sees
    // the new level.
    KT_STATE_VM(kt_optimise_value) = 1;
    EXPECT_EQ(lex_kinds("__debug__")[0], KT_TOKEN_KW_FALSE);
}

// The lexer gathers the characters and picks a kind, but does not check that the number is valid.
// It drops underscores and writes an exponent E in lower case, so 1E-3j becomes 1e-3j, while the E
// of 0xE is a digit and stays. A point, an exponent or a j makes the kind FLOAT_OR_IMAG. 1if is a
// single INTEGER here, and the parser rejects it later.
TEST_F(Lexer, NumbersAreLexedLoosely) {
    struct Case {
        const char *src;
        K kind;
        const char *text;
    } cases[] = {
        {"0x_ff", KT_TOKEN_INTEGER, "0xff"},
        {"1E-3j", KT_TOKEN_FLOAT_OR_IMAG, "1e-3j"},
        {"1if", KT_TOKEN_INTEGER, "1if"},
        {"1_000", KT_TOKEN_INTEGER, "1000"},
        {".5", KT_TOKEN_FLOAT_OR_IMAG, ".5"},
        {"1.", KT_TOKEN_FLOAT_OR_IMAG, "1."},
        {"0xE", KT_TOKEN_INTEGER, "0xE"}, // no exponent in a hex literal
        {"3j", KT_TOKEN_FLOAT_OR_IMAG, "3j"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        token_t t = lex_all(c.src)[0];
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.text, c.text);
    }
}

TEST_F(Lexer, StringLiteralsJoinAndDecode) {
    struct Case {
        const char *src;
        K kind;
        const char *text;
    } cases[] = {
        {"'ab' 'cd'", KT_TOKEN_STRING, "abcd"},
        {"'\\a\\b\\f\\n\\r\\t\\v\\\\\\'\\\"'", KT_TOKEN_STRING, "\a\b\f\n\r\t\v\\'\""},
        {"'\\101\\x41\\u0041\\U00000041'", KT_TOKEN_STRING, "AAAA"},
        {"'\\u00e9'", KT_TOKEN_STRING, "\xc3\xa9"},
        {"b'\\xff\\u0041'", KT_TOKEN_BYTES, "\xff\\u0041"},
        {"'\\q'", KT_TOKEN_STRING, "\\q"},
        {"r'\\n\\''", KT_TOKEN_STRING, "\\n\\'"},
        {"'''a\nb'''", KT_TOKEN_STRING, "a\nb"},
        {"'a\\\nb'", KT_TOKEN_STRING, "ab"},
        // Escaped quotes never close the literal.
        {"'''a\\''''", KT_TOKEN_STRING, "a'"},
        {"'''a\\'''' ", KT_TOKEN_STRING, "a'"},
        {"\"\"\"x\\\"\"\"\"", KT_TOKEN_STRING, "x\""},
        {"''''''", KT_TOKEN_STRING, ""},
        {"'\\x4'", KT_TOKEN_INVALID, ""},
        {"'\\U00110000'", KT_TOKEN_INVALID, ""},
        {"b'\\777'", KT_TOKEN_INVALID, ""},
        {"'abc", KT_TOKEN_LONELY_STRING_OPEN, ""},
        {"'ab\ncd'", KT_TOKEN_LONELY_STRING_OPEN, ""},
        {"'''abc", KT_TOKEN_LONELY_STRING_OPEN, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        token_t t = lex_all(c.src)[0];
        EXPECT_EQ(t.kind, c.kind);
        // lex_all copies no text for the error kinds, so the text column counts only for finished
        // literals.
        if (c.kind == KT_TOKEN_STRING || c.kind == KT_TOKEN_BYTES) {
            EXPECT_EQ(t.text, c.text);
        }
    }
    // Inside brackets the literals join across lines.
    EXPECT_EQ(lex_all("('ab'\n 'cd')")[1], (token_t{KT_TOKEN_STRING, "abcd", 1}));
    // A literal of the other kind ends the token.
    std::vector<token_t> toks = lex_all("'ab' b'cd'");
    // Equality of token_t looks at kind and text, so the line given here plays no part. Lines are
    // checked in TokenLinesAndColumns.
    EXPECT_EQ(toks[0], (token_t{KT_TOKEN_STRING, "ab", 1}));
    EXPECT_EQ(toks[1], (token_t{KT_TOKEN_BYTES, "cd", 1}));
    // A NUL byte in the source reads as byte 1.
    EXPECT_EQ(lex_all(std::string("'a\0b'", 5))[0].text, "a\x01" "b");
}

// The text of an f-string and of what follows it up to the end of the line.
std::string fstring_rewrite(const std::string &src) {
    static const std::pair<kt_token_kind_t, const char *> spelled[] = {
        {KT_TOKEN_DEL_PERIOD, "."},   {KT_TOKEN_DEL_PAREN_OPEN, "("},   {KT_TOKEN_DEL_PAREN_CLOSE, ")"},
        {KT_TOKEN_DEL_COMMA, ","},    {KT_TOKEN_OP_PLUS, "+"},          {KT_TOKEN_DEL_COLON, ":"},
        {KT_TOKEN_OP_ASSIGN, ":="},   {KT_TOKEN_KW_LAMBDA, "lambda "},  {KT_TOKEN_DEL_BRACKET_OPEN, "["},
        {KT_TOKEN_DEL_BRACKET_CLOSE, "]"},
    };
    std::string out;
    for (const token_t &t : lex_all(src)) {
        if (t.kind == KT_TOKEN_NEWLINE || t.kind == KT_TOKEN_END) {
            break;
        }
        if (t.kind == KT_TOKEN_STRING) {
            out += "'" + t.text + "'";
            continue;
        }
        if (t.kind == KT_TOKEN_NAME || t.kind == KT_TOKEN_INTEGER) {
            out += t.text;
            continue;
        }
        std::string text = "<" + std::to_string((int)t.kind) + ">";
        for (auto [kind, spelling] : spelled) {
            if (kind == t.kind) {
                text = spelling;
            }
        }
        out += text;
    }
    return out;
}

// \N{name} in any case; faults give the escape decoder's positions in the literal, which count
// a non-ASCII character as ten and restart after an f-string's field or doubled brace.
TEST_F(Lexer, NamedUnicodeEscapes) {
    EXPECT_EQ(lex_all("'\\N{EM DASH}\\N{latin small letter a}'")[0].text, "\xe2\x80\x94" "a");
    EXPECT_EQ(lex_all("b'\\N{EM DASH}'")[0].text, "\\N{EM DASH}"); // no escape in bytes
    // A brace by name or number is text in an f-string, not a field.
    EXPECT_EQ(fstring_rewrite("f'\\N{LEFT CURLY BRACKET}\\x7d{x}'"), "'{{}}{}'.format((x),)");
    static const struct {
        const char *src, *message;
        size_t line;
    } faults[] = {
        {"x = 'ab\\N{NOPE}'", "position 2-9: unknown Unicode character name", 1},
        {"x = '\\N{}'", "position 0-2: malformed \\N character escape", 1},
        {"x = '\\Nx'", "position 0-1: malformed \\N character escape", 1},
        {"x = '\\N{EM DASH'", "position 0-9: malformed \\N character escape", 1},
        {"x = '\xc3\xa9\\N{X}'", "position 10-14: unknown", 1},
        {"x = 'a' 'b\\N{X}'", "position 1-5: unknown", 1},
        {"x = f'{1}ab{2:>3}c\\N{X}'", "position 1-5: unknown", 1},
        {"x = f'a{{\\N{X}'", "position 0-4: unknown", 1},
        {"x = '''a\n\\N{X}\\N{Y}'''", "position 2-6: unknown", 2},
        {"x = '\\N{X}\\x'", "position 0-4: unknown", 1}, // the first fault of the token
    };
    for (const auto &c : faults) {
        SCOPED_TRACE(c.src);
        std::string error = compile_error(c.src);
        EXPECT_NE(error.find("SyntaxError: (unicode error) 'unicodeescape' codec can't decode bytes in " +
                             std::string(c.message)),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(" line " + std::to_string(c.line)), std::string::npos) << error;
    }
    // A fault of another escape first keeps the plain message.
    EXPECT_EQ(compile_error("x = '\\x\\N{X}'").find("unicode error"), std::string::npos);
}

TEST_F(Lexer, FStringsBecomeAFormatCall) {
    struct Case {
        const char *src;
        const char *rewrite;
    } cases[] = {
        {"f'a{x!r:>5}b'", "'a{!r:>5}b'.format((x),)"},
        {"f'{x=}'", "'x={!r}'.format((x),)"},
        {"f'{x=:>3}'", "'x={:>3}'.format((x),)"},
        // Colons inside brackets and string literals belong to the expression.
        {"f'{(y:=1)}'", "'{}'.format(((y:=1)),)"},
        {"f'{(lambda a: a)(1)}'", "'{}'.format(((lambda a:a)(1)),)"},
        {"f\"{'a:}'}\"", "'{}'.format(('a:}'),)"},
        // In a raw f-string a backslash is text and the brace after it still opens a field.
        {"fr'\\{x}'", "'\\{}'.format((x),)"},
        {"f'{{}}'", "'{{}}'.format()"},
        {"f'plain'", "'plain'.format()"},
        {"f'{a[1]}{b+1}'", "'{}{}'.format((a[1]),(b+1),)"},
        // Plain parts joined to an f-string keep their braces literal.
        {"f'{x}' '{y}'", "'{}{{y}}'.format((x),)"},
        {"'a{' f'{x}'", "'a{{{}'.format((x),)"},
        {"'}' f'' '{'", "'}}{{'.format()"},
        // The rest of the line follows the injected call.
        {"f'{x}' + y", "'{}'.format((x),)+y"},
        {"(f'{x}', f'{y}')", "('{}'.format((x),),'{}'.format((y),))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        EXPECT_EQ(fstring_rewrite(c.src), c.rewrite);
    }
    for (const char *bad : {"f'{}'", "f'{ }'", "f'{x'", "f'{='"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(lex_kinds(bad)[0], KT_TOKEN_MALFORMED_FSTRING);
    }
}

TEST_F(Lexer, TokenLinesAndColumns) {
    std::vector<token_t> toks = lex_all("a\n\n  \nb = '''x\ny'''\nc");
    EXPECT_EQ(toks[0].line, 1u);
    EXPECT_EQ(toks[2].line, 4u); // b
    EXPECT_EQ(toks[4].line, 4u); // the string starts on line 4
    EXPECT_EQ(toks[6].line, 6u); // c
}

} // namespace
