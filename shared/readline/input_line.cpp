// input() on the board reads through the line editor, so a program's prompt can be edited and
// recalled like the REPL's.
#include "py/builtins.h"
#include "shared/readline/readline.h"

int kt_input_readline(vstr_t *line) {
    int ended_by;
    // Ctrl-A, Ctrl-B and Ctrl-E switch prompt modes at the REPL; they mean nothing here.
    do {
        ended_by = readline(line, "");
    } while (ended_by == 1 || ended_by == 2 || ended_by == 5);
    return ended_by;
}
