// The lexer: source bytes to tokens, one token at a time on request.
//
// It works on bytes: UTF-8 passes through and any byte above 127 is an identifier character.
// Bad input never stops it; errors come out as the token kinds INVALID .. MALFORMED_FSTRING
// for the parser to report.
#pragma once

#include "py/qstr.h"
#include "py/reader.h"
#include "py/vstr.h"

// The numbering is fixed: the grammar tables and the compiler's operator arithmetic use it.
typedef enum : uint8_t {
    KT_TOKEN_END,
    KT_TOKEN_INVALID,
    KT_TOKEN_DEDENT_MISMATCH,
    KT_TOKEN_LONELY_STRING_OPEN,
    KT_TOKEN_MALFORMED_FSTRING,
    KT_TOKEN_NEWLINE,
    KT_TOKEN_INDENT,
    KT_TOKEN_DEDENT,
    KT_TOKEN_NAME,
    KT_TOKEN_INTEGER,
    KT_TOKEN_FLOAT_OR_IMAG,
    KT_TOKEN_STRING,
    KT_TOKEN_BYTES,
    KT_TOKEN_ELLIPSIS,

    // Keywords, in the byte order of their texts.
    KT_TOKEN_KW_FALSE,
    KT_TOKEN_KW_NONE,
    KT_TOKEN_KW_TRUE,
    KT_TOKEN_KW___DEBUG__,
    KT_TOKEN_KW_AND,
    KT_TOKEN_KW_AS,
    KT_TOKEN_KW_ASSERT,
    KT_TOKEN_KW_ASYNC,
    KT_TOKEN_KW_AWAIT,
    KT_TOKEN_KW_BREAK,
    KT_TOKEN_KW_CLASS,
    KT_TOKEN_KW_CONTINUE,
    KT_TOKEN_KW_DEF,
    KT_TOKEN_KW_DEL,
    KT_TOKEN_KW_ELIF,
    KT_TOKEN_KW_ELSE,
    KT_TOKEN_KW_EXCEPT,
    KT_TOKEN_KW_FINALLY,
    KT_TOKEN_KW_FOR,
    KT_TOKEN_KW_FROM,
    KT_TOKEN_KW_GLOBAL,
    KT_TOKEN_KW_IF,
    KT_TOKEN_KW_IMPORT,
    KT_TOKEN_KW_IN,
    KT_TOKEN_KW_IS,
    KT_TOKEN_KW_LAMBDA,
    KT_TOKEN_KW_NONLOCAL,
    KT_TOKEN_KW_NOT,
    KT_TOKEN_KW_OR,
    KT_TOKEN_KW_PASS,
    KT_TOKEN_KW_RAISE,
    KT_TOKEN_KW_RETURN,
    KT_TOKEN_KW_TRY,
    KT_TOKEN_KW_WHILE,
    KT_TOKEN_KW_WITH,
    KT_TOKEN_KW_YIELD,

    KT_TOKEN_OP_ASSIGN, // :=
    KT_TOKEN_OP_TILDE,
    KT_TOKEN_OP_LESS,
    KT_TOKEN_OP_MORE,
    KT_TOKEN_OP_DBL_EQUAL,
    KT_TOKEN_OP_LESS_EQUAL,
    KT_TOKEN_OP_MORE_EQUAL,
    KT_TOKEN_OP_NOT_EQUAL,
    // The binary operators, in the order of the augmented assignments below.
    KT_TOKEN_OP_PIPE,
    KT_TOKEN_OP_CARET,
    KT_TOKEN_OP_AMPERSAND,
    KT_TOKEN_OP_DBL_LESS,
    KT_TOKEN_OP_DBL_MORE,
    KT_TOKEN_OP_PLUS,
    KT_TOKEN_OP_MINUS,
    KT_TOKEN_OP_STAR,
    KT_TOKEN_OP_AT,
    KT_TOKEN_OP_DBL_SLASH,
    KT_TOKEN_OP_SLASH,
    KT_TOKEN_OP_PERCENT,
    KT_TOKEN_OP_DBL_STAR,

    KT_TOKEN_DEL_PIPE_EQUAL,
    KT_TOKEN_DEL_CARET_EQUAL,
    KT_TOKEN_DEL_AMPERSAND_EQUAL,
    KT_TOKEN_DEL_DBL_LESS_EQUAL,
    KT_TOKEN_DEL_DBL_MORE_EQUAL,
    KT_TOKEN_DEL_PLUS_EQUAL,
    KT_TOKEN_DEL_MINUS_EQUAL,
    KT_TOKEN_DEL_STAR_EQUAL,
    KT_TOKEN_DEL_AT_EQUAL,
    KT_TOKEN_DEL_DBL_SLASH_EQUAL,
    KT_TOKEN_DEL_SLASH_EQUAL,
    KT_TOKEN_DEL_PERCENT_EQUAL,
    KT_TOKEN_DEL_DBL_STAR_EQUAL,

    KT_TOKEN_DEL_PAREN_OPEN,
    KT_TOKEN_DEL_PAREN_CLOSE,
    KT_TOKEN_DEL_BRACKET_OPEN,
    KT_TOKEN_DEL_BRACKET_CLOSE,
    KT_TOKEN_DEL_BRACE_OPEN,
    KT_TOKEN_DEL_BRACE_CLOSE,
    KT_TOKEN_DEL_COMMA,
    KT_TOKEN_DEL_COLON,
    KT_TOKEN_DEL_PERIOD,
    KT_TOKEN_DEL_SEMICOLON,
    KT_TOKEN_DEL_EQUAL,
    KT_TOKEN_DEL_MINUS_MORE,

    // Soft keywords: names everywhere but where they open a match statement or a case clause.
    KT_TOKEN_KW_MATCH,
    KT_TOKEN_KW_CASE,

    KT_TOKEN_NUMBER_OF,
} kt_token_kind_t;

static_assert(KT_TOKEN_KW_FALSE == 14 && KT_TOKEN_KW_YIELD == 49);
static_assert(KT_TOKEN_OP_ASSIGN == 50 && KT_TOKEN_OP_DBL_STAR == 70);
static_assert(KT_TOKEN_DEL_PIPE_EQUAL - KT_TOKEN_OP_PIPE == 13 && KT_TOKEN_DEL_DBL_STAR_EQUAL == 83);
static_assert(KT_TOKEN_DEL_PAREN_OPEN == 84 && KT_TOKEN_KW_MATCH == 96 && KT_TOKEN_NUMBER_OF == 98);

// The bit of an indentation level that marks the block of a match statement, where a line that
// starts with "case" begins a clause.
#define KT_LEXER_CASE_LEVEL (0x8000)

struct kt_lexer_t {
    qstr source_name;
    kt_reader_t reader;

    kt_uint_t chr0; // current byte; 0 at the end of input
    uint8_t chr1, chr2;

    size_t line, column; // of chr0, from 1

    kt_int_t emit_dent; // > 0: INDENTs to emit, < 0: DEDENTs to emit
    kt_int_t nested_bracket_level;

    size_t alloc_indent_level;
    size_t num_indent_level;
    uint16_t *indent_level; // columns; KT_LEXER_CASE_LEVEL marks a block of case clauses
    bool case_block_next;   // a match statement's header was read: its block holds case clauses

    size_t tok_line, tok_column;
    kt_token_kind_t tok_kind;
    vstr_t vstr; // text of the current token

    vstr_t inject_chrs;    // bytes fed back in place of the reader (f-string rewrite)
    size_t inject_chrs_idx; // read position in inject_chrs; 0 when not injecting
    vstr_t fstring_args;   // the argument text of an f-string's format call

    // Counts the bytes read the way the escape decoder's messages give positions in a string
    // literal: a non-ASCII character counts as the ten bytes of its \U escape.
    size_t literal_pos, literal_base; // literal_base: where the current literal's body starts

    // When an escape makes a string token INVALID, why (the first such escape of the token), and
    // where: the place just after the token, and the escape's positions in its literal.
    uint8_t escape_fault; // KT_LEXER_ESCAPE_...
    size_t escape_line, escape_column;
    size_t escape_start, escape_end;
};

enum : uint8_t {
    KT_LEXER_ESCAPE_OK,
    KT_LEXER_ESCAPE_OTHER, // reported as plain invalid syntax
    KT_LEXER_ESCAPE_MALFORMED_NAME,
    KT_LEXER_ESCAPE_UNKNOWN_NAME,
    KT_LEXER_ESCAPE_NO_NAMES, // this build carries no name table
};

kt_lexer_t *kt_lexer_new(qstr src_name, kt_reader_t reader);
kt_lexer_t *kt_lexer_new_from_str_len(qstr src_name, const char *str, size_t len, size_t free_len);
kt_lexer_t *kt_lexer_new_from_file(qstr filename);
void kt_lexer_free(kt_lexer_t *lex);
void kt_lexer_to_next(kt_lexer_t *lex);

// The texts of the keyword tokens, in token order.
extern const char *const kt_lexer_keywords[KT_TOKEN_KW_YIELD - KT_TOKEN_KW_FALSE + 1];
