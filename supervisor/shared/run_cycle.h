// The runs of user code: the start-up file once per boot, the main program with the wait
// after it, and the file run before each prompt.
#pragma once

#include <cstddef>

#include "supervisor/shared/safe_mode.h"

// Runs the first existing file of the list; false when none exists.
bool maybe_run_list(const char *const *names, size_t count);
void run_boot_py(safe_mode_t safe_mode);
// True: run the program again without entering the prompt.
bool run_code_py(safe_mode_t safe_mode);

// The start-up output capture's file, and the prompt's file.
#define BOOT_OUTPUT_FILE "/boot_out.txt"
#define REPL_FILE "repl.py"
