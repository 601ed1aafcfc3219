// Helpers for the front-end tests: a fresh instance per test, and sources run through the
// lexer, parser and compiler with the results as strings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "py/lexer.h"
#include "py/parse.h"
#include "tests/support/ketch_test_vm.h"

class FrontTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

struct token_t {
    kt_token_kind_t kind;
    std::string text;
    size_t line;
    bool operator==(const token_t &o) const { return kind == o.kind && text == o.text; }
};

// Every token up to and including END (texts only for names, numbers, strings and bytes).
std::vector<token_t> lex_all(const std::string &src);
std::vector<kt_token_kind_t> lex_kinds(const std::string &src);

// The parse tree as text (ketch-dump --parse format), or "Class: message line N" when parsing
// raises.
std::string parse_text(const std::string &src, kt_parse_input_kind_t kind = KT_PARSE_FILE_INPUT);

// The disassembly of the compiled source, or "Class: message line N" when compiling raises.
// A prompt line is parsed as single input and compiled for the prompt.
std::string dis_text(const std::string &src, bool is_prompt_line = false);

// The class name and first traceback line of what compiling src raises, or "" when it compiles.
std::string compile_error(const std::string &src);

// "ok" when the verifier accepts every code block compiled from src, else the fault it found
// (or what compiling raised).
std::string verifier_verdict(const std::string &src);

// The text of an exception: "Class: message line N" (line of the first traceback entry).
std::string exception_text(kt_obj_t exc);
