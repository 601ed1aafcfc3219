// The friendly prompt's line editor: cursor movement over UTF-8 characters, history,
// automatic indentation, tab completion and the escape sequences of terminal keys.
#pragma once

#include <cstddef>

#include "py/vstr.h"

#define READLINE_HIST_SIZE (8)

// Empties the history (its texts live on the interpreter heap).
void readline_init0(void);
// Reads one line into line (which may hold earlier lines of the statement). Returns 0 when
// Enter ended it, or the control code 1-5 typed on an empty line (3 also with text).
int readline(vstr_t *line, const char *prompt);
void readline_push_history(const char *line);

// The pieces of readline, for feeding bytes one at a time.
void readline_init(vstr_t *line, const char *prompt);
// -1 while the line is not finished.
int readline_process_char(int c);

// Moves the terminal's cursor n characters left.
void kt_hal_move_cursor_back(unsigned int n);
