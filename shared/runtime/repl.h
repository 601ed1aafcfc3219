// The friendly prompt's helpers: whether a statement needs more lines, and tab completion.
#pragma once

#include <cstddef>

#include "py/print.h"

// True when the statement typed so far is unfinished (open brackets or triple-quoted text, a
// trailing backslash, or a compound statement not yet ended by an empty line).
bool kt_repl_continue_with_input(const char *input);

// Completes the dotted name that ends text[0..length): returns the number of characters to
// insert (in *completion), 0 for none, or -1 after printing a list of candidates.
int kt_repl_autocomplete(const char *text, size_t length, const kt_print_t *print, const char **completion);

