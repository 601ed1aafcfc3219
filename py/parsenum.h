// Number literals and the text forms of int(), float() and complex() to number objects.
#pragma once

#include "py/lexer.h"
#include "py/obj.h"

// Parses an integer in base (0: from the prefix, else 2..36), with optional blanks around
// and a sign. With lex, bad text raises SyntaxError at the lexer's token; without, ValueError.
kt_obj_t kt_parse_num_integer(const char *str, size_t len, int base, kt_lexer_t *lex);

// Parses a float (or, with allow_imag, an imaginary number ending in j; with force_complex,
// a complex "a+bj"), including "inf", "infinity" and "nan". Errors as for integers.
kt_obj_t kt_parse_num_decimal(const char *str, size_t len, bool allow_imag, bool force_complex, kt_lexer_t *lex);
