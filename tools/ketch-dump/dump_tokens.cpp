// ketch-dump --tokens: the token stream.
#include "py/misc.h"
#include "py/parsedump.h"
#include "tools/ketch-dump/dump.h"

// Prints a lexer's tokens one to a line: line and column, then a fixed name, a keyword or an
// operator, and for names, numbers and strings their text too. The loop starts with the token the
// lexer already holds and advances only after printing, so the end token is shown and nothing is
// read past it. Kinds become text by their position in the tables, so these must follow the order
// of the token kinds.
static const char *const token_names[] = {
    "END", "INVALID", "DEDENT_MISMATCH", "LONELY_STRING_OPEN", "MALFORMED_FSTRING", "NEWLINE", "INDENT",
    "DEDENT", "NAME", "INTEGER", "FLOAT_OR_IMAG", "STRING", "BYTES", "ELLIPSIS",
};

// Texts of the operator and delimiter tokens, from KT_TOKEN_OP_ASSIGN on.
static const char *const operator_texts[] = {
    ":=", "~", "<", ">", "==", "<=", ">=", "!=", "|", "^", "&", "<<", ">>", "+", "-", "*", "@", "//", "/", "%",
    "**", "|=", "^=", "&=", "<<=", ">>=", "+=", "-=", "*=", "@=", "//=", "/=", "%=", "**=", "(", ")", "[", "]",
    "{", "}", ",", ":", ".", ";", "=", "->",
};
// Catches an operator added without its text. It compares the counts only, so the order must be
// kept by hand.
static_assert(KT_ARRAY_SIZE(operator_texts) == KT_TOKEN_KW_MATCH - KT_TOKEN_OP_ASSIGN);

void dump_tokens(const kt_print_t *print, kt_lexer_t *lex) {
    for (;;) {
        kt_token_kind_t kind = lex->tok_kind;
        kt_printf(print, "%u:%u ", (unsigned)lex->tok_line, (unsigned)lex->tok_column);
        if (kind < KT_ARRAY_SIZE(token_names)) {
            kt_print_str(print, token_names[kind]);
        } else if (kind >= KT_TOKEN_KW_FALSE && kind <= KT_TOKEN_KW_YIELD) {
            kt_printf(print, "KEYWORD %s", kt_lexer_keywords[kind - KT_TOKEN_KW_FALSE]);
        } else if (kind == KT_TOKEN_KW_MATCH || kind == KT_TOKEN_KW_CASE) {
            kt_printf(print, "KEYWORD %s", kind == KT_TOKEN_KW_MATCH ? "match" : "case");
        } else {
            // The remaining kinds are the operators, counted from KT_TOKEN_OP_ASSIGN: that kind
            // plus 3 picks index 3, ">".
            kt_printf(print, "OP %s", operator_texts[kind - KT_TOKEN_OP_ASSIGN]);
        }
        if (kind == KT_TOKEN_NAME || kind == KT_TOKEN_INTEGER || kind == KT_TOKEN_FLOAT_OR_IMAG ||
            kind == KT_TOKEN_STRING || kind == KT_TOKEN_BYTES) {
            kt_print_str(print, " ");
            kt_print_escaped(print, lex->vstr.buf, lex->vstr.len);
        }
        kt_print_str(print, "\n");
        if (kind == KT_TOKEN_END) {
            break;
        }
        kt_lexer_to_next(lex);
    }
}
